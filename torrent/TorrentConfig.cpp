/*
 * Cuts the list at each semicolon, trims the pieces and keeps those with text left, in their
 * order.
 */
#include "torrent/TorrentConfig.h"

namespace BitTorrent {

std::vector<std::string> SplitWebSeeds(std::string_view list)
{
  constexpr std::string_view kBlanks = " \t\r\n";
  std::vector<std::string> urls;
  while (!list.empty()) {
    size_t end = list.find(';');
    std::string_view url = list.substr(0, end);
    // Without a further ';' `end` is npos, so the list becomes empty and the loop ends.
    list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
    size_t first = url.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
      continue;
    url = url.substr(first, url.find_last_not_of(kBlanks) - first + 1);
    urls.emplace_back(url);
  }
  return urls;
}

}  // namespace BitTorrent
