// Fuzzes the reading of an HTTP response head (status line and header block) as the client receives it.
// The first byte sets the size of the pieces the rest arrives in; the outcome must not depend on it.

#include "net/HttpResponseHead.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

struct Outcome {
  HttpResponseHead::Progress progress = HttpResponseHead::Progress::NeedMore;
  int httpError = 0;
  std::optional<uint64_t> contentLength;
  std::string bodyStart;

  bool operator==(const Outcome&) const = default;
};

Outcome Read(std::string_view response, size_t piece)
{
  HttpResponseHead head;
  HttpResponseHead::Progress progress = HttpResponseHead::Progress::NeedMore;
  size_t at = 0;
  for (; at < response.size() && progress == HttpResponseHead::Progress::NeedMore; at += piece)
    progress = head.Feed(response.substr(at, piece));
  Outcome outcome;
  outcome.progress = progress;
  if (progress == HttpResponseHead::Progress::Rejected)
    outcome.httpError = head.HttpError();
  if (progress == HttpResponseHead::Progress::Complete) {
    outcome.contentLength = head.ContentLength();
    // What came with the head, then what the client would read after it.
    outcome.bodyStart = head.TakeBodyStart() + std::string(response.substr(std::min(at, response.size())));
  }
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0)
    return 0;
  const size_t piece = size_t(data[0] % 64) + 1;
  std::string_view response(reinterpret_cast<const char*>(data) + 1, size - 1);

  HttpResponseHead::StatusLineError(response);
  HttpResponseHead::FindContentLength(response);

  Outcome whole = Read(response, response.size() + 1);
  Outcome pieces = Read(response, piece);
  if (!(whole == pieces))
    std::abort();
  return 0;
}
