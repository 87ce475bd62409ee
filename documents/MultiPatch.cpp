#include "documents/MultiPatch.h"

#include "io/FileStream.h"
#include "xml/XmlDocument.h"
#include "xml/XmlFields.h"

#include <algorithm>
#include <cctype>

void MultiPatch::Entry::Serialize(IXmlSaver& saver)
{
  Xml::Field(saver, "version", m_version);
  Xml::Field(saver, "gameVersionFile", m_gameVersionFile);
  if (!saver.IsReading()) {
    if (m_patchFiles.size() == 1)
      Xml::Field(saver, "patchFile", m_patchFiles[0]);
    else
      Xml::Field(saver, "patchFiles", m_patchFiles);
    return;
  }
  std::string patchFile;
  if (Xml::Field(saver, "patchFile", patchFile) && !patchFile.empty())
    m_patchFiles.assign(1, patchFile);
  else
    Xml::Field(saver, "patchFiles", m_patchFiles);
}

void MultiPatch::Serialize(IXmlSaver& saver, std::string& format)
{
  Xml::Field(saver, "format", format);
  Xml::Field(saver, "patches", m_patches);
}

Strong<MultiPatch> MultiPatch::Read(std::string_view bytes)
{
  if (bytes.starts_with("  "))
    return ReadTextForm(bytes.substr(2));
  Strong<MultiPatch> description = MakeStrong<MultiPatch>();
  std::string format;
  if (!Xml::ReadDocument(bytes, [&](IXmlSaver& saver) { description->Serialize(saver, format); }))
    return nullptr;
  if (format != kFormat || description->m_patches.empty())
    return nullptr;
  return description;
}

Strong<MultiPatch> MultiPatch::ReadFile(const std::filesystem::path& file)
{
  Strong<CDataStream> stream(new CFileStream(file, false));
  const char* bytes = stream->GetBuffer();
  if (!bytes)
    return nullptr;
  return Read(std::string_view(bytes, stream->GetSize()));
}

Strong<MultiPatch> MultiPatch::ReadTextForm(std::string_view text)
{
  Entry entry;
  for (size_t open = text.find('"'); open != std::string_view::npos; open = text.find('"', open)) {
    size_t close = text.find('"', open + 1);
    if (close == std::string_view::npos)
      break;
    std::string path(text.substr(open + 1, close - open - 1));
    open = close + 1;
    if (path.empty())
      continue;
    size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string lowered = name;
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (lowered == "game.version") {
      entry.m_gameVersionFile = path;
    } else {
      entry.m_patchFiles.push_back(path);
      entry.m_version = name;
    }
  }
  Strong<MultiPatch> description = MakeStrong<MultiPatch>();
  description->m_patches.push_back(std::move(entry));
  return description;
}

std::string MultiPatch::Write() const
{
  MultiPatch copy(*this);
  std::string format(kFormat);
  return Xml::WriteDocument([&](IXmlSaver& saver) { copy.Serialize(saver, format); });
}

bool MultiPatch::WriteFile(const std::filesystem::path& file) const
{
  MultiPatch copy(*this);
  std::string format(kFormat);
  return Xml::WriteDocumentFile(file, [&](IXmlSaver& saver) { copy.Serialize(saver, format); });
}
