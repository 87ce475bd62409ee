// Stands in for "KRgame.exe": records how it was started, then ends its start as the file "fake-game.mode"
// in its working folder says:
//   status N   writes N into the status object named by KR_GAME_STATUS_OBJECT, then runs until killed
//   exit N     writes nothing and exits with N
//   segv       crashes with SIGSEGV
// The record "fake-game.record" (appended, one line per item): "pid <pid>", "uid <user id>", "arg <argument>" for each
// argument, "env <name>=<value>" for a_login, a_password, KR_GAME_STATUS_OBJECT and KR_AUTHKEY when they are
// set, "end".
#include "platform/SharedStatus.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

// In a sanitizer build the crash must reach the launcher as a crash: the sanitizer's own handler would turn it
// into an ordinary exit with a report.
extern "C" const char* __asan_default_options()
{
  return "handle_segv=0";
}

int main(int argc, char** argv)
{
  {
    std::ofstream record("fake-game.record", std::ios::app);
    record << "pid " << getpid() << "\n";
    record << "uid " << getuid() << "\n";
    for (int i = 1; i < argc; ++i)
      record << "arg " << argv[i] << "\n";
    for (const char* name : {"a_login", "a_password", "KR_GAME_STATUS_OBJECT", "KR_AUTHKEY"})
      if (const char* value = std::getenv(name))
        record << "env " << name << "=" << value << "\n";
    record << "end\n";
  }
  std::ifstream modeFile("fake-game.mode");
  std::string mode;
  int value = 0;
  modeFile >> mode >> value;
  if (mode == "segv")
    std::raise(SIGSEGV);
  if (mode == "exit")
    return value;
  if (mode == "status") {
    const char* object = std::getenv("KR_GAME_STATUS_OBJECT");
    if (!object || !Platform::WriteSharedStatus(object, value))
      return 90;
    for (int i = 0; i < 600; ++i)  // a minute at most, should the test not end it
      usleep(100000);
  }
  return 0;
}
