// The rule step against the real firewalld in a namespace of its own, with the user's answers scripted;
// and the ufw component in the same kind of namespace.

#include "FirewallFixture.h"
#include "launcher/states/IUserDialogs.h"
#include "platform/Elevation.h"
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
  EXPECT_EQ(Firewall::RememberedAnswer(Firewall::RuleInfo(*m_params)), Firewall::Answer::Added);
  // Permanent: the service and the zone's list of services are in firewalld's configuration.
  EXPECT_NE(ReadText(fs::path(m_firewalld->ConfigFolder()) / "services" / "kestrel-launcher.xml").find("6968-6978"),
            std::string::npos);
  EXPECT_NE(ReadText(fs::path(m_firewalld->ConfigFolder()) / "zones" / "public.xml").find(kService), std::string::npos);
  EXPECT_TRUE(ElevationCalls().empty());
}

// The answer is saved in the user settings file, and a start that finds it asks nothing.
TEST_F(FirewalldTest, DeclinedConsentAddsNothingAndIsNotAskedAgain)
{
  StartFirewalld();
  Strong<Platform::IFirewall> firewall = Platform::ConnectFirewalld();
  ASSERT_TRUE(firewall);
  ScriptedQuestions questions;
  questions.m_consent = false;
  EXPECT_TRUE(Firewall::FirewallStep(*firewall, *m_params, questions, true));
  EXPECT_NE(ReadText(m_folder / "Global.cfg").find("firewall_rule_answer = \"kestrel-launcher 6968-6978 declined\""),
            std::string::npos)
      << ReadText(m_folder / "Global.cfg");
  // The next start loads the file again.
  UseSettingsFile((m_folder / "Global.cfg").string());
  EXPECT_TRUE(Firewall::FirewallStep(*firewall, *m_params, questions, true));
  EXPECT_EQ(questions.m_consentAsked, 1);
  EXPECT_TRUE(questions.m_told.empty());
  EXPECT_FALSE(m_firewalld->ServiceEnabled(kService));
  EXPECT_FALSE(PortsAccepted());
  EXPECT_FALSE(fs::exists(fs::path(m_firewalld->ConfigFolder()) / "services" / "kestrel-launcher.xml"));
  EXPECT_TRUE(ElevationCalls().empty());
}

// Each remembered answer keeps the step quiet while the rule is missing; an answer for another rule (other
// ports) does not.
TEST_F(FirewalldTest, RememberedAnswerOfThisRuleAsksNothing)
{
  StartFirewalld();
  Strong<Platform::IFirewall> firewall = Platform::ConnectFirewalld();
  ASSERT_TRUE(firewall);
  const struct {
    const char* m_remembered;
    bool m_asked;
  } cases[] = {{"kestrel-launcher 6968-6978 added", false},
               {"kestrel-launcher 6968-6978 declined", false},
               {"kestrel-launcher 6968-6978 failed", false},
               {"kestrel-launcher 6881-6889 declined", true},
               {"other-launcher 6968-6978 declined", true},
               {"kestrel-launcher 6968-6978 maybe", true}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.m_remembered);
    GlobalVar("firewall_rule_answer").Set(std::string(row.m_remembered));
    ScriptedQuestions questions;
    questions.m_consent = false;
    EXPECT_TRUE(Firewall::FirewallStep(*firewall, *m_params, questions, true));
    EXPECT_EQ(questions.m_consentAsked, row.m_asked ? 1 : 0);
  }
  EXPECT_FALSE(m_firewalld->ServiceEnabled(kService));
  EXPECT_TRUE(ElevationCalls().empty());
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

  EXPECT_EQ(firewall->HasRule(Firewall::RuleInfo(*m_params)).m_presence, Platform::RulePresence::Found);
  // Found, with nothing remembered: nothing asked.
  Firewall::RememberAnswer(Firewall::RuleInfo(*m_params), Firewall::Answer::None);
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
  ASSERT_EQ(firewall->HasRule(Firewall::RuleInfo(*m_params)).m_presence, Platform::RulePresence::Missing);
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

