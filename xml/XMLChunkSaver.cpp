#include "xml/XMLChunkSaver.h"

#include "basic/Report.h"
#include "nstl/StrProc.h"
#include "xml/ObjectFactory.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

constexpr const char* kSharedClasses = "SharedClasses";
constexpr const char* kClassTypeId = "__ClassTypeID";
constexpr const char* kServerPtr = "__ServerPtr";
constexpr const char* kNullKey = "00000000";

bool IsItemName(std::string_view name)
{
  return name == "Item" || name == "item";
}

// Numbers are printed with to_chars, which follows the C locale whatever the process locale is: the
// documents are read on machines with other decimal separators.
template <class Number>
std::string FormatNumber(Number value)
{
  char text[64];
  std::to_chars_result result;
  if constexpr (std::is_floating_point_v<Number>)
    result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);  // "%g"
  else
    result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// Reads a number like scanf would: leading white space, an optional sign, the number, anything after it
// ignored. False (value unchanged) when no number starts the text or it is out of range.
template <class Number>
bool ParseNumber(std::string_view text, Number& value)
{
  while (!text.empty() && std::strchr(" \t\r\n", text.front()))
    text.remove_prefix(1);
  if (text.size() > 1 && text[0] == '+' && text[1] != '-')
    text.remove_prefix(1);
  Number parsed{};
  auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (result.ec != std::errc())
    return false;
  value = parsed;
  return true;
}

bool ParseBool(std::string_view text)
{
  return !text.empty() && (text[0] == '1' || text[0] == 'T' || text[0] == 't');
}

std::string FormatGuid(const Guid& guid)
{
  char text[40];
  std::snprintf(text, sizeof text, "%.8X-%.4X-%.4X-%.2X%.2X-%.2X%.2X%.2X%.2X%.2X%.2X", guid.data1, guid.data2,
                guid.data3, guid.data4[0], guid.data4[1], guid.data4[2], guid.data4[3], guid.data4[4],
                guid.data4[5], guid.data4[6], guid.data4[7]);
  return text;
}

bool ParseGuid(std::string_view text, Guid& guid)
{
  if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
    return false;
  std::string hex;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i != 8 && i != 13 && i != 18 && i != 23)
      hex.push_back(text[i]);
  }
  std::string bytes;
  if (!StrProc::HexDecode(hex, &bytes))
    return false;
  auto byte = [&](size_t i) { return uint32_t(uint8_t(bytes[i])); };
  guid.data1 = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
  guid.data2 = uint16_t(byte(4) << 8 | byte(5));
  guid.data3 = uint16_t(byte(6) << 8 | byte(7));
  std::memcpy(guid.data4, bytes.data() + 8, 8);
  return true;
}

std::string WithSlashes(std::string path)
{
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

}  // namespace

CXMLChunkSaver::CXMLChunkSaver(const Strong<CDataStream>& stream, Mode mode, const std::string& documentPath)
    : m_mode(mode)
{
  m_nodeStack.reserve(50);
  if (!stream) {
    KR_REPORT("Can't initialize saver from empty stream");
    return;
  }
  SetDocumentPath(documentPath);
  if (mode == kReading) {
    OpenForReading(*stream);
    return;
  }
  if (stream->IsFailed() || !stream->HasWriteAccess()) {
    KR_REPORT("Read only stream passed");
    return;
  }
  m_output = stream;
  auto declaration = std::make_unique<NLXML::CXMLDeclaration>();
  declaration->m_version = "1.0";
  m_document.Append(std::move(declaration));
  m_root = m_document.Append(std::make_unique<NLXML::CXMLElement>("Base"));
  m_currentElement = m_root;
  m_open = true;
}

CXMLChunkSaver::~CXMLChunkSaver()
{
  if (m_mode == kWriting && m_open && !m_written)
    WriteDocument();
}

