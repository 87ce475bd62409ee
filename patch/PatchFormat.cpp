/*
 * Reads and writes patch files in the byte layout PatchFormat.h gives. The writer gathers a
 * record's fields in a string and appends it at the descriptor's position, so the caller's payload
 * bytes land between BeginPayloadRecord and EndPayload, which then goes back to fill in their
 * size. The reader takes header and record fields from one buffer, and payloads from that buffer
 * first and then straight from the file. Both sides count records; the end record carries the
 * count and the reader compares it, so calls must follow the order of the file.
 */
#include "patch/PatchFormat.h"

#include "io/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Patch {
namespace {

constexpr size_t kReadBufferSize = 1 << 20;
constexpr size_t kMaxString = 0xffff;

// Least significant byte first, whatever the host's order: uint16_t 0x0102 becomes 02 01. T sets
// the width in the file, so callers name it instead of letting it be deduced.
template <typename T>
void AppendInteger(std::string& bytes, T value)
{
  for (size_t i = 0; i < sizeof(T); ++i)
    bytes.push_back(char(uint8_t(uint64_t(value) >> (8 * i))));
}

// A text above 65535 bytes does not fit the u16 count and is refused before anything is appended.
bool AppendString(std::string& bytes, std::string_view text)
{
  if (text.size() > kMaxString)
    return false;
  AppendInteger<uint16_t>(bytes, uint16_t(text.size()));
  bytes.append(text);
  return true;
}

// Relies on the kinds being numbered without gaps up to kRemoveFolder; a kind added after that one
// must move this limit.
bool IsKnownKind(uint8_t kind)
{
  return kind <= uint8_t(RecordKind::kRemoveFolder);
}

// The record's fields up to its payload size (exclusive).
bool SerializeRecord(const PatchRecord& record, std::string& bytes)
{
  bytes.push_back(char(record.m_kind));
  if (record.m_kind == RecordKind::kEnd) {
    AppendInteger<uint32_t>(bytes, record.m_recordCount);
    return true;
  }
  if (!AppendString(bytes, record.m_name))
    return false;
  if (record.m_kind == RecordKind::kDelta) {
    if (!AppendString(bytes, record.m_baseName))
      return false;
    AppendInteger<uint64_t>(bytes, record.m_baseSize);
    bytes.append(reinterpret_cast<const char*>(record.m_baseMd5.data()), record.m_baseMd5.size());
  }
  // The payload size cannot be written here because it is known only once the payload has been
  // written; EndPayload supplies it.
  if (record.HasPayload()) {
    AppendInteger<uint32_t>(bytes, record.m_mode);
    AppendInteger<uint64_t>(bytes, record.m_newSize);
  }
  return true;
}

// Reads errno, so it has to be called before another call can change it.
std::string SystemError(const std::string& what, const std::string& path)
{
  return what + " " + path + ": " + std::strerror(errno);
}

}  // namespace

// Counters and buffer positions are not reset here, so a reader is opened once, for one file.
bool PatchReader::Open(const std::string& path, std::string& error)
{
  m_path = path;
  m_fd.Reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!m_fd) {
    error = SystemError("cannot open the patch", path);
    return false;
  }
  struct stat status {};
  // The size serves progress only: a failed fstat leaves it 0 and reading goes on.
  if (::fstat(m_fd.Get(), &status) == 0)
    m_fileSize = uint64_t(status.st_size);
  m_buffer.resize(kReadBufferSize);
  char magic[kPatchMagic.size()];
  uint32_t format = 0;
  if (!ReadExact(magic, sizeof magic) || std::string_view(magic, sizeof magic) != kPatchMagic ||
      !ReadInteger(format)) {
    error = path + " is not a patch file";
    return false;
  }
  if (format != kPatchFormat) {
    error = path + " has patch format " + std::to_string(format) + ", this tool reads format " +
            std::to_string(kPatchFormat);
    return false;
  }
  if (!ReadString(m_header.m_fromVersion) || !ReadString(m_header.m_toVersion)) {
    error = path + ": the patch header is cut short";
    return false;
  }
  return true;
}

