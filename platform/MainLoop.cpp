/*
 * Wraps GLib's default main context as repeating timeouts, single steps and timed runs. Each
 * repeating timeout carries a heap record that GLib passes to OnTimeout at every tick and to
 * DestroyTimeoutSource when the source ends, which frees the caller's data and then the record.
 */
#include "platform/MainLoop.h"

#include <glib.h>

namespace Platform {

namespace {

struct TimeoutSource {
  TimeoutCallback m_callback;
  void* m_data;
  TimeoutDataDestroy m_destroy;
};

gboolean OnTimeout(gpointer data)
{
  auto* source = static_cast<TimeoutSource*>(data);
  source->m_callback(source->m_data);
  return G_SOURCE_CONTINUE;
}

void DestroyTimeoutSource(gpointer data)
{
  auto* source = static_cast<TimeoutSource*>(data);
  if (source->m_destroy)
    source->m_destroy(source->m_data);
  delete source;
}

}  // namespace

uint64_t MonotonicMilliseconds()
{
  return uint64_t(g_get_monotonic_time() / 1000);
}

unsigned AddRepeatingTimeout(uint32_t periodMs, TimeoutCallback callback, void* data, TimeoutDataDestroy destroy)
{
  auto* source = new TimeoutSource{callback, data, destroy};
  return g_timeout_add_full(G_PRIORITY_DEFAULT, periodMs, OnTimeout, source, DestroyTimeoutSource);
}

bool RemoveTimeout(unsigned id)
{
  // GLib treats looking up id 0 as a programming error, so it is answered here.
  if (id == 0)
    return false;
  GSource* source = g_main_context_find_source_by_id(nullptr, id);
  if (!source || g_source_is_destroyed(source))
    return false;
  g_source_destroy(source);
  return true;
}

bool DispatchPendingEvent()
{
  return g_main_context_iteration(nullptr, FALSE);
}

void RunMainLoopFor(uint32_t milliseconds)
{
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  // High priority lets the quit timer win over default-priority sources that are always ready,
  // which could otherwise keep the loop running past its time.
  g_timeout_add_full(G_PRIORITY_HIGH, milliseconds, [](gpointer l) {
    g_main_loop_quit(static_cast<GMainLoop*>(l));
    return G_SOURCE_REMOVE;
  }, loop, nullptr);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
}

}  // namespace Platform
