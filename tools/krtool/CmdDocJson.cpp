// JSON conversions of the documents for krtool's doc commands.
#include "tools/krtool/CmdDocJson.h"

#include "documents/GlobalOverrideDocument.h"
#include "documents/MultiPatch.h"
#include "documents/PatchServerDocuments.h"
#include "tools/krtool/Command.h"
#include "tools/krtool/FileBytes.h"
#include "xml/XmlDocument.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <set>
#include <stdexcept>
#include <vector>

namespace krtool {

namespace {

using OrderedJson = nlohmann::ordered_json;
using Json = nlohmann::json;

// --- Documents to JSON -------------------------------------------------------------------------------------

OrderedJson ToJson(const CurrentVersion& document)
{
  return {{"gameVersion", document.m_gameVersion},
          {"prepatchVersion", document.m_prepatchVersion},
          {"launcherVersion", document.m_launcherVersion}};
}

OrderedJson ToJson(const PatchesTree& tree)
{
  OrderedJson versions = OrderedJson::array();
  for (const PatchesTree::VersionItem& version : tree.m_versions) {
    OrderedJson updates = OrderedJson::array();
    for (const PatchesTree::UpdateItem& update : version.m_updates) {
      updates.push_back({{"beaten", update.m_beaten},
                         {"dudeVuvodudID", update.m_dudeVuvodudID},
                         {"weight", update.m_weight},
                         {"patchedTo", update.m_patchedTo},
                         {"torrentFile", update.m_torrentFile}});
    }
    versions.push_back(
        {{"versionNumber", version.m_versionNumber}, {"isCritical", version.m_isCritical}, {"updates", updates}});
  }
  return {{"ripTorrentFile", tree.m_ripTorrentFile},
          {"versionFile", tree.m_versionFile},
          {"repairInstallerFile", tree.m_repairInstallerFile},
          {"oldVersionNumber", tree.m_oldVersionNumber},
          {"versions", versions}};
}

OrderedJson ToJson(const std::vector<GOverride::Item>& items)
{
  OrderedJson list = OrderedJson::array();
  for (const GOverride::Item& item : items) {
    OrderedJson values = OrderedJson::array();
    for (const GOverride::ItemValue& value : item.m_values)
      values.push_back({{"max_percent", value.m_maxPercent}, {"value", value.m_value}});
    list.push_back({{"name", item.m_name}, {"type", item.m_type}, {"values", values}});
  }
  return list;
}

OrderedJson ToJson(const GOverride::OverrideDocument& document)
{
  return {{"version", document.m_version},
          {"settings", ToJson(document.m_settings)},
          {"hard_settings", ToJson(document.m_hardSettings)},
          {"soft_settings", ToJson(document.m_softSettings)}};
}

OrderedJson ToJson(const MultiPatch& description)
{
  OrderedJson patches = OrderedJson::array();
  for (const MultiPatch::Entry& entry : description.m_patches) {
    patches.push_back({{"version", entry.m_version},
                       {"gameVersionFile", entry.m_gameVersionFile},
                       {"patchFiles", entry.m_patchFiles}});
  }
  return {{"format", std::string(MultiPatch::kFormat)}, {"patches", patches}};
}

// --- JSON to documents -------------------------------------------------------------------------------------

// Reads the keys of one JSON object; a missing key keeps the field's default, a key of the wrong type or
// one the document does not have is an error naming its place ("versions[1].weight").
class ObjectReader {
public:
  ObjectReader(const Json& json, std::string place) : m_json(json), m_place(std::move(place))
  {
    if (!json.is_object())
      throw std::runtime_error(Name() + "must be an object");
  }

  // After the last Read: refuses keys the document does not have (a misspelt key would be lost).
  void Done() const
  {
    for (const auto& [key, value] : m_json.items()) {
      if (!m_known.contains(key))
        throw std::runtime_error("unknown key " + Place(key.c_str()));
    }
  }

