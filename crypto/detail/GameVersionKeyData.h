#pragma once
// The bytes of the game version key, generated at build time from the KR_VERSION_KEY file
// (GameVersionKeyData.cpp.in). Internal to crypto/.

#include <cstddef>
#include <cstdint>

namespace Crypto::Detail {

extern const uint8_t kGameVersionKey[];
extern const size_t kGameVersionKeySize;
// The key is the development key of tests/keys/, whose private half anybody can read.
extern const bool kGameVersionKeyIsDevelopment;

}  // namespace Crypto::Detail
