#include "xml/JsonSaver.h"

#include <algorithm>
#include <cinttypes>
#include <functional>
#include <cstdio>
#include <limits>
#include <map>
#include <set>
#include <vector>

namespace Xml {
namespace {

using OrderedJson = nlohmann::ordered_json;
using Json = nlohmann::json;

std::string GuidText(const Guid& guid)
{
  char text[40];
  std::snprintf(text, sizeof text, "%.8X-%.4X-%.4X-%.2X%.2X-%.2X%.2X%.2X%.2X%.2X%.2X", guid.data1, guid.data2,
                guid.data3, guid.data4[0], guid.data4[1], guid.data4[2], guid.data4[3], guid.data4[4], guid.data4[5],
                guid.data4[6], guid.data4[7]);
  return text;
}

bool ParseGuid(const std::string& text, Guid& guid)
{
  unsigned d2, d3, b[8];
  uint32_t d1;
  if (std::sscanf(text.c_str(), "%8" SCNx32 "-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x", &d1, &d2, &d3, &b[0], &b[1], &b[2],
                  &b[3], &b[4], &b[5], &b[6], &b[7]) != 11)
    return false;
  guid.data1 = d1;
  guid.data2 = uint16_t(d2);
  guid.data3 = uint16_t(d3);
  for (int i = 0; i < 8; ++i)
    guid.data4[i] = uint8_t(b[i]);
  return true;
}

// What neither direction uses of the saver interface: folders, variables and object references.
class JsonSaverBase : public IXmlSaver {
public:
  bool SaveObjectRef(CXmlResource*) override { return false; }
  CXmlResource* LoadObjectRef() override { return nullptr; }

  void SetDocumentPath(const std::string& path) override { m_documentPath = path; }
  void PushFolder(const std::string&) override {}
  void PopFolder() override {}
  void FreezeFolders(bool) override {}
  const std::string& GetDocumentPath() const override { return m_documentPath; }

  void PushVariables() override { m_variables.emplace_back(); }
  bool SetVariable(const std::string& name, const std::string& value) override
  {
    if (m_variables.empty())
      return false;
    m_variables.back()[name] = value;
    return true;
  }
  bool GetVariable(const std::string& name, std::string& value) override
  {
    if (m_variables.empty() || !m_variables.back().contains(name))
      return false;
    value = m_variables.back()[name];
    return true;
  }
  void PopVariables() override
  {
    if (!m_variables.empty())
      m_variables.pop_back();
  }

private:
  std::string m_documentPath;
  std::vector<std::map<std::string, std::string>> m_variables;
};

// --- Writing ---------------------------------------------------------------------------------------------

class JsonWriter : public JsonSaverBase {
public:
  JsonWriter() { m_path.push_back(&m_root); }
  OrderedJson Take() { return std::move(m_root); }

  bool StartChunk(const char* name, int index) override
  {
    OrderedJson& current = *m_path.back();
    if (index >= 1) {
      if (!current.is_array())
        current = OrderedJson::array();
      current.push_back(nullptr);
      m_path.push_back(&current.back());
    } else if (!name) {
      m_path.push_back(&current);
    } else {
      if (!current.is_object())
        current = OrderedJson::object();
      m_path.push_back(&current[name]);
    }
    return true;
  }
  void FinishChunk() override
  {
    if (m_path.size() > 1)
      m_path.pop_back();
  }

  bool GuidChunk(const char* name, Guid& value, int index) override { return Put(name, index, GuidText(value)); }
  bool BoolChunk(const char* name, bool& value, int index) override { return Put(name, index, value); }
  bool FloatChunk(const char* name, float& value, int index) override { return Put(name, index, value); }
  bool DoubleChunk(const char* name, double& value, int index) override { return Put(name, index, value); }
  bool Int64Chunk(const char* name, int64_t& value, int index) override { return Put(name, index, value); }
  bool IntChunk(const char* name, int32_t& value, int index) override { return Put(name, index, value); }
  bool BinaryChunk(const char* name, void* bytes, int length, int index) override
  {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < length; ++i) {
      const uint8_t byte = static_cast<const uint8_t*>(bytes)[i];
      text += kHex[byte >> 4];
      text += kHex[byte & 15];
    }
    return Put(name, index, text);
  }
  bool StringChunk(std::string& value) override
  {
    *m_path.back() = value;
    return true;
  }

  int CountChunks() override { return 0; }
  bool GetChunkInfo(int, std::string&, std::string&) override { return false; }
  bool IsReading() const override { return false; }
  void MarkContainer() override
  {
    if (!m_path.back()->is_array())
      *m_path.back() = OrderedJson::array();
  }

