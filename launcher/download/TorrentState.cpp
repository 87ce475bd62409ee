/*
 * Links one torrent to its job: the constructor subscribes to the torrent, and each event is then
 * passed on through a weak reference. State and finish are stored first, since the job looks at
 * its listeners while handling an event.
 */
#include "launcher/download/TorrentState.h"

#include "launcher/download/TorrentBasedDownloadFunctor.h"
#include "torrent/TorrentLog.h"

namespace TorrentsBased {

TorrentState::TorrentState(const Strong<BitTorrent::ITorrent>& torrent, const Weak<ITorrentBasedDownloadFunctor>& job)
    : m_torrent(torrent), m_job(job)
{
  BitTorrent::WriteTorrentLog("Starting downloading torrent: " + torrent->GetName());
  torrent->Subscribe(Weak<BitTorrent::ITorrentListener>(this));
}

void TorrentState::OnTorrentState(BitTorrent::LibraryState state)
{
  m_lastState = state;
  // The locked reference keeps the job alive during the call; once the job is gone, the event is
  // dropped.
  if (Strong<ITorrentBasedDownloadFunctor> job = m_job.Lock())
    job->OnTorrentState(state);
}

void TorrentState::OnTorrentPaused()
{
  if (Strong<ITorrentBasedDownloadFunctor> job = m_job.Lock())
    job->OnTorrentPaused();
}

void TorrentState::OnTorrentResumed()
{
  if (Strong<ITorrentBasedDownloadFunctor> job = m_job.Lock())
    job->OnTorrentResumed();
}

void TorrentState::OnTorrentFinished()
{
  // Must precede the call: otherwise the last torrent to finish would still count as unfinished.
  m_finished = true;
  if (Strong<ITorrentBasedDownloadFunctor> job = m_job.Lock())
    job->OnTorrentFinished();
}

void TorrentState::OnTorrentError(BitTorrent::TorrentError error)
{
  if (Strong<ITorrentBasedDownloadFunctor> job = m_job.Lock())
    job->OnTorrentError(error);
}

}  // namespace TorrentsBased
