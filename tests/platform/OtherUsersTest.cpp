// Other users on the same machine: what one user's processes can do to another's through the machine-wide
// names (abstract sockets, /dev/shm, /tmp). The other user is "nobody" (65534), a process forked from the
// test that drops to that user (tests/support/OtherUser.h); the tests run as root.
#include "platform/InvokingUser.h"
#include "platform/LocalSocket.h"
#include "platform/MainLoop.h"
#include "platform/Process.h"
#include "platform/RegistryStore.h"
#include "platform/SharedStatus.h"
#include "platform/SingleInstance.h"
#include "platform/SpawnedProcess.h"
#include "tests/support/OtherUser.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

namespace {

using TestSupport::kOtherUser;
using TestSupport::OtherUserProcess;

std::string UniqueName(const char* what)
{
  // Tests build the name before they fork the other user, so both sides share it; built in the
  // child, it would carry another process id.
  return std::string("kr-test-") + what + "-" + std::to_string(getpid());
}

class OtherUsersTest : public testing::Test {
protected:
  void SetUp() override
  {
    if (geteuid() != 0)
      GTEST_SKIP() << "needs root to act as another user";
  }
};

TEST_F(OtherUsersTest, ARaiseRequestFromAnotherUserIsIgnored)
{
  const std::string name = UniqueName("instance");
  // The lock stays held to the end of the test, because both requests below need a holder to find.
  std::unique_ptr<Platform::InstanceLock> lock = Platform::InstanceLock::Take(name);
  ASSERT_TRUE(lock);
  int raised = 0;
  ASSERT_TRUE(Platform::PublishRaiseHandler([&] { ++raised; }));

  OtherUserProcess other([&] { return int(Platform::AskInstanceToRaise(name).m_kind); });
  EXPECT_EQ(other.Result(), int(Platform::RaiseAnswer::Kind::OtherUser)) << "root's launcher is not nobody's";
  // The handler's effect is counted after the main loop has run. Without this wait, a zero would
  // prove nothing about a request that was still on its way.
  Platform::RunMainLoopFor(300);
  EXPECT_EQ(raised, 0);

  // The same request from the holder's own user is the counterpart: it shows that the handler
  // works, so the zero above came from the refusal.
  const Platform::RaiseAnswer own = Platform::AskInstanceToRaise(name);
  EXPECT_EQ(own.m_kind, Platform::RaiseAnswer::Kind::Raised);
  EXPECT_EQ(own.m_holder, getpid());
  Platform::RunMainLoopFor(300);
  EXPECT_EQ(raised, 1);
  // The handler refers to a local counter, so it must be withdrawn before the test returns.
  Platform::WithdrawRaiseHandler();
}

TEST_F(OtherUsersTest, AnInstanceNameSquattedByAnotherUserIsToldApartFromOurOwnLauncher)
{
  const std::string name = UniqueName("squatted");
  // release() gives up the pointer without destroying the lock, so the name stays taken after the
  // lambda has returned its 0.
  OtherUserProcess squatter([&] { return Platform::InstanceLock::Take(name).release() ? 0 : 1; });
  ASSERT_EQ(squatter.Result(), 0);
  EXPECT_FALSE(Platform::InstanceLock::Take(name));
  const Platform::RaiseAnswer answer = Platform::AskInstanceToRaise(name);
  EXPECT_EQ(answer.m_kind, Platform::RaiseAnswer::Kind::OtherUser);
  // The answer names the user who holds the name, so a caller can tell a stranger from a launcher
  // of its own.
  EXPECT_EQ(answer.m_holderUser, kOtherUser);
  EXPECT_EQ(Platform::AskInstanceToRaise(UniqueName("free")).m_kind, Platform::RaiseAnswer::Kind::NobodyHolds);
}

TEST_F(OtherUsersTest, NamedLocksArePerUser)
{
  // Both sides without $XDG_RUNTIME_DIR: each in its own /tmp/kestrel-<uid>/.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // The value is copied before unsetenv, which may invalidate the pointer that getenv returned.
  const std::string saved = runtime ? runtime : "";
  ::unsetenv("XDG_RUNTIME_DIR");
  const std::string name = UniqueName("playdock");
  {
    // The environment is changed before the fork, so the child inherits it and falls back to its
    // own folder as well.
    OtherUserProcess other([&] { return Platform::NamedLock::Take(name).release() ? 0 : 1; });
    ASSERT_EQ(other.Result(), 0);
    EXPECT_FALSE(Platform::IsNamedLockHeld(name)) << "another user's holder is not ours";
    // The other user still has the same name, yet Take succeeds, because each side's lock file
    // lies in a different folder.
    std::unique_ptr<Platform::NamedLock> ours = Platform::NamedLock::Take(name);
    EXPECT_TRUE(ours);
    EXPECT_TRUE(Platform::IsNamedLockHeld(name));
  }
  // From root's folder just this test's lock file goes, since other programs of root may use the
  // folder; the other user's folder goes whole.
  std::filesystem::remove("/tmp/kestrel-0/" + name + ".lock");
  std::filesystem::remove_all("/tmp/kestrel-" + std::to_string(kOtherUser));
  if (runtime)
    ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}

TEST_F(OtherUsersTest, WithoutARuntimeFolderTheUsersPrivateFolderIsUsedOnlyWhenItIsPrivate)
{
  namespace fs = std::filesystem;
  const std::string folder = "/tmp/kestrel-" + std::to_string(kOtherUser);
  // Only these tests act as that user: whatever is there was left by an earlier run.
  fs::remove_all(folder);
  struct Case {
    const char* what;
    std::function<void()> prepare;  // as root, before the other user looks
    bool usable;
  };
  // A folder counts as private when it is a real directory, belongs to the user and has mode 0700.
  // Each refused case breaks one of these: the second has the right mode but root as owner, the
  // third the right owner but mode 0755, and the last is a link whose target would pass on its
  // own.
  const Case cases[] = {
      {"missing: made", [] {}, true},
      {"another user's", [&] { fs::create_directory(folder); chmod(folder.c_str(), 0700); }, false},
      {"open to others",
       [&] {
         fs::create_directory(folder);
         chmod(folder.c_str(), 0755);
         (void)!chown(folder.c_str(), kOtherUser, kOtherUser);
       },
       false},
      {"a link to the user's own folder",
       [&] {
         fs::create_directory(folder + "-real");
         chmod((folder + "-real").c_str(), 0700);
         (void)!chown((folder + "-real").c_str(), kOtherUser, kOtherUser);
         fs::create_directory_symlink(folder + "-real", folder);
       },
       false},
  };
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string saved = runtime ? runtime : "";
  ::unsetenv("XDG_RUNTIME_DIR");
  for (const Case& c : cases) {
    c.prepare();
    // The process is forked after prepare(), so it finds the folder in the state of this case. It
    // reports 0 when it was given the folder, and 1 otherwise.
    OtherUserProcess other([&] { return Platform::PrivateRuntimeFolder() == folder ? 0 : 1; });
    EXPECT_EQ(other.Result(), c.usable ? 0 : 1) << c.what;
    if (c.usable) {
      // lstat looks at the entry itself and would not follow a link. The mask 07777 drops the file
      // type and keeps the permission bits, including set-id and sticky.
      struct stat info {};
      ASSERT_EQ(lstat(folder.c_str(), &info), 0);
      EXPECT_EQ(info.st_uid, kOtherUser);
      EXPECT_EQ(info.st_mode & 07777, 0700u);
    }
    fs::remove_all(folder);
    // remove_all on a link deletes the link and leaves its target, so the real folder needs a call
    // of its own.
    fs::remove_all(folder + "-real");
  }
  if (runtime)
    ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}

TEST_F(OtherUsersTest, TheStatusObjectBelongsToThePlayerItIsMadeFor)
{
  const std::string prefix = "/" + UniqueName("status");
  // Root makes the object but names the player as owner; the reads below pass the owner they
  // expect, and a mismatch gives Failed even though root could open the object.
  const std::string name = Platform::CreateUniqueSharedStatus(prefix, kOtherUser);
  ASSERT_FALSE(name.empty());
  EXPECT_EQ(Platform::ReadSharedStatus(name, kOtherUser).m_kind, Platform::SharedStatus::Kind::Missing)
      << "nothing written yet";
  EXPECT_EQ(Platform::ReadSharedStatus(name, geteuid()).m_kind, Platform::SharedStatus::Kind::Failed)
      << "not root's";
  // The write comes from a process of the player, so it succeeds only if the object's ownership
  // lets that user in.
  OtherUserProcess game([&] { return Platform::WriteSharedStatus(name, 5) ? 0 : 1; });
  ASSERT_EQ(game.Result(), 0) << "the player's game can write into the object made for it";
  const Platform::SharedStatus status = Platform::ReadSharedStatus(name, kOtherUser);
  EXPECT_EQ(status.m_kind, Platform::SharedStatus::Kind::Read);
  EXPECT_EQ(status.m_value, 5);
  Platform::RemoveSharedStatus(name);
}

// A launcher elevated through pkexec, on behalf of the other user.
class ElevatedLauncherTest : public OtherUsersTest {
protected:
  void SetUp() override
  {
    // A skip in the base returns from the base's SetUp alone. The lines below still run then, and
    // TearDown undoes them.
    OtherUsersTest::SetUp();
    ::setenv("PKEXEC_UID", std::to_string(kOtherUser).c_str(), 1);
    m_folder = std::filesystem::temp_directory_path() / UniqueName("elevated");
    std::filesystem::create_directories(m_folder);
  }
  void TearDown() override
  {
    ::unsetenv("PKEXEC_UID");
    // With the error code, a failed removal does not throw out of TearDown.
    std::error_code error;
    std::filesystem::remove_all(m_folder, error);
  }
  static uid_t OwnerOf(const std::filesystem::path& path)
  {
    struct stat info {};
    // On failure this is the highest user id, which matches neither root nor the player, so a
    // missing file fails the owner checks.
    return lstat(path.c_str(), &info) == 0 ? info.st_uid : uid_t(-1);
  }

