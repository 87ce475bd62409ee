#pragma once
// Field helpers for serialise routines: one call per field, the same call for reading and writing.
//
//   void PatchEntry::Serialize(IXmlSaver& saver)
//   {
//     Xml::Field(saver, "version", m_version);        // <version>1.0.2</version>
//     Xml::Field(saver, "patchFiles", m_patchFiles);  // <patchFiles><Item>a</Item>...</patchFiles>
//   }
//
// Scalars go through the saver's value chunks (so a reader also finds them as attributes); strings,
// objects with a Serialize(IXmlSaver&) member and vectors of any of these go through a chunk of the
// field's name. A vector is written as one "Item" per element; reading replaces its elements with the
// document's items (items marked "skiped" are left out). A missing field leaves the value unchanged.

#include "xml/IXmlSaver.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Xml {

// The value of the current element.
inline bool Value(IXmlSaver& saver, std::string& value) { return saver.StringChunk(value); }
inline bool Value(IXmlSaver& saver, bool& value) { return saver.BoolChunk(nullptr, value); }
inline bool Value(IXmlSaver& saver, int32_t& value) { return saver.IntChunk(nullptr, value); }
inline bool Value(IXmlSaver& saver, int64_t& value) { return saver.Int64Chunk(nullptr, value); }
inline bool Value(IXmlSaver& saver, float& value) { return saver.FloatChunk(nullptr, value); }
inline bool Value(IXmlSaver& saver, double& value) { return saver.DoubleChunk(nullptr, value); }
inline bool Value(IXmlSaver& saver, Guid& value) { return saver.GuidChunk(nullptr, value); }

template <Serializable T>
bool Value(IXmlSaver& saver, T& object)
{
  object.Serialize(saver);
  return true;
}

template <class T>
bool Value(IXmlSaver& saver, std::vector<T>& items)
{
  if (!saver.IsReading()) {
    saver.MarkContainer();
    for (size_t i = 0; i < items.size(); ++i) {
      saver.StartChunk(nullptr, int(i + 1));
      Value(saver, items[i]);
      saver.FinishChunk();
    }
    return true;
  }
  items.clear();
  const int count = saver.CountChunks();
  for (int index = 1; index <= count; ++index) {
    if (!saver.StartChunk(nullptr, index))
      continue;
    T item{};
    Value(saver, item);
    saver.FinishChunk();
    items.push_back(std::move(item));
  }
  return true;
}

// The field `name` of the current element.
inline bool Field(IXmlSaver& saver, const char* name, bool& value) { return saver.BoolChunk(name, value); }
inline bool Field(IXmlSaver& saver, const char* name, int32_t& value) { return saver.IntChunk(name, value); }
inline bool Field(IXmlSaver& saver, const char* name, int64_t& value) { return saver.Int64Chunk(name, value); }
inline bool Field(IXmlSaver& saver, const char* name, float& value) { return saver.FloatChunk(name, value); }
inline bool Field(IXmlSaver& saver, const char* name, double& value) { return saver.DoubleChunk(name, value); }
inline bool Field(IXmlSaver& saver, const char* name, Guid& value) { return saver.GuidChunk(name, value); }

template <class T>
bool Field(IXmlSaver& saver, const char* name, T& value)
{
  if (!saver.StartChunk(name))
    return false;
  Value(saver, value);
  saver.FinishChunk();
  return true;
}

}  // namespace Xml
