// Runs the real krtool binary: version make and show, check fast and full.
#include "tests/support/GameTree.h"

#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using TestSupport::ProcessOutcome;
using Args = std::vector<std::string>;

const std::string kDevKeys = KR_DEV_KEY_DIR;

class KrtoolVersionTest : public testing::Test {
protected:
  void SetUp() override
  {
    m_tree.Write("readme.txt", "read me");
    m_tree.Write("data/a.pak", PatternBytes(70000));
    m_tree.Write("data/b.txt", "bee");
    m_tree.Write("bin/tool", PatternBytes(100, 1));
  }

  // `args` are the words after "krtool".
  static ProcessOutcome Krtool(Args args)
  {
    args.insert(args.begin(), KRTOOL_PATH);
    return TestSupport::RunProcess(args);
  }

  // `krtool version make` of the tree as 2.0.1, signed with the development key, with `options` after it.
  ProcessOutcome Make(const Args& options = {}) const
  {
    Args args{"version", "make", m_tree.Root(), "2.0.1", kDevKeys + "/dev.key.der", m_tree / GameTree::kVersionFile};
    args.insert(args.end(), options.begin(), options.end());
    return Krtool(args);
  }

  GameTree m_tree;
};

TEST_F(KrtoolVersionTest, MadeFileLoadsAndShowsItsFlags)
{
  ASSERT_EQ(Make({"--mark", "data/*", "--quick-only", "*.pak"}).m_exitCode, 0);
  Strong<Game::IGameVersion> version = m_tree.Load();
  ASSERT_TRUE(version);
  EXPECT_EQ(version->GetVersion(), "2.0.1");
  EXPECT_EQ(version->GetFileCount(), 4u);

  ProcessOutcome shown = Krtool({"version", "show", m_tree / GameTree::kVersionFile});
  ASSERT_EQ(shown.m_exitCode, 0) << shown.m_err;
  nlohmann::json json = nlohmann::json::parse(shown.m_out);
  EXPECT_EQ(json["format"], 5);
  EXPECT_EQ(json["version"], "2.0.1");
  EXPECT_EQ(json["signature"]["verifies"], true);
  // The tests are built with the default key: the show says it is the development one.
  EXPECT_NE(json["signature"]["key"].get<std::string>().find("development key"), std::string::npos) << json["signature"];
  std::map<std::string, int> flags;
  for (const auto& folder : json["folders"])
    for (const auto& file : folder["files"])
      flags[folder["name"].get<std::string>() + file["name"].get<std::string>()] = file["flags"];
  EXPECT_EQ(flags, (std::map<std::string, int>{{"bin/tool", 1}, {"data/a.pak", 2}, {"data/b.txt", 3}, {"readme.txt", 1}}));
}

TEST_F(KrtoolVersionTest, ShowTellsWhenTheSignatureDoesNotVerify)
{
  ASSERT_EQ(Make().m_exitCode, 0);
  m_tree.ChangeByte(GameTree::kVersionFile, std::filesystem::file_size(m_tree / GameTree::kVersionFile) - 1);
  ProcessOutcome shown = Krtool({"version", "show", m_tree / GameTree::kVersionFile, "--pub", kDevKeys + "/dev.pub.der"});
  EXPECT_EQ(shown.m_exitCode, 1);
  EXPECT_EQ(nlohmann::json::parse(shown.m_out)["signature"]["verifies"], false);
  EXPECT_EQ(nlohmann::json::parse(shown.m_out)["signature"]["key"], kDevKeys + "/dev.pub.der");
}

TEST_F(KrtoolVersionTest, CheckExitCodesTellIntactDamagedAndUnloadable)
{
  EXPECT_EQ(Krtool({"check", "fast", m_tree.Root()}).m_exitCode, 2);
  ASSERT_EQ(Make().m_exitCode, 0);
  EXPECT_EQ(Krtool({"check", "fast", m_tree.Root()}).m_exitCode, 0);
  EXPECT_EQ(Krtool({"check", "full", m_tree.Root()}).m_exitCode, 0);

  std::filesystem::remove(m_tree / "data/b.txt");
  m_tree.Write("readme.txt", "READ ME");
  ProcessOutcome fast = Krtool({"check", "fast", m_tree.Root()});
  EXPECT_EQ(fast.m_exitCode, 1);
  EXPECT_EQ(fast.m_out.substr(0, fast.m_out.find('\n')), "readme.txt\t7\t4\tsize or quick hash differs");
  ProcessOutcome full = Krtool({"check", "full", m_tree.Root()});
  EXPECT_EQ(full.m_exitCode, 1);
  EXPECT_EQ(full.m_out, "data/b.txt\t3\t3\tmissing or unreadable\n"
                      "readme.txt\t7\t4\tsize or quick hash differs\n"
                      "full check: 2 of 4 files damaged\n");
}

}  // namespace
