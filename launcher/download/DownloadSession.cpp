#include "launcher/download/DownloadSession.h"

#include "config/GlobalVar.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"

namespace TorrentsBased {
namespace {

GlobalVar s_uploadLimit("uploadLimit");
GlobalVar s_localOnly("torrentLocalOnly");

}  // namespace

BitTorrent::TorrentConfig MakeDownloadConfig()
{
  BitTorrent::TorrentConfig config;
  config.listenPortFirst = 6968;
  config.listenPortLast = 6978;
  config.localOnly = s_localOnly.GetBool();
  // The download hosts are off this machine: a local-only session does without them (the torrents' own
  // web seeds still serve).
  if (!config.localOnly)
    config.webSeeds = BitTorrent::SplitWebSeeds(Resources::LoadString(StringId::WebSeeds));
  return config;
}

Strong<BitTorrent::ITorrentSession> CreateDownloadSession(const std::filesystem::path& folder)
{
  return BitTorrent::CreateTorrentSession(MakeDownloadConfig(), folder, s_uploadLimit.GetInt());
}

}  // namespace TorrentsBased
