#pragma once
// Line readers and the line writer of the settings files.
//
// Readers return lines of at most 65 535 bytes without their terminator (LF or CR LF: the files are
// shared with the game, which writes CR LF); a longer line comes in several pieces, each a line of its
// own, cut between UTF-8 characters. A UTF-8 byte-order mark at the start of a line is removed. The bytes
// are returned as they are; checking that they are UTF-8 is the parser's job.
//
// The writer replaces the file as a whole: it writes a temporary file in the same folder, flushes it to
// the disk and renames it over the old one, so a crash, a kill or a full disk during a save leaves the
// old file as it was.
//
// Threads: an object belongs to the thread that uses it.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Config {

inline constexpr size_t kMaxLineBytes = 65535;

class ILineReader {
public:
  virtual ~ILineReader() = default;
  // The next line; false at the end of the input.
  virtual bool ReadLine(std::string* line) = 0;
  // The 1-based number of the text line the last returned line (or piece) belongs to.
  unsigned LineNumber() const { return m_lineNumber; }

protected:
  // Cuts the next line from `window`, the unread input (`atEnd`: nothing follows it). Returns the bytes
  // consumed; 0 when the window must grow before a line can be cut.
  size_t TakeLine(std::string_view window, bool atEnd, std::string* line);

private:
  unsigned m_lineNumber = 0;
  bool m_atLineStart = true;
};

// Lines of a memory buffer (not copied: it must outlive the reader).
class MemStreamLineReader : public ILineReader {
public:
  MemStreamLineReader(const char* data, size_t size);
  bool ReadLine(std::string* line) override;

private:
  std::string_view m_rest;
};

// Lines of a file, read in blocks.
class FileLineReader : public ILineReader {
public:
  explicit FileLineReader(const std::string& path);
  ~FileLineReader() override;
  FileLineReader(const FileLineReader&) = delete;
  FileLineReader& operator=(const FileLineReader&) = delete;

  // False when the file could not be opened (or is a folder).
  bool IsOpen() const { return m_fd >= 0; }
  // True when reading stopped at an error rather than at the end of the file.
  bool Failed() const { return m_failed; }
  bool ReadLine(std::string* line) override;

private:
  // Reads more of the file behind the unread bytes; false at the end or on an error.
  bool Fill();

  int m_fd = -1;
  bool m_failed = false;
  bool m_atEnd = false;
  std::vector<char> m_buffer;
  size_t m_begin = 0;  // unread bytes: [m_begin, m_end)
  size_t m_end = 0;
};

class ILineWriter {
public:
  virtual ~ILineWriter() = default;
  virtual void WriteLine(std::string_view line) = 0;
};

// Collects the lines, then Commit writes the byte-order mark and every line followed by CR LF to a
// temporary file beside `path` and renames it over `path`. Without a successful Commit the file at `path`
// is left untouched and no temporary file remains.
class FileLineWriter : public ILineWriter {
public:
  explicit FileLineWriter(std::string path);
  void WriteLine(std::string_view line) override;
  // False when the file could not be written in full; the old file is then unchanged.
  bool Commit();

private:
  std::string m_path;
  std::string m_contents;
};

}  // namespace Config
