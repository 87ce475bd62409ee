#include "launcher/ui/FirewallDlg.h"

#include "config/ConfigKeys.h"
#include "config/GlobalVar.h"
#include "launcher/states/CommandCodes.h"
#include "nstl/StrProc.h"
#include "platform/gui/Display.h"
#include "platform/gui/MessageBox.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"

namespace {

GlobalVar s_localization("localization");

// Right and bottom edges from the string table ("%i" numbers); empty unless both are given.
DragRect FirewallDragRect()
{
  std::string right = Resources::LoadString(StringId::FirewallDragRight);
  std::string bottom = Resources::LoadString(StringId::FirewallDragBottom);
  DragRect rect;
  if (!right.empty() && !bottom.empty()) {
    rect.m_right = StrProc::ToInt(right);
    rect.m_bottom = StrProc::ToInt(bottom);
  }
  return rect;
}

bool RunDialog(const char* page, uint32_t registryKey)
{
  Config::LinkKeyTable();
  FirewallDlg dialog(page, s_localization.GetString(), Resources::LoadString(registryKey));
  return dialog.DoModal() == CHtmlDialog::Result::Ok;
}

}  // namespace

FirewallDlg::FirewallDlg(std::string pageAddress, std::string languageCode, std::string registryKey)
    : CHtmlDialog(pageAddress, std::move(registryKey), FirewallDragRect()),
      m_languageCode(std::move(languageCode)),
      m_postMode(pageAddress.find("Post") != std::string::npos)
{
}

FirewallDlg::~FirewallDlg()
{
  if (m_readyWait)
    g_source_remove(m_readyWait);
}

bool FirewallDlg::OnInitDialog()
{
  if (!CHtmlDialog::OnInitDialog())
    return false;
  gtk_window_set_title(GetGtkWindow(), Resources::LoadString(StringId::ProductName).c_str());
  std::string width = Resources::LoadString(StringId::FirewallWindowWidth);
  std::string height =
      Resources::LoadString(m_postMode ? StringId::FirewallPostWindowHeight : StringId::FirewallWindowHeight);
  if (!width.empty() && !height.empty())
    SetClientSize(StrProc::ToInt(width), StrProc::ToInt(height));
  return true;
}

void FirewallDlg::OnDocumentComplete()
{
  if (m_documentCompleteSeen)
    return;
  m_documentCompleteSeen = true;
  GetHtmlCtrl().GetScript().PostEvent("AppReady");
  if (!m_pageReady)
    m_readyWait = g_timeout_add(kReadyWaitMs, OnReadyWaitOver, this);
}

gboolean FirewallDlg::OnReadyWaitOver(gpointer self)
{
  auto* dialog = static_cast<FirewallDlg*>(self);
  dialog->m_readyWait = 0;
  if (!dialog->m_pageReady)
    dialog->EndDialog(Result::Ok);
  return G_SOURCE_REMOVE;
}

bool FirewallDlg::OnAppCommand(int32_t code, const std::string&)
{
  switch (code) {
  case CommandCode::LocaleLoad:
    GetHtmlCtrl().GetScript().PostEvent("FWLocale.OnLoad", {m_languageCode});
    break;
  case CommandCode::GameStartPlayDock:  // the firewall dialog's "update firewall": accepted
    EndDialog(Result::Ok);
    break;
  case CommandCode::JavaScriptReady:
    m_pageReady = true;
    if (m_readyWait) {
      g_source_remove(m_readyWait);
      m_readyWait = 0;
    }
    break;
  case CommandCode::AppExit:
    EndDialog(Result::Cancel);
    break;
  default:
    break;
  }
  return false;
}

void FirewallDlg::OnCancel()
{
  EndDialog(Result::Cancel);
}

bool FirewallDialogs::AskConsent()
{
  // Without a display the page cannot be shown: as with a page that never confirms readiness, the rule is
  // added; pkexec then asks on its own terms (a text agent on a terminal) or refuses, and that is said.
  if (!Platform::OpenDisplay())
    return true;
  return RunDialog(FirewallDlg::kConsentPage, StringId::FirewallWindowKey);
}

bool FirewallDialogs::AskToGoOn()
{
  return RunDialog(FirewallDlg::kFollowUpPage, StringId::FirewallPostWindowKey);
}

void FirewallDialogs::TellNotAdded(const std::string& text)
{
  Platform::ShowErrorMessage(text);
}
