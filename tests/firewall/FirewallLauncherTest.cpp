// Launcher.exe as a process of an ordinary user (nobody), against the real firewalld in a namespace of its
// own that refuses that user every question (no polkit on the private bus: only root may ask) and whose
// configuration that user cannot read, as on this machine; pkexec is the stand-in that records its calls.
// And the helper mode that pkexec runs as root.

#include "FirewallFixture.h"
#include "platform/Elevation.h"
#include "tests/support/ChildProcess.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace FirewallTest {
namespace {

constexpr char kAnswerKey[] = "firewall_rule_answer = ";

class FirewallProcessTest : public FirewalldTest {
protected:
  void SetUp() override
  {
    FirewalldTest::SetUp();
    if (IsSkipped())
      return;
    m_root = m_folder / "game";
    for (const char* folder : {"bin", "Profiles", "Personal", "home"})
      fs::create_directories(m_root / folder);
    m_exe = m_root / "bin" / "Launcher.exe";
    fs::copy_file(KR_LAUNCHER_EXE, m_exe);
  }

  // Launcher.exe without a display, as nobody with a cleared environment, in a mount namespace where
  // /etc/firewalld is root's alone.
  TestSupport::ProcessOutcome StartAsUser()
  {
    fs::path hidden = m_folder / "etc-firewalld";
    fs::create_directories(hidden);
    fs::permissions(hidden, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    std::vector<std::string> command{"setpriv", "--reuid=" + std::to_string(kNobody),
        "--regid=" + std::to_string(kNobody), "--clear-groups", "env", "-i", "HOME=" + (m_root / "home").string(),
        "XDG_CONFIG_HOME=" + (m_root / "home").string(), "PATH=" + FakeBin().string() + ":/usr/bin:/bin",
        "DBUS_SYSTEM_BUS_ADDRESS=" + m_firewalld->BusAddress()};
    // The cleared environment keeps the sanitizer runs' suppressions.
    for (const char* name : {"LSAN_OPTIONS", "TSAN_OPTIONS"})
      if (const char* value = std::getenv(name))
        command.push_back(std::string(name) + "=" + value);
    command.push_back(m_exe.string());
    return TestSupport::RunIsolated(command, {{hidden.string(), "/etc/firewalld"}});
  }

  std::string Settings() const { return ReadText(m_root / "Personal" / "Global.cfg"); }

  fs::path m_root;
  fs::path m_exe;
};

TEST_F(FirewallProcessTest, OrdinaryUserIsAskedOnceAndOnlyTheHelperRunsElevated)
{
  StartFirewalld();
  ASSERT_EQ(TestSupport::RunProcess({"chown", "-R", std::to_string(kNobody) + ":" + std::to_string(kNobody),
                                     m_root.string()}).m_exitCode, 0);

  // The first start cannot tell whether the rule is there; without a display the consent counts as given.
  TestSupport::ProcessOutcome first = StartAsUser();
  EXPECT_EQ(first.m_exitCode, 0) << first.m_out << first.m_err;
  EXPECT_NE(first.m_out.find("NotAuthorized"), std::string::npos) << first.m_out;
  std::string calls = ElevationCalls();
  EXPECT_EQ(CountCalls(calls), 1) << calls;
  EXPECT_TRUE(calls.ends_with("\n" + m_exe.string() + "\n/firewall-rule\n--\n")) << calls;
  EXPECT_NE(Settings().find(std::string(kAnswerKey) + "\"kestrel-launcher 6968-6978 added\""), std::string::npos)
      << Settings();

  // The answer is remembered: nothing elevated.
  TestSupport::ProcessOutcome second = StartAsUser();
  EXPECT_EQ(second.m_exitCode, 0) << second.m_out << second.m_err;
  EXPECT_EQ(CountCalls(ElevationCalls()), 1);

  // Nothing remembered, and the prompt dismissed: the message says so (standard error without a display),
  // the answer is remembered, and the launcher goes on to its window.
  fs::remove(m_root / "Personal" / "Global.cfg");
  SetElevationExit(RecordFolder(), 126);
  TestSupport::ProcessOutcome third = StartAsUser();
  EXPECT_EQ(third.m_exitCode, 0) << third.m_out << third.m_err;
  EXPECT_EQ(CountCalls(ElevationCalls()), 2);
  std::string message = Resources::LoadMessage(StringId::MessageFirewallRuleNotAdded,
                                               {Platform::DescribeElevationExit(Platform::kElevationDismissed)});
  EXPECT_NE(third.m_err.find(message), std::string::npos) << third.m_err;
  EXPECT_NE(message.find("prompt was dismissed"), std::string::npos) << message;
  EXPECT_NE(third.m_out.find("no window"), std::string::npos) << third.m_out;
  EXPECT_NE(Settings().find(std::string(kAnswerKey) + "\"kestrel-launcher 6968-6978 failed\""), std::string::npos)
      << Settings();

  TestSupport::ProcessOutcome fourth = StartAsUser();
  EXPECT_EQ(fourth.m_exitCode, 0) << fourth.m_out << fourth.m_err;
  EXPECT_EQ(CountCalls(ElevationCalls()), 2);
  EXPECT_EQ(fourth.m_err.find(message), std::string::npos) << fourth.m_err;

  // Every file the launcher left in the player's tree is the player's.
  EXPECT_EQ(ForeignFiles(m_root), "");
  EXPECT_FALSE(m_firewalld->ServiceEnabled(kService));
}

// A game folder the player cannot write keeps its elevated restart of the whole launcher; a prompt that ends
// without rights, however late, is said, and one that gave them lets the elevated launcher run alone.
TEST_F(FirewallProcessTest, ElevatedRestartForTheGameFolderSaysAPromptThatEndedWithoutRights)
{
  StartFirewalld();
  const struct {
    const char* m_pkexec;
    bool m_said;
  } cases[] = {
      // The player looked at the prompt for a while and dismissed it.
      {"sleep 2; exit 126\n", true},
      // The rights were given: pkexec became the program.
      {"exec sleep 1\n", false},
  };
  const std::string message = Resources::LoadString(StringId::MessageNeedAdministrator) + "\n" +
                              Platform::DescribeElevationExit(Platform::kElevationDismissed);
  for (const auto& row : cases) {
    SCOPED_TRACE(row.m_pkexec);
    std::ofstream(FakeBin() / "pkexec") << "#!/bin/sh\n" << row.m_pkexec;
    TestSupport::ProcessOutcome run = StartAsUser();
    EXPECT_EQ(run.m_exitCode, 0) << run.m_out << run.m_err;
    EXPECT_EQ(run.m_err.find(message) != std::string::npos, row.m_said) << run.m_err;
    // The checks stopped there: the firewall step never ran.
    EXPECT_EQ(run.m_out.find("Firewall"), std::string::npos) << run.m_out;
  }
}

// The helper as pkexec runs it: root, the switch alone. It adds the rule, says so in its exit code and
// leaves the tree as it was.
TEST_F(FirewallProcessTest, HelperAddsTheRuleAndExitsWithNothingElseDone)
{
  StartFirewalld();
  TestSupport::ProcessOutcome helper = TestSupport::RunProcess({m_exe.string(), Firewall::kRuleHelperSwitch});
  EXPECT_EQ(helper.m_exitCode, Firewall::kRuleHelperAdded) << helper.m_out << helper.m_err;
  EXPECT_TRUE(m_firewalld->ServiceEnabled(kService));
  EXPECT_TRUE(PortsAccepted());
  std::vector<std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(m_root))
    files.push_back(entry.path().lexically_relative(m_root).string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"Personal", "Profiles", "bin", "bin/Launcher.exe", "home"}));
}

TEST_F(FirewallProcessTest, HelperThatTheFirewallRefusesSaysSoInItsExitCode)
{
  TestSupport::FirewalldOptions options;
  options.m_lockdown = true;
  StartFirewalld(options);
  TestSupport::ProcessOutcome helper = TestSupport::RunProcess({m_exe.string(), Firewall::kRuleHelperSwitch});
  EXPECT_EQ(helper.m_exitCode, Firewall::kRuleHelperFailed) << helper.m_out << helper.m_err;
  EXPECT_NE(helper.m_out.find("ACCESS_DENIED"), std::string::npos) << helper.m_out;
  EXPECT_FALSE(m_firewalld->ServiceEnabled(kService));
}

}  // namespace
}  // namespace FirewallTest
