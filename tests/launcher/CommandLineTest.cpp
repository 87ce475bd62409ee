#include "launcher/app/AppParams.h"
#include "launcher/app/CommandLineParams.h"

#include <gtest/gtest.h>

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

}  // namespace
