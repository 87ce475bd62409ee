// Background priority is the calling thread's own: the thread that asks for it is lowered, the thread that
// started it is not, and the threads it starts afterwards inherit it.
#include "platform/ThreadPriority.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(ThreadPriority, LowersTheCallingThreadOnlyAndItsLaterThreads)
{
  const int before = Platform::ThisThreadNice();
  ASSERT_LT(before, Platform::kBackgroundNice) << "the test runs at normal priority";
  int lowered = before, child = before;
  std::thread worker([&] {
    ASSERT_TRUE(Platform::LowerThisThreadToBackground());
    lowered = Platform::ThisThreadNice();
    std::thread([&] { child = Platform::ThisThreadNice(); }).join();
    // Asking again keeps the value.
    EXPECT_TRUE(Platform::LowerThisThreadToBackground());
    EXPECT_EQ(Platform::ThisThreadNice(), Platform::kBackgroundNice);
  });
  worker.join();
  EXPECT_EQ(lowered, Platform::kBackgroundNice);
  EXPECT_EQ(child, Platform::kBackgroundNice);
  EXPECT_EQ(Platform::ThisThreadNice(), before);
}

}  // namespace
