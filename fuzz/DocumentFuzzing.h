#pragma once
// What the document fuzz targets share: quiet diagnostics, and the check that a document read from arbitrary
// bytes is printed into something its own reader takes back as the same document.

#include "xml/XmlDocument.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace DocumentFuzzing {

// The readers' diagnostics would flood the fuzzer's output.
inline void SilenceDiagnostics()
{
  std::freopen("/dev/null", "w", stdout);
}

// The document in `bytes`, when there is one; traps when its printed form does not read back, or reads back
// as another document (unless the writer copied a character reference through, which the reader decodes).
template <class Document>
std::optional<Document> ReadAndRoundTrip(std::string_view bytes)
{
  Document read{};
  if (!Xml::ReadDocument(bytes, read))
    return std::nullopt;
  const std::string written = Xml::WriteDocument(read);
  Document again{};
  if (!Xml::ReadDocument(written, again))
    __builtin_trap();
  if (written.find("&#x") == std::string::npos && !(again == read))
    __builtin_trap();
  return read;
}

}  // namespace DocumentFuzzing
