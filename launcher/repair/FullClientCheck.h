#pragma once
// The check of the full-client download: which files of the server's version file the installation lacks
// or holds damaged. It is the full check (FullCheckThread, every file with its full checksum, on all cores)
// run against the server's version file instead of the installed one, so that files the installed version
// file does not list yet are found too. The page only learns that files are being checked.
//
// Main thread only; the worker runs FullCheckThread.

#include "basic/EventList.h"
#include "gamebase/GameVersion.h"
#include "gamebase/Rip.h"
#include "launcher/checks/ThreadedCheckFunctor.h"
#include "launcher/states/IView.h"

#include <string>

namespace Repair {

class FullClientCheckView final : public IView {
public:
  using IView::IView;
  // Key TimerKey::FullCheck.
  Strong<Timer> CreateTimer() override;
  // "Downloader.OnChecking".
  void OnChecking();
};

class FullClientCheckFunctor final : public ThreadedCheckFunctor {
public:
  // `serverVersion` is the server's version file, loaded for this check alone (the worker marks its records).
  FullClientCheckFunctor(Strong<FullClientCheckView> view, std::string gameRoot, Strong<Game::IGameVersion> serverVersion);

  // Starts the worker and the timer, then "Downloader.OnChecking"; false when a check runs or could not start.
  bool Start() override;

  // Raised once when the check ended: the files to fetch (none when the installation is complete).
  EventList<void(const Strong<Game::Rip>& missing)>& EndEvent() { return m_end; }

private:
  static constexpr uint32_t kPollPeriodMs = 500;

  void OnReport(CheckMailbox::Report& report) override;

  Strong<FullClientCheckView> m_view;
  std::string m_gameRoot;
  Strong<Game::IGameVersion> m_serverVersion;
  EventList<void(const Strong<Game::Rip>& missing)> m_end;
};

}  // namespace Repair