void CXMLChunkSaver::OpenForReading(const CDataStream& stream)
{
  const char* bytes = stream.GetBuffer();
  if (!bytes || stream.GetSize() == 0) {
    KR_REPORT("Can't find root node");
    return;
  }
  m_reader = new NXml::CXmlReader();
  if (!m_reader->Parse(std::string_view(bytes, stream.GetSize()))) {
    KR_REPORT("Can't find root node");
    return;
  }
  m_currentNode = m_reader->Root();
  m_open = true;
  ReadSharedClasses();
  m_currentNode = m_reader->Root();
  m_nodeStack.clear();
}

void CXMLChunkSaver::ReadSharedClasses()
{
  NXml::XmlNode* root = m_reader->Root();
  // Looked up without the root's search cursor, so the routines' own lookups start at the first field.
  const auto& children = root->Children();
  auto shared = std::find_if(children.begin(), children.end(),
                             [](NXml::XmlNode* child) { return child->Name() == kSharedClasses; });
  if (shared == children.end())
    return;

  std::vector<SharedObject*> created;
  m_currentNode = *shared;
  const int count = CountChunks();
  for (int index = 1; index <= count; ++index) {
    if (!StartChunk(nullptr, index))
      continue;
    int32_t typeId = ObjectFactory::kUnregistered;
    IntChunk(kClassTypeId, typeId);
    // The writer keeps the key in the item's own text; a "__ServerPtr" child, when present, names it.
    std::string key = m_currentNode->Text();
    if (NXml::XmlNode* pointer = m_currentNode->FindChild(kServerPtr))
      key = pointer->Text();
    ObjectHolder<CObjectBase> object = ObjectFactory::Create(uint32_t(typeId));
    auto* resource = dynamic_cast<CXmlResource*>(object.Get());
    if (!resource) {
      KR_REPORT("Wrong data type");
    } else if (!m_loadedObjects.contains(key)) {
      SharedObject& entry = m_loadedObjects[key];
      entry = {resource, m_currentNode};
      created.push_back(&entry);
      m_loadedOrder.emplace_back(resource);
    }
    FinishChunk();
  }
  // Second pass: every object exists now, so references between them resolve.
  for (SharedObject* entry : created) {
    m_currentNode = entry->item;
    entry->object->Serialize(*this);
  }
}

bool CXMLChunkSaver::WriteDocument()
{
  if (m_mode != kWriting || !m_open || m_written)
    return false;
  m_written = true;
  WriteSharedClasses();
  CDataStream& stream = *m_output;
  bool printed = m_document.Print([&stream](std::string_view piece) {
    return stream.Write(piece.data(), piece.size());
  });
  stream.Flush();
  return printed && !stream.IsFailed();
}

void CXMLChunkSaver::WriteSharedClasses()
{
  if (m_savedObjects.empty())
    return;
  m_elementStack.clear();
  m_currentElement = m_root;
  StartChunk(kSharedClasses);
  // By index: an object's own serialise output may reference further objects, which join the list.
  for (size_t i = 0; i < m_savedObjects.size(); ++i) {
    CXmlResource* object = m_savedObjects[i].Get();
    int32_t typeId = ObjectFactory::GetTypeId(object);
    if (typeId == ObjectFactory::kUnregistered)
      KR_REPORT("Unregistered object of type \"%s\"", ObjectFactory::GetClassName(*object).c_str());
    StartChunk(nullptr, int(i + 1));
    m_currentElement->SetText(m_savedKeys[object]);
    IntChunk(kClassTypeId, typeId);
    object->Serialize(*this);
    FinishChunk();
  }
  FinishChunk();
}

