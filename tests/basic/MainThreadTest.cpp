// The main-thread assertion: calls from the process's first thread pass, calls from another thread are
// reported, also the count changes of an object that belongs to the main thread.
#include "basic/MainThread.h"
#include "basic/RefCounter.h"
#include "tests/nstl/CaptureReports.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

constexpr char kReport[] = "Called off the main thread";

struct MainThreadObject : RefCounter {
  MainThreadObject() { MarkMainThreadOnly(); }
};

void CheckedCall()
{
  KR_ASSERT_MAIN_THREAD();
}

TEST(MainThread, OnlyTheFirstThreadIsTheMainThread)
{
  EXPECT_TRUE(Basic::IsMainThread());
  bool elsewhere = true;
  std::thread([&] { elsewhere = Basic::IsMainThread(); }).join();
  EXPECT_FALSE(elsewhere);
}

TEST(MainThread, CallsAndCountChangesFromAnotherThreadAreReported)
{
#ifndef KR_THREAD_CHECKS
  GTEST_SKIP() << "built without thread checks (a Release build)";
#endif
  Strong<MainThreadObject> owned(new MainThreadObject);
  Strong<RefCounter> plain(new RefCounter);
  EXPECT_EQ(CaptureReports([&] {
              CheckedCall();
              Strong<MainThreadObject> copy = owned;
            }),
            "");

  EXPECT_NE(CaptureReports([] { std::thread(CheckedCall).join(); }).find(kReport), std::string::npos);
  EXPECT_NE(CaptureReports([&] { std::thread([&] { Strong<MainThreadObject> copy = owned; }).join(); }).find(kReport),
            std::string::npos);
  // Objects that do not belong to the main thread may be counted by whichever thread owns them.
  EXPECT_EQ(CaptureReports([&] { std::thread([&] { Weak<RefCounter> watcher = plain; }).join(); }), "");
}

}  // namespace
