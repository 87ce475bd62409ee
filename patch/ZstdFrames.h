#pragma once
// The payload of a file record: one zstd frame of the new file, optionally made against the old file as a
// prefix dictionary (ZSTD_CCtx_refPrefix with long-distance matching and a window covering both files, the
// same technique as `zstd --patch-from --long`). Decoding streams: the decoder's window is at most the new
// file, the old file is read through a read-only mapping, so applying needs about both files' sizes.
//
// Any thread; the functions keep no state.

#include "patch/PatchFormat.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace Patch {

// The maker's default compression level (zstd's strongest regular level).
constexpr int kDefaultLevel = 19;

// Appends to `fd` one frame of `content`; `base` (may be empty) is the prefix dictionary.
bool WriteFrame(int fd, std::span<const uint8_t> content, std::span<const uint8_t> base, int level,
                std::string& error);

// Where decoded bytes go, in order; false stops the decoding (the sink says why through its own means).
using FrameSink = std::function<bool(std::span<const uint8_t>)>;

// Decodes the payload of `reader`'s current record, which must be exactly one frame; `base` must be the
// prefix dictionary the frame was made with and `expectedSize` the size of the file it holds (which bounds
// the decoder's window, hence its memory). False with `error` set on a damaged frame, a read error, extra
// data after the frame, or when `sink` refuses.
bool DecodeFrame(PatchReader& reader, std::span<const uint8_t> base, uint64_t expectedSize, const FrameSink& sink,
                 std::string& error);

}  // namespace Patch
