#pragma once
// The command line: switches begin with '-' or '/', names compared exactly. "UAC" (with or without a
// prefix) marks an elevated restart; "update", "reinstall" and "droptemp" take the next plain argument as
// their folder; "authkey" takes the next plain argument as the authorisation key (accepted from outside
// callers; the launcher's own programs hand the key over in the environment, platform/AuthKeyHandover.h);
// "authkeystdin" reads the key from the first line of standard input (the elevated restart's hand-over);
// "r" or "rip" asks for a repair; a plain argument with nothing pending becomes the authorisation key; other
// switches are ignored.
//
// On this system absolute paths begin with '/', so an argument beginning with '/' counts as a switch only
// when it names a known switch, or when it is a single word and no switch waits for its argument; any
// other one (a path such as "/home/user/game") is a plain argument.
//
// Main thread only.

#include <string>
#include <vector>

class AppParams;

class CommandLineParams {
public:
  explicit CommandLineParams(AppParams& params) : m_params(params) {}

  // Applies the arguments in order (the program's own name not included).
  void Parse(const std::vector<std::string>& args);

private:
  enum class Pending { None, SwitchPath, AuthKey };

  void ParseSwitch(const std::string& name);
  void ParsePlain(const std::string& text);

  AppParams& m_params;
  Pending m_pending = Pending::None;
};
