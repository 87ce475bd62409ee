#pragma once
// The game version key: the one RSA public key that game version files must be signed with. It is chosen
// at build time (CMake cache variable KR_VERSION_KEY, a DER public key file) and built into the program.

#include <cstdint>
#include <span>

namespace Crypto {

// The built-in key, DER as read from the key file.
std::span<const uint8_t> GameVersionKey();

// True when the built-in key is the development key of tests/keys/ (the default), whose private half is in
// the repository: such a program trusts version files anybody can sign, and is for tests and the demo only.
bool IsDevelopmentVersionKey();
// The built-in key as people should read it: "development key (...)" or "publisher key".
const char* GameVersionKeyDescription();

// True only when `signature` is a valid signature of `data` under the game version key; false also when
// the key does not import. Any thread may call it.
bool VerifyVersionSignature(std::span<const uint8_t> data, std::span<const uint8_t> signature);

}  // namespace Crypto
