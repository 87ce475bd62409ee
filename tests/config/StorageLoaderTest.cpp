#include "config/GlobalRegistrator.h"
#include "config/GlobalVar.h"
#include "config/StorageLoader.h"
#include "tests/io/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Config::LineError;

const StorageGroup kFileGroup{"loader test file"};
const StorageGroup kOtherGroup{"loader test other"};
constexpr char kBom[] = "\xEF\xBB\xBF";

struct Failure {
  unsigned line;
  LineError error;
  bool operator==(const Failure&) const = default;
};

class StorageLoaderTest : public testing::Test {
protected:
  // Loads `contents` as the file; the failures are collected.
  bool LoadText(std::string_view contents)
  {
    m_failures.clear();
    return m_loader.Load(m_folder.WriteFile("settings.cfg", contents).string(),
                         [this](unsigned line, std::string_view, LineError error) { m_failures.push_back({line, error}); });
  }
  std::string SavedText() { return ReadWholeFile(m_folder / "settings.cfg"); }

  TempFolder m_folder;
  GlobalVar m_text{"ld.text", "", &kFileGroup};
  GlobalVar m_flag{"ld.flag", false, &kFileGroup};
  GlobalVar m_port{"ld.port", 9326, &kFileGroup};
  GlobalVar m_elsewhere{"ld.elsewhere", 1, &kOtherGroup};
  StorageLoader m_loader{&kFileGroup};
  std::vector<Failure> m_failures;
};

struct LineCase {
  const char* line;
  LineError error;
  const char* variable;  // checked when the line applies
  GlobalValue::Type type;
  const char* text;
};

TEST_F(StorageLoaderTest, OneLine)
{
  const LineCase cases[] = {
    {"ld.text = \"ENG\"", LineError::kNone, "ld.text", GlobalValue::kText, "ENG"},
    {"ld.text = ENG", LineError::kNotAValue, nullptr, {}, nullptr},
    {"ld.text = \"no closing quote", LineError::kNone, "ld.text", GlobalValue::kText, "no closing quote"},
    {"ld.text=\"a \"b\" \"  \r", LineError::kNone, "ld.text", GlobalValue::kText, "a \"b\" "},
    {"ld.port = 8080abc", LineError::kNone, "ld.port", GlobalValue::kNumber, "8080"},
    {"ld.port = -0.5", LineError::kNone, "ld.port", GlobalValue::kNumber, "-0.5"},
    {"ld.flag = true", LineError::kNone, "ld.flag", GlobalValue::kNumber, "1"},
    {"ld.flag = TRUE", LineError::kNotAValue, nullptr, {}, nullptr},
    {"ld.port =", LineError::kNotAValue, nullptr, {}, nullptr},
    {"= 5", LineError::kEmptyName, nullptr, {}, nullptr},
    {"\t; comment", LineError::kNone, nullptr, {}, nullptr},
    {"# comment", LineError::kNone, nullptr, {}, nullptr},
    {"\xEF\xBB\xBFld.port = 5", LineError::kNone, "ld.port", GlobalValue::kNumber, "5"},
    {"ld.text = \"\xC3\x28\"", LineError::kInvalidUtf8, nullptr, {}, nullptr},
    {"ld.port", LineError::kVariableAsCommand, nullptr, {}, nullptr},
    {"ld.port 5", LineError::kVariableAsCommand, nullptr, {}, nullptr},
    {"ld.nosuchcommand a b", LineError::kUnknownCommand, nullptr, {}, nullptr},
    {"noalias = 1", LineError::kNameTaken, nullptr, {}, nullptr},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.line);
    m_text.Set("before");
    EXPECT_EQ(LoadText(std::string(c.line) + "\r\n"), c.error == LineError::kNone);
    if (c.error != LineError::kNone) {
      EXPECT_EQ(m_failures, (std::vector<Failure>{{1, c.error}}));
      EXPECT_EQ(m_text.GetString(), "before");
    } else if (c.variable) {
      const GlobalValue value = GlobalRegistrator::Instance().GetValue(c.variable);
      EXPECT_EQ(value.GetType(), c.type);
      EXPECT_EQ(value.AsString(), c.text);
    }
  }
}

