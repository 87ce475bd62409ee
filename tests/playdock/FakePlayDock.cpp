// Stands in for PlayDock and for its installer. It appends its arguments to "fake-playdock.record" in its
// own folder (one line: the arguments joined by blanks) and its process id to "fake-playdock.pid", then does
// what "fake-playdock.mode" there says:
//   lock NAME        holds the instance lock NAME (platform/LocalSocket.h) for up to a minute
//   run              runs for up to a minute without a lock
//   exit             ends at once
//   install EXE      registers EXE as the installed PlayDock (the uninstall entry's "DisplayIcon", with
//                    ",0" as Windows icon references have it), then ends
//   install-nothing  ends without registering anything
#include "platform/LocalSocket.h"
#include "platform/RegistryStore.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

int main(int argc, char** argv)
{
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
  {
    std::ofstream record(folder / "fake-playdock.record", std::ios::app);
    for (int i = 1; i < argc; ++i)
      record << (i > 1 ? " " : "") << argv[i];
    record << "\n";
    std::ofstream(folder / "fake-playdock.pid", std::ios::app) << getpid() << "\n";
  }
  std::ifstream modeFile(folder / "fake-playdock.mode");
  std::string mode;
  std::string value;
  modeFile >> mode;
  std::getline(modeFile >> std::ws, value);
  std::unique_ptr<Platform::NamedLock> lock;
  if (mode == "lock" && !(lock = Platform::NamedLock::Take(value)))
    return 2;
  if (mode == "lock" || mode == "run") {
    for (int i = 0; i < 600; ++i)
      usleep(100000);
    return 0;
  }
  if (mode == "install") {
    const bool registered = Platform::RegistryStore::WriteString(
        "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\PlayDockCorvid", "DisplayIcon", value + ",0");
    return registered ? 0 : 3;
  }
  return 0;
}
