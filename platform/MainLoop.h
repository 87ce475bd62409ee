#pragma once
// The process's main loop (the GLib main context of the main thread): repeating timeouts and the clock
// that paces them. Stands for the window timers of the design: a timeout is not tied to a window here.
//
// Main thread only.

#include <cstdint>

namespace Platform {

// Milliseconds of a monotonic clock (never goes backwards, unaffected by clock changes).
uint64_t MonotonicMilliseconds();

// Calls `callback(data)` every `periodMs` on the main context until removed. The source owns `data` and
// frees it with `destroy` (may be null) when removed. Returns the source id, 0 on failure.
using TimeoutCallback = void (*)(void* data);
using TimeoutDataDestroy = void (*)(void* data);
unsigned AddRepeatingTimeout(uint32_t periodMs, TimeoutCallback callback, void* data, TimeoutDataDestroy destroy);

// Removes a timeout added above; false when the id names no live source.
bool RemoveTimeout(unsigned id);

// Runs one pending event of the main context without blocking; true when one was dispatched.
bool DispatchPendingEvent();

// Runs the main context for `milliseconds` (blocking), dispatching everything due meanwhile.
void RunMainLoopFor(uint32_t milliseconds);

}  // namespace Platform
