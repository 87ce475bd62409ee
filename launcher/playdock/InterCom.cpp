#include "launcher/playdock/InterCom.h"

#include "launcher/playdock/PipeNames.h"
#include "platform/LocalSocket.h"

#include <cstdlib>

namespace PDInterCom {

std::unique_ptr<CInterCom> CInterCom::Connect(const ConnectParams& params, Callbacks callbacks)
{
  CInterComClient::Options options;
  options.m_candidates =
      CandidateSocketPaths(params.m_gameRoot, params.m_runtimeDir.empty() ? Platform::PrivateRuntimeFolder() : params.m_runtimeDir);
  if (options.m_candidates.empty())
    return nullptr;
  options.m_playDockExecutable = params.m_playDockExecutable;
  options.m_connectTimeoutMs = ConnectTimeoutMs();
  options.m_hello = MakeHelloRecord(params.m_projectId, params.m_processId, params.m_playDockExecutable);
  options.m_clock = params.m_clock;
  return std::unique_ptr<CInterCom>(new CInterCom(std::move(options), std::move(callbacks)));
}

uint32_t CInterCom::ConnectTimeoutMs()
{
  const char* projectId = std::getenv("PD_PROJECT_ID");
  return projectId && *projectId ? 500 : 1000;
}

CInterCom::CInterCom(CInterComClient::Options options, Callbacks callbacks)
    : m_callbacks(std::move(callbacks)), m_client(std::move(options))
{
}

bool CInterCom::Poll()
{
  std::string message;
  bool justConnected = false;
  const bool taken = m_client.Take(&message, &justConnected);
  if (justConnected && m_callbacks.m_reconnected)
    m_callbacks.m_reconnected();
  if (!taken)
    return false;
  if (!DispatchMessage(message, m_callbacks) && m_callbacks.m_protocolError)
    m_callbacks.m_protocolError(message);
  return true;
}

}  // namespace PDInterCom
