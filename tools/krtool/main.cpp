// krtool: the publisher's and support's command-line tool. It reuses the product's libraries, so what it
// verifies is what the launcher verifies.
#include "tools/krtool/Command.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace KrTool {
namespace {

std::vector<Command>& Commands()
{
  static std::vector<Command> commands;
  return commands;
}

void PrintUsage(FILE* out)
{
  std::vector<Command> sorted = Commands();
  std::sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return std::strcmp(a.name, b.name) < 0; });
  std::fprintf(out, "usage: krtool COMMAND [ARGS...]   (krtool COMMAND --help for details)\n\ncommands:\n");
  for (const Command& c : sorted)
    std::fprintf(out, "  %s %s\n", c.name, c.synopsis);
}

// Matches the longest registered name against the leading words of argv.
const Command* Find(int argc, char** argv, int& words)
{
  const Command* best = nullptr;
  for (const Command& c : Commands()) {
    int n = 0;
    const char* name = c.name;
    bool match = true;
    while (*name) {
      const char* space = std::strchr(name, ' ');
      size_t length = space ? size_t(space - name) : std::strlen(name);
      if (1 + n >= argc || std::strlen(argv[1 + n]) != length || std::strncmp(argv[1 + n], name, length) != 0) {
        match = false;
        break;
      }
      ++n;
      name += length + (space ? 1 : 0);
    }
    if (match && (!best || n > words)) {
      best = &c;
      words = n;
    }
  }
  return best;
}

}  // namespace

void Register(const Command& command)
{
  Commands().push_back(command);
}

int Fail(int code, std::string_view text)
{
  std::fprintf(stderr, "krtool: %.*s\n", int(text.size()), text.data());
  return code;
}

}  // namespace KrTool

int main(int argc, char** argv)
{
  using namespace KrTool;
  if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
    PrintUsage(argc < 2 ? stderr : stdout);
    return argc < 2 ? kUsage : kOk;
  }
  int words = 0;
  const Command* command = Find(argc, argv, words);
  if (!command) {
    std::fprintf(stderr, "krtool: unknown command '%s'\n", argv[1]);
    PrintUsage(stderr);
    return kUsage;
  }
  std::span<char*> args(argv + 1 + words, argv + argc);
  if (!args.empty() && (!std::strcmp(args[0], "--help") || !std::strcmp(args[0], "-h"))) {
    std::printf("usage: krtool %s %s\n\n%s\n", command->name, command->synopsis, command->help);
    return kOk;
  }
  return command->run(args);
}
