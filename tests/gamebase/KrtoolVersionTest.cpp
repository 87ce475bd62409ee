// Runs the real krtool binary: version make and show, check fast and full.
#include "tests/gamebase/GameTree.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>

namespace {

struct Outcome {
  int exitCode = -1;  // -1: killed by a signal
  std::string out;
};

class KrtoolVersionTest : public testing::Test {
protected:
  void SetUp() override
  {
    m_tree.Write("readme.txt", "read me");
    m_tree.Write("data/a.pak", PatternBytes(70000));
    m_tree.Write("data/b.txt", "bee");
    m_tree.Write("bin/tool", PatternBytes(100, 1));
  }

  // `arguments` are the words after "krtool" (the test's paths hold no blanks).
  Outcome Run(const std::string& arguments) const
  {
    // Beside the tree, not in it: the tree is what the commands describe.
    const std::string out = m_tree.Root().substr(0, m_tree.Root().size() - 1) + ".out";
    std::string command = std::string(KRTOOL_PATH) + " " + arguments + " >" + out + " 2>/dev/null </dev/null";
    const int status = std::system(command.c_str());
    Outcome outcome;
    if (WIFEXITED(status))
      outcome.exitCode = WEXITSTATUS(status);
    std::ifstream file(out, std::ios::binary);
    outcome.out.assign(std::istreambuf_iterator<char>(file), {});
    std::filesystem::remove(out);
    return outcome;
  }

  std::string Make(const std::string& options = "") const
  {
    return "version make " + m_tree.Root() + " 2.0.1 " + KR_DEV_KEY_DIR + "/dev.key.der " + (m_tree / GameTree::kVersionFile) +
           " " + options;
  }

  GameTree m_tree;
};

TEST_F(KrtoolVersionTest, MadeFileLoadsAndShowsItsFlags)
{
  ASSERT_EQ(Run(Make("--mark 'data/*' --quick-only '*.pak'")).exitCode, 0);
  Strong<Game::IGameVersion> version = m_tree.Load();
  ASSERT_TRUE(version);
  EXPECT_EQ(version->GetVersion(), "2.0.1");
  EXPECT_EQ(version->GetFileCount(), 4u);

  Outcome shown = Run("version show " + (m_tree / GameTree::kVersionFile));
  ASSERT_EQ(shown.exitCode, 0) << shown.out;
  nlohmann::json json = nlohmann::json::parse(shown.out);
  EXPECT_EQ(json["format"], 5);
  EXPECT_EQ(json["version"], "2.0.1");
  EXPECT_EQ(json["signature"]["verifies"], true);
  std::map<std::string, int> flags;
  for (const auto& folder : json["folders"])
    for (const auto& file : folder["files"])
      flags[folder["name"].get<std::string>() + file["name"].get<std::string>()] = file["flags"];
  EXPECT_EQ(flags, (std::map<std::string, int>{{"bin/tool", 1}, {"data/a.pak", 2}, {"data/b.txt", 3}, {"readme.txt", 1}}));
}

TEST_F(KrtoolVersionTest, ShowTellsWhenTheSignatureDoesNotVerify)
{
  ASSERT_EQ(Run(Make()).exitCode, 0);
  std::vector<uint8_t> bytes = ReadBytes(m_tree / GameTree::kVersionFile);
  bytes.back() ^= 1;
  WriteBytes(m_tree / GameTree::kVersionFile, bytes);
  Outcome shown = Run("version show " + (m_tree / GameTree::kVersionFile) + " --pub " + KR_DEV_KEY_DIR + "/dev.pub.der");
  EXPECT_EQ(shown.exitCode, 1);
  EXPECT_EQ(nlohmann::json::parse(shown.out)["signature"]["verifies"], false);
}

TEST_F(KrtoolVersionTest, CheckExitCodesTellIntactDamagedAndUnloadable)
{
  EXPECT_EQ(Run("check fast " + m_tree.Root()).exitCode, 2);
  ASSERT_EQ(Run(Make()).exitCode, 0);
  EXPECT_EQ(Run("check fast " + m_tree.Root()).exitCode, 0);
  EXPECT_EQ(Run("check full " + m_tree.Root()).exitCode, 0);

  std::filesystem::remove(m_tree / "data/b.txt");
  m_tree.Write("readme.txt", "READ ME");
  Outcome fast = Run("check fast " + m_tree.Root());
  EXPECT_EQ(fast.exitCode, 1);
  EXPECT_EQ(fast.out.substr(0, fast.out.find('\n')), "readme.txt\t7\t4\tsize or quick hash differs");
  Outcome full = Run("check full " + m_tree.Root());
  EXPECT_EQ(full.exitCode, 1);
  EXPECT_EQ(full.out, "data/b.txt\t3\t3\tmissing or unreadable\n"
                      "readme.txt\t7\t4\tsize or quick hash differs\n"
                      "full check: 2 of 4 files damaged\n");
}

}  // namespace
