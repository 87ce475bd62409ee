#pragma once
// What the two game version fuzz targets make of their input: streams over it, and a payload around it
// taken as an inflated folder list (so the fuzzer reaches the list's parser without producing zlib data).

#include "io/Streams.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include <zlib.h>

inline Strong<CDataStream> StreamOf(const uint8_t* data, size_t size)
{
  Strong<CDataStream> stream = MakeStrong<CMemoryStream>(size);
  if (size)
    std::memcpy(stream->GetBuffer(), data, size);
  return stream;
}

// `magic` ("ver4" or "ver5"), the version "1", then `list` compressed as the content.
inline std::vector<uint8_t> PayloadAround(const char* magic, const uint8_t* list, size_t size)
{
  uLongf length = compressBound(uLong(size));
  std::vector<uint8_t> compressed(length);
  compress2(compressed.data(), &length, list, uLong(size), Z_DEFAULT_COMPRESSION);
  std::vector<uint8_t> payload(magic, magic + 4);
  payload.insert(payload.end(), {1, 0, 0, 0, '1'});
  for (int shift = 0; shift < 32; shift += 8)
    payload.push_back(uint8_t(length >> shift));
  payload.insert(payload.end(), compressed.begin(), compressed.begin() + length);
  return payload;
}
