// krtool doc make: writes one of the system's documents from JSON.
#include "tools/krtool/CmdDocJson.h"
#include "tools/krtool/Command.h"
#include "tools/krtool/FileBytes.h"

#include <cstdio>

namespace KrTool {
namespace {

// OUT is written only after the JSON was parsed and converted, so bad input leaves an existing
// file untouched. Problems with the input count as usage errors, a failed write as kFailed.
int RunDocMake(std::span<char*> args)
{
  if (args.size() != 3)
    return Fail(kUsage, "doc make needs TYPE JSON OUT (see krtool doc make --help)");
  DocType type;
  std::vector<uint8_t> bytes;
  if (int failed = ReadDocArguments(args[0], args[1], type, bytes))
    return failed;
  // The last argument turns exceptions off: a syntax error gives a discarded value, which is
  // tested next, instead of a throw that nothing here catches.
  nlohmann::json json = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (json.is_discarded())
    return Fail(kUsage, std::string(args[1]) + ": not JSON");
  std::string document, error;
  if (!JsonToDocument(type, json, document, error))
    return Fail(kUsage, std::string(args[1]) + ": " + error);
  // A view of the text's bytes, not a copy; `document` must stay unchanged until the write is
  // done.
  std::span<const uint8_t> out(reinterpret_cast<const uint8_t*>(document.data()), document.size());
  if (!WriteFileBytes(args[2], out, 0644, Overwrite::kAllow, error))
    return Fail(kFailed, error);
  std::printf("wrote %s (%zu bytes)\n", args[2], document.size());
  return kOk;
}

}  // namespace
}  // namespace KrTool

KRTOOL_COMMAND(doc_make, "doc make", "TYPE JSON OUT",
               "Writes OUT, a document of TYPE, from the JSON file JSON (the form `krtool doc show` prints;\n"
               "missing keys keep their defaults, unknown keys are refused).\n"
               "TYPE: CurrentVersion, PatchesTree, GlobalOverride, MultiPatch (written in the xdb form).",
               KrTool::RunDocMake)