bool CXMLChunkSaver::StartChunk(const char* name, int index)
{
  if (!m_open)
    return false;
  if (m_mode == kWriting) {
    NLXML::CXMLElement* next = m_currentElement;
    if (index >= 1)
      next = m_currentElement->AppendElement("Item");
    else if (name)
      next = m_currentElement->AppendElement(name);
    m_elementStack.push_back(m_currentElement);
    m_currentElement = next;
    return true;
  }

  NXml::XmlNode* next = nullptr;
  if (index < 1) {
    next = name ? m_currentNode->FindChild(name) : m_currentNode;
  } else {
    const auto& children = m_currentNode->Children();
    if (size_t(index) > children.size())
      return false;
    next = children[size_t(index) - 1];
    if (!IsItemName(next->Name())) {
      std::string container(m_currentNode->Name());
      KR_REPORT("Wrong %dth item of container (%s)", index, container.c_str());
    }
    const auto& attributes = next->Attributes();
    if (std::any_of(attributes.begin(), attributes.end(), [](auto& a) { return a.name == "skiped"; }))
      return false;
  }
  if (!next)
    return false;
  m_nodeStack.push_back(m_currentNode);
  m_currentNode = next;
  return true;
}

void CXMLChunkSaver::FinishChunk()
{
  if (!m_open)
    return;
  if (m_mode == kWriting) {
    if (KR_CHECK(!m_elementStack.empty(), "FinishChunk without StartChunk")) {
      m_currentElement = m_elementStack.back();
      m_elementStack.pop_back();
    }
    return;
  }
  if (KR_CHECK(!m_nodeStack.empty(), "FinishChunk without StartChunk")) {
    m_currentNode = m_nodeStack.back();
    m_nodeStack.pop_back();
  }
}

const std::string* CXMLChunkSaver::FindValueText(const char* name)
{
  if (!name)
    return &m_currentNode->Text();
  if (NXml::XmlNode* child = m_currentNode->FindChild(name))
    return &child->Text();
  if (std::string_view(name) == "Item") {
    NXml::XmlNode* child = m_currentNode->FindChild("item");
    return child ? &child->Text() : nullptr;
  }
  if (std::string_view(name) == "item")
    return nullptr;
  const NXml::XmlAttribute* attribute = m_currentNode->FindAttribute(name);
  return attribute ? &attribute->value : nullptr;
}

template <class Read, class Write>
bool CXMLChunkSaver::ValueChunk(const char* name, int index, Read&& read, Write&& write)
{
  if (!m_open)
    return false;
  if (index >= 1) {
    if (!StartChunk(name, index))
      return false;
    bool done = ValueChunk(nullptr, 0, read, write);
    FinishChunk();
    return done;
  }
  if (m_mode == kReading) {
    const std::string* text = FindValueText(name);
    return text && read(*text);
  }
  NLXML::CXMLElement* element = name ? m_currentElement->AppendElement(name) : m_currentElement;
  element->SetText(write());
  return true;
}

bool CXMLChunkSaver::GuidChunk(const char* name, Guid& value, int index)
{
  return ValueChunk(
      name, index, [&](const std::string& text) { return ParseGuid(text, value); },
      [&] { return FormatGuid(value); });
}

bool CXMLChunkSaver::BoolChunk(const char* name, bool& value, int index)
{
  return ValueChunk(
      name, index,
      [&](const std::string& text) {
        value = ParseBool(text);
        return true;
      },
      [&] { return std::string(value ? "true" : "false"); });
}

template <class Number>
bool CXMLChunkSaver::NumberChunk(const char* name, Number& value, int index)
{
  return ValueChunk(
      name, index, [&](const std::string& text) { return ParseNumber(text, value); },
      [&] { return FormatNumber(value); });
}

bool CXMLChunkSaver::FloatChunk(const char* name, float& value, int index)
{
  return NumberChunk(name, value, index);
}

bool CXMLChunkSaver::DoubleChunk(const char* name, double& value, int index)
{
  return NumberChunk(name, value, index);
}

bool CXMLChunkSaver::Int64Chunk(const char* name, int64_t& value, int index)
{
  return NumberChunk(name, value, index);
}

bool CXMLChunkSaver::IntChunk(const char* name, int32_t& value, int index)
{
  return NumberChunk(name, value, index);
}

