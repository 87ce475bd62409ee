#include "nstl/StrProc.h"
#include "tests/nstl/CaptureReports.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using testing::ElementsAre;

namespace {

TEST(StrProc, Utf8ToWideRoundTripsEveryLength)
{
  // One, two, three and four bytes per code point.
  const std::string utf8 = "a\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80";
  std::wstring wide;
  ASSERT_TRUE(StrProc::Utf8ToWide(utf8, &wide));
  EXPECT_EQ(wide, std::wstring(L"a\u00FC\u20AC\U0001F600"));
  std::string back;
  ASSERT_TRUE(StrProc::WideToUtf8(wide, &back));
  EXPECT_EQ(back, utf8);
}

TEST(StrProc, Utf8ToWideRejectsIllFormedInput)
{
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
    {"stray continuation byte", "a\x80"},
    {"truncated two-byte form", "a\xC3"},
    {"truncated four-byte form", "\xF0\x9F\x98"},
    {"overlong slash (C0 AF)", "\xC0\xAF"},
    {"overlong two-byte (C1 BF)", "\xC1\xBF"},
    {"overlong three-byte (E0 80 AF)", "\xE0\x80\xAF"},
    {"overlong four-byte (F0 80 80 AF)", "\xF0\x80\x80\xAF"},
    {"encoded high surrogate", "\xED\xA0\x80"},
    {"encoded low surrogate", "\xED\xBF\xBF"},
    {"above U+10FFFF", "\xF4\x90\x80\x80"},
    {"F5 lead byte", "\xF5\x80\x80\x80"},
    {"FF byte", "ok\xFF"},
    {"missing continuation", "\xE2\x82x"},
  };
  for (const auto& c : cases) {
    std::wstring wide;
    EXPECT_FALSE(StrProc::Utf8ToWide(c.bytes, &wide)) << c.name;
    std::u16string utf16;
    EXPECT_FALSE(StrProc::Utf8ToUtf16(c.bytes, &utf16)) << c.name;
    std::string ansi;
    EXPECT_FALSE(StrProc::Utf8ToAnsi(c.bytes, &ansi)) << c.name;
  }
  // The limits themselves are fine.
  std::wstring wide;
  EXPECT_TRUE(StrProc::Utf8ToWide("\xF4\x8F\xBF\xBF\xEE\x80\x80\xED\x9F\xBF", &wide));
  EXPECT_EQ(wide, std::wstring(L"\U0010FFFF\uE000\uD7FF"));
}

TEST(StrProc, WideToUtf8RejectsSurrogatesAndOutOfRange)
{
  for (wchar_t bad : {wchar_t(0xD800), wchar_t(0xDFFF), wchar_t(0x110000)}) {
    std::string out;
    EXPECT_FALSE(StrProc::WideToUtf8(std::wstring(L"x") + bad, &out)) << unsigned(bad);
    EXPECT_EQ(out, "x");  // the converted prefix
  }
}

TEST(StrProc, Utf16PairsAndUnpairedSurrogates)
{
  std::u16string utf16;
  ASSERT_TRUE(StrProc::Utf8ToUtf16("\xF0\x9F\x98\x80z", &utf16));
  EXPECT_EQ(utf16, std::u16string(u"\U0001F600z"));
  std::string utf8;
  ASSERT_TRUE(StrProc::Utf16ToUtf8(utf16, &utf8));
  EXPECT_EQ(utf8, "\xF0\x9F\x98\x80z");
  for (std::u16string bad : {std::u16string(1, char16_t(0xD83D)), std::u16string{char16_t(0xDE00), u'a'},
                             std::u16string{char16_t(0xD83D), u'a'}})
    EXPECT_FALSE(StrProc::Utf16ToUtf8(bad, &utf8));
}

TEST(StrProc, NullOutputIsAWrongCall)
{
  EXPECT_THAT(CaptureReports([] { EXPECT_FALSE(StrProc::Utf8ToWide("a", nullptr)); }),
              testing::EndsWith("\tWrong call\n"));
  EXPECT_THAT(CaptureReports([] { EXPECT_FALSE(StrProc::WideToUtf8(L"a", nullptr)); }),
              testing::EndsWith("\tWrong call\n"));
}

