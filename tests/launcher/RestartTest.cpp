// The launcher's restarts as processes: what the started program receives, and what an
// elevation that cannot start reports. Programs are small scripts in a folder of the test's own.
#include "launcher/app/AppParams.h"
#include "launcher/app/Restart.h"
#include "tests/io/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A path a shell would cut in three places.
constexpr char kAwkwardName[] = "it's a \"name\" with blanks";

class RestartTest : public testing::Test {
protected:
  void SetUp() override
  {
    m_params = MakeStrong<AppParams>();
    AppParams::Publish(m_params);
    AuthKey().clear();
    m_oldFolder = fs::current_path();
    fs::current_path(m_folder.Path());
    m_oldPath = std::getenv("PATH");
  }
  void TearDown() override
  {
    setenv("PATH", m_oldPath.c_str(), 1);
    fs::current_path(m_oldFolder);
    AuthKey().clear();
  }

  // A program that writes each of its arguments on a line of `name`.args once it ran, then
  // "env KR_AUTHKEY=<value>" when the key is in its environment and, as the launcher reads its standard input
  // only when "-authkeystdin" tells it to, "stdin <first line>" then.
  fs::path WriteRecorder(const std::string& name)
  {
    fs::path program = m_folder / name;
    WriteScript(program, "{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done\n"
                         "  [ -z \"${KR_AUTHKEY+set}\" ] || printf 'env KR_AUTHKEY=%s\\n' \"$KR_AUTHKEY\"\n"
                         "  case \" $* \" in *\" -authkeystdin \"*) read -r line && printf 'stdin %s\\n' \"$line\";; esac\n"
                         "} > \"$0.args.tmp\"; mv \"$0.args.tmp\" \"$0.args\"\n");
    return program;
  }
  void WriteScript(const fs::path& path, const std::string& body)
  {
    std::ofstream(path) << "#!/bin/sh\n" << body;
    fs::permissions(path, fs::perms::owner_all);
  }
  // The arguments the recorder got; empty when it did not run within a few seconds.
  std::vector<std::string> RecordedArguments(const fs::path& program)
  {
    fs::path args = program.string() + ".args";
    for (int i = 0; i < 500 && !fs::exists(args); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::vector<std::string> lines;
    std::ifstream file(args);
    for (std::string line; std::getline(file, line);)
      lines.push_back(line);
    return lines;
  }

  TempFolder m_folder;
  Strong<AppParams> m_params;
  fs::path m_oldFolder;
  std::string m_oldPath;
};

TEST_F(RestartTest, RestartSelfPassesTheKeyInTheEnvironmentOnly)
{
  m_params->m_modulePath = WriteRecorder(kAwkwardName);
  m_params->m_uacRestart = true;
  AuthKey() = "a b";

  RestartSelf();
  EXPECT_EQ(RecordedArguments(m_params->m_modulePath), (std::vector<std::string>{"/UAC", "env KR_AUTHKEY=a b"}));
  EXPECT_EQ(getenv("KR_AUTHKEY"), nullptr) << "the key goes to the new launcher alone";
}

TEST_F(RestartTest, ElevatedRestartPassesTheModeFolderAsOneArgumentAndTheKeyOnStandardInput)
{
  // pkexec that lets everything through, as after the user agreed; like the real one, it clears the
  // environment.
  WriteScript(m_folder / "pkexec", "exec env -i \"$@\"\n");
  setenv("PATH", (m_folder.Path().string() + ":" + m_oldPath).c_str(), 1);
  m_params->m_modulePath = WriteRecorder("Launcher.exe");
  m_params->m_updateMode = true;
  m_params->m_switchPath = (m_folder / kAwkwardName).string();
  const struct {
    const char* m_key;
    std::vector<std::string> m_recorded;
  } cases[] = {
      {"", {"/update", m_params->m_switchPath, "-UAC", "-rip"}},
      {"a b", {"/update", m_params->m_switchPath, "-UAC", "-rip", "-authkeystdin", "stdin a b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m_key);
    fs::remove(m_params->m_modulePath + ".args");
    AuthKey() = c.m_key;
    Platform::StartResult started = RestartElevated(true);
    EXPECT_TRUE(started) << started.m_error;
    EXPECT_EQ(RecordedArguments(m_params->m_modulePath), c.m_recorded);
  }
}

TEST_F(RestartTest, ElevatedRestartThatCannotStartSaysWhy)
{
  m_params->m_modulePath = WriteRecorder("Launcher.exe");
  const struct {
    const char* m_name;
    const char* m_pkexec;  // none: no pkexec on the path
  } cases[] = {
      {"no pkexec", nullptr},
      {"no authentication agent", "echo 'No authentication agent found.' >&2; exit 127\n"},
      {"refused", "exit 126\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m_name);
    fs::remove(m_folder / "pkexec");
    if (c.m_pkexec)
      WriteScript(m_folder / "pkexec", c.m_pkexec);
    setenv("PATH", m_folder.Path().c_str(), 1);

    Platform::StartResult started = RestartElevated(false);
    EXPECT_FALSE(started);
    EXPECT_FALSE(started.m_error.empty());
  }
  EXPECT_FALSE(fs::exists(m_params->m_modulePath + ".args"));
}

}  // namespace
