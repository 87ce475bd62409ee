#include "launcher/download/TorrentBasedDownloadFunctor.h"

#include "config/GlobalVar.h"
#include "basic/Report.h"
#include "launcher/download/DownloaderLog.h"
#include "launcher/download/PrePatchMode.h"
#include "launcher/states/FlowSettings.h"
#include "platform/GameProcess.h"
#include "platform/gui/ActiveWindow.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace TorrentsBased {
using BitTorrent::LibraryState;
namespace {

GlobalVar s_prepatchLimitActive("prepatch_limit_active");
GlobalVar s_prepatchLimitRun("prepatch_limit_run");

constexpr double kEpsilon = 0.0001;

}  // namespace

TorrentBasedDownloadFunctorBase::TorrentBasedDownloadFunctorBase(Strong<ITorrentBasedDownloadView> view,
                                                                 Strong<BitTorrent::ITorrentSession> session,
                                                                 std::filesystem::path folder)
    : m_view(std::move(view)), m_session(std::move(session)), m_folder(std::move(folder))
{
}

TorrentBasedDownloadFunctorBase::~TorrentBasedDownloadFunctorBase()
{
  LeaveTimer();
}

bool TorrentBasedDownloadFunctorBase::CreateTimer()
{
  if (m_timer)
    return false;
  m_timer = m_view->CreateTimer();
  if (!m_timer) {
    KR_REPORT("Can't create timer");
    return false;
  }
  m_timer->TickEvent().Subscribe(this, &TorrentBasedDownloadFunctorBase::Tick);
  return true;
}

bool TorrentBasedDownloadFunctorBase::StartTimer(uint32_t periodMs)
{
  return m_timer && m_timer->Start(periodMs);
}

void TorrentBasedDownloadFunctorBase::LeaveTimer()
{
  if (!m_timer)
    return;
  m_timer->Stop();
  m_timer->TickEvent().Unsubscribe(this);
  m_timer = nullptr;
  m_view->SetWindowDownloading(false);
}

bool TorrentBasedDownloadFunctorBase::CreateSpaceChecker()
{
  m_spaceChecker = CreateDiskSpaceChecker(m_folder);
  if (!m_spaceChecker)
    KR_REPORT("Can't create space checker");
  return bool(m_spaceChecker);
}

bool TorrentBasedDownloadFunctorBase::HasSpaceReserve() const
{
  return m_spaceChecker && m_spaceChecker->IsEnough(kSpaceReserve);
}

void TorrentBasedDownloadFunctorBase::Watch(const Strong<BitTorrent::ITorrent>& torrent)
{
  m_totalSize += torrent->GetWantedSize();
  m_listeners.push_back(MakeStrong<TorrentState>(torrent, Weak<ITorrentBasedDownloadFunctor>(this)));
}

void TorrentBasedDownloadFunctorBase::InstallAlertHandler()
{
  // The waker belongs to the job: once the job is gone, a late wake finds no callback.
  m_waker = std::make_unique<Platform::MainLoopWaker>([this] {
    Strong<TorrentBasedDownloadFunctorBase> keepAlive(this);
    PollSession();
    // A finished download completes as soon as its resume data is saved, not on the next tick.
    CompleteWhenSaved();
  });
  m_session->InstallAlertHandler(m_waker->WakeFunction());
}

bool TorrentBasedDownloadFunctorBase::RunTorrents(const std::vector<Strong<BitTorrent::ITorrent>>& torrents,
                                                  uint32_t periodMs)
{
  if (!CreateSpaceChecker() || (!m_timer && !CreateTimer())) {
    LeaveTimer();
    return false;
  }
  InstallAlertHandler();
  ManageSpeed();
  for (const Strong<BitTorrent::ITorrent>& torrent : torrents) {
    Watch(torrent);
    torrent->SetPaused(false);
  }
  if (!StartTimer(periodMs)) {
    LeaveTimer();
    return false;
  }
  m_view->SetWindowDownloading(true);
  m_view->OnStart();
  return true;
}

void TorrentBasedDownloadFunctorBase::ReleaseSession()
{
  m_waker = nullptr;
  m_session = nullptr;
}