  std::filesystem::path m_folder;
};

TEST_F(ElevatedLauncherTest, TheUserWhoAskedIsTheOneInPkexecUid)
{
  struct Case {
    const char* value;  // nullptr: not set
    std::optional<uid_t> user;
    gid_t group;
  };
  // Only a whole decimal number other than zero names a user: a trailing letter, a sign, a leading
  // blank or root's own 0 counts as nobody asking. A user the database does not know gets the user
  // id as group id too, so 4000000 runs in group 4000000 and not in root's group 0.
  const Case cases[] = {
      {nullptr, std::nullopt, 0},   {"", std::nullopt, 0},      {"0", std::nullopt, 0},
      {"65534x", std::nullopt, 0},  {"-1", std::nullopt, 0},    {" 65534", std::nullopt, 0},
      {"65534", kOtherUser, getpwuid(kOtherUser)->pw_gid},
      // Unknown to the user database: still never root.
      {"4000000", 4000000, 4000000},
  };
  for (const Case& c : cases) {
    if (c.value)
      ::setenv("PKEXEC_UID", c.value, 1);
    else
      ::unsetenv("PKEXEC_UID");
    const std::optional<Platform::UserIdentity> user = Platform::InvokingUser();
    ASSERT_EQ(user.has_value(), c.user.has_value()) << (c.value ? c.value : "unset");
    // When nobody asked, the working user is 0, the root user these tests run as.
    EXPECT_EQ(Platform::WorkingUserId(), c.user.value_or(0)) << (c.value ? c.value : "unset");
    if (user) {
      EXPECT_EQ(user->m_gid, c.group) << c.value;
    }
  }
}

TEST_F(ElevatedLauncherTest, StartsProgramsAsTheUserWhoAskedNeverAsRoot)
{
  const std::optional<Platform::UserIdentity> player = Platform::InvokingUser();
  ASSERT_TRUE(player);
  EXPECT_EQ(player->m_uid, kOtherUser);
  EXPECT_EQ(Platform::WorkingUserId(), kOtherUser);
  const passwd* entry = getpwuid(kOtherUser);
  ASSERT_TRUE(entry);

  Platform::SpawnedProcess::Spec spec;
  spec.m_program = "/bin/sh";
  // The shell compares its own ids, home, user name and folder with the player's and exits with 0
  // when they match. id -G lists every group, so one of root's supplementary groups left behind
  // would fail the comparison.
  spec.m_args = {"-c", "test \"$(id -u):$(id -g):$(id -G)\" = \"" + std::to_string(kOtherUser) + ":" +
                           std::to_string(entry->pw_gid) + ":" + std::to_string(entry->pw_gid) +
                           "\" -a \"$HOME:$USER\" = \"" + entry->pw_dir + ":" + entry->pw_name + "\" -a \"$PWD\" = /"};
  // These are root's values on purpose: the start has to replace HOME and USER for the player, not
  // pass them on.
  spec.m_environment = {"HOME=/root", "USER=root", "LOGNAME=root"};
  spec.m_workDir = "/";
  spec.m_user = player;
  std::string error;
  std::shared_ptr<Platform::SpawnedProcess> process = Platform::SpawnedProcess::Start(spec, &error);
  ASSERT_TRUE(process) << error;
  Platform::ProcessExit exit;
  for (int i = 0; i < 500 && (exit = process->Poll()).m_kind == Platform::ProcessExit::Kind::Running; ++i)
    usleep(10000);
  EXPECT_EQ(exit.m_kind, Platform::ProcessExit::Kind::Exited);
  EXPECT_EQ(exit.m_value, 0) << "the program ran with root's ids or root's home";

  // The helpers' starter (the ePay updater, KRdiag): the same for a program for the player, and only for one.
  Platform::StartOptions options = Platform::StartOptions::InFolder("/");
  // The exit code is collected below by WaitForChildExit, so the starter must not reap the child
  // first.
  options.m_reapWhenEnded = false;
  for (bool forThePlayer : {true, false}) {
    options.m_forThePlayer = forThePlayer;
    const Platform::StartResult started = Platform::StartProcess("/bin/sh", spec.m_args, options);
    ASSERT_TRUE(started) << started.m_error;
    // The same script serves both rounds: as the player it exits with 0, and as root its
    // comparison fails and it exits with 1.
    EXPECT_EQ(Platform::WaitForChildExit(started.m_pid, 10000), forThePlayer ? 0 : 1) << forThePlayer;
  }

  // A program the user may not run is not started, and says why.
  std::filesystem::create_directories(m_folder / "private");
  // Root owns the folder and mode 0700 shuts others out, so the player cannot reach the program
  // inside, whatever the mode of the file itself.
  chmod((m_folder / "private").c_str(), 0700);
  std::filesystem::copy_file("/bin/true", m_folder / "private/true");
  spec.m_program = (m_folder / "private/true").string();
  EXPECT_FALSE(Platform::SpawnedProcess::Start(spec, &error));
  // The error is the system's text for EACCES, so the failure of the start under the player's ids
  // reached the caller.
  EXPECT_EQ(error, std::strerror(EACCES));
}

TEST_F(ElevatedLauncherTest, MeetsThePlayersPlayDockInThePlayersPrivateFolder)
{
  const std::string folder = "/tmp/kestrel-" + std::to_string(kOtherUser);
  // Starting without the folder makes the call below create it, which is where root could end up
  // as owner.
  std::filesystem::remove_all(folder);
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string saved = runtime ? runtime : "";
  ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(Platform::PrivateRuntimeFolder(), folder) << "made for the player";
  EXPECT_EQ(OwnerOf(folder), kOtherUser);
  // A folder owned by root would be refused here, and launcher and player would not meet in one
  // place.
  OtherUserProcess player([&] { return Platform::PrivateRuntimeFolder() == folder ? 0 : 1; });
  EXPECT_EQ(player.Result(), 0) << "the player's own programs use it as theirs";
  std::filesystem::remove_all(folder);
  if (runtime)
    ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}

TEST_F(ElevatedLauncherTest, SettingsWrittenInThePlayersFolderAreThePlayers)
{
  const char* configured = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = configured ? configured : "";
  // The player's configuration folder, and one of root's (where nothing is handed over).
  for (const char* owner : {"player", "root"}) {
    const std::filesystem::path config = m_folder / owner;
    std::filesystem::create_directories(config);
    if (std::string(owner) == "player") {
      // The second folder stays root's, which shows that ownership follows the configuration
      // folder and not just the user who asked.
      ASSERT_EQ(chown(config.c_str(), kOtherUser, kOtherUser), 0);
    }
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ASSERT_TRUE(Platform::RegistryStore::WriteString("Corvid\\Test", "Value", "1"));
    const std::filesystem::path file = Platform::RegistryStore::FilePath();
    // The file lies two levels below the configuration folder. The folder between them is made by
    // the save as well, so its owner is checked along with the file's.
    ASSERT_EQ(file.parent_path().parent_path(), config);
    const uid_t expected = std::string(owner) == "player" ? kOtherUser : 0;
    EXPECT_EQ(OwnerOf(file.parent_path()), expected) << owner;
    EXPECT_EQ(OwnerOf(file), expected) << owner;
    // Rewritten (the file is replaced at each save): still the player's.
    ASSERT_TRUE(Platform::RegistryStore::WriteString("Corvid\\Test", "Value", "2"));
    // A replaced file is a new one made by root, so a handover at the first save alone would be
    // lost here.
    EXPECT_EQ(OwnerOf(file), expected) << owner;
  }
  // An unset variable is restored as unset, since an empty value is a different state from none.
  if (configured)
    ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
