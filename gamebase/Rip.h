#pragma once
// The result of a full check: the files found damaged or missing, which the repair restores.
//
// Threads: made and filled by the checking thread, then handed to the main thread under its owner's lock;
// one thread at a time afterwards.

#include "basic/RefCounter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Game {

struct RipFile {
  std::string m_path;   // relative to the game root: folder name + file name, no leading separator
  uint32_t m_size = 0;  // the size the version file records
  int32_t m_code = 0;   // the CheckFile result: 3 missing or unreadable, 4 size or quick hash, 5 full hash
  bool operator==(const RipFile&) const = default;
};

class Rip : public RefCounter {
public:
  // A damaged file is one of the checking program's own modules: the installation must be reinstalled.
  bool m_systemCrash = false;
  std::vector<RipFile> m_files;
};

}  // namespace Game
