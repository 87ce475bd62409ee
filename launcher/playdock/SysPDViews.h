#pragma once
// The page events of PlayDock's run, install and download, and their timers (keys 708, 709, 728).
//
// Main thread only.

#include "launcher/states/IView.h"
#include "launcher/states/Timer.h"  // IView returns Strong<Timer> by value

#include <cstdint>
#include <string>

namespace Running {

// The run and install views: the same events under the group "SysPDRun" or "SysPDInstall".
class IRunView : public IView {
public:
  IRunView(IMainWindow* window, std::string group, int32_t timerKey)
      : IView(window), m_group(std::move(group)), m_timerKey(timerKey)
  {
  }

  Strong<Timer> CreateTimer() override { return MakeTimer(m_timerKey); }
  // "<group>.OnReady": PlayDock runs (the page then closes the launcher).
  void OnReady() { PostEvent(m_group + ".OnReady"); }
  void OnStart() { PostEvent(m_group + ".OnStart"); }
  // "<group>.OnStartStateError" with the state code: 2 not installed or installer missing, 3 time-out,
  // 4 could not be started.
  void OnStartStateError(uint32_t code) { PostEvent(m_group + ".OnStartStateError", {std::to_string(code)}); }

private:
  const std::string m_group;
  const int32_t m_timerKey;
};

}  // namespace Running

namespace SysPDRun {
Strong<Running::IRunView> MakeRunView(IMainWindow* window);
}  // namespace SysPDRun

namespace SysPDInstall {
Strong<Running::IRunView> MakeInstallView(IMainWindow* window);
}  // namespace SysPDInstall

namespace SysPDDownload {

class SysPDDownloadView : public IView {
public:
  using IView::IView;

  Strong<Timer> CreateTimer() override;
  void OnStart() { PostEvent("SysPDDownload.OnStart"); }
  void OnAbort() { PostEvent("SysPDDownload.OnAbort"); }
  // The installer is complete (the page then sends 3702).
  void OnComplete() { PostEvent("SysPDDownload.OnComplete"); }
  void OnDiskSpaceError() { PostEvent("Launcher.OnDiskSpaceError"); }
  void OnAccessRightsError() { PostEvent("Launcher.OnAccessRightsError"); }
  void OnServerError(int32_t code) { PostEvent("SysPDDownload.OnServerError", {std::to_string(code)}); }
  void OnLogicError(int32_t code) { PostEvent("SysPDDownload.OnLogicError", {std::to_string(code)}); }
  // "Downloader.OnProgress" with the bytes written, the rate (bytes per millisecond) and the expected size.
  void OnProgress(uint32_t written, uint32_t rate, uint32_t expected)
  {
    PostEvent("Downloader.OnProgress", {std::to_string(written), std::to_string(rate), std::to_string(expected)});
  }
};

}  // namespace SysPDDownload
