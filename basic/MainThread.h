#pragma once
// The main thread: the one main() runs on, which owns the window, the flow states, timers, server clients,
// torrent sessions and the page bridge. Code the design gives to that thread checks its callers with
// KR_ASSERT_MAIN_THREAD, which reports a call from another thread by the diagnostic convention.
//
// The check is built into developer builds and every build with debug information (the default build
// included, so the test suite runs it); a Release build leaves it out.
//
// Any thread.

#include "basic/Report.h"

namespace Basic {

// True on the process's first thread.
bool IsMainThread();

}  // namespace Basic

#ifdef KR_THREAD_CHECKS
#define KR_ASSERT_MAIN_THREAD() ((void)KR_CHECK(::Basic::IsMainThread(), "Called off the main thread"))
#else
#define KR_ASSERT_MAIN_THREAD() ((void)0)
#endif
