#include "documents/GlobalOverrideDocument.h"
#include "documents/MultiPatch.h"
#include "documents/PatchServerDocuments.h"
#include "xml/XmlDocument.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using testing::HasSubstr;
namespace fs = std::filesystem;

class TempFolder {
public:
  TempFolder()
  {
    char pattern[] = "/tmp/kr_documents_XXXXXX";
    m_path = ::mkdtemp(pattern);
  }
  ~TempFolder() { fs::remove_all(m_path); }
  fs::path operator/(const char* name) const { return m_path / name; }

private:
  fs::path m_path;
};

std::string ReadAll(const fs::path& file)
{
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Tricky text for every string field: markup characters, both quotes, a character reference that is not
// one the reader decodes, UTF-8.
const std::string kOdd = "a&b <c> \"d\" 'e' &#x414; \xD0\x96";

PatchesTree SampleTree()
{
  PatchesTree tree;
  tree.m_ripTorrentFile = "rip/Full.torrent";
  tree.m_versionFile = "game.version";
  tree.m_repairInstallerFile = kOdd;
  tree.m_oldVersionNumber = "1.0.0";
  tree.m_versions = {
      {"1.0.1", false, {{false, 1, 10, "1.0.2", "p/1.0.1_1.0.2.torrent"}, {true, 2, 3, "1.0.3", "beaten.torrent"}}},
      {"1.0.2", true, {{false, 1, 5, "1.0.3", "p/1.0.2_1.0.3.torrent"}}},
      {"1.0.3", false, {}},
  };
  return tree;
}

GOverride::OverrideDocument SampleOverride()
{
  GOverride::OverrideDocument document;
  document.m_version = "1.0";
  document.m_settings = {{"sound_volume", GOverride::Item::kNumber, {{30, "0.5"}, {100, "1"}}}};
  document.m_hardSettings = {{"server", GOverride::Item::kText, {{0, kOdd}}}};
  document.m_softSettings = {{"odd", 7, {}}};
  return document;
}

Strong<MultiPatch> SampleMultiPatch()
{
  Strong<MultiPatch> patch = MakeStrong<MultiPatch>();
  patch->m_patches = {
      {"1.0.2", "Patches/a/game.version", {"Patches/a/kr_main_1.0.1_1.0.2_1.patch"}},
      {"1.0.3", "Patches/b/game.version", {"Patches/b/x_1.patch", "Patches/b/y_2.patch"}},
  };
  return patch;
}

TEST(Documents, CurrentVersionRoundTrip)
{
  CurrentVersion written{"1.2.3", "", kOdd};
  std::string document = Xml::WriteDocument(written);
  EXPECT_EQ(document,
            "<?xml version=\"1.0\" ?>\r\n"
            "<Base>\r\n"
            "\t<gameVersion>1.2.3</gameVersion>\r\n"
            "\t<prepatchVersion />\r\n"
            "\t<launcherVersion>a&amp;b &lt;c&gt; &quot;d&quot; &apos;e&apos; &amp;#x414; \xD0\x96</launcherVersion>\r\n"
            "</Base>\r\n");
  CurrentVersion read{"old", "old", "old"};
  ASSERT_TRUE(Xml::ReadDocument(document, read));
  EXPECT_EQ(read, written);
}

TEST(Documents, PatchesTreeRoundTrip)
{
  PatchesTree written = SampleTree();
  std::string document = Xml::WriteDocument(written);
  EXPECT_THAT(document, HasSubstr("\t<versions>\r\n"
                                  "\t\t<Item>\r\n"
                                  "\t\t\t<versionNumber>1.0.1</versionNumber>\r\n"
                                  "\t\t\t<isCritical>false</isCritical>\r\n"
                                  "\t\t\t<updates>\r\n"
                                  "\t\t\t\t<Item>\r\n"
                                  "\t\t\t\t\t<beaten>false</beaten>\r\n"
                                  "\t\t\t\t\t<dudeVuvodudID>1</dudeVuvodudID>\r\n"
                                  "\t\t\t\t\t<weight>10</weight>\r\n"
                                  "\t\t\t\t\t<patchedTo>1.0.2</patchedTo>\r\n"
                                  "\t\t\t\t\t<torrentFile>p/1.0.1_1.0.2.torrent</torrentFile>\r\n"
                                  "\t\t\t\t</Item>\r\n"));
  PatchesTree read;
  ASSERT_TRUE(Xml::ReadDocument(document, read));
  EXPECT_EQ(read, written);
}

TEST(Documents, OlderDocumentsWithFewerFieldsReadCleanly)
{
  PatchesTree read;
  ASSERT_TRUE(Xml::ReadDocument("<PatchesTree><versions><Item><versionNumber>2</versionNumber>"
                                "<updates><Item patchedTo='3' weight='4'/></updates></Item></versions>"
                                "</PatchesTree>",
                                read));
  ASSERT_EQ(read.m_versions.size(), 1u);
  EXPECT_EQ(read.m_versions[0].m_versionNumber, "2");
  ASSERT_EQ(read.m_versions[0].m_updates.size(), 1u);
  const PatchesTree::UpdateItem& update = read.m_versions[0].m_updates[0];
  EXPECT_EQ(update.m_weight, 4);  // scalar fields are also found as attributes
  EXPECT_EQ(update.m_patchedTo, "");  // strings are chunks only
  EXPECT_FALSE(update.m_beaten);
}

TEST(Documents, GlobalOverrideRoundTripAndVersionRule)
{
  GOverride::OverrideDocument written = SampleOverride();
  std::string document = Xml::WriteDocument(written);
  EXPECT_THAT(document, HasSubstr("\t<hard_settings>\r\n"
                                  "\t\t<Item>\r\n"
                                  "\t\t\t<name>server</name>\r\n"
                                  "\t\t\t<type>2</type>\r\n"
                                  "\t\t\t<values>\r\n"
                                  "\t\t\t\t<Item>\r\n"
                                  "\t\t\t\t\t<max_percent>0</max_percent>\r\n"));
  GOverride::OverrideDocument read;
  ASSERT_TRUE(read.Read(document));
  EXPECT_EQ(read, written);

  written.m_version = "2.0";
  ASSERT_TRUE(read.Read(Xml::WriteDocument(written)));
  EXPECT_EQ(read.m_version, "2.0");
  EXPECT_TRUE(read.m_settings.empty() && read.m_hardSettings.empty() && read.m_softSettings.empty());

  // An entry without max_percent keeps the default of 100.
  ASSERT_TRUE(read.Read("<Base><version>1.0</version><settings><Item><name>k</name><values>"
                        "<Item><value>v</value></Item></values></Item></settings></Base>"));
  ASSERT_EQ(read.m_settings.size(), 1u);
  EXPECT_EQ(read.m_settings[0].m_values.at(0).m_maxPercent, 100);
}

TEST(Documents, MultiPatchUsesPatchFileForASingleFile)
{
  Strong<MultiPatch> written = SampleMultiPatch();
  std::string document = written->Write();
  EXPECT_EQ(document,
            "<?xml version=\"1.0\" ?>\r\n"
            "<Base>\r\n"
            "\t<format>multi</format>\r\n"
            "\t<patches>\r\n"
            "\t\t<Item>\r\n"
            "\t\t\t<version>1.0.2</version>\r\n"
            "\t\t\t<gameVersionFile>Patches/a/game.version</gameVersionFile>\r\n"
            "\t\t\t<patchFile>Patches/a/kr_main_1.0.1_1.0.2_1.patch</patchFile>\r\n"
            "\t\t</Item>\r\n"
            "\t\t<Item>\r\n"
            "\t\t\t<version>1.0.3</version>\r\n"
            "\t\t\t<gameVersionFile>Patches/b/game.version</gameVersionFile>\r\n"
            "\t\t\t<patchFiles>\r\n"
            "\t\t\t\t<Item>Patches/b/x_1.patch</Item>\r\n"
            "\t\t\t\t<Item>Patches/b/y_2.patch</Item>\r\n"
            "\t\t\t</patchFiles>\r\n"
            "\t\t</Item>\r\n"
            "\t</patches>\r\n"
            "</Base>\r\n");
  Strong<MultiPatch> read = MultiPatch::Read(document);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->m_patches, written->m_patches);
}

