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
  // A private copy of sleep gives the test an executable path of its own, so other sleep processes
  // on the machine cannot match it.
  fs::copy_file("/bin/sleep", game);
  EXPECT_FALSE(Platform::IsExecutableRunning(game));
  {
    TorrentsBased::Fixtures::WatchedProcess running({game.string(), "30"}, folder / "game.log");
    ASSERT_TRUE(running.IsRunning());
    EXPECT_TRUE(Platform::IsExecutableRunning(game));
    EXPECT_TRUE(Platform::IsExecutableRunning(folder / "." / "KRgame.exe")) << "the same file by another path";
    // Killed and waited for here, because the check after the block expects no process of this
    // file.
    running.Signal(SIGKILL);
    running.Wait(5000);
  }
  EXPECT_FALSE(Platform::IsExecutableRunning(game));
}

TEST(GameProcess, TheGameIsNeverInFrontWithoutADisplay)
{
  std::string error;
  std::shared_ptr<Platform::SpawnedProcess> game =
      Platform::SpawnedProcess::Start({"/bin/sleep", {"30"}, {}, {}}, &error);
  ASSERT_TRUE(game) << error;
  // Published first, so that the answer below is false for want of a display and not for want of a
  // game.
  Platform::PublishGameProcess(game);
  ASSERT_EQ(Platform::PublishedGamePid(), game->GetPid());
  const char* display = std::getenv("DISPLAY");
  // Copied before unsetenv, since the pointer from getenv may not survive a change of the
  // environment.
  const std::string saved = display ? display : "";
  ::unsetenv("DISPLAY");
  EXPECT_FALSE(Platform::IsPublishedGameInFront());
  if (display)
    ::setenv("DISPLAY", saved.c_str(), 1);
  ::kill(game->GetPid(), SIGKILL);
}

}  // namespace
