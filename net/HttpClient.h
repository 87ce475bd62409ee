#pragma once
// HttpClient: one HTTP/1.0 GET of one file at a time, asynchronous over Boost.Asio, polled and never blocking.
//
// The client owns no thread. The main thread calls Get and Process (checked in builds with thread checks), and
// every event is raised inside one of those two calls: the exchange's steps (resolve, connect, write the
// request, read the status line, the header block and the body) complete inside Process. Every exchange ends
// with exactly one of: an error event, an HTTP error event, the complete event. The body ends when the server
// closes the connection; the Content-Length value is only reported.
//
// Always held by Strong: Process holds the client while subscribers run, so a subscriber may release it (and
// its owner) or start the next request with Get. Releasing or destroying the client abandons the exchange
// without further events. (While a host name is still being resolved, destruction waits for the system resolver.)

#include "basic/RefCounter.h"
#include "net/HttpEvents.h"
#include "net/HttpResponseHead.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class HttpClient : public RefCounter {
public:
  // The body is held in memory up to this size unless a data subscriber takes it chunk by chunk; a server
  // sending more ends the exchange with kConnectionBroken. Documents and torrent files are far smaller.
  static constexpr size_t kMaxHeldBody = 16 * 1024 * 1024;

  HttpClient();
  ~HttpClient() override;

  // Starts "GET path" on host:port, abandoning any exchange still running, and returns at once. The path is
  // sent as given, except that control characters are percent-encoded so that it stays one request line.
  // `timeout`: the longest silence between two steps, in milliseconds (negative: none).
  void Get(const std::string& host, uint16_t port, const std::string& path, int32_t timeout);

  // Runs the steps that are ready without waiting; `elapsed` (milliseconds since the previous call) counts as
  // silence when none was. Returns false once the exchange has failed (until the next Get), true otherwise.
  bool Process(uint64_t elapsed);

  HttpEvents::ErrorEventList& ErrorEvent() { return m_errorEvent; }
  HttpEvents::HttpErrorEventList& HttpErrorEvent() { return m_httpErrorEvent; }
  HttpEvents::ContentLengthEventList& ContentLengthEvent() { return m_contentLengthEvent; }
  HttpEvents::DataEventList& DataEvent() { return m_dataEvent; }
  HttpEvents::CompleteEventList& CompleteEvent() { return m_completeEvent; }

private:
  struct Connection;  // the Boost.Asio objects
  enum class State { Idle, Running, Completed, Failed };

  // Resolves, then connects to the endpoints in the resolver's order.
  void Connect(const std::string& host, uint16_t port);
  void WriteRequest();
  void ReadNext();
  void OnRead(std::string_view bytes, bool endOfFile, bool failed);
  // Each returns false when the exchange ended or was replaced while its subscribers ran.
  bool TakeHeadBytes(std::string_view bytes);
  bool TakeBodyBytes(std::string_view bytes);
  void Complete();
  void Fail(EventList<void(int)>& event, int code);
  // Closes the connection and makes the completions still queued for it void.
  void Abandon();
  // Whether a completion or a raise of `exchange` may go on. Completions run inside Process, which holds one
  // reference: when that is the only one left, the owner let go of the client during an event, and the
  // exchange reports nothing more.
  bool IsCurrent(uint64_t exchange) const
  {
    return exchange == m_exchange && m_state == State::Running && StrongCount() > 1;
  }

  std::unique_ptr<Connection> m_connection;
  uint64_t m_exchange = 0;  // numbers the exchanges; a completion of an earlier one is ignored
  State m_state = State::Idle;
  uint64_t m_idle = 0;  // milliseconds since the last step completed
  uint64_t m_timeout = 0;
  bool m_headRead = false;

  std::string m_request;
  HttpResponseHead m_head;
  std::string m_content;  // the body collected so far

  HttpEvents::ErrorEventList m_errorEvent;
  HttpEvents::HttpErrorEventList m_httpErrorEvent;
  HttpEvents::ContentLengthEventList m_contentLengthEvent;
  HttpEvents::DataEventList m_dataEvent;
  HttpEvents::CompleteEventList m_completeEvent;
};