bool PatchReader::Next(PatchRecord& record, std::string& error)
{
  record = {};
  if (m_ended) {
    error = m_path + ": read past the end record";
    return false;
  }
  // Skips an unread payload.
  uint8_t skip[4096];
  while (m_payloadLeft > 0) {
    if (ReadPayload(skip, sizeof skip) <= 0) {
      error = m_path + ": the patch is cut short";
      return false;
    }
  }
  // The record being read is not counted yet, hence the + 1: a fault in the first record is
  // reported as record 1.
  const auto malformed = [&](const char* what) {
    error = m_path + ": " + what + " in record " + std::to_string(m_recordsRead + 1);
    return false;
  };
  uint8_t kind = 0;
  if (!ReadInteger(kind))
    return malformed("the patch is cut short");
  if (!IsKnownKind(kind))
    return malformed("unknown record kind");
  record.m_kind = RecordKind(kind);
  if (record.m_kind == RecordKind::kEnd) {
    if (!ReadInteger(record.m_recordCount))
      return malformed("the patch is cut short");
    // The end record does not count itself: after two deletions it must say 2.
    if (record.m_recordCount != m_recordsRead)
      return malformed("the record count differs");
    uint8_t extra = 0;
    // Success is the error case here: one more readable byte means the file goes on after its end.
    if (ReadExact(&extra, 1))
      return malformed("data after the end record");
    m_ended = true;
    return true;
  }
  if (!ReadString(record.m_name))
    return malformed("the patch is cut short");
  if (record.m_kind == RecordKind::kDelta &&
      (!ReadString(record.m_baseName) || !ReadInteger(record.m_baseSize) ||
       !ReadExact(record.m_baseMd5.data(), record.m_baseMd5.size())))
    return malformed("the patch is cut short");
  if (record.HasPayload()) {
    if (!ReadInteger(record.m_mode) || !ReadInteger(record.m_newSize) || !ReadInteger(record.m_payloadSize))
      return malformed("the patch is cut short");
    // Whatever ReadPayload has not taken of this by the next call of Next is skipped there, which
    // keeps the reader on a record boundary.
    m_payloadLeft = record.m_payloadSize;
  }
  ++m_recordsRead;
  return true;
}

// May return fewer bytes than asked, so callers loop. Reading the fields has usually pulled the
// payload's start into m_buffer, and those bytes must go out before the file is read directly, or
// the payload would be out of order. With 1000 bytes left in the buffer, a request for 4096
// returns 1000 and the next one reads from the descriptor.
ptrdiff_t PatchReader::ReadPayload(uint8_t* buffer, size_t size)
{
  size = size_t(std::min<uint64_t>(size, m_payloadLeft));
  if (size == 0)
    return 0;
  size_t done = 0;
  if (m_bufferBegin < m_bufferEnd) {
    done = std::min(size, m_bufferEnd - m_bufferBegin);
    std::memcpy(buffer, m_buffer.data() + m_bufferBegin, done);
    m_bufferBegin += done;
  } else {
    // Large payload reads go straight to the caller's buffer.
    const ssize_t got = ::read(m_fd.Get(), buffer, size);
    if (got < 0 && errno == EINTR)
      return ReadPayload(buffer, size);
    // End of file while payload is still due is an error as well, so that 0 can only mean the
    // payload's end.
    if (got <= 0)
      return -1;
    done = size_t(got);
  }
  m_payloadLeft -= done;
  m_consumed += done;
  return ptrdiff_t(done);
}

// All of `size` or false. The buffer is refilled only when it is empty, so a field may straddle
// two reads of the file. After false, part of the field may already be consumed and the reader
// cannot go back.
bool PatchReader::ReadExact(void* destination, size_t size)
{
  auto* out = static_cast<uint8_t*>(destination);
  while (size > 0) {
    if (m_bufferBegin == m_bufferEnd) {
      const ssize_t got = ::read(m_fd.Get(), m_buffer.data(), m_buffer.size());
      if (got < 0 && errno == EINTR)
        continue;
      if (got <= 0)
        return false;
      m_bufferBegin = 0;
      m_bufferEnd = size_t(got);
    }
    const size_t take = std::min(size, m_bufferEnd - m_bufferBegin);
    std::memcpy(out, m_buffer.data() + m_bufferBegin, take);
    m_bufferBegin += take;
    m_consumed += take;
    out += take;
    size -= take;
  }
  return true;
}

