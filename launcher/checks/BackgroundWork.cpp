#include "launcher/checks/BackgroundWork.h"

#include "basic/Report.h"
#include "platform/ThreadPriority.h"

#include <tbb/task_arena.h>
#include <tbb/task_scheduler_observer.h>

namespace {

// Lowers each thread as it enters the arena, before it runs any of the work.
class LowerOnEntry final : public tbb::task_scheduler_observer {
public:
  explicit LowerOnEntry(tbb::task_arena& arena) : tbb::task_scheduler_observer(arena) { observe(true); }
  ~LowerOnEntry() override { observe(false); }

  void on_scheduler_entry(bool) override { Platform::LowerThisThreadToBackground(); }
};

}  // namespace

void RunAtBackgroundPriority(const std::function<void()>& work)
{
  if (!Platform::LowerThisThreadToBackground())
    KR_REPORT("Can't lower the priority of a check's worker");
  tbb::task_arena arena;
  LowerOnEntry observer(arena);
  arena.execute(work);
}
