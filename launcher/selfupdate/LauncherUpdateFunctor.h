#pragma once
// Command 25 in each of the three kinds of start:
//   - a normal start answers "LauncherUpdate.OnNoNeedUpdate";
//   - a droptemp start (the installed launcher after an update) first deletes the temporary copy named by
//     the switch, and the launcher torrent's leftovers in the patch folder, then answers as a normal start;
//   - an update or reinstall start (the temporary copy) installs itself into the installation named by the
//     switch (LauncherInstaller.h) and answers "LauncherUpdate.OnUpdated", "LauncherUpdate.OnNotUpdated" or
//     "LauncherUpdate.OnLockedFiles".
// The switch's folder is used only when it fits the temporary copy's layout (TemporaryCopy.h); otherwise
// nothing is deleted or installed.
//
// Main thread only.

#include "basic/RefCounter.h"
#include "launcher/selfupdate/LauncherUpdateView.h"

#include <string>

class AppParams;

class LauncherUpdateFunctor final : public RefCounter {
public:
  LauncherUpdateFunctor(Strong<LauncherUpdateView> view, Strong<AppParams> params);

  // Runs the start's work; true.
  bool Start();

private:
  void DropTemporaryCopy();
  void Install();

  Strong<LauncherUpdateView> m_view;
  Strong<AppParams> m_params;
  // The switch's folder, with forward slashes.
  std::string m_switchPath;
};
