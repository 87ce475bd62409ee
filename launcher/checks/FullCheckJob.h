#pragma once
// The worker of the full check and what the two functors that run it (the full check of the repair and the
// full-version check before a download) share: the job on the game root, and its verdict on
// "full_version_confirmed", stored once, also when the check is released before its report was taken.
//
// Main thread only; the worker runs FullCheckThread.

#include "gamebase/GameVersion.h"
#include "launcher/checks/ThreadedCheckFunctor.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class AppParams;

// The worker's job: the full check, then the verdict on full_version_confirmed, then the report.
class FullCheckThread final : public CheckThread::Job {
public:
  struct Settings {
    std::string m_root;  // ends with a separator
    bool m_markedOnly = false;
    // The value of full_version_confirmed when the check started.
    bool m_wasConfirmed = false;
  };

  FullCheckThread(Strong<Game::IGameVersion> version, Settings settings, std::shared_ptr<IChecker> checker);
  void Run() override;
  // Ends the check at the next file (the release of the thread object).
  void RequestStop() override { m_stop = true; }

  // The new value of full_version_confirmed: -1 until the check ended, then 0 or 1. Read on the main thread
  // after the report arrived or the worker ended.
  int Confirmed() const { return m_confirmed; }

private:
  Strong<Game::IGameVersion> m_version;
  Settings m_settings;
  std::shared_ptr<IChecker> m_checker;
  std::atomic<bool> m_stop = false;
  std::atomic<int> m_confirmed = -1;
};

class FullCheckJobFunctor : public ThreadedCheckFunctor {
protected:
  FullCheckJobFunctor(Strong<AppParams> params, Strong<Game::IGameVersion> version);
  // Waits for the worker (see CheckThread) and keeps its verdict.
  ~FullCheckJobFunctor() override;

  // Settings for a check of the parameters' game root; the other fields keep their defaults.
  FullCheckThread::Settings GameRootSettings() const;
  // Starts FullCheckThread with `settings` and the timer (see Launch); false when either could not start.
  bool LaunchFullCheck(FullCheckThread::Settings settings, Strong<Timer> timer, uint32_t periodMs);
  // After the report: releases the timer and the worker and stores the verdict.
  void EndFullCheck();

  AppParams& Params() const { return *m_params; }

private:
  // Stores the worker's verdict on full_version_confirmed, once; nothing before the check ended.
  void ApplyConfirmed();

  Strong<AppParams> m_params;
  Strong<Game::IGameVersion> m_version;
  std::shared_ptr<FullCheckThread> m_job;
};
