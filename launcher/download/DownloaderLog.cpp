#include "launcher/download/DownloaderLog.h"

#include "basic/Report.h"
#include "config/GlobalVar.h"
#include "io/AtomicFile.h"
#include "io/UniqueFd.h"
#include "platform/InvokingUser.h"

#include <cstdio>
#include <fcntl.h>

namespace TorrentsBased {
namespace {

GlobalVar s_logEnabled("logEnabled");

}  // namespace

std::string DownloaderLogLine(std::string_view line, std::time_t when)
{
  std::tm utc = {};
  gmtime_r(&when, &utc);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "[%2i:%2i:%2i] ", utc.tm_hour, utc.tm_min, utc.tm_sec);
  std::string text = stamp;
  text.append(line);
  text += '\n';
  return text;
}

void WriteDownloaderLog(std::string_view line)
{
  if (!s_logEnabled.GetBool())
    return;
  // Opened for each line, so that the file can be moved or read whole at any time and nothing waits in a buffer.
  IO::UniqueFd file(open(kDownloaderLogName, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
  if (!file || !IO::WriteAll(file.Get(), DownloaderLogLine(line, std::time(nullptr))))
    KR_REPORT("Can't append to %s", kDownloaderLogName);
  // A launcher elevated on behalf of a player leaves the log to the player when the folder is the player's.
  Platform::GiveToInvokingUser(kDownloaderLogName);
}

}  // namespace TorrentsBased
