// The check of a downloaded launcher copy against its own signed version file: every way a copy can differ
// from what the publisher signed.
#include "launcher/selfupdate/LauncherCopyCheck.h"
#include "gamebase/GameVersionWriter.h"
#include "tests/io/TempFolder.h"
#include "tests/selfupdate/LauncherCopies.h"
#include "tests/support/GameTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;

// Changes a signed launcher copy in one way per case and compares the verdict of CheckLauncherCopy
// with the expected one. Each case builds its own copy of kBuild in a temporary folder, applies
// its change, then runs the check. Most changes leave the signed version file behind the files on
// disk. The last three instead use SignListing to replace that file with a newly signed one, so
// the outcome there depends on what the listing says and not on a broken signature.
const LauncherFiles kBuild = {{"Launcher.exe", PatternBytes(70000, 1)},
                              {"libkr.so", PatternBytes(3000, 2)},
                              {"Resources/Launcher/res/launcher.js", "// page"}};

// Writes a signed version file listing what `folder` holds under `folderOf(path)`, with `flags`.
void SignListing(const fs::path& folder, const std::function<std::string(const std::string&)>& folderOf,
                 uint8_t flags)
{
  std::vector<Strong<Game::GameFolder>> folders;
  std::string error;
  // The version file is left out of its own listing: it is rewritten below, so a record of it
  // would no longer match.
  ASSERT_TRUE(Game::DescribeTree(folder.string() + "/", 5, [](const std::string& p) { return p != "game.version"; },
                                 folders, error));
  for (const Strong<Game::GameFolder>& described : folders) {
    // Only the folder name changes, not the file on disk: with the "bin/" cases,
    // "Resources/Launcher/res/" is listed as "bin/Resources/Launcher/res/".
    described->m_name = folderOf(described->m_name);
    for (const Strong<Game::Content>& record : described->m_contents)
      record->m_flags = flags;
  }
  std::vector<uint8_t> file;
  ASSERT_TRUE(Game::MakeGameVersion5("2.0.0", folders, *DevKey(), file));
  WriteBytes(folder / "game.version", file);
}

struct CopyCase {
  // Also becomes the gtest name of the case, so it must be unique and hold only letters, digits or
  // underscores.
  const char* name;
  std::function<void(const fs::path& copy)> change;  // applied after the copy was signed
  bool passes;
};

class LauncherCopyCheckTest : public testing::TestWithParam<CopyCase> {};

TEST_P(LauncherCopyCheckTest, PassesOnlyWhatThePublisherSigned)
{
  TempFolder folder;
  const fs::path copy = folder / "Launcher";
  MakeLauncherCopy(copy, kBuild);
  GetParam().change(copy);
  const SelfUpdate::CopyCheck check = SelfUpdate::CheckLauncherCopy(copy);
  EXPECT_EQ(bool(check), GetParam().passes) << check.m_reason;
  // A refusal has to give a reason, and a pass must leave it empty.
  EXPECT_EQ(check.m_reason.empty(), GetParam().passes);
}

INSTANTIATE_TEST_SUITE_P(
    Copies, LauncherCopyCheckTest,
    testing::Values(
        CopyCase{"AsSigned", [](const fs::path&) {}, true},
        CopyCase{"OneByteOfTheProgramChanged",
                 [](const fs::path& copy) {
                   std::string bytes = kBuild.at("Launcher.exe");
                   // Flips one bit in the middle of the 70000 bytes; the size stays the same, so
                   // only the content can give the change away.
                   bytes[40000] ^= 1;
                   WriteBytes(copy / "Launcher.exe", bytes);
                 },
                 false},
        CopyCase{"APageFileChanged",
                 [](const fs::path& copy) { WriteBytes(copy / "Resources/Launcher/res/launcher.js", "// evil"); },
                 false},
        CopyCase{"AFileAdded", [](const fs::path& copy) { WriteBytes(copy / "libextra.so", "x"); }, false},
        CopyCase{"AFileAddedInASubFolder",
                 [](const fs::path& copy) { WriteBytes(copy / "Resources/Launcher/res/extra.js", "x"); }, false},
        CopyCase{"ALink", [](const fs::path& copy) { fs::create_symlink("/usr/bin/sleep", copy / "tool"); }, false},
        CopyCase{"VersionFileMissing", [](const fs::path& copy) { fs::remove(copy / "game.version"); }, false},
        CopyCase{"VersionFileSignatureBroken",
                 [](const fs::path& copy) {
                   std::vector<uint8_t> bytes = ReadBytes(copy / "game.version");
                   bytes.back() ^= 1;
                   WriteBytes(copy / "game.version", bytes);
                 },
                 false},
        CopyCase{"FilesListedOutsideBin",
                 [](const fs::path& copy) { SignListing(copy, [](const std::string& name) { return name; }, 3); },
                 false},
        CopyCase{"FilesListedWithoutTheirFullChecksum",
                 [](const fs::path& copy) {
                   // Same files and folders as the passing case below; the flags of the records
                   // are the only difference.
                   SignListing(copy, [](const std::string& name) { return "bin/" + name; }, Game::Content::kMarked);
                 },
                 false},
        CopyCase{"FilesListedWithTheirFullChecksum",
                 [](const fs::path& copy) {
                   SignListing(copy, [](const std::string& name) { return "bin/" + name; }, Game::Content::kFullHash);
                 },
                 true}),
    [](const testing::TestParamInfo<CopyCase>& info) { return std::string(info.param.name); });

}  // namespace
