#pragma once
// A game installation in a fresh temporary folder for the tests: files written by the test, and the version
// file describing them made by the project's own writer and signed with the development key (tests/keys).
//
// Failures inside these helpers fail the running test (GoogleTest assertions); call them from its thread.

#include "basic/RefCounter.h"
#include "crypto/RsaSign.h"
#include "gamebase/GameVersion.h"
#include "tests/io/TempFolder.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path);
// Writes the file whole, making its folders first.
void WriteBytes(const std::filesystem::path& path, std::string_view bytes);
void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

// PatternBytes(length) of TempFolder.h shifted by `seed`, so that files made with other seeds differ.
std::string PatternBytes(size_t length, unsigned seed);

// The development key pair's private key (tests and demo only).
Strong<Crypto::IRsaSign> DevKey();

class GameTree {
public:
  static constexpr const char* kVersionFile = "Profiles/game.version";

  // The root is a fresh temporary folder, or the folders `inside` it (a player's path: "Мои игры/Kestrel").
  explicit GameTree(std::string_view inside = {});
  ~GameTree();
  GameTree(const GameTree&) = delete;
  GameTree& operator=(const GameTree&) = delete;

  // Ends with '/'.
  const std::string& Root() const { return m_root; }
  std::string operator/(std::string_view relative) const { return m_root + std::string(relative); }

  void Write(std::string_view relative, std::string_view bytes) const { WriteBytes(*this / relative, bytes); }
  // Flips a bit of the byte at `at` of the file: same size, other content.
  void ChangeByte(std::string_view relative, size_t at) const;

  // The folders of every file in the tree except the version file, as the publisher describes them.
  std::vector<Strong<Game::GameFolder>> Describe(int32_t format = 5) const;
  // Writes the signed format-5 version file of `folders`.
  void WriteVersion(const std::vector<Strong<Game::GameFolder>>& folders, const std::string& version = "1.2.3") const;
  // Describes the tree, writes its version file and loads it.
  Strong<Game::IGameVersion> Publish() const;
  Strong<Game::IGameVersion> Load() const;

private:
  std::string m_folder;
  std::string m_root;
};

// The record named `name` in the folder named `folder`; fails the test when there is none.
Game::Content& RecordOf(const std::vector<Strong<Game::GameFolder>>& folders, std::string_view folder,
                        std::string_view name);
