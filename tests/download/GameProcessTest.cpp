// The game tests of the speed management: a process counts as the game when it runs the game's
// executable, however it was started.
#include "platform/GameProcess.h"
#include "platform/SpawnedProcess.h"
#include "platform/gui/ActiveWindow.h"
#include "tests/download/WatchedProcess.h"
#include "tests/io/TempFolder.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <filesystem>

namespace {
namespace fs = std::filesystem;

TEST(GameProcess, RunningMeansAProcessOfTheExecutable)
{
  TempFolder folder;
  const fs::path game = folder / "KRgame.exe";
  fs::copy_file("/bin/sleep", game);
  EXPECT_FALSE(platform::IsExecutableRunning(game));
  {
    TorrentsBased::test::WatchedProcess running({game.string(), "30"}, folder / "game.log");
    ASSERT_TRUE(running.IsRunning());
    EXPECT_TRUE(platform::IsExecutableRunning(game));
    EXPECT_TRUE(platform::IsExecutableRunning(folder / "." / "KRgame.exe")) << "the same file by another path";
    running.Signal(SIGKILL);
    running.Wait(5000);
  }
  EXPECT_FALSE(platform::IsExecutableRunning(game));
}

TEST(GameProcess, TheGameIsNeverInFrontWithoutADisplay)
{
  std::string error;
  std::shared_ptr<platform::SpawnedProcess> game =
      platform::SpawnedProcess::Start({"/bin/sleep", {"30"}, {}, {}}, &error);
  ASSERT_TRUE(game) << error;
  platform::PublishGameProcess(game);
  ASSERT_EQ(platform::PublishedGamePid(), game->GetPid());
  const char* display = std::getenv("DISPLAY");
  const std::string saved = display ? display : "";
  ::unsetenv("DISPLAY");
  EXPECT_FALSE(platform::IsPublishedGameInFront());
  if (display)
    ::setenv("DISPLAY", saved.c_str(), 1);
  ::kill(game->GetPid(), SIGKILL);
}

}  // namespace
