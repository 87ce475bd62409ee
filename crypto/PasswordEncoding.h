#pragma once
// Hides the user's password while it is handed to the game: XXTEA under a key that both the launcher and
// the game derive from the launcher's process id. This keeps the password out of plain sight (process
// listings, environment dumps); it is not protection against a program that knows this scheme.
// Pure functions: any thread.

#include "crypto/TeaCrypt.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Crypto {

// The key: the MD5 digest of the ASCII text "Kestrel Realms password key " followed by the process id in
// decimal (no sign, no leading zeros, no terminator), read as four little-endian 32-bit words.
// The game reproduces this with the launcher's id (its parent's).
TeaKey DerivePasswordKey(uint32_t processId);

// UTF-16 code units packed two to a 32-bit word (first unit in the low half, zero-padded, at least two
// words), encrypted with the derived key, each word written as 8 upper-case hexadecimal digits.
// Callers pass no empty password: the game is then given none.
std::string EncodePassword(std::u16string_view password, uint32_t processId);

// The reverse, as the game does it; the zero padding is dropped. Nothing when `encoded` is not a
// whole number (>= 2) of 8-digit hexadecimal words.
std::optional<std::u16string> DecodePassword(std::string_view encoded, uint32_t processId);

}  // namespace Crypto
