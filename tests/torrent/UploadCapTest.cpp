#include "torrent/UploadCap.h"

#include <gtest/gtest.h>

#include <climits>

namespace BitTorrent {
namespace {

constexpr int kCap = 1048576;
constexpr int kOpen = 0;  // no library limit

struct Step {
  int payloadRate;
  int totalRate;
  int libraryLimit;
};

void ExpectLimits(UploadCap& cap, std::initializer_list<Step> steps)
{
  int index = 0;
  for (const Step& step : steps) {
    const int before = cap.GetLibraryLimit();
    EXPECT_EQ(cap.Update(step.payloadRate, step.totalRate), step.libraryLimit != before) << "step " << index;
    EXPECT_EQ(cap.GetLibraryLimit(), step.libraryLimit) << "step " << index;
    ++index;
  }
}

TEST(UploadCap, ADownloadThatNobodyTakesDataFromIsNeverHeld)
{
  UploadCap cap(kCap);
  EXPECT_EQ(cap.GetLibraryLimit(), kOpen);
  // A fast download: its requests and the estimated acknowledgements far exceed the cap, no payload goes out.
  ExpectLimits(cap, {{0, 0, kOpen}, {0, 20000000, kOpen}, {200000, 20000000, kOpen}, {kCap / 4 - 1, 30000000, kOpen}});
  EXPECT_FALSE(cap.IsEngaged());
}

TEST(UploadCap, EngagesWhenPeersTakeDataAndLeavesRoomForTheControlTraffic)
{
  UploadCap cap(kCap);
  ExpectLimits(cap, {
                        {kCap / 4, kCap / 4 + 1000, kCap + 1000},
                        // Held at the cap, peers still take most of it: it stays, following the control traffic.
                        {kCap - 50000, kCap + 2000000, kCap + 2050000},
                        {kCap / 16, kCap / 16, kCap},
                        // Nobody takes data any more.
                        {kCap / 16 - 1, 500000, kOpen},
                        {0, 0, kOpen},
                    });
}

TEST(UploadCap, NoCapMeansNoLibraryLimitWhateverIsSent)
{
  for (int limit : {0, -1}) {
    UploadCap cap(limit);
    EXPECT_EQ(cap.GetLibraryLimit(), 0);
    ExpectLimits(cap, {{0, 0, 0}, {50000000, 60000000, 0}});
  }
}

TEST(UploadCap, AHugeControlTrafficDoesNotOverflowTheLimit)
{
  UploadCap cap(kCap);
  ExpectLimits(cap, {{kCap, INT_MAX, INT_MAX}, {kCap, -5, kCap}});
  EXPECT_TRUE(cap.IsEngaged());
}

}  // namespace
}  // namespace BitTorrent
