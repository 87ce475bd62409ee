#pragma once
// The repair application (command 6000): puts the downloaded package's files in place of the damaged ones
// on a worker (RepairThread), polled by the view's timer every 500 ms (a question or the result wakes the
// main loop to be taken at once), and turns what the worker reports into page events. A file that cannot be replaced leads to the locked-file question, which the page
// answers with 800 (retry) or 8000 (abort).
//
// Main thread only; the worker only sees its RepairThread and the mailbox.

#include "basic/EventList.h"
#include "gamebase/GameVersion.h"
#include "launcher/checks/CheckThread.h"
#include "launcher/repair/RepairMailbox.h"
#include "launcher/repair/RepairPackage.h"
#include "launcher/states/IAbstractFunctor.h"
#include "launcher/states/IView.h"
#include "launcher/states/Timer.h"
#include "platform/MainLoopWake.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AppParams;

namespace Repair {

class RepairView final : public IView {
public:
  using IView::IView;

  // Key TimerKey::Repair.
  Strong<Timer> CreateTimer() override;

  void OnApply();                     // "Repair.OnApply"
  void OnProgress(uint32_t percent);  // "Repair.OnProgress"
  // "Repair.OnSuccess": path, size, code and index of each file.
  void OnSuccess(const std::vector<Game::RipFile>& files);
  // "Repair.OnFail": the failure code, then the files as for OnSuccess.
  void OnFail(int32_t code, const std::vector<Game::RipFile>& files);
  // "Repair.OnLockedFile": the package file and the destination that could not be replaced.
  void OnLockedFile(const std::string& source, const std::string& destination);
};

class RepairFunctor final : public AbstractFunctor::IAbstractFunctor {
public:
  static constexpr uint32_t kPollPeriodMs = 500;

  // The application of `package` to the installation of `params`; each package file is checked against
  // its record in `records` (a version file of the installation, loaded for this application alone: the
  // worker sets the full-checksum flag of its records). None when something is missing.
  static Strong<RepairFunctor> Create(Strong<RepairView> view, Strong<AppParams> params,
                                      Strong<RepairPackage> package, Strong<Game::IGameVersion> records);
  // Tells a worker waiting on the question to give up, then waits for it (CheckThread).
  ~RepairFunctor() override;

  using IAbstractFunctor::Start;
  // Starts the worker and the timer, then "Repair.OnApply"; false when an application runs or ran already,
  // or the worker or timer cannot start.
  bool Start() override;
  bool Tick(uint64_t elapsedMs) override;

  // The page's answer to the locked-file question (800: true, 8000: false); false when none is pending.
  bool Answer(bool retry);

  // Raised once when the application ended, after its page event: true on success.
  EventList<void(bool success)>& EndEvent() { return m_end; }

private:
  RepairFunctor(Strong<RepairView> view, Strong<AppParams> params, Strong<RepairPackage> package,
                Strong<Game::IGameVersion> records);

  void Release();

  Strong<RepairView> m_view;
  Strong<AppParams> m_params;
  Strong<RepairPackage> m_package;
  Strong<Game::IGameVersion> m_records;
  std::shared_ptr<RepairMailbox> m_mailbox = std::make_shared<RepairMailbox>();
  std::unique_ptr<CheckThread> m_thread;
  Strong<Timer> m_timer;
  // Delivers the worker's question or result at once instead of on the next poll.
  std::unique_ptr<Platform::MainLoopWaker> m_waker;
  bool m_started = false;
  EventList<void(bool success)> m_end;
};

}  // namespace Repair
