// krtool torrent make: makes the torrent of a folder as the publisher ships it.
#include "tools/krtool/Command.h"
#include "tools/krtool/FileBytes.h"
#include "torrent/TorrentMaker.h"

#include <cstdio>
#include <cstring>

namespace KrTool {
namespace {

// Gathers the options and the two paths from the command line, has BitTorrent::MakeTorrent build
// the whole torrent in memory and then writes it to the second path. Since the file is written
// last, a bad argument or a failed build leaves an existing output as it was.
int RunTorrentMake(std::span<char*> args)
{
  std::vector<std::string> positional;
  BitTorrent::TorrentMakeOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    if (!std::strcmp(args[i], "--v1")) {
      options.v1Only = true;
    } else if (!std::strcmp(args[i], "--webseed")) {
      // Steps to the value before the bounds test, so an option that comes last is reported
      // instead of reading past the end.
      if (++i == args.size())
        return Fail(kUsage, "--webseed needs a URL");
      options.webSeeds.emplace_back(args[i]);
    } else if (!std::strcmp(args[i], "--tracker")) {
      if (++i == args.size())
        return Fail(kUsage, "--tracker needs a URL");
      // Repeated options add up, and their order is kept because it sets the order of the tracker
      // tiers.
      options.trackers.emplace_back(args[i]);
    } else if (args[i][0] == '-' && args[i][1] == '-') {
      return Fail(kUsage, std::string("unknown option ") + args[i]);
    } else {
      positional.emplace_back(args[i]);
    }
  }
  if (positional.size() != 2)
    return Fail(kUsage, "torrent make needs DIR OUT (see krtool torrent make --help)");

  BitTorrent::MadeTorrent made = BitTorrent::MakeTorrent(positional[0], options);
  // Empty data is the sign of failure; the reason is then in made.error.
  if (made.data.empty())
    return Fail(kFailed, made.error);
  std::string error;
  // A view of the same bytes under another type, not a copy: `made` has to stay alive and
  // unchanged until the write is done.
  std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(made.data.data()), made.data.size());
  if (!WriteFileBytes(positional[1], bytes, 0644, Overwrite::kAllow, error))
    return Fail(kFailed, error);
  std::printf("made %s (%s) from %s\n", positional[1].c_str(), options.v1Only ? "v1" : "hybrid v1+v2",
              positional[0].c_str());
  return kOk;
}

}  // namespace
}  // namespace KrTool

KRTOOL_COMMAND(torrent_make, "torrent make", "DIR OUT [--webseed URL]... [--tracker URL]... [--v1]",
               "Writes to OUT a torrent of the folder DIR (or of one file), named after it. Peers come from the\n"
               "DHT, local discovery and each --tracker URL (an announce URL, one tier each in their order);\n"
               "each --webseed URL is a web seed (a URL ending in '/' gets the torrent's file paths appended).\n"
               "The torrent is hybrid v1+v2 unless --v1 asks for a v1-only torrent. `krtool torrent hash`\n"
               "prints the info hashes a tracker's whitelist needs.",
               KrTool::RunTorrentMake)
