#pragma once
// The PlayDock hand-over flow in MainState's slot 3 (made for command 3700). It handles its own codes
// without asking its child, replacing the child each time:
//   3700 run the registered PlayDock (SysPDRunState with the run functor)
//   3701 download the installer from the maker's server (SysPDDownloadState, id 41234)
//   3702 run the downloaded installer (SysPDRunState with the install functor); fails without a download. The
//        installer runs only when its download verified and its signature still verifies right before the
//        run; otherwise it is deleted, and the install reports it missing (code 2)
//
// The download server is string 177 on port 80, unless the launcher setting `sysPdDownloadServer` names
// "host[:port]" (a mirror, or the tests' server).
//
// Main thread only.

#include "launcher/playdock/RunFunctors.h"
#include "launcher/playdock/SysPDDownloadFunctor.h"
#include "launcher/states/LeafState.h"
#include "launcher/states/SingleState.h"
#include "launcher/states/StateIds.h"

class AppParams;
class IMainWindow;

namespace SysPDRun {
using SysPDRunState = LeafState<Running::RunFunctorBase>;
}  // namespace SysPDRun

namespace SysPDDownload {
class SysPDDownloadState final : public LeafState<SysPDDownloadFunctor> {
public:
  explicit SysPDDownloadState(Strong<SysPDDownloadFunctor> functor)
      : LeafState(std::move(functor), StateId::SysPDDownload)
  {
  }
};
}  // namespace SysPDDownload

class SysPDState final : public SingleState {
public:
  SysPDState(IMainWindow* window, Strong<AppParams> params);

  bool OnCommand(int32_t code, const std::string& param) override;

  // Where the installer is downloaded to.
  static std::string InstallerPath(const AppParams& params);

private:
  bool StartRun();
  bool StartDownload();
  bool StartInstall();

  IMainWindow* m_window;
  Strong<AppParams> m_params;
};
