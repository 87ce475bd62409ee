#include "net/AbstractServer.h"

namespace AbstractServer {

AbstractServerBase::AbstractServerBase(const ServerConfig& config)
    : m_config(config), m_client(MakeStrong<HttpClient>())
{
  // Subscribed once here rather than per request, so that a second request is not forwarded twice.
  m_client->ContentLengthEvent().Subscribe(this, &AbstractServerBase::RaiseContentLength);
  m_client->DataEvent().Subscribe(this, &AbstractServerBase::RaiseData);
  m_client->CompleteEvent().Subscribe(this, &AbstractServerBase::RaiseComplete);
  m_client->ErrorEvent().Subscribe(this, &AbstractServerBase::RaiseError);
  m_client->HttpErrorEvent().Subscribe(this, &AbstractServerBase::RaiseHttpError);
}

AbstractServerBase::~AbstractServerBase() = default;

bool AbstractServerBase::Request(const std::string& query)
{
  m_client->Get(m_config.host, m_config.port, m_config.path + query, m_config.timeout);
  return true;
}

bool AbstractServerBase::Process(uint64_t elapsedMs)
{
  Strong<AbstractServerBase> keepAlive(this);
  return m_client->Process(elapsedMs);
}

void AbstractServerBase::RaiseContentLength(uint64_t length)
{
  m_contentLengthEvent.Raise(length);
}

bool AbstractServerBase::RaiseData(const char* data, size_t size)
{
  return m_dataEvent.Raise(data, size);
}

bool AbstractServerBase::RaiseComplete(const char* data, size_t size)
{
  return m_completeEvent.Raise(data, size);
}

void AbstractServerBase::RaiseError(int code)
{
  m_errorEvent.Raise(code);
}

void AbstractServerBase::RaiseHttpError(int code)
{
  m_httpErrorEvent.Raise(code);
}

}  // namespace AbstractServer
