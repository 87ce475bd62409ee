// Stands in for an old launcher that restarts itself and is slow to close: it holds the instance name,
// restarts into the launcher named by its first argument (RestartSelf, as the exit command does), and lets
// go of the name only after the milliseconds of its second argument.
#include "launcher/app/AppParams.h"
#include "launcher/app/LauncherApp.h"
#include "launcher/app/Restart.h"
#include "platform/SingleInstance.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

int main(int argc, char** argv)
{
  if (argc != 3)
    return 2;
  // The name of the installation the new launcher belongs to: the folder above its bin folder.
  const std::string gameRoot = std::filesystem::path(argv[1]).parent_path().parent_path().string();
  std::unique_ptr<Platform::InstanceLock> lock = Platform::InstanceLock::Take(LauncherApp::InstanceName(gameRoot));
  if (!lock) {
    std::fprintf(stderr, "another launcher holds the instance name\n");
    return 3;
  }
  Strong<AppParams> params = MakeStrong<AppParams>();
  params->m_modulePath = argv[1];
  AppParams::Publish(params);
  RestartSelf();
  std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
  return 0;
}
