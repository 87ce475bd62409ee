#include "launcher/selfupdate/LauncherUpdateFunctor.h"

#include "basic/Report.h"
#include "launcher/app/AppParams.h"
#include "launcher/app/PathJoin.h"
#include "launcher/selfupdate/KeepingRemoval.h"
#include "launcher/selfupdate/LauncherInstaller.h"
#include "launcher/selfupdate/TemporaryCopy.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace {

fs::path RunningFolder(const AppParams& params)
{
  return fs::path(params.m_modulePath).parent_path();
}

}  // namespace

LauncherUpdateFunctor::LauncherUpdateFunctor(Strong<LauncherUpdateView> view, Strong<AppParams> params)
    : m_view(std::move(view)), m_params(std::move(params)), m_switchPath(m_params->m_switchPath)
{
}

bool LauncherUpdateFunctor::Start()
{
  Strong<LauncherUpdateFunctor> keepAlive(this);
  if (m_params->m_updateMode || m_params->m_reinstallMode) {
    m_view->OnNeedUpdate();
    Install();
    return true;
  }
  if (m_params->m_dropTempMode) {
    m_view->OnDeleteTempDir();
    DropTemporaryCopy();
  }
  m_view->OnNoNeedUpdate();
  return true;
}

void LauncherUpdateFunctor::DropTemporaryCopy()
{
  const fs::path runningFolder = RunningFolder(*m_params);
  if (SelfUpdate::IsTemporaryCopyOf(m_params->m_gameRoot, m_switchPath))
    SelfUpdate::RemoveKeeping(m_switchPath, runningFolder);
  else
    KR_REPORT("Not a temporary launcher copy of this installation, not deleted: %s", m_switchPath.c_str());
  // What a launcher download into the patch folder itself leaves: the torrent's folder and the torrent.
  const std::string torrentName = Resources::LoadString(StringId::LauncherTorrent);
  SelfUpdate::RemoveKeeping(JoinPath(m_params->m_patchesDir, fs::path(torrentName).stem().string()), runningFolder);
  std::error_code ignored;
  fs::remove(JoinPath(m_params->m_patchesDir, torrentName), ignored);
}

void LauncherUpdateFunctor::Install()
{
  // This copy runs from <root>/Patches/Temp/LAUNCHER.../<folder>/, so its game root is the copy's
  // temporary folder, which must belong to the installation the switch names.
  if (!SelfUpdate::IsTemporaryCopyOf(m_switchPath, m_params->m_gameRoot)) {
    KR_REPORT("This launcher copy was not downloaded into %s: not installed", m_switchPath.c_str());
    m_view->OnNotUpdated();
    return;
  }
  SelfUpdate::InstallRequest request;
  request.m_copyFolder = RunningFolder(*m_params);
  request.m_root = m_switchPath;
  request.m_reinstall = m_params->m_reinstallMode;
  request.m_runningFolder = RunningFolder(*m_params);
  const SelfUpdate::InstallOutcome outcome = SelfUpdate::InstallLauncherCopy(request);
  switch (outcome.m_kind) {
  case SelfUpdate::InstallOutcome::Installed:
    m_view->OnUpdated();
    break;
  case SelfUpdate::InstallOutcome::FilesLocked:
    m_view->OnLockedFiles(outcome.m_lockedFiles);
    break;
  case SelfUpdate::InstallOutcome::Failed:
    m_view->OnNotUpdated();
    break;
  }
}
