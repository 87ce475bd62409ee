// The manual application (3001) through the state machine: the user's answers to the dialogs are scripted,
// the patch folders are real folders and their tools real (signed) programs that answer "-version".
#include "documents/MultiPatch.h"
#include "launcher/apply/ManualApplyFlags.h"
#include "launcher/prefs/DownloadFlags.h"
#include "launcher/states/CommandCodes.h"
#include "net/PatchServerValues.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "tests/apply/PatchTools.h"
#include "tests/support/LauncherFlowTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;
using Shown = ScriptedDialogs::Shown;

// The sync number the tools answer unless a test asks for another. A folder joins the chain only
// when its tool answers the same number as the chosen one.
constexpr int kSync = 7;

// Starts each test with version 1.0.1 installed and 1.0.9 announced, so a patch has to start at
// 1.0.1 and lead no further than 1.0.9. The scripted dialogs supply the user's answers; the tests
// then read the outcome from the dialogs shown, the hand-off list, the flags and "patching.cmd".
class ManualApplyTest : public LauncherFlowTest {
protected:
  void SetUp() override
  {
    m_params->m_workDir = m_tree / "bin/";
    m_tree.Write("bin/readme.txt", "bin");
    m_tree.Write("data/game.pak", PatternBytes(1000, 0));
    // Comes after the files above, so that the description includes them.
    m_tree.WriteVersion(m_tree.Describe(), "1.0.1");
    PatchServerValues::ServerGameVersion() = "1.0.9";
    DownloadFlags::ProgressiveDownload() = false;
    PatchesApply::ManualApplyFlags() = 0;
    ASSERT_TRUE(Command(CommandCode::InitialCheck));
    // Drops what the initial check recorded, so that the tests see only the calls of the manual
    // application.
    m_window.m_calls.clear();
  }
  // The announced version and the two flags live outside the fixture and outlast a test, so they
  // are put back for whichever test runs next.
  void TearDown() override
  {
    LauncherFlowTest::TearDown();
    PatchServerValues::ServerGameVersion().clear();
    DownloadFlags::ProgressiveDownload() = false;
    PatchesApply::ManualApplyFlags() = 0;
  }

  // A patch folder "patches/<name>/" with the patch files `patchNames`, a version file and a tool.
  fs::path PatchFolder(const std::string& name, const Strings& patchNames, int sync = kSync, bool signTool = true)
  {
    // "patches" holds the folders the user chooses from, "Patches" the launcher's command file.
    // They are two folders only where file names are case sensitive.
    const fs::path folder = m_tree / ("patches/" + name);
    for (const std::string& patch : patchNames)
      WriteBytes(folder / patch, "patch " + patch);
    WriteBytes(folder / "game.version", "version of " + name);
    ApplyTest::WriteTool(folder / "DudeVuvodud.exe", sync, signTool);
    return folder;
  }
  // The usual name of a patch folder and of its main patch file.
  static std::string Name(const std::string& from, const std::string& to) { return "kr_patch_" + from + "_" + to + "_.patch"; }
  // Folder and file share one name: from 1.0.1 to 1.0.2 both are "kr_patch_1.0.1_1.0.2_.patch".
  // The underscore before the extension leaves an empty fifth piece, which the name needs to be
  // accepted.
  fs::path Patch(const std::string& from, const std::string& to, int sync = kSync)
  {
    return PatchFolder(Name(from, to), {Name(from, to)}, sync);
  }

  // Scripts one file choice for each tool and one answer for the question. Once the choices are
  // used up, the next file dialog counts as cancelled; that is what ends a run in which every
  // folder is refused.
  bool ApplyManually(const Strings& chosenTools, bool yes, const std::string& param = "kr_patch")
  {
    for (const std::string& tool : chosenTools)
      m_window.m_dialogs.m_files.push_back(tool);
    m_window.m_dialogs.m_yes = yes;
    return Command(CommandCode::PatchesApplyManually, param);
  }
  static std::string ToolIn(const fs::path& folder) { return (folder / "DudeVuvodud.exe").string(); }