// An administrator adds the rule directly; a refusal is said (the firewall's words) and remembered, and the
// start goes on without any elevation.
TEST_F(FirewalldTest, RefusedChangeIsSaidAndRemembered)
{
  TestSupport::FirewalldOptions options;
  options.m_lockdown = true;
  StartFirewalld(options);
  Strong<Platform::IFirewall> firewall = Platform::ConnectFirewalld();
  ASSERT_TRUE(firewall);
  FirewallResult refused = firewall->AddRule(Firewall::RuleInfo(*m_params));
  EXPECT_EQ(refused.m_code, FirewallResult::Code::Failed);
  EXPECT_NE(refused.m_reason.find("ACCESS_DENIED"), std::string::npos) << refused.m_reason;

  ScriptedQuestions questions;
  for (int start = 0; start < 2; ++start)
    EXPECT_TRUE(Firewall::FirewallStep(*firewall, *m_params, questions, true));
  EXPECT_EQ(questions.m_consentAsked, 1);
  EXPECT_EQ(questions.m_goOnAsked, 0);
  ASSERT_EQ(questions.m_told.size(), 1u);
  EXPECT_NE(questions.m_told[0].find("ACCESS_DENIED"), std::string::npos) << questions.m_told[0];
  EXPECT_EQ(Firewall::RememberedAnswer(Firewall::RuleInfo(*m_params)), Firewall::Answer::NotAdded);
  EXPECT_TRUE(ElevationCalls().empty());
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
    Firewall::RememberAnswer(Firewall::RuleInfo(*m_params), Firewall::Answer::None);
    EXPECT_EQ(Firewall::FirewallStep(*firewall, *m_params, questions, true), goOn);
    EXPECT_EQ(questions.m_goOnAsked, 1);
    EXPECT_TRUE(questions.m_told.empty());
  }
  EXPECT_TRUE(ElevationCalls().empty());
}

// The settings page's "try again": the click is the consent; the outcome goes back to the page, a failure
// is said over the window.
class RecordedDialogs : public IUserDialogs {
public:
  std::optional<std::string> ChooseFile(const std::string&, const std::string&, const std::string&) override
  {
    return std::nullopt;
  }
  void ShowMessage(const std::string&, const std::string& text) override { m_messages.push_back(text); }
  bool AskYesNo(const std::string&, const std::string&) override { return false; }

  std::vector<std::string> m_messages;
};

TEST_F(FirewalldTest, TryAgainForgetsTheAnswerAndAddsTheRule)
{
  StartFirewalld();
  Platform::FirewallRuleInfo info = Firewall::RuleInfo(*m_params);
  Firewall::RememberAnswer(info, Firewall::Answer::Declined);
  RecordedDialogs dialogs;
  EXPECT_EQ(Firewall::RetryFirewallRule(*m_params, dialogs), "added");
  EXPECT_TRUE(m_firewalld->ServiceEnabled(kService));
  EXPECT_EQ(Firewall::RememberedAnswer(info), Firewall::Answer::Added);
  // Once more: the rule is there.
  EXPECT_EQ(Firewall::RetryFirewallRule(*m_params, dialogs), "found");
  EXPECT_TRUE(dialogs.m_messages.empty());
  EXPECT_TRUE(ElevationCalls().empty());
}

TEST_F(FirewalldTest, TryAgainThatFailsSaysWhyOverTheWindow)
{
  TestSupport::FirewalldOptions options;
  options.m_lockdown = true;
  StartFirewalld(options);
  Platform::FirewallRuleInfo info = Firewall::RuleInfo(*m_params);
  Firewall::RememberAnswer(info, Firewall::Answer::NotAdded);
  RecordedDialogs dialogs;
  EXPECT_EQ(Firewall::RetryFirewallRule(*m_params, dialogs), "failed");
  ASSERT_EQ(dialogs.m_messages.size(), 1u);
  EXPECT_NE(dialogs.m_messages[0].find("ACCESS_DENIED"), std::string::npos) << dialogs.m_messages[0];
  EXPECT_EQ(Firewall::RememberedAnswer(info), Firewall::Answer::NotAdded);
}

