// Runs the real krtool binary: doc make from JSON, doc show back, and what it does with bad input.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

struct Outcome {
  int exitCode = -1;  // -1: killed by a signal
  std::string out;
  std::string err;
};

std::string ReadText(const fs::path& path)
{
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

class KrtoolDocTest : public testing::Test {
protected:
  void SetUp() override
  {
    char pattern[] = "/tmp/krtool_doc.XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    m_dir = pattern;
  }
  void TearDown() override { fs::remove_all(m_dir); }

  fs::path Path(const std::string& name) const { return m_dir / name; }
  void Write(const std::string& name, const std::string& text) const
  {
    std::ofstream(Path(name), std::ios::binary) << text;
  }

  // `arguments` are the words after "krtool doc", separated by spaces (the test's paths hold none).
  Outcome Run(const std::string& arguments) const
  {
    std::string command = std::string(KRTOOL_PATH) + " doc " + arguments + " >" + Path("out.txt").string() +
                          " 2>" + Path("err.txt").string() + " </dev/null";
    int status = std::system(command.c_str());
    Outcome outcome;
    if (WIFEXITED(status))
      outcome.exitCode = WEXITSTATUS(status);
    outcome.out = ReadText(Path("out.txt"));
    outcome.err = ReadText(Path("err.txt"));
    return outcome;
  }

  fs::path m_dir;
};

TEST_F(KrtoolDocTest, MakeThenShowGivesTheSameJson)
{
  struct Case {
    const char* type;
    const char* json;
  } cases[] = {
      {"CurrentVersion", R"({"gameVersion":"1.0.3","prepatchVersion":"","launcherVersion":"<&\"'>"})"},
      {"PatchesTree", R"({"ripTorrentFile":"r","versionFile":"v","repairInstallerFile":"","oldVersionNumber":"1",
        "versions":[{"versionNumber":"1.0.1","isCritical":true,"updates":[{"beaten":false,"dudeVuvodudID":-1,
        "weight":2147483647,"patchedTo":"1.0.2","torrentFile":"a b.torrent"}]},
        {"versionNumber":"1.0.2","isCritical":false,"updates":[]}]})"},
      {"GlobalOverride", R"({"version":"1.0","settings":[{"name":"k","type":2,"values":[{"max_percent":30,"value":"x"},
        {"max_percent":100,"value":"y"}]}],"hard_settings":[],"soft_settings":[{"name":"s","type":1,"values":[]}]})"},
      {"MultiPatch", R"({"format":"multi","patches":[{"version":"2","gameVersionFile":"a/game.version",
        "patchFiles":["a/x.patch"]},{"version":"3","gameVersionFile":"b/game.version","patchFiles":["b/1","b/2"]}]})"},
  };
  for (const Case& c : cases) {
    Write("in.json", c.json);
    Outcome make = Run(std::string("make ") + c.type + " " + Path("in.json").string() + " " + Path("doc").string());
    ASSERT_EQ(make.exitCode, 0) << c.type << ": " << make.err;
    EXPECT_EQ(std::system(("xmllint --noout " + Path("doc").string()).c_str()), 0) << c.type;
    Outcome show = Run(std::string("show ") + c.type + " " + Path("doc").string());
    ASSERT_EQ(show.exitCode, 0) << c.type << ": " << show.err;
    EXPECT_EQ(nlohmann::json::parse(show.out), nlohmann::json::parse(c.json)) << c.type;
  }
}

TEST_F(KrtoolDocTest, RefusesBadInput)
{
  Write("typo.json", R"({"versions":[{"versionNumbr":"1"}]})");
  Outcome typo = Run("make PatchesTree " + Path("typo.json").string() + " " + Path("out.xdb").string());
  EXPECT_EQ(typo.exitCode, 2);
  EXPECT_THAT(typo.err, HasSubstr("unknown key versions[0].versionNumbr"));
  EXPECT_FALSE(fs::exists(Path("out.xdb")));

  Write("control.json", R"({"gameVersion":"1\u0000"})");
  Outcome control = Run("make CurrentVersion " + Path("control.json").string() + " " + Path("out.xdb").string());
  EXPECT_EQ(control.exitCode, 2);
  EXPECT_THAT(control.err, HasSubstr("gameVersion holds a control character"));

  Write("broken.xdb", "<Base><gameVersion>1</Base>");
  Outcome broken = Run("show CurrentVersion " + Path("broken.xdb").string());
  EXPECT_EQ(broken.exitCode, 1);
  EXPECT_THAT(broken.out, HasSubstr("Can't find root node"));

  Write("empty.cmd", "<Base><format>multi</format></Base>");
  EXPECT_EQ(Run("show MultiPatch " + Path("empty.cmd").string()).exitCode, 1);
  EXPECT_EQ(Run("show Other " + Path("empty.cmd").string()).exitCode, 2);
}

}  // namespace
