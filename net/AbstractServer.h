#pragma once
// Fetch-one-file servers: a server object runs one HttpClient exchange with the configured update server and
// re-raises the client's events one to one on lists of its own, to which the functor driving it subscribes.
//
// Main thread only: Request and Process are called from the owner's timer, and every event is raised inside
// Process. Always held by Strong; Process holds the server while subscribers run, so a subscriber may
// release it.

#include "basic/RefCounter.h"
#include "net/HttpClient.h"
#include "net/HttpEvents.h"
#include "net/ServerConfig.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace AbstractServer {

class IAbstractServer : public RefCounter {
public:
  // Requests the configured path itself.
  virtual bool Request() { return Request(std::string()); }
  // Runs the exchange's ready steps; false once it has failed.
  virtual bool Process(uint64_t elapsedMs) = 0;

  // Raise the server's own event lists.
  virtual void RaiseContentLength(uint64_t length) = 0;
  virtual bool RaiseData(const char* data, size_t size) = 0;
  virtual bool RaiseComplete(const char* data, size_t size) = 0;
  virtual void RaiseError(int code) = 0;
  virtual void RaiseHttpError(int code) = 0;

  // Starts fetching the configured path followed by `query` (UTF-8); true when the request was started.
  virtual bool Request(const std::string& query) = 0;

  virtual HttpEvents::ContentLengthEventList& ContentLengthEvent() = 0;
  virtual HttpEvents::DataEventList& DataEvent() = 0;
  virtual HttpEvents::CompleteEventList& CompleteEvent() = 0;
  virtual HttpEvents::ErrorEventList& ErrorEvent() = 0;
  virtual HttpEvents::HttpErrorEventList& HttpErrorEvent() = 0;
};

class AbstractServerBase : public IAbstractServer {
public:
  explicit AbstractServerBase(const ServerConfig& config);
  ~AbstractServerBase() override;

  using IAbstractServer::Request;
  // GET of config.path + query on config.host:config.port with config.timeout.
  bool Request(const std::string& query) override;
  bool Process(uint64_t elapsedMs) override;

  void RaiseContentLength(uint64_t length) override;
  bool RaiseData(const char* data, size_t size) override;
  bool RaiseComplete(const char* data, size_t size) override;
  void RaiseError(int code) override;
  void RaiseHttpError(int code) override;

  HttpEvents::ContentLengthEventList& ContentLengthEvent() override { return m_contentLengthEvent; }
  HttpEvents::DataEventList& DataEvent() override { return m_dataEvent; }
  HttpEvents::CompleteEventList& CompleteEvent() override { return m_completeEvent; }
  HttpEvents::ErrorEventList& ErrorEvent() override { return m_errorEvent; }
  HttpEvents::HttpErrorEventList& HttpErrorEvent() override { return m_httpErrorEvent; }

private:
  HttpEvents::ContentLengthEventList m_contentLengthEvent;
  HttpEvents::DataEventList m_dataEvent;
  HttpEvents::CompleteEventList m_completeEvent;
  HttpEvents::ErrorEventList m_errorEvent;
  HttpEvents::HttpErrorEventList m_httpErrorEvent;
  const ServerConfig m_config;
  Strong<HttpClient> m_client;
};

}  // namespace AbstractServer
