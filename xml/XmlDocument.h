#pragma once
// Whole documents in one call: a root object read from bytes or a file, or written to text or a file,
// through CXMLChunkSaver. `serialize` is the root object's serialise routine.
//
//   CurrentVersion version;
//   if (!Xml::ReadDocument(body, version)) ...   // "Can't find root node" was reported
//
// Threads: any thread, one call at a time per object.

#include "xml/IXmlSaver.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace Xml {

using SerializeRoutine = std::function<void(IXmlSaver&)>;

// False when the bytes hold no document (the saver's reports say why); the routine then did not run.
bool ReadDocument(std::string_view bytes, const SerializeRoutine& serialize, const std::string& documentPath = {});
bool ReadDocumentFile(const std::filesystem::path& file, const SerializeRoutine& serialize);
// The printed document.
std::string WriteDocument(const SerializeRoutine& serialize);
// Replaces the file (creating missing folders); false when it could not be written whole.
bool WriteDocumentFile(const std::filesystem::path& file, const SerializeRoutine& serialize);

template <Serializable Root>
bool ReadDocument(std::string_view bytes, Root& root)
{
  return ReadDocument(bytes, [&root](IXmlSaver& saver) { root.Serialize(saver); });
}
template <Serializable Root>
bool ReadDocumentFile(const std::filesystem::path& file, Root& root)
{
  return ReadDocumentFile(file, [&root](IXmlSaver& saver) { root.Serialize(saver); });
}
// Writing walks the object through the same routine as reading, which takes it by reference; a copy
// keeps the caller's object const.
template <Serializable Root>
std::string WriteDocument(const Root& root)
{
  Root copy = root;
  return WriteDocument([&copy](IXmlSaver& saver) { copy.Serialize(saver); });
}
template <Serializable Root>
bool WriteDocumentFile(const std::filesystem::path& file, const Root& root)
{
  Root copy = root;
  return WriteDocumentFile(file, [&copy](IXmlSaver& saver) { copy.Serialize(saver); });
}

}  // namespace Xml
