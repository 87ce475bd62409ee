#include "xml/NLXML.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace NLXML;

std::string Print(const CXMLDocument& document)
{
  std::string out;
  EXPECT_TRUE(document.Print([&](std::string_view piece) {
    out.append(piece);
    return true;
  }));
  return out;
}

std::unique_ptr<CXMLDeclaration> Declaration()
{
  auto declaration = std::make_unique<CXMLDeclaration>();
  declaration->m_version = "1.0";
  return declaration;
}

TEST(NLXML, PrintsTheFixedLayout)
{
  CXMLDocument document;
  auto declaration = Declaration();
  declaration->m_encoding = "UTF-8";
  document.Append(std::move(declaration));
  CXMLElement* root = document.Append(std::make_unique<CXMLElement>("Base"));
  root->AppendElement("name")->SetText("text");
  CXMLElement* empty = root->AppendElement("empty");
  empty->SetAttribute("a", "1");
  empty->SetAttribute("b", "say \"hi\"");
  CXMLElement* mixed = root->AppendElement("mixed");
  mixed->SetText("key");
  mixed->AppendElement("Item")->SetText("1");

  EXPECT_EQ(Print(document),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"
            "<Base>\r\n"
            "\t<name>text</name>\r\n"
            "\t<empty a=\"1\" b='say &quot;hi&quot;' />\r\n"
            "\t<mixed>\r\n"
            "\t\tkey\r\n"
            "\t\t<Item>1</Item>\r\n"
            "\t</mixed>\r\n"
            "</Base>\r\n");
}

TEST(NLXML, EscapesTextAndValues)
{
  struct Case {
    const char* text;
    const char* printed;
  } cases[] = {
      {"a&b", "a&amp;b"},
      {"<x>", "&lt;x&gt;"},
      {"it's \"so\"", "it&apos;s &quot;so&quot;"},
      {"&#x41;", "&#x41;"},               // a two-digit reference the reader turns into its byte
      {"&#x41", "&amp;#x41"},             // unfinished
      {"&#x414;", "&amp;#x414;"},         // the reader would keep it as it stands
      {"&#x01;", "&amp;#x01;"},           // a character XML does not allow
      {"&amp;", "&amp;amp;"},
      {"\xD0\x96\t\r\n", "\xD0\x96\t\r\n"},  // UTF-8 and white space unchanged
  };
  for (const Case& c : cases) {
    CXMLDocument document;
    document.Append(std::make_unique<CXMLElement>("a"))->SetText(c.text);
    EXPECT_EQ(Print(document), std::string("<a>") + c.printed + "</a>\r\n") << c.text;
  }
}

TEST(NLXML, HandsOnPiecesOfMoreThan1024Bytes)
{
  CXMLDocument document;
  document.Append(Declaration());
  CXMLElement* root = document.Append(std::make_unique<CXMLElement>("Base"));
  for (int i = 0; i < 200; ++i)
    root->AppendElement("value")->SetText("some text & more " + std::to_string(i));

  std::vector<std::string> pieces;
  ASSERT_TRUE(document.Print([&](std::string_view piece) {
    pieces.emplace_back(piece);
    return true;
  }));
  ASSERT_GT(pieces.size(), 3u);
  std::string joined;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i + 1 < pieces.size()) {
      EXPECT_GT(pieces[i].size(), 1024u);
      EXPECT_LT(pieces[i].size(), 1100u);  // handed on as soon as the threshold is passed
    }
    joined += pieces[i];
  }
  EXPECT_EQ(joined, Print(document));
}

TEST(NLXML, StopsHandingOnAfterARefusedPiece)
{
  CXMLDocument document;
  CXMLElement* root = document.Append(std::make_unique<CXMLElement>("Base"));
  for (int i = 0; i < 100; ++i)
    root->AppendElement("value")->SetText(std::string(40, 'x'));
  int calls = 0;
  EXPECT_FALSE(document.Print([&](std::string_view) {
    ++calls;
    return false;
  }));
  EXPECT_EQ(calls, 1);
}

}  // namespace
