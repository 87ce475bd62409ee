#include "launcher/repair/FullClientDownload.h"

#include "launcher/app/AppParams.h"
#include "launcher/repair/FullClientCheck.h"
#include "launcher/repair/RepairState.h"
#include "launcher/repair/RipDownloadState.h"
#include "launcher/repair/RipRequestState.h"
#include "launcher/repair/ServerVersionFile.h"
#include "launcher/states/CommandCodes.h"

#include <utility>

namespace {

// The full check's state as FullClientDownload's child: it keeps the check alive.
using FullClientCheckState = LeafState<Repair::FullClientCheckFunctor>;

}  // namespace

FullClientDownload::FullClientDownload(IMainWindow* window, Strong<AppParams> params,
                                       std::function<void(bool installed)> onInstalled)
    : m_window(window), m_params(std::move(params)), m_onInstalled(std::move(onInstalled))
{
}

FullClientDownload::~FullClientDownload() = default;

bool FullClientDownload::OnCommand(int32_t code, const std::string& param)
{
  Strong<FullClientDownload> keepAlive(this);
  switch (code) {
  case CommandCode::FullDownload:
    return StartRequest();
  case CommandCode::RipDownload:
    return StartDownload();
  case CommandCode::FullDownloaded:
    return Install();
  case CommandCode::RepairElockRetry:
  case CommandCode::RepairElockAbort:
    return SingleState::OnCommand(code, param);
  default:
    return false;
  }
}

bool FullClientDownload::StartRequest()
{
  SetChild(nullptr);
  m_info = nullptr;
  m_serverVersion = nullptr;
  m_emptyPackage = nullptr;
  Strong<RipRequestState> request = RipRequestState::Create(m_window, m_params, false);
  if (!request)
    return false;
  SetChild(request);
  return request->Start();
}

bool FullClientDownload::StartDownload()
{
  auto* request = dynamic_cast<RipRequestState*>(GetChild().Get());
  if (!request || !request->GetRipInfo())
    return false;
  m_info = request->GetRipInfo();
  m_serverVersion = Repair::LoadServerVersion(m_info->m_versionFile, m_params->m_patchesDir);
  if (!m_serverVersion) {
    FailDownload();
    return false;
  }
  auto check = MakeStrong<Repair::FullClientCheckFunctor>(MakeStrong<Repair::FullClientCheckView>(m_window),
                                                          m_params->m_gameRoot, m_serverVersion);
  check->EndEvent().Subscribe(this, &FullClientDownload::OnCheckEnd);
  SetChild(MakeStrong<FullClientCheckState>(check));
  if (!check->Start()) {
    FailDownload();
    return false;
  }
  return true;
}

void FullClientDownload::OnCheckEnd(const Strong<Game::Rip>& missing)
{
  auto view = MakeStrong<RipDownload::RipDownloadView>(m_window);
  if (missing->m_files.empty()) {
    SetChild(nullptr);
    m_emptyPackage = MakeStrong<Repair::RepairPackage>();
    view->OnComplete();
    return;
  }
  Strong<RipDownload::RipDownloadFunctor> download =
      RipDownload::RipDownloadFunctor::Create(view, *m_params, missing->m_files, m_info);
  if (!download) {
    FailDownload();
    return;
  }
  // The game may run meanwhile: the download leaves it the line.
  download->SetBesideGame(true);
  SetChild(MakeStrong<RipDownload::RipDownloadState>(download));
  download->Start();
}

bool FullClientDownload::Install()
{
  Strong<Repair::RepairPackage> package = std::move(m_emptyPackage);
  if (auto* download = dynamic_cast<RipDownload::RipDownloadState*>(GetChild().Get()))
    package = download->GetPackage();
  SetChild(nullptr);
  Strong<Repair::RepairFunctor> functor =
      package ? Repair::RepairFunctor::Create(MakeStrong<Repair::RepairView>(m_window), m_params, std::move(package),
                                              m_serverVersion)
              : nullptr;
  if (!functor) {
    m_onInstalled(false);
    return true;
  }
  functor->EndEvent().Subscribe(this, &FullClientDownload::OnInstallEnd);
  SetChild(MakeStrong<Repair::RepairState>(functor));
  if (!functor->Start()) {
    SetChild(nullptr);
    m_onInstalled(false);
  }
  return true;
}

void FullClientDownload::OnInstallEnd(bool success)
{
  Strong<FullClientDownload> keepAlive(this);
  if (success) {
    success = Repair::RestoreVersionFile(m_info->m_versionFile, m_params->m_gameRoot + m_params->m_gameVersionFile,
                                         m_params->m_patchesDir) == Repair::VersionFileRestore::kRestored;
    if (success)
      m_params->ForgetGameVersion();
  }
  m_onInstalled(success);
}

void FullClientDownload::FailDownload()
{
  SetChild(nullptr);
  MakeStrong<RipDownload::RipDownloadView>(m_window)->OnTorrentError();
}
