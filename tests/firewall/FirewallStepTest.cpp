// The rule step against the real firewalld in a namespace of its own, with the user's answers scripted;
// and the ufw component in the same kind of namespace.

#include "FirewallFixture.h"
#include "platform/Firewall.h"
#include "platform/Process.h"

namespace FirewallTest {
namespace {

using Platform::FirewallResult;

TEST_F(FirewalldTest, WithoutFirewalldThereIsNoComponent)
{
  // No bus at all.
  setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + (m_folder / "no-bus").string()).c_str(), 1);
  EXPECT_FALSE(Platform::ConnectFirewalld());
  // A bus on which nobody owns firewalld's name; nothing is started through it either.
  TestSupport::FirewalldOptions options;
  options.m_startFirewalld = false;
  StartFirewalld(options);
  EXPECT_FALSE(Platform::ConnectFirewalld());
  EXPECT_EQ(m_firewalld->State(), "");
}

TEST_F(FirewalldTest, AbsentServiceIsAddedAfterConsentAndOpensTheListenPorts)
{
  StartFirewalld();
  Strong<Platform::IFirewall> firewall = Platform::ConnectFirewalld();
  ASSERT_TRUE(firewall);
  ASSERT_TRUE(firewall->IsEnabled());
  ASSERT_FALSE(PortsAccepted());

  ScriptedQuestions questions;
  EXPECT_TRUE(Firewall::FirewallStep(*firewall, *m_params, questions, true));
  EXPECT_EQ(questions.m_consentAsked, 1);
  EXPECT_TRUE(m_firewalld->ServiceEnabled(kService));
  EXPECT_TRUE(PortsAccepted()) << m_firewalld->Ruleset();
  // Permanent: the service and the zone's list of services are in firewalld's configuration.
  EXPECT_NE(ReadText(fs::path(m_firewalld->ConfigFolder()) / "services" / "kestrel-launcher.xml").find("6968-6978"),
            std::string::npos);
  EXPECT_NE(ReadText(fs::path(m_firewalld->ConfigFolder()) / "zones" / "public.xml").find(kService), std::string::npos);
  EXPECT_TRUE(ElevationRequest(0).empty());
}

TEST_F(FirewalldTest, DeclinedConsentAddsNothingAndIsAskedAgainNextStart)
{
  StartFirewalld();
  Strong<Platform::IFirewall> firewall = Platform::ConnectFirewalld();
  ASSERT_TRUE(firewall);
  ScriptedQuestions questions;
  questions.m_consent = false;
  EXPECT_EQ(Firewall::EnsureFirewallRule(*firewall, *m_params, questions, true).m_code, FirewallResult::Code::Aborted);
  EXPECT_TRUE(Firewall::FirewallStep(*firewall, *m_params, questions, true));
  EXPECT_EQ(questions.m_consentAsked, 2);
  EXPECT_FALSE(m_firewalld->ServiceEnabled(kService));
  EXPECT_FALSE(PortsAccepted());
  EXPECT_FALSE(fs::exists(fs::path(m_firewalld->ConfigFolder()) / "services" / "kestrel-launcher.xml"));
  EXPECT_TRUE(ElevationRequest(0).empty());
}

TEST_F(FirewalldTest, EmptyConsentSwitchAddsWithoutAskingAndAnEnabledServiceIsNotAskedFor)
{
  StartFirewalld();
  Strong<Platform::IFirewall> firewall = Platform::ConnectFirewalld();
  ASSERT_TRUE(firewall);
  ScriptedQuestions questions;
  EXPECT_TRUE(Firewall::FirewallStep(*firewall, *m_params, questions, false));
  EXPECT_EQ(questions.m_consentAsked, 0);
  EXPECT_TRUE(m_firewalld->ServiceEnabled(kService));
  EXPECT_TRUE(PortsAccepted());

  bool found = false;
  EXPECT_TRUE(firewall->HasRule(Firewall::RuleInfo(*m_params), &found).Succeeded());
  EXPECT_TRUE(found);
  EXPECT_TRUE(Firewall::FirewallStep(*firewall, *m_params, questions, true));
  EXPECT_EQ(questions.m_consentAsked, 0);
}