  void Read(const char* key, std::string& value)
  {
    if (const Json* field = Field(key, &Json::is_string, "a string"))
      value = Text(*field, Place(key));
  }
  void Read(const char* key, bool& value)
  {
    if (const Json* field = Field(key, &Json::is_boolean, "true or false"))
      value = field->get<bool>();
  }
  void Read(const char* key, int32_t& value)
  {
    const Json* field = Field(key, &Json::is_number_integer, "an integer");
    if (!field)
      return;
    const bool inRange = field->is_number_unsigned()
                             ? field->get<uint64_t>() <= uint64_t(std::numeric_limits<int32_t>::max())
                             : field->get<int64_t>() >= std::numeric_limits<int32_t>::min() &&
                                   field->get<int64_t>() <= std::numeric_limits<int32_t>::max();
    if (!inRange)
      throw std::runtime_error(Name(key) + "is out of the 32-bit range");
    value = field->get<int32_t>();
  }
  void Read(const char* key, std::vector<std::string>& values)
  {
    ReadList(key, values, [&](const Json& item, const std::string& place, std::string& value) {
      if (!item.is_string())
        throw std::runtime_error(place + " must be a string");
      value = Text(item, place);
    });
  }
  // A list whose items `readItem(item json, place, value)` reads.
  template <class T, class ReadItem>
  void ReadList(const char* key, std::vector<T>& values, ReadItem&& readItem)
  {
    const Json* field = Field(key, &Json::is_array, "a list");
    if (!field)
      return;
    values.clear();
    for (size_t i = 0; i < field->size(); ++i) {
      T value{};
      readItem((*field)[i], Place(key) + "[" + std::to_string(i) + "]", value);
      values.push_back(std::move(value));
    }
  }

private:
  // XML has no way to hold control characters other than tab, line feed and carriage return.
  static std::string Text(const Json& field, const std::string& place)
  {
    std::string text = field.get<std::string>();
    auto isControl = [](char c) { return uint8_t(c) < 0x20 && c != '\t' && c != '\n' && c != '\r'; };
    if (std::any_of(text.begin(), text.end(), isControl))
      throw std::runtime_error(place + " holds a control character, which a document cannot hold");
    return text;
  }

  const Json* Field(const char* key, bool (Json::*isType)() const noexcept, const char* typeName)
  {
    m_known.insert(key);
    auto found = m_json.find(key);
    if (found == m_json.end())
      return nullptr;
    if (!((*found).*isType)())
      throw std::runtime_error(Name(key) + "must be " + typeName);
    return &*found;
  }
  std::string Place(const char* key) const { return m_place.empty() ? key : m_place + "." + key; }
  std::string Name(const char* key = nullptr) const
  {
    std::string place = key ? Place(key) : m_place;
    return place.empty() ? "the document " : place + " ";
  }

