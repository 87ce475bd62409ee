#include "platform/ThreadPriority.h"

#include <cerrno>

#include <sys/resource.h>
#include <unistd.h>

namespace Platform {

int ThisThreadNice()
{
  // -1 is also a valid nice value: errno tells a failure from it.
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, id_t(gettid()));
  return errno ? 0 : nice;
}

bool LowerThisThreadToBackground()
{
  if (ThisThreadNice() >= kBackgroundNice)
    return true;
  return setpriority(PRIO_PROCESS, id_t(gettid()), kBackgroundNice) == 0;
}

}  // namespace Platform
