#pragma once
// The JSON face of the system's documents for `krtool doc show` and `krtool doc make`: each document
// type as an object whose keys are the document's own field names, in the document's order.

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace krtool {

enum class DocType { kCurrentVersion, kPatchesTree, kGlobalOverride, kMultiPatch };

// "CurrentVersion", "PatchesTree", "GlobalOverride", "MultiPatch".
bool ParseDocType(std::string_view name, DocType& type);
extern const char* const kDocTypeNames;  // for usage texts

// The document held in `bytes` as JSON; false with `error` when the bytes hold no such document.
bool DocumentToJson(DocType type, std::string_view bytes, nlohmann::ordered_json& json, std::string& error);
// The printed document described by `json`; false with `error` naming the first bad or unknown key.
bool JsonToDocument(DocType type, const nlohmann::json& json, std::string& document, std::string& error);

}  // namespace krtool
