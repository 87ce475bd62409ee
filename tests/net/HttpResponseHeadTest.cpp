#include "net/HttpResponseHead.h"

#include "net/HttpEvents.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(HttpResponseHeadTest, StatusLine)
{
  struct Case {
    const char* line;
    int error;
  };
  const Case cases[] = {
      {"HTTP/1.0 200 OK", 0},
      {"HTTP/1.1 200", 0},
      {"  HTTP/ +200 whatever", 0},
      {"HTTP/1.0 404 Not Found", HttpEvents::kFileNotFound},
      {"HTTP/1.0 403 Forbidden", HttpEvents::kFileNotFound},
      {"HTTP/1.0 500 Internal Server Error", HttpEvents::kServerFailed},
      {"HTTP/1.0 206 Partial Content", HttpEvents::kBadResponse},
      {"ICY 200 OK", HttpEvents::kBadResponse},
      {"http/1.0 200 OK", HttpEvents::kBadResponse},
      {"HTTP/1.0", HttpEvents::kBadResponse},
      {"HTTP/1.0 OK 200", HttpEvents::kBadResponse},
      {"HTTP/1.0 99999999999 OK", HttpEvents::kBadResponse},
      {"", HttpEvents::kBadResponse},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HttpResponseHead::StatusLineError(c.line), c.error) << c.line;
}

TEST(HttpResponseHeadTest, ContentLength)
{
  struct Case {
    const char* block;
    std::optional<uint64_t> length;
  };
  const Case cases[] = {
      {"Server: x\r\nContent-Length: 1234\r\n\r\n", 1234},
      {"Content-Length:7\r\n\r\n", 7},
      {"Content-Length: 5000000000\r\n\r\n", 5000000000u},
      {"Content-Length: 1\r\nContent-Length: 2\r\n\r\n", 2},
      {"Content-Length: many\r\n\r\n", std::nullopt},
      {"Content-Length: -1\r\n\r\n", std::nullopt},
      {"content-length: 5\r\n\r\n", std::nullopt},
      {"Server: x\r\n\r\nContent-Length: 5\r\n", std::nullopt},  // after the empty line: body, not header
      {"\r\n", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HttpResponseHead::FindContentLength(c.block), c.length) << c.block;
}

TEST(HttpResponseHeadTest, TheOutcomeDoesNotDependOnHowTheBytesArrive)
{
  const std::string response = "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nServer: x\r\n\r\nbody";
  for (size_t piece : {size_t(1), size_t(2), size_t(7), response.size()}) {
    HttpResponseHead head;
    HttpResponseHead::Progress progress = HttpResponseHead::Progress::NeedMore;
    std::string body;
    for (size_t at = 0; at < response.size(); at += piece) {
      if (progress == HttpResponseHead::Progress::NeedMore)
        progress = head.Feed(std::string_view(response).substr(at, piece));
      else
        body += response.substr(at, piece);  // what the client reads after the head
    }
    ASSERT_EQ(progress, HttpResponseHead::Progress::Complete) << piece;
    EXPECT_EQ(head.ContentLength(), 4u);
    EXPECT_EQ(head.TakeBodyStart() + body, "body") << piece;
  }
}

TEST(HttpResponseHeadTest, RejectionAndOversizeAreFinal)
{
  HttpResponseHead rejected;
  EXPECT_EQ(rejected.Feed("HTTP/1.0 404 Not Found\r\n"), HttpResponseHead::Progress::Rejected);
  EXPECT_EQ(rejected.HttpError(), HttpEvents::kFileNotFound);
  EXPECT_EQ(rejected.Feed("\r\n"), HttpResponseHead::Progress::Rejected);

  HttpResponseHead endless;
  EXPECT_EQ(endless.Feed("HTTP/1.0 200 OK\r\n"), HttpResponseHead::Progress::NeedMore);
  const std::string header = "X-Filler: " + std::string(1000, 'f') + "\r\n";
  HttpResponseHead::Progress progress = HttpResponseHead::Progress::NeedMore;
  size_t fed = 0;
  while (progress == HttpResponseHead::Progress::NeedMore) {
    progress = endless.Feed(header);
    fed += header.size();
  }
  EXPECT_EQ(progress, HttpResponseHead::Progress::TooLarge);
  EXPECT_GT(fed, HttpResponseHead::kMaxSize - header.size());
  EXPECT_LE(fed, HttpResponseHead::kMaxSize + header.size());
  EXPECT_EQ(endless.Feed("\r\n"), HttpResponseHead::Progress::TooLarge);

  // The limit holds for a whole head arriving at once as well.
  HttpResponseHead atOnce;
  EXPECT_EQ(atOnce.Feed("HTTP/1.0 200 OK\r\nX: " + std::string(HttpResponseHead::kMaxSize, 'x') + "\r\n\r\nbody"),
            HttpResponseHead::Progress::TooLarge);
}

}  // namespace