TEST_F(FirewalldTest, ServiceEnabledOnlyPermanentlyIsPutInForce)
{
  StartFirewalld();
  Strong<Platform::IFirewall> firewall = Platform::ConnectFirewalld();
  ASSERT_TRUE(firewall);
  // An earlier run that defined and enabled the service but ended before the reload.
  std::ofstream(fs::path(m_firewalld->ConfigFolder()) / "services" / "kestrel-launcher.xml")
      << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<service><short>Kestrel Launcher</short>"
         "<port port=\"6968-6978\" protocol=\"tcp\"/><port port=\"6968-6978\" protocol=\"udp\"/></service>\n";
  std::ofstream(fs::path(m_firewalld->ConfigFolder()) / "zones" / "public.xml")
      << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<zone><short>Public</short><service name=\"ssh\"/>"
         "<service name=\"kestrel-launcher\"/></zone>\n";
  bool found = true;
  ASSERT_TRUE(firewall->HasRule(Firewall::RuleInfo(*m_params), &found).Succeeded());
  EXPECT_FALSE(found);
  EXPECT_TRUE(firewall->AddRule(Firewall::RuleInfo(*m_params)).Succeeded());
  EXPECT_TRUE(m_firewalld->ServiceEnabled(kService));
  EXPECT_TRUE(PortsAccepted());
}

TEST_F(FirewalldTest, FirewalldNotRunningSkipsTheStep)
{
  TestSupport::FirewalldOptions options;
  options.m_brokenConfiguration = true;
  StartFirewalld(options);
  ASSERT_EQ(m_firewalld->State(), "FAILED");
  Strong<Platform::IFirewall> firewall = Platform::ConnectFirewalld();
  ASSERT_TRUE(firewall);
  EXPECT_FALSE(firewall->IsEnabled());
  ScriptedQuestions questions;
  EXPECT_EQ(Firewall::RunFirewallCheck(*m_params, questions), std::nullopt);
  EXPECT_EQ(questions.m_consentAsked, 0);
  EXPECT_FALSE(m_firewalld->ServiceEnabled(kService));
}

TEST_F(FirewalldTest, ReinstallSkipsTheStep)
{
  StartFirewalld();
  m_params->m_reinstallMode = true;
  ScriptedQuestions questions;
  EXPECT_EQ(Firewall::RunFirewallCheck(*m_params, questions), std::nullopt);
  EXPECT_EQ(questions.m_consentAsked, 0);
  EXPECT_FALSE(m_firewalld->ServiceEnabled(kService));

  m_params->m_reinstallMode = false;
  EXPECT_EQ(Firewall::RunFirewallCheck(*m_params, questions), std::optional<bool>(true));
  EXPECT_EQ(questions.m_consentAsked, 1);
}

TEST_F(FirewalldTest, RefusedChangeRestartsElevated)
{
  TestSupport::FirewalldOptions options;
  options.m_lockdown = true;
  StartFirewalld(options);
  Strong<Platform::IFirewall> firewall = Platform::ConnectFirewalld();
  ASSERT_TRUE(firewall);
  FirewallResult refused = firewall->AddRule(Firewall::RuleInfo(*m_params));
  EXPECT_EQ(refused.m_code, FirewallResult::Code::Failed);
  EXPECT_NE(refused.m_reason.find("ACCESS_DENIED"), std::string::npos) << refused.m_reason;

  m_params->m_repairRequested = true;
  ScriptedQuestions questions;
  EXPECT_FALSE(Firewall::FirewallStep(*firewall, *m_params, questions, true));
  EXPECT_EQ(questions.m_consentAsked, 1);
  EXPECT_EQ(questions.m_goOnAsked, 0);
  std::string request = ElevationRequest();
  EXPECT_NE(request.find(m_params->m_modulePath + "\n-UAC\n-rip\n"), std::string::npos) << request;
  EXPECT_FALSE(m_firewalld->ServiceEnabled(kService));
}

