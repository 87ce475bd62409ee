// Runs the real krtool binary: doc make from JSON, doc show back, and what it does with bad input.
#include "tests/io/TempFolder.h"
#include "tests/support/ChildProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using TestSupport::ProcessOutcome;

class KrtoolDocTest : public testing::Test {
protected:
  std::string Path(const std::string& name) const { return (m_dir / name).string(); }

  // `args` are the words after "krtool doc".
  static ProcessOutcome Doc(std::vector<std::string> args)
  {
    args.insert(args.begin(), {KRTOOL_PATH, "doc"});
    return TestSupport::RunProcess(args);
  }

  TempFolder m_dir;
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
        "patchFile":"a/x.patch"},{"version":"3","gameVersionFile":"b/game.version","patchFiles":["b/1","b/2"]}]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    m_dir.WriteFile("in.json", c.json);
    const ProcessOutcome make = Doc({"make", c.type, Path("in.json"), Path("doc")});
    ASSERT_EQ(make.m_exitCode, 0) << make.m_err;
    const ProcessOutcome lint = TestSupport::RunProcess({"xmllint", "--noout", Path("doc")});
    EXPECT_EQ(lint.m_exitCode, 0) << lint.m_err;
    const ProcessOutcome show = Doc({"show", c.type, Path("doc")});
    ASSERT_EQ(show.m_exitCode, 0) << show.m_err;
    EXPECT_EQ(nlohmann::json::parse(show.m_out), nlohmann::json::parse(c.json));
  }
}

TEST_F(KrtoolDocTest, RefusesBadInput)
{
  m_dir.WriteFile("typo.json", R"({"versions":[{"versionNumbr":"1"}]})");
  const ProcessOutcome typo = Doc({"make", "PatchesTree", Path("typo.json"), Path("out.xdb")});
  EXPECT_EQ(typo.m_exitCode, 2);
  EXPECT_THAT(typo.m_err, HasSubstr("unknown key versions[0].versionNumbr"));
  EXPECT_FALSE(fs::exists(Path("out.xdb")));

  struct BadCase {
    const char* json;
    const char* error;
  } badCases[] = {
      {R"({"versions":[{"updates":[{"weight":"2"}]}]})", "versions[0].updates[0].weight must be an integer"},
      {R"({"versions":[{"updates":[{"weight":2147483648}]}]})", "versions[0].updates[0].weight is out of range"},
      {R"({"versions":{"versionNumber":"1"}})", "versions must be a list"},
      {R"({"versions":[{"isCritical":1}]})", "versions[0].isCritical must be true or false"},
      {R"({"oldVersionNumber":["1"]})", "oldVersionNumber must be a string"},
  };
  for (const BadCase& c : badCases) {
    SCOPED_TRACE(c.json);
    m_dir.WriteFile("bad.json", c.json);
    const ProcessOutcome bad = Doc({"make", "PatchesTree", Path("bad.json"), Path("out.xdb")});
    EXPECT_EQ(bad.m_exitCode, 2);
    EXPECT_THAT(bad.m_err, HasSubstr(c.error));
  }

  m_dir.WriteFile("control.json", R"({"gameVersion":"1\u0000"})");
  const ProcessOutcome control = Doc({"make", "CurrentVersion", Path("control.json"), Path("out.xdb")});
  EXPECT_EQ(control.m_exitCode, 2);
  EXPECT_THAT(control.m_err, HasSubstr("gameVersion holds a control character"));

  m_dir.WriteFile("broken.xdb", "<Base><gameVersion>1</Base>");
  const ProcessOutcome broken = Doc({"show", "CurrentVersion", Path("broken.xdb")});
  EXPECT_EQ(broken.m_exitCode, 1);
  EXPECT_THAT(broken.m_out, HasSubstr("Can't find root node"));

  m_dir.WriteFile("empty.cmd", "<Base><format>multi</format></Base>");
  EXPECT_EQ(Doc({"show", "MultiPatch", Path("empty.cmd")}).m_exitCode, 1);
  EXPECT_EQ(Doc({"show", "Other", Path("empty.cmd")}).m_exitCode, 2);
}

}  // namespace
