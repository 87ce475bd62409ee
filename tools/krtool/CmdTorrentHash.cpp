// krtool torrent hash: prints the info hashes of torrents, one a line, in the form of a tracker's whitelist
// (opentracker's access list): what a publisher who runs a whitelisting tracker adds for each release.
#include "tools/krtool/Command.h"

#include <libtorrent/error_code.hpp>
#include <libtorrent/hex.hpp>
#include <libtorrent/torrent_info.hpp>

#include <cstdio>

namespace KrTool {
namespace {

int RunTorrentHash(std::span<char*> args)
{
  if (args.empty())
    return Fail(kUsage, "torrent hash needs TORRENT... (see krtool torrent hash --help)");
  for (const char* path : args) {
    lt::error_code error;
    const lt::torrent_info info(std::string(path), error);
    if (error)
      return Fail(kFailed, std::string("cannot read ") + path + ": " + error.message());
    // A hybrid torrent is announced under both hashes; trackers see the v2 one cut to 20 bytes.
    const lt::info_hash_t hashes = info.info_hashes();
    if (hashes.has_v1())
      std::printf("%s\n", lt::aux::to_hex(hashes.v1).c_str());
    if (hashes.has_v2())
      std::printf("%s\n", lt::aux::to_hex(hashes.get(lt::protocol_version::V2)).c_str());
  }
  return kOk;
}

}  // namespace
}  // namespace KrTool

KRTOOL_COMMAND(torrent_hash, "torrent hash", "TORRENT...",
               "Prints the info hashes of each TORRENT in hexadecimal, one a line: the v1 hash and, for a\n"
               "hybrid or v2 torrent, the v2 hash cut to 20 bytes as it is announced. The lines are the form of\n"
               "a tracker's whitelist (opentracker's access.whitelist file).",
               KrTool::RunTorrentHash)
