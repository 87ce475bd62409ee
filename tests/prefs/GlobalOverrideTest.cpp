// The global override's rules: hard settings every start, settings once per document and per rollout
// percentage, soft settings once per item, and names the launcher does not define.

#include "config/ConfigKeys.h"
#include "config/GlobalRegistrator.h"
#include "launcher/override/GlobalOverride.h"
#include "tests/prefs/UserSettingsFile.h"
#include "xml/XmlDocument.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <set>
#include <string>

using GOverride::Item;
using GOverride::OverrideDocument;

namespace {

GlobalVar g_number("test_override_number", 5, &Config::kUserSettings);
GlobalVar g_text("test_override_text", "initial", &Config::kUserSettings);
GlobalVar g_soft("test_override_soft", "initial", &Config::kUserSettings);

// The checksum and soft-item state of a start that never applied an override.
constexpr char kFreshState[] =
  "override_hash_addler = 2147483647\n"
  "soft_hash_addler = \"\"\n"
  "test_override_number = 5\n"
  "test_override_text = \"initial\"\n"
  "test_override_soft = \"initial\"\n";

// A start whose rollout percentage is chosen by the test.
class FixedRollout : public GOverride::GlobalOverride {
public:
  explicit FixedRollout(int32_t percentage) : m_percentage(percentage) {}
  using GlobalOverride::Read;

