// JSON conversions of the documents for krtool's doc commands, through the documents' own serialise routines.
#include "tools/krtool/CmdDocJson.h"

#include "documents/GlobalOverrideDocument.h"
#include "documents/MultiPatch.h"
#include "documents/PatchServerDocuments.h"
#include "tools/krtool/Command.h"
#include "tools/krtool/FileBytes.h"
#include "xml/JsonSaver.h"
#include "xml/XmlDocument.h"

#include <algorithm>
#include <vector>

namespace KrTool {

namespace {

using OrderedJson = nlohmann::ordered_json;
using Json = nlohmann::json;

// The object is value-initialised before the JSON is applied, so a key the JSON leaves out keeps
// its default. `document` is written only after every key was accepted; on failure it is left as
// it was.
template <class Document>
bool MakeDocument(const Json& json, std::string& document, std::string& error)
{
  Document object{};
  if (!Xml::FromJson(json, object, error))
    return false;
  document = Xml::WriteDocument(object);
  return true;
}

// "patching.cmd" carries its format name beside the entries.
OrderedJson ToJson(MultiPatch description)
{
  // Serialize works on the format through a modifiable string, because the same routine also reads
  // it in MakeMultiPatch; hence a local copy of the constant.
  std::string format(MultiPatch::kFormat);
  return Xml::ToJson([&](IXmlSaver& saver) { description.Serialize(saver, format); });
}

// The result is whether `error` is still empty, so the caller must pass an empty string.
// RunDocMake does so with a fresh one.
bool MakeMultiPatch(const Json& json, std::string& document, std::string& error)
{
  MultiPatch description;
  std::string format;
  // The routine that writes the description in ToJson fills it here, including `format`. The
  // checks below need both filled, so they come after it.
  if (!Xml::FromJson(json, [&](IXmlSaver& saver) { description.Serialize(saver, format); }, error))
    return false;
  if (format != MultiPatch::kFormat)
    error = "format must be \"multi\"";
  else if (description.m_patches.empty())
    error = "patches must hold at least one entry";
  else
    document = description.Write();
  return error.empty();
}

}  // namespace

// `type` is set before the file is read, so after a failed read it holds the named type while
// `bytes` is of no use. Both failures are usage errors.
int ReadDocArguments(const char* typeName, const char* file, DocType& type, std::vector<uint8_t>& bytes)
{
  static constexpr struct {
    std::string_view name;
    DocType type;
  } kTypes[] = {{"CurrentVersion", DocType::kCurrentVersion},
                {"PatchesTree", DocType::kPatchesTree},
                {"GlobalOverride", DocType::kGlobalOverride},
                {"MultiPatch", DocType::kMultiPatch}};
  // The comparison is exact and case-sensitive: "PatchesTree" is found, "patchestree" is not.
  const auto* known = std::find_if(std::begin(kTypes), std::end(kTypes), [&](auto& t) { return t.name == typeName; });
  if (known == std::end(kTypes)) {
    return Fail(kUsage, std::string("unknown document type '") + typeName +
                            "' (CurrentVersion, PatchesTree, GlobalOverride, MultiPatch)");
  }
  type = known->type;
  std::string error;
  if (!ReadFileBytes(file, bytes, error))
    return Fail(kUsage, error);
  return kOk;
}

bool DocumentToJson(DocType type, std::string_view bytes, OrderedJson& json, std::string& error)
{
  // The argument is an empty document whose type selects the reader and the JSON form at compile
  // time; its value only serves as the object to fill. `json` is left alone when reading fails.
  auto read = [&](auto document) {
    if (!Xml::ReadDocument(bytes, document)) {
      error = "no xdb document (see the report above)";
      return false;
    }
    json = Xml::ToJson(document);
    return true;
  };
  switch (type) {
  case DocType::kCurrentVersion: return read(CurrentVersion{});
  case DocType::kPatchesTree: return read(PatchesTree{});
  case DocType::kGlobalOverride: return read(GOverride::OverrideDocument{});
  // This type goes through its own reader instead of the lambda because it comes in two forms, xdb
  // and text.
  case DocType::kMultiPatch:
    if (Strong<MultiPatch> description = MultiPatch::Read(bytes)) {
      json = ToJson(*description);
      return true;
    }
    error = "no multi-patch description (format \"multi\" with at least one entry, or the text form)";
    return false;
  }
  // Each enumerator returns inside the switch, so this is reached only by a value outside the
  // enumeration.
  return false;
}

bool JsonToDocument(DocType type, const Json& json, std::string& document, std::string& error)
{
  // Turns the run-time type into the template argument MakeDocument needs. A new document type
  // needs a case here, one in DocumentToJson and an entry in kTypes.
  switch (type) {
  case DocType::kCurrentVersion: return MakeDocument<CurrentVersion>(json, document, error);
  case DocType::kPatchesTree: return MakeDocument<PatchesTree>(json, document, error);
  case DocType::kGlobalOverride: return MakeDocument<GOverride::OverrideDocument>(json, document, error);
  case DocType::kMultiPatch: return MakeMultiPatch(json, document, error);
  }
  return false;
}

}  // namespace KrTool
