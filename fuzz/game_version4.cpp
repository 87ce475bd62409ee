// The format-4 game version reader on arbitrary bytes: as a whole file (CRC-32, payload, catalog hash) and,
// since the CRC-32 rarely matches by chance, as a payload whose CRC-32 matched (or, failing that, as the
// inflated folder list of one). What parses must come back unchanged after the project's writer wrote it.
// Run with -close_fd_mask=1: the readers' diagnostics go to standard output.
#include "fuzz/GameVersionInput.h"
#include "gamebase/GameVersionFormats.h"
#include "gamebase/GameVersionWriter.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  Strong<CDataStream> file = StreamOf(data, size);
  MakeStrong<Game::GameVersion4>("root/")->Load(*file);

  Strong<Game::GameVersion4> parsed = MakeStrong<Game::GameVersion4>("root/");
  if (!parsed->ParsePayload(StreamOf(data, size))) {
    const std::vector<uint8_t> payload = PayloadAround("ver4", data, size);
    parsed = MakeStrong<Game::GameVersion4>("root/");
    if (!parsed->ParsePayload(StreamOf(payload.data(), payload.size())))
      return 0;
  }
  // Names were cut at their first zero byte; empty ones cannot be written back (format 4 needs a byte).
  for (const Strong<Game::GameFolder>& folder : parsed->GetFolders()) {
    if (folder->m_contents.empty())
      __builtin_trap();
    if (folder->m_name.empty())
      return 0;
    for (const Strong<Game::Content>& record : folder->m_contents)
      if (record->m_name.empty())
        return 0;
  }
  const std::vector<uint8_t> again = Game::MakeGameVersion4(parsed->GetVersion(), parsed->GetFolders());
  Strong<CDataStream> rewritten = StreamOf(again.data(), again.size());
  Strong<Game::GameVersion4> reread = MakeStrong<Game::GameVersion4>("root/");
  if (!reread->Load(*rewritten) || reread->GetVersion() != parsed->GetVersion() ||
      reread->GetFileCount() != parsed->GetFileCount() || reread->GetFolders().size() != parsed->GetFolders().size())
    __builtin_trap();
  for (size_t i = 0; i < parsed->GetFolders().size(); ++i) {
    const auto& x = *parsed->GetFolders()[i];
    const auto& y = *reread->GetFolders()[i];
    if (x.m_name != y.m_name || x.m_contents.size() != y.m_contents.size())
      __builtin_trap();
    for (size_t j = 0; j < x.m_contents.size(); ++j) {
      auto& r = static_cast<const Game::Content4&>(*x.m_contents[j]);
      auto& s = static_cast<const Game::Content4&>(*y.m_contents[j]);
      if (r.m_name != s.m_name || r.m_size != s.m_size || r.m_crc != s.m_crc || r.m_flags != s.m_flags)
        __builtin_trap();
    }
  }
  return 0;
}
