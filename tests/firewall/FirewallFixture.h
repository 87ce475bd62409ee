#pragma once
// What the firewall tests share: the real firewalld in a namespace of its own (skipped where namespaces
// cannot be made), launch parameters for the rule step, a user settings file of the test's own, the user's
// answers played by a script, and a pkexec stand-in on PATH that records how it was asked (its arguments
// and its standard input) instead of elevating and ends with the code the test chose.

#include "config/ConfigKeys.h"
#include "config/GlobalVar.h"
#include "launcher/app/AppParams.h"
#include "launcher/firewall/FirewallRule.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "tests/support/IsolatedNetwork.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace FirewallTest {

namespace fs = std::filesystem;

constexpr char kService[] = "kestrel-launcher";

inline std::string ReadText(const fs::path& path)
{
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

class ScriptedQuestions : public Firewall::IFirewallQuestions {
public:
  bool AskConsent() override
  {
    ++m_consentAsked;
    return m_consent;
  }
  bool AskToGoOn() override
  {
    ++m_goOnAsked;
    return m_goOn;
  }
  void TellNotAdded(const std::string& text) override { m_told.push_back(text); }

  bool m_consent = true;
  bool m_goOn = true;
  int m_consentAsked = 0;
  int m_goOnAsked = 0;
  std::vector<std::string> m_told;
};

// Launch parameters as the launcher's start fills them for the rule, for an executable at `modulePath`.
inline Strong<AppParams> RuleParams(const std::string& modulePath)
{
  Strong<AppParams> params = MakeStrong<AppParams>();
  params->m_modulePath = modulePath;
  params->m_launcherTitle = Resources::LoadString(StringId::LauncherTitle);
  params->m_gameTitle = Resources::LoadString(StringId::GameTitle);
  params->m_firewallRuleDescription = Resources::LoadString(StringId::FirewallRuleDescription);
  return params;
}

// The user settings file is `path`, with no answer remembered for the rule.
inline void UseSettingsFile(const std::string& path)
{
  Config::LinkKeyTable();
  GlobalVar("firewall_rule_answer").Set(std::string());
  Config::UserSettings().Load(path);
}

// The ordinary user the tests run the launcher as.
constexpr uid_t kNobody = 65534;

// The files under `folder` owned by anyone but nobody, one a line.
inline std::string ForeignFiles(const fs::path& folder)
{
  std::string foreign;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    struct stat info {};
    if (lstat(entry.path().c_str(), &info) != 0 || info.st_uid != kNobody)
      foreign += entry.path().string() + "\n";
  }
  return foreign;
}

// The pkexec stand-in's calls, each its arguments one a line and then "--"; empty until it ran.
inline std::string ElevationCalls(const fs::path& recordFolder)
{
  return ReadText(recordFolder / "pkexec-calls");
}

inline int CountCalls(const std::string& calls)
{
  int count = 0;
  for (size_t at = calls.find("--\n"); at != std::string::npos; at = calls.find("--\n", at + 3))
    ++count;
  return count;
}

// The stand-in ends with `code` from its next call on (pkexec's 126: the prompt was dismissed).
inline void SetElevationExit(const fs::path& recordFolder, int code)
{
  std::ofstream(recordFolder / "pkexec-exit") << code << "\n";
}

class FirewalldTest : public testing::Test {
protected:
  void SetUp() override
  {
    if (std::string reason = TestSupport::IsolatedNetworkUnsupportedReason(); !reason.empty())
      GTEST_SKIP() << reason;
    // Short: the bus socket's path must fit a socket address.
    std::string folder = (fs::temp_directory_path() / "kr-fw-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(folder.data()));
    m_folder = folder;
    fs::permissions(m_folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    MakeFakePkexec();
    m_params = RuleParams((m_folder / "bin" / "Launcher.exe").string());
    AppParams::Publish(m_params);
    UseSettingsFile((m_folder / "Global.cfg").string());
  }

  void TearDown() override
  {
    GlobalVar("firewall_rule_answer").Set(std::string());
    m_firewalld.reset();
    AppParams::Publish(nullptr);
    if (!m_folder.empty()) {
      std::error_code error;
      fs::remove_all(m_folder, error);
    }
  }

  void StartFirewalld(const TestSupport::FirewalldOptions& options = {})
  {
    std::string error;
    m_firewalld = TestSupport::FirewalldNamespace::Start((m_folder / "firewalld").string(), options, &error);
    ASSERT_TRUE(m_firewalld) << error;
  }

  // The listen ports are open in the namespace's packet filter, TCP and UDP.
  bool PortsAccepted() const
  {
    std::string rules = m_firewalld->Ruleset();
    return rules.find("tcp dport 6968-6978 accept") != std::string::npos &&
           rules.find("udp dport 6968-6978 accept") != std::string::npos;
  }

  std::string ElevationCalls() const { return FirewallTest::ElevationCalls(RecordFolder()); }

  fs::path FakeBin() const { return m_folder / "fakebin"; }
  fs::path RecordFolder() const { return m_folder / "record"; }

  fs::path m_folder;
  Strong<AppParams> m_params;
  std::unique_ptr<TestSupport::FirewalldNamespace> m_firewalld;

private:
  // Records into a folder every user may write to: the launcher under test may run as another user.
  void MakeFakePkexec()
  {
    fs::create_directories(FakeBin());
    fs::create_directories(RecordFolder());
    fs::permissions(RecordFolder(), fs::perms::all);
    std::string record = RecordFolder().string();
    fs::path script = FakeBin() / "pkexec";
    std::ofstream(script) << "#!/bin/sh\n{ printf '%s\\n' \"$@\"; echo --; } >> '" << record << "/pkexec-calls'\n"
                          << "cat > '" << record << "/pkexec-stdin'\n"
                          << "exit $(cat '" << record << "/pkexec-exit' 2>/dev/null || echo 0)\n";
    fs::permissions(script, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    std::string path = FakeBin().string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    setenv("PATH", path.c_str(), 1);
  }
};

}  // namespace FirewallTest
