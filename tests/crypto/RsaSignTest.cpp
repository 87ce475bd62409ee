#include "crypto/RsaKeyPair.h"
#include "crypto/RsaSign.h"
#include "crypto/VersionSignature.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadDevKey(const char* name)
{
  std::ifstream file(std::string(KR_DEV_KEY_DIR) + "/" + name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(file), {});
}

Bytes Payload()
{
  Bytes payload(3000);
  for (size_t i = 0; i < payload.size(); ++i)
    payload[i] = uint8_t(i * 7 + 1);
  return payload;
}

Bytes Sign(const Bytes& privateKey, const Bytes& data)
{
  Strong<Crypto::IRsaSign> signer = Crypto::CreateRsaSign(privateKey);
  Bytes signature;
  EXPECT_TRUE(signer && signer->Sign(data, signature));
  return signature;
}

bool Verify(const Bytes& publicKey, const Bytes& data, const Bytes& signature)
{
  Strong<Crypto::IRsaSign> verifier = Crypto::CreateRsaSign(publicKey);
  EXPECT_TRUE(verifier);
  return verifier && verifier->Verify(data, signature);
}

// OpenSSL's view of the same scheme: PSS over the data with MD5 as the hash and the mask hash, 8-byte salt.
struct OpenSslPss {
  explicit OpenSslPss(const Bytes& der, bool isPrivate)
  {
    const uint8_t* p = der.data();
    key = isPrivate ? d2i_PrivateKey(EVP_PKEY_RSA, nullptr, &p, long(der.size()))
                    : d2i_PublicKey(EVP_PKEY_RSA, nullptr, &p, long(der.size()));
  }
  ~OpenSslPss()
  {
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(key);
  }
  bool Begin(bool sign)
  {
    EVP_PKEY_CTX* pss = nullptr;
    int ok = sign ? EVP_DigestSignInit(context, &pss, EVP_md5(), nullptr, key)
                  : EVP_DigestVerifyInit(context, &pss, EVP_md5(), nullptr, key);
    return ok == 1 && EVP_PKEY_CTX_set_rsa_padding(pss, RSA_PKCS1_PSS_PADDING) == 1 &&
           EVP_PKEY_CTX_set_rsa_pss_saltlen(pss, 8) == 1 && EVP_PKEY_CTX_set_rsa_mgf1_md(pss, EVP_md5()) == 1;
  }
  bool Verify(const Bytes& data, const Bytes& signature)
  {
    return Begin(false) &&
           EVP_DigestVerify(context, signature.data(), signature.size(), data.data(), data.size()) == 1;
  }
  Bytes Sign(const Bytes& data)
  {
    Bytes signature(EVP_PKEY_get_size(key));
    size_t length = signature.size();
    if (!Begin(true) || EVP_DigestSign(context, signature.data(), &length, data.data(), data.size()) != 1)
      return {};
    signature.resize(length);
    return signature;
  }

  EVP_PKEY* key = nullptr;
  EVP_MD_CTX* context = EVP_MD_CTX_new();
};

class RsaSignBitsTest : public testing::TestWithParam<unsigned> {
protected:
  void SetUp() override
  {
    std::optional<Crypto::RsaKeyPair> pair = Crypto::GenerateRsaKeyPair(GetParam());
    ASSERT_TRUE(pair);
    m_keys = std::move(*pair);
  }
  Crypto::RsaKeyPair m_keys;
};

TEST_P(RsaSignBitsTest, SignatureHasModulusLengthAndVerifies)
{
  Bytes data = Payload();
  Bytes signature = Sign(m_keys.privateKey, data);
  EXPECT_EQ(signature.size(), GetParam() / 8);
  EXPECT_TRUE(Verify(m_keys.publicKey, data, signature));
  EXPECT_TRUE(Verify(m_keys.publicKey, {}, Sign(m_keys.privateKey, {})));
}

TEST_P(RsaSignBitsTest, OneChangedByteOfPayloadOrSignatureFails)
{
  Bytes data = Payload();
  Bytes signature = Sign(m_keys.privateKey, data);
  for (size_t at : {size_t(0), data.size() / 2, data.size() - 1}) {
    Bytes changed = data;
    changed[at] ^= 0x01;
    EXPECT_FALSE(Verify(m_keys.publicKey, changed, signature)) << "payload byte " << at;
  }
  for (size_t at : {size_t(0), signature.size() / 2, signature.size() - 1}) {
    Bytes changed = signature;
    changed[at] ^= 0x80;
    EXPECT_FALSE(Verify(m_keys.publicKey, data, changed)) << "signature byte " << at;
  }
  Bytes longer = data;
  longer.push_back(0);
  EXPECT_FALSE(Verify(m_keys.publicKey, longer, signature));
}

