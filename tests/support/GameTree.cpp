/*
 * Builds a throwaway game folder for a test, describes and signs it, and loads it back through the
 * game library. A test writes its files, then either calls Publish for the whole path, or
 * Describe, an edit through RecordOf and WriteVersion, which signs a description that differs from
 * the disk. Everything lives under one temporary folder that goes with the object.
 */
#include "tests/support/GameTree.h"

#include "gamebase/GameVersionWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path)
{
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::filesystem::path& path, std::string_view bytes)
{
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
  WriteBytes(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Values stay within 0 to 250. The i / 251 term makes neighbouring 251-byte blocks differ: with
// seed 0, byte 0 is 0 and byte 251 is (1757 + 1) % 251 = 1.
std::string PatternBytes(size_t length, unsigned seed)
{
  std::string bytes(length, '\0');
  for (size_t i = 0; i < length; ++i)
    bytes[i] = char((i * 7 + i / 251 + seed * 13) % 251);
  return bytes;
}

Strong<Crypto::IRsaSign> DevKey()
{
  return Crypto::CreateRsaSign(ReadBytes(std::filesystem::path(KR_DEV_KEY_DIR) / "dev.key.der"));
}

GameTree::GameTree(std::string_view inside)
{
  std::string pattern = (std::filesystem::temp_directory_path() / "kr-game-XXXXXX").string();
  m_folder = ::mkdtemp(pattern.data());
  // With `inside` given the root lies deeper than m_folder, so removal goes by m_folder to take
  // the folders between as well.
  m_root = m_folder + "/";
  if (!inside.empty()) {
    m_root += std::string(inside) + "/";
    std::filesystem::create_directories(m_root);
  }
}

GameTree::~GameTree()
{
  // A test may have taken the owner's rights away from the root.
  std::error_code ignored;
  std::filesystem::permissions(m_root, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(m_folder, ignored);
}

void GameTree::ChangeByte(std::string_view relative, size_t at) const
{
  std::vector<uint8_t> bytes = ReadBytes(*this / relative);
  // A failed ASSERT returns from this method, so an offset past the end leaves the file untouched.
  ASSERT_LT(at, bytes.size()) << relative;
  // A second call at the same offset restores the file: 0x41 becomes 0x40, then 0x41 again.
  bytes[at] ^= 1;
  WriteBytes(*this / relative, bytes);
}

std::vector<Strong<Game::GameFolder>> GameTree::Describe(int32_t format) const
{
  std::vector<Strong<Game::GameFolder>> folders;
  std::string error;
  // The filter leaves out the version file, so a tree can be published again without describing
  // its earlier version file.
  EXPECT_TRUE(Game::DescribeTree(
      m_root, format, [](const std::string& path) { return path != kVersionFile; }, folders, error))
      << error;
  return folders;
}

void GameTree::WriteVersion(const std::vector<Strong<Game::GameFolder>>& folders, const std::string& version) const
{
  std::vector<uint8_t> file;
  Strong<Crypto::IRsaSign> key = DevKey();
  ASSERT_TRUE(key);
  ASSERT_TRUE(Game::MakeGameVersion5(version, folders, *key, file));
  WriteBytes(*this / kVersionFile, file);
}

Strong<Game::IGameVersion> GameTree::Publish() const
{
  WriteVersion(Describe());
  return Load();
}

Strong<Game::IGameVersion> GameTree::Load() const
{
  return Game::LoadGameVersion(Game::GameVersionFormat, m_root, kVersionFile, 0);
}

Game::Content& RecordOf(const std::vector<Strong<Game::GameFolder>>& folders, std::string_view folder,
                        std::string_view name)
{
  for (const Strong<Game::GameFolder>& f : folders)
    if (f->m_name == folder)
      for (const Strong<Game::Content>& record : f->m_contents)
        if (record->m_name == name)
          return *record;
  ADD_FAILURE() << "no record " << folder << name;
  // A reference must be returned even after the failure; this object outlives the call and is
  // shared by all misses.
  static Game::Content5 none;
  return none;
}
