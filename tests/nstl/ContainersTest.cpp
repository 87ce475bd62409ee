#include "nstl/hash_map.h"
#include "nstl/nchunked_list.h"
#include "nstl/nlist.h"
#include "nstl/nstring.h"
#include "nstl/nvector.h"
#include "tests/nstl/CaptureReports.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <memory_resource>
#include <string>

namespace {

TEST(NString, IndexOutsideTheTextIsReportedAndHarmless)
{
  NStl::nstring text = "abc";
  EXPECT_EQ(text[2], 'c');
  for (size_t index : {size_t(3), size_t(100), size_t(-1)}) {
    EXPECT_THAT(CaptureReports([&] {
      EXPECT_EQ(text[index], 0);
      text[index] = 'x';  // lands nowhere
    }),
                testing::MatchesRegex("(nstring:[0-9]+\tGetting out of bounds\n){2}"));
  }
  EXPECT_EQ(text, "abc");
  EXPECT_EQ(text.c_str()[3], 0);
}

TEST(NString, SubRangeStartingPastTheEndIsReported)
{
  const NStl::nstring text = "abcdef";
  EXPECT_EQ(text.substr(2, 3), "cde");
  EXPECT_EQ(text.substr(6), "");  // at the end: empty, no report
  std::string substring;
  EXPECT_THAT(CaptureReports([&] { substring = text.substr(7); }), testing::EndsWith("\tGetting out of bounds\n"));
  EXPECT_EQ(substring, "");
  const NStl::nstring16 wide = u"xyz";
  EXPECT_THAT(CaptureReports([&] { EXPECT_EQ(wide[3], u'\0'); }), testing::EndsWith("\tGetting out of bounds\n"));
}

TEST(NString, PoolMemoryStaysInThePool)
{
  std::pmr::monotonic_buffer_resource pool;
  NStl::nstring text(std::string_view("a text long enough to leave the small buffer"), &pool);
  text += text;
  EXPECT_EQ(text.get_allocator().resource(), &pool);
  EXPECT_EQ(text.substr(2, 4).get_allocator().resource(), &pool);
  NStl::nvector<int> numbers(&pool);
  numbers.assign(1000, 7);
  EXPECT_EQ(numbers.get_allocator().resource(), &pool);
}

TEST(NList, EraseAtTheSentinelIsReportedAndChangesNothing)
{
  NStl::nlist<int> list = {1, 2, 3};
  EXPECT_THAT(CaptureReports([&] { EXPECT_EQ(list.erase(list.end()), list.end()); }),
              testing::EndsWith("\tErase of invalid iterator\n"));
  EXPECT_THAT(list, testing::ElementsAre(1, 2, 3));
  auto next = list.erase(std::next(list.begin()));
  EXPECT_EQ(*next, 3);
  EXPECT_THAT(list, testing::ElementsAre(1, 3));
}

TEST(NChunkedList, IteratesAcrossChunksOf64InOrder)
{
  for (int count : {0, 1, 63, 64, 65, 128, 200}) {
    NStl::nchunked_list<std::string> list;
    std::vector<const std::string*> addresses;
    for (int i = 0; i < count; ++i)
      addresses.push_back(&list.push_back(std::to_string(i)));
    ASSERT_EQ(list.size(), size_t(count));
    int i = 0;
    for (auto it = list.begin(); it != list.end(); ++it, ++i) {
      ASSERT_LT(i, count);
      EXPECT_EQ(*it, std::to_string(i));
      EXPECT_EQ(&*it, addresses[i]) << "elements never move";
      EXPECT_EQ(it.IndexInChunk(), size_t(i % 64));
    }
    EXPECT_EQ(i, count);
  }
}

TEST(NChunkedList, IncrementingAtNoChunkIsReported)
{
  NStl::nchunked_list<int> list;
  list.push_back(1);
  auto it = list.end();
  EXPECT_THAT(CaptureReports([&] { ++it; }), testing::EndsWith("\tIncrementing invalid iterator\n"));
  EXPECT_EQ(it, list.end());
}

TEST(NChunkedList, CopyAndMoveKeepElementsAndOwnership)
{
  NStl::nchunked_list<std::unique_ptr<int>> owners;
  for (int i = 0; i < 100; ++i)
    owners.emplace_back(std::make_unique<int>(i));
  NStl::nchunked_list<std::unique_ptr<int>> moved = std::move(owners);
  EXPECT_TRUE(owners.empty());
  EXPECT_EQ(moved.size(), 100u);
  EXPECT_EQ(*moved.back(), 99);

  NStl::nchunked_list<int> numbers;
  for (int i = 0; i < 70; ++i)
    numbers.push_back(i);
  NStl::nchunked_list<int> copy = numbers;
  numbers.clear();
  EXPECT_EQ(copy.size(), 70u);
  EXPECT_EQ(copy.front(), 0);
  EXPECT_EQ(copy.back(), 69);
}

TEST(HashMap, BucketCountSelection)
{
  const struct {
    uint64_t wanted;
    uint32_t buckets;
  } cases[] = {
    {0, 13},          {10, 13},         {13, 13},           {14, 29},
    {98317, 98317},   {98318, 196613},  {3221225474ull, 4294967291u},
    {4294967291ull, 4294967291u},       {4294967292ull, 4294967291u}, {UINT64_MAX, 4294967291u},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NStl::PrimeBucketCount(c.wanted), c.buckets) << c.wanted;
  for (size_t i = 1; i < NStl::kPrimeBucketCounts.size(); ++i)
    EXPECT_LT(NStl::kPrimeBucketCounts[i - 1], NStl::kPrimeBucketCounts[i]);
}

TEST(HashMap, GrowsThroughThePrimes)
{
  NStl::hash_map<std::string, int> map;
  EXPECT_EQ(map.bucket_count(), 13u);
  std::map<std::string, int> reference;
  for (int i = 0; i < 1000; ++i) {
    const std::string name = "key" + std::to_string(i);
    EXPECT_TRUE(map.try_emplace(name, i).second);
    reference[name] = i;
    if (i == 12) {
      EXPECT_EQ(map.bucket_count(), 13u);
    }
    if (i == 13) {
      EXPECT_EQ(map.bucket_count(), 29u);
    }
  }
  EXPECT_EQ(map.bucket_count(), 1543u);
  EXPECT_EQ(map.size(), 1000u);
  EXPECT_EQ((std::map<std::string, int>(map.begin(), map.end())), reference);
}

TEST(HashMap, FindInsertEraseAndLookupByView)
{
  NStl::hash_map<std::string, int> map;
  map["alpha"] = 1;
  EXPECT_FALSE(map.try_emplace("alpha", 5).second);
  EXPECT_EQ(map["alpha"], 1);
  map.insert_or_assign("alpha", 2);
  map.insert({"beta", 3});
  EXPECT_EQ(map.find(std::string_view("alpha"))->second, 2);
  EXPECT_TRUE(map.contains("beta"));
  EXPECT_EQ(map.find("gamma"), map.end());
  EXPECT_EQ(map.erase("alpha"), 1u);
  EXPECT_EQ(map.erase("alpha"), 0u);
  EXPECT_EQ(map.size(), 1u);

  // Erasing through iterators while walking visits every entry once.
  for (int i = 0; i < 100; ++i)
    map[std::to_string(i)] = i;
  int visited = 0;
  for (auto it = map.begin(); it != map.end();) {
    ++visited;
    it = it->first == "beta" ? std::next(it) : map.erase(it);
  }
  EXPECT_EQ(visited, 101);
  EXPECT_EQ(map.size(), 1u);
  EXPECT_EQ(map.begin()->first, "beta");
}

TEST(HashMap, NamesHashAsSignedBytes)
{
  // h = c + 5h over signed bytes: "ab" = 'b' + 5 * 'a'; 0xFF counts as -1.
  EXPECT_EQ(NStl::NameHash()("ab"), uint32_t('b' + 5 * 'a'));
  EXPECT_EQ(NStl::NameHash()("\xFF"), 0xFFFFFFFFu);
  EXPECT_EQ(NStl::NameHash()("a\xFF"), uint32_t(5 * 'a' - 1));
  EXPECT_EQ(NStl::PathHash()("Data\\Pack.ZIP"), NStl::NameHash()("data/pack.zip"));
  EXPECT_TRUE(NStl::PathEqual()("Data\\Pack.ZIP", "data/pack.zip"));
  EXPECT_FALSE(NStl::PathEqual()("data/pack.zip", "data/pack.zi"));

  NStl::hash_map<std::string, int, NStl::PathHash, NStl::PathEqual> files(10);
  files["Bin/Launcher.exe"] = 1;
  EXPECT_EQ(files.find("bin\\launcher.EXE")->second, 1);
}

}  // namespace
