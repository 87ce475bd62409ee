#pragma once
// Named global commands: settings files call them by name ("alias ...", "noalias ..."); the registry
// (GlobalRegistrator.h) runs the handlers of every object registered under the name.
//
// Threads: the main thread only, like the registry.

#include <string>
#include <vector>

// The identity of a family of commands: every object registered under one name must share it.
struct CommandFilter {
  const char* name;
};

// One call of a command, as a settings-file line makes it.
struct GlobalCommandCall {
  std::string name;                // the command
  std::vector<std::string> words;  // its arguments split into words
  std::string line;                // the whole line the call came from
};

// `argument` is the one given at registration.
using GlobalCommandHandler = void (*)(const GlobalCommandCall& call, void* argument);

class GlobalCommand {
public:
  GlobalCommand() = default;
  // Registers at once (see Register).
  GlobalCommand(const char* name, GlobalCommandHandler handler, void* argument, const CommandFilter* filter);
  ~GlobalCommand();

  GlobalCommand(const GlobalCommand&) = delete;
  GlobalCommand& operator=(const GlobalCommand&) = delete;

  // Registers this object's handler under `name`; an object registers once.
  void Register(const char* name, GlobalCommandHandler handler, void* argument, const CommandFilter* filter);

private:
  std::string m_name;
  bool m_registered = false;
};
