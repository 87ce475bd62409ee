#pragma once
// MD5 (RFC 1321) through OpenSSL, which hashes about twice as fast as LibTomCrypt here: game files are
// hashed with it chunk by chunk, signatures hash their payload with it.
//
// An Md5 object is used by one thread at a time; separate objects may run on separate threads.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

struct evp_md_ctx_st;

namespace Crypto {

using Md5Digest = std::array<uint8_t, 16>;

// Incremental digest: Update any number of times, then Final. Final starts a new message, so one object
// can hash many files in turn.
class Md5 {
public:
  Md5();
  ~Md5();
  Md5(const Md5&) = delete;
  Md5& operator=(const Md5&) = delete;

  void Update(std::span<const uint8_t> data);
  void Update(const void* data, size_t size);
  Md5Digest Final();

private:
  void Begin();

  evp_md_ctx_st* m_context;
};

// The digest of one whole buffer.
Md5Digest ComputeMd5(std::span<const uint8_t> data);

}  // namespace Crypto
