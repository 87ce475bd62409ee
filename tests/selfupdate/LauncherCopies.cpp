/*
 * Lays out a launcher build in a folder and signs it. The version file describes what the folder
 * holds at that moment, so it is written last and leaves itself out.
 */
#include "tests/selfupdate/LauncherCopies.h"

#include "gamebase/GameVersionWriter.h"
#include "tests/support/GameTree.h"

#include <gtest/gtest.h>

#include <vector>

void SignLauncherCopy(const std::filesystem::path& folder, const std::string& version)
{
  std::vector<Strong<Game::GameFolder>> folders;
  std::string error;
  ASSERT_TRUE(Game::DescribeTree(folder.string() + "/", Game::GameVersionFormat,
                                 [](const std::string& path) { return path != "game.version"; }, folders, error))
      << error;
  // Renamed before signing, so the signed list has the installed names: "res" becomes "bin/res",
  // though the files here lie directly in the folder.
  for (const Strong<Game::GameFolder>& described : folders)
    described->m_name = "bin/" + described->m_name;
  std::vector<uint8_t> file;
  ASSERT_TRUE(Game::MakeGameVersion5(version, folders, *DevKey(), file));
  WriteBytes(folder / "game.version", file);
}

void MakeLauncherCopy(const std::filesystem::path& folder, const LauncherFiles& files, const std::string& version)
{
  std::filesystem::create_directories(folder);
  for (const auto& [path, content] : files)
    WriteBytes(folder / path, content);
  SignLauncherCopy(folder, version);
}
