#pragma once
// A game installation in a fresh temporary folder for the tests: files written by the test, and the version
// file describing them made by the project's own writer and signed with the development key.

#include "crypto/RsaSign.h"
#include "gamebase/GameVersion.h"
#include "gamebase/GameVersionWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path)
{
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& path, std::string_view bytes)
{
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
  WriteBytes(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Bytes that differ from their neighbours and repeat only every 251 bytes, seeded so files differ.
inline std::string PatternBytes(size_t length, unsigned seed = 0)
{
  std::string bytes(length, '\0');
  for (size_t i = 0; i < length; ++i)
    bytes[i] = char((i * 7 + i / 251 + seed * 13) % 251);
  return bytes;
}

// The development key pair (tests and demo only).
inline Strong<crypto::IRsaSign> DevKey()
{
  return crypto::CreateRsaSign(ReadBytes(std::filesystem::path(KR_DEV_KEY_DIR) / "dev.key.der"));
}

class GameTree {
public:
  static constexpr const char* kVersionFile = "Profiles/game.version";

  GameTree()
  {
    std::string pattern = (std::filesystem::temp_directory_path() / "kr-game-XXXXXX").string();
    m_root = std::string(::mkdtemp(pattern.data())) + "/";
  }
  ~GameTree()
  {
    std::error_code ignored;
    std::filesystem::permissions(m_root, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
    std::filesystem::remove_all(m_root, ignored);
  }
  GameTree(const GameTree&) = delete;
  GameTree& operator=(const GameTree&) = delete;

  // Ends with '/'.
  const std::string& Root() const { return m_root; }
  std::string operator/(std::string_view relative) const { return m_root + std::string(relative); }

  void Write(std::string_view relative, std::string_view bytes) const { WriteBytes(*this / relative, bytes); }

  // The folders of every file in the tree except the version file, as the publisher describes them.
  std::vector<Strong<Game::GameFolder>> Describe(int32_t format = 5) const
  {
    std::vector<Strong<Game::GameFolder>> folders;
    std::string error;
    EXPECT_TRUE(Game::DescribeTree(
        m_root, format, [](const std::string& path) { return path != kVersionFile; }, folders, error))
        << error;
    return folders;
  }

  // Writes the signed format-5 version file of `folders`.
  void WriteVersion(const std::vector<Strong<Game::GameFolder>>& folders, const std::string& version = "1.2.3") const
  {
    std::vector<uint8_t> file;
    Strong<crypto::IRsaSign> key = DevKey();
    ASSERT_TRUE(key);
    ASSERT_TRUE(Game::MakeGameVersion5(version, folders, *key, file));
    WriteBytes(*this / kVersionFile, file);
  }

  // Describes the tree, writes its version file and loads it.
  Strong<Game::IGameVersion> Publish() const
  {
    WriteVersion(Describe());
    return Load();
  }

  Strong<Game::IGameVersion> Load() const { return Game::LoadGameVersion(Game::GameVersionFormat, m_root, kVersionFile, 0); }

private:
  std::string m_root;
};

// The record named `name` in the folder named `folder`; fails the test when there is none.
inline Game::Content& RecordOf(const std::vector<Strong<Game::GameFolder>>& folders, std::string_view folder,
                               std::string_view name)
{
  for (const Strong<Game::GameFolder>& f : folders)
    if (f->m_name == folder)
      for (const Strong<Game::Content>& record : f->m_contents)
        if (record->m_name == name)
          return *record;
  ADD_FAILURE() << "no record " << folder << name;
  static Game::Content5 none;
  return none;
}
