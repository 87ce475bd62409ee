#include "net/HttpResponseHead.h"

#include "net/HttpEvents.h"

#include <cctype>
#include <charconv>
#include <utility>

namespace {

constexpr std::string_view kLineEnd = "\r\n";

bool IsSpace(char c)
{
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::string_view SkipSpaces(std::string_view text)
{
  while (!text.empty() && IsSpace(text.front()))
    text.remove_prefix(1);
  return text;
}

// Where the header block ends (just past its empty line), or npos while it is incomplete. The block begins at
// the start of a line, so a response without header lines has its empty line right there.
size_t HeaderBlockEnd(std::string_view received)
{
  if (received.starts_with(kLineEnd))
    return kLineEnd.size();
  size_t emptyLine = received.find("\r\n\r\n");
  return emptyLine == std::string_view::npos ? emptyLine : emptyLine + 4;
}

}  // namespace

int HttpResponseHead::StatusLineError(std::string_view line)
{
  std::string_view rest = SkipSpaces(line);
  size_t versionEnd = 0;
  while (versionEnd < rest.size() && !IsSpace(rest[versionEnd]))
    ++versionEnd;
  std::string_view version = rest.substr(0, versionEnd);
  rest = SkipSpaces(rest.substr(versionEnd));
  if (!rest.empty() && rest.front() == '+')
    rest.remove_prefix(1);
  int status = 0;
  if (version.empty() || std::from_chars(rest.data(), rest.data() + rest.size(), status).ec != std::errc())
    return HttpEvents::kBadResponse;
  if (!version.starts_with("HTTP/"))
    return HttpEvents::kBadResponse;
  switch (status) {
  case 200:
    return 0;
  case 403:
  case 404:
    return HttpEvents::kFileNotFound;
  case 500:
    return HttpEvents::kServerFailed;
  default:
    return HttpEvents::kBadResponse;
  }
}

std::optional<uint64_t> HttpResponseHead::FindContentLength(std::string_view headerBlock)
{
  std::optional<uint64_t> length;
  while (!headerBlock.empty()) {
    size_t lineEnd = headerBlock.find('\n');
    std::string_view line = headerBlock.substr(0, lineEnd);
    headerBlock.remove_prefix(lineEnd == std::string_view::npos ? headerBlock.size() : lineEnd + 1);
    if (line.ends_with('\r'))
      line.remove_suffix(1);
    if (line.empty())
      break;
    size_t colon = line.find(':');
    if (line.find("Content-Length") == std::string_view::npos || colon == std::string_view::npos)
      continue;
    std::string_view value = SkipSpaces(line.substr(colon + 1));
    uint64_t number = 0;
    if (std::from_chars(value.data(), value.data() + value.size(), number).ec == std::errc())
      length = number;
  }
  return length;
}

HttpResponseHead::Progress HttpResponseHead::Feed(std::string_view bytes)
{
  if (m_outcome != Progress::NeedMore)
    return m_outcome;
  m_received.append(bytes);
  if (m_part == Part::StatusLine)
    m_outcome = ReadStatusLine();
  if (m_part == Part::Headers && m_outcome == Progress::NeedMore)
    m_outcome = ReadHeaders();
  if (m_outcome == Progress::NeedMore && m_statusLineSize + m_received.size() > kMaxSize)
    m_outcome = Progress::TooLarge;
  return m_outcome;
}

std::string HttpResponseHead::TakeBodyStart()
{
  return std::exchange(m_received, std::string());
}

HttpResponseHead::Progress HttpResponseHead::ReadStatusLine()
{
  size_t lineEnd = m_received.find(kLineEnd);
  if (lineEnd == std::string::npos)
    return Progress::NeedMore;
  m_statusLineSize = lineEnd + kLineEnd.size();
  if (m_statusLineSize > kMaxSize)
    return Progress::TooLarge;
  m_httpError = StatusLineError(std::string_view(m_received).substr(0, lineEnd));
  if (m_httpError != 0)
    return Progress::Rejected;
  m_received.erase(0, m_statusLineSize);
  m_part = Part::Headers;
  return Progress::NeedMore;
}

HttpResponseHead::Progress HttpResponseHead::ReadHeaders()
{
  size_t blockEnd = HeaderBlockEnd(m_received);
  if (blockEnd == std::string::npos)
    return Progress::NeedMore;
  if (m_statusLineSize + blockEnd > kMaxSize)
    return Progress::TooLarge;
  m_contentLength = FindContentLength(std::string_view(m_received).substr(0, blockEnd));
  m_received.erase(0, blockEnd);
  return Progress::Complete;
}
