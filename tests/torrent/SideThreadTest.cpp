#include "torrent/detail/SideThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace BitTorrent::Detail {
namespace {

TEST(SideThread, RunsTheJobsInOrderOffTheCallersThread)
{
  std::vector<int> order;
  std::promise<std::thread::id> ranOn;
  {
    SideThread side;
    for (int i = 0; i < 5; ++i)
      side.Post([&order, i] { order.push_back(i); });
    side.Post([&ranOn] { ranOn.set_value(std::this_thread::get_id()); });
    EXPECT_NE(ranOn.get_future().get(), std::this_thread::get_id());
  }
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(SideThread, RunsWhatWasPostedBeforeItGoes)
{
  std::atomic<int> ran = 0;
  {
    SideThread side;
    // The first job holds the thread while the others queue up behind it.
    side.Post([&ran] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ++ran;
    });
    for (int i = 0; i < 3; ++i)
      side.Post([&ran] { ++ran; });
  }
  EXPECT_EQ(ran, 4);
}

}  // namespace
}  // namespace BitTorrent::Detail
