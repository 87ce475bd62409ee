// Opening a zip pack from arbitrary bytes, reading every member every way, and serving the pack through a
// file system. Besides memory errors it checks that nothing read is larger than the pack can justify.
#include "vfs/WinVFS.h"
#include "vfs/ZipArchive.h"

#include <cstdint>

namespace {

// Bytes a raw deflate stream of `compressed` bytes can inflate to, at most.
uint64_t InflateBound(uint64_t compressed)
{
  return compressed * 1032 + 1024;
}

void Drain(IFileReader& reader, uint64_t limit)
{
  char piece[4096];
  uint64_t total = 0;
  while (size_t count = reader.Read(piece, sizeof piece)) {
    total += count;
    if (total > limit)
      __builtin_trap();
    if (count < sizeof piece)
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  Strong<NVFS::ZipArchive> archive = MakeStrong<NVFS::ZipArchive>("fuzz.pak", data, size);
  const int members = archive->GetMemberCount();
  for (int index = 0; index < members && index < 64; ++index) {
    const NVFS::ZipMember member = archive->GetMember(index);
    if (Strong<CDataStream> content = archive->OpenMember(index)) {
      if (content->GetSize() > size && content->GetSize() > InflateBound(size))
        __builtin_trap();
      volatile char sink = 0;
      for (size_t at = 0; at < content->GetSize(); at += 512)
        sink = sink + content->GetBuffer()[at];
    }
    if (Strong<IRawFileReader> raw = archive->OpenRawMember(index))
      Drain(*raw, size);
    if (Strong<IFileReader> packed = archive->OpenPackedMember(index))
      Drain(*packed, 1 << 20);
    archive->FindMember(member.name);
  }
  archive->GetRevision();

  // The same bytes as a pack of a file system whose root holds nothing.
  Strong<NVFS::CWinVFS> vfs = MakeStrong<NVFS::CWinVFS>("/nonexistent-kr-fuzz-root/");
  if (vfs->AddPack(L"fuzz.pak", 0, data, size)) {
    std::vector<std::string> names;
    vfs->GetDirFiles(&names, "", "*.*", true, 0);
    for (size_t i = 0; i < names.size() && i < 64; ++i)
      vfs->OpenFile(names[i]);
    std::vector<std::string> folders;
    vfs->GetSubFolders(&folders, "");
  }
  return 0;
}
