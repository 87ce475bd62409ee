#pragma once
// A TCP server on 127.0.0.1 that a test scripts per case. For each connection in turn it accepts, reads the
// request up to its empty line, plays that connection's script (send bytes, pause, or hold the connection
// silently), then closes the connection. It runs on a thread of its own until destroyed.
//
// Threads: made, asked and destroyed by the test's thread; serves on its own.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace TestSupport {

class ScriptedServer {
public:
  struct Step {
    enum class Kind { Send, Pause, Hold } kind;
    std::string bytes;                  // Send
    std::chrono::milliseconds pause{};  // Pause
  };
  using Script = std::vector<Step>;

  static Step Send(std::string bytes) { return {Step::Kind::Send, std::move(bytes), {}}; }
  static Step Pause(std::chrono::milliseconds pause) { return {Step::Kind::Pause, {}, pause}; }
  // Keeps the connection open and silent until the server is destroyed.
  static Step Hold() { return {Step::Kind::Hold, {}, {}}; }

  explicit ScriptedServer(Script script) : ScriptedServer(std::vector<Script>{std::move(script)}) {}
  explicit ScriptedServer(std::vector<Script> scripts);
  ~ScriptedServer();

  uint16_t Port() const { return m_port; }
  // The number of requests received so far.
  size_t RequestCount();
  // Waits until `count` requests arrived (up to a few seconds) and returns those that did.
  std::vector<std::string> Requests(size_t count = 1);

private:
  void Serve();
  bool IsStopping();
  void Play(int connection, const Script& script);
  bool WaitForStop(std::chrono::milliseconds pause);

  std::vector<Script> m_scripts;
  int m_listener = -1;
  uint16_t m_port = 0;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_stopping = false;
  std::vector<std::string> m_requests;
  std::thread m_thread;
};

}  // namespace TestSupport
