/*
 * Keeps torrents and session figures in plain memory, so that a download job can run without a
 * network. Adding a torrent looks it up by file name among those the test registered, and choosing
 * wanted files changes the sizes and lists that torrent answers with. Events go out when the test
 * asks for them: ReportState and Finish store the state first, then call the subscribed listeners
 * synchronously through Raise.
 */
#include "tests/download/FakeTorrentSession.h"

#include <algorithm>

namespace TorrentsBased::Fixtures {

// m_wanted takes its length from m_files and not from the parameter, which has been moved from by
// then. This relies on m_files being declared before m_wanted.
FakeTorrent::FakeTorrent(std::string name, std::vector<BitTorrent::TorrentFileEntry> files)
    : m_name(std::move(name)), m_files(std::move(files)), m_wanted(m_files.size(), true)
{
}

uint64_t FakeTorrent::GetWantedSize() const
{
  uint64_t size = 0;
  for (size_t i = 0; i < m_files.size(); ++i)
    size += m_wanted[i] ? m_files[i].size : 0;
  return size;
}

void FakeTorrent::CollectWantedFiles(std::vector<BitTorrent::TorrentFileEntry>& list) const
{
  for (size_t i = 0; i < m_files.size(); ++i)
    if (m_wanted[i])
      list.push_back(m_files[i]);
}

uint64_t FakeTorrent::SetWantedFiles(const std::vector<std::string>& names)
{
  m_wantedNames = names;
  for (size_t i = 0; i < m_files.size(); ++i) {
    const std::string& path = m_files[i].path;
    // Names match with or without the leading folder: "1.0.2/data.patch" also answers to
    // "data.patch". Without a slash, find gives npos, npos + 1 wraps to 0, and the whole path is
    // kept.
    const std::string withoutFirst = path.substr(path.find('/') + 1);
    m_wanted[i] = std::count(names.begin(), names.end(), path) || std::count(names.begin(), names.end(), withoutFirst);
  }
  return GetWantedSize();
}

bool FakeTorrent::GetProgress(BitTorrent::TorrentProgress& out) const
{
  out = {};
  out.percent = BitTorrent::HasAllWanted(m_state) ? 100 : 0;
  return true;
}

void FakeTorrent::Unsubscribe(const BitTorrent::ITorrentListener* listener)
{
  std::erase_if(m_listeners, [&](const Weak<BitTorrent::ITorrentListener>& held) { return held.Get() == listener; });
}

void FakeTorrent::Raise(const std::function<void(BitTorrent::ITorrentListener&)>& event)
{
  // Iterates over a copy, because a listener may subscribe or unsubscribe during the event, which
  // would invalidate iterators into m_listeners.
  std::vector<Weak<BitTorrent::ITorrentListener>> listeners = m_listeners;
  for (const Weak<BitTorrent::ITorrentListener>& held : listeners)
    if (Strong<BitTorrent::ITorrentListener> listener = held.Lock())
      event(*listener);
}

void FakeTorrent::ReportState(BitTorrent::LibraryState state)
{
  m_state = state;
  Raise([&](BitTorrent::ITorrentListener& listener) { listener.OnTorrentState(state); });
}

void FakeTorrent::Finish()
{
  m_state = BitTorrent::LibraryState::kSeeding;
  Raise([](BitTorrent::ITorrentListener& listener) { listener.OnTorrentFinished(); });
}

Strong<BitTorrent::ITorrent> FakeTorrentSession::AddTorrent(const std::filesystem::path& torrentFile,
                                                         const std::filesystem::path&)
{
  return AddTorrent(torrentFile);
}

Strong<BitTorrent::ITorrent> FakeTorrentSession::AddTorrent(const std::filesystem::path& torrentFile)
{
  // Recorded before the lookup, so m_added also counts torrents that are then answered with null.
  m_added.push_back(torrentFile);
  auto found = m_torrents.find(torrentFile.filename().string());
  return found == m_torrents.end() ? nullptr : Strong<BitTorrent::ITorrent>(found->second);
}

Strong<BitTorrent::ITorrent> FakeTorrentSession::AddTorrentWanting(const std::filesystem::path& torrentFile,
                                                                const std::filesystem::path&,
                                                                const std::vector<std::string>& wanted)
{
  Strong<BitTorrent::ITorrent> torrent = AddTorrent(torrentFile);
  if (torrent)
    torrent->SetWantedFiles(wanted);
  return torrent;
}

bool FakeTorrentSession::GetTotals(BitTorrent::SessionTotals& out) const
{
  out = m_totals;
  // A stale snapshot still fills `out`; the result tells whether the figures are fresh.
  return m_fresh;
}

bool FakeTorrentSession::GetPeers(std::vector<BitTorrent::PeerRecord>& list) const
{
  list.insert(list.end(), m_peers.begin(), m_peers.end());
  return !m_peers.empty();
}

void FakeTorrentSession::Pause()
{
  m_paused = true;
  ++m_pauses;
}

void FakeTorrentSession::Resume()
{
  m_paused = false;
  ++m_resumes;
}

}  // namespace TorrentsBased::Fixtures