TEST(Documents, MultiPatchFallsBackToPatchFilesWhenPatchFileIsEmpty)
{
  Strong<MultiPatch> read = MultiPatch::Read(
      "<Base><format>multi</format><patches><Item><version>2</version><patchFile />"
      "<patchFiles><Item>a.patch</Item><Item>b.patch</Item></patchFiles></Item></patches></Base>");
  ASSERT_TRUE(read);
  ASSERT_EQ(read->m_patches.size(), 1u);
  EXPECT_THAT(read->m_patches[0].m_patchFiles, testing::ElementsAre("a.patch", "b.patch"));
}

TEST(Documents, MultiPatchReadsTheOlderTextForm)
{
  Strong<MultiPatch> read =
      MultiPatch::Read("  -apply \"C:\\Game\\Patches\\kr_1.0.1_1.0.2.patch\" \"Patches/x/Game.Version\" "
                       "\"\" \"Patches/x/kr_1.0.2_1.0.3.patch\" \"unfinished");
  ASSERT_TRUE(read);
  ASSERT_EQ(read->m_patches.size(), 1u);
  const MultiPatch::Entry& entry = read->m_patches[0];
  EXPECT_EQ(entry.m_gameVersionFile, "Patches/x/Game.Version");
  EXPECT_THAT(entry.m_patchFiles,
              testing::ElementsAre("C:\\Game\\Patches\\kr_1.0.1_1.0.2.patch", "Patches/x/kr_1.0.2_1.0.3.patch"));
  EXPECT_EQ(entry.m_version, "kr_1.0.2_1.0.3.patch");
}

