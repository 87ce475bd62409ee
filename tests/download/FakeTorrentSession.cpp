#include "tests/download/FakeTorrentSession.h"

#include <algorithm>

namespace TorrentsBased::test {

FakeTorrent::FakeTorrent(std::string name, std::vector<torrent::TorrentFileEntry> files)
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

void FakeTorrent::CollectWantedFiles(std::vector<torrent::TorrentFileEntry>& list) const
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
    const std::string withoutFirst = path.substr(path.find('/') + 1);
    m_wanted[i] = std::count(names.begin(), names.end(), path) || std::count(names.begin(), names.end(), withoutFirst);
  }
  return GetWantedSize();
}

bool FakeTorrent::GetProgress(torrent::TorrentProgress& out) const
{
  out = {};
  out.percent = m_state >= 4 ? 100 : 0;
  return true;
}

void FakeTorrent::Unsubscribe(const torrent::ITorrentListener* listener)
{
  std::erase_if(m_listeners, [&](const Weak<torrent::ITorrentListener>& held) { return held.Get() == listener; });
}

void FakeTorrent::Raise(const std::function<void(torrent::ITorrentListener&)>& event)
{
  std::vector<Weak<torrent::ITorrentListener>> listeners = m_listeners;
  for (const Weak<torrent::ITorrentListener>& held : listeners)
    if (Strong<torrent::ITorrentListener> listener = held.Lock())
      event(*listener);
}

void FakeTorrent::ReportState(int state)
{
  m_state = state;
  Raise([&](torrent::ITorrentListener& listener) { listener.OnTorrentState(state); });
}

void FakeTorrent::Finish()
{
  m_state = 5;
  Raise([](torrent::ITorrentListener& listener) { listener.OnTorrentFinished(); });
}

Strong<torrent::ITorrent> FakeTorrentSession::AddTorrent(const std::filesystem::path& torrentFile,
                                                         const std::filesystem::path&)
{
  return AddTorrent(torrentFile);
}

Strong<torrent::ITorrent> FakeTorrentSession::AddTorrent(const std::filesystem::path& torrentFile)
{
  m_added.push_back(torrentFile);
  auto found = m_torrents.find(torrentFile.filename().string());
  return found == m_torrents.end() ? nullptr : Strong<torrent::ITorrent>(found->second);
}

Strong<torrent::ITorrent> FakeTorrentSession::AddTorrentWanting(const std::filesystem::path& torrentFile,
                                                                const std::filesystem::path&,
                                                                const std::vector<std::string>& wanted)
{
  Strong<torrent::ITorrent> torrent = AddTorrent(torrentFile);
  if (torrent)
    torrent->SetWantedFiles(wanted);
  return torrent;
}

bool FakeTorrentSession::GetTotals(torrent::SessionTotals& out) const
{
  out = m_totals;
  return m_fresh;
}

bool FakeTorrentSession::GetPeers(std::vector<torrent::PeerRecord>& list) const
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

}  // namespace TorrentsBased::test
