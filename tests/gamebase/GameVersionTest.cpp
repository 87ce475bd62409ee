#include "gamebase/GameVersion.h"
#include "gamebase/GameVersionWriter.h"
#include "tests/support/GameTree.h"
#include "tests/nstl/CaptureReports.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <zlib.h>

namespace {

using Bytes = std::vector<uint8_t>;

void PutU32(Bytes& out, uint32_t value)
{
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(uint8_t(value >> shift));
}

void PutString(Bytes& out, std::string_view text)
{
  PutU32(out, uint32_t(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

Bytes Compress(const Bytes& data)
{
  uLongf length = compressBound(uLong(data.size()));
  Bytes out(length);
  compress2(out.data(), &length, data.data(), uLong(data.size()), Z_DEFAULT_COMPRESSION);
  out.resize(length);
  return out;
}

// A format-5 payload around an inflated folder list written by hand.
Bytes Payload(std::string_view magic, const Bytes& compressedList, std::string_view version = "7.0")
{
  Bytes payload(magic.begin(), magic.end());
  PutString(payload, version);
  PutU32(payload, uint32_t(compressedList.size()));
  payload.insert(payload.end(), compressedList.begin(), compressedList.end());
  return payload;
}

Bytes Signed(const Bytes& payload)
{
  Bytes signature;
  EXPECT_TRUE(DevKey()->Sign(payload, signature));
  return Game::MakeContainer5(payload, signature);
}

// One folder "data/" with `fileCount` records of 41 bytes each after the count.
Bytes OneFolderList(uint32_t fileCount, uint32_t recordsWritten)
{
  Bytes list;
  PutU32(list, 1);
  PutU32(list, 0);
  PutString(list, "data/");
  PutU32(list, fileCount);
  for (uint32_t i = 0; i < recordsWritten; ++i) {
    PutString(list, "f" + std::to_string(i));
    PutU32(list, 5);
    list.insert(list.end(), 32, 0xAB);
    list.push_back(3);
  }
  return list;
}

class GameVersionTest : public testing::Test {
protected:
  // Loads `file` written as the tree's version file; `reports` gets the diagnostics.
  Strong<Game::IGameVersion> LoadBytes(const Bytes& file, int32_t format = 5, std::string* reports = nullptr)
  {
    WriteBytes(m_tree / GameTree::kVersionFile, file);
    Strong<Game::IGameVersion> version;
    std::string printed = CaptureReports([&] { version = Game::LoadGameVersion(format, m_tree.Root(), GameTree::kVersionFile, 0); });
    if (reports)
      *reports = printed;
    return version;
  }

  std::vector<Strong<Game::GameFolder>> SampleFolders(int32_t format)
  {
    m_tree.Write("readme.txt", "read me");
    m_tree.Write("data/a.bin", PatternBytes(40000));
    m_tree.Write("data/sub/b.bin", PatternBytes(100, 1));
    std::vector<Strong<Game::GameFolder>> folders = m_tree.Describe(format);
    RecordOf(folders, "data/", "a.bin").m_flags = 1;
    RecordOf(folders, "data/sub/", "b.bin").m_flags = 2;
    return folders;
  }

  GameTree m_tree;
};

void ExpectSameFolders(const std::vector<Strong<Game::GameFolder>>& loaded,
                       const std::vector<Strong<Game::GameFolder>>& written)
{
  ASSERT_EQ(loaded.size(), written.size());
  for (size_t i = 0; i < loaded.size(); ++i) {
    EXPECT_EQ(loaded[i]->m_name, written[i]->m_name);
    ASSERT_EQ(loaded[i]->m_contents.size(), written[i]->m_contents.size());
    for (size_t j = 0; j < loaded[i]->m_contents.size(); ++j) {
      const Game::Content& a = *loaded[i]->m_contents[j];
      const Game::Content& b = *written[i]->m_contents[j];
      EXPECT_EQ(a.m_name, b.m_name);
      EXPECT_EQ(a.m_size, b.m_size);
      EXPECT_EQ(a.m_flags, b.m_flags);
      if (auto* a5 = dynamic_cast<const Game::Content5*>(&a)) {
        auto& b5 = dynamic_cast<const Game::Content5&>(b);
        EXPECT_EQ(a5->m_fullHash, b5.m_fullHash);
        EXPECT_EQ(a5->m_quickHash, b5.m_quickHash);
      } else {
        EXPECT_EQ(dynamic_cast<const Game::Content4&>(a).m_crc, dynamic_cast<const Game::Content4&>(b).m_crc);
      }
    }
  }
}

TEST_F(GameVersionTest, SignedFormat5FileLoadsAsWritten)
{
  std::vector<Strong<Game::GameFolder>> folders = SampleFolders(5);
  Bytes file;
  ASSERT_TRUE(Game::MakeGameVersion5("1.2.3", folders, *DevKey(), file));
  Strong<Game::IGameVersion> version = LoadBytes(file);
  ASSERT_TRUE(version);
  EXPECT_EQ(version->GetVersion(), "1.2.3");
  EXPECT_EQ(version->GetFileCount(), 3u);
  ExpectSameFolders(version->GetFolders(), folders);
  std::vector<std::string> names;
  for (const Strong<Game::GameFolder>& folder : version->GetFolders())
    names.push_back(folder->m_name);
  EXPECT_EQ(names, (std::vector<std::string>{"", "data/", "data/sub/"}));
}

TEST_F(GameVersionTest, Format4FileLoadsAsWritten)
{
  std::vector<Strong<Game::GameFolder>> folders = SampleFolders(4);
  // The root folder's name is empty, which format 4 cannot store: give it a name of its own.
  folders.erase(folders.begin());
  Strong<Game::IGameVersion> version = LoadBytes(Game::MakeGameVersion4("4.0.1", folders), 4);
  ASSERT_TRUE(version);
  EXPECT_EQ(version->GetVersion(), "4.0.1");
  EXPECT_EQ(version->GetFileCount(), 2u);
  ExpectSameFolders(version->GetFolders(), folders);
  std::string path;
  EXPECT_EQ(version->Check(path, false), Game::CheckOk) << path;
}

TEST_F(GameVersionTest, OtherFormatsAndMissingFilesGiveNoObject)
{
  m_tree.Publish();
  EXPECT_FALSE(Game::LoadGameVersion(3, m_tree.Root(), GameTree::kVersionFile, 0));
  EXPECT_FALSE(Game::LoadGameVersion(6, m_tree.Root(), GameTree::kVersionFile, 0));
  EXPECT_FALSE(Game::LoadGameVersion(5, m_tree.Root(), "Profiles/none.version", 0));
}

struct BadFile {
  const char* name;
  std::function<Bytes(const Bytes& good, const Bytes& payload)> make;
  const char* diagnostic;  // expected among the reports; null: none in particular
};

TEST_F(GameVersionTest, DamagedFormat5FilesDoNotLoad)
{
  const Bytes list = OneFolderList(1, 1);
  const Bytes payload = Payload("ver5", Compress(list));
  const Bytes good = Signed(payload);
  ASSERT_TRUE(LoadBytes(good));

  auto flip = [](Bytes bytes, size_t at) {
    bytes[at] ^= 1;
    return bytes;
  };
  auto cut = [](Bytes bytes, size_t length) {
    bytes.resize(length);
    return bytes;
  };
  const std::vector<BadFile> cases = {
      {"magic byte changed", [&](const Bytes& g, const Bytes&) { return flip(g, 4); }, nullptr},
      {"version byte changed", [&](const Bytes& g, const Bytes&) { return flip(g, 4 + 8); }, nullptr},
      {"last payload byte changed", [&](const Bytes& g, const Bytes& p) { return flip(g, 4 + p.size() - 1); }, nullptr},
      {"signature byte changed", [&](const Bytes& g, const Bytes&) { return flip(g, g.size() - 1); }, nullptr},
      {"empty signature", [](const Bytes&, const Bytes& p) { return Game::MakeContainer5(p, {}); }, nullptr},
      {"empty payload", [](const Bytes& g, const Bytes& p) { return Game::MakeContainer5({}, Bytes(g.end() - 128, g.end())); }, nullptr},
      {"ver4 in a format-5 container", [](const Bytes&, const Bytes&) { return Signed(Payload("ver4", Compress(OneFolderList(1, 1)))); },
       "Invalid game.version format"},
      {"payload length past the data",
       [](const Bytes& g, const Bytes&) {
         Bytes bad = g;
         bad[0] = 0xFF, bad[1] = 0xFF, bad[2] = 0x0F;
         return bad;
       },
       "Invalid game.version format"},
      {"signature cut short", [&](const Bytes& g, const Bytes&) { return cut(g, g.size() - 10); }, "Invalid game.version format"},
      {"cut inside a length", [&](const Bytes& g, const Bytes&) { return cut(g, 2); }, "Can't read from stream"},
      {"empty file", [](const Bytes&, const Bytes&) { return Bytes(); }, "Can't read from stream"},
      {"zero file count", [](const Bytes&, const Bytes&) { return Signed(Payload("ver5", Compress(OneFolderList(0, 0)))); },
       "Invalid game.version format"},
      {"fewer records than counted", [](const Bytes&, const Bytes&) { return Signed(Payload("ver5", Compress(OneFolderList(3, 2)))); },
       "Can't read from stream"},
      {"compressed list cut short",
       [&](const Bytes&, const Bytes&) {
         Bytes compressed = Compress(OneFolderList(1, 1));
         compressed.resize(compressed.size() / 2);
         return Signed(Payload("ver5", compressed));
       },
       "Can't read from stream"},
      {"content length past the payload",
       [&](const Bytes&, const Bytes&) {
         Bytes p = Payload("ver5", Compress(OneFolderList(1, 1)));
         p.resize(p.size() - 3);
         return Signed(p);
       },
       "Invalid game.version format"},
      {"name longer than the inflated data",
       [](const Bytes&, const Bytes&) {
         Bytes list;
         PutU32(list, 1);
         PutU32(list, 0);
         PutU32(list, 0x9FFFFF);  // a folder name of almost 10 MiB that is not there
         list.insert(list.end(), 100, 'x');
         return Signed(Payload("ver5", Compress(list)));
       },
       "Can't read from stream"},
      {"name above 10 MiB",
       [](const Bytes&, const Bytes&) {
         Bytes list;
         PutU32(list, 1);
         PutU32(list, 0);
         PutU32(list, 0xA00001);
         return Signed(Payload("ver5", Compress(list)));
       },
       "Invalid game.version format"},
  };
  for (const BadFile& bad : cases) {
    SCOPED_TRACE(bad.name);
    std::string reports;
    EXPECT_FALSE(LoadBytes(bad.make(good, payload), 5, &reports));
    if (bad.diagnostic) {
      EXPECT_NE(reports.find(bad.diagnostic), std::string::npos) << reports;
    }
  }
}

TEST_F(GameVersionTest, ZeroFolderCountLoadsAnEmptyVersion)
{
  Bytes list;
  PutU32(list, 0);
  Strong<Game::IGameVersion> version = LoadBytes(Signed(Payload("ver5", Compress(list), "9.9")));
  ASSERT_TRUE(version);
  EXPECT_EQ(version->GetVersion(), "9.9");
  EXPECT_TRUE(version->GetFolders().empty());
  EXPECT_EQ(version->GetFileCount(), 0u);
  std::string path;
  EXPECT_EQ(version->Check(path, false), Game::CheckOk);
}

TEST_F(GameVersionTest, DamagedFormat4FilesDoNotLoad)
{
  std::vector<Strong<Game::GameFolder>> folders = SampleFolders(4);
  folders.erase(folders.begin());
  const Bytes good = Game::MakeGameVersion4("4.0", folders);
  ASSERT_TRUE(LoadBytes(good, 4));

  Bytes payloadChanged = good;
  payloadChanged[10] ^= 1;
  Bytes catalogTooLong = good;
  catalogTooLong[good.size() - 4] = 127;
  Bytes catalogNegative = good;
  catalogNegative[good.size() - 4] = char(0x80);
  std::string reports;
  EXPECT_FALSE(LoadBytes(payloadChanged, 4));
  EXPECT_FALSE(LoadBytes(catalogNegative, 4, &reports));
  EXPECT_NE(reports.find("Invalid game.version format"), std::string::npos) << reports;
  EXPECT_FALSE(LoadBytes(Bytes(good.begin(), good.begin() + 6), 4, &reports));
  EXPECT_NE(reports.find("Invalid game.version format"), std::string::npos) << reports;
  // A catalog hash of 127 bytes leaves a payload too short to be one.
  EXPECT_FALSE(LoadBytes(catalogTooLong, 4));
}

TEST_F(GameVersionTest, MaskKeepsRecordsWhoseSignExtendedFlagsHoldIt)
{
  m_tree.Write("data/f0", "0");
  m_tree.Write("data/f1", "1");
  m_tree.Write("data/f2", "2");
  m_tree.Write("data/f3", "3");
  m_tree.Write("data/f82", "82");
  std::vector<Strong<Game::GameFolder>> folders = m_tree.Describe();
  for (const char* name : {"f0", "f1", "f2", "f3"})
    RecordOf(folders, "data/", name).m_flags = uint8_t(name[1] - '0');
  RecordOf(folders, "data/", "f82").m_flags = 0x82;
  m_tree.WriteVersion(folders);

  auto kept = [&](uint32_t mask) {
    std::vector<std::string> names;
    Strong<Game::IGameVersion> version = Game::LoadGameVersion(5, m_tree.Root(), GameTree::kVersionFile, mask);
    EXPECT_TRUE(version);
    if (!version)
      return names;
    for (const Strong<Game::Content>& record : version->GetFolders()[0]->m_contents)
      names.push_back(record->m_name);
    EXPECT_EQ(version->GetFileCount(), names.size());
    return names;
  };
  EXPECT_EQ(kept(0), (std::vector<std::string>{"f0", "f1", "f2", "f3", "f82"}));
  EXPECT_EQ(kept(2), (std::vector<std::string>{"f2", "f3", "f82"}));
  EXPECT_EQ(kept(0x80000000u), (std::vector<std::string>{"f82"}));
}

}  // namespace
