#include "crypto/Md5.h"

#include "basic/Report.h"

#include <openssl/evp.h>

namespace Crypto {

// OpenSSL can refuse MD5 (a FIPS-only configuration). Then every digest is all zeros, which matches no
// real file or signature: checks fail closed instead of passing.

Md5::Md5() : m_context(EVP_MD_CTX_new())
{
  Begin();
}

Md5::~Md5()
{
  EVP_MD_CTX_free(m_context);
}

void Md5::Begin()
{
  if (!m_context || !EVP_DigestInit_ex(m_context, EVP_md5(), nullptr)) {
    KR_REPORT("OpenSSL cannot compute MD5");
    EVP_MD_CTX_free(m_context);
    m_context = nullptr;
  }
}

void Md5::Update(std::span<const uint8_t> data)
{
  Update(data.data(), data.size());
}

void Md5::Update(const void* data, size_t size)
{
  if (m_context && size)
    EVP_DigestUpdate(m_context, data, size);
}

Md5Digest Md5::Final()
{
  Md5Digest digest{};
  if (m_context) {
    EVP_DigestFinal_ex(m_context, digest.data(), nullptr);
    Begin();
  }
  return digest;
}

Md5Digest ComputeMd5(std::span<const uint8_t> data)
{
  Md5 md5;
  md5.Update(data);
  return md5.Final();
}

}  // namespace Crypto
