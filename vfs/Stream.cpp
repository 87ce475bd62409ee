#include "vfs/Stream.h"

#include "basic/Report.h"

#include <algorithm>
#include <cstring>

namespace NVFS {

ZipPacker::ZipPacker(Strong<IWriter> output, Format format)
  : m_output(std::move(output)),
    m_input(new unsigned char[kBufferSize]),
    m_compressed(new unsigned char[kBufferSize])
{
  const int result = format == Format::kZlib
                       ? deflateInit(&m_zlib, Z_DEFAULT_COMPRESSION)
                       : deflateInit2(&m_zlib, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  m_failed = result != Z_OK || !m_output;
}

ZipPacker::~ZipPacker()
{
  Finish();
  deflateEnd(&m_zlib);
}

bool ZipPacker::Write(const void* source, size_t length)
{
  if (m_finished)
    m_failed = true;
  const unsigned char* bytes = static_cast<const unsigned char*>(source);
  while (!m_failed && length > 0) {
    const size_t piece = std::min(length, kBufferSize - m_inputUsed);
    std::memcpy(m_input.get() + m_inputUsed, bytes, piece);
    m_inputUsed += piece;
    bytes += piece;
    length -= piece;
    if (m_inputUsed == kBufferSize && !Drain(Z_NO_FLUSH))
      m_failed = true;
  }
  return !m_failed;
}

bool ZipPacker::Finish()
{
  if (m_finished)
    return !m_failed;
  m_finished = true;
  if (!m_failed && !Drain(Z_FINISH))
    m_failed = true;
  return !m_failed;
}

// Deflates the input buffer (and with Z_FINISH the end of the stream), writing every output buffer on.
bool ZipPacker::Drain(int flush)
{
  m_zlib.next_in = m_input.get();
  m_zlib.avail_in = uInt(m_inputUsed);
  int result = Z_OK;
  do {
    m_zlib.next_out = m_compressed.get();
    m_zlib.avail_out = uInt(kBufferSize);
    result = deflate(&m_zlib, flush);
    const uint32_t produced = uint32_t(kBufferSize - m_zlib.avail_out);
    if (result == Z_STREAM_ERROR || (result == Z_BUF_ERROR && produced == 0))
      return false;
    uint32_t written = 0;
    if (produced > 0 && !m_output->Write(m_compressed.get(), produced, &written))
      return false;
    m_written += written;
  } while (m_zlib.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
  KR_CHECK(m_zlib.avail_in == 0, "zStrm.avail_in == 0");
  m_inputUsed = 0;
  return true;
}

}  // namespace NVFS