bool CXMLChunkSaver::BinaryChunk(const char* name, void* bytes, int length, int index)
{
  if (length <= 0) {
    KR_REPORT("Wrong size passed");
    return false;
  }
  const size_t size = size_t(length);
  return ValueChunk(
      name, index,
      [&](const std::string& text) {
        if (text.empty()) {
          std::memset(bytes, 0, size);
          return true;
        }
        std::string decoded;
        if (text.size() != 2 * size) {
          KR_REPORT("Wrong bin chunk size");
          return false;
        }
        if (!StrProc::HexDecode(text, &decoded))
          return false;
        std::memcpy(bytes, decoded.data(), size);
        return true;
      },
      [&] { return StrProc::HexEncode(bytes, size); });
}

bool CXMLChunkSaver::StringChunk(std::string& value)
{
  if (!m_open)
    return false;
  if (m_mode == kReading)
    value = m_currentNode->Text();
  else
    m_currentElement->SetText(value);
  return true;
}

bool CXMLChunkSaver::SaveObjectRef(CXmlResource* object)
{
  if (!m_open || m_mode != kWriting)
    return false;
  if (!object) {
    m_currentElement->SetText(kNullKey);
    return true;
  }
  auto saved = m_savedKeys.find(object);
  if (saved == m_savedKeys.end()) {
    if (ObjectFactory::GetTypeId(object) == ObjectFactory::kUnregistered) {
      KR_REPORT("trying to save unregistered object \"%s\"", ObjectFactory::GetClassName(*object).c_str());
      return false;
    }
    // Keys only need to be unique within the document: the objects are numbered in first-reference order.
    char key[16];
    std::snprintf(key, sizeof key, "%.8zx", m_savedObjects.size() + 1);
    saved = m_savedKeys.emplace(object, key).first;
    m_savedObjects.emplace_back(object);
  }
  m_currentElement->SetText(saved->second);
  return true;
}

CXmlResource* CXMLChunkSaver::LoadObjectRef()
{
  if (!m_open || m_mode != kReading)
    return nullptr;
  const std::string& key = m_currentNode->Text();
  if (key == kNullKey)
    return nullptr;
  auto found = m_loadedObjects.find(key);
  return found == m_loadedObjects.end() ? nullptr : found->second.object.Get();
}

void CXMLChunkSaver::GetLoadedObjects(std::vector<ObjectHolder<CXmlResource>>& objects) const
{
  objects.insert(objects.end(), m_loadedOrder.begin(), m_loadedOrder.end());
}

int CXMLChunkSaver::CountChunks()
{
  if (!m_open)
    return 0;
  return int(m_mode == kReading ? m_currentNode->Children().size() : m_currentElement->Children().size());
}

bool CXMLChunkSaver::GetChunkInfo(int index, std::string& name, std::string& text)
{
  if (!m_open || m_mode != kReading || index < 0 || size_t(index) >= m_currentNode->Children().size())
    return false;
  const NXml::XmlNode* child = m_currentNode->Children()[size_t(index)];
  name = child->Name();
  text = child->Text();
  return true;
}

void CXMLChunkSaver::SetDocumentPath(const std::string& path)
{
  if (m_foldersFrozen)
    return;
  m_documentPath = WithSlashes(path);
  size_t slash = m_documentPath.rfind('/');
  m_folders.assign(1, slash == std::string::npos ? std::string() : m_documentPath.substr(0, slash + 1));
}

void CXMLChunkSaver::PushFolder(const std::string& folder)
{
  if (m_foldersFrozen)
    return;
  std::string entry = WithSlashes(folder);
  if (!entry.empty() && entry.back() != '/')
    entry.push_back('/');
  m_folders.push_back(std::move(entry));
}

void CXMLChunkSaver::PopFolder()
{
  if (m_foldersFrozen)
    return;
  if (m_folders.empty()) {
    KR_REPORT("Poping from empty stack!");
    return;
  }
  m_folders.pop_back();
}

