#include "tests/support/ScriptedServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace TestSupport {

namespace {

int ListenOnLoopback(uint16_t* port)
{
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, 8) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("cannot listen on the loopback interface");
  *port = ntohs(address.sin_port);
  return fd;
}

// Waits for `fd` to become ready in short slices so that a stop request is seen.
template <class StopCheck>
bool WaitReady(int fd, short events, StopCheck stopping)
{
  while (!stopping()) {
    pollfd entry{fd, events, 0};
    if (poll(&entry, 1, 20) > 0)
      return true;
  }
  return false;
}

}  // namespace

ScriptedServer::ScriptedServer(std::vector<Script> scripts) : m_scripts(std::move(scripts))
{
  m_listener = ListenOnLoopback(&m_port);
  m_thread = std::thread([this] { Serve(); });
}

ScriptedServer::~ScriptedServer()
{
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_changed.notify_all();
  m_thread.join();
  close(m_listener);
}

size_t ScriptedServer::RequestCount()
{
  std::lock_guard lock(m_mutex);
  return m_requests.size();
}

std::vector<std::string> ScriptedServer::Requests(size_t count)
{
  std::unique_lock lock(m_mutex);
  m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_requests.size() >= count; });
  return m_requests;
}

void ScriptedServer::Serve()
{
  auto stopping = [this] { return IsStopping(); };
  for (const Script& script : m_scripts) {
    if (!WaitReady(m_listener, POLLIN, stopping))
      return;
    int connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0)
      return;
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos && WaitReady(connection, POLLIN, stopping)) {
      ssize_t size = recv(connection, buffer, sizeof(buffer), 0);
      if (size <= 0)
        break;
      request.append(buffer, static_cast<size_t>(size));
    }
    {
      std::lock_guard lock(m_mutex);
      m_requests.push_back(request);
    }
    m_changed.notify_all();
    Play(connection, script);
    close(connection);
  }
}

bool ScriptedServer::IsStopping()
{
  std::lock_guard lock(m_mutex);
  return m_stopping;
}

void ScriptedServer::Play(int connection, const Script& script)
{
  auto stopping = [this] { return IsStopping(); };
  for (const Step& step : script) {
    switch (step.kind) {
    case Step::Kind::Send:
      for (size_t sent = 0; sent < step.bytes.size();) {
        if (!WaitReady(connection, POLLOUT, stopping))
          return;
        ssize_t size = send(connection, step.bytes.data() + sent, step.bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (size < 0 && errno == EAGAIN)
          continue;
        if (size <= 0)
          return;  // the client went away
        sent += static_cast<size_t>(size);
      }
      break;
    case Step::Kind::Pause:
      if (WaitForStop(step.pause))
        return;
      break;
    case Step::Kind::Hold:
      WaitForStop(std::chrono::hours(1));
      return;
    }
  }
}

bool ScriptedServer::WaitForStop(std::chrono::milliseconds pause)
{
  std::unique_lock lock(m_mutex);
  return m_changed.wait_for(lock, pause, [this] { return m_stopping; });
}

}  // namespace TestSupport
