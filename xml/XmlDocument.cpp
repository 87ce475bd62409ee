#include "xml/XmlDocument.h"

#include "io/AtomicFile.h"
#include "io/FileStream.h"
#include "io/Streams.h"
#include "xml/XMLChunkSaver.h"

#include <cstring>

namespace Xml {
namespace {

bool ReadStream(const Strong<CDataStream>& stream, const SerializeRoutine& serialize,
                const std::string& documentPath)
{
  ObjectHolder<CXMLChunkSaver> saver = CreateSaver(stream, CXMLChunkSaver::kReading, documentPath);
  if (!saver)
    return false;
  serialize(*saver);
  return true;
}

bool WriteStream(const Strong<CDataStream>& stream, const SerializeRoutine& serialize)
{
  ObjectHolder<CXMLChunkSaver> saver = CreateSaver(stream, CXMLChunkSaver::kWriting);
  if (!saver)
    return false;
  serialize(*saver);
  return saver->WriteDocument();
}

}  // namespace

bool ReadDocument(std::string_view bytes, const SerializeRoutine& serialize, const std::string& documentPath)
{
  Strong<CDataStream> stream(new CMemoryStream(bytes.size()));
  if (!bytes.empty())
    std::memcpy(stream->GetBuffer(), bytes.data(), bytes.size());
  return ReadStream(stream, serialize, documentPath);
}

bool ReadDocumentFile(const std::filesystem::path& file, const SerializeRoutine& serialize)
{
  return ReadStream(Strong<CDataStream>(new CFileStream(file, false)), serialize, file.generic_string());
}

std::string WriteDocument(const SerializeRoutine& serialize)
{
  Strong<CDataStream> stream(new CMemoryStream());
  WriteStream(stream, serialize);
  const char* bytes = stream->GetBuffer();
  return bytes ? std::string(bytes, stream->GetSize()) : std::string();
}

bool WriteDocumentFile(const std::filesystem::path& file, const SerializeRoutine& serialize)
{
  std::error_code error;
  if (file.has_parent_path())
    std::filesystem::create_directories(file.parent_path(), error);
  return IO::ReplaceFileAtomically(file, WriteDocument(serialize));
}

}  // namespace Xml
