#pragma once
// Background priority for worker threads: the Linux counterpart of giving a worker a priority below normal.
// Linux keeps a nice value per thread, set with setpriority(PRIO_PROCESS, thread id); a thread starts with the
// value of the thread that created it. A worker at a higher nice value than the main thread's gets a small share
// of a processor the main thread wants, so a main loop that wakes runs at once instead of taking turns with
// the workers. An unprivileged thread cannot lower its value again: lower only threads that do background
// work for the rest of their life.
//
// Any thread; each call reads or changes the calling thread only.

namespace Platform {

// The nice value of background workers: well behind the main loop, still ahead of idle-only work.
inline constexpr int kBackgroundNice = 10;

// Raises the calling thread's nice value to kBackgroundNice (a thread already at a higher value keeps it);
// false when the system refused.
bool LowerThisThreadToBackground();

// The calling thread's nice value.
int ThisThreadNice();

}  // namespace Platform
