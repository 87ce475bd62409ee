/*
 * Cuts settings text into bounded lines and collects lines for writing. Both readers keep their
 * unread bytes and share TakeLine, which either consumes a line or piece or asks for more input.
 * The file reader answers that request by refilling its buffer, while the memory reader has
 * everything at hand. The writer gathers the whole file in memory and touches the disk only in
 * Commit.
 */
#include "config/StorageLines.h"

#include "io/AtomicFile.h"
#include "nstl/StrProc.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Config {
namespace {

constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";
constexpr size_t kReadBlock = 128 * 1024;  // holds the longest line with its CR LF

bool IsUtf8Continuation(char c)
{
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

// --- Readers ---------------------------------------------------------------------------------------------

size_t ILineReader::TakeLine(std::string_view window, bool atEnd, std::string* line)
{
  auto emit = [&](std::string_view text, bool endsLine) {
    // Pieces of one long line share its number: 70000 ASCII bytes give pieces of 65535 and 4465
    // bytes, counted once.
    if (m_atLineStart)
      ++m_lineNumber;
    m_atLineStart = endsLine;
    *line = StrProc::StripUtf8Bom(text);
  };
  auto withoutCr = [](std::string_view text) { return text.ends_with('\r') ? text.substr(0, text.size() - 1) : text; };

  // The longest line with its CR LF takes 65537 bytes, so a newline beyond that cannot end a line
  // within the limit.
  const size_t newline = window.substr(0, std::min(window.size(), kMaxLineBytes + 2)).find('\n');
  if (newline != std::string_view::npos) {
    const std::string_view text = withoutCr(window.substr(0, newline));
    if (text.size() <= kMaxLineBytes) {
      emit(text, true);
      return newline + 1;
    }
  } else if (!atEnd && window.size() < kMaxLineBytes + 2) {
    return 0;
  } else if (atEnd && withoutCr(window).size() <= kMaxLineBytes) {
    emit(withoutCr(window), true);
    return window.size();
  }
  // Over-long: a piece, cut between characters where the bytes allow it.
  size_t piece = kMaxLineBytes;
  // The window holds more than kMaxLineBytes bytes here, so window[piece] is valid. Three steps
  // suffice for a four-byte character: one starting at 65533 moves the cut from 65535 to 65533.
  for (int back = 0; back < 3 && piece > 1 && IsUtf8Continuation(window[piece]); ++back)
    --piece;
  emit(window.substr(0, piece), false);
  return piece;
}

MemStreamLineReader::MemStreamLineReader(const char* data, size_t size) : m_rest(data, data ? size : 0) {}

bool MemStreamLineReader::ReadLine(std::string* line)
{
  if (m_rest.empty())
    return false;
  // With atEnd true TakeLine never returns 0 for a non-empty window, so each call makes progress.
  m_rest.remove_prefix(TakeLine(m_rest, true, line));
  return true;
}

FileLineReader::FileLineReader(const std::string& path)
{
  m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info;
  // Opening a folder read-only can succeed, so the type is checked separately.
  if (m_fd >= 0 && (::fstat(m_fd, &info) != 0 || S_ISDIR(info.st_mode))) {
    ::close(m_fd);
    m_fd = -1;
  }
  if (m_fd >= 0)
    m_buffer.resize(kReadBlock);
  else
    m_atEnd = true;
}

FileLineReader::~FileLineReader()
{
  if (m_fd >= 0)
    ::close(m_fd);
}

bool FileLineReader::Fill()
{
  if (m_atEnd)
    return false;
  // Moving the unread bytes to the front leaves room to read: TakeLine asks for more only below
  // 65537 bytes, and the buffer holds 131072. A full buffer would make read return 0, which looks
  // like the end of the file.
  std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
  m_end -= m_begin;
  m_begin = 0;
  for (;;) {
    const ssize_t got = ::read(m_fd, m_buffer.data() + m_end, m_buffer.size() - m_end);
    if (got < 0 && errno == EINTR)
      continue;
    if (got > 0) {
      m_end += size_t(got);
      return true;
    }
    m_failed = got < 0;
    m_atEnd = true;
    return false;
  }
}

bool FileLineReader::ReadLine(std::string* line)
{
  for (;;) {
    const std::string_view window(m_buffer.data() + m_begin, m_end - m_begin);
    if (!window.empty()) {
      if (const size_t taken = TakeLine(window, m_atEnd, line)) {
        m_begin += taken;
        return true;
      }
    } else if (m_atEnd) {
      return false;
    }
    // The result can be ignored: a failed fill sets m_atEnd, so the next pass returns the
    // remaining bytes as the last line or stops.
    Fill();
  }
}

// --- Writer ----------------------------------------------------------------------------------------------

FileLineWriter::FileLineWriter(std::string path) : m_path(std::move(path)), m_contents(kUtf8Bom) {}

void FileLineWriter::WriteLine(std::string_view line)
{
  m_contents.append(line);
  m_contents.append("\r\n");
}

bool FileLineWriter::Commit()
{
  return !m_path.empty() && IO::ReplaceFileAtomically(m_path, m_contents);
}

}  // namespace Config
