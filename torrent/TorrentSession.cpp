#include "torrent/TorrentSession.h"

#include "basic/MainThread.h"
#include "basic/Report.h"
#include "torrent/ResumeData.h"
#include "torrent/SessionSettings.h"
#include "torrent/Torrent.h"
#include "torrent/TorrentFiles.h"
#include "torrent/detail/LibraryRecords.h"
#include "torrent/detail/SideThread.h"

#include <libtorrent/alert_types.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/session_params.hpp>
#include <libtorrent/torrent_info.hpp>
#include <libtorrent/torrent_status.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <system_error>

namespace BitTorrent {
namespace fs = std::filesystem;
namespace {

constexpr uint32_t kRefreshPeriodMs = 1000;
constexpr uint32_t kTotalsFreshMs = 2000;

uint32_t Tick()
{
  using namespace std::chrono;
  return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

fs::path Normalised(const fs::path& folder)
{
  std::error_code error;
  fs::path absolute = fs::absolute(folder, error);
  return error ? fs::path() : absolute.lexically_normal();
}

}  // namespace

Strong<ITorrentSession> CreateTorrentSession(const TorrentConfig& config, const fs::path& sessionFolder,
                                             int uploadLimit)
{
  fs::path folder = Normalised(sessionFolder);
  std::error_code error;
  if (folder.empty() || !fs::is_directory(folder, error)) {
    KR_REPORT("No session folder %s", sessionFolder.c_str());
    return nullptr;
  }
  try {
    // The default plugins are the metadata-exchange, peer-exchange and smart-ban extensions.
    auto session = std::make_unique<lt::session>(lt::session_params(MakeSessionSettings(config)));
    if (config.localOnly)
      session->set_peer_class_filter(MakeLocalOnlyPeerClassFilter());
    return MakeStrong<TorrentSession>(std::move(session), config, std::move(folder), uploadLimit);
  } catch (const std::exception& e) {
    KR_REPORT("Can't create the torrent session: %s", e.what());
    return nullptr;
  }
}

TorrentSession::TorrentSession(std::unique_ptr<lt::session> session, TorrentConfig config, fs::path folder,
                               int uploadLimit)
    : m_session(std::move(session)),
      m_config(std::move(config)),
      m_folder(std::move(folder)),
      m_uploadLimit(uploadLimit)
{
  m_side = std::make_unique<Detail::SideThread>();
  m_totals.tick = Tick();
  m_lastCheckpoint = m_totals.tick;
  m_lastStatusRequest = m_totals.tick;
}

TorrentSession::~TorrentSession()
{
  // The side thread's last jobs call into the library session: they end while it is still there, and wake
  // nobody (the owner's loop need not outlive the session).
  {
    std::lock_guard lock(m_sideResults->lock);
    m_sideResults->wake = nullptr;
  }
  m_side.reset();
  // The wake callback may refer to the owner's loop, which need not outlive the library's shutdown.
  m_session->set_alert_notify([] {});
}

Strong<ITorrent> TorrentSession::AddTorrent(const fs::path& torrentFile, const fs::path& savePath)
{
  return Add(torrentFile, savePath, nullptr);
}

Strong<ITorrent> TorrentSession::AddTorrent(const fs::path& torrentFile)
{
  return Add(torrentFile, fs::path(), nullptr);
}

Strong<ITorrent> TorrentSession::AddTorrentWanting(const fs::path& torrentFile, const fs::path& savePath,
                                                   const std::vector<std::string>& wanted)
{
  return Add(torrentFile, savePath, &wanted);
}

Strong<ITorrent> TorrentSession::Add(const fs::path& torrentFile, const fs::path& savePath,
                                     const std::vector<std::string>* wanted)
{
  lt::error_code error;
  auto info = std::make_shared<lt::torrent_info>(torrentFile.string(), error);
  if (error) {
    KR_REPORT("Can't load %s: %s", torrentFile.c_str(), error.message().c_str());
    return nullptr;
  }
  if (!savePath.empty()) {
    if (std::optional<std::string> problem = FindPlacementProblem(info->files(), savePath)) {
      KR_REPORT("Can't place %s: %s", torrentFile.c_str(), problem->c_str());
      return nullptr;
    }
  }

  lt::add_torrent_params params;
  params.ti = info;
  params.save_path = (savePath.empty() ? m_folder : Normalised(savePath)).string();
  params.storage_mode = lt::storage_mode_sparse;
  params.flags |= lt::torrent_flags::paused | lt::torrent_flags::auto_managed;
  params.flags &= ~lt::torrent_flags::duplicate_is_error;
  fs::path fastResumeFile = m_folder / (torrentFile.filename().string() + ".fastresume");
  ApplyResumeFile(fastResumeFile, params);
  if (wanted)
    params.file_priorities = SelectWantedFiles(info->files(), *wanted).priorities;
  params.max_connections = kMaxTorrentConnections;
  params.max_uploads = -1;
  // Uncapped until peers take data from it (see UploadCap).
  params.upload_limit = -1;
  params.download_limit = 0;
  params.url_seeds.insert(params.url_seeds.end(), m_config.webSeeds.begin(), m_config.webSeeds.end());
  std::vector<std::string> webSeeds = params.url_seeds;
  for (const lt::web_seed_entry& seed : info->web_seeds())
    if (seed.type == lt::web_seed_entry::url_seed)
      webSeeds.push_back(seed.url);

  lt::torrent_handle handle = m_session->add_torrent(std::move(params), error);
  if (error || !handle.is_valid()) {
    KR_REPORT("Can't add %s: %s", torrentFile.c_str(), error.message().c_str());
    return nullptr;
  }
  Strong<Torrent> torrent = FindTorrent(handle);
  if (!torrent) {
    torrent = MakeStrong<Torrent>(Strong<ITorrentSession>(this), handle, info, std::move(fastResumeFile),
                                  UploadCap(m_uploadLimit), std::move(webSeeds), m_config.webSeedFallback, *m_side);
    m_torrents[handle] = torrent;
  }
  // The torrent's own record of the wanted files and their size (the library has the priorities already).
  if (wanted)
    torrent->SetWantedFiles(*wanted);
  return torrent;
}

Strong<Torrent> TorrentSession::FindTorrent(const lt::torrent_handle& handle) const
{
  auto found = m_torrents.find(handle);
  return found == m_torrents.end() ? nullptr : found->second.Lock();
}

bool TorrentSession::GetTotals(SessionTotals& out) const
{
  out = m_totals;
  return Tick() - m_totals.tick <= kTotalsFreshMs;
}

bool TorrentSession::GetPeers(std::vector<PeerRecord>& list) const
{
  for (const auto& [endpoint, peer] : m_peers)
    list.push_back(peer);
  return !m_peers.empty();
}

void TorrentSession::InstallAlertHandler(std::function<void()> wake)
{
  {
    std::lock_guard lock(m_sideResults->lock);
    m_sideResults->wake = wake;
  }
  m_session->set_alert_notify(wake ? std::move(wake) : [] {});
}

void TorrentSession::Poll()
{
  // A listener may poll again or release the session while it hears an event.
  KR_ASSERT_MAIN_THREAD();
  if (m_polling)
    return;
  Strong<TorrentSession> self(this);
  m_polling = true;
  std::vector<lt::alert*> alerts;
  m_session->pop_alerts(&alerts);
  for (const lt::alert* alert : alerts)
    HandleAlert(*alert);
  ApplyPeerLists();
  m_polling = false;
  if (Tick() - m_lastStatusRequest >= kRefreshPeriodMs)
    RequestStatus();
  if (!m_stopping && m_config.resumeCheckpointMs > 0 && Tick() - m_lastCheckpoint >= m_config.resumeCheckpointMs)
    Checkpoint();
}

void TorrentSession::HandleAlert(const lt::alert& alert)
{
  if (auto* saved = lt::alert_cast<lt::save_resume_data_alert>(&alert)) {
    if (Strong<Torrent> torrent = FindTorrent(saved->handle))
      WriteResumeFileAside(torrent->GetFastResumeFile(), saved->params);
    OnResumeDataAnswered();
  } else if (auto* failed = lt::alert_cast<lt::save_resume_data_failed_alert>(&alert)) {
    // A checkpoint of a torrent that did not change since the last one has nothing to save.
    if (failed->error != lt::errors::resume_data_not_modified)
      KR_REPORT("No resume data for %s: %s", failed->torrent_name(), failed->error.message().c_str());
    OnResumeDataAnswered();
  } else if (auto* update = lt::alert_cast<lt::state_update_alert>(&alert)) {
    OnStatusUpdate(*update);
  } else if (auto* torrentAlert = dynamic_cast<const lt::torrent_alert*>(&alert)) {
    if (Strong<Torrent> torrent = FindTorrent(torrentAlert->handle))
      torrent->HandleAlert(alert);
  } else if (auto* listenFailed = lt::alert_cast<lt::listen_failed_alert>(&alert)) {
    KR_REPORT("%s", listenFailed->message().c_str());
  }
}

void TorrentSession::WriteResumeFileAside(const fs::path& file, const lt::add_torrent_params& resumeData)
{
  // The write syncs the file and its folder, which waits for the disk while a download fills it: never on the
  // main loop. The side thread writes in the order posted, so a checkpoint never overwrites the stop's data.
  {
    std::lock_guard lock(m_sideResults->lock);
    ++m_sideResults->resumeWritesPending;
  }
  m_side->Post([file, encoded = EncodeResumeData(resumeData), shared = m_sideResults] {
    WriteResumeFile(file, encoded);
    std::function<void()> wake;
    {
      std::lock_guard lock(shared->lock);
      --shared->resumeWritesPending;
      wake = shared->wake;
    }
    if (wake)
      wake();
  });
}

bool TorrentSession::GetFlag() const
{
  std::lock_guard lock(m_sideResults->lock);
  return m_resumeDataSaved && m_sideResults->resumeWritesPending == 0;
}

void TorrentSession::OnResumeDataAnswered()
{
  // The library answers each torrent's requests in order: the stop's answers come after any checkpoint's.
  if (m_pendingResumeData > 0)
    --m_pendingResumeData;
  m_resumeDataSaved = m_stopping && m_pendingResumeData == 0;
}

std::vector<Strong<Torrent>> TorrentSession::LiveTorrents() const
{
  std::vector<Strong<Torrent>> torrents;
  for (const auto& [handle, held] : m_torrents)
    if (Strong<Torrent> torrent = held.Lock())
      torrents.push_back(torrent);
  return torrents;
}

void TorrentSession::Checkpoint()
{
  m_lastCheckpoint = Tick();
  for (const Strong<Torrent>& torrent : LiveTorrents()) {
    try {
      torrent->GetHandle().save_resume_data(lt::torrent_handle::only_if_modified);
      ++m_pendingResumeData;
    } catch (const std::exception&) {
      // The torrent is leaving the library session.
    }
  }
}

void TorrentSession::RequestStatus()
{
  m_lastStatusRequest = Tick();
  // Answered with a state_update_alert holding the torrents that changed since the last request.
  m_session->post_torrent_updates();
}

void TorrentSession::OnStatusUpdate(const lt::state_update_alert& update)
{
  for (const lt::torrent_status& status : update.status)
    m_statuses[status.handle] = status;
  Refresh();
}

void TorrentSession::Refresh()
{
  SessionTotals totals;
  for (const auto& [handle, status] : m_statuses) {
    Strong<Torrent> torrent = FindTorrent(handle);
    if (torrent)
      torrent->CapUpload(status.upload_payload_rate, status.upload_rate);
    totals.loaded += torrent ? Detail::LoadedBytes(status, torrent->GetWantedSize())
                             : uint64_t(std::max<int64_t>(status.total_wanted_done, 0));
    totals.uploaded += uint64_t(std::max<int64_t>(status.total_payload_upload, 0));
    totals.downloadRate += status.download_payload_rate;
    totals.uploadRate += status.upload_payload_rate;
    totals.peers += status.num_peers;
  }
  // Only data that arrived makes the totals fresh: a download that gets nothing goes stale, which is what
  // tells the job that its peers are lost.
  totals.tick = totals.loaded != m_totals.loaded ? Tick() : m_totals.tick;
  m_totals = totals;
  RequestPeerLists();
}

void TorrentSession::RequestPeerLists()
{
  if (m_peerListsRequested)
    return;
  // The library has no asynchronous peer list in this version: the side thread waits for it. It asks only
  // for torrents with peers.
  std::vector<std::pair<lt::torrent_handle, bool>> handles;
  for (const auto& [handle, status] : m_statuses)
    handles.emplace_back(handle, status.num_peers > 0);
  m_peerListsRequested = true;
  m_side->Post([handles = std::move(handles), shared = m_sideResults] {
    std::vector<SideResults::TorrentPeers> lists;
    for (const auto& [handle, hasPeers] : handles) {
      std::vector<lt::peer_info> peerInfo;
      try {
        if (hasPeers)
          handle.get_peer_info(peerInfo);
      } catch (const std::exception&) {
        // The torrent is leaving the library session.
      }
      lists.push_back({handle, Detail::ToPeerRecords(peerInfo), Detail::ToPeerOffer(peerInfo)});
    }
    std::function<void()> wake;
    {
      std::lock_guard lock(shared->lock);
      shared->lists = std::move(lists);
      shared->ready = true;
      wake = shared->wake;
    }
    if (wake)
      wake();
  });
}

void TorrentSession::ApplyPeerLists()
{
  std::vector<SideResults::TorrentPeers> lists;
  {
    std::lock_guard lock(m_sideResults->lock);
    if (!m_sideResults->ready)
      return;
    lists = std::move(m_sideResults->lists);
    m_sideResults->ready = false;
  }
  m_peerListsRequested = false;
  std::map<std::pair<std::string, uint16_t>, PeerRecord> peers;
  for (auto& [handle, records, offer] : lists) {
    if (Strong<Torrent> torrent = FindTorrent(handle)) {
      torrent->RecordPeers(records);
      if (auto status = m_statuses.find(handle); status != m_statuses.end())
        torrent->ObserveSwarm(offer, status->second, Tick());
    }
    for (PeerRecord& record : records) {
      PeerRecord& merged = peers[{record.address, record.port}];
      if (merged.address.empty()) {
        merged = std::move(record);
        continue;
      }
      // The same peer in several torrents counts once, with the traffic of all.
      merged.downloaded += record.downloaded;
      merged.uploaded += record.uploaded;
      merged.downloadRate += record.downloadRate;
      merged.uploadRate += record.uploadRate;
    }
  }
  m_peers.swap(peers);
}

void TorrentSession::SetDownloadLimitKB(double kb)
{
  const int limit = kb <= 0 ? 0 : int(std::lround(kb * 1024));
  if (limit == m_downloadLimit)
    return;
  m_downloadLimit = limit;
  lt::settings_pack pack;
  pack.set_int(lt::settings_pack::download_rate_limit, limit);
  m_session->apply_settings(std::move(pack));
}

bool TorrentSession::IsPaused() const
{
  // Only this object pauses the library session: its own record spares the main loop a wait for the library's
  // thread on every tick.
  return m_paused;
}

void TorrentSession::Pause()
{
  m_paused = true;
  m_session->pause();
}

void TorrentSession::Resume()
{
  m_paused = false;
  m_session->resume();
}

void TorrentSession::SaveResumeData()
{
  // The session is stopping: its torrents are held still so that the resume data matches the disk.
  m_stopping = true;
  Pause();
  for (const Strong<Torrent>& torrent : LiveTorrents()) {
    try {
      torrent->GetHandle().save_resume_data(lt::torrent_handle::flush_disk_cache);
      ++m_pendingResumeData;
    } catch (const std::exception& e) {
      KR_REPORT("No resume data for %s: %s", torrent->GetName().c_str(), e.what());
    }
  }
  m_resumeDataSaved = m_pendingResumeData == 0;
}

}  // namespace BitTorrent
