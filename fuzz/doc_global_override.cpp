// "GlobalCFG.xdb" from arbitrary bytes: the reader and writer, and the launcher's reading rule that a
// document of another version applies nothing.
#include "documents/GlobalOverrideDocument.h"
#include "fuzz/DocumentFuzzing.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  DocumentFuzzing::SilenceDiagnostics();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::optional<GOverride::OverrideDocument> read = DocumentFuzzing::ReadAndRoundTrip<GOverride::OverrideDocument>(bytes);
  GOverride::OverrideDocument used;
  if (used.Read(bytes) != read.has_value())
    __builtin_trap();
  if (read && used.m_version != GOverride::OverrideDocument::kVersion &&
      (!used.m_settings.empty() || !used.m_hardSettings.empty() || !used.m_softSettings.empty()))
    __builtin_trap();
  return 0;
}
