#pragma once
// The root of the state tree: created by the main window when the page reports it is ready, held by the
// window, and published process-wide. Three slots: 1 the preferences, 2 the language, 3 the current flow.
// A code is offered to the children first (slot order); codes nobody handled are MainState's own. A code
// that nothing handles (unknown, or of a flow that is not built or not running) is reported, not swallowed.
//
// Main thread only.

#include "launcher/states/MultiState.h"

#include <functional>

class AppParams;
class IMainWindow;

class MainState : public MultiState {
public:
  enum SlotKey : int32_t { PrefsSlot = 1, LocaleSlot = 2, FlowSlot = 3 };

  MainState(IMainWindow* window, Strong<AppParams> params);

  bool OnCommand(int32_t code, const std::string& param) override;

  // The published root; empty while none is alive.
  static Strong<MainState> GetCurrent();
  static void Publish(const Strong<MainState>& state);

protected:
  // A composite flow: releases the current flow, puts the state `create` makes into the flow slot and
  // gives it the code; false when nothing was made.
  bool ReplaceFlowAndForward(const std::function<Strong<IState>()>& create, int32_t code, const std::string& param);

  IMainWindow* GetWindow() const { return m_window; }

private:
  bool HandleOwnCommand(int32_t code, const std::string& param);
  bool SetLocaleData(const std::string& param);
  bool SetReserveChannel(const std::string& param);
  bool OpenFirewallSettings();
  bool RunKRdiag();
  bool SaveLogin(const std::string& login);

  IMainWindow* m_window;
  Strong<AppParams> m_params;
};
