#pragma once
// The machinery the document servers share: one embedded HttpClient that runs the chain's requests one after
// another, and Process. The interface holds the event lists. A derived client starts each request with Fetch (or FetchFrom)
// and takes its body in OnBody, where it may start the next request.
//
// Main thread only. Every event is raised inside Process, which holds the client meanwhile, so a subscriber
// may release it.

#include "basic/RefCounter.h"
#include "net/HttpClient.h"
#include "net/HttpEvents.h"
#include "net/ServerConfig.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace DocumentServer {

template <class Interface>
class DocumentClient : public Interface {
public:
  bool Process(uint64_t elapsedMs) override
  {
    Strong<DocumentClient> keepAlive(this);
    return m_client->Process(elapsedMs);
  }

protected:
  explicit DocumentClient(const ServerConfig& config) : m_config(config), m_client(MakeStrong<HttpClient>())
  {
    m_client->CompleteEvent().Subscribe(this, &DocumentClient::TakeBody);
    m_client->ErrorEvent().Subscribe(this, &DocumentClient::OnTransportError);
    m_client->HttpErrorEvent().Subscribe(this, &DocumentClient::OnHttpError);
  }

  // Requests `name` under the configured path prefix.
  void Fetch(const std::string& name) { FetchFrom(m_config.host, m_config.port, m_config.path + name); }
  // Requests `path` from another server, with the configured time-out.
  void FetchFrom(const std::string& host, uint16_t port, const std::string& path)
  {
    m_client->Get(host, port, path, m_config.timeout);
  }

  // The body of the request that just ended.
  virtual void OnBody(std::string_view body) = 0;
  // The request failed; by default the code is passed on.
  virtual void OnTransportError(int code) { this->ErrorEvent().Raise(code); }
  virtual void OnHttpError(int code) { this->HttpErrorEvent().Raise(code); }

private:
  bool TakeBody(const char* data, size_t size)
  {
    OnBody(std::string_view(data, size));
    return false;
  }

  const ServerConfig m_config;
  Strong<HttpClient> m_client;
};

}  // namespace DocumentServer
