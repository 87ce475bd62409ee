// Launcher.exe as a process of an ordinary user, against the real firewalld in a namespace of its own:
// firewalld refuses that user (no polkit on the private bus: only root may ask), so the launcher asks for
// the elevated restart and stops its start.

#include "FirewallFixture.h"
#include "tests/support/ChildProcess.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace FirewallTest {
namespace {

constexpr char kOtherUser[] = "65534";

TEST_F(FirewalldTest, LauncherOfAnotherUserAsksForTheElevatedRestart)
{
  StartFirewalld();
  fs::path root = m_folder / "game";
  for (const char* folder : {"bin", "Profiles", "Personal", "home"})
    fs::create_directories(root / folder);
  fs::path exe = root / "bin" / "Launcher.exe";
  fs::copy_file(KR_LAUNCHER_EXE, exe);
  ASSERT_EQ(TestSupport::RunProcess({"chown", "-R", std::string(kOtherUser) + ":" + kOtherUser, root.string()}).m_exitCode, 0);

  std::vector<std::string> command{"setpriv", std::string("--reuid=") + kOtherUser,
      std::string("--regid=") + kOtherUser, "--clear-groups", "env", "-i", "HOME=" + (root / "home").string(),
      "XDG_CONFIG_HOME=" + (root / "home").string(), "PATH=" + FakeBin().string() + ":/usr/bin:/bin",
      "DBUS_SYSTEM_BUS_ADDRESS=" + m_firewalld->BusAddress()};
  // The cleared environment keeps the sanitizer runs' suppressions.
  for (const char* name : {"LSAN_OPTIONS", "TSAN_OPTIONS"})
    if (const char* value = std::getenv(name))
      command.push_back(std::string(name) + "=" + value);
  command.push_back(exe.string());
  TestSupport::ProcessOutcome run = TestSupport::RunProcess(command);
  EXPECT_EQ(run.m_exitCode, 0) << run.m_out << run.m_err;
  EXPECT_NE(run.m_out.find("NotAuthorized"), std::string::npos) << run.m_out;
  std::string request = ElevationRequest();
  EXPECT_NE(request.find(exe.string() + "\n-UAC\n"), std::string::npos) << request;
  EXPECT_FALSE(m_firewalld->ServiceEnabled(kService));
}

}  // namespace
}  // namespace FirewallTest
