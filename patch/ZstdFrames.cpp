/*
 * Compresses one file into one zstd frame and decodes it again, in pieces of bounded size, with an
 * optional old file as prefix. WriteFrame and DecodeFrame must agree on two things: the same
 * prefix bytes, and a window derived by WindowLogFor from the old and new sizes together. Encoded
 * bytes go to a descriptor, decoded ones to the caller's sink.
 */
#include "patch/ZstdFrames.h"

#include "io/AtomicFile.h"

#include <zstd.h>

#include <algorithm>
#include <bit>
#include <memory>
#include <vector>

namespace Patch {
namespace {

constexpr size_t kChunk = 1 << 20;

struct CCtxDeleter {
  void operator()(ZSTD_CCtx* context) const { ZSTD_freeCCtx(context); }
};
struct DCtxDeleter {
  void operator()(ZSTD_DCtx* context) const { ZSTD_freeDCtx(context); }
};

// The smallest window that lets the new file's matches reach back over the whole old file, within what
// the library allows. The decoder allows no more than the encoder of these sizes uses, so a damaged frame
// cannot make it reserve more memory than the files need.
int WindowLogFor(uint64_t size, ZSTD_bounds bounds)
{
  // Rounds up to a power of two: 3,000,000 old and 2,000,000 new bytes need 23, as 2^22 is
  // 4,194,304 and 2^23 is 8,388,608. The test for sizes up to 1 keeps 0 - 1 from wrapping round to
  // the largest value.
  const int needed = size <= 1 ? 1 : int(std::bit_width(size - 1));
  return std::clamp(needed, bounds.lowerBound, bounds.upperBound);
}

bool Check(size_t result, const char* what, std::string& error)
{
  if (!ZSTD_isError(result))
    return true;
  error = std::string(what) + ": " + ZSTD_getErrorName(result);
  return false;
}

}  // namespace

bool WriteFrame(int fd, std::span<const uint8_t> content, std::span<const uint8_t> base, int level,
                std::string& error)
{
  std::unique_ptr<ZSTD_CCtx, CCtxDeleter> context(ZSTD_createCCtx());
  if (!context) {
    error = "out of memory for the compressor";
    return false;
  }
  ZSTD_CCtx* cctx = context.get();
  if (!Check(ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, level), "compression level", error) ||
      !Check(ZSTD_CCtx_setParameter(cctx, ZSTD_c_windowLog, WindowLogFor(base.size() + content.size(), ZSTD_cParam_getBounds(ZSTD_c_windowLog))),
             "window", error) ||
      !Check(ZSTD_CCtx_setParameter(cctx, ZSTD_c_enableLongDistanceMatching, 1), "long matching", error) ||
      // The version file's MD5 checks the result; a frame checksum would only cost bytes.
      !Check(ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, 0), "checksum flag", error) ||
      !Check(ZSTD_CCtx_setPledgedSrcSize(cctx, content.size()), "source size", error))
    return false;
  // zstd refers to the prefix without copying it and uses it for the next frame only, so `base`
  // must stay valid until the loop ends.
  if (!base.empty() && !Check(ZSTD_CCtx_refPrefix(cctx, base.data(), base.size()), "prefix", error))
    return false;

  std::vector<uint8_t> output(std::max(kChunk, ZSTD_CStreamOutSize()));
  ZSTD_inBuffer in{content.data(), content.size(), 0};
  for (;;) {
    ZSTD_outBuffer out{output.data(), output.size(), 0};
    // All input is offered at once with ZSTD_e_end; the result is 0 only when the frame is
    // complete and flushed. Empty content still yields a valid frame.
    const size_t left = ZSTD_compressStream2(cctx, &out, &in, ZSTD_e_end);
    if (!Check(left, "compression", error))
      return false;
    if (!IO::WriteAll(fd, std::span<const uint8_t>(output.data(), out.pos))) {
      error = "cannot write the patch";
      return false;
    }
    if (left == 0)
      return true;
  }
}

// `expectedSize` only sets the window limit here and is not compared with the number of bytes
// decoded. If it is smaller than the size the frame was made with, the limit may be too low and
// zstd refuses the frame. The sink may already have received data when this returns false.
bool DecodeFrame(PatchReader& reader, std::span<const uint8_t> base, uint64_t expectedSize, const FrameSink& sink,
                 std::string& error)
{
  std::unique_ptr<ZSTD_DCtx, DCtxDeleter> context(ZSTD_createDCtx());
  if (!context) {
    error = "out of memory for the decompressor";
    return false;
  }
  ZSTD_DCtx* dctx = context.get();
  const int maxWindow = WindowLogFor(base.size() + expectedSize, ZSTD_dParam_getBounds(ZSTD_d_windowLogMax));
  if (!Check(ZSTD_DCtx_setParameter(dctx, ZSTD_d_windowLogMax, maxWindow), "window", error))
    return false;
  if (!base.empty() && !Check(ZSTD_DCtx_refPrefix(dctx, base.data(), base.size()), "prefix", error))
    return false;

  std::vector<uint8_t> input(kChunk);
  std::vector<uint8_t> output(kChunk);
  ZSTD_inBuffer in{input.data(), 0, 0};
  size_t lastResult = 1;
  for (;;) {
    // More payload is read only when the last piece is used up, so no input is overwritten.
    if (in.pos == in.size && reader.PayloadLeft() > 0) {
      const ptrdiff_t got = reader.ReadPayload(input.data(), input.size());
      if (got <= 0) {
        error = reader.Path() + ": the patch is cut short";
        return false;
      }
      in = {input.data(), size_t(got), 0};
    }
    ZSTD_outBuffer out{output.data(), output.size(), 0};
    lastResult = ZSTD_decompressStream(dctx, &out, &in);
    if (!Check(lastResult, "damaged data in the patch", error))
      return false;
    if (out.pos > 0 && !sink(std::span<const uint8_t>(output.data(), out.pos))) {
      error = "the decoded file was refused";
      return false;
    }
    if (lastResult == 0) {
      // 0 means that the frame has ended and its output is flushed. The payload must end at the
      // same point, since a record holds exactly one frame.
      if (in.pos != in.size || reader.PayloadLeft() > 0) {
        error = reader.Path() + ": data after the end of a file's frame";
        return false;
      }
      return true;
    }
    // The frame wants more than the payload holds.
    if (in.pos == in.size && reader.PayloadLeft() == 0 && out.pos < out.size) {
      error = reader.Path() + ": a file's frame is cut short";
      return false;
    }
  }
}

}  // namespace Patch