  // Leaves out the file dialogs and keeps the rest in the order shown.
  std::vector<Shown> Messages() const
  {
    std::vector<Shown> messages;
    for (const Shown& shown : m_window.m_dialogs.m_shown)
      if (shown.m_kind != "file")
        messages.push_back(shown);
    return messages;
  }
  // Takes the text from the string table, so that rewording a message does not break the tests;
  // only the title is spelled out.
  static Shown Message(uint32_t id, std::initializer_list<std::string_view> values = {})
  {
    return {"message", "Kestrel Realms", Resources::LoadMessage(id, values)};
  }
  Strong<MultiPatch> CommandFile() const { return MultiPatch::ReadFile(m_tree / "Patches/patching.cmd"); }
  // Also empty when there is no readable command file, so a match with a non-empty list proves
  // that the file was written.
  std::vector<std::string> Versions() const
  {
    Strings versions;
    if (Strong<MultiPatch> written = CommandFile())
      for (const MultiPatch::Entry& entry : written->m_patches)
        versions.push_back(entry.m_version);
    return versions;
  }
};

TEST_F(ManualApplyTest, AppliesTheChainOfSiblingFoldersAfterConfirmation)
{
  const fs::path first = Patch("1.0.1", "1.0.2");
  const fs::path second = PatchFolder(Name("1.0.2", "1.0.3"), {Name("1.0.2", "1.0.3"), "kr_patch_1.0.2_1.0.3_1.patch"});
  Patch("1.0.3", "1.0.4");
  Patch("1.0.5", "1.0.6");  // not on the chain
  // Were this file taken for a folder, the chain would go on from 1.0.4 to 1.0.5 and then through
  // the folder above to 1.0.6, all within the announced 1.0.9.
  WriteBytes(m_tree / "patches/kr_patch_1.0.4_1.0.5_.patch", "a file, not a folder");

  ASSERT_TRUE(ApplyManually({ToolIn(first)}, true));

  const Shown dialog{"file", "Файл патча Kestrel Realms (DudeVuvodud.exe)|DudeVuvodud.exe",
                     "Применить патч для версии 1.0.1 вручную"};
  // The question names the end of the whole chain, 1.0.4, not the 1.0.2 of the chosen folder.
  const Shown question{"question", "Kestrel Realms", Resources::LoadMessage(StringId::AskInstallPatches, {"1.0.4"})};
  EXPECT_EQ(m_window.m_dialogs.m_shown, (std::vector<Shown>{dialog, question}));
  EXPECT_EQ(Versions(), (Strings{"1.0.2", "1.0.3", "1.0.4"}));
  Strong<MultiPatch> written = CommandFile();
  ASSERT_TRUE(written);
  EXPECT_EQ(written->m_patches[1].m_gameVersionFile, (second / "game.version").string());
  // The "_1" file is kept because SetUp turned progressive download off.
  EXPECT_EQ(written->m_patches[1].m_patchFiles,
            (Strings{(second / "kr_patch_1.0.2_1.0.3_.patch").string(), (second / "kr_patch_1.0.2_1.0.3_1.patch").string()}));
  EXPECT_EQ(ReadWholeFile(m_tree / "bin/DudeVuvodud.exe"), ReadWholeFile(ToolIn(first)));
  EXPECT_EQ(ReadWholeFile(m_tree / "bin/DudeVuvodud.exe.sig"), ReadWholeFile(ToolIn(first) + ".sig"));
  // The hand-off runs this copy, so it needs the execute permission as well as the right bytes.
  EXPECT_EQ(fs::status(m_tree / "bin/DudeVuvodud.exe").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
  EXPECT_EQ(m_window.m_handoff, std::vector<std::string>{m_tree / "Patches/patching.cmd"});
  EXPECT_EQ(PatchesApply::ManualApplyFlags(), PatchesApply::kManualApply);
  EXPECT_TRUE(PageEvents().empty());
}

TEST_F(ManualApplyTest, EachRefusedFolderShowsItsMessageAndTheDialogOpensAgain)
{
  // In order: a start version other than the installed 1.0.1, a target above the announced 1.0.9,
  // a name with four pieces instead of five, no version file, no signature, and a tool changed
  // after signing.
  const fs::path otherStart = Patch("1.0.0", "1.0.1");
  const fs::path notAnnounced = Patch("1.0.1", "1.1.0");
  const fs::path fourPieces = PatchFolder("four", {"kr_patch_1.0.1_1.0.2.patch"});
  const fs::path noVersionFile = Patch("1.0.1", "1.0.2");
  fs::remove(noVersionFile / "game.version");
  const fs::path unsignedTool = PatchFolder("unsigned", {Name("1.0.1", "1.0.2")}, kSync, false);
  const fs::path tamperedTool = PatchFolder("tampered", {Name("1.0.1", "1.0.2")});
  WriteBytes(ToolIn(tamperedTool), ReadWholeFile(ToolIn(tamperedTool)) + "touch \"$(dirname \"$0\")/evil\"\n");
  // Keeps the changed tool executable, so that only its signature can be what stops it from
  // running.
  fs::permissions(ToolIn(tamperedTool), fs::perms(0755));

  EXPECT_FALSE(ApplyManually({ToolIn(otherStart), ToolIn(notAnnounced), ToolIn(fourPieces), ToolIn(noVersionFile),
                              ToolIn(unsignedTool), ToolIn(tamperedTool)},
                             true));

  EXPECT_EQ(Messages(), (std::vector<Shown>{Message(StringId::MessagePatchForOtherVersion, {"1.0.0", "1.0.1"}),
                                            Message(StringId::MessagePatchNotAnnounced),
                                            Message(StringId::MessagePatchFilesMissing),
                                            Message(StringId::MessagePatchFilesMissing),
                                            Message(StringId::MessagePatchFilesMissing),
                                            Message(StringId::MessagePatchFilesMissing)}));
  // Six refusals with a dialog and a message each, then a seventh dialog that finds no choice
  // left: 6 * 2 + 1 = 13.
  EXPECT_EQ(m_window.m_dialogs.m_shown.size(), 13u) << "seven dialogs, six messages";
  // A tool whose signature does not verify is never run, not even for its version.
  for (const fs::path& folder : {unsignedTool, tamperedTool, notAnnounced}) {
    // The two files catch different runs: "-version" leaves "asked.txt" and exits before the
    // appended line, while a run without it would reach that line and leave "evil".
    EXPECT_FALSE(fs::exists(folder / "asked.txt")) << folder;
    EXPECT_FALSE(fs::exists(folder / "evil")) << folder;
  }
  // A wrong start version does not keep the tool from being asked, whereas the target above the
  // announced version was refused without asking.
  EXPECT_TRUE(fs::exists(otherStart / "asked.txt"));
  EXPECT_FALSE(fs::exists(m_tree / "Patches/patching.cmd"));
  EXPECT_FALSE(fs::exists(m_tree / "bin/DudeVuvodud.exe"));
  EXPECT_TRUE(m_window.m_handoff.empty());
}

TEST_F(ManualApplyTest, NothingAnnouncedRefusesEveryPatch)
{
  // An empty announced version does not mean "no limit": a step to 1.0.2, which 1.0.9 would allow,
  // is now refused.
  PatchServerValues::ServerGameVersion().clear();
  const fs::path first = Patch("1.0.1", "1.0.2");
  EXPECT_FALSE(ApplyManually({ToolIn(first)}, true));
  EXPECT_EQ(Messages(), (std::vector<Shown>{Message(StringId::MessagePatchNotAnnounced)}));
  EXPECT_FALSE(fs::exists(m_tree / "Patches/patching.cmd"));
}

TEST_F(ManualApplyTest, TheChainEndsWhereItStopsFitting)
{
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> next;  // more folders beside the first (1.0.1 -> 1.0.2)
    // Answered by the tools in `next`; the first folder's tool keeps kSync.
    int nextSync;
    Strings applied;
  };
  // In the loop case 1.0.3 leads back to 1.0.2, which was already reached, so the walk stops there
  // instead of circling. In the case after it, 2.0 lies above 1.0.9, so the chain keeps its first
  // two steps.
  const Case cases[] = {
      {"another sync number", {{"1.0.2", "1.0.3"}}, kSync + 1, {"1.0.2"}},
      {"back to a visited version", {{"1.0.2", "1.0.1"}}, kSync, {"1.0.2"}},
      {"a loop after a step", {{"1.0.2", "1.0.3"}, {"1.0.3", "1.0.2"}}, kSync, {"1.0.2", "1.0.3"}},
      {"above the announced version", {{"1.0.2", "1.0.3"}, {"1.0.3", "2.0"}}, kSync, {"1.0.2", "1.0.3"}},
      {"the same sync number to the end", {{"1.0.2", "1.0.3"}, {"1.0.3", "1.0.4"}}, kSync, {"1.0.2", "1.0.3", "1.0.4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Folders of the previous case would be siblings of the new ones and could change the chain,
    // and an old "patching.cmd" could pass for this case's result.
    fs::remove_all(m_tree / "patches");
    fs::remove(m_tree / "Patches/patching.cmd");
    m_window.m_handoff.clear();
    const fs::path first = Patch("1.0.1", "1.0.2");
    for (const auto& [from, to] : c.next)
      Patch(from, to, c.nextSync);
    ASSERT_TRUE(ApplyManually({ToolIn(first)}, true));
    EXPECT_EQ(Versions(), c.applied);
    EXPECT_FALSE(m_window.m_handoff.empty());
  }
}

TEST_F(ManualApplyTest, DecliningChangesNothing)
{
  const fs::path first = Patch("1.0.1", "1.0.2");
  EXPECT_FALSE(ApplyManually({ToolIn(first)}, false));
  // A "no" ends the command at once; the file dialog does not open again as it does after a
  // refused folder.
  EXPECT_EQ(m_window.m_dialogs.m_shown.back().m_kind, "question");
  EXPECT_FALSE(fs::exists(m_tree / "Patches/patching.cmd"));
  EXPECT_FALSE(fs::exists(m_tree / "bin/DudeVuvodud.exe"));
  EXPECT_EQ(PatchesApply::ManualApplyFlags(), 0);
  EXPECT_TRUE(m_window.m_handoff.empty());
}

TEST_F(ManualApplyTest, CancellingTheDialogEndsTheCommand)
{
  EXPECT_FALSE(ApplyManually({}, true));
  // Just the file dialog: cancelling brings up no message.
  EXPECT_EQ(m_window.m_dialogs.m_shown.size(), 1u);
  EXPECT_FALSE(fs::exists(m_tree / "Patches/patching.cmd"));
}

// A progressive installation leaves the "_1" patch files out unless the page says the patches make the full
// version; an entry left with one file is written with "patchFile", one with several with "patchFiles".
TEST_F(ManualApplyTest, TheFullUpdateFlagDecidesTheSkippedFilesAndTheEntryForm)
{
  DownloadFlags::ProgressiveDownload() = true;
  const std::string main = Name("1.0.1", "1.0.2"), skipped = "kr_patch_1.0.1_1.0.2_1.patch";
  // The "_10" file stays in both cases, which shows that a name merely containing "_1" is not
  // skipped.
  const fs::path first = PatchFolder(Name("1.0.1", "1.0.2"), {main, skipped, "kr_patch_1.0.1_1.0.2_10.patch"});
  struct Case {
    const char* param;
    Strings files;
  };
  const Case cases[] = {
      {"kr_patch", {main, "kr_patch_1.0.1_1.0.2_10.patch"}},
      {"kr_patch@isfullupdate", {main, skipped, "kr_patch_1.0.1_1.0.2_10.patch"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.param);
    ASSERT_TRUE(ApplyManually({ToolIn(first)}, true, c.param));
    Strong<MultiPatch> written = CommandFile();
    ASSERT_TRUE(written);
    Strings names;
    for (const std::string& file : written->m_patches.at(0).m_patchFiles)
      names.push_back(fs::path(file).filename().string());
    // Sorted on both sides, since this test is about which files are kept and not about their
    // order.
    std::sort(names.begin(), names.end());
    Strings expected = c.files;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
  }

  // With the "_10" file gone, the parameter alone decides the form: "kr_patch" leaves only the
  // main file, "@isfullupdate" keeps the main and the "_1" file.
  fs::remove(first / "kr_patch_1.0.1_1.0.2_10.patch");
  ASSERT_TRUE(ApplyManually({ToolIn(first)}, true, "kr_patch"));
  const std::string oneFile = ReadWholeFile(m_tree / "Patches/patching.cmd");
  // The closing bracket matters in these searches: "<patchFile" without it would also be found in
  // "<patchFiles>".
  EXPECT_NE(oneFile.find("<patchFile>"), std::string::npos) << oneFile;
  EXPECT_EQ(oneFile.find("<patchFiles>"), std::string::npos) << oneFile;
  ASSERT_TRUE(ApplyManually({ToolIn(first)}, true, "kr_patch@isfullupdate"));
  const std::string twoFiles = ReadWholeFile(m_tree / "Patches/patching.cmd");
  EXPECT_NE(twoFiles.find("<patchFiles>"), std::string::npos) << twoFiles;
  EXPECT_EQ(twoFiles.find("<patchFile>"), std::string::npos) << twoFiles;
}

}  // namespace
