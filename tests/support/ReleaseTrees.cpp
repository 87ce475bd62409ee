#include "tests/support/ReleaseTrees.h"

#include "crypto/Md5.h"
#include "gamebase/GameVersion.h"
#include "vfs/ZipWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

constexpr int kTextFiles = 150;
constexpr int kBinaryFiles = 24;
constexpr int kPackMembers = 40;

std::string TextFile(int index, int release)
{
  std::string text;
  for (int line = 0; line < 40; ++line) {
    text += "file " + std::to_string(index) + " line " + std::to_string(line) + ": the quick brown fox";
    // One file in five changes a line per release.
    if (line == 17 && index % 5 < release)
      text += " (changed in release " + std::to_string(release) + ")";
    text += "\n";
  }
  return text;
}

std::string BinaryFile(int index, int release)
{
  std::string bytes = PatternBytes(4096 * size_t(index + 1), unsigned(index));
  if (index % 4 == release % 4)
    for (size_t at = bytes.size() / 3; at < bytes.size() / 3 + 64; ++at)
      bytes[at] = char(bytes[at] ^ (0x5a + release));
  if (index == 3 && release >= 2)
    bytes += PatternBytes(10000, 99);  // grows
  if (index == 4 && release >= 3)
    bytes.resize(bytes.size() / 2);  // shrinks
  return bytes;
}

void WritePack(const GameTree& tree, int release)
{
  NVFS::ZipWriter pack(tree / "Data/textures.pak");
  ASSERT_TRUE(pack.IsOpen());
  for (int member = 0; member < kPackMembers; ++member) {
    std::string content = PatternBytes(3000 + size_t(member) * 101, unsigned(member + 7));
    if (member == release * 5)
      content.replace(100, 20, std::string(20, char('A' + release)));
    ASSERT_TRUE(pack.AddMember("tex/" + std::to_string(member) + ".dds", content.data(), content.size(), 0x5a210000,
                               0644, NVFS::PackMethod::kStore))
        << pack.GetError();
  }
  ASSERT_TRUE(pack.Finish()) << pack.GetError();
}

}  // namespace

std::string ReleaseVersion(int release)
{
  return "1.0." + std::to_string(release);
}

void WriteRelease(const GameTree& tree, int release)
{
  for (int i = 0; i < kTextFiles; ++i)
    tree.Write("Data/Text/file" + std::to_string(i) + ".txt", TextFile(i, release));
  for (int i = 0; i < kBinaryFiles; ++i)
    tree.Write("Data/Bin/blob" + std::to_string(i) + ".bin", BinaryFile(i, release));
  fs::create_directories(tree / "Data");
  WritePack(tree, release);

  const std::string moved = PatternBytes(50000, 5);
  if (release == 1) {
    tree.Write("Data/OldPlace/moved.bin", moved);
    tree.Write("Data/Obsolete/gone1.txt", "only in release 1");
    tree.Write("Data/Obsolete/Deeper/gone2.txt", "only in release 1, deeper");
    tree.Write("Data/shape", "a file that becomes a folder");
    fs::create_directories(tree / "Data/EmptyOld/Inner");
  } else {
    tree.Write("Data/NewPlace/moved.bin", release == 2 ? moved : moved + "and grew in release 3");
    tree.Write("Data/shape/inner.txt", "the folder that replaced a file");
    tree.Write("Data/empty_new.dat", "");
    tree.Write("Data/Added/release" + std::to_string(release) + ".bin", RandomBytes(30000, uint32_t(release)));
    fs::create_directories(tree / ("Data/Empty" + std::to_string(release) + "/Folder"));
  }
  tree.Write("Data/empty.dat", "");
  tree.Write("bin/game.exe", PatternBytes(200000, 1) + "release " + std::to_string(release));

  const std::string readOnly = tree / "bin/readonly.cfg";
  tree.Write("bin/readonly.cfg", "setting = " + std::to_string(release) + "\n");
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

  tree.WriteVersion(tree.Describe(), ReleaseVersion(release));
}

std::string RandomBytes(size_t length, uint32_t seed)
{
  std::string bytes(length, '\0');
  uint64_t state = seed * 0x9e3779b97f4a7c15ull + 1;
  for (char& byte : bytes) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    byte = char(state >> 56);
  }
  return bytes;
}

std::string DescribeInstallation(const std::string& root)
{
  std::vector<std::string> lines;
  for (fs::recursive_directory_iterator it(root), end; it != end; ++it) {
    const std::string name = it->path().lexically_relative(root).generic_string();
    const std::string top = name.substr(0, name.find('/'));
    if (top == "Patches" || top == "Personal")
      continue;
    struct stat status {};
    EXPECT_EQ(::lstat(it->path().c_str(), &status), 0) << name;
    std::ostringstream line;
    line << name << " " << std::oct << (status.st_mode & 07777) << std::dec;
    if (S_ISDIR(status.st_mode)) {
      line << " folder";
    } else {
      const std::vector<uint8_t> bytes = ReadBytes(it->path());
      const Crypto::Md5Digest digest = Crypto::ComputeMd5(bytes);
      line << " " << bytes.size() << " ";
      for (uint8_t byte : digest)
        line << std::hex << int(byte) << std::dec;
    }
    lines.push_back(line.str());
  }
  std::sort(lines.begin(), lines.end());
  std::string text;
  for (const std::string& line : lines)
    text += line + "\n";
  return text;
}

void CopyTree(const std::string& from, const std::string& to)
{
  std::error_code ignored;
  fs::remove_all(to, ignored);
  fs::create_directories(to);
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
}

std::string FullCheckProblem(const std::string& root)
{
  Strong<Game::IGameVersion> version =
      Game::LoadGameVersion(Game::GameVersionFormat, root, GameTree::kVersionFile, 0);
  if (!version)
    return "the version file does not load";
  std::string path;
  const int32_t result = version->Check(path, false);
  return result == Game::CheckOk ? std::string() : "check result " + std::to_string(result) + " at " + path;
}
