// Command 25 through MainState in each kind of start, on a real installation tree: the installation of a
// launcher copy (update, reinstall, files in use, a refused copy) and the clean-up of a droptemp start.
#include "launcher/states/CommandCodes.h"
#include "tests/selfupdate/LauncherCopies.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LauncherFlowTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using Event = std::vector<std::string>;

// Sends the one command LauncherUpdate under different launch parameters and checks both the page
// events and the files left on disk. The fixture lays out an old installation with a signed new
// copy inside its Patches/Temp. A test then sets the parameters of a normal, copy or droptemp
// start, may spoil the copy or hold a file open, and sends the command. Refusals are checked by
// reading the old contents again, since an event alone would not show a half-done installation.
constexpr char kCopyRoot[] = "Patches/Temp/LAUNCHERtest01/";

class LauncherUpdateFlowTest : public LauncherFlowTest {
protected:
  // Each file stands for a kind that the modes treat differently: files the copy replaces, program
  // and data files that only a reinstall deletes, and personal files and mods that both keep.
  LauncherUpdateFlowTest()
  {
    m_tree.Write("bin/Launcher.exe", "old launcher");
    m_tree.Write("bin/KRgame.exe", "game");
    m_tree.Write("Profiles/game.version", "old version file");
    m_tree.Write("Personal/Global.cfg", "settings");
    m_tree.Write("data/mods/my.pak", "mod");
    m_tree.Write("data/base.pak", "base");
    MakeLauncherCopy(CopyFolder(), {{"Launcher.exe", "new launcher"}, {"Resources/Launcher/res/launcher.js", "js"}});
    // The execute bit is set on the copy so that the update test can check that it reaches the
    // installed program.
    fs::permissions(CopyFolder() / "Launcher.exe", fs::perms(0755));
  }

  fs::path CopyFolder() const { return m_tree / (std::string(kCopyRoot) + "Launcher"); }
  // parent_path() of a path that ends in a slash drops just the slash, which gives the form the
  // launcher receives and reports in its events.
  std::string Root() const { return fs::path(m_tree.Root()).parent_path().generic_string(); }

  // The launch parameters of the copy started with /update or /reinstall and the installation root.
  void StartAsCopy(bool reinstall, const std::string& switchPath)
  {
    m_params->m_updateMode = !reinstall;
    m_params->m_reinstallMode = reinstall;
    m_params->m_switchPath = switchPath;
    // The copy's game root is its own temporary folder. The installation to change is known only
    // from the switch path.
    m_params->m_gameRoot = m_tree / kCopyRoot;
    m_params->m_modulePath = (CopyFolder() / "Launcher.exe").string();
  }

  std::string Read(const std::string& relative) const { return ReadWholeFile(m_tree / relative); }

  std::set<std::string> Files() const
  {
    std::set<std::string> files;
    // Paths are relative to the installation and kept in a set, so a test can compare the whole
    // tree whatever order the directory is read in.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(m_tree.Root()))
      if (entry.is_regular_file())
        files.insert(entry.path().lexically_relative(m_tree.Root()).generic_string());
    return files;
  }
};

TEST_F(LauncherUpdateFlowTest, ANormalStartHasNothingToInstall)
{
  EXPECT_TRUE(Command(CommandCode::LauncherUpdate));
  EXPECT_EQ(PageEvents(), (std::vector<Event>{{"LauncherUpdate.OnNoNeedUpdate"}}));
  // Without a mode switch, even a complete copy lying in Patches/Temp is neither installed nor
  // deleted.
  EXPECT_TRUE(fs::exists(CopyFolder()));
}