template <typename T>
bool PatchReader::ReadInteger(T& value)
{
  uint8_t bytes[sizeof(T)];
  if (!ReadExact(bytes, sizeof bytes))
    return false;
  uint64_t result = 0;
  for (size_t i = 0; i < sizeof(T); ++i)
    result |= uint64_t(bytes[i]) << (8 * i);
  value = T(result);
  return true;
}

// The u16 count bounds the allocation at 65535 bytes, even when the file is damaged.
bool PatchReader::ReadString(std::string& text)
{
  uint16_t size = 0;
  if (!ReadInteger(size))
    return false;
  text.resize(size);
  return ReadExact(text.data(), size);
}

bool PatchWriter::Create(const std::string& path, const PatchHeader& header, std::string& error)
{
  m_path = path;
  m_fd.Reset(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!m_fd) {
    error = SystemError("cannot create the patch", path);
    return false;
  }
  std::string bytes(kPatchMagic);
  AppendInteger<uint32_t>(bytes, kPatchFormat);
  if (!AppendString(bytes, header.m_fromVersion) || !AppendString(bytes, header.m_toVersion)) {
    error = "version names too long";
    return false;
  }
  return Append(bytes, error);
}

bool PatchWriter::AddRecord(const PatchRecord& record, std::string& error)
{
  std::string bytes;
  // The end record is refused too, because Finish writes it with the count kept here.
  if (record.HasPayload() || record.m_kind == RecordKind::kEnd || !SerializeRecord(record, bytes)) {
    error = "bad record " + record.m_name;
    return false;
  }
  ++m_records;
  return Append(bytes, error);
}

bool PatchWriter::BeginPayloadRecord(const PatchRecord& record, std::string& error)
{
  std::string bytes;
  if (!record.HasPayload() || !SerializeRecord(record, bytes)) {
    error = "bad record " + record.m_name;
    return false;
  }
  if (!Append(bytes, error))
    return false;
  // Taken after the fields and before the eight zero bytes, so it is the offset of the size field
  // itself.
  m_payloadSizeAt = ::lseek(m_fd.Get(), 0, SEEK_CUR);
  ++m_records;
  return Append(std::string(sizeof(uint64_t), '\0'), error);
}

// The payload's length is the distance from the size field to the current position, less the
// field's own 8 bytes: field at 100, position 158, payload 50. pwrite leaves the position alone,
// so the next record still goes to the end. With no record open, m_payloadSizeAt is -1 and the
// call fails.
bool PatchWriter::EndPayload(std::string& error)
{
  const off_t end = ::lseek(m_fd.Get(), 0, SEEK_CUR);
  std::string size;
  AppendInteger<uint64_t>(size, uint64_t(end - m_payloadSizeAt) - sizeof(uint64_t));
  if (m_payloadSizeAt < 0 || ::pwrite(m_fd.Get(), size.data(), size.size(), m_payloadSizeAt) != ssize_t(size.size())) {
    error = SystemError("cannot write", m_path);
    return false;
  }
  m_payloadSizeAt = -1;
  return true;
}

// A default PatchRecord is already of kind kEnd, so only the count is set. A payload still open
// must be ended before this. A file that lacks the end record is reported by PatchReader::Next as
// cut short.
bool PatchWriter::Finish(std::string& error)
{
  PatchRecord end;
  end.m_recordCount = m_records;
  std::string bytes;
  SerializeRecord(end, bytes);
  if (!Append(bytes, error))
    return false;
  if (::fsync(m_fd.Get()) != 0 || !m_fd.Close()) {
    error = SystemError("cannot write", m_path);
    return false;
  }
  return true;
}

bool PatchWriter::Append(const std::string& bytes, std::string& error)
{
  if (!IO::WriteAll(m_fd.Get(), bytes)) {
    error = SystemError("cannot write", m_path);
    return false;
  }
  return true;
}

}  // namespace Patch
