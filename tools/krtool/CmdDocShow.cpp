// krtool doc show: prints one of the system's documents as JSON.
#include "tools/krtool/CmdDocJson.h"
#include "tools/krtool/Command.h"
#include "tools/krtool/FileBytes.h"

#include <cstdio>

namespace KrTool {
namespace {

int RunDocShow(std::span<char*> args)
{
  if (args.size() != 2)
    return Fail(kUsage, "doc show needs TYPE FILE (see krtool doc show --help)");
  DocType type;
  std::vector<uint8_t> bytes;
  if (int failed = ReadDocArguments(args[0], args[1], type, bytes))
    return failed;
  std::string error;
  nlohmann::ordered_json json;
  if (!DocumentToJson(type, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), json, error))
    return Fail(kFailed, std::string(args[1]) + ": " + error);
  // Texts that are not UTF-8 are shown with U+FFFD rather than refused: this is a viewer.
  std::printf("%s\n", json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
  return kOk;
}

}  // namespace
}  // namespace KrTool

KRTOOL_COMMAND(doc_show, "doc show", "TYPE FILE",
               "Prints the document FILE of TYPE as JSON, with the document's own field names in its order.\n"
               "TYPE: CurrentVersion (\"CurrentVersion.xdb\"), PatchesTree (\"PatchesHistory.xdb\"),\n"
               "GlobalOverride (\"GlobalCFG.xdb\"), MultiPatch (\"patching.cmd\", either form).\n"
               "Exit code 1 when FILE holds no such document.",
               KrTool::RunDocShow)