  bool StringAttribute(const char* name, std::string& value) override { return Put(name, 0, value); }
  bool FileRefAttribute(const char* name, std::string& path) override { return Put(name, 0, path); }
  bool DoubleAttribute(const char* name, double& value) override { return Put(name, 0, value); }
  bool FloatAttribute(const char* name, float& value) override { return Put(name, 0, value); }
  bool IntAttribute(const char* name, int32_t& value) override { return Put(name, 0, value); }
  bool BoolAttribute(const char* name, bool& value) override { return Put(name, 0, value); }

private:
  template <class T>
  bool Put(const char* name, int index, const T& value)
  {
    StartChunk(name, index);
    *m_path.back() = value;
    FinishChunk();
    return true;
  }

  OrderedJson m_root;
  std::vector<OrderedJson*> m_path;  // the chunks entered, outermost first; only the last one grows
};

// --- Reading ---------------------------------------------------------------------------------------------

class JsonReader : public JsonSaverBase {
public:
  explicit JsonReader(const Json& root) { m_path.push_back({&root, ""}); }

  // The first error met, or the first key no routine asked for.
  std::string Finish()
  {
    while (m_error.empty() && !m_path.empty())
      Leave();
    return m_error;
  }

  bool StartChunk(const char* name, int index) override
  {
    const Node& current = m_path.back();
    if (index >= 1) {
      if (!current.m_json->is_array() || size_t(index) > current.m_json->size())
        return false;
      m_path.push_back({&(*current.m_json)[size_t(index - 1)], current.m_place + "[" + std::to_string(index - 1) + "]"});
      return true;
    }
    if (!name) {
      m_path.push_back({current.m_json, current.m_place, true});
      return true;
    }
    const Json* child = Child(name);
    if (!child)
      return false;
    m_path.push_back({child, Place(name)});
    return true;
  }
  void FinishChunk() override
  {
    if (m_path.size() > 1)
      Leave();
  }

  bool GuidChunk(const char* name, Guid& value, int index) override
  {
    return Take(name, index, &Json::is_string, "a GUID", [&](const Json& json) {
      return ParseGuid(json.get<std::string>(), value);
    });
  }
  bool BoolChunk(const char* name, bool& value, int index) override
  {
    return Take(name, index, &Json::is_boolean, "true or false", [&](const Json& json) {
      value = json.get<bool>();
      return true;
    });
  }
  bool FloatChunk(const char* name, float& value, int index) override
  {
    return Take(name, index, &Json::is_number, "a number", [&](const Json& json) {
      value = json.get<float>();
      return true;
    });
  }
  bool DoubleChunk(const char* name, double& value, int index) override
  {
    return Take(name, index, &Json::is_number, "a number", [&](const Json& json) {
      value = json.get<double>();
      return true;
    });
  }
  bool Int64Chunk(const char* name, int64_t& value, int index) override { return TakeInteger(name, index, value); }
  bool IntChunk(const char* name, int32_t& value, int index) override { return TakeInteger(name, index, value); }
  bool BinaryChunk(const char* name, void* bytes, int length, int index) override
  {
    return Take(name, index, &Json::is_string, "hexadecimal text", [&](const Json& json) {
      const std::string text = json.get<std::string>();
      if (text.size() != size_t(length) * 2)
        return false;
      for (int i = 0; i < length; ++i) {
        unsigned byte;
        if (std::sscanf(text.c_str() + 2 * i, "%2x", &byte) != 1)
          return false;
        static_cast<uint8_t*>(bytes)[i] = uint8_t(byte);
      }
      return true;
    });
  }
  bool StringChunk(std::string& value) override { return Take(nullptr, 0, &Json::is_string, "a string", TextInto(value)); }

  int CountChunks() override
  {
    const Node& current = m_path.back();
    if (!current.m_json->is_array()) {
      Fail(current.m_place, "must be a list");
      return 0;
    }
    return int(current.m_json->size());
  }
  bool GetChunkInfo(int index, std::string& name, std::string& text) override
  {
    const Json& current = *m_path.back().m_json;
    if (!current.is_object() || index < 0 || size_t(index) >= current.size())
      return false;
    auto item = std::next(current.begin(), index);
    name = item.key();
    text = item->is_string() ? item->get<std::string>() : item->dump();
    return true;
  }
  bool IsReading() const override { return true; }

