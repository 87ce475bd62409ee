#pragma once
// The connection to PlayDock: one thread that finds PlayDock's socket, starts PlayDock when none answers,
// sends the hello record, and then moves messages both ways as packets (PacketFraming.h).
//
// The thread cycles through the candidate sockets, trying each `m_attemptsPerName` + 1 times, 100 ms apart.
// When nothing has answered for `m_connectTimeoutMs` since the first attempt, it starts PlayDock once per
// connection cycle; after a lost connection, that time has long passed, so PlayDock is started again at
// the next failed attempt. A socket served by another user's process is dropped as soon as it connects
// (SO_PEERCRED), with a log line, and counts as a failed attempt.
//
// Threads: the owner's thread calls every public operation; the connection thread does all socket I/O.
// They meet only in the queues and flags under one lock, and the owner wakes the thread through an
// eventfd.

#include "io/UniqueFd.h"
#include "launcher/playdock/PacketFraming.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace PDInterCom {

class CInterComClient {
public:
  struct Options {
    std::vector<std::string> m_candidates;
    // Started with no arguments when nothing answers; empty: never started.
    std::string m_playDockExecutable;
    uint32_t m_connectTimeoutMs = 1000;
    int m_attemptsPerName = 3;
    HelloRecord m_hello;
    // Milliseconds of a monotonic clock; the steady clock when empty. Called on the connection thread.
    std::function<uint64_t()> m_clock;
  };

  // Received messages kept for the owner at most; more are dropped (and logged) until it takes some.
  static constexpr size_t kMaxQueuedMessages = 4096;

  // Starts the connection thread.
  explicit CInterComClient(Options options);
  // Stops the thread and closes the connection.
  ~CInterComClient();
  CInterComClient(const CInterComClient&) = delete;
  CInterComClient& operator=(const CInterComClient&) = delete;

  // Queues a message for sending; false (and dropped) when not connected.
  bool Send(std::string message);
  bool IsConnected() const;
  // Takes the oldest received message, and whether a connection was made since the last call (cleared).
  // False when no message was waiting.
  bool Take(std::string* message, bool* justConnected);
  // Closes the connection; the thread goes on with the next candidate.
  void Drop();

private:
  void Run();
  bool Stopping();
  void TryConnect();
  void AfterFailedAttempt();
  void StartPlayDock();
  // One round of I/O on the open socket, waiting at most `timeoutMs`.
  void Serve(int timeoutMs);
  void ReadPackets();
  void WritePackets();
  void Close();
  void Wake();
  void WaitForWake(int timeoutMs);
  uint64_t Now() const;

  const Options m_options;

  mutable std::mutex m_lock;
  // Guarded by m_lock:
  std::deque<std::string> m_outgoing;
  std::deque<std::string> m_received;
  bool m_stop = false;
  bool m_drop = false;
  bool m_connected = false;
  bool m_justConnected = false;

  IO::UniqueFd m_wake;
  // The connection thread's own:
  IO::UniqueFd m_socket;
  std::deque<std::string> m_writeQueue;
  MessageAssembler m_assembler;
  size_t m_candidate = 0;
  int m_attempts = 0;
  std::optional<uint64_t> m_firstAttempt;
  bool m_playDockStarted = false;

  std::thread m_thread;
};

}  // namespace PDInterCom
