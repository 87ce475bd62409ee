#pragma once
// The attribute check (command 45): makes the game's files writable so that patching can replace them.
// "Read-only" is the owner's write permission bit being clear (the Windows read-only attribute's counterpart);
// the check adds that bit and nothing else. The quick list covers the configuration files under "Personal/"
// at once on the main thread; the full walk covers the patch tool and every file of the game version on a
// worker. Up to three folders holding a file that stays read-only are reported.
//
// Main thread only; the worker runs CheckAttributesThread.

#include "gamebase/GameVersion.h"
#include "launcher/checks/ThreadedCheckFunctor.h"
#include "launcher/states/IState.h"
#include "launcher/states/IView.h"

#include <string>
#include <vector>

class AppParams;

class CheckAttributesView : public IView {
public:
  using IView::IView;
  Strong<Timer> CreateTimer() override;

  void OnStartChecking();                                             // "CheckAttributes.OnStartChecking"
  void OnSuccessChecking();                                           // "CheckAttributes.OnSuccessChecking"
  void OnFailedResetAttr(const std::vector<std::string>& folders);   // "...OnFailedChecking_ResetAttrError"
  void OnFailedUnknown();                                             // "...OnFailedChecking_UnknownError"
};

// The worker's job: the full walk. Releasing it sets the process-wide attribute-check stop flag.
class CheckAttributesThread final : public CheckThread::Job {
public:
  // `root` ends with a separator; `version` may be empty (the walk then fails with no folder).
  CheckAttributesThread(std::string root, Strong<Game::IGameVersion> version, std::shared_ptr<CheckMailbox> mailbox);
  void Run() override;
  void RequestStop() override;

private:
  std::string m_root;
  Strong<Game::IGameVersion> m_version;
  std::shared_ptr<CheckMailbox> m_mailbox;
};

class CheckAttributesFunctor final : public ThreadedCheckFunctor {
public:
  CheckAttributesFunctor(Strong<CheckAttributesView> view, Strong<AppParams> params);

  // `argument` "true" selects the full walk, "false" the quick list. Raises "CheckAttributes.OnStartChecking";
  // false when a check is already under way or the worker or timer could not be started.
  bool Start(const std::string& argument) override;

private:
  void OnReport(CheckMailbox::Report& report) override;

  Strong<CheckAttributesView> m_view;
  Strong<AppParams> m_params;
};

// VersionUpdateState's child during the attribute check. On the exit command it sets the stop flag and
// releases the check, and lets the command go on.
class CheckAttributesState final : public IState {
public:
  explicit CheckAttributesState(Strong<CheckAttributesFunctor> functor) : m_functor(std::move(functor)) {}

  bool OnCommand(int32_t code, const std::string& param) override;

private:
  Strong<CheckAttributesFunctor> m_functor;
};
