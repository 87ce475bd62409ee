#include "launcher/download/DownloadSession.h"

#include "basic/Report.h"
#include "config/GlobalVar.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"

#include <algorithm>
#include <system_error>

namespace TorrentsBased {
namespace {

GlobalVar s_uploadLimit("uploadLimit");
GlobalVar s_localOnly("torrentLocalOnly");
GlobalVar s_webSeedPeerRateFloor("webSeedPeerRateFloor");
GlobalVar s_webSeedLeadRate("webSeedLeadRate");
GlobalVar s_webSeedAlwaysOn("webSeedAlwaysOn");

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
  // A negative rate in the publisher's file counts as none.
  config.webSeedFallback.peerRateFloor = std::max(0, s_webSeedPeerRateFloor.GetInt());
  config.webSeedFallback.leadRate = std::max(0, s_webSeedLeadRate.GetInt());
  config.webSeedFallback.alwaysOn = s_webSeedAlwaysOn.GetBool();
  return config;
}

Strong<BitTorrent::ITorrentSession> CreateDownloadSession(const std::filesystem::path& folder)
{
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error)
    KR_REPORT("Can't make the download folder %s: %s", folder.c_str(), error.message().c_str());
  return BitTorrent::CreateTorrentSession(MakeDownloadConfig(), folder, s_uploadLimit.GetInt());
}

}  // namespace TorrentsBased
