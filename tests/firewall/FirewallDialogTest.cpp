// The firewall dialogs in the real web engine (Xvfb when there is no display), opened by the rule step
// against the real firewalld in a namespace of its own; the test plays the user in the page.

#include "FirewallFixture.h"
#include "config/GlobalVar.h"
#include "launcher/ui/FirewallDlg.h"
#include "platform/Firewall.h"
#include "platform/RegistryStore.h"
#include "tests/launcher/UiEnvironment.h"

#include <vector>

namespace FirewallTest {
namespace {

// What the user does in one dialog: once `ready` (a script expression) is true in its page, `action` runs
// there; the action "Escape" presses that key instead.
struct UserAction {
  std::string m_ready;
  std::string m_action;
};

// What a dialog looked like when the user acted.
struct SeenDialog {
  std::string m_address;
  int m_width = 0;
  int m_height = 0;
  int m_x = -1;
  int m_y = -1;
};

// Plays the user at the dialogs the step opens, one action per dialog, from the main loop that runs them.
class DialogPlayer {
public:
  explicit DialogPlayer(std::vector<UserAction> actions) : m_actions(std::move(actions))
  {
    m_poll = g_timeout_add(50, Poll, this);
  }
  ~DialogPlayer() { g_source_remove(m_poll); }

  const std::vector<SeenDialog>& Seen() const { return m_seen; }
  // Moves every dialog to `x`, `y` before acting.
  void MoveTo(int x, int y) { m_moveTo = {x, y}; }

private:
  static gboolean Poll(gpointer self)
  {
    static_cast<DialogPlayer*>(self)->Act();
    return G_SOURCE_CONTINUE;
  }

  void Act()
  {
    if (m_seen.size() >= m_actions.size())
      return;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
      GtkWindow* window = GTK_WINDOW(item->data);
      GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
      // A dialog's view is marked once acted on (a later dialog's view may take the same address).
      if (!gtk_widget_get_visible(GTK_WIDGET(window)) || !child || !WEBKIT_IS_WEB_VIEW(child) ||
          g_object_get_data(G_OBJECT(child), "kr-acted"))
        continue;
      WebKitWebView* view = WEBKIT_WEB_VIEW(child);
      const UserAction& action = m_actions[m_seen.size()];
      if (UiTest::Evaluate(view, action.m_ready) != "true")
        continue;
      g_object_set_data(G_OBJECT(child), "kr-acted", GINT_TO_POINTER(1));
      const char* address = webkit_web_view_get_uri(view);
      SeenDialog seen{address ? address : "", gtk_widget_get_allocated_width(child),
                      gtk_widget_get_allocated_height(child)};
      gtk_window_get_position(window, &seen.m_x, &seen.m_y);
      m_seen.push_back(seen);
      // The user moves the window before answering: the next dialog of its kind opens there.
      if (m_moveTo.first >= 0) {
        gtk_window_move(window, m_moveTo.first, m_moveTo.second);
        UiTest::RunUntil([&] {
          int x = -1, y = -1;
          gtk_window_get_position(window, &x, &y);
          return x == m_moveTo.first && y == m_moveTo.second;
        }, 2000);
      }
      if (action.m_action == "Escape")
        UiTest::PressKeys(window, "Escape");
      else
        UiTest::Evaluate(view, action.m_action);
      break;
    }
    g_list_free(windows);
  }

  std::vector<UserAction> m_actions;
  std::vector<SeenDialog> m_seen;
  std::pair<int, int> m_moveTo{-1, -1};
  unsigned m_poll = 0;
};

// The page has its language from the launcher (10, "FWLocale.OnLoad") and its buttons are bound.
constexpr char kEnglishShown[] = "document.documentElement.lang === 'eng' && !!document.getElementById('closeButton')";

UserAction Click(const std::string& button)
{
  return {kEnglishShown, "document.getElementById('" + button + "').click(); true"};
}

class FirewallDialogTest : public FirewalldTest {
protected:
  void SetUp() override
  {
    FirewalldTest::SetUp();
    if (IsSkipped())
      return;
    m_localization.Set("ENG");
  }