TEST_F(LauncherUpdateFlowTest, AnUpdateInstallsTheCopysFilesIntoBinAndItsVersionFileIntoProfiles)
{
  StartAsCopy(false, Root());
  EXPECT_TRUE(Command(CommandCode::LauncherUpdate));

  EXPECT_EQ(PageEvents(), (std::vector<Event>{{"LauncherUpdate.OnNeedUpdate"}, {"LauncherUpdate.OnUpdated"}}));
  EXPECT_EQ(Read("bin/Launcher.exe"), "new launcher");
  EXPECT_EQ(fs::status(m_tree / "bin/Launcher.exe").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
  EXPECT_EQ(Read("bin/Resources/Launcher/res/launcher.js"), "js");
  EXPECT_EQ(Read("Profiles/game.version"), ReadWholeFile(CopyFolder() / "game.version"));
  // An update replaces, it does not empty: the rest of the installation stays, and no temporary file is left.
  EXPECT_EQ(Read("bin/KRgame.exe"), "game");
  EXPECT_EQ(Read("data/base.pak"), "base");
  // The copy's version file belongs in Profiles only; it must not be installed next to the program
  // as well.
  EXPECT_EQ(Files().count("bin/game.version"), 0u);
  for (const std::string& file : Files())
    EXPECT_THAT(file, testing::Not(testing::HasSubstr(".tmp"))) << file;
}

TEST_F(LauncherUpdateFlowTest, AReinstallEmptiesTheInstallationButKeepsPersonalFilesModsAndTheRunningCopy)
{
  StartAsCopy(true, Root());
  EXPECT_TRUE(Command(CommandCode::LauncherUpdate));

  EXPECT_EQ(PageEvents(), (std::vector<Event>{{"LauncherUpdate.OnNeedUpdate"}, {"LauncherUpdate.OnUpdated"}}));
  const std::string copy = std::string(kCopyRoot) + "Launcher/";
  // The full list also proves what is gone: bin/KRgame.exe and data/base.pak are missing from it.
  // The copy's own folder has to survive because the running program and its source files are
  // there.
  EXPECT_EQ(Files(), (std::set<std::string>{"bin/Launcher.exe", "bin/Resources/Launcher/res/launcher.js",
                                            "Profiles/game.version", "Personal/Global.cfg", "data/mods/my.pak",
                                            copy + "Launcher.exe", copy + "Resources/Launcher/res/launcher.js",
                                            copy + "game.version"}));
}

TEST_F(LauncherUpdateFlowTest, ATargetInUseIsReportedWithItsPathAndNothingIsCopied)
{
  // Another process writes to the installed launcher.
  const fs::path held = m_tree / "bin/Launcher.exe";
  const fs::path ready = m_tree / "ready";
  // The shell opens the launcher for appending, which leaves its content alone, and creates the
  // ready file only after that. exec then turns the shell into sleep, which keeps descriptor 3
  // open.
  TestSupport::ChildProcess holder(
      {"sh", "-c", "exec 3>>\"$1\" && : > \"$2\" && exec sleep 1000", "holder", held.string(), ready.string()});
  for (int i = 0; i < 500 && !fs::exists(ready); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Starting the update before the file is held would let it succeed and make the test depend on
  // timing.
  ASSERT_TRUE(fs::exists(ready));

  StartAsCopy(false, Root());
  EXPECT_TRUE(Command(CommandCode::LauncherUpdate));

  EXPECT_EQ(PageEvents(), (std::vector<Event>{{"LauncherUpdate.OnNeedUpdate"},
                                              {"LauncherUpdate.OnLockedFiles", Root() + "/bin/Launcher.exe"}}));
  EXPECT_EQ(Read("bin/Launcher.exe"), "old launcher");
  EXPECT_EQ(Read("Profiles/game.version"), "old version file");
  // The new page file was not in use, yet it is not there either: the check for files in use
  // covers the targets before the first copy.
  EXPECT_FALSE(fs::exists(m_tree / "bin/Resources"));
}

TEST_F(LauncherUpdateFlowTest, AReinstallWithAnyFileInUseDeletesNothing)
{
  // The copy has no file of this name, so an update would not touch it; it matters here because a
  // reinstall would delete it.
  const fs::path held = m_tree / "data/base.pak";
  const fs::path ready = m_tree / "ready";
  // Opened only for reading, so the exclusive flock is what marks the file as in use. The lock
  // belongs to descriptor 3 and lasts while sleep holds it.
  TestSupport::ChildProcess holder(
      {"sh", "-c", "exec 3<\"$1\" && flock -x 3 && : > \"$2\" && exec sleep 1000", "holder", held.string(),
       ready.string()});
  for (int i = 0; i < 500 && !fs::exists(ready); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(ready));

  StartAsCopy(true, Root());
  EXPECT_TRUE(Command(CommandCode::LauncherUpdate));

  EXPECT_EQ(PageEvents(), (std::vector<Event>{{"LauncherUpdate.OnNeedUpdate"},
                                              {"LauncherUpdate.OnLockedFiles", Root() + "/data/base.pak"}}));
  // This file was free and would have been deleted, so its survival shows that the check comes
  // before any deletion.
  EXPECT_EQ(Read("bin/KRgame.exe"), "game");
  EXPECT_EQ(Read("bin/Launcher.exe"), "old launcher");
}

TEST_F(LauncherUpdateFlowTest, ACopyThatNoLongerMatchesItsVersionFileIsNotInstalled)
{
  // The version file still describes the text "new launcher", so the copy no longer matches it.
  WriteBytes(CopyFolder() / "Launcher.exe", "new launcher, changed");
  StartAsCopy(false, Root());
  EXPECT_TRUE(Command(CommandCode::LauncherUpdate));

  EXPECT_EQ(PageEvents(), (std::vector<Event>{{"LauncherUpdate.OnNeedUpdate"}, {"LauncherUpdate.OnNotUpdated"}}));
  EXPECT_EQ(Read("bin/Launcher.exe"), "old launcher");
  EXPECT_EQ(Read("Profiles/game.version"), "old version file");
}

TEST_F(LauncherUpdateFlowTest, AnInstallationTheCopyWasNotDownloadedIntoIsNotTouched)
{
  // A command line naming another folder must not make the copy empty or overwrite it.
  GameTree other;
  other.Write("precious.txt", "keep me");
  // A reinstall is the harsher choice, as it would empty the folder. The copy lies under m_tree
  // and not under this root, which is why it must refuse.
  StartAsCopy(true, fs::path(other.Root()).parent_path().string());
  EXPECT_TRUE(Command(CommandCode::LauncherUpdate));

  EXPECT_EQ(PageEvents(), (std::vector<Event>{{"LauncherUpdate.OnNeedUpdate"}, {"LauncherUpdate.OnNotUpdated"}}));
  EXPECT_EQ(ReadWholeFile(other / "precious.txt"), "keep me");
  EXPECT_FALSE(fs::exists(other / "bin"));
}

TEST_F(LauncherUpdateFlowTest, ADroptempStartDeletesTheTemporaryCopyAndTheTorrentsLeftovers)
{
  m_tree.Write(std::string(kCopyRoot) + "Launcher.torrent", "torrent");
  // A personal folder inside the temporary one: the clean-up removes the copy and its torrent
  // around it but has to leave this file.
  m_tree.Write(std::string(kCopyRoot) + "personal/notes.txt", "kept");
  m_tree.Write("Patches/Launcher/Launcher.exe", "left over");
  m_tree.Write("Patches/Launcher.torrent", "left over");
  m_tree.Write("Patches/1.0.2.torrent", "a patch's");
  m_params->m_dropTempMode = true;
  // In this mode the switch path names the temporary folder to delete and not the installation
  // root.
  m_params->m_switchPath = (m_tree / kCopyRoot);
  m_params->m_modulePath = m_tree / "bin/Launcher.exe";
  EXPECT_TRUE(Command(CommandCode::LauncherUpdate));

  EXPECT_EQ(PageEvents(),
            (std::vector<Event>{{"LauncherUpdate.OnDeleteTempDir"}, {"LauncherUpdate.OnNoNeedUpdate"}}));
  EXPECT_FALSE(fs::exists(CopyFolder()));
  EXPECT_FALSE(fs::exists(m_tree / (std::string(kCopyRoot) + "Launcher.torrent")));
  EXPECT_EQ(Read(std::string(kCopyRoot) + "personal/notes.txt"), "kept");
  EXPECT_FALSE(fs::exists(m_tree / "Patches/Launcher"));
  EXPECT_FALSE(fs::exists(m_tree / "Patches/Launcher.torrent"));
  // Only the launcher's own leftovers go; another torrent in the same folder stays.
  EXPECT_EQ(Read("Patches/1.0.2.torrent"), "a patch's");
}

TEST_F(LauncherUpdateFlowTest, ADroptempStartDeletesNoFolderOutsideTheTemporaryCopies)
{
  m_params->m_dropTempMode = true;
  // An existing folder of the installation, but not one below Patches/Temp.
  m_params->m_switchPath = m_tree / "data";
  m_params->m_modulePath = m_tree / "bin/Launcher.exe";
  EXPECT_TRUE(Command(CommandCode::LauncherUpdate));

  // The events are the same as after a real clean-up, so only the surviving file shows that
  // nothing was deleted.
  EXPECT_EQ(PageEvents(),
            (std::vector<Event>{{"LauncherUpdate.OnDeleteTempDir"}, {"LauncherUpdate.OnNoNeedUpdate"}}));
  EXPECT_EQ(Read("data/base.pak"), "base");
}

}  // namespace
