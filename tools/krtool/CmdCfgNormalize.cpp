// krtool cfg normalize: rewrites a user settings file exactly as the launcher saves it, and lists the
// lines the launcher would skip.
#include "config/ConfigKeys.h"
#include "tools/krtool/Command.h"

#include <cstdio>
#include <string>

namespace KrTool {
namespace {

// Long enough to recognise a line; an over-long one is cut for the listing.
constexpr size_t kShownLineBytes = 120;

int RunCfgNormalize(std::span<char*> args)
{
  if (args.size() != 2)
    return Fail(kUsage, "cfg normalize needs IN OUT (see krtool cfg normalize --help)");
  const std::string in = args[0], out = args[1];
  if (!Config::FileLineReader(in).IsOpen())
    return Fail(kUsage, "cannot read '" + in + "'");

  // Every key of the key table is defined, as in the launcher.
  Config::LinkKeyTable();
  StorageLoader& settings = Config::UserSettings();
  unsigned failed = 0;
  settings.Load(in, [&](unsigned lineNumber, std::string_view line, Config::LineError error) {
    ++failed;
    const bool cut = line.size() > kShownLineBytes;
    std::printf("%s:%u: %s: %.*s%s\n", in.c_str(), lineNumber, Config::Describe(error),
                int(cut ? kShownLineBytes : line.size()), line.data(), cut ? "..." : "");
  });
  if (!settings.SaveAs(out))
    return Fail(kFailed, "cannot write '" + out + "'");
  return failed ? kFailed : kOk;
}

}  // namespace
}  // namespace KrTool

KRTOOL_COMMAND(cfgNormalize, "cfg normalize", "IN OUT",
               "Loads IN as the user settings file (every key the launcher knows is defined) and saves it\n"
               "to OUT as the launcher does: sorted assignments, CR LF, a UTF-8 byte-order mark; comments,\n"
               "commands and alias definitions are dropped. Every line that failed to apply is listed with\n"
               "its number and the reason.\n"
               "Exit code 0: every line applied; 1: some line failed, or OUT could not be written;\n"
               "2: usage, or IN cannot be read.",
               KrTool::RunCfgNormalize)
