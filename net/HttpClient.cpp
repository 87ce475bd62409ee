#include "net/HttpClient.h"

#include "basic/MainThread.h"
#include "basic/Report.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>

#include <array>
#include <exception>
#include <utility>

namespace asio = boost::asio;
using boost::system::error_code;
using asio::ip::tcp;

struct HttpClient::Connection {
  asio::io_context io{1};  // polled by one thread only
  tcp::resolver resolver{io};
  tcp::socket socket{io};
  std::array<char, 64 * 1024> readBuffer;
};

namespace {

// Control characters would end the request line early and let the path add header lines of its own.
std::string RequestPath(std::string_view path)
{
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string sent;
  sent.reserve(path.size());
  for (char c : path) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      sent += '%';
      sent += kHex[byte >> 4];
      sent += kHex[byte & 0xF];
    } else {
      sent += c;
    }
  }
  return sent;
}

std::string Request(std::string_view host, std::string_view path)
{
  std::string request;
  request.append("GET ").append(RequestPath(path)).append(" HTTP/1.0\r\n");
  request.append("Host: ").append(host).append("\r\n");
  request.append("Accept: */*\r\n");
  request.append("Connection: close\r\n\r\n");
  return request;
}

}  // namespace

HttpClient::HttpClient() : m_connection(std::make_unique<Connection>()) {}

HttpClient::~HttpClient()
{
  Abandon();
}

void HttpClient::Get(const std::string& host, uint16_t port, const std::string& path, int32_t timeout)
{
  KR_ASSERT_MAIN_THREAD();
  Abandon();
  m_request = Request(host, path);
  m_head = HttpResponseHead();
  m_headRead = false;
  m_content.clear();
  m_idle = 0;
  m_timeout = static_cast<uint64_t>(static_cast<int64_t>(timeout));  // negative: beyond any silence
  m_state = State::Running;
  Connect(host, port);
}

bool HttpClient::Process(uint64_t elapsed)
{
  KR_ASSERT_MAIN_THREAD();
  Strong<HttpClient> keepAlive(this);
  size_t completions = 0;
  try {
    if (m_connection->io.stopped())
      m_connection->io.restart();
    completions = m_connection->io.poll();
  } catch (const std::exception& error) {
    KR_REPORT("HTTP I/O service failed: %s", error.what());
    if (m_state == State::Running)
      Fail(m_errorEvent, HttpEvents::kServiceFailed);
    return m_state != State::Failed;
  }
  if (m_state != State::Running)
    return m_state != State::Failed;
  if (completions > 0)
    m_idle = 0;
  else
    m_idle += elapsed;
  if (m_idle > m_timeout)
    Fail(m_errorEvent, HttpEvents::kTimedOut);
  return m_state != State::Failed;
}

void HttpClient::Connect(const std::string& host, uint16_t port)
{
  const uint64_t exchange = m_exchange;
  if (host.empty()) {
    // The resolver would take an empty name for the local machine; an empty host names no server. The
    // failure is raised inside Process, like every other event.
    asio::post(m_connection->io, [this, exchange] {
      if (IsCurrent(exchange))
        Fail(m_errorEvent, HttpEvents::kHostNotResolved);
    });
    return;
  }
  // No "address configured" filter: on a machine whose only network is the loopback one (a test machine,
  // the demo) it would hide the loopback addresses themselves.
  m_connection->resolver.async_resolve(
      host, std::to_string(port), tcp::resolver::flags(), [this, exchange](const error_code& error, const tcp::resolver::results_type& endpoints) {
        if (!IsCurrent(exchange))
          return;
        if (error) {
          Fail(m_errorEvent, HttpEvents::kHostNotResolved);
          return;
        }
        // Each failed attempt closes the socket before the next endpoint is tried.
        asio::async_connect(m_connection->socket, endpoints, [this, exchange](const error_code& error, const tcp::endpoint&) {
          if (!IsCurrent(exchange))
            return;
          if (error)
            Fail(m_errorEvent, HttpEvents::kConnectRefused);
          else
            WriteRequest();
        });
      });
}

void HttpClient::WriteRequest()
{
  const uint64_t exchange = m_exchange;
  asio::async_write(m_connection->socket, asio::buffer(m_request), [this, exchange](const error_code& error, size_t) {
    if (!IsCurrent(exchange))
      return;
    if (error)
      Fail(m_errorEvent, HttpEvents::kConnectionBroken);
    else
      ReadNext();
  });
}

void HttpClient::ReadNext()
{
  const uint64_t exchange = m_exchange;
  m_connection->socket.async_read_some(asio::buffer(m_connection->readBuffer),
                                       [this, exchange](const error_code& error, size_t size) {
                                         if (!IsCurrent(exchange))
                                           return;
                                         std::string_view bytes(m_connection->readBuffer.data(), size);
                                         OnRead(bytes, error == asio::error::eof, error && error != asio::error::eof);
                                       });
}

void HttpClient::OnRead(std::string_view bytes, bool endOfFile, bool failed)
{
  if (!bytes.empty()) {
    bool goesOn = m_headRead ? TakeBodyBytes(bytes) : TakeHeadBytes(bytes);
    if (!goesOn)
      return;
  }
  if (failed || (endOfFile && !m_headRead))
    Fail(m_errorEvent, HttpEvents::kConnectionBroken);
  else if (endOfFile)
    Complete();
  else
    ReadNext();
}

bool HttpClient::TakeHeadBytes(std::string_view bytes)
{
  switch (m_head.Feed(bytes)) {
  case HttpResponseHead::Progress::NeedMore:
    return true;
  case HttpResponseHead::Progress::Rejected:
    Fail(m_httpErrorEvent, m_head.HttpError());
    return false;
  case HttpResponseHead::Progress::TooLarge:
    Fail(m_errorEvent, HttpEvents::kConnectionBroken);
    return false;
  case HttpResponseHead::Progress::Complete:
    break;
  }
  m_headRead = true;
  m_content = m_head.TakeBodyStart();
  if (const std::optional<uint64_t>& length = m_head.ContentLength()) {
    const uint64_t exchange = m_exchange;
    m_contentLengthEvent.Raise(*length);
    return IsCurrent(exchange);
  }
  return true;
}

bool HttpClient::TakeBodyBytes(std::string_view bytes)
{
  if (m_content.size() + bytes.size() > kMaxHeldBody) {
    KR_REPORT("Response body over %zu bytes", kMaxHeldBody);
    Fail(m_errorEvent, HttpEvents::kConnectionBroken);
    return false;
  }
  // Held here while the subscribers run: one of them may start the next request, which empties m_content.
  std::string content = std::move(m_content);
  content.append(bytes);
  const uint64_t exchange = m_exchange;
  bool consumed = m_dataEvent.Raise(content.data(), content.size());
  if (!IsCurrent(exchange))
    return false;
  if (consumed)
    content.clear();
  m_content = std::move(content);
  return true;
}

void HttpClient::Complete()
{
  Abandon();
  m_state = State::Completed;
  std::string content = std::exchange(m_content, std::string());
  m_completeEvent.Raise(content.data(), content.size());
}

void HttpClient::Fail(EventList<void(int)>& event, int code)
{
  Abandon();
  m_state = State::Failed;
  event.Raise(code);
}

void HttpClient::Abandon()
{
  ++m_exchange;
  m_connection->resolver.cancel();
  error_code ignored;
  m_connection->socket.close(ignored);
}
