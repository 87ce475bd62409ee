#pragma once
// The flow of a repair in MainState's slot 3 (made for commands 50, 501 and 502): it owns the commands of a
// repair and runs one at a time as its child, replacing the child on each (the old one released first).
//   50, 501, 502  the full check (FullCheckState); 501 clears the minimum-check flag first, 502 sets it
//
// Main thread only.

#include "launcher/states/SingleState.h"

class AppParams;
class IMainWindow;

class VersionRepairState final : public SingleState {
public:
  VersionRepairState(IMainWindow* window, Strong<AppParams> params);

  // Offers the code to the child first, then handles its own codes.
  bool OnCommand(int32_t code, const std::string& param) override;

private:
  bool StartFullCheck();

  IMainWindow* m_window;
  Strong<AppParams> m_params;
};
