#include "launcher/playdock/SysPDViews.h"

#include "launcher/states/TimerKeys.h"

namespace SysPDRun {

Strong<Running::IRunView> MakeRunView(IMainWindow* window)
{
  return MakeStrong<Running::IRunView>(window, "SysPDRun", TimerKey::SysPDRun);
}

}  // namespace SysPDRun

namespace SysPDInstall {

Strong<Running::IRunView> MakeInstallView(IMainWindow* window)
{
  return MakeStrong<Running::IRunView>(window, "SysPDInstall", TimerKey::SysPDInstall);
}

}  // namespace SysPDInstall

namespace SysPDDownload {

Strong<Timer> SysPDDownloadView::CreateTimer()
{
  return MakeTimer(TimerKey::SysPDDownload);
}

}  // namespace SysPDDownload
