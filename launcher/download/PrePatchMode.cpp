#include "launcher/download/PrePatchMode.h"

namespace TorrentsBased {

PrePatchMode& GetPrePatchMode()
{
  static PrePatchMode s_mode;
  return s_mode;
}

}  // namespace TorrentsBased