TEST(Documents, MultiPatchRejectsWhatIsNoDescription)
{
  const char* documents[] = {
      "",
      "not xml",
      "<Base><format>multi</format><patches /></Base>",
      "<Base><format>single</format><patches><Item><version>1</version></Item></patches></Base>",
      "<Base><patches><Item><version>1</version></Item></patches></Base>",
      "<Base><format>multi</format><patches><Item>",
  };
  for (const char* document : documents) {
    testing::internal::CaptureStdout();
    EXPECT_FALSE(MultiPatch::Read(document)) << document;
    testing::internal::GetCapturedStdout();
  }
}

TEST(Documents, MalformedDocumentsAreRejectedWithTheReason)
{
  for (const char* document : {"<Base><gameVersion>1</Base>", "<Base", "<<>>", "\xEF\xBB\xBF"}) {
    CurrentVersion read{"keep", "keep", "keep"};
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Xml::ReadDocument(document, read)) << document;
    std::string reports = testing::internal::GetCapturedStdout();
    EXPECT_THAT(reports, HasSubstr("XMLChunkSaver:")) << document;
    EXPECT_THAT(reports, HasSubstr("Can't find root node")) << document;
    EXPECT_EQ(read, (CurrentVersion{"keep", "keep", "keep"}));
  }
}

TEST(Documents, FilesRoundTripAndAreWellFormedForXmllint)
{
  TempFolder folder;
  fs::path tree = folder / "server/PatchesHistory.xdb";
  fs::path version = folder / "server/CurrentVersion.xdb";
  fs::path global = folder / "server/GlobalCFG.xdb";
  fs::path command = folder / "Patches/patching.cmd";

  ASSERT_TRUE(Xml::WriteDocumentFile(tree, SampleTree()));
  ASSERT_TRUE(Xml::WriteDocumentFile(version, CurrentVersion{"1.0.3", "1.1.0", kOdd}));
  ASSERT_TRUE(Xml::WriteDocumentFile(global, SampleOverride()));
  ASSERT_TRUE(SampleMultiPatch()->WriteFile(command));

  PatchesTree readTree;
  ASSERT_TRUE(Xml::ReadDocumentFile(tree, readTree));
  EXPECT_EQ(readTree, SampleTree());
  Strong<MultiPatch> readCommand = MultiPatch::ReadFile(command);
  ASSERT_TRUE(readCommand);
  EXPECT_EQ(readCommand->m_patches, SampleMultiPatch()->m_patches);
  EXPECT_EQ(ReadAll(command), SampleMultiPatch()->Write());  // the file holds exactly the document

  // A shorter document replaces a longer one completely.
  ASSERT_TRUE(Xml::WriteDocumentFile(tree, PatchesTree{}));
  EXPECT_EQ(ReadAll(tree), Xml::WriteDocument(PatchesTree{}));

  for (const fs::path& file : {tree, version, global, command}) {
    std::string check = "xmllint --noout '" + file.string() + "' 2>&1";
    EXPECT_EQ(std::system(check.c_str()), 0) << file;
  }
  EXPECT_FALSE(MultiPatch::ReadFile(folder / "missing.cmd"));
}

}  // namespace
