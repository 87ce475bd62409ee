#pragma once
// krtool's command registry. Each command lives in its own file and registers itself at static
// initialisation with a KRTOOL_COMMAND line, so adding a command touches no shared code.

#include <span>
#include <string>
#include <string_view>

namespace KrTool {

// Exit codes shared by every command.
enum ExitCode : int { kOk = 0, kFailed = 1, kUsage = 2 };

struct Command {
  const char* name;     // "keygen", or a group word with its sub-command: "doc show"
  const char* synopsis; // one line: arguments
  const char* help;     // the full help text printed by `krtool NAME --help`
  int (*run)(std::span<char*> args);  // args after the command words
};

void Register(const Command& command);

// Prints "krtool: <text>" on standard error; returns `code` for `return Fail(...)`.
int Fail(int code, std::string_view text);

}  // namespace KrTool

#define KRTOOL_COMMAND(id, ...)                                                    \
  namespace {                                                                      \
  const bool id##_registered = (::KrTool::Register(::KrTool::Command{__VA_ARGS__}), true); \
  }
