#pragma once
// The JSON face of the system's documents for `krtool doc show` and `krtool doc make`: each document
// type as an object whose keys are the document's own field names, in the document's order.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace KrTool {

enum class DocType { kCurrentVersion, kPatchesTree, kGlobalOverride, kMultiPatch };

// The TYPE and FILE arguments of a doc command: the type named "CurrentVersion", "PatchesTree",
// "GlobalOverride" or "MultiPatch", and the file's bytes. Returns kOk, or the exit code after reporting.
int ReadDocArguments(const char* typeName, const char* file, DocType& type, std::vector<uint8_t>& bytes);

// The document held in `bytes` as JSON; false with `error` when the bytes hold no such document.
bool DocumentToJson(DocType type, std::string_view bytes, nlohmann::ordered_json& json, std::string& error);
// The printed document described by `json`; false with `error` naming the first bad or unknown key.
bool JsonToDocument(DocType type, const nlohmann::json& json, std::string& document, std::string& error);

}  // namespace KrTool
