// Code 1010 end to end: the main state fetches "GlobalCFG.xdb" from nginx on 127.0.0.1, applies it and
// tells the page to continue.

#include "config/ConfigKeys.h"
#include "documents/GlobalOverrideDocument.h"
#include "launcher/app/AppParams.h"
#include "launcher/override/GlobalOverrideState.h"
#include "launcher/states/CommandCodes.h"
#include "launcher/main/MainState.h"
#include "platform/MainLoop.h"
#include "tests/launcher/FakeMainWindow.h"
#include "tests/prefs/UserSettingsFile.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/NginxServer.h"
#include "xml/XmlDocument.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

using GOverride::Item;
using testing::ElementsAre;

namespace {

GlobalVar g_forced("test_fetch_forced", "initial", &Config::kUserSettings);
GlobalVar g_rollout("test_fetch_rollout", 1, &Config::kUserSettings);

constexpr char kSettings[] =
  "override_hash_addler = 2147483647\n"
  "soft_hash_addler = \"\"\n"
  "sys_pd_transition = 2\n"
  "sys_pd_skip_date = 1000\n"
  "sys_pd_interval = 3\n"
  "test_fetch_forced = \"initial\"\n"
  "test_fetch_rollout = 1\n";

// The values the page continues with when the document did not change them: the transition, and the skip
// date plus three days.
const std::vector<std::string> kUnchangedHandOver = {"GlobalOverride.OnSuccess", "2", "260200"};

Item MakeItem(const std::string& name, int32_t type, const std::string& value)
{
  Item item;
  item.m_name = name;
  item.m_type = type;
  item.m_values = {{100, value}};
  return item;
}

class GlobalOverrideFetchTest : public testing::Test {
protected:
  void SetUp() override
  {
    std::filesystem::create_directories(m_root / "patch");
    m_nginx.emplace(m_root.Path());
    ASSERT_TRUE(m_nginx->IsReady());
    m_params = MakeStrong<AppParams>();
    m_params->m_hostIP = "127.0.0.1";
    m_params->m_hostPath = "/patch/";
    m_params->m_hostPort = m_nginx->Port();
    m_params->m_hostTimeout = 30000;
    m_params->m_launcherCfgPath = "../Profiles/Launcher.cfg";
    m_main = MakeStrong<MainState>(&m_window, m_params);
  }

  void Serve(const std::string& document) { m_root.WriteFile("patch/GlobalCFG.xdb", document); }

  // Sends 1010 and runs the main loop until the page is told to continue (10 s at most, well within the
  // server time-out, so no case may end by timing out); the page call, or none.
  std::optional<std::vector<std::string>> RunOverride()
  {
    m_window.m_calls.clear();
    EXPECT_TRUE(m_main->OnCommand(CommandCode::OverrideProcess, " "));
    for (int i = 0; i < 1000 && m_window.m_calls.empty(); ++i)
      Platform::RunMainLoopFor(10);
    if (m_window.m_calls.size() != 1)
      return std::nullopt;
    return m_window.m_calls[0].m_args;
  }

  TempFolder m_root;
  std::optional<TestSupport::NginxServer> m_nginx;
  Strong<AppParams> m_params;
  FakeMainWindow m_window;
  Strong<MainState> m_main;
};

}  // namespace

TEST_F(GlobalOverrideFetchTest, AppliesTheServersDocumentAndHandsOverItsValues)
{
  UserSettingsFile file(kSettings);
  GOverride::OverrideDocument document;
  document.m_version = "1.0";
  document.m_hardSettings = {MakeItem("test_fetch_forced", Item::kText, "forced"),
                             MakeItem("sys_pd_transition", Item::kNumber, "5")};
  Serve(Xml::WriteDocument(document));

  EXPECT_EQ(RunOverride(), (std::vector<std::string>{"GlobalOverride.OnSuccess", "5", "260200"}));
  EXPECT_EQ(g_forced.GetString(), "forced");
  EXPECT_TRUE(file.HasLine("test_fetch_forced = \"forced\""));
  Strong<IState> flow = m_main->GetSlot(MainState::FlowSlot);
  ASSERT_TRUE(flow);
  auto* state = static_cast<GOverride::GlobalOverrideState*>(flow.Get());
  EXPECT_EQ(state->GetFunctor()->GetOutcome(), GOverride::GlobalOverrideFunctor::Outcome::Applied);
}

TEST_F(GlobalOverrideFetchTest, ADocumentAppliedBeforeEndsAtOnce)
{
  UserSettingsFile file(kSettings);
  GOverride::OverrideDocument document;
  document.m_version = "1.0";
  document.m_settings = {MakeItem("test_fetch_rollout", Item::kNumber, "7")};
  Serve(Xml::WriteDocument(document));

  EXPECT_EQ(RunOverride(), kUnchangedHandOver);
  EXPECT_EQ(g_rollout.GetInt(), 7);
  g_rollout.Set(1);
  // Nothing left to apply: the page continues without waiting for the server's time-out.
  EXPECT_EQ(RunOverride(), kUnchangedHandOver);
  EXPECT_EQ(g_rollout.GetInt(), 1);
}

TEST_F(GlobalOverrideFetchTest, FailuresStillLetThePageContinueWithTheSettingsUnchanged)
{
  const struct {
    const char* name;
    std::optional<std::string> document;  // none: the server has no such file
  } cases[] = {{"missing document", std::nullopt}, {"not a document", "<<<"}, {"empty body", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UserSettingsFile file(kSettings);
    std::filesystem::remove(m_root / "patch/GlobalCFG.xdb");
    if (c.document)
      Serve(*c.document);
    const std::vector<std::string> before = file.Lines();

    EXPECT_EQ(RunOverride(), kUnchangedHandOver);
    EXPECT_EQ(file.Lines(), before);
    EXPECT_EQ(g_forced.GetString(), "initial");
  }
}

TEST_F(GlobalOverrideFetchTest, NoLauncherSettingsFileMeansNoFetch)
{
  m_params->m_launcherCfgPath.clear();
  EXPECT_FALSE(m_main->OnCommand(CommandCode::OverrideProcess, " "));
  EXPECT_FALSE(m_main->GetSlot(MainState::FlowSlot));
  Platform::RunMainLoopFor(50);
  EXPECT_TRUE(m_window.m_calls.empty());
}
