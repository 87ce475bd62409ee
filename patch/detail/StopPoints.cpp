/*
 * SIGKILL cannot be caught, so the process ends there without running destructors or flushing
 * stdio buffers.
 */
#include "patch/detail/StopPoints.h"

#include <csignal>
#include <cstdlib>

namespace Patch::Detail {

void ReachedStopPoint(std::string_view point)
{
  const char* wanted = std::getenv("KR_PATCH_KILL_AT");
  if (wanted && point == wanted)
    std::raise(SIGKILL);
}

}  // namespace Patch::Detail
