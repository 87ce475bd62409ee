#pragma once
// One LibTomCrypt RSA key, freed with the object. Internal to crypto/. One thread at a time.

#include "crypto/detail/LibTomCrypt.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Crypto::Detail {

class RsaKey {
public:
  RsaKey() = default;
  ~RsaKey();
  RsaKey(const RsaKey&) = delete;
  RsaKey& operator=(const RsaKey&) = delete;

  // Takes a DER key: PKCS #1 RSAPublicKey or RSAPrivateKey, or an X.509 SubjectPublicKeyInfo.
  // False (and no key) when it does not import.
  bool Import(std::span<const uint8_t> der);
  // A new key with a modulus of `bits` bits and public exponent 65537, from "sprng".
  bool Generate(unsigned bits);
  // PKCS #1 DER: RSAPrivateKey for PK_PRIVATE (needs a private key), RSAPublicKey for PK_PUBLIC.
  bool Export(int type, std::vector<uint8_t>& der);

  bool IsLoaded() const { return m_loaded; }
  bool IsPrivate() const { return m_loaded && m_key.type == PK_PRIVATE; }
  // The modulus length in bytes: the length of every signature.
  size_t ModulusBytes();
  rsa_key* Get() { return &m_key; }

private:
  void Free();

  rsa_key m_key{};
  bool m_loaded = false;
};

}  // namespace Crypto::Detail
