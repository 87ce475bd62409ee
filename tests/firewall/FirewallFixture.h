#pragma once
// What the firewall tests share: the real firewalld in a namespace of its own (skipped where namespaces
// cannot be made), launch parameters for the rule step, the user's answers played by a script, and a
// pkexec stand-in on PATH that records how it was asked instead of elevating.

#include "launcher/app/AppParams.h"
#include "launcher/firewall/FirewallRule.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "tests/support/IsolatedNetwork.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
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

  bool m_consent = true;
  bool m_goOn = true;
  int m_consentAsked = 0;
  int m_goOnAsked = 0;
};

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
    m_params = MakeStrong<AppParams>();
    m_params->m_modulePath = (m_folder / "bin" / "Launcher.exe").string();
    m_params->m_launcherTitle = Resources::LoadString(StringId::LauncherTitle);
    m_params->m_gameTitle = Resources::LoadString(StringId::GameTitle);
    m_params->m_firewallRuleDescription = Resources::LoadString(StringId::FirewallRuleDescription);
    AppParams::Publish(m_params);
  }

  void TearDown() override
  {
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

  // The arguments the pkexec stand-in was started with, one a line; empty until it ran.
  std::string ElevationRequest(int waitMs = 10000) const
  {
    fs::path record = RecordFolder() / "pkexec-args";
    for (int waited = 0; !fs::exists(record) && waited < waitMs; waited += 50)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return ReadText(record);
  }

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
    std::string record = (RecordFolder() / "pkexec-args").string();
    fs::path script = FakeBin() / "pkexec";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << record << ".part' && mv '" << record
                          << ".part' '" << record << "'\n";
    fs::permissions(script, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    std::string path = FakeBin().string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    setenv("PATH", path.c_str(), 1);
  }
};

}  // namespace FirewallTest
