#pragma once
// The page events of command 25 ("LauncherUpdate."). No timer: the work runs inside the command.
//
// Main thread only.

#include "launcher/states/IView.h"

#include <string>
#include <vector>

class LauncherUpdateView final : public IView {
public:
  using IView::IView;

  // "LauncherUpdate.OnNoNeedUpdate": a normal start, nothing to install.
  void OnNoNeedUpdate();
  // "LauncherUpdate.OnDeleteTempDir": a droptemp start deletes the temporary copy.
  void OnDeleteTempDir();
  // "LauncherUpdate.OnNeedUpdate": this copy begins to install itself.
  void OnNeedUpdate();
  // "LauncherUpdate.OnUpdated": installed; the page answers with command 26.
  void OnUpdated();
  // "LauncherUpdate.OnNotUpdated".
  void OnNotUpdated();
  // "LauncherUpdate.OnLockedFiles" with the path of each target file in use.
  void OnLockedFiles(const std::vector<std::string>& paths);
};
