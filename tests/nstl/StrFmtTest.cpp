#include "nstl/StrFmt.h"
#include "tests/nstl/CaptureReports.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(StrFmt, SharedBufferOperations)
{
  const char* formatted = StrFmt::Format("%s=%d", "x", 5);
  EXPECT_STREQ(formatted, "x=5");
  EXPECT_EQ(StrFmt::Copy("copy"), formatted) << "one shared buffer";
  EXPECT_STREQ(formatted, "copy");
  EXPECT_STREQ(StrFmt::StrCpy2("left", "right"), "leftright");
  EXPECT_STREQ(StrFmt::StrCpy2("dir", "file", '/'), "dir/file");
  // Arguments may come from the buffer itself.
  const char* buffer = StrFmt::Copy("base");
  EXPECT_STREQ(StrFmt::StrCpy2(buffer, buffer, '.'), "base.base");
  EXPECT_STREQ(StrFmt::StrCpy2("x", buffer + 5), "xbase");
  EXPECT_STREQ(StrFmt::Format("%s-%s", buffer, buffer), "xbase-xbase");
  EXPECT_STREQ(StrFmt::Clear(), "");
}

TEST(StrFmt, StrCpy2TooLongIsReportedAndCut)
{
  const std::string half(32767, 'a');
  // 32767 + 32767 + terminator = 65535: still fits.
  EXPECT_EQ(CaptureReports([&] { EXPECT_EQ(std::strlen(StrFmt::StrCpy2(half.c_str(), half.c_str())), 65534u); }),
            "");
  // One character more exceeds the limit: reported, and the copy proceeds up to what the buffer holds.
  const std::string more(32768, 'b');
  size_t length = 0;
  EXPECT_THAT(CaptureReports([&] { length = std::strlen(StrFmt::StrCpy2(half.c_str(), more.c_str())); }),
              testing::EndsWith("\tStrCpy2: too long strings!\n"));
  EXPECT_EQ(length, 65535u);
  EXPECT_THAT(CaptureReports([&] { length = std::strlen(StrFmt::StrCpy2(half.c_str(), half.c_str(), '/')); }),
              testing::EndsWith("\tStrCpy2: too long strings!\n"));
  EXPECT_EQ(length, 65535u);
  const std::string huge(100000, 'c');
  EXPECT_EQ(std::strlen(StrFmt::Copy(huge.c_str())), 65535u);
  EXPECT_EQ(std::strlen(StrFmt::Format("%s", huge.c_str())), 65535u);
}

}  // namespace
