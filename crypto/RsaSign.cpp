/*
 * Signs and verifies data with one RSA key held by the object. The factory hands an object out
 * only after its key has imported, so both operations start with a loaded key. Each hashes the
 * data itself and gives LibTomCrypt the digest with the same padding, hash and salt length; a
 * signature verifies only when these match.
 */
#include "crypto/RsaSign.h"

#include "basic/Report.h"
#include "crypto/Md5.h"
#include "crypto/detail/RsaKey.h"

#include <algorithm>

namespace Crypto {
namespace {

constexpr unsigned long kSaltBytes = 8;
// Room for the signatures of every usual key; larger keys get their modulus length.
constexpr size_t kSignatureBufferBytes = 1024;

class RsaSign final : public IRsaSign {
public:
  bool Import(std::span<const uint8_t> key) { return m_key.Import(key); }

  bool Sign(std::span<const uint8_t> data, std::vector<uint8_t>& signature) override
  {
    signature.clear();
    const Detail::TomCryptIndexes* tom = Detail::RegisterTomCrypt();
    if (!tom || !m_key.IsPrivate())
      return false;
    Md5Digest digest = ComputeMd5(data);
    // Grows past the constant only for keys above 8192 bits. The length goes in as the room
    // available and comes back as the bytes written.
    signature.resize(std::max(kSignatureBufferBytes, m_key.ModulusBytes()));
    unsigned long length = signature.size();
    int result = rsa_sign_hash_ex(digest.data(), digest.size(), signature.data(), &length, LTC_PKCS_1_PSS,
                                  nullptr, tom->sprng, tom->md5, kSaltBytes, m_key.Get());
    if (result != CRYPT_OK) {
      KR_REPORT("RSA signing failed: %s", error_to_string(result));
      signature.clear();
      return false;
    }
    signature.resize(length);
    return true;
  }

  bool Verify(std::span<const uint8_t> data, std::span<const uint8_t> signature) override
  {
    const Detail::TomCryptIndexes* tom = Detail::RegisterTomCrypt();
    // LibTomCrypt aborts the process on a null signature pointer: an empty signature is simply invalid.
    if (!tom || signature.empty())
      return false;
    Md5Digest digest = ComputeMd5(data);
    int valid = 0;
    int result = rsa_verify_hash_ex(signature.data(), signature.size(), digest.data(), digest.size(),
                                    LTC_PKCS_1_PSS, tom->md5, kSaltBytes, &valid, m_key.Get());
    // The result code only says that the check ran; the verdict is in the flag, so both are
    // needed.
    return result == CRYPT_OK && valid == 1;
  }

private:
  Detail::RsaKey m_key;
};

}  // namespace

Strong<IRsaSign> CreateRsaSign(std::span<const uint8_t> key)
{
  // Held as the concrete type because the interface has no import.
  Strong<RsaSign> sign = MakeStrong<RsaSign>();
  if (!sign->Import(key))
    return nullptr;
  return sign;
}

}  // namespace Crypto
