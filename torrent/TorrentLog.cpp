#include "torrent/TorrentLog.h"

#include "basic/Report.h"

#include <fstream>
#include <system_error>

namespace torrent {

TorrentLog::TorrentLog(std::filesystem::path folder) : m_folder(std::move(folder)) {}

void TorrentLog::Write(std::string_view line) const
{
  Write(std::vector<std::string>{std::string(line)});
}

void TorrentLog::Write(const std::vector<std::string>& lines) const
{
  if (m_folder.empty())
    return;
  std::error_code error;
  std::filesystem::create_directories(m_folder, error);
  std::ofstream file(m_folder / "torrents.log", std::ios::app | std::ios::binary);
  for (const std::string& line : lines)
    file << line << '\n';
  file.flush();
  if (!file)
    KR_REPORT("Can't write torrents.log in %s", m_folder.c_str());
}

}  // namespace torrent
