#include "crypto/detail/RsaKey.h"

#include "basic/Report.h"

namespace Crypto::Detail {

RsaKey::~RsaKey()
{
  Free();
}

void RsaKey::Free()
{
  if (m_loaded)
    rsa_free(&m_key);
  m_loaded = false;
}

bool RsaKey::Import(std::span<const uint8_t> der)
{
  Free();
  // LibTomCrypt aborts the process on a null input pointer, so an empty key never reaches it.
  if (der.empty() || !RegisterTomCrypt())
    return false;
  m_loaded = rsa_import(der.data(), der.size(), &m_key) == CRYPT_OK;
  return m_loaded;
}

bool RsaKey::Generate(unsigned bits)
{
  Free();
  const TomCryptIndexes* tom = RegisterTomCrypt();
  if (!tom)
    return false;
  int result = rsa_make_key(nullptr, tom->sprng, int(bits / 8), 65537, &m_key);
  if (result != CRYPT_OK) {
    KR_REPORT("RSA key generation failed: %s", error_to_string(result));
    return false;
  }
  m_loaded = true;
  return true;
}

bool RsaKey::Export(int type, std::vector<uint8_t>& der)
{
  if (!m_loaded)
    return false;
  // A private key of n modulus bytes exports to about 4.5 n bytes; the library says when more is needed.
  unsigned long length = 5 * ModulusBytes() + 64;
  for (int attempt = 0; attempt < 2; ++attempt) {
    der.resize(length);
    int result = rsa_export(der.data(), &length, type, &m_key);
    if (result == CRYPT_OK) {
      der.resize(length);
      return true;
    }
    if (result != CRYPT_BUFFER_OVERFLOW)
      break;
  }
  der.clear();
  return false;
}

size_t RsaKey::ModulusBytes()
{
  return m_loaded ? size_t(rsa_get_size(&m_key)) : 0;
}

}  // namespace Crypto::Detail
