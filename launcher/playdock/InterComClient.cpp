#include "launcher/playdock/InterComClient.h"

#include "basic/Report.h"
#include "platform/InvokingUser.h"
#include "platform/LocalSocket.h"
#include "platform/Process.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>

namespace PDInterCom {
namespace {

constexpr int kRetryPeriodMs = 100;
constexpr int kConnectedWaitMs = 60000;

}  // namespace

CInterComClient::CInterComClient(Options options)
    : m_options(std::move(options)), m_wake(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
  m_thread = std::thread([this] { Run(); });
}

CInterComClient::~CInterComClient()
{
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_stop = true;
    m_drop = true;
  }
  Wake();
  m_thread.join();
}

bool CInterComClient::Send(std::string message)
{
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_connected)
      return false;
    m_outgoing.push_back(std::move(message));
  }
  Wake();
  return true;
}

bool CInterComClient::IsConnected() const
{
  std::lock_guard<std::mutex> guard(m_lock);
  return m_connected;
}

bool CInterComClient::Take(std::string* message, bool* justConnected)
{
  std::lock_guard<std::mutex> guard(m_lock);
  *justConnected = m_justConnected;
  m_justConnected = false;
  if (m_received.empty())
    return false;
  *message = std::move(m_received.front());
  m_received.pop_front();
  return true;
}

void CInterComClient::Drop()
{
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_drop = true;
  }
  Wake();
}

void CInterComClient::Run()
{
  while (!Stopping()) {
    bool drop;
    {
      std::lock_guard<std::mutex> guard(m_lock);
      drop = m_drop;
      m_drop = false;
    }
    if (drop) {
      // The next attempt goes to the next candidate.
      if (!m_options.m_candidates.empty())
        m_candidate = (m_candidate + 1) % m_options.m_candidates.size();
      m_attempts = 0;
      Close();
      continue;
    }
    if (!m_socket) {
      TryConnect();
      if (!m_socket)
        WaitForWake(kRetryPeriodMs);
      continue;
    }
    Serve(kConnectedWaitMs);
  }
  Close();
}

bool CInterComClient::Stopping()
{
  std::lock_guard<std::mutex> guard(m_lock);
  return m_stop;
}

void CInterComClient::TryConnect()
{
  if (m_options.m_candidates.empty())
    return;
  if (!m_firstAttempt)
    m_firstAttempt = Now();
  const std::string& path = m_options.m_candidates[m_candidate % m_options.m_candidates.size()];
  IO::UniqueFd socket = Platform::ConnectSeqPacket(path);
  if (!socket) {
    AfterFailedAttempt();
    return;
  }
  // PlayDock is the player's own program; whatever another user listens with is not spoken to.
  const std::optional<ucred> peer = Platform::PeerCredentials(socket.Get());
  if (!peer || peer->uid != Platform::WorkingUserId()) {
    KR_REPORT("PlayDock socket %s is served by another user (uid %d): dropped", path.c_str(),
              peer ? int(peer->uid) : -1);
    AfterFailedAttempt();
    return;
  }
  m_socket = std::move(socket);
  m_assembler.Clear();
  m_writeQueue.clear();
  m_writeQueue.push_back(MakeHelloPacket(m_options.m_hello));
  m_playDockStarted = false;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_connected = true;
    m_justConnected = true;
  }
  WritePackets();
}

void CInterComClient::AfterFailedAttempt()
{
  if (++m_attempts > m_options.m_attemptsPerName) {
    m_candidate = (m_candidate + 1) % m_options.m_candidates.size();
    m_attempts = 0;
  }
  if (!m_playDockStarted && Now() - *m_firstAttempt >= m_options.m_connectTimeoutMs) {
    m_playDockStarted = true;
    StartPlayDock();
  }
}

