#include "xml/XmlReader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using NXml::CXmlReader;
using NXml::XmlNode;

ObjectHolder<CXmlReader> Parse(std::string_view document)
{
  ObjectHolder<CXmlReader> reader(new CXmlReader());
  EXPECT_TRUE(reader->Parse(document)) << document;
  return reader;
}

TEST(XmlReader, DecodesEntityReferences)
{
  struct Case {
    const char* raw;
    const char* text;
  } cases[] = {
      {"&amp;&lt;&gt;&quot;&apos;", "&<>\"'"},
      {"&#x41;&#x62;", "Ab"},
      {"&#xc3;&#xA9;", "\xC3\xA9"},  // one byte each
      {"&#x4;", "&#x4;"},            // one digit: kept
      {"&#x414;", "&#x414;"},        // three digits: kept
      {"&#x41", "&#x41"},
      {"&#65;", "&#65;"},
      {"a & b &nbsp;", "a & b &nbsp;"},
      {"&amp;amp;", "&amp;"},
  };
  for (const Case& c : cases) {
    auto reader = Parse(std::string("<a v=\"") + c.raw + "\">" + c.raw + "</a>");
    XmlNode* root = reader->Root();
    EXPECT_EQ(root->Text(), c.text) << c.raw;
    EXPECT_EQ(root->Attributes().at(0).value, c.text) << c.raw;
  }
}

TEST(XmlReader, KeepsTextOfLeavesAndDropsLayoutAroundChildren)
{
  auto reader = Parse("\xEF\xBB\xBF<?xml version=\"1.0\" ?>\r\n<!-- note -->\r\n<!DOCTYPE x>\r\n"
                      "<Root>\r\n\t KEY \r\n\t<leaf>  padded  </leaf>\r\n\t<empty />"
                      "<cdata><![CDATA[ <raw> &amp; ]]></cdata><?pi x?><!-- c --></Root>trailing <junk");
  XmlNode* root = reader->Root();
  EXPECT_EQ(root->Name(), "Root");
  EXPECT_EQ(root->Text(), "KEY");
  ASSERT_EQ(root->Children().size(), 3u);
  EXPECT_EQ(root->Children()[0]->Text(), "  padded  ");
  EXPECT_EQ(root->Children()[1]->Text(), "");
  EXPECT_EQ(root->Children()[2]->Text(), " <raw> &amp; ");
}

TEST(XmlReader, SearchesResumeAfterTheLastFoundAndWrapAround)
{
  auto reader = Parse("<r a='1' b='2' a='3'><x>1</x><y/><x>2</x><x>3</x></r>");
  XmlNode* root = reader->Root();
  EXPECT_EQ(root->FindChild("x")->Text(), "1");
  EXPECT_EQ(root->FindChild("x")->Text(), "2");
  EXPECT_EQ(root->FindChild("x")->Text(), "3");
  EXPECT_EQ(root->FindChild("x")->Text(), "1");  // wrapped
  EXPECT_NE(root->FindChild("y"), nullptr);
  EXPECT_EQ(root->FindChild("x")->Text(), "2");  // after y
  EXPECT_EQ(root->FindChild("X"), nullptr);      // names compare exactly
  EXPECT_EQ(root->FindAttribute("a")->value, "1");
  EXPECT_EQ(root->FindAttribute("a")->value, "3");
  EXPECT_EQ(root->FindAttribute("a")->value, "1");
}

TEST(XmlReader, RejectsMalformedDocumentsWithAReason)
{
  const char* documents[] = {
      "",
      "no markup at all",
      "<",
      "<>",
      "</a>",
      "<a>",
      "<a><b></a>",
      "<a></b>",
      "<a b></a>",
      "<a b=c/>",
      "<a b='x></a>",
      "<a b=\"x\"",
      "<a><!-- open </a>",
      "<a><![CDATA[ open </a>",
      "<a><?pi </a>",
      "<a><!DOCTYPE x></a>",
      "<?xml version='1.0'",
      "<!-- only a comment -->",
      "<a></a",
  };
  for (const char* document : documents) {
    ObjectHolder<CXmlReader> reader(new CXmlReader());
    testing::internal::CaptureStdout();
    EXPECT_FALSE(reader->Parse(document)) << document;
    EXPECT_THAT(testing::internal::GetCapturedStdout(), testing::StartsWith("XmlReader:")) << document;
    EXPECT_EQ(reader->Root(), nullptr);
  }
}

TEST(XmlReader, DeepNestingNeedsNoRecursion)
{
  const int depth = 200000;
  std::string document;
  for (int i = 0; i < depth; ++i)
    document += "<a>";
  for (int i = 0; i < depth; ++i)
    document += "</a>";
  auto reader = Parse(document);
  XmlNode* node = reader->Root();
  int levels = 1;
  while (!node->Children().empty()) {
    node = node->Children()[0];
    ++levels;
  }
  EXPECT_EQ(levels, depth);
}

}  // namespace
