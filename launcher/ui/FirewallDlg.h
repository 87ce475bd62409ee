#pragma once
// The firewall dialogs: the consent page "vfs://Launcher/res/Firewall.htm" (641 x 300) and the follow-up
// page "vfs://Launcher/res/FirewallPost.htm" (641 x 139), frameless with a drag strip along the top, each
// remembering its position under its own key. The page asks for its language (10) and confirms readiness
// (666); 77 ends the dialog with Ok, 1002 (and the window's close, and Escape) with Cancel. A page that
// never confirms readiness closes the dialog with Ok.
//
// FirewallDialogs puts the rule step's two questions to the user with these dialogs, and says a rule that
// was not added in a message box (also on standard error). Without a display the consent counts as given,
// like a page that never confirms readiness.
//
// Main thread only.

#include "launcher/firewall/FirewallRule.h"
#include "launcher/ui/HtmlDialog.h"

#include <string>

class FirewallDlg : public CHtmlDialog {
public:
  static constexpr char kConsentPage[] = "vfs://Launcher/res/Firewall.htm";
  static constexpr char kFollowUpPage[] = "vfs://Launcher/res/FirewallPost.htm";
  // How long the page has to answer "AppReady" with command 666, milliseconds (script calls are
  // asynchronous here, so the answer cannot be awaited in the call).
  static constexpr unsigned kReadyWaitMs = 5000;

  // `languageCode` is handed to the page when it asks (command 10); the follow-up layout is chosen by
  // "Post" in the page's address.
  FirewallDlg(std::string pageAddress, std::string languageCode, std::string registryKey);
  ~FirewallDlg() override;

  bool IsPageReady() const { return m_pageReady; }
  bool IsPostMode() const { return m_postMode; }

  // CHtml_Host_Handlers
  bool OnAppCommand(int32_t code, const std::string& param) override;
  void OnDocumentComplete() override;

protected:
  bool OnInitDialog() override;
  void OnCancel() override;

private:
  static gboolean OnReadyWaitOver(gpointer self);

  bool m_pageReady = false;
  std::string m_languageCode;
  bool m_postMode;
  bool m_documentCompleteSeen = false;
  unsigned m_readyWait = 0;
};

// The rule step's questions as the two dialogs, in the language of the "localization" setting.
class FirewallDialogs : public Firewall::IFirewallQuestions {
public:
  bool AskConsent() override;
  bool AskToGoOn() override;
  void TellNotAdded(const std::string& text) override;
};
