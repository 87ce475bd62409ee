#pragma once
// ZipPacker: a writer that deflates what it is given and writes the compressed bytes to an IWriter (a
// FileWriter for packed files). Input collects in a 64 KiB buffer; each full buffer is deflated without
// flushing through a 64 KiB output buffer, and every full or partial output buffer is written on.
// Finishing deflates the rest with the finishing flush.
//
// Threads: one thread at a time.

#include "io/FileWriter.h"
#include "io/Streams.h"

#include <cstddef>
#include <cstdint>
#include <memory>

#include <zlib.h>

namespace NVFS {

class ZipPacker : public IFileWriter {
public:
  enum class Format {
    kZlib,        // the zlib format at the default level: packed files
    kRawDeflate,  // raw deflate at level 9 (window bits -15, memory level 8): zip members
  };

  explicit ZipPacker(Strong<IWriter> output, Format format = Format::kZlib);
  // Finishes when Finish was not called.
  ~ZipPacker() override;

  // False once a write to the output fell short (or zlib failed); the packer stays failed.
  bool Write(const void* source, size_t length) override;
  // Deflates the rest with the finishing flush and writes it; true when every write was whole. Later
  // writes fail.
  bool Finish();

  uint64_t GetInputSize() const { return m_zlib.total_in; }
  // The compressed bytes written to the output so far.
  uint64_t GetOutputSize() const { return m_written; }

private:
  static constexpr size_t kBufferSize = 0x10000;

  bool Drain(int flush);

  Strong<IWriter> m_output;
  z_stream m_zlib{};
  std::unique_ptr<unsigned char[]> m_input;
  std::unique_ptr<unsigned char[]> m_compressed;
  size_t m_inputUsed = 0;
  uint64_t m_written = 0;
  bool m_failed = false;
  bool m_finished = false;
};

}  // namespace NVFS
