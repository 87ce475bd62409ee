#include "crypto/Hmac.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace Crypto {

HmacSha256Digest HmacSha256(std::string_view key, std::string_view message)
{
  HmacSha256Digest digest{};
  unsigned length = 0;
  // An empty key is still a key to HMAC; OpenSSL only needs a non-null pointer for it.
  static const char kNoKey = 0;
  HMAC(EVP_sha256(), key.empty() ? &kNoKey : key.data(), int(key.size()),
       reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest.data(), &length);
  return digest;
}

}  // namespace Crypto
