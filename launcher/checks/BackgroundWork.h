#pragma once
// The checks' work at background priority (Platform::LowerThisThreadToBackground): the calling worker and
// every thread of the task scheduler that joins the work's parallel loops. The full check keeps both cores
// busy for a minute or more; at normal priority the main loop would wait for a turn behind them and the
// window would stutter.
//
// The scheduler's threads belong to the whole process and cannot raise their priority again; in the launcher
// only the checks use them, so they stay at background priority once a check has run.
//
// Threads: RunAtBackgroundPriority on a worker of its own (it lowers the calling thread for good); the work
// runs on that thread and on the scheduler's threads.

#include <functional>

void RunAtBackgroundPriority(const std::function<void()>& work);
