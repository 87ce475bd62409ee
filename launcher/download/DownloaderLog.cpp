#include "launcher/download/DownloaderLog.h"

#include "config/GlobalVar.h"
#include "io/Logs.h"
#include "nstl/StrProc.h"

#include <ostream>

namespace TorrentsBased {
namespace {

GlobalVar s_logEnabled("logEnabled");

}  // namespace

void WriteDownloaderLog(std::string_view line)
{
  if (!s_logEnabled.GetBool())
    return;
  if (std::wostream* log = OpenLog(L"launcher-downloader.log"))
    *log << StrProc::AnsiToWide(line) << std::endl;
}

}  // namespace TorrentsBased