  int32_t DrawRolloutPercentage() override { return m_percentage; }

private:
  int32_t m_percentage;
};

// The override the launcher creates, with its clock-seeded draw.
class ClockRollout : public GOverride::GlobalOverride {
public:
  using GlobalOverride::DrawRolloutPercentage;
};

bool ApplyAt(int32_t percentage, const std::string& bytes)
{
  Strong<FixedRollout> document = MakeStrong<FixedRollout>(percentage);
  EXPECT_TRUE(document->Read(bytes));
  return document->Apply();
}

Item MakeItem(const std::string& name, int32_t type, std::vector<GOverride::ItemValue> values)
{
  Item item;
  item.m_name = name;
  item.m_type = type;
  item.m_values = std::move(values);
  return item;
}

std::string Document(std::vector<Item> settings, std::vector<Item> hard, std::vector<Item> soft)
{
  OverrideDocument document;
  document.m_version = "1.0";
  document.m_settings = std::move(settings);
  document.m_hardSettings = std::move(hard);
  document.m_softSettings = std::move(soft);
  return Xml::WriteDocument(document);
}

uint32_t Adler32(const std::string& bytes)
{
  return uint32_t(adler32(1L, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
}

}  // namespace

TEST(GlobalOverrideTest, SameDocumentTwiceAppliesSettingsOnceHardEveryTimeSoftOncePerItem)
{
  UserSettingsFile file(kFreshState);
  const Item soft = MakeItem("test_override_soft", Item::kText, {{100, "pushed"}});
  const std::string bytes = Document({MakeItem("test_override_number", Item::kNumber, {{100, "42.5"}})},
                                     {MakeItem("test_override_text", Item::kText, {{0, "forced"}})}, {soft});

  EXPECT_TRUE(ApplyAt(50, bytes));
  EXPECT_DOUBLE_EQ(g_number.GetDouble(), 42.5);
  EXPECT_EQ(g_text.GetString(), "forced");
  EXPECT_EQ(g_soft.GetString(), "pushed");
  EXPECT_TRUE(file.HasLine("override_hash_addler = " + std::to_string(Adler32(bytes))));
  EXPECT_TRUE(file.HasLine("soft_hash_addler = \"" + std::to_string(Adler32("test_override_soft:pushed:100:")) + ";\""));
  EXPECT_TRUE(file.HasLine("test_override_text = \"forced\""));

  // The user changes all three; the same document again forces only the hard setting back.
  g_number.Set(7);
  g_text.Set("user");
  g_soft.Set("user");
  EXPECT_TRUE(ApplyAt(50, bytes));
  EXPECT_EQ(g_number.GetInt(), 7);
  EXPECT_EQ(g_text.GetString(), "forced");
  EXPECT_EQ(g_soft.GetString(), "user");

  // A soft item whose values change is new: it is pushed once more.
  const std::string changedSoft = Document({}, {}, {MakeItem("test_override_soft", Item::kText, {{90, "pushed"}})});
  EXPECT_TRUE(ApplyAt(50, changedSoft));
  EXPECT_EQ(g_soft.GetString(), "pushed");
  g_soft.Set("user");
  EXPECT_FALSE(ApplyAt(50, changedSoft));  // nothing went through the item procedure
  EXPECT_EQ(g_soft.GetString(), "user");
}

TEST(GlobalOverrideTest, ThirtyHundredSplitGivesTheFirstValueOnThirtyOneOfTheHundredOneDraws)
{
  UserSettingsFile file(kFreshState);
  const std::string bytes =
    Document({MakeItem("test_override_text", Item::kText, {{30, "first"}, {100, "second"}})}, {}, {});
  int first = 0;
  int second = 0;
  for (int32_t percentage = 0; percentage <= 100; ++percentage) {
    GlobalRegistrator::Instance().SetValue("override_hash_addler", GlobalValue(2147483647));
    g_text.Set("initial");
    EXPECT_TRUE(ApplyAt(percentage, bytes));
    first += g_text.GetString() == "first";
    second += g_text.GetString() == "second";
    EXPECT_EQ(g_text.GetString(), percentage <= 30 ? "first" : "second") << percentage;
  }
  EXPECT_EQ(first, 31);
  EXPECT_EQ(second, 70);

  // The launcher's own draw covers 0 to 100 inclusive.
  Strong<ClockRollout> clock = MakeStrong<ClockRollout>();
  std::set<int32_t> drawn;
  for (int i = 0; i < 3000; ++i)
    drawn.insert(clock->DrawRolloutPercentage());
  EXPECT_EQ(*drawn.begin(), 0);
  EXPECT_EQ(*drawn.rbegin(), 100);
  EXPECT_EQ(drawn.size(), 101u);
}

TEST(GlobalOverrideTest, KeyNobodyDefinesIsCreatedWithTheLastEntry)
{
  UserSettingsFile file(kFreshState);
  const std::string bytes = Document(
    {},
    {MakeItem("test_override_unknown", Item::kNumber, {{0, "3"}, {100, "8"}}),
     // The defined text key does not take a number: it stays as it is.
     MakeItem("test_override_text", Item::kNumber, {{100, "9"}}),
     // Server text that would make more than one settings line is not used.
     MakeItem("test_override_injected", Item::kNumber, {{100, "1\ntest_override_text = \"injected\""}}),
     MakeItem("test_override_spaced name", Item::kNumber, {{100, "1"}})},
    {});
  EXPECT_TRUE(ApplyAt(0, bytes));
  EXPECT_EQ(Setting("test_override_unknown").AsInt(), 8);
  EXPECT_TRUE(GlobalRegistrator::Instance().IsFileCreated("test_override_unknown"));
  EXPECT_TRUE(file.HasLine("test_override_unknown = 8"));
  EXPECT_EQ(g_text.GetString(), "initial");
  EXPECT_FALSE(GlobalRegistrator::Instance().IsDefined("test_override_injected"));
  EXPECT_FALSE(GlobalRegistrator::Instance().IsDefined("test_override_spaced"));

  // Once created, the key is applied like any other of its type.
  EXPECT_TRUE(ApplyAt(0, Document({}, {MakeItem("test_override_unknown", Item::kNumber, {{0, "4"}})}, {})));
  EXPECT_EQ(Setting("test_override_unknown").AsInt(), 4);
}

TEST(GlobalOverrideTest, EmptySoftListClearsTheAppliedSoftItems)
{
  UserSettingsFile file("soft_hash_addler = \"123;456;\"\n");
  EXPECT_TRUE(ApplyAt(0, Document({}, {MakeItem("test_override_text", Item::kText, {{100, "hard"}})}, {})));
  EXPECT_EQ(Setting("soft_hash_addler").GetType(), GlobalValue::kText);
  EXPECT_EQ(Setting("soft_hash_addler").AsString(), "");
}

TEST(GlobalOverrideTest, OtherVersionAppliesNothingAndLeavesTheFileAlone)
{
  UserSettingsFile file(kFreshState);
  OverrideDocument document;
  document.m_version = "2.0";
  document.m_hardSettings = {MakeItem("test_override_text", Item::kText, {{100, "forced"}})};
  const std::string before = ReadWholeFile(file.Path());

  EXPECT_TRUE(ApplyAt(0, Xml::WriteDocument(document)));
  EXPECT_EQ(g_text.GetString(), "initial");
  EXPECT_EQ(ReadWholeFile(file.Path()), before);
  EXPECT_FALSE(GOverride::GlobalOverride::Create("not a document"));
}
