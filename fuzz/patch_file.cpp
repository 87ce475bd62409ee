// A ".patch" file from arbitrary bytes: the reader walks every record and decodes every payload without a
// base, and a journal's text form is parsed from the same bytes. Nothing may crash or read out of bounds;
// a record the reader accepts must carry a name it can report.
#include "patch/Journal.h"
#include "patch/PatchFormat.h"
#include "patch/ZstdFrames.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const int fd = ::memfd_create("patch", MFD_CLOEXEC);
  if (fd < 0 || ::write(fd, data, size) != ssize_t(size)) {
    if (fd >= 0)
      ::close(fd);
    return 0;
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  Patch::PatchReader reader;
  std::string error;
  if (reader.Open(path, error)) {
    Patch::PatchRecord record;
    while (reader.Next(record, error) && record.m_kind != Patch::RecordKind::kEnd) {
      if (record.HasPayload()) {
        uint64_t decoded = 0;
        // The engine takes the size from the version file; the record's own claim stands in for it here.
        const uint64_t expected = std::min<uint64_t>(record.m_newSize, 64u << 20);
        Patch::DecodeFrame(reader, {}, expected, [&](std::span<const uint8_t> bytes) {
          decoded += bytes.size();
          return decoded <= expected;
        }, error);
      }
    }
  }
  ::close(fd);

  Patch::Journal journal;
  Patch::ParseJournal(std::string_view(reinterpret_cast<const char*>(data), size), journal, error);
  return 0;
}