void TorrentBasedDownloadFunctorBase::PollSession()
{
  if (!m_session)
    return;
  m_session->Poll();
  OnResumeDataNeeded();
}

void TorrentBasedDownloadFunctorBase::ReportDiskSpace()
{
  LeaveTimer();
  m_view->OnDiskSpaceError();
}

void TorrentBasedDownloadFunctorBase::OnTorrentState(LibraryState state)
{
  switch (state) {
  case LibraryState::kCheckingFiles:
  case LibraryState::kCheckingResumeData:
    if (m_status == kWaiting || m_status == kDownloading)
      m_view->OnChecking();
    break;
  case LibraryState::kDownloadingMetadata:
  case LibraryState::kAllocating:
    if (m_status == kWaiting)
      m_view->OnConnecting();
    break;
  case LibraryState::kDownloading:
    if (IsRunning())
      m_status = kDownloading;
    break;
  case LibraryState::kQueuedForChecking:
  case LibraryState::kFinished:
  case LibraryState::kSeeding:
    break;
  default:
    m_view->OnTorrentError();
  }
}

void TorrentBasedDownloadFunctorBase::OnTorrentFinished()
{
  if (!IsRunning() || !AllTorrentsFinished())
    return;
  for (const Strong<TorrentState>& listener : m_listeners) {
    Strong<BitTorrent::ITorrent> torrent = listener->GetTorrent();
    const LibraryState state = torrent ? torrent->GetState() : LibraryState::kGone;
    if (!BitTorrent::HasAllWanted(state)) {
      KR_REPORT("Torrent %s finished in state %d", torrent ? torrent->GetName().c_str() : "(gone)", int(state));
      EndWithFailure(kTorrentFailure);
      return;
    }
  }
  m_status = kAllFinished;
}

void TorrentBasedDownloadFunctorBase::OnTorrentError(BitTorrent::TorrentError error)
{
  // The first failure stands; the next tick reports it.
  if (!IsRunning())
    return;
  switch (error) {
  case BitTorrent::TorrentError::kDiskFull:
    // A write that found the disk full is the disk alarm itself.
    m_status = kDiskSpaceFailure;
    break;
  case BitTorrent::TorrentError::kAccessDenied:
    m_status = kAccessFailure;
    break;
  case BitTorrent::TorrentError::kOther:
    // A full disk may first show as another failure: the library's mapped files fault as bad addresses, in
    // whichever torrent touches them first. A disk without its reserve explains it.
    m_status = HasSpaceReserve() ? kTorrentFailure : kDiskSpaceFailure;
    break;
  }
}

void TorrentBasedDownloadFunctorBase::OnTorrentResumed()
{
  if (!IsRunning())
    return;
  if (!HasSpaceReserve()) {
    m_status = kDiskSpaceFailure;
    return;
  }
  if (++m_activeCount >= 0)
    m_status = kActiveAgain;
}

void TorrentBasedDownloadFunctorBase::OnTorrentPaused()
{
  if (!IsRunning())
    return;
  if (m_activeCount-- == 1)
    m_status = kWaiting;
}

void TorrentBasedDownloadFunctorBase::Report(uint64_t elapsedMs)
{
  if (!m_session)
    return;
  BitTorrent::SessionTotals totals;
  const bool fresh = m_session->GetTotals(totals);
  if (totals.tick != m_snapshotTick || fresh) {
    m_snapshotTick = totals.tick;
    m_quietMs = 0;
    m_view->OnProgress(totals, m_totalSize);
    std::vector<BitTorrent::PeerRecord> peers;
    m_session->GetPeers(peers);
    m_view->OnPeersInfo(peers);
    return;
  }
  m_quietMs += elapsedMs;
  if (m_quietMs > kPeersLostAfterMs) {
    m_quietMs = 0;
    m_view->OnPeersLost();
    totals.downloadRate = 0;
    totals.uploadRate = 0;
    m_view->OnProgress(totals, m_totalSize);
    if (AnyTorrentInState(LibraryState::kCheckingFiles))
      m_view->OnChecking();
  }
}

void TorrentBasedDownloadFunctorBase::OnResumeDataNeeded()
{
  if (m_status != kAllFinished || m_resumeDataAsked || !m_session)
    return;
  m_resumeDataAsked = true;
  m_session->SaveResumeData();
}

