// The real krtool binary: `update` of an installation against nginx on 127.0.0.1 serving the patch server's
// documents (the history 1.0.1 -> 1.0.2 -> 1.0.3, current 1.0.3).
#include "tests/support/ChildProcess.h"
#include "tests/support/PatchServerFlowTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using testing::HasSubstr;

class KrtoolUpdateCommandTest : public PatchServerFlowTest {
protected:
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(PatchServerFlowTest::SetUp());
    // krtool runs as a process of its own and finds the server through these settings, so they
    // carry the port nginx has in this run.
    m_tree.Write("Profiles/Launcher.cfg", "hostIP = \"127.0.0.1\"\nhostPath = \"/patch/\"\nhostPort = " +
                                              std::to_string(m_nginx->Port()) + "\n");
    m_tree.Write("data/game.pak", PatternBytes(50000, 0));
    m_tree.Write("bin/readme.txt", "bin");
  }
  TestSupport::ProcessOutcome Update() const { return TestSupport::RunProcess({KRTOOL_PATH, "update", m_tree.Root()}); }
};

TEST_F(KrtoolUpdateCommandTest, ACurrentIntactInstallationNeedsNothing)
{
  // Describes the tree as SetUp left it, so the full check has nothing to report.
  m_tree.WriteVersion(m_tree.Describe(), "1.0.3");
  const TestSupport::ProcessOutcome outcome = Update();
  EXPECT_EQ(outcome.m_exitCode, 0) << outcome.m_out << outcome.m_err;
  EXPECT_THAT(outcome.m_out, HasSubstr("Patching.OnResponse"));
  EXPECT_THAT(outcome.m_out, HasSubstr("version 1.0.3, server version 1.0.3"));
  EXPECT_THAT(outcome.m_out, HasSubstr("full check: intact"));
  EXPECT_THAT(outcome.m_out, testing::Not(HasSubstr("download")));
}

TEST_F(KrtoolUpdateCommandTest, ADamagedOrUnreachableCaseFails)
{
  m_tree.WriteVersion(m_tree.Describe(), "1.0.3");
  // The version file was written before this change and still describes the intact bytes, so the
  // check counts one damaged file.
  m_tree.ChangeByte("data/game.pak", 100);
  TestSupport::ProcessOutcome outcome = Update();
  EXPECT_EQ(outcome.m_exitCode, 1) << outcome.m_out << outcome.m_err;
  EXPECT_THAT(outcome.m_out, HasSubstr("full check: 1 of"));

  // Takes the server away for the second run. The tree is still damaged, so exit code 1 alone
  // would not show that the request failed; the two messages below do, one on each output stream.
  m_nginx.reset();
  outcome = Update();
  EXPECT_EQ(outcome.m_exitCode, 1) << outcome.m_out << outcome.m_err;
  EXPECT_THAT(outcome.m_out, HasSubstr("Patching.OnServerError"));
  EXPECT_THAT(outcome.m_err, HasSubstr("the patch request ended with Patching.OnServerError"));
}

}  // namespace
