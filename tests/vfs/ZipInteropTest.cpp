// Packs made by Info-ZIP's zip and Python's zipfile are read by ZipArchive and CWinVFS; packs the project
// writes (the library and krtool) pass unzip -t and Python's own check. Runs the real tools.
#include "nstl/StrProc.h"
#include "tests/io/TempFolder.h"
#include "vfs/WinVFS.h"
#include "vfs/ZipFormat.h"
#include "vfs/ZipWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

namespace {

namespace fs = std::filesystem;

// Result of one shell command; code is -1 if the shell did not exit normally.
struct Outcome {
  int code;
  std::string out;
  std::string err;
};

// Keeps one set of files in memory and the same set under src. A pack made from src by any tool
// can then be compared with m_files.
class ZipInteropTest : public testing::Test {
protected:
  // The set covers what packers treat differently: repetitive text, bytes that do not compress, an
  // empty file, a name with spaces and a UTF-8 name.
  void SetUp() override
  {
    std::string text;
    for (int i = 0; i < 5000; ++i)
      text += "line " + std::to_string(i) + " of a page\n";
    std::string binary;
    uint32_t state = 99;
    for (int i = 0; i < 70000; ++i) {
      // A linear congruential generator that wraps at 32 bits. The fixed seed gives the same bytes
      // in each run, and the top byte is used because the low bits of such a generator repeat
      // after short periods.
      state = state * 1103515245 + 12345;
      binary += char(state >> 24);
    }
    m_files = {{"Launcher/res/launcher.htm", text},
               {"Launcher/res/img/logo.png", binary},
               {"HTMLResources/js/app.js", "var x = 1;\n"},
               {"HTMLResources/empty.txt", ""},
               {"name with spaces.txt", "spaces"},
               {"Ünïcode/fïle.txt", "utf-8 name"}};
    for (const auto& [name, content] : m_files) {
      fs::create_directories((m_folder / "src" / name).parent_path());
      m_folder.WriteFile("src/" + name, content);
    }
  }

  // Runs `command` in the test folder.
  Outcome Run(const std::string& command)
  {
    // The parentheses make the redirections cover the whole command, including both sides of a
    // pipe or &&, and keep its cd inside. Each run overwrites out and err, so their text is read
    // back at once.
    const std::string full = "cd '" + m_folder.Path().string() + "' && (" + command + ") >'" +
                             (m_folder / "out").string() + "' 2>'" + (m_folder / "err").string() + "'";
    // For a pipeline the shell reports the status of the last command. After "zip ... | cat" it is
    // therefore reading the pack back that shows zip did its work.
    const int status = std::system(full.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadWholeFile(m_folder / "out"), ReadWholeFile(m_folder / "err")};
  }

  // Every non-empty file reads back through a file system over the pack; the empty one is not indexed.
  void ExpectPackServesTheFiles(const std::string& pack)
  {
    // The root is empty, so nothing on disk can stand in for a member that the pack fails to
    // provide.
    const std::string root = (m_folder / "emptyroot").string() + "/";
    fs::create_directories(root);
    Strong<NVFS::CWinVFS> vfs = MakeStrong<NVFS::CWinVFS>(root);
    ASSERT_TRUE(vfs->AddPack(StrProc::AnsiToWide((m_folder / pack).string()), 0)) << pack;
    for (const auto& [name, content] : m_files) {
      Strong<CDataStream> stream = vfs->OpenFile(name);
      if (content.empty()) {
        EXPECT_FALSE(stream) << pack << ": " << name;
        continue;
      }
      ASSERT_TRUE(stream) << pack << ": " << name;
      EXPECT_EQ(std::string(stream->GetBuffer(), stream->GetSize()), content) << pack << ": " << name;
    }
  }

  // Whether the pack's first local header announces a data descriptor.
  bool FirstMemberUsesDataDescriptor(const std::string& pack)
  {
    const std::string bytes = ReadWholeFile(m_folder / pack);
    // Bit 3 of the flags, value 8, says that sizes follow the data. The length check comes first,
    // so the two flag bytes are read only if present.
    return bytes.size() > 8 && (NVFS::Zip::Read16(bytes.data() + NVFS::Zip::kLocalFlags) & 8) != 0;
  }

