#include "launcher/prefs/DownloadFlags.h"

namespace DownloadFlags {

bool& ProgressiveDownload()
{
  static bool flag = false;
  return flag;
}

bool& OnlyRequestedPacks()
{
  static bool flag = false;
  return flag;
}

}  // namespace DownloadFlags