  const Json& m_json;
  std::string m_place;
  std::set<std::string> m_known;
};

void FromJson(const Json& json, const std::string& place, CurrentVersion& document)
{
  ObjectReader reader(json, place);
  reader.Read("gameVersion", document.m_gameVersion);
  reader.Read("prepatchVersion", document.m_prepatchVersion);
  reader.Read("launcherVersion", document.m_launcherVersion);
  reader.Done();
}

void FromJson(const Json& json, const std::string& place, PatchesTree::UpdateItem& update)
{
  ObjectReader reader(json, place);
  reader.Read("beaten", update.m_beaten);
  reader.Read("dudeVuvodudID", update.m_dudeVuvodudID);
  reader.Read("weight", update.m_weight);
  reader.Read("patchedTo", update.m_patchedTo);
  reader.Read("torrentFile", update.m_torrentFile);
  reader.Done();
}

void FromJson(const Json& json, const std::string& place, PatchesTree::VersionItem& version)
{
  ObjectReader reader(json, place);
  reader.Read("versionNumber", version.m_versionNumber);
  reader.Read("isCritical", version.m_isCritical);
  reader.ReadList("updates", version.m_updates, [](const auto& item, const auto& at, auto& value) { FromJson(item, at, value); });
  reader.Done();
}

void FromJson(const Json& json, const std::string& place, PatchesTree& tree)
{
  ObjectReader reader(json, place);
  reader.Read("ripTorrentFile", tree.m_ripTorrentFile);
  reader.Read("versionFile", tree.m_versionFile);
  reader.Read("repairInstallerFile", tree.m_repairInstallerFile);
  reader.Read("oldVersionNumber", tree.m_oldVersionNumber);
  reader.ReadList("versions", tree.m_versions, [](const auto& item, const auto& at, auto& value) { FromJson(item, at, value); });
  reader.Done();
}

void FromJson(const Json& json, const std::string& place, GOverride::ItemValue& value)
{
  ObjectReader reader(json, place);
  reader.Read("max_percent", value.m_maxPercent);
  reader.Read("value", value.m_value);
  reader.Done();
}

void FromJson(const Json& json, const std::string& place, GOverride::Item& item)
{
  ObjectReader reader(json, place);
  reader.Read("name", item.m_name);
  reader.Read("type", item.m_type);
  reader.ReadList("values", item.m_values, [](const auto& entry, const auto& at, auto& value) { FromJson(entry, at, value); });
  reader.Done();
}

void FromJson(const Json& json, const std::string& place, GOverride::OverrideDocument& document)
{
  ObjectReader reader(json, place);
  auto item = [](const auto& entry, const auto& at, auto& value) { FromJson(entry, at, value); };
  reader.Read("version", document.m_version);
  reader.ReadList("settings", document.m_settings, item);
  reader.ReadList("hard_settings", document.m_hardSettings, item);
  reader.ReadList("soft_settings", document.m_softSettings, item);
  reader.Done();
}

void FromJson(const Json& json, const std::string& place, MultiPatch::Entry& entry)
{
  ObjectReader reader(json, place);
  reader.Read("version", entry.m_version);
  reader.Read("gameVersionFile", entry.m_gameVersionFile);
  reader.Read("patchFiles", entry.m_patchFiles);
  reader.Done();
}

void FromJson(const Json& json, const std::string& place, MultiPatch& description)
{
  ObjectReader reader(json, place);
  std::string format(MultiPatch::kFormat);
  reader.Read("format", format);
  if (format != MultiPatch::kFormat)
    throw std::runtime_error("format must be \"multi\"");
  reader.ReadList("patches", description.m_patches, [](const auto& item, const auto& at, auto& value) { FromJson(item, at, value); });
  if (description.m_patches.empty())
    throw std::runtime_error("patches must hold at least one entry");
  reader.Done();
}

template <class Document>
std::string MakeDocument(const Json& json)
{
  Document document{};
  FromJson(json, "", document);
  return Xml::WriteDocument(document);
}

}  // namespace

int ReadDocArguments(const char* typeName, const char* file, DocType& type, std::vector<uint8_t>& bytes)
{
  static constexpr struct {
    std::string_view name;
    DocType type;
  } kTypes[] = {{"CurrentVersion", DocType::kCurrentVersion},
                {"PatchesTree", DocType::kPatchesTree},
                {"GlobalOverride", DocType::kGlobalOverride},
                {"MultiPatch", DocType::kMultiPatch}};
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
  auto read = [&](auto document) {
    if (!Xml::ReadDocument(bytes, document)) {
      error = "no xdb document (see the report above)";
      return false;
    }
    json = ToJson(document);
    return true;
  };
  switch (type) {
  case DocType::kCurrentVersion: return read(CurrentVersion{});
  case DocType::kPatchesTree: return read(PatchesTree{});
  case DocType::kGlobalOverride: return read(GOverride::OverrideDocument{});
  case DocType::kMultiPatch:
    if (Strong<MultiPatch> description = MultiPatch::Read(bytes)) {
      json = ToJson(*description);
      return true;
    }
    error = "no multi-patch description (format \"multi\" with at least one entry, or the text form)";
    return false;
  }
  return false;
}

bool JsonToDocument(DocType type, const Json& json, std::string& document, std::string& error)
{
  try {
    switch (type) {
    case DocType::kCurrentVersion: document = MakeDocument<CurrentVersion>(json); break;
    case DocType::kPatchesTree: document = MakeDocument<PatchesTree>(json); break;
    case DocType::kGlobalOverride: document = MakeDocument<GOverride::OverrideDocument>(json); break;
    case DocType::kMultiPatch: {
      MultiPatch description;
      FromJson(json, "", description);
      document = description.Write();
      break;
    }
    }
    return true;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

}  // namespace krtool