// pkexec as the stand-in shows it: the program and its arguments after env with the display settings only,
// the standard-input text on standard input alone, and the exit code waited for.
TEST_F(FirewalldTest, ElevatedProgramGetsItsInputOnStandardInputAndIsWaitedFor)
{
  const char* display = std::getenv("DISPLAY");
  std::string previousDisplay = display ? display : "";
  setenv("DISPLAY", ":73", 1);
  setenv("KR_NOT_PASSED_ON", "x", 1);
  SetElevationExit(RecordFolder(), 5);
  Platform::ElevationOptions options;
  options.m_standardInput = "the secret\n";
  options.m_waitForExit = true;
  Platform::StartResult started = Platform::StartElevated("/opt/program", {"-switch", "an argument"}, options);
  unsetenv("KR_NOT_PASSED_ON");
  if (display)
    setenv("DISPLAY", previousDisplay.c_str(), 1);
  else
    unsetenv("DISPLAY");
  ASSERT_TRUE(started) << started.m_error;
  EXPECT_EQ(Platform::WaitForElevatedExit(started.m_pid), 5);
  std::string calls = ElevationCalls();
  EXPECT_TRUE(calls.starts_with("env\nDISPLAY=:73\n")) << calls;
  EXPECT_TRUE(calls.ends_with("\n/opt/program\n-switch\nan argument\n--\n")) << calls;
  EXPECT_EQ(calls.find("secret"), std::string::npos) << calls;
  EXPECT_EQ(calls.find("KR_NOT_PASSED_ON"), std::string::npos) << calls;
  EXPECT_EQ(ReadText(RecordFolder() / "pkexec-stdin"), "the secret\n");

  // Without a text the program reads nothing; a pkexec that fails at once fails the start, saying why.
  SetElevationExit(RecordFolder(), Platform::kElevationNotAuthorized);
  Platform::StartResult refused = Platform::StartElevated("/opt/program", {});
  EXPECT_FALSE(refused);
  EXPECT_EQ(refused.m_error, Platform::DescribeElevationExit(Platform::kElevationNotAuthorized));
  EXPECT_NE(refused.m_error.find("no authentication agent"), std::string::npos) << refused.m_error;
  EXPECT_EQ(ReadText(RecordFolder() / "pkexec-stdin"), "");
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
  EXPECT_EQ(firewall->HasRule(info).m_presence, Platform::RulePresence::Missing);
  FirewallResult added = firewall->AddRule(info);
  ASSERT_TRUE(added.Succeeded()) << added.m_reason;
  EXPECT_EQ(firewall->HasRule(info).m_presence, Platform::RulePresence::Found);
  std::string rules = Platform::RunProgram("nft", {"list", "ruleset"}).m_out;
  EXPECT_NE(rules.find("tcp dport 6968-6978"), std::string::npos) << rules;
  EXPECT_NE(rules.find("udp dport 6968-6978"), std::string::npos) << rules;
}

// An ordinary user's view. The outer cases prepare a firewall's configuration as that user would find it
// and run the inner case as that user (nobody) in a mount namespace where the prepared folder is the
// firewall's own; the inner case says which presence it must find. The user's folder under the test's
// folder holds its settings file; the pkexec stand-in records there too.
constexpr char kAsUserPresence[] = "KR_FIREWALL_AS_USER";
constexpr char kAsUserFolder[] = "KR_FIREWALL_AS_USER_FOLDER";
const char* PresenceName(Platform::RulePresence presence)
{
  switch (presence) {
  case Platform::RulePresence::Found:
    return "found";
  case Platform::RulePresence::Missing:
    return "missing";
  case Platform::RulePresence::Unknown:
    break;
  }
  return "unknown";
}

class AsUserTest : public FirewalldTest {
protected:
  void SetUp() override
  {
    FirewalldTest::SetUp();
    if (IsSkipped())
      return;
    fs::create_directories(UserFolder());
    ASSERT_EQ(chown(UserFolder().c_str(), kNobody, kNobody), 0);
  }

  fs::path UserFolder() const { return m_folder / "user"; }

