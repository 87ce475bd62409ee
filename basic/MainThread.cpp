#include "basic/MainThread.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace Basic {

bool IsMainThread()
{
  // The first thread's id is the process id (also in a forked child); asked once per thread.
  thread_local const bool isMain = syscall(SYS_gettid) == getpid();
  return isMain;
}

}  // namespace Basic
