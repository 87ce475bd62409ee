#pragma once
// The launcher's side of PlayDock's protocol, as the game flow holds it: the socket names of this
// installation, the hello record, the requests, and the dispatch of received messages to callbacks.
//
// Threads: the owner's thread (the main thread) calls everything; callbacks run inside Poll on that
// thread. The connection thread behind it is CInterComClient's.

#include "launcher/playdock/InterComClient.h"
#include "launcher/playdock/Messages.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace PDInterCom {

// The requests the game flow sends; CInterCom sends them to PlayDock.
class IRequestSender {
public:
  // Each false when the request could not be sent (not connected).
  virtual bool SendGetPackInfos() = 0;
  virtual bool SendPackStates(const std::vector<PackState>& states) = 0;
  virtual bool SendAcceptedBuild(int32_t build) = 0;

protected:
  ~IRequestSender() = default;
};

class CInterCom final : public IRequestSender {
public:
  struct ConnectParams {
    // 0: PlayDock's settings files name the project (PipeNames.h).
    int32_t m_projectId = 0;
    int32_t m_processId = 0;
    std::string m_playDockExecutable;
    std::string m_gameRoot;
    // Where PlayDock's sockets live; the private runtime folder (platform/LocalSocket.h) when empty.
    std::string m_runtimeDir;
    // The connection thread's clock (InterComClient.h); the steady clock when empty.
    std::function<uint64_t()> m_clock;
  };

  // Starts connecting (without waiting for a connection); empty when there is no candidate socket (no game
  // root or no runtime folder).
  static std::unique_ptr<CInterCom> Connect(const ConnectParams& params, Callbacks callbacks);

  // How long nothing may answer before PlayDock is started: 500 ms when "PD_PROJECT_ID" is set and not
  // empty, else 1000 ms.
  static uint32_t ConnectTimeoutMs();

  bool IsConnected() const { return m_client.IsConnected(); }
  // Each false when not connected (the message is dropped).
  bool SendGetPackInfos() override { return m_client.Send(MakeGetPackInfos()); }
  bool SendPackStates(const std::vector<PackState>& states) override { return m_client.Send(MakeSetPackStates(states)); }
  bool SendAcceptedBuild(int32_t build) override { return m_client.Send(MakeSetAcceptedBuild(build)); }
  bool SendTerminate() { return m_client.Send(MakeTerminate()); }
  // Closes the connection; the next candidate is tried.
  void Drop() { m_client.Drop(); }

  // Handles at most one received message: first the reconnected callback when a connection was made
  // since the last call, then the message's callbacks, or the protocol-error callback when it does not
  // parse or is unknown. False when no message was waiting.
  bool Poll();

private:
  CInterCom(CInterComClient::Options options, Callbacks callbacks);

  const Callbacks m_callbacks;
  CInterComClient m_client;
};

}  // namespace PDInterCom