  GlobalVar m_localization{"localization"};
  FirewallDialogs m_dialogs;
};

TEST_F(FirewallDialogTest, AcceptedConsentAddsTheRule)
{
  StartFirewalld();
  Strong<Platform::IFirewall> firewall = Platform::ConnectFirewalld();
  ASSERT_TRUE(firewall);
  DialogPlayer player({Click("acceptButton")});
  player.MoveTo(37, 45);
  EXPECT_TRUE(Firewall::FirewallStep(*firewall, *m_params, m_dialogs, true));

  ASSERT_EQ(player.Seen().size(), 1u);
  EXPECT_EQ(player.Seen()[0].m_address, FirewallDlg::kConsentPage);
  EXPECT_EQ(player.Seen()[0].m_width, 641);
  EXPECT_EQ(player.Seen()[0].m_height, 300);
  EXPECT_TRUE(m_firewalld->ServiceEnabled(kService));
  EXPECT_TRUE(PortsAccepted());
  // The dialog's position is remembered under its own key.
  std::string key = Resources::LoadString(StringId::FirewallWindowKey);
  EXPECT_EQ(Platform::RegistryStore::ReadDword(key, "hPos"), std::optional<uint32_t>(37));
  EXPECT_EQ(Platform::RegistryStore::ReadDword(key, "vPos"), std::optional<uint32_t>(45));
  EXPECT_FALSE(Platform::RegistryStore::ReadDword(Resources::LoadString(StringId::FirewallPostWindowKey), "hPos"));
}

// Each way of declining is remembered; the settings' "try again" forgets the answer, and the dialog comes
// again.
TEST_F(FirewallDialogTest, CancelAndEscapeAddNothingAndTheDialogComesAgainAfterTryAgain)
{
  StartFirewalld();
  Strong<Platform::IFirewall> firewall = Platform::ConnectFirewalld();
  ASSERT_TRUE(firewall);
  DialogPlayer player({Click("cancelButton"), {kEnglishShown, "Escape"}, Click("closeButton")});
  player.MoveTo(52, 61);
  Platform::FirewallRuleInfo info = Firewall::RuleInfo(*m_params);
  for (int start = 0; start < 3; ++start) {
    Firewall::RememberAnswer(info, Firewall::Answer::None);
    EXPECT_TRUE(Firewall::FirewallStep(*firewall, *m_params, m_dialogs, true));
    EXPECT_EQ(Firewall::RememberedAnswer(info), Firewall::Answer::Declined);
  }

  ASSERT_EQ(player.Seen().size(), 3u);
  for (const SeenDialog& seen : player.Seen())
    EXPECT_EQ(seen.m_address, FirewallDlg::kConsentPage);
  // Each dialog after the first opens where the user left the one before.
  EXPECT_EQ(player.Seen()[2].m_x, 52);
  EXPECT_EQ(player.Seen()[2].m_y, 61);
  EXPECT_FALSE(m_firewalld->ServiceEnabled(kService));
  EXPECT_FALSE(PortsAccepted());
  EXPECT_TRUE(ElevationCalls().empty());
}

// In the elevated instance the rule still cannot be added (firewalld refuses every change): the follow-up
// page decides whether the start goes on.
TEST_F(FirewallDialogTest, FollowUpDialogDecidesInTheElevatedInstance)
{
  TestSupport::FirewalldOptions options;
  options.m_lockdown = true;
  StartFirewalld(options);
  Strong<Platform::IFirewall> firewall = Platform::ConnectFirewalld();
  ASSERT_TRUE(firewall);
  m_params->m_uacRestart = true;
  const struct {
    const char* m_button;
    bool m_goesOn;
  } cases[] = {{"okButton", true}, {"exitButton", false}, {"closeButton", false}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.m_button);
    Firewall::RememberAnswer(Firewall::RuleInfo(*m_params), Firewall::Answer::None);
    DialogPlayer player({Click("acceptButton"), Click(row.m_button)});
    EXPECT_EQ(Firewall::FirewallStep(*firewall, *m_params, m_dialogs, true), row.m_goesOn);
    ASSERT_EQ(player.Seen().size(), 2u);
    EXPECT_EQ(player.Seen()[1].m_address, FirewallDlg::kFollowUpPage);
    EXPECT_EQ(player.Seen()[1].m_width, 641);
    EXPECT_EQ(player.Seen()[1].m_height, 139);
  }
  EXPECT_TRUE(ElevationCalls().empty());
}

TEST_F(FirewallDialogTest, PageThatNeverConfirmsReadinessCountsAsAccepted)
{
  StartFirewalld();
  Strong<Platform::IFirewall> firewall = Platform::ConnectFirewalld();
  ASSERT_TRUE(firewall);
  // A newer page on disk replaces the built-in one.
  fs::path page = fs::path(UiTest::ScratchFolder()) / "Resources/Launcher/res/Firewall.htm";
  fs::create_directories(page.parent_path());
  std::ofstream(page) << "<html><body>no handshake</body></html>";
  bool stepResult = Firewall::FirewallStep(*firewall, *m_params, m_dialogs, true);
  fs::remove(page);
  EXPECT_TRUE(stepResult);
  EXPECT_TRUE(m_firewalld->ServiceEnabled(kService));
}

}  // namespace
}  // namespace FirewallTest
