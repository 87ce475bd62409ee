#pragma once
// The timer that paces all periodic work on the main thread. Each tick raises the timer's event with the
// milliseconds since the previous tick; the subscribers (functors) do their periodic work in that call.
//
// Every timer joins one process-wide list at construction. One common callback serves all timers: it walks
// the list (dropping timers that died), and ticks every live timer of the firing timer's window and key.
// A process-wide flag keeps a tick from being delivered while another tick is in progress (a nested main
// loop inside a tick would otherwise re-enter).
//
// The timer runs as a GLib timeout on the main context; the window is only the timer's identity, as the
// views of one window share it and their keys tell their timers apart.
//
// Main thread only.

#include "basic/EventList.h"
#include "launcher/states/ITimer.h"

#include <cstddef>
#include <cstdint>

class IMainWindow;

class Timer : public ITimer {
public:
  Timer(int32_t key, IMainWindow* window);
  ~Timer() override;

  bool Start(uint32_t periodMs) override;
  bool Stop() override;
  bool IsStopped() const override { return m_sourceId == 0; }

  int32_t GetKey() const { return m_key; }
  // Raised on every tick with the milliseconds since the previous tick (0 when the clock went back).
  EventList<bool(uint64_t)>& TickEvent() { return m_tickEvent; }

  // Number of entries in the process-wide list, dead ones not yet dropped included.
  static size_t ListedTimerCount();

private:
  static void OnTimeout(void* data);

  int32_t m_key;
  IMainWindow* m_window;
  unsigned m_sourceId = 0;
  uint64_t m_lastTickMs = 0;
  EventList<bool(uint64_t)> m_tickEvent;
};
