// "patching.cmd" from arbitrary bytes, in either form: the reader, and the written form read back with the
// same versions (the initial check builds its version sequence from them).
#include "documents/MultiPatch.h"
#include "fuzz/DocumentFuzzing.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  DocumentFuzzing::SilenceDiagnostics();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Strong<MultiPatch> read = MultiPatch::Read(bytes);
  if (!read)
    return 0;
  if (read->m_patches.empty())
    __builtin_trap();
  const std::string written = read->Write();
  Strong<MultiPatch> again = MultiPatch::Read(written);
  if (!again || again->m_patches.size() != read->m_patches.size())
    __builtin_trap();
  if (written.find("&#x") != std::string::npos)
    return 0;
  for (size_t i = 0; i < read->m_patches.size(); ++i)
    if (again->m_patches[i].m_version != read->m_patches[i].m_version ||
        again->m_patches[i].m_gameVersionFile != read->m_patches[i].m_gameVersionFile)
      __builtin_trap();
  return 0;
}
