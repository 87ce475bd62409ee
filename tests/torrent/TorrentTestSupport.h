#pragma once
// Fixtures of the torrent tests: content and torrent files made by the test, local-only sessions, a
// polling loop standing in for the window timer, an event recorder, and real child processes (nginx as a
// web seed, aria2c as an independent peer).

#include "basic/RefCounter.h"
#include "tests/io/TempFolder.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LocalPorts.h"
#include "tests/support/NginxServer.h"
#include "torrent/ITorrentSession.h"
#include "torrent/TorrentMaker.h"

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace BitTorrent::Fixtures {

// Writes `size` bytes that differ from file to file (by `seed`) and from piece to piece.
void WriteContentFile(const std::filesystem::path& path, uint64_t size, uint32_t seed);

// Makes the torrent of `content` into `torrentFile`; fails the test when it cannot.
void MakeTorrentFile(const std::filesystem::path& content, const std::filesystem::path& torrentFile,
                     const TorrentMakeOptions& options = {});

// A session that keeps to 127.0.0.1, on a port the system chooses.
TorrentConfig LocalConfig(std::vector<std::string> webSeeds = {});
Strong<ITorrentSession> CreateLocalSession(const std::filesystem::path& folder, std::vector<std::string> webSeeds = {},
                                           int uploadLimit = 0);
uint16_t ListenPort(ITorrentSession& session);
// Connects the torrent to a peer on 127.0.0.1 (local-only sessions discover no peers themselves).
void ConnectToLocalPeer(ITorrent& torrent, uint16_t port);

// Polls the sessions every 20 ms, as the window timer would, until `done` answers true; false after
// `timeoutMs`.
bool PollUntil(std::initializer_list<ITorrentSession*> sessions, const std::function<bool()>& done,
               int timeoutMs = 30000);

bool SameFileContents(const std::filesystem::path& a, const std::filesystem::path& b);

// The lines of "torrents.log" (the logs folder of the test process).
std::vector<std::string> TorrentLogLines();

class EventRecorder : public ITorrentListener {
public:
  void OnTorrentState(LibraryState state) override { states.push_back(state); }
  void OnTorrentPaused() override { ++paused; }
  void OnTorrentResumed() override { ++resumed; }
  void OnTorrentFinished() override { ++finished; }
  void OnTorrentError(TorrentError error) override { errors.push_back(error); }

  std::vector<LibraryState> states;
  int paused = 0;
  int resumed = 0;
  int finished = 0;
  std::vector<TorrentError> errors;
};

using TestSupport::ChildProcess;
using TestSupport::FreeLocalPort;
using TestSupport::NginxServer;
using TestSupport::WaitForListener;

}  // namespace BitTorrent::Fixtures
