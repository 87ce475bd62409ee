// The format-5 game version reader on arbitrary bytes: as a whole file (payload and signature blobs, then
// the signature check) and, since a fuzzer cannot sign, as a payload whose signature passed (or, failing that,
// as the inflated folder list of one). What parses must come back unchanged after the project's writer wrote it.
// Run with -close_fd_mask=1: the readers' diagnostics go to standard output.
#include "fuzz/GameVersionInput.h"
#include "gamebase/GameVersionFormats.h"
#include "gamebase/GameVersionWriter.h"

#include <cstdint>
#include <vector>

namespace {

bool SameRecords(const Game::IGameVersion& a, const Game::IGameVersion& b)
{
  if (a.GetVersion() != b.GetVersion() || a.GetFileCount() != b.GetFileCount() ||
      a.GetFolders().size() != b.GetFolders().size())
    return false;
  for (size_t i = 0; i < a.GetFolders().size(); ++i) {
    const Game::GameFolder& x = *a.GetFolders()[i];
    const Game::GameFolder& y = *b.GetFolders()[i];
    if (x.m_name != y.m_name || x.m_contents.size() != y.m_contents.size())
      return false;
    for (size_t j = 0; j < x.m_contents.size(); ++j) {
      auto& r = static_cast<const Game::Content5&>(*x.m_contents[j]);
      auto& s = static_cast<const Game::Content5&>(*y.m_contents[j]);
      if (r.m_name != s.m_name || r.m_size != s.m_size || r.m_flags != s.m_flags || r.m_fullHash != s.m_fullHash ||
          r.m_quickHash != s.m_quickHash)
        return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  Strong<CDataStream> file = StreamOf(data, size);
  MakeStrong<Game::GameVersion5>("root/")->Load(*file);

  Strong<Game::GameVersion5> parsed = MakeStrong<Game::GameVersion5>("root/");
  if (!parsed->ParsePayload(StreamOf(data, size))) {
    const std::vector<uint8_t> payload = PayloadAround("ver5", data, size);
    parsed = MakeStrong<Game::GameVersion5>("root/");
    if (!parsed->ParsePayload(StreamOf(payload.data(), payload.size())))
      return 0;
  }
  uint32_t records = 0;
  for (const Strong<Game::GameFolder>& folder : parsed->GetFolders()) {
    if (folder->m_contents.empty())
      __builtin_trap();
    records += uint32_t(folder->m_contents.size());
  }
  if (records != parsed->GetFileCount())
    __builtin_trap();
  const std::vector<uint8_t> again = Game::MakePayload5(parsed->GetVersion(), parsed->GetFolders());
  Strong<Game::GameVersion5> reread = MakeStrong<Game::GameVersion5>("root/");
  if (!reread->ParsePayload(StreamOf(again.data(), again.size())) || !SameRecords(*parsed, *reread))
    __builtin_trap();
  return 0;
}