  TempFolder m_folder;
  // Name to content, ordered by name. The number of entries, 6, is also the member count expected
  // of packs made by the project.
  std::map<std::string, std::string> m_files;
};

// zip -r also writes entries for the folders themselves, so these packs show that such entries do
// not disturb the lookup of files.
TEST_F(ZipInteropTest, ReadsPacksMadeByInfoZip)
{
  for (const char* level : {"-0", "-1", "-9"}) {
    const std::string pack = std::string("infozip") + level + ".zip";
    ASSERT_EQ(Run(std::string("cd src && zip -q -r ") + level + " ../" + pack + " .").code, 0);
    ExpectPackServesTheFiles(pack);
  }
  // Written to a pipe, zip cannot seek back: sizes follow the data.
  ASSERT_EQ(Run("cd src && zip -q -r - . | cat > ../streamed.zip").code, 0);
  // Confirms that the pack has the form under test; without descriptors the read below would pass
  // without covering them.
  EXPECT_TRUE(FirstMemberUsesDataDescriptor("streamed.zip"));
  ExpectPackServesTheFiles("streamed.zip");
}

TEST_F(ZipInteropTest, ReadsPacksMadeByPythonZipfile)
{
  // Walks the source in sorted order and stores paths relative to it, so member names equal the
  // keys of m_files. A target of "-" sends the pack to standard output.
  m_folder.WriteFile("pack.py", R"(import os, sys, zipfile
source, mode, target = sys.argv[1], sys.argv[2], sys.argv[3]
method = zipfile.ZIP_STORED if mode == "stored" else zipfile.ZIP_DEFLATED
output = sys.stdout.buffer if target == "-" else target
with zipfile.ZipFile(output, "w", method) as pack:
    for folder, _, names in sorted(os.walk(source)):
        for name in sorted(names):
            path = os.path.join(folder, name)
            pack.write(path, os.path.relpath(path, source))
)");
  for (const char* mode : {"stored", "deflated"}) {
    const std::string pack = std::string("python-") + mode + ".zip";
    ASSERT_EQ(Run(std::string("python3 pack.py src ") + mode + " " + pack).code, 0);
    ExpectPackServesTheFiles(pack);
    // To a pipe (not seekable) zipfile writes data descriptors.
    const std::string streamed = std::string("python-streamed-") + mode + ".zip";
    const Outcome made = Run(std::string("python3 pack.py src ") + mode + " - | cat > " + streamed);
    ASSERT_EQ(made.code, 0) << made.err;
    EXPECT_TRUE(FirstMemberUsesDataDescriptor(streamed));
    ExpectPackServesTheFiles(streamed);
  }
}

TEST_F(ZipInteropTest, ProjectPacksPassUnzipAndPython)
{
  for (NVFS::PackMethod method : {NVFS::PackMethod::kStore, NVFS::PackMethod::kDeflate}) {
    const std::string pack = method == NVFS::PackMethod::kStore ? "stored.zip" : "deflated.zip";
    std::string error;
    size_t members = 0;
    ASSERT_TRUE(NVFS::PackFolder(m_folder / "src", m_folder / pack, method, &error, &members)) << error;
    // The empty file counts as a member here, though the file system does not index it.
    EXPECT_EQ(members, m_files.size());
    const Outcome tested = Run("unzip -t " + pack);
    EXPECT_EQ(tested.code, 0) << tested.out << tested.err;
    EXPECT_NE(tested.out.find("No errors detected"), std::string::npos) << tested.out;
    // testzip returns None only if every member reads back with the right checksum; otherwise the
    // assert ends Python with a non-zero code. The printed count shows that no member was lost.
    const Outcome checked = Run("python3 -c \"import zipfile,sys; z=zipfile.ZipFile(sys.argv[1]); "
                                "assert z.testzip() is None; print(len(z.namelist()))\" " + pack);
    EXPECT_EQ(checked.code, 0) << checked.err;
    EXPECT_EQ(checked.out, std::to_string(m_files.size()) + "\n");
    // Each pack is unpacked into its own folder, such as x-stored.zip, so files from one method
    // cannot hide gaps in the other.
    ASSERT_EQ(Run("mkdir -p x-" + pack + " && cd x-" + pack + " && unzip -q ../" + pack).code, 0);
    for (const auto& [name, content] : m_files)
      EXPECT_EQ(ReadWholeFile(m_folder / ("x-" + pack) / name), content) << name;
    ExpectPackServesTheFiles(pack);
  }
  // Deflate only where it pays: the random bytes stay stored.
  const std::string listing = Run("unzip -v deflated.zip").out;
  EXPECT_NE(listing.find("Stored"), std::string::npos);
  // unzip -v prints Defl:X for members deflated at the maximum setting.
  EXPECT_NE(listing.find("Defl:X"), std::string::npos) << listing;
}

TEST_F(ZipInteropTest, KrtoolPacksListsAndCats)
{
  const std::string krtool = KRTOOL_PATH;
  ASSERT_EQ(Run(krtool + " pack src tool.zip").code, 0);
  EXPECT_EQ(Run("unzip -t tool.zip").code, 0);
  ASSERT_EQ(Run(krtool + " pack src tool-stored.zip --store").code, 0);
  // grep -c counts lines and unzip -v prints one per member, so all six, including the
  // compressible text, must be stored.
  EXPECT_EQ(Run("unzip -v tool-stored.zip | grep -c Stored").out, std::to_string(m_files.size()) + "\n");

  const Outcome listed = Run(krtool + " ls tool.zip");
  EXPECT_EQ(listed.code, 0);
  EXPECT_NE(listed.out.find("deflated      "), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("Launcher/res/launcher.htm\n"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("         0          0  "), std::string::npos) << listed.out;  // the empty file

  const Outcome cat = Run(krtool + " cat tool.zip Launcher/res/img/logo.png");
  EXPECT_EQ(cat.code, 0);
  EXPECT_EQ(cat.out, m_files["Launcher/res/img/logo.png"]);
  ASSERT_EQ(Run("cd src && zip -q -r ../infozip.zip .").code, 0);
  // Reads a pack that krtool did not write, by a UTF-8 name that has to match byte for byte.
  EXPECT_EQ(Run(krtool + " cat infozip.zip 'Ünïcode/fïle.txt'").out, "utf-8 name");

  // The comment is added to a copy, so tool.zip stays readable for the other cases. zip -z takes
  // the comment from standard input.
  m_folder.WriteFile("commented.zip", ReadWholeFile(m_folder / "tool.zip"));
  ASSERT_EQ(Run("echo a comment | zip -q -z commented.zip").code, 0);
  // Exit code 1 means the command was understood but could not be carried out; 2 means the command
  // line itself was wrong.
  const struct {
    std::string command;
    int code;
    const char* error;
  } failures[] = {
    {krtool + " ls commented.zip", 1, "commented.zip rejected: Processing archive commented.zip: Can't recognize zip dir header"},
    {krtool + " cat commented.zip app.js", 1, "rejected: Processing archive commented.zip: Can't recognize zip dir header"},
    {krtool + " cat tool.zip HTMLResources/js/missing.js", 1, "no member named HTMLResources/js/missing.js in tool.zip"},
    {krtool + " ls nothing.zip", 1, "cannot open nothing.zip"},
    {krtool + " pack nothing out.zip", 1, "nothing is not a folder"},
    {krtool + " pack src", 2, "pack needs DIR PACK"},
    {krtool + " pack src x.zip --fast", 2, "unknown option --fast"},
  };
  for (const auto& f : failures) {
    const Outcome outcome = Run(f.command);
    EXPECT_EQ(outcome.code, f.code) << f.command;
    EXPECT_NE(outcome.err.find(f.error), std::string::npos) << f.command << "\n" << outcome.err;
  }
  EXPECT_EQ(Run(krtool + " cat commented.zip app.js").out, "");  // diagnostics go to standard error
  // Packing a folder that does not exist must not leave an output file behind.
  EXPECT_FALSE(fs::exists(m_folder / "out.zip"));
}

}  // namespace

namespace {

// kr_pack_archive packed this test's own folder at build time.
TEST(PackArchive, BuildPackHoldsEveryFileStored)
{
  Strong<NVFS::ZipArchive> archive = MakeStrong<NVFS::ZipArchive>(std::filesystem::path(PACKED_FOLDER_PACK));
  ASSERT_EQ(archive->GetRejection(), "");
  size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(PACKED_FOLDER)) {
    // Folders are walked but not counted, so the total below expects no member for them.
    if (!entry.is_regular_file())
      continue;
    ++files;
    // Member names are relative and use forward slashes, which generic_string gives on any
    // platform.
    const std::string name = entry.path().lexically_relative(PACKED_FOLDER).generic_string();
    const int index = archive->FindMember(name);
    ASSERT_GE(index, 0) << name;
    EXPECT_EQ(archive->GetMember(index).method, NVFS::Zip::kMethodStored) << name;
    Strong<CDataStream> content = archive->OpenMember(index);
    ASSERT_TRUE(content) << name;
    EXPECT_EQ(std::string(content->GetBuffer(), content->GetSize()), ReadWholeFile(entry.path())) << name;
  }
  // Each file was found above under its own name, so equal counts rule out extra members.
  EXPECT_EQ(size_t(archive->GetMemberCount()), files);
}

}  // namespace