TEST(StrProc, AnsiConversionReplacesBrokenPieces)
{
  // One U+FFFD per ill-formed piece: a truncated three-byte form, then a stray byte.
  EXPECT_EQ(StrProc::AnsiToWide("a\xE2\x82z\xFF"), std::wstring(L"a\uFFFDz\uFFFD"));
  EXPECT_EQ(StrProc::WideToAnsi(std::wstring(L"a") + wchar_t(0xD800)), "a\xEF\xBF\xBD");
  std::string utf8;
  EXPECT_TRUE(StrProc::AnsiToUtf8("\xC3\xBC\x80", &utf8));
  EXPECT_EQ(utf8, "\xC3\xBC\xEF\xBF\xBD");
}

TEST(StrProc, ByteOrderMark)
{
  EXPECT_TRUE(StrProc::HasUtf8Bom("\xEF\xBB\xBFkey=1"));
  EXPECT_FALSE(StrProc::HasUtf8Bom("\xEF\xBB"));
  EXPECT_FALSE(StrProc::HasUtf8Bom("key=1"));
  EXPECT_EQ(StrProc::StripUtf8Bom("\xEF\xBB\xBFkey=1"), "key=1");
  EXPECT_EQ(StrProc::StripUtf8Bom("key=1"), "key=1");
}

TEST(StrProc, BooleanParse)
{
  const struct {
    const char* text;
    bool value;
    bool recognised;
  } cases[] = {
    {"true", true, true},   {"ON", true, true},      {"Enable", true, true},   {"false", false, true},
    {"off", false, true},   {"Disable", false, true}, {"7", true, true},       {"0", false, true},
    {"-1", true, true},     {"0x10", true, true},    {"maybe", false, false}, {"", false, false},
    {"yes", false, false},  {"truex", false, false},
  };
  for (const auto& c : cases) {
    bool recognised = !c.recognised;
    EXPECT_EQ(StrProc::ToBool(c.text, &recognised), c.value) << c.text;
    EXPECT_EQ(recognised, c.recognised) << c.text;
    std::wstring wide = StrProc::AnsiToWide(c.text);
    EXPECT_EQ(StrProc::ToBool(wide, &recognised), c.value) << c.text;
    EXPECT_EQ(recognised, c.recognised) << c.text;
  }
}

TEST(StrProc, IntegerParse)
{
  const struct {
    const char* text;
    int value;
    bool ok;
  } cases[] = {
    {"42", 42, true},          {"  -17", -17, true},         {"+5", 5, true},
    {"0x1F", 31, true},        {"010", 8, true},             {"12abc", 12, true},
    {"2147483647", INT32_MAX, true}, {"-2147483648", INT32_MIN, true},
    {"2147483648", 0, false},  {"abc", 0, false},            {"", 0, false},
    {"-", 0, false},
  };
  for (const auto& c : cases) {
    bool ok = !c.ok;
    EXPECT_EQ(StrProc::ToInt(c.text, &ok), c.value) << c.text;
    EXPECT_EQ(ok, c.ok) << c.text;
  }
}

TEST(StrProc, Int64Parse)
{
  const struct {
    const char* text;
    int64_t value;
    bool ok;
  } cases[] = {
    {"9223372036854775807", INT64_MAX, true}, {"-9223372036854775808", INT64_MIN, true},
    {"4294967296", 4294967296LL, true},       {"010", 10, true},  // decimal only
    {"9223372036854775808", 0, false},        {"x1", 0, false},
  };
  for (const auto& c : cases) {
    bool ok = !c.ok;
    EXPECT_EQ(StrProc::ToInt64(c.text, &ok), c.value) << c.text;
    EXPECT_EQ(ok, c.ok) << c.text;
    EXPECT_EQ(StrProc::ToInt64(StrProc::AnsiToWide(c.text), &ok), c.value) << c.text;
  }
  EXPECT_EQ(StrProc::ToWString(int64_t(-5000000000LL)), L"-5000000000");
  EXPECT_EQ(StrProc::ToWString(0.25), L"0.25");
  EXPECT_EQ(StrProc::ToWString(1e20), L"1e+20");
}