TEST_P(RsaSignBitsTest, EmptyTruncatedOrMalformedSignatureFails)
{
  Bytes data = Payload();
  Bytes signature = Sign(m_keys.privateKey, data);
  Bytes extended = signature;
  extended.push_back(0);
  const Bytes cases[] = {
      {},
      Bytes(signature.begin(), signature.end() - 1),
      Bytes(signature.begin(), signature.begin() + signature.size() / 2),
      extended,
      Bytes(signature.size(), 0x00),
      Bytes(signature.size(), 0xFF),
  };
  for (const Bytes& bad : cases)
    EXPECT_FALSE(Verify(m_keys.publicKey, data, bad)) << "signature of " << bad.size() << " bytes";
}

TEST_P(RsaSignBitsTest, AgreesWithOpenSslBothWays)
{
  Bytes data = Payload();
  OpenSslPss openSslPublic(m_keys.publicKey, false);
  OpenSslPss openSslPrivate(m_keys.privateKey, true);
  ASSERT_TRUE(openSslPublic.key && openSslPrivate.key);
  EXPECT_TRUE(openSslPublic.Verify(data, Sign(m_keys.privateKey, data)));
  Bytes theirs = openSslPrivate.Sign(data);
  ASSERT_FALSE(theirs.empty());
  EXPECT_TRUE(Verify(m_keys.publicKey, data, theirs));
}

TEST_P(RsaSignBitsTest, PublicKeyCannotSignAndAnotherKeyDoesNotVerify)
{
  Strong<Crypto::IRsaSign> publicOnly = Crypto::CreateRsaSign(m_keys.publicKey);
  ASSERT_TRUE(publicOnly);
  Bytes signature{1, 2, 3};
  EXPECT_FALSE(publicOnly->Sign(Payload(), signature));
  EXPECT_TRUE(signature.empty());

  std::optional<Crypto::RsaKeyPair> other = Crypto::GenerateRsaKeyPair(GetParam());
  ASSERT_TRUE(other);
  EXPECT_FALSE(Verify(m_keys.publicKey, Payload(), Sign(other->privateKey, Payload())));
}

INSTANTIATE_TEST_SUITE_P(Bits, RsaSignBitsTest, testing::Values(1024u, 2048u));

TEST(RsaSignTest, KeyThatDoesNotImportGivesNoSigner)
{
  Bytes key = ReadDevKey("dev.pub.der");
  ASSERT_FALSE(key.empty());
  Bytes missingByte = key;
  missingByte.erase(missingByte.begin() + long(key.size() / 2));
  const Bytes cases[] = {
      {},
      {0x30},
      Bytes(key.begin(), key.end() - 1),
      missingByte,
      Bytes(140, 0xA5),
  };
  for (const Bytes& bad : cases)
    EXPECT_FALSE(Crypto::CreateRsaSign(bad)) << bad.size() << " bytes";
}

TEST(RsaSignTest, KeyGenerationRefusesUnsupportedSizes)
{
  for (unsigned bits : {0u, 512u, 1000u, 1032u, 4112u})
    EXPECT_FALSE(Crypto::GenerateRsaKeyPair(bits)) << bits;
}

TEST(VersionSignatureTest, AcceptsOnlySignaturesOfTheBuiltInKey)
{
  Bytes devPublic = ReadDevKey("dev.pub.der");
  std::span<const uint8_t> builtIn = Crypto::GameVersionKey();
  if (!std::equal(builtIn.begin(), builtIn.end(), devPublic.begin(), devPublic.end()))
    GTEST_SKIP() << "built with another game version key (KR_VERSION_KEY)";

  Bytes data = Payload();
  Bytes signature = Sign(ReadDevKey("dev.key.der"), data);
  EXPECT_TRUE(Crypto::VerifyVersionSignature(data, signature));
  data[10] ^= 0x20;
  EXPECT_FALSE(Crypto::VerifyVersionSignature(data, signature));
  data[10] ^= 0x20;

  std::optional<Crypto::RsaKeyPair> other = Crypto::GenerateRsaKeyPair(2048);
  ASSERT_TRUE(other);
  EXPECT_FALSE(Crypto::VerifyVersionSignature(data, Sign(other->privateKey, data)));
  EXPECT_FALSE(Crypto::VerifyVersionSignature(data, {}));
}

}  // namespace
