// The stand-ins for named kernel objects: named locks, the game's status object, spawned processes.
#include "platform/LocalSocket.h"
#include "platform/SharedStatus.h"
#include "platform/SpawnedProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <string>

namespace {

std::string UniqueName(const char* what)
{
  // The process id keeps two test runs at the same time off each other's machine-wide names.
  return std::string("kr-test-") + what + "-" + std::to_string(getpid());
}

TEST(NamedLock, HeldWhileItsHolderKeepsIt)
{
  const std::string name = UniqueName("lock");
  EXPECT_FALSE(Platform::IsNamedLockHeld(name));
  {
    // The lock lives as long as this pointer, so the inner scope decides when the name becomes
    // free again.
    std::unique_ptr<Platform::NamedLock> lock = Platform::NamedLock::Take(name);
    ASSERT_TRUE(lock);
    EXPECT_TRUE(Platform::IsNamedLockHeld(name));
    EXPECT_FALSE(Platform::NamedLock::Take(name)) << "one holder at a time";
    for (int i = 0; i < 20; ++i)
      EXPECT_TRUE(Platform::IsNamedLockHeld(name)) << "probes never take it, however many";
  }
  EXPECT_FALSE(Platform::IsNamedLockHeld(name));
  // The returned lock is a temporary that dies at the end of the statement, so nothing stays held
  // after the test.
  EXPECT_TRUE(Platform::NamedLock::Take(name));
}

TEST(SharedStatus, ReadsWhatTheGameWroteAndNothingElse)
{
  const std::string name = "/" + UniqueName("status");
  // Shared memory outlives its process: a stopped run with the same process id could have left an
  // object that would spoil the Missing check below.
  Platform::RemoveSharedStatus(name);
  EXPECT_EQ(Platform::ReadSharedStatus(name, geteuid()).m_kind, Platform::SharedStatus::Kind::Missing);
  // A negative value shows that the sign survives the way through the object.
  ASSERT_TRUE(Platform::WriteSharedStatus(name, -7));
  Platform::SharedStatus status = Platform::ReadSharedStatus(name, geteuid());
  EXPECT_EQ(status.m_kind, Platform::SharedStatus::Kind::Read);
  EXPECT_EQ(status.m_value, -7);
  EXPECT_TRUE(Platform::RemoveSharedStatus(name));
  EXPECT_EQ(Platform::ReadSharedStatus(name, geteuid()).m_kind, Platform::SharedStatus::Kind::Missing);

  // An empty object has no status yet; one too small to hold a status cannot be read.
  const int fd = shm_open(name.c_str(), O_RDWR | O_CREAT, 0600);
  // A newly created object has size zero until ftruncate, which is the empty state checked next.
  ASSERT_GE(fd, 0);
  EXPECT_EQ(Platform::ReadSharedStatus(name, geteuid()).m_kind, Platform::SharedStatus::Kind::Missing);
  // Two bytes are neither empty nor enough for a status, so the answer must be Failed and not
  // Missing.
  ASSERT_EQ(ftruncate(fd, 2), 0);
  close(fd);
  EXPECT_EQ(Platform::ReadSharedStatus(name, geteuid()).m_kind, Platform::SharedStatus::Kind::Failed);
  Platform::RemoveSharedStatus(name);
}

TEST(SharedStatus, EachStartGetsAFreshObjectUnderANameOfItsOwn)
{
  const std::string prefix = "/" + UniqueName("fresh");
  const std::string first = Platform::CreateUniqueSharedStatus(prefix, geteuid());
  const std::string second = Platform::CreateUniqueSharedStatus(prefix, geteuid());
  for (const std::string& name : {first, second}) {
    // The 17 extra characters are a dot and 16 lowercase hexadecimal digits, as the next two
    // checks spell out.
    ASSERT_EQ(name.size(), prefix.size() + 17) << name;
    EXPECT_EQ(name.substr(0, prefix.size() + 1), prefix + ".");
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef", prefix.size() + 1), std::string::npos) << name;
    EXPECT_EQ(Platform::ReadSharedStatus(name, geteuid()).m_kind, Platform::SharedStatus::Kind::Missing);
  }
  EXPECT_NE(first, second);
  ASSERT_TRUE(Platform::WriteSharedStatus(second, 3)) << "the game opens the object made for it";
  EXPECT_EQ(Platform::ReadSharedStatus(second, geteuid()).m_value, 3);
  Platform::RemoveSharedStatus(first);
  Platform::RemoveSharedStatus(second);
}

TEST(SpawnedProcess, TellsHowItsProgramEnded)
{
  struct Case {
    std::vector<std::string> args;
    Platform::ProcessExit::Kind kind;
    int value;
  };
  // The second shell signals itself ($$), so the spawned process itself dies of the signal. The
  // third exits with 0 only when ONLY arrived and HOME is empty, which shows that the given
  // environment replaces the test's own and is not added to it.
  const Case cases[] = {
      {{"-c", "exit 3"}, Platform::ProcessExit::Kind::Exited, 3},
      {{"-c", "kill -SEGV $$"}, Platform::ProcessExit::Kind::Signalled, SIGSEGV},
      {{"-c", "test \"$ONLY\" = given -a -z \"$HOME\""}, Platform::ProcessExit::Kind::Exited, 0},
  };
  for (const Case& c : cases) {
    std::string error;
    std::shared_ptr<Platform::SpawnedProcess> process =
        Platform::SpawnedProcess::Start({"/bin/sh", c.args, {"ONLY=given"}, "/"}, &error);
    ASSERT_TRUE(process) << error;
    Platform::ProcessExit exit;
    // The assignment in the condition keeps the last answer for the checks below. After 500 polls
    // of 10 ms, about five seconds, a program still running fails the kind check instead of
    // hanging the test.
    for (int i = 0; i < 500 && (exit = process->Poll()).m_kind == Platform::ProcessExit::Kind::Running; ++i)
      usleep(10000);
    EXPECT_EQ(exit.m_kind, c.kind) << c.args.back();
    EXPECT_EQ(exit.m_value, c.value) << c.args.back();
  }
  std::string error;
  // A program that cannot be started gives a null pointer at once, with the reason in the error
  // text, and not a process that ends badly.
  EXPECT_FALSE(Platform::SpawnedProcess::Start({"/no/such/program", {}, {}, ""}, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