template <class Read, class Write>
bool CXMLChunkSaver::ValueAttribute(const char* name, Read&& read, Write&& write)
{
  if (!m_open || !name)
    return false;
  if (m_mode == kWriting) {
    m_currentElement->SetAttribute(name, write());
    return true;
  }
  const NXml::XmlAttribute* attribute = m_currentNode->FindAttribute(name);
  return attribute && read(attribute->value);
}

bool CXMLChunkSaver::StringAttribute(const char* name, std::string& value)
{
  return ValueAttribute(
      name,
      [&](const std::string& text) {
        value = text;
        return true;
      },
      [&] { return value; });
}

bool CXMLChunkSaver::FileRefAttribute(const char* name, std::string& path)
{
  if (!name || std::string_view(name) != "href" || m_mode == kWriting) {
    return ValueAttribute(
        name,
        [&](const std::string& text) {
          path = text;
          return true;
        },
        [&] { return name && std::string_view(name) == "href" ? "/" + path : path; });
  }
  if (!m_open)
    return false;
  if (m_hrefVariables) {
    if (const NXml::XmlAttribute* variable = m_currentNode->FindAttribute("hrefvar")) {
      if (auto value = m_hrefVariables->find(variable->value); value != m_hrefVariables->end()) {
        path = value->second;
        return true;
      }
    }
  }
  const NXml::XmlAttribute* href = m_currentNode->FindAttribute("href");
  if (!href)
    return false;
  std::string_view value = href->value;
  if (value.empty()) {
    path.clear();
    return true;
  }
  std::string joined;
  if (value[0] == '/' || value[0] == '\\')
    joined = WithSlashes(std::string(value.substr(1)));
  else
    joined = (m_folders.empty() ? std::string() : m_folders.back()) + WithSlashes(std::string(value));
  path = std::filesystem::path(joined).lexically_normal().generic_string();
  return true;
}

template <class Number>
bool CXMLChunkSaver::NumberAttribute(const char* name, Number& value)
{
  return ValueAttribute(
      name, [&](const std::string& text) { return ParseNumber(text, value); },
      [&] { return FormatNumber(value); });
}

bool CXMLChunkSaver::DoubleAttribute(const char* name, double& value)
{
  return NumberAttribute(name, value);
}

bool CXMLChunkSaver::FloatAttribute(const char* name, float& value)
{
  return NumberAttribute(name, value);
}

bool CXMLChunkSaver::IntAttribute(const char* name, int32_t& value)
{
  return NumberAttribute(name, value);
}

bool CXMLChunkSaver::BoolAttribute(const char* name, bool& value)
{
  return ValueAttribute(
      name,
      [&](const std::string& text) {
        value = ParseBool(text);
        return true;
      },
      [&] { return std::string(value ? "true" : "false"); });
}

void CXMLChunkSaver::PushVariables()
{
  m_variables.emplace_back();
}

bool CXMLChunkSaver::SetVariable(const std::string& name, const std::string& value)
{
  if (m_variables.empty())
    return false;
  m_variables.back()[name] = value;
  return true;
}

bool CXMLChunkSaver::GetVariable(const std::string& name, std::string& value)
{
  if (m_variables.empty())
    return false;
  auto found = m_variables.back().find(name);
  if (found == m_variables.back().end())
    return false;
  value = found->second;
  return true;
}

void CXMLChunkSaver::PopVariables()
{
  if (!m_variables.empty())
    m_variables.pop_back();
}

ObjectHolder<CXMLChunkSaver> CreateSaver(const Strong<CDataStream>& stream, CXMLChunkSaver::Mode mode,
                                         const std::string& documentPath)
{
  if (!stream)
    return nullptr;
  if (mode == CXMLChunkSaver::kReading && (stream->IsFailed() || stream->GetSize() == 0))
    return nullptr;
  ObjectHolder<CXMLChunkSaver> saver(new CXMLChunkSaver(stream, mode, documentPath));
  return saver->IsOpen() ? saver : nullptr;
}
