#pragma once
// "torrents.log": lines appended to the file in the logs folder. The file is opened for each write, so
// it is complete whenever the process ends.
//
// Threads: the main thread.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace torrent {

class TorrentLog {
public:
  // An empty folder writes nothing. The folder is created on the first write.
  explicit TorrentLog(std::filesystem::path folder);

  void Write(std::string_view line) const;
  void Write(const std::vector<std::string>& lines) const;

private:
  std::filesystem::path m_folder;
};

}  // namespace torrent
