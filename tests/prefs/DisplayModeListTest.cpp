/*
 * Checks how raw display modes become the resolution list and how that list is searched. Table
 * rows pass modes to the constructor and compare the resulting texts in order, so filtering,
 * duplicates and sorting are covered by one comparison. A second test looks entries up by text and
 * by position, including values outside the list.
 */
#include "launcher/prefs/DisplayModeList.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using testing::ElementsAreArray;

namespace {

std::vector<std::string> Texts(const DisplayModeList& list)
{
  std::vector<std::string> texts;
  for (const DisplayModeEntry& entry : list.GetEntries())
    texts.push_back(entry.m_text);
  return texts;
}

struct ModeCase {
  const char* name;
  std::vector<Platform::DisplayMode> modes;
  std::vector<std::string> expected;
};

}  // namespace

TEST(DisplayModeList, FiltersDeduplicatesAndSortsLargestFirst)
{
  const ModeCase cases[] = {
    {"none", {}, {}},
    {"below the minimum either way", {{640, 480}, {799, 600}, {800, 599}, {599, 800}, {600, 799}}, {}},
    {"the minimum in both orientations", {{800, 600}, {600, 800}}, {"800x600", "600x800"}},
    // width * 10000 + height: a wider mode always comes first, then the taller one of the same width.
    {"sorted by width then height, descending",
     {{1024, 768}, {1280, 800}, {1920, 1080}, {1280, 1024}, {800, 1280}, {1280, 720}},
     {"1920x1080", "1280x1024", "1280x800", "1280x720", "1024x768", "800x1280"}},
    {"one entry per size", {{1024, 768}, {1920, 1080}, {1024, 768}, {1920, 1080}, {768, 1024}},
     {"1920x1080", "1024x768", "768x1024"}},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const DisplayModeList list(c.modes);
    EXPECT_THAT(Texts(list), ElementsAreArray(c.expected));
    // Indexes follow the filtered and sorted order, not the position in the input modes.
    for (size_t i = 0; i < list.GetEntries().size(); ++i)
      EXPECT_EQ(list.GetEntries()[i].m_index, int32_t(i));
  }
}

TEST(DisplayModeList, LooksUpEitherOrientationAndFallsBackToTheFirstEntry)
{
  // Sorting puts 1920x1080 at 0, 1280x1024 at 1 and 1024x768 at 2; the indexes below refer to that
  // order.
  const DisplayModeList list({{1280, 1024}, {1920, 1080}, {1024, 768}});
  EXPECT_EQ(list.GetEntries()[1].m_swappedText, "1024x1280");

  // "768x1024" gives 2 through the swapped text of 1024x768. Matching is exact, so the trailing
  // space in the last row makes it unknown, and 0 can mean either a match on the first entry or no
  // match.
  const struct {
    const char* resolution;
    int32_t index;
  } lookups[] = {{"1920x1080", 0}, {"1280x1024", 1}, {"1024x1280", 1}, {"768x1024", 2},
                 {"1600x1200", 0}, {"", 0}, {"1280x1024 ", 0}};
  for (const auto& lookup : lookups)
    EXPECT_EQ(list.IndexOf(lookup.resolution), lookup.index) << lookup.resolution;

  EXPECT_EQ(list.TextAt(1), "1280x1024");
  EXPECT_EQ(list.TextAt(3), "1024x768");   // beyond the list: the last entry
  EXPECT_EQ(list.TextAt(-1), "1024x768");
  // An empty list has no last entry to fall back to, so the text is empty.
  EXPECT_EQ(DisplayModeList().TextAt(0), "");
}
