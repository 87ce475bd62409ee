#include "launcher/app/Handoff.h"

#include "launcher/app/AppParams.h"
#include "platform/Process.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"

#include <filesystem>
#include <vector>

namespace {
constexpr uint32_t kDiagnosticToolCloseWaitMs = 500;
}

void RunHandoff(const std::string& arguments)
{
  std::vector<std::string> args = platform::SplitArguments(arguments);
  // The key is passed as arguments of its own, so that no key can add or change arguments.
  if (!AuthKey().empty()) {
    args.push_back("-authkey");
    args.push_back(AuthKey());
  }
  CloseDiagnosticTool();
  platform::StartProcess("./" + Resources::LoadString(StringId::PatchTool), args);
}

void CloseDiagnosticTool()
{
  std::filesystem::path launcherFolder = std::filesystem::path(platform::ExecutablePath()).parent_path();
  std::string tool = (launcherFolder / Resources::LoadString(StringId::DiagnosticTool)).string();
  for (pid_t pid : platform::FindProcessesByExecutable(tool)) {
    if (platform::AskProcessToEnd(pid))
      platform::WaitForProcessExit(pid, kDiagnosticToolCloseWaitMs);
  }
}
