// "CurrentVersion.xdb" from arbitrary bytes: the reader, the writer, and the version comparison the patch
// request applies to its fields.
#include "documents/PatchServerDocuments.h"
#include "fuzz/DocumentFuzzing.h"
#include "net/VersionCompare.h"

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
  std::optional<CurrentVersion> current = DocumentFuzzing::ReadAndRoundTrip<CurrentVersion>(bytes);
  if (!current)
    return 0;
  const std::string* fields[] = {&current->m_gameVersion, &current->m_prepatchVersion, &current->m_launcherVersion};
  for (const std::string* a : fields) {
    if (CompareVersions(*a, *a) != 0)
      __builtin_trap();
    for (const std::string* b : fields)
      if (CompareVersions(*a, *b) != -CompareVersions(*b, *a))
        __builtin_trap();
  }
  return 0;
}
