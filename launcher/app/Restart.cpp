#include "launcher/app/Restart.h"

#include "launcher/app/AppParams.h"
#include "launcher/app/PathJoin.h"
#include "platform/AuthKeyHandover.h"
#include "platform/Elevation.h"
#include "platform/Process.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string FolderOf(const std::string& path)
{
  return std::filesystem::path(path).parent_path().string();
}

}  // namespace

void AppendPassedOn(const AppParams& params, std::vector<std::string>* args)
{
  if (params.m_uacRestart)
    args->push_back("/UAC");
}

Platform::StartOptions WithAuthKey(Platform::StartOptions options)
{
  const std::vector<std::string> entries = Platform::AuthKeyEnvironment(AuthKey());
  options.m_environment.insert(options.m_environment.end(), entries.begin(), entries.end());
  return options;
}

Platform::StartResult RestartElevated(bool repair)
{
  const AppParams& params = *AppParams::Get();
  std::vector<std::string> args;
  if (params.m_updateMode) {
    args = {"/update", params.m_switchPath};
  } else if (params.m_reinstallMode) {
    args = {"/reinstall", params.m_switchPath};
  }
  args.push_back("-UAC");
  if (repair)
    args.push_back("-rip");
  Platform::ElevationOptions elevation;
  if (!AuthKey().empty()) {
    args.push_back("-authkeystdin");
    elevation.m_standardInput = AuthKey() + "\n";
  }
  return Platform::StartElevated(params.m_modulePath, args, elevation);
}

void RestartSelf()
{
  const AppParams& params = *AppParams::Get();
  std::vector<std::string> args;
  AppendPassedOn(params, &args);
  Platform::StartProcess(params.m_modulePath, args,
                         WithAuthKey(Platform::StartOptions::InFolder(FolderOf(params.m_modulePath))));
}

void RestartInstalled()
{
  const AppParams& params = *AppParams::Get();
  std::string program = JoinPath(params.m_switchPath, "bin/Launcher.exe");
  std::string temporaryRoot = FolderOf(FolderOf(params.m_modulePath));
  std::vector<std::string> args = {"/droptemp", temporaryRoot};
  AppendPassedOn(params, &args);
  Platform::StartProcess(program, args, WithAuthKey(Platform::StartOptions::InFolder(FolderOf(program))));
}

void Terminate(bool restart)
{
  if (restart)
    RestartSelf();
  Platform::ExitImmediately(1);
}