  bool StringAttribute(const char* name, std::string& value) override
  {
    return Take(name, 0, &Json::is_string, "a string", TextInto(value));
  }
  bool FileRefAttribute(const char* name, std::string& path) override { return StringAttribute(name, path); }
  bool DoubleAttribute(const char* name, double& value) override { return DoubleChunk(name, value, 0); }
  bool FloatAttribute(const char* name, float& value) override { return FloatChunk(name, value, 0); }
  bool IntAttribute(const char* name, int32_t& value) override { return IntChunk(name, value, 0); }
  bool BoolAttribute(const char* name, bool& value) override { return BoolChunk(name, value, 0); }

private:
  struct Node {
    const Json* m_json;
    std::string m_place;
    bool m_alias = false;        // entered with a null name: the same element as its parent
    std::set<std::string> m_asked = {};  // keys a routine asked for
  };

  std::string Place(const char* name) const
  {
    const std::string& outer = m_path.back().m_place;
    return outer.empty() ? name : outer + "." + name;
  }

  // The child `name` of the current object; a current value that is not an object is an error.
  const Json* Child(const char* name)
  {
    Node& current = m_path.back();
    current.m_asked.insert(name);
    if (!current.m_json->is_object()) {
      Fail(current.m_place, "must be an object");
      return nullptr;
    }
    auto found = current.m_json->find(name);
    return found == current.m_json->end() ? nullptr : &*found;
  }

  // Leaves the current chunk; an object left with keys nobody asked for is an error (a misspelt key would be lost).
  void Leave()
  {
    Node node = std::move(m_path.back());
    m_path.pop_back();
    if (node.m_alias && !m_path.empty()) {
      m_path.back().m_asked.merge(node.m_asked);
      return;
    }
    if (!node.m_json->is_object())
      return;
    for (const auto& item : node.m_json->items()) {
      if (!node.m_asked.contains(item.key())) {
        const std::string& outer = node.m_place;
        Fail("", "unknown key " + (outer.empty() ? item.key() : outer + "." + item.key()));
        return;
      }
    }
  }

  template <class Convert>
  bool Take(const char* name, int index, bool (Json::*isType)() const noexcept, const char* typeName, Convert&& convert)
  {
    if ((name || index >= 1) && !StartChunk(name, index))
      return false;
    const Node& node = m_path.back();
    bool taken = false;
    if (!((*node.m_json).*isType)())
      Fail(node.m_place, std::string("must be ") + typeName);
    else if (!convert(*node.m_json))
      Fail(node.m_place, std::string("must be ") + typeName);
    else
      taken = true;
    if (name || index >= 1)
      FinishChunk();
    return taken;
  }

  template <class T>
  bool TakeInteger(const char* name, int index, T& value)
  {
    return Take(name, index, &Json::is_number_integer, "an integer", [&](const Json& json) {
      const bool inRange = json.is_number_unsigned()
                               ? json.get<uint64_t>() <= uint64_t(std::numeric_limits<T>::max())
                               : json.get<int64_t>() >= std::numeric_limits<T>::min() &&
                                     json.get<int64_t>() <= std::numeric_limits<T>::max();
      if (!inRange) {
        Fail(m_path.back().m_place, "is out of range");
        return true;  // reported here, not as a type error
      }
      value = json.get<T>();
      return true;
    });
  }

  // XML has no way to hold control characters other than tab, line feed and carriage return.
  std::function<bool(const Json&)> TextInto(std::string& value)
  {
    return [this, &value](const Json& json) {
      std::string text = json.get<std::string>();
      auto isControl = [](char c) { return uint8_t(c) < 0x20 && c != '\t' && c != '\n' && c != '\r'; };
      if (std::any_of(text.begin(), text.end(), isControl)) {
        Fail(m_path.back().m_place, "holds a control character, which a document cannot hold");
        return true;
      }
      value = std::move(text);
      return true;
    };
  }

  void Fail(const std::string& place, const std::string& what)
  {
    if (m_error.empty())
      m_error = place.empty() ? what : place + " " + what;
  }

  std::vector<Node> m_path;
  std::string m_error;
};

}  // namespace

nlohmann::ordered_json ToJson(const std::function<void(IXmlSaver&)>& serialize)
{
  JsonWriter writer;
  serialize(writer);
  OrderedJson json = writer.Take();
  return json.is_null() ? OrderedJson::object() : json;
}

bool FromJson(const nlohmann::json& json, const std::function<void(IXmlSaver&)>& serialize, std::string& error)
{
  if (!json.is_object()) {
    error = "the document must be an object";
    return false;
  }
  JsonReader reader(json);
  serialize(reader);
  error = reader.Finish();
  return error.empty();
}

}  // namespace Xml
