#include "launcher/selfupdate/LauncherUpdateView.h"

void LauncherUpdateView::OnNoNeedUpdate()
{
  PostEvent("LauncherUpdate.OnNoNeedUpdate");
}

void LauncherUpdateView::OnDeleteTempDir()
{
  PostEvent("LauncherUpdate.OnDeleteTempDir");
}

void LauncherUpdateView::OnNeedUpdate()
{
  PostEvent("LauncherUpdate.OnNeedUpdate");
}

void LauncherUpdateView::OnUpdated()
{
  PostEvent("LauncherUpdate.OnUpdated");
}

void LauncherUpdateView::OnNotUpdated()
{
  PostEvent("LauncherUpdate.OnNotUpdated");
}

void LauncherUpdateView::OnLockedFiles(const std::vector<std::string>& paths)
{
  PostEvent("LauncherUpdate.OnLockedFiles", paths);
}
