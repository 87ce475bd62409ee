#include "torrent/Torrent.h"

#include "basic/Report.h"
#include "torrent/TorrentFiles.h"
#include "torrent/TorrentLog.h"
#include "torrent/detail/LibraryRecords.h"
#include "torrent/detail/SideThread.h"

#include <libtorrent/alert_types.hpp>
#include <libtorrent/operations.hpp>
#include <libtorrent/torrent_info.hpp>
#include <libtorrent/torrent_status.hpp>

#include <algorithm>
#include <cmath>
#include <exception>

namespace BitTorrent {
namespace {

// The handle's calls throw once the torrent has left the library session; a caller that cannot go on
// without an answer reports failure through its result.
template <class Call>
bool Try(Call call) noexcept
{
  try {
    call();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

TorrentError Classify(const lt::error_code& error)
{
  using boost::system::errc::make_error_condition;
  namespace errc = boost::system::errc;
  if (error == make_error_condition(errc::no_space_on_device))
    return TorrentError::kDiskFull;
  if (error == make_error_condition(errc::permission_denied) ||
      error == make_error_condition(errc::operation_not_permitted) ||
      error == make_error_condition(errc::read_only_file_system))
    return TorrentError::kAccessDenied;
  return TorrentError::kOther;
}

// What failed, in which operation, on which file (a fault in a mapped file names none).
std::string FileErrorText(const lt::file_error_alert& alert)
{
  std::string text = alert.error.message() + " (" + lt::operation_name(alert.op) + ")";
  if (const char* file = alert.filename(); *file)
    text += std::string(": ") + file;
  return text;
}

}  // namespace

Torrent::Torrent(Strong<ITorrentSession> session, lt::torrent_handle handle,
                 std::shared_ptr<const lt::torrent_info> info, std::filesystem::path fastResumeFile,
                 UploadCap uploadCap, std::vector<std::string> webSeeds, const WebSeedFallback& webSeedFallback,
                 Detail::SideThread& side)
    : m_session(std::move(session)),
      m_side(side),
      m_handle(std::move(handle)),
      m_info(std::move(info)),
      m_name(m_info->name()),
      m_wantedSize(PayloadSize(m_info->files())),
      m_fastResumeFile(std::move(fastResumeFile)),
      m_uploadCap(uploadCap),
      m_webSeeds(std::move(webSeeds)),
      m_webSeedPolicy(webSeedFallback, {.webSeeds = !m_webSeeds.empty(), .trackers = !m_info->trackers().empty()})
{
  if (!Try([&] { m_priorities = m_handle.get_file_priorities(); }))
    m_priorities.assign(size_t(m_info->num_files()), lt::default_priority);
  m_wantedPieces = WantedPieces(m_info->files(), m_priorities);
  if (m_webSeedPolicy.HeldRate() > 0)
    ApplyDownloadLimit();
}

void Torrent::CapUpload(int payloadRate, int totalRate)
{
  if (!m_uploadCap.Update(payloadRate, totalRate))
    return;
  const int limit = m_uploadCap.GetLibraryLimit();
  Try([&] { m_handle.set_upload_limit(limit > 0 ? limit : -1); });
}

void Torrent::ObserveSwarm(const Detail::PeerOffer& offer, const lt::torrent_status& status, uint32_t tick)
{
  // A torrent that has its wanted pieces asks no source for data.
  if (status.is_finished)
    return;
  // A tracker's counts come with its answer to an announce or a scrape; -1 until one answered.
  const int tracked =
      status.num_complete >= 0 && status.num_incomplete >= 0 ? status.num_complete + status.num_incomplete : -1;
  const SwarmSupply supply{offer.peers, offer.received,
                           OffersPieceWeLack(m_wantedPieces, status.pieces, offer.pieces), tracked};
  const int held = m_webSeedPolicy.HeldRate();
  if (m_webSeedPolicy.Update(supply, tick))
    SwitchWebSeeds(m_webSeedPolicy.ShouldServe());
  if (held != m_webSeedPolicy.HeldRate())
    ApplyDownloadLimit();
}

void Torrent::ApplyDownloadLimit()
{
  int limit = m_downloadLimit;
  if (const int held = m_webSeedPolicy.HeldRate(); held > 0)
    limit = limit > 0 ? std::min(limit, held) : held;
  if (!Try([&] { m_handle.set_download_limit(limit); }))
    KR_REPORT("Can't limit %s", m_name.c_str());
}

void Torrent::SwitchWebSeeds(bool serve)
{
  // Taking the web seeds out needs the library's list of them, a synchronous call: the side thread does it.
  // That list also holds the seeds that HTTP redirections added; the seeds put back are those added with
  // the torrent, whose redirections add the others again.
  m_side.Post([handle = m_handle, added = m_webSeeds, serve] {
    Try([&] {
      if (serve) {
        for (const std::string& url : added)
          handle.add_url_seed(url);
      } else {
        for (const std::string& url : handle.url_seeds())
          handle.remove_url_seed(url);
      }
    });
  });
}

void Torrent::CollectWantedFiles(std::vector<TorrentFileEntry>& list) const
{
  std::vector<TorrentFileEntry> wanted = WantedEntries(m_info->files(), m_priorities);
  list.insert(list.end(), wanted.begin(), wanted.end());
}

uint64_t Torrent::SetWantedFiles(const std::vector<std::string>& names)
{
  WantedSelection selection = SelectWantedFiles(m_info->files(), names);
  if (!Try([&] { m_handle.prioritize_files(selection.priorities); }))
    KR_REPORT("Can't set the wanted files of %s", m_name.c_str());
  m_priorities = std::move(selection.priorities);
  m_wantedPieces = WantedPieces(m_info->files(), m_priorities);
  m_wantedSize = selection.wantedBytes;
  return m_wantedSize;
}

LibraryState Torrent::GetState() const
{
  LibraryState state = LibraryState::kGone;
  Try([&] { state = LibraryState(m_handle.status({}).state); });
  return state;
}

bool Torrent::GetProgress(TorrentProgress& out) const
{
  return Try([&] { out = Detail::ToProgress(m_handle.status({}), m_wantedSize); });
}

bool Torrent::GetPeers(std::vector<PeerRecord>& list) const
{
  std::vector<lt::peer_info> peers;
  if (!Try([&] { m_handle.get_peer_info(peers); }))
    return false;
  std::vector<PeerRecord> records = Detail::ToPeerRecords(peers);
  list.insert(list.end(), records.begin(), records.end());
  return true;
}

bool Torrent::IsPaused() const
{
  bool paused = false;
  Try([&] { paused = bool(m_handle.flags() & lt::torrent_flags::paused); });
  return paused;
}

void Torrent::SetPaused(bool paused)
{
  // The library's queue resumes an auto-managed torrent on its own, so a pause takes the torrent out of
  // the queue and a resume puts it back.
  bool done = Try([&] {
    if (paused) {
      m_handle.unset_flags(lt::torrent_flags::auto_managed);
      m_handle.pause();
    } else {
      m_handle.set_flags(lt::torrent_flags::auto_managed);
      m_handle.resume();
    }
  });
  if (!done)
    KR_REPORT("Can't pause or resume %s", m_name.c_str());
}

void Torrent::SetDownloadLimitKB(double kb)
{
  if (std::fabs(kb) <= 0.0001) {
    SetPaused(true);
    return;
  }
  if (IsPaused())
    SetPaused(false);
  m_downloadLimit = kb < 0 ? 0 : int(std::lround(kb * 1024));
  ApplyDownloadLimit();
}

double Torrent::GetDownloadLimitKB() const
{
  if (IsPaused())
    return 0;
  return m_downloadLimit > 0 ? m_downloadLimit / 1024.0 : -1;
}

void Torrent::ClearError()
{
  // A failed write leaves the torrent in upload mode with the error set; both must go before it resumes.
  Try([&] {
    m_handle.clear_error();
    m_handle.unset_flags(lt::torrent_flags::upload_mode);
  });
  m_errorText.clear();
  SetPaused(false);
}

void Torrent::Subscribe(const Weak<ITorrentListener>& listener)
{
  m_listeners.push_back(listener);
}

void Torrent::Unsubscribe(const ITorrentListener* listener)
{
  std::erase_if(m_listeners, [&](const Weak<ITorrentListener>& held) { return !held || held.Get() == listener; });
}

void Torrent::HandleAlert(const lt::alert& alert)
{
  if (auto* changed = lt::alert_cast<lt::state_changed_alert>(&alert))
    Raise([&](ITorrentListener& listener) { listener.OnTorrentState(LibraryState(changed->state)); });
  else if (lt::alert_cast<lt::torrent_paused_alert>(&alert))
    Raise([](ITorrentListener& listener) { listener.OnTorrentPaused(); });
  else if (lt::alert_cast<lt::torrent_resumed_alert>(&alert))
    Raise([](ITorrentListener& listener) { listener.OnTorrentResumed(); });
  else if (lt::alert_cast<lt::torrent_finished_alert>(&alert))
    Finish();
  else if (auto* fileError = lt::alert_cast<lt::file_error_alert>(&alert))
    Fail(Classify(fileError->error), FileErrorText(*fileError));
  else if (auto* torrentError = lt::alert_cast<lt::torrent_error_alert>(&alert))
    Fail(Classify(torrentError->error), torrentError->error.message());
}

void Torrent::Finish()
{
  // The peers' last counts come from the library's synchronous peer list: the side thread asks for them, into
  // its own copy of the statistics, and writes the report.
  m_side.Post([handle = m_handle, statistics = m_statistics, name = m_name]() mutable {
    std::vector<lt::peer_info> peers;
    if (Try([&] { handle.get_peer_info(peers); }))
      statistics.Record(Detail::ToPeerRecords(peers));
    for (const std::string& line : statistics.FinishReport(name))
      WriteTorrentLog(line);
  });
  Raise([](ITorrentListener& listener) { listener.OnTorrentFinished(); });
}

void Torrent::Fail(TorrentError error, std::string text)
{
  // The first error stops the torrent; the jobs still in flight then fail in its wake (a full disk also
  // shows as bad addresses of the mapped files), and only the first says what happened.
  if (!m_errorText.empty())
    return;
  m_errorText = std::move(text);
  KR_REPORT("Torrent %s: %s", m_name.c_str(), m_errorText.c_str());
  Raise([&](ITorrentListener& listener) { listener.OnTorrentError(error); });
}

template <class Call>
void Torrent::Raise(Call call)
{
  // A listener may release this torrent or subscribe others while it is called.
  Strong<Torrent> self(this);
  std::vector<Weak<ITorrentListener>> listeners = m_listeners;
  for (const Weak<ITorrentListener>& held : listeners)
    if (Strong<ITorrentListener> listener = held.Lock())
      call(*listener);
  std::erase_if(m_listeners, [](const Weak<ITorrentListener>& held) { return !held; });
}

}  // namespace BitTorrent