TEST_F(StorageLoaderTest, MalformedLinesAreSkippedAndTheRestApplies)
{
  EXPECT_FALSE(LoadText("ld.port = abc\nld.text = \"x\"\n\xFF\xFE\nld.flag = true"));
  EXPECT_EQ(m_failures, (std::vector<Failure>{{1, LineError::kNotAValue}, {3, LineError::kInvalidUtf8}}));
  EXPECT_EQ(m_text.GetString(), "x");
  EXPECT_TRUE(m_flag.GetBool());
  EXPECT_EQ(m_port.GetInt(), 9326);
}

TEST_F(StorageLoaderTest, MissingOrEmptyFileChangesNothing)
{
  EXPECT_FALSE(m_loader.Load((m_folder / "absent.cfg").string()));
  EXPECT_FALSE(LoadText(""));
  EXPECT_EQ(m_port.GetInt(), 9326);
  EXPECT_TRUE(m_failures.empty());
}

TEST_F(StorageLoaderTest, SavingMakesTheMissingFoldersOfTheFile)
{
  // A new installation has no "Personal/" yet: the first save makes it.
  const std::string path = (m_folder / "game/Personal/Global.cfg").string();
  EXPECT_FALSE(m_loader.Load(path));
  m_port.Set(7);
  ASSERT_TRUE(m_loader.Save());
  ASSERT_TRUE(m_loader.Load(path));
  EXPECT_EQ(m_port.GetInt(), 7);
}

TEST_F(StorageLoaderTest, OverLongLineComesInPiecesCutBetweenCharacters)
{
  // 40 000 two-byte characters after 12 bytes: the cut at 65 535 bytes would fall inside one.
  std::string value = "x";
  for (int i = 0; i < 40000; ++i)
    value += "\xC3\xA9";
  EXPECT_FALSE(LoadText("ld.text = \"" + value + "\"\r\nld.port = 7\r\n"));
  // The second piece of line 1 is no statement; line 2 still applies.
  EXPECT_EQ(m_failures, (std::vector<Failure>{{1, LineError::kUnknownCommand}}));
  const std::string& text = m_text.GetString();
  EXPECT_EQ(text.size() + 11, Config::kMaxLineBytes - 1);
  EXPECT_EQ(text, value.substr(0, text.size()));
  EXPECT_EQ(m_port.GetInt(), 7);
}

TEST_F(StorageLoaderTest, AliasesExpandOnce)
{
  GlobalRegistrator& registry = GlobalRegistrator::Instance();
  EXPECT_TRUE(LoadText("alias ld.setPort = ld.port = 5\n"
                       "ld.setPort\n"
                       "alias ld.forget = noalias\n"
                       "ld.forget ld.setPort\n"));
  EXPECT_EQ(m_port.GetInt(), 5);
  EXPECT_FALSE(registry.HasAlias("ld.setPort"));
  EXPECT_TRUE(registry.HasAlias("ld.forget"));

  // An alias naming itself runs once and then finds no command.
  EXPECT_FALSE(LoadText("alias ld.loop = ld.loop\nld.loop\nnoalias ld.loop\nnoalias ld.forget\n"));
  EXPECT_EQ(m_failures, (std::vector<Failure>{{2, LineError::kUnknownCommand}}));
  EXPECT_FALSE(registry.HasAlias("ld.loop"));
}

