#include "launcher/app/AppParams.h"
#include "launcher/app/CommandLineParams.h"
#include "platform/AuthKeyHandover.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Parsed {
  bool m_uac = false;
  bool m_repair = false;
  bool m_update = false;
  bool m_reinstall = false;
  bool m_dropTemp = false;
  std::string m_switchPath;
  std::string m_key;
  bool operator==(const Parsed&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Parsed& p)
{
  return out << "uac=" << p.m_uac << " repair=" << p.m_repair << " update=" << p.m_update
             << " reinstall=" << p.m_reinstall << " droptemp=" << p.m_dropTemp << " path='" << p.m_switchPath
             << "' key='" << p.m_key << "'";
}

Parsed Parse(const std::vector<std::string>& args)
{
  Strong<AppParams> params(new AppParams);
  AuthKey().clear();
  CommandLineParams(*params).Parse(args);
  return {params->m_uacRestart, params->m_repairRequested, params->m_updateMode, params->m_reinstallMode,
          params->m_dropTempMode, params->m_switchPath, AuthKey()};
}

// Flags: U uac, R repair, u update, i reinstall, d droptemp.
Parsed Expect(const std::string& flags, std::string switchPath = "", std::string key = "")
{
  auto has = [&](char flag) { return flags.find(flag) != std::string::npos; };
  return {has('U'), has('R'), has('u'), has('i'), has('d'), std::move(switchPath), std::move(key)};
}

TEST(CommandLine, Table)
{
  const struct {
    std::vector<std::string> m_args;
    Parsed m_expected;
  } cases[] = {
      {{}, Expect("")},
      {{"/UAC"}, Expect("U")},
      {{"-UAC"}, Expect("U")},
      {{"UAC"}, Expect("U")},
      {{"-uac"}, Expect("")},  // names are compared exactly
      {{"-r"}, Expect("R")},
      {{"/rip"}, Expect("R")},
      {{"-authkey", "K1"}, Expect("", "", "K1")},
      {{"K1"}, Expect("", "", "K1")},
      {{"K1", "K2"}, Expect("", "", "K2")},
      {{"-update", "C:\\Games\\KR", "K3"}, Expect("u", "C:/Games/KR", "K3")},
      {{"/reinstall", "/home/user/Kestrel Realms/"}, Expect("i", "/home/user/Kestrel Realms/")},
      {{"/droptemp", "/tmp/kr-copy", "/UAC", "/authkey", "K4"}, Expect("Ud", "/tmp/kr-copy", "K4")},
      // A pending switch waits for the next plain argument; a later one replaces it.
      {{"-update", "-authkey", "K5"}, Expect("u", "", "K5")},
      {{"-authkey", "-update", "/opt"}, Expect("u", "/opt")},
      {{"-authkey", "-r", "K6"}, Expect("R", "", "K6")},
      // Unknown switches are ignored; a path is a plain argument even with nothing pending.
      {{"-foo", "/bar", "K7"}, Expect("", "", "K7")},
      {{"/home/user/key"}, Expect("", "", "/home/user/key")},
      {{"-update"}, Expect("u")},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const std::string& arg : c.m_args)
      joined += "[" + arg + "]";
    EXPECT_EQ(Parse(c.m_args), c.m_expected) << joined;
  }
}

// The elevated restart's hand-over: the key is the first line of standard input, read only behind the switch.
TEST(CommandLine, TheKeyOnStandardInput)
{
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const std::string input = "key of the elevated restart\nnext line\n";
  ASSERT_EQ(::write(ends[1], input.data(), input.size()), ssize_t(input.size()));
  ::close(ends[1]);
  const int savedInput = ::dup(0);
  ::dup2(ends[0], 0);
  ::close(ends[0]);
  const Parsed parsed = Parse({"/update", "/opt/Kestrel Realms", "-UAC", "-authkeystdin"});
  ::dup2(savedInput, 0);
  ::close(savedInput);
  EXPECT_EQ(parsed, Expect("uU", "/opt/Kestrel Realms", "key of the elevated restart"));
}

// A key handed over in the environment is taken out of it, so that nothing started later inherits it.
TEST(CommandLine, TheKeyInTheEnvironmentIsTakenOutOfIt)
{
  ::setenv(Platform::kAuthKeyVariable, "key of the environment", 1);
  EXPECT_EQ(Platform::TakeAuthKeyFromEnvironment(), "key of the environment");
  EXPECT_EQ(std::getenv(Platform::kAuthKeyVariable), nullptr);
  EXPECT_EQ(Platform::TakeAuthKeyFromEnvironment(), "");
}

}  // namespace
