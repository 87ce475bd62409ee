#pragma once
// A fixture for the launcher's flows as the page drives them: an installed game in a temporary tree, the
// launch parameters pointing at it, and MainState over a window that records the page's calls. The flows'
// timers run on the test thread's main loop, which the waits pump.
//
// Test thread only. Header only, for test targets that link the launcher.

#include "config/ConfigKeys.h"
#include "launcher/app/AppParams.h"
#include "launcher/main/MainState.h"
#include "platform/MainLoop.h"
#include "tests/launcher/FakeMainWindow.h"
#include "tests/support/GameTree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class LauncherFlowTest : public testing::Test {
protected:
  // An event's name, then its arguments.
  using Event = std::vector<std::string>;

  LauncherFlowTest()
  {
    Config::LinkKeyTable();
    m_params->m_gameRoot = m_tree.Root();
    m_params->m_gameVersionFile = GameTree::kVersionFile;
    m_params->m_patchesDir = m_tree / "Patches/";
    m_params->m_launcherCfgPath = m_tree / "Profiles/Launcher.cfg";
    m_params->m_fullVersionConfirmed.Set(false);
  }
  // The flows go before whatever a derived fixture restores after them.
  void TearDown() override { m_main = nullptr; }

  bool Command(int32_t code, const std::string& param = " ") { return m_main->OnCommand(code, param); }

  // The page's calls so far. A call of another function than the event entry (the flows make none) is
  // listed as that function's name and arguments, so that it shows up as a difference.
  std::vector<Event> PageEvents() const
  {
    std::vector<Event> events;
    for (const PageCall& call : m_window.m_calls) {
      Event event = call.m_args;
      if (call.m_function != "MessageProc")
        event.insert(event.begin(), call.m_function);
      events.push_back(std::move(event));
    }
    return events;
  }
  std::vector<std::string> EventNames() const
  {
    std::vector<std::string> names;
    for (const Event& event : PageEvents())
      names.push_back(event.at(0));
    return names;
  }
  // The first event named `name`.
  std::optional<Event> FindEvent(const std::string& name) const
  {
    for (const Event& event : PageEvents())
      if (event.at(0) == name)
        return event;
    return std::nullopt;
  }
  // Pumps the main loop until `name` was posted; nothing when it was not within `timeout`.
  std::optional<Event> WaitForEvent(const std::string& name,
                                    std::chrono::milliseconds timeout = std::chrono::seconds(10))
  {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!FindEvent(name) && std::chrono::steady_clock::now() < deadline)
      Platform::RunMainLoopFor(10);
    return FindEvent(name);
  }

  GameTree m_tree;
  FakeMainWindow m_window;
  Strong<AppParams> m_params = MakeStrong<AppParams>();
  Strong<MainState> m_main = MakeStrong<MainState>(&m_window, m_params);
};
