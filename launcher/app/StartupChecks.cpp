#include "launcher/app/StartupChecks.h"

#include "launcher/app/AppParams.h"
#include "launcher/app/Restart.h"
#include "launcher/ui/BrowserEngine.h"
#include "launcher/ui/FirewallDlg.h"
#include "platform/Elevation.h"
#include "platform/FileSystemChecks.h"
#include "platform/gui/MessageBox.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"

#include <filesystem>
#include <optional>
#include <system_error>

namespace {

bool CheckLocalDrive(const AppParams& params)
{
  if (!Platform::IsOnNetworkFileSystem(params.m_modulePath))
    return true;
  Platform::ShowErrorMessage(Resources::LoadString(StringId::MessageNetworkDrive));
  return false;
}

// The rule that stood for "not under Program Files": a user who cannot write the game folder needs
// administrator rights.
bool CheckRights(const AppParams& params)
{
  if (Platform::IsAdministrator() || Platform::IsWritableFolder(params.m_gameRoot))
    return true;
  if (params.m_uacRestart) {
    Platform::ShowErrorMessage(Resources::LoadString(StringId::MessageNeedAdministrator));
  } else if (Platform::StartResult elevated = RestartElevated(params.m_repairRequested); !elevated) {
    // No elevation prompt came up: the user learns why nothing else happens.
    Platform::ShowErrorMessage(Resources::LoadString(StringId::MessageNeedAdministrator) + "\n" + elevated.m_error);
  }
  return false;
}

bool CheckPathCharacters()
{
  std::error_code error;
  if (std::filesystem::current_path(error).string().find('#') == std::string::npos)
    return true;
  Platform::ShowErrorMessage(Resources::LoadString(StringId::MessageBadPathCharacter));
  return false;
}

bool CheckBrowserEngine()
{
  if (BrowserEngine::IsSupported())
    return true;
  Platform::ShowErrorMessage(Resources::LoadString(StringId::MessageOldBrowser));
  return false;
}

}  // namespace

bool RunStartupChecks(const AppParams& params)
{
  if (!CheckLocalDrive(params) || !CheckRights(params) || !CheckPathCharacters())
    return false;
  bool result = CheckBrowserEngine();
  FirewallDialogs questions;
  if (std::optional<bool> firewall = Firewall::RunFirewallCheck(params, questions))
    result = *firewall;
  return result;
}
