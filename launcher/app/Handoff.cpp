#include "launcher/app/Handoff.h"

#include "basic/Report.h"
#include "launcher/app/AppParams.h"
#include "launcher/app/SignedProgram.h"
#include "launcher/app/Restart.h"
#include "platform/gui/MessageBox.h"
#include "platform/Process.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"

#include <filesystem>
#include <vector>

namespace {
constexpr uint32_t kDiagnosticToolCloseWaitMs = 500;
}

bool RunHandoff(const std::vector<std::string>& arguments)
{
  const std::string tool = "./" + Resources::LoadString(StringId::PatchTool);
  SignedProgramCheck check = CheckSignedProgram(tool);
  if (!check.m_valid) {
    KR_REPORT("Patch tool refused: %s", check.m_reason.c_str());
    Platform::ShowErrorMessage(Resources::LoadMessage(StringId::MessagePatchToolRefused, {tool}));
    return false;
  }
  CloseDiagnosticTool();
  Platform::StartResult started = Platform::StartProcess(tool, arguments, WithAuthKey({}));
  if (!started)
    KR_REPORT("Can't start %s: %s", tool.c_str(), started.m_error.c_str());
  return bool(started);
}

void CloseDiagnosticTool()
{
  std::filesystem::path launcherFolder = std::filesystem::path(Platform::ExecutablePath()).parent_path();
  std::string tool = (launcherFolder / Resources::LoadString(StringId::DiagnosticTool)).string();
  for (pid_t pid : Platform::FindProcessesByExecutable(tool)) {
    if (Platform::AskProcessToEnd(pid))
      Platform::WaitForProcessExit(pid, kDiagnosticToolCloseWaitMs);
  }
}