TEST_F(StorageLoaderTest, SavingWritesSortedAssignmentsOnly)
{
  GlobalVar unstored{"ld.zzz.empty", GlobalValue(), &kFileGroup};
  ASSERT_FALSE(LoadText("; comment\n"
                        "ld.text = \"x\"\n"
                        "ld.fromFile = 2.5\n"
                        "ld.elsewhere = 3\n"
                        "alias ld.a = ld.b\n"
                        "noalias ld.a\n"
                        "ld.broken\n"));
  m_flag.Set(true);
  EXPECT_EQ(m_elsewhere.GetInt(), 3);
  EXPECT_TRUE(GlobalRegistrator::Instance().IsFileCreated("ld.fromFile"));
  ASSERT_TRUE(m_loader.Save());
  EXPECT_EQ(SavedText(), std::string(kBom) +
                           "ld.flag = 1\r\n"
                           "ld.fromFile = 2.5\r\n"
                           "ld.port = 9326\r\n"
                           "ld.text = \"x\"\r\n");

  // One value, one line: a line break cannot smuggle in another assignment.
  m_text.Set("line one\nld.port = 1");
  ASSERT_TRUE(m_loader.Save());
  EXPECT_TRUE(m_loader.Load((m_folder / "settings.cfg").string()));
  EXPECT_EQ(m_text.GetString(), "line one ld.port = 1");
  EXPECT_EQ(m_port.GetInt(), 9326);
}

TEST_F(StorageLoaderTest, LoadFromMemoryWaitsForTheFile)
{
  const std::string lines = "ld.port = 11\n";
  EXPECT_FALSE(m_loader.LoadFromMemory(lines.data(), lines.size()));
  EXPECT_EQ(m_port.GetInt(), 9326);
  m_loader.Load((m_folder / "absent.cfg").string());
  EXPECT_TRUE(m_loader.LoadFromMemory(lines.data(), lines.size()));
  EXPECT_EQ(m_port.GetInt(), 11);
}

TEST_F(StorageLoaderTest, SaveReplacesTheFileAndKeepsItsModeAndLink)
{
  const fs::path real = m_folder / "real.cfg";
  const fs::path link = m_folder / "settings.cfg";
  m_folder.WriteFile("real.cfg", "ld.port = 1\n");
  fs::create_symlink(real, link);
  ::chmod(real.c_str(), 0640);
  m_loader.Load(link.string());
  ASSERT_TRUE(m_loader.Save());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadWholeFile(real).substr(0, 3), kBom);
  struct stat info;
  ASSERT_EQ(::stat(real.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

std::vector<std::string> FolderEntries(const fs::path& folder)
{
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  return names;
}

// The process may write files of at most `bytes` bytes while it lives: the kernel then fails writes
// beyond, as on a full disk (also for root, unlike a read-only folder).
class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t bytes)
  {
    ::getrlimit(RLIMIT_FSIZE, &m_saved);
    m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = m_saved;
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit()
  {
    ::setrlimit(RLIMIT_FSIZE, &m_saved);
    std::signal(SIGXFSZ, m_savedHandler);
  }

private:
  rlimit m_saved;
  void (*m_savedHandler)(int);
};

TEST_F(StorageLoaderTest, SaveThatCannotCompleteLeavesTheOldFile)
{
  const std::string old = "ld.port = 1\n; the user's own file\n";
  LoadText(old);
  m_text.Set(std::string(4096, 'x'));
  {
    FileSizeLimit limit(1024);
    EXPECT_FALSE(m_loader.Save());
  }
  EXPECT_EQ(SavedText(), old);
  EXPECT_EQ(FolderEntries(m_folder.Path()), std::vector<std::string>{"settings.cfg"});

  // A folder in the way of the file: the rename fails.
  StorageLoader blocked(&kFileGroup);
  fs::create_directory(m_folder / "folder.cfg");
  blocked.Load((m_folder / "folder.cfg").string());
  EXPECT_FALSE(blocked.Save());
  EXPECT_TRUE(fs::is_empty(m_folder / "folder.cfg"));
  EXPECT_EQ(FolderEntries(m_folder.Path()).size(), 2u);

  // A file where the folder would be made: nothing is written.
  StorageLoader nowhere(&kFileGroup);
  m_folder.WriteFile("blocked", "a file");
  nowhere.Load((m_folder / "blocked" / "settings.cfg").string());
  EXPECT_FALSE(nowhere.Save());
  EXPECT_EQ(ReadWholeFile(m_folder / "blocked"), "a file");
}

}  // namespace