  // firewalld refuses the user the question about the rule, and the permanent configuration answers where
  // the user may read it. Without polkit firewalld refuses every question (the default zone comes from the
  // configuration); polkit lets anyone ask for the default zone.
  void LookUpInFirewalldAsUser(bool polkit)
  {
    TestSupport::FirewalldOptions options;
    options.m_polkit = polkit;
    StartFirewalld(options);
    fs::path view = m_folder / "etc-firewalld";
    fs::copy(m_firewalld->ConfigFolder(), view, fs::copy_options::recursive);
    const std::string conf = ReadText(view / "firewalld.conf");
    const fs::perms rootOnly = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec;
    const fs::perms everyone = rootOnly | fs::perms::others_read | fs::perms::others_exec;
    const struct {
      fs::perms m_mode;
      bool m_zoneListsService;
      // The configuration names another default zone than firewalld runs with (an edit not yet loaded).
      bool m_otherDefaultZone;
      const char* m_presence;
      const char* m_presenceWithPolkit;
    } cases[] = {
        // As shipped on this machine: /etc/firewalld is root's alone.
        {rootOnly, false, false, "unknown", "unknown"},
        // Without a zone file of its own: the stock public zone, which lacks the service.
        {everyone, false, false, "missing", "missing"},
        {everyone, true, false, "found", "found"},
        {everyone, true, true, "missing", "found"},
    };
    for (const auto& row : cases) {
      fs::permissions(view, row.m_mode);
      fs::remove(view / "zones" / "public.xml");
      if (row.m_zoneListsService)
        std::ofstream(view / "zones" / "public.xml")
            << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<zone><short>Public</short><service name=\"ssh\"/>"
               "<service name=\"kestrel-launcher\"/></zone>\n";
      std::ofstream(view / "firewalld.conf") << conf << (row.m_otherDefaultZone ? "\nDefaultZone=home\n" : "");
      RunInnerCase(polkit ? row.m_presenceWithPolkit : row.m_presence, {{view.string(), "/etc/firewalld"}});
    }
    EXPECT_FALSE(m_firewalld->ServiceEnabled(kService));
  }

  // Runs the inner case as nobody with `mounts`; a fresh start: no settings file, no stand-in record.
  void RunInnerCase(const std::string& presence, const std::vector<std::pair<std::string, std::string>>& mounts)
  {
    SCOPED_TRACE(presence);
    fs::remove(UserFolder() / "Global.cfg");
    fs::remove(RecordFolder() / "pkexec-calls");
    fs::remove(RecordFolder() / "pkexec-exit");
    setenv(kAsUserPresence, presence.c_str(), 1);
    setenv(kAsUserFolder, m_folder.c_str(), 1);
    TestSupport::ProcessOutcome inner = TestSupport::RunIsolated(
        {"setpriv", "--reuid=" + std::to_string(kNobody), "--regid=" + std::to_string(kNobody), "--clear-groups",
         Platform::ExecutablePath(), "--gtest_filter=FirewallAsUser.*"},
        mounts);
    unsetenv(kAsUserPresence);
    unsetenv(kAsUserFolder);
    EXPECT_EQ(inner.m_exitCode, 0) << inner.m_out << inner.m_err;
    EXPECT_NE(inner.m_out.find("[  PASSED  ] 1 test"), std::string::npos) << inner.m_out;
    EXPECT_EQ(ForeignFiles(UserFolder()), "");
  }
};

TEST(FirewallAsUser, LooksWithoutPrivilegeAsksOnceAndRemembers)
{
  const char* presence = std::getenv(kAsUserPresence);
  if (!presence)
    GTEST_SKIP() << "runs as an ordinary user in the namespaces that AsUserTest makes";
  ASSERT_NE(geteuid(), 0u);
  fs::path folder = std::getenv(kAsUserFolder);
  fs::path record = folder / "record";
  std::string settings = (folder / "user" / "Global.cfg").string();
  Strong<AppParams> params = RuleParams((folder / "user" / "bin" / "Launcher.exe").string());
  Platform::FirewallRuleInfo info = Firewall::RuleInfo(*params);
  UseSettingsFile(settings);
  Strong<Platform::IFirewall> firewall = Platform::CreateFirewall();
  ASSERT_TRUE(firewall);

  Platform::RuleLookup lookup = firewall->HasRule(info);
  EXPECT_STREQ(PresenceName(lookup.m_presence), presence) << lookup.m_reason;
  ScriptedQuestions first;
  EXPECT_TRUE(Firewall::FirewallStep(*firewall, *params, first, true));
  if (lookup.m_presence == Platform::RulePresence::Found) {
    EXPECT_EQ(first.m_consentAsked, 0);
    EXPECT_EQ(ElevationCalls(record), "");
    EXPECT_EQ(Firewall::RememberedAnswer(info), Firewall::Answer::None);
    return;
  }
  // Asked, and only the helper elevated: the executable with the helper's switch, nothing else.
  EXPECT_EQ(first.m_consentAsked, 1);
  std::string calls = ElevationCalls(record);
  EXPECT_EQ(CountCalls(calls), 1) << calls;
  EXPECT_TRUE(calls.ends_with("\n" + params->m_modulePath + "\n/firewall-rule\n--\n")) << calls;
  EXPECT_EQ(Firewall::RememberedAnswer(info), Firewall::Answer::Added);

  // The next start reads the settings file again: nothing asked, nothing elevated.
  UseSettingsFile(settings);
  ScriptedQuestions second;
  EXPECT_TRUE(Firewall::FirewallStep(*firewall, *params, second, true));
  EXPECT_EQ(second.m_consentAsked, 0);
  EXPECT_EQ(CountCalls(ElevationCalls(record)), 1);

  // The prompt dismissed: said, remembered as not added, and not asked again.
  Firewall::RememberAnswer(info, Firewall::Answer::None);
  SetElevationExit(record, 126);
  ScriptedQuestions third;
  EXPECT_TRUE(Firewall::FirewallStep(*firewall, *params, third, true));
  EXPECT_EQ(third.m_consentAsked, 1);
  ASSERT_EQ(third.m_told.size(), 1u);
  EXPECT_NE(third.m_told[0].find("prompt was dismissed"), std::string::npos) << third.m_told[0];
  EXPECT_EQ(CountCalls(ElevationCalls(record)), 2);
  UseSettingsFile(settings);
  EXPECT_EQ(Firewall::RememberedAnswer(info), Firewall::Answer::NotAdded);
  ScriptedQuestions fourth;
  EXPECT_TRUE(Firewall::FirewallStep(*firewall, *params, fourth, true));
  EXPECT_EQ(fourth.m_consentAsked, 0);
  EXPECT_TRUE(fourth.m_told.empty());
  EXPECT_EQ(CountCalls(ElevationCalls(record)), 2);
}

