// Launcher.exe: the launcher's entry point.

#include "launcher/app/LauncherApp.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
  std::vector<std::string> args(argv + 1, argv + argc);
  LauncherApp app;
  return app.Run(args);
}