bool TorrentBasedDownloadFunctorBase::Tick(uint64_t elapsedMs)
{
  // A report may lead the page to replace this job.
  Strong<TorrentBasedDownloadFunctorBase> keepAlive(this);
  if (!m_timer)
    return true;
  PollSession();
  switch (m_status) {
  case kDownloading:
  case kActiveAgain:
    ManageSpeed();
    Report(elapsedMs);
    m_view->OnIdle(elapsedMs);
    break;
  case kTorrentFailure:
  case kAccessFailure:
  case kDiskSpaceFailure:
    EndWithFailure(m_status);
    break;
  case kAllFinished:
    CompleteWhenSaved();
    break;
  default:
    if (NeedsSpeedManagement())
      ManageSpeed();
    m_view->OnIdle(elapsedMs);
  }
  return true;
}

void TorrentBasedDownloadFunctorBase::EndWithFailure(int32_t status)
{
  m_status = status;
  if (status == kDiskSpaceFailure) {
    ReportDiskSpace();
  } else {
    LeaveTimer();
    if (status == kAccessFailure)
      m_view->OnAccessRightsError();
    else
      m_view->OnTorrentError();
  }
  OnDownloadFailed(status);
}

void TorrentBasedDownloadFunctorBase::CompleteWhenSaved()
{
  if (m_timer && m_status == kAllFinished && m_session && m_session->GetFlag())
    Complete();
}

void TorrentBasedDownloadFunctorBase::Complete()
{
  LeaveTimer();
  OnDownloadComplete();
}

bool TorrentBasedDownloadFunctorBase::NeedsSpeedManagement() const
{
  return m_status == kDownloading || m_status == kActiveAgain || (m_sessionHeld && m_status == kWaiting);
}

void TorrentBasedDownloadFunctorBase::ManageSpeed()
{
  if (!m_session)
    return;
  BitTorrent::SessionTotals totals;
  m_session->GetTotals(totals);
  const double measured = totals.downloadRate / 1024.0;
  bool pauseSession = false;
  const double limit = ChooseDownloadLimitKB(measured, pauseSession);
  char line[160];
  std::snprintf(line, sizeof line, "curDownSpeed = %f curDownLimit = %f requestedChannel = %f", measured, limit,
                double(FlowSettings::ReserveChannelRate()));
  WriteDownloaderLog(line);

  // The session's own limit of 0 means none, so a limit of 0 holds the session paused instead.
  const bool hold = pauseSession || std::fabs(limit) <= kEpsilon;
  if (!hold && m_session->IsPaused())
    m_session->Resume();
  if (std::fabs(limit) > kEpsilon)
    m_session->SetDownloadLimitKB(limit);
  if (hold && !m_session->IsPaused())
    m_session->Pause();
  m_sessionHeld = hold;
}

double TorrentBasedDownloadFunctorBase::ChooseDownloadLimitKB(double measuredKB, bool& pauseSession)
{
  const PrePatchMode& prePatch = GetPrePatchMode();
  if (prePatch.m_active)
    return GameAwareLimitKB();
  const double requested = FlowSettings::ReserveChannelRate();
  if (requested >= kEpsilon) {
    ReserveChannelRule::Decision decision = m_reserveChannel.Apply(requested, measuredKB);
    pauseSession = decision.pauseSession;
    return decision.limit;
  }
  m_reserveChannel.Clear();
  return -1;
}

double TorrentBasedDownloadFunctorBase::GameAwareLimitKB()
{
  if (Platform::IsPublishedGameInFront())
    return s_prepatchLimitActive.GetDouble();
  if (Platform::IsPublishedGameRunning())
    return s_prepatchLimitRun.GetDouble();
  return -1;
}

bool TorrentBasedDownloadFunctorBase::AnyTorrentInState(LibraryState state) const
{
  for (const Strong<TorrentState>& listener : m_listeners)
    if (listener->GetLastState() == state)
      return true;
  return false;
}

bool TorrentBasedDownloadFunctorBase::AllTorrentsFinished() const
{
  for (const Strong<TorrentState>& listener : m_listeners)
    if (!listener->HasFinished())
      return false;
  return !m_listeners.empty();
}

}  // namespace TorrentsBased