TEST_F(AsUserTest, FirewalldRefusesTheUserWhoReadsTheConfigurationWhereItMay)
{
  LookUpInFirewalldAsUser(false);
}

TEST_F(AsUserTest, FirewalldWithPolkitRefusesTheQuestionWithoutAPasswordPrompt)
{
  LookUpInFirewalldAsUser(true);
}

// ufw's profiles are readable by everyone, its rules files by root alone (unless an administrator chose
// otherwise).
TEST_F(AsUserTest, UfwRulesThatTheUserCannotReadLeaveThePresenceUnknown)
{
  // No system bus: ufw is the component.
  setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + (m_folder / "no-bus").string()).c_str(), 1);
  fs::path view = m_folder / "etc-ufw";
  fs::copy("/etc/ufw", view, fs::copy_options::recursive);
  fs::path profile = view / "applications.d" / "kestrel-launcher";
  const std::string rules = ReadText(view / "user.rules");
  const std::string otherRules =
      "### tuple ### allow tcp 6968:6978 0.0.0.0/0 any 0.0.0.0/0 Kestrel%20Launcher - out\n"
      "### tuple ### allow tcp 80 0.0.0.0/0 any 0.0.0.0/0 Kestrel%20Launcher%20Web - in\n";
  const std::string launcherRule = "### tuple ### allow udp 6968:6978 0.0.0.0/0 any 0.0.0.0/0 Kestrel%20Launcher - in\n";
  const struct {
    bool m_profile;
    bool m_readable;
    std::string m_added;
    const char* m_presence;
  } cases[] = {
      // Without the profile ufw cannot hold the rule, whoever asks.
      {false, false, launcherRule, "missing"},
      {true, false, launcherRule, "unknown"},
      // Only an outbound rule of the profile, and an inbound one of another application.
      {true, true, otherRules, "missing"},
      {true, true, otherRules + launcherRule, "found"},
  };
  for (const auto& row : cases) {
    fs::remove(profile);
    if (row.m_profile)
      std::ofstream(profile) << "[Kestrel Launcher]\ntitle=Kestrel Launcher\ndescription=x\n"
                                "ports=6968:6978/tcp|6968:6978/udp\n";
    std::ofstream(view / "user.rules") << rules << row.m_added;
    fs::permissions(view / "user.rules", row.m_readable ? fs::perms::owner_read | fs::perms::owner_write |
                                                              fs::perms::group_read | fs::perms::others_read
                                                        : fs::perms::owner_read | fs::perms::owner_write |
                                                              fs::perms::group_read);
    fs::permissions(view / "user6.rules", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                              fs::perms::others_read);
    RunInnerCase(row.m_presence, {{view.string(), "/etc/ufw"}});
  }
}

}  // namespace
}  // namespace FirewallTest
