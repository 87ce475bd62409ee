#include "net/CheckingServer.h"

#include "documents/PatchServerDocuments.h"
#include "net/PatchRoute.h"
#include "xml/XmlDocument.h"

#include <utility>

Strong<HttpCheckingClient> HttpCheckingClient::Create(const ServerConfig& config,
                                                      std::vector<std::string> versionSequence)
{
  if (versionSequence.empty())
    return nullptr;
  return Strong<HttpCheckingClient>(new HttpCheckingClient(config, std::move(versionSequence)));
}

HttpCheckingClient::HttpCheckingClient(const ServerConfig& config, std::vector<std::string> versionSequence)
    : DocumentClient(config), m_versionSequence(std::move(versionSequence))
{
}

bool HttpCheckingClient::Request()
{
  Fetch("PatchesHistory.xdb");
  return true;
}

void HttpCheckingClient::OnBody(std::string_view body)
{
  PatchesTree tree;
  if (!Xml::ReadDocument(body, tree))
    m_httpError.Raise(HttpEvents::kBadDocument);
  else if (PatchRoute::CheckSequence(tree, m_versionSequence))
    m_consistent.Raise();
  else
    m_inconsistent.Raise();
}