TEST_F(FirewalldTest, RefusedChangeInTheElevatedInstanceLetsTheUserDecide)
{
  TestSupport::FirewalldOptions options;
  options.m_lockdown = true;
  StartFirewalld(options);
  Strong<Platform::IFirewall> firewall = Platform::ConnectFirewalld();
  ASSERT_TRUE(firewall);
  m_params->m_uacRestart = true;
  for (bool goOn : {true, false}) {
    ScriptedQuestions questions;
    questions.m_goOn = goOn;
    EXPECT_EQ(Firewall::FirewallStep(*firewall, *m_params, questions, true), goOn);
    EXPECT_EQ(questions.m_goOnAsked, 1);
  }
  EXPECT_TRUE(ElevationRequest(300).empty());
}

// ufw: the outer case makes the namespace with private copies of ufw's configuration and runs the inner
// case in it, in a process of this program.
constexpr char kInsideUfwNamespace[] = "KR_INSIDE_UFW_NAMESPACE";

TEST(UfwTest, ProfileRuleIsAddedInAnIsolatedNamespace)
{
  if (std::string reason = TestSupport::IsolatedNetworkUnsupportedReason(); !reason.empty())
    GTEST_SKIP() << reason;
  fs::path folder = fs::temp_directory_path() / ("kr-ufw-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  fs::copy("/etc/ufw", folder / "etc-ufw", fs::copy_options::recursive);
  fs::copy_file("/etc/default/ufw", folder / "default-ufw");
  std::string profile = "/etc/ufw/applications.d/kestrel-launcher";
  bool profileBefore = fs::exists(profile);

  setenv(kInsideUfwNamespace, "1", 1);
  TestSupport::ProcessOutcome inner = TestSupport::RunIsolated(
      {Platform::ExecutablePath(), "--gtest_filter=UfwInsideNamespace.*"},
      {{(folder / "etc-ufw").string(), "/etc/ufw"}, {(folder / "default-ufw").string(), "/etc/default/ufw"}});
  unsetenv(kInsideUfwNamespace);

  EXPECT_EQ(inner.m_exitCode, 0) << inner.m_out << inner.m_err;
  EXPECT_NE(inner.m_out.find("[  PASSED  ] 1 test"), std::string::npos) << inner.m_out;
  // The rule went to the private copy only.
  EXPECT_TRUE(fs::exists(folder / "etc-ufw/applications.d/kestrel-launcher"));
  EXPECT_EQ(fs::exists(profile), profileBefore);
  fs::remove_all(folder);
}

TEST(UfwInsideNamespace, EnableThenAddTheProfileRule)
{
  if (!std::getenv(kInsideUfwNamespace))
    GTEST_SKIP() << "runs inside the namespace that UfwTest.ProfileRuleIsAddedInAnIsolatedNamespace makes";
  Strong<Platform::IFirewall> firewall = Platform::ConnectUfw();
  ASSERT_TRUE(firewall);
  EXPECT_FALSE(firewall->IsEnabled());
  Platform::ProgramOutcome enabled = Platform::RunProgram("ufw", {"--force", "enable"});
  ASSERT_EQ(enabled.m_exitCode, 0) << enabled.m_err;
  EXPECT_TRUE(firewall->IsEnabled());

  AppParams params;
  params.m_launcherTitle = Resources::LoadString(StringId::LauncherTitle);
  params.m_firewallRuleDescription = Resources::LoadString(StringId::FirewallRuleDescription);
  Platform::FirewallRuleInfo info = Firewall::RuleInfo(params);
  bool found = true;
  ASSERT_TRUE(firewall->HasRule(info, &found).Succeeded());
  EXPECT_FALSE(found);
  FirewallResult added = firewall->AddRule(info);
  ASSERT_TRUE(added.Succeeded()) << added.m_reason;
  ASSERT_TRUE(firewall->HasRule(info, &found).Succeeded());
  EXPECT_TRUE(found);
  std::string rules = Platform::RunProgram("nft", {"list", "ruleset"}).m_out;
  EXPECT_NE(rules.find("tcp dport 6968-6978"), std::string::npos) << rules;
  EXPECT_NE(rules.find("udp dport 6968-6978"), std::string::npos) << rules;
}

}  // namespace
}  // namespace FirewallTest
