#pragma once
// Reading the head of an HTTP response (status line and header block) as its bytes arrive.
//
// Pure data processing: any thread may use its own reader.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class HttpResponseHead {
public:
  // Status line and header block together may take this many bytes, however they arrive; a server sending
  // more is not answering a file request.
  static constexpr size_t kMaxSize = 64 * 1024;

  enum class Progress {
    NeedMore,  // the head is not complete yet
    Rejected,  // the status line rejects the exchange: see HttpError()
    Complete,  // the head is read: see ContentLength() and TakeBodyStart()
    TooLarge,  // kMaxSize bytes arrived without the end of the head
  };

  // 0 when the status line lets the exchange go on (status 200), otherwise the HTTP error code (HttpEvents).
  // The line is a version token beginning with "HTTP/", an integer status code and an optional message;
  // `line` excludes the CR LF.
  static int StatusLineError(std::string_view line);
  // The value of the last line of the header block that contains "Content-Length", when it is a number.
  static std::optional<uint64_t> FindContentLength(std::string_view headerBlock);

  // Takes the next bytes received. Once the result is other than NeedMore, the reader takes no more bytes and
  // repeats that result.
  Progress Feed(std::string_view bytes);

  // Valid after Rejected.
  int HttpError() const { return m_httpError; }
  // Valid after Complete.
  const std::optional<uint64_t>& ContentLength() const { return m_contentLength; }
  // After Complete: the body bytes that arrived together with the head.
  std::string TakeBodyStart();

private:
  enum class Part { StatusLine, Headers };

  Progress ReadStatusLine();
  Progress ReadHeaders();

  Part m_part = Part::StatusLine;
  Progress m_outcome = Progress::NeedMore;
  size_t m_statusLineSize = 0;  // with its CR LF, once read
  std::string m_received;
  int m_httpError = 0;
  std::optional<uint64_t> m_contentLength;
};