void CInterComClient::StartPlayDock()
{
  if (m_options.m_playDockExecutable.empty())
    return;
  Platform::StartResult started = Platform::StartProcess(m_options.m_playDockExecutable, {});
  if (!started)
    KR_REPORT("Can't start PlayDock %s: %s", m_options.m_playDockExecutable.c_str(), started.m_error.c_str());
}

void CInterComClient::Serve(int timeoutMs)
{
  {
    std::lock_guard<std::mutex> guard(m_lock);
    while (!m_outgoing.empty()) {
      for (std::string& packet : SplitMessage(m_outgoing.front()))
        m_writeQueue.push_back(std::move(packet));
      m_outgoing.pop_front();
    }
  }
  WritePackets();
  if (!m_socket)
    return;
  pollfd waits[2] = {{m_socket.Get(), short(POLLIN | (m_writeQueue.empty() ? 0 : POLLOUT)), 0},
                     {m_wake.Get(), POLLIN, 0}};
  if (poll(waits, 2, timeoutMs) < 0)
    return;
  if (waits[1].revents & POLLIN) {
    uint64_t count;
    while (read(m_wake.Get(), &count, sizeof count) > 0) {
    }
  }
  if (waits[0].revents & POLLIN)
    ReadPackets();
  else if (waits[0].revents & (POLLHUP | POLLERR))
    Close();
  if (m_socket && (waits[0].revents & POLLOUT))
    WritePackets();
}

void CInterComClient::ReadPackets()
{
  // One byte more than a packet may have: a longer record shows as truncated and is ignored whole.
  char buffer[kPacketBufferSize + 1];
  // A bounded round, so that a peer that never stops sending cannot starve writing and stopping.
  for (int round = 0; round < 256; ++round) {
    const ssize_t length = recv(m_socket.Get(), buffer, sizeof buffer, MSG_TRUNC);
    if (length < 0) {
      if (errno != EAGAIN && errno != EINTR)
        Close();
      return;
    }
    if (length == 0) {  // PlayDock closed its end
      Close();
      return;
    }
    if (size_t(length) > sizeof buffer)
      continue;
    switch (m_assembler.Accept(std::string_view(buffer, size_t(length)))) {
    case MessageAssembler::Result::Complete: {
      std::string message = m_assembler.Take();
      std::lock_guard<std::mutex> guard(m_lock);
      if (m_received.size() < kMaxQueuedMessages)
        m_received.push_back(std::move(message));
      else
        KR_REPORT("PlayDock message dropped: %zu messages are waiting", m_received.size());
      break;
    }
    case MessageAssembler::Result::Overflow:
      KR_REPORT("PlayDock message dropped: longer than %zu bytes", kMaxMessageSize);
      break;
    case MessageAssembler::Result::Ignored:
    case MessageAssembler::Result::Partial:
      break;
    }
  }
}

void CInterComClient::WritePackets()
{
  while (m_socket && !m_writeQueue.empty()) {
    const std::string& packet = m_writeQueue.front();
    const ssize_t sent = send(m_socket.Get(), packet.data(), packet.size(), MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno != EAGAIN && errno != EINTR)
        Close();
      return;
    }
    m_writeQueue.pop_front();
  }
}

void CInterComClient::Close()
{
  m_socket.Reset();
  m_writeQueue.clear();
  m_assembler.Clear();
  std::lock_guard<std::mutex> guard(m_lock);
  m_connected = false;
  m_justConnected = false;
}

void CInterComClient::Wake()
{
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t ignored = write(m_wake.Get(), &one, sizeof one);
}

void CInterComClient::WaitForWake(int timeoutMs)
{
  pollfd wait = {m_wake.Get(), POLLIN, 0};
  if (poll(&wait, 1, timeoutMs) > 0) {
    uint64_t count;
    while (read(m_wake.Get(), &count, sizeof count) > 0) {
    }
  }
}

uint64_t CInterComClient::Now() const
{
  if (m_options.m_clock)
    return m_options.m_clock();
  return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

}  // namespace PDInterCom