TEST(StrProc, HexTest)
{
  const struct {
    const char* text;
    bool hex;
  } cases[] = {
    {"-0x1F", true}, {"0x0", true},  {"+0xAbC", true}, {"0x", false},   {"+0xG", false},
    {"0x1G", false}, {"1F", false},  {"0X1F", false},  {"--0x1", false}, {"", false},
    {"-", false},    {" 0x1", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StrProc::IsHex(std::string_view(c.text)), c.hex) << c.text;
    EXPECT_EQ(StrProc::IsHex(std::wstring_view(StrProc::AnsiToWide(c.text))), c.hex) << c.text;
  }
}

TEST(StrProc, HexEncodeAndDecode)
{
  const std::string bytes("\x00\x0f\xa5\xff", 4);
  EXPECT_EQ(StrProc::HexEncode(bytes), "000fa5ff");
  std::string decoded;
  ASSERT_TRUE(StrProc::HexDecode("000FA5ff", &decoded));
  EXPECT_EQ(decoded, bytes);
  EXPECT_TRUE(StrProc::HexDecode("", &decoded));
  EXPECT_TRUE(decoded.empty());
  for (const char* bad : {"abc", "0g", "+1", " 0"})
    EXPECT_FALSE(StrProc::HexDecode(bad, &decoded)) << bad;
}

TEST(StrProc, Trim)
{
  EXPECT_EQ(StrProc::Trim(std::wstring_view(L" \t\r\n a b \n")), L"a b");
  EXPECT_EQ(StrProc::Trim(std::wstring_view(L" \t\r\n")), L"");
  EXPECT_EQ(StrProc::Trim(std::string_view("\vx\f")), "\vx\f");  // only the four characters
  EXPECT_EQ(StrProc::Trim(std::string_view("  key = value\r")), "key = value");
}

TEST(StrProc, SplitKeepsEmptyPieces)
{
  EXPECT_THAT(StrProc::Split("a,,b,", ","), ElementsAre("a", "", "b", ""));
  EXPECT_THAT(StrProc::Split("a::b", "::"), ElementsAre("a", "b"));
  EXPECT_THAT(StrProc::Split("", ","), ElementsAre(""));
  EXPECT_THAT(StrProc::Split("abc", ""), ElementsAre("abc"));
  EXPECT_THAT(StrProc::Split(std::wstring_view(L"x|y"), std::wstring_view(L"|")), ElementsAre(L"x", L"y"));
  EXPECT_THAT(StrProc::Split(std::u16string_view(u"x||y"), std::u16string_view(u"||")), ElementsAre(u"x", u"y"));
}

TEST(StrProc, TokeniseKeepsQuotedRunsAndDropsEmptyTokens)
{
  EXPECT_THAT(StrProc::Tokenise(std::wstring_view(L"  -login \"John Smith\"\t-x  "), std::wstring_view(L" \t")),
              ElementsAre(L"-login", L"\"John Smith\"", L"-x"));
  EXPECT_THAT(StrProc::Tokenise(std::string_view("a;\"b;c\"d;;e"), std::string_view(";")),
              ElementsAre("a", "\"b;c\"d", "e"));
  // An unterminated quote runs to the end.
  EXPECT_THAT(StrProc::Tokenise(std::string_view("a \"b c"), std::string_view(" ")), ElementsAre("a", "\"b c"));
  EXPECT_TRUE(StrProc::Tokenise(std::string_view("   "), std::string_view(" ")).empty());
}

TEST(StrProc, UrlEscape)
{
  EXPECT_EQ(StrProc::UrlEscape("a b/\xC3\xBC"), "a%20b%2f%c3%bc");
  EXPECT_EQ(StrProc::UrlEscape("*\\/:%^'<> []+&?="), "%2a%5c%2f%3a%25%5e%27%3c%3e%20%5b%5d%2b%26%3f%3d");
  EXPECT_EQ(StrProc::UrlEscape(std::string("\x00\x1f\x7f~-_.", 7)), "%00%1f\x7f~-_.");
  EXPECT_EQ(StrProc::UrlUnescape("a%20b%2F%c3%bc%zz%4"), "a b/\xC3\xBC%zz%4");
}

TEST(StrProc, FormatCutsAt65535Characters)
{
  EXPECT_EQ(StrProc::Format("%d-%s", 7, "x"), "7-x");
  const std::string big(70000, 'q');
  EXPECT_EQ(StrProc::Format("%s", big.c_str()).size(), 65535u);
}

}  // namespace
