#include "xml/XMLChunkSaver.h"

#include "io/FileStream.h"
#include "io/Streams.h"
#include "xml/ObjectFactory.h"
#include "xml/XmlDocument.h"
#include "xml/XmlFields.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

using testing::HasSubstr;

Strong<CDataStream> StreamOf(std::string_view bytes)
{
  Strong<CDataStream> stream(new CMemoryStream(bytes.size()));
  if (!bytes.empty())
    std::memcpy(stream->GetBuffer(), bytes.data(), bytes.size());
  return stream;
}

ObjectHolder<CXMLChunkSaver> Reader(std::string_view document, const std::string& path = {})
{
  auto saver = CreateSaver(StreamOf(document), CXMLChunkSaver::kReading, path);
  EXPECT_TRUE(saver) << document;
  return saver;
}

// Runs `walk` on a writing saver and returns the printed document.
template <class Walk>
std::string Written(Walk&& walk)
{
  return Xml::WriteDocument([&](IXmlSaver& saver) { walk(saver); });
}

struct Sample {
  std::string m_name;
  std::vector<int32_t> m_values;
  void Serialize(IXmlSaver& saver)
  {
    Xml::Field(saver, "name", m_name);
    Xml::Field(saver, "values", m_values);
  }
};

TEST(XMLChunkSaver, WritesTheGoldenLayout)
{
  Sample sample{"Kestrel <&> \"Realms\"", {7, -1}};
  EXPECT_EQ(Xml::WriteDocument(sample),
            "<?xml version=\"1.0\" ?>\r\n"
            "<Base>\r\n"
            "\t<name>Kestrel &lt;&amp;&gt; &quot;Realms&quot;</name>\r\n"
            "\t<values>\r\n"
            "\t\t<Item>7</Item>\r\n"
            "\t\t<Item>-1</Item>\r\n"
            "\t</values>\r\n"
            "</Base>\r\n");
}

TEST(XMLChunkSaver, ReadsWhateverTheRootIsCalled)
{
  for (const char* root : {"Base", "Anything"}) {
    Sample sample;
    std::string document = std::string("<") + root + "><values><Item>3</Item><item>4</item></values>"
                           "<name>n</name></" + root + ">";
    ASSERT_TRUE(Xml::ReadDocument(document, sample));
    EXPECT_EQ(sample.m_name, "n");
    EXPECT_THAT(sample.m_values, testing::ElementsAre(3, 4));
  }
}

struct AllValues {
  Guid m_guid{0x01234567, 0x89AB, 0xCDEF, {0, 1, 2, 3, 0xFC, 0xFD, 0xFE, 0xFF}};
  bool m_bool = true;
  float m_float = 1.5e-3f;
  double m_double = -2.25e10;
  int64_t m_int64 = (int64_t(1) << 40) + 5;
  int32_t m_int = INT_MIN;
  uint8_t m_binary[4] = {0x00, 0x7F, 0xAB, 0xFF};
  std::string m_text = "line1\r\nline2\t\"q\" 'a' & <b> \xE2\x82\xAC";
  std::string m_attribute = "a\"b'c&<";
  int32_t m_intAttribute = -42;
  bool m_boolAttribute = true;
  double m_doubleAttribute = 0.125;
  float m_floatAttribute = 3.0f;

  void Serialize(IXmlSaver& saver)
  {
    saver.StringAttribute("label", m_attribute);
    saver.IntAttribute("count", m_intAttribute);
    saver.BoolAttribute("flag", m_boolAttribute);
    saver.DoubleAttribute("ratio", m_doubleAttribute);
    saver.FloatAttribute("scale", m_floatAttribute);
    saver.GuidChunk("guid", m_guid);
    saver.BoolChunk("bool", m_bool);
    saver.FloatChunk("float", m_float);
    saver.DoubleChunk("double", m_double);
    saver.Int64Chunk("int64", m_int64);
    saver.IntChunk("int", m_int);
    saver.BinaryChunk("binary", m_binary, sizeof m_binary);
    Xml::Field(saver, "text", m_text);
  }
};

TEST(XMLChunkSaver, EveryValueKindSurvivesWriteAndRead)
{
  AllValues written;
  std::string document = Xml::WriteDocument(written);
  EXPECT_THAT(document, HasSubstr("<Base label='a&quot;b&apos;c&amp;&lt;' count=\"-42\" flag=\"true\" "
                                  "ratio=\"0.125\" scale=\"3\">"));
  EXPECT_THAT(document, HasSubstr("<guid>01234567-89AB-CDEF-0001-0203FCFDFEFF</guid>"));
  EXPECT_THAT(document, HasSubstr("<int64>1099511627781</int64>"));
  EXPECT_THAT(document, HasSubstr("<float>0.0015</float>"));
  EXPECT_THAT(document, HasSubstr("<double>-2.25e+10</double>"));
  EXPECT_THAT(document, HasSubstr("<binary>007fabff</binary>"));

  AllValues read;
  read.m_guid = {};
  read.m_bool = read.m_boolAttribute = false;
  read.m_float = read.m_floatAttribute = 0;
  read.m_double = read.m_doubleAttribute = 0;
  read.m_int64 = 0;
  read.m_int = read.m_intAttribute = 0;
  std::memset(read.m_binary, 0, sizeof read.m_binary);
  read.m_text.clear();
  read.m_attribute.clear();
  ASSERT_TRUE(Xml::ReadDocument(document, read));
  EXPECT_EQ(read.m_guid, written.m_guid);
  EXPECT_EQ(read.m_bool, written.m_bool);
  EXPECT_EQ(read.m_float, written.m_float);
  EXPECT_EQ(read.m_double, written.m_double);
  EXPECT_EQ(read.m_int64, written.m_int64);
  EXPECT_EQ(read.m_int, written.m_int);
  EXPECT_EQ(0, std::memcmp(read.m_binary, written.m_binary, sizeof read.m_binary));
  EXPECT_EQ(read.m_text, written.m_text);
  EXPECT_EQ(read.m_attribute, written.m_attribute);
  EXPECT_EQ(read.m_intAttribute, written.m_intAttribute);
  EXPECT_EQ(read.m_boolAttribute, written.m_boolAttribute);
  EXPECT_EQ(read.m_doubleAttribute, written.m_doubleAttribute);
  EXPECT_EQ(read.m_floatAttribute, written.m_floatAttribute);
}

TEST(XMLChunkSaver, ReadsBooleansByTheirFirstCharacter)
{
  struct Case {
    const char* text;
    bool value;
  } cases[] = {{"true", true}, {"True", true}, {"1", true}, {"100", true}, {"yes", false},
               {"false", false}, {"0", false}, {"", false}, {" true", false}};
  for (const Case& c : cases) {
    bool value = !c.value;
    auto saver = Reader(std::string("<Base b='") + c.text + "'><c>" + c.text + "</c></Base>");
    EXPECT_TRUE(saver->BoolChunk("c", value));
    EXPECT_EQ(value, c.value) << c.text;
    value = !c.value;
    EXPECT_TRUE(saver->BoolAttribute("b", value));
    EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST(XMLChunkSaver, NamedValuesFallBackToAttributes)
{
  auto saver = Reader("<Base count='5' Item='9'><item>7</item><n>x</n></Base>");
  int32_t count = 0, item = 0, missing = 33;
  EXPECT_TRUE(saver->IntChunk("count", count));  // attribute form
  EXPECT_EQ(count, 5);
  EXPECT_TRUE(saver->IntChunk("Item", item));  // the child "item", not the attribute
  EXPECT_EQ(item, 7);
  EXPECT_FALSE(saver->IntChunk("missing", missing));
  EXPECT_EQ(missing, 33);
  int32_t unparsable = 12;
  EXPECT_FALSE(saver->IntChunk("n", unparsable));
  EXPECT_EQ(unparsable, 12);
}

TEST(XMLChunkSaver, ContainerItemsByIndex)
{
  auto saver = Reader("<Base><list><Item>1</Item><Item skiped='1'>2</Item><other>3</other></list></Base>");
  ASSERT_TRUE(saver->StartChunk("list"));
  EXPECT_EQ(saver->CountChunks(), 3);
  int32_t value = 0;
  EXPECT_TRUE(saver->IntChunk(nullptr, value, 1));
  EXPECT_EQ(value, 1);
  EXPECT_FALSE(saver->StartChunk(nullptr, 2));  // "skiped" items are passed over
  testing::internal::CaptureStdout();
  EXPECT_TRUE(saver->IntChunk(nullptr, value, 3));  // used, with a report
  EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("Wrong 3th item of container (list)"));
  EXPECT_EQ(value, 3);
  EXPECT_FALSE(saver->StartChunk(nullptr, 4));
  std::string name, text;
  EXPECT_TRUE(saver->GetChunkInfo(2, name, text));
  EXPECT_EQ(name, "other");
  EXPECT_EQ(text, "3");
  EXPECT_FALSE(saver->GetChunkInfo(3, name, text));
  saver->FinishChunk();

  std::vector<int32_t> values;
  ASSERT_TRUE(Xml::Field(*saver, "list", values));
  EXPECT_THAT(values, testing::ElementsAre(1, 3));
}

TEST(XMLChunkSaver, CharacterReferencesPassThroughWriting)
{
  std::string text = "&#x41;&b";
  std::string document = Written([&](IXmlSaver& saver) { Xml::Field(saver, "t", text); });
  EXPECT_THAT(document, HasSubstr("<t>&#x41;&amp;b</t>"));
  std::string read;
  ASSERT_TRUE(Xml::ReadDocument(document, [&](IXmlSaver& saver) { Xml::Field(saver, "t", read); }));
  EXPECT_EQ(read, "A&b");
}

TEST(XMLChunkSaver, BinaryChunkSizes)
{
  uint8_t bytes[3] = {1, 2, 3};
  auto saver = Reader("<Base><short>0102</short><empty/><bad>zz0102</bad></Base>");
  testing::internal::CaptureStdout();
  EXPECT_FALSE(saver->BinaryChunk("short", bytes, 3));
  EXPECT_FALSE(saver->BinaryChunk("short", bytes, 0));
  std::string reports = testing::internal::GetCapturedStdout();
  EXPECT_THAT(reports, HasSubstr("Wrong bin chunk size"));
  EXPECT_THAT(reports, HasSubstr("Wrong size passed"));
  EXPECT_EQ(bytes[0], 1);
  EXPECT_FALSE(saver->BinaryChunk("bad", bytes, 3));
  EXPECT_EQ(bytes[0], 1);
  EXPECT_TRUE(saver->BinaryChunk("empty", bytes, 3));
  EXPECT_EQ(bytes[0] | bytes[1] | bytes[2], 0);
}

// A shared object type for the "SharedClasses" section.
struct Node final : CXmlResource {
  std::string m_label;
  ObjectHolder<CXmlResource> m_next;
  int GetTypeId() const override { return 0x5001; }
  void Serialize(IXmlSaver& saver) override
  {
    Xml::Field(saver, "label", m_label);
    if (saver.StartChunk("next")) {
      if (saver.IsReading())
        m_next = saver.LoadObjectRef();
      else
        saver.SaveObjectRef(m_next.Get());
      saver.FinishChunk();
    }
  }
};
struct Unregistered final : CXmlResource {
  int GetTypeId() const override { return 0; }
  void Serialize(IXmlSaver&) override {}
};

void RegisterNode()
{
  static const bool registered = ObjectFactory::Register<Node>(0x5001, "Node");
  ASSERT_TRUE(registered);
}

// Holds references to shared objects in its fields.
struct Graph {
  std::vector<CXmlResource*> m_written;
  std::vector<ObjectHolder<CXmlResource>> m_read;
  void Serialize(IXmlSaver& saver)
  {
    if (!saver.IsReading()) {
      for (size_t i = 0; i < m_written.size(); ++i) {
        saver.StartChunk("ref");
        saver.SaveObjectRef(m_written[i]);
        saver.FinishChunk();
      }
      return;
    }
    const int count = saver.CountChunks();
    for (int i = 0; i < count; ++i) {
      std::string name, text;
      if (!saver.GetChunkInfo(i, name, text) || name != "ref" || !saver.StartChunk("ref"))
        continue;
      m_read.emplace_back(saver.LoadObjectRef());
      saver.FinishChunk();
    }
  }
};

TEST(XMLChunkSaver, SharedObjectsAreWrittenOnceAndResolvedOnReading)
{
  RegisterNode();
  ObjectHolder<Node> first(new Node), second(new Node);
  first->m_label = "first";
  second->m_label = "second";
  first->m_next = second.Get();  // reached only through the first object

  Graph graph{{first.Get(), nullptr, first.Get()}, {}};
  std::string document = Xml::WriteDocument(graph);
  first->m_next = nullptr;  // no cycle left behind

  EXPECT_EQ(document,
            "<?xml version=\"1.0\" ?>\r\n"
            "<Base>\r\n"
            "\t<ref>00000001</ref>\r\n"
            "\t<ref>00000000</ref>\r\n"
            "\t<ref>00000001</ref>\r\n"
            "\t<SharedClasses>\r\n"
            "\t\t<Item>\r\n"
            "\t\t\t00000001\r\n"
            "\t\t\t<__ClassTypeID>20481</__ClassTypeID>\r\n"
            "\t\t\t<label>first</label>\r\n"
            "\t\t\t<next>00000002</next>\r\n"
            "\t\t</Item>\r\n"
            "\t\t<Item>\r\n"
            "\t\t\t00000002\r\n"
            "\t\t\t<__ClassTypeID>20481</__ClassTypeID>\r\n"
            "\t\t\t<label>second</label>\r\n"
            "\t\t\t<next>00000000</next>\r\n"
            "\t\t</Item>\r\n"
            "\t</SharedClasses>\r\n"
            "</Base>\r\n");

  Graph read;
  ASSERT_TRUE(Xml::ReadDocument(document, read));
  ASSERT_EQ(read.m_read.size(), 3u);
  EXPECT_EQ(read.m_read[1], nullptr);
  ASSERT_TRUE(read.m_read[0]);
  EXPECT_EQ(read.m_read[0], read.m_read[2]);
  auto* node = static_cast<Node*>(read.m_read[0].Get());
  EXPECT_EQ(node->m_label, "first");
  ASSERT_TRUE(node->m_next);
  EXPECT_EQ(static_cast<Node*>(node->m_next.Get())->m_label, "second");
  node->m_next = nullptr;
}

TEST(XMLChunkSaver, SharedSectionAcceptsServerPointersAndReportsWrongTypes)
{
  RegisterNode();
  auto saver = Reader("<Base><r>abc</r><SharedClasses>"
                      "<Item><__ServerPtr>abc</__ServerPtr><__ClassTypeID>20481</__ClassTypeID><label>x</label></Item>"
                      "<Item>def<__ClassTypeID>999</__ClassTypeID></Item>"
                      "</SharedClasses></Base>");
  std::vector<ObjectHolder<CXmlResource>> loaded;
  saver->GetLoadedObjects(loaded);
  ASSERT_EQ(loaded.size(), 1u);
  ASSERT_TRUE(saver->StartChunk("r"));
  EXPECT_EQ(saver->LoadObjectRef(), loaded[0].Get());
  EXPECT_EQ(static_cast<Node*>(loaded[0].Get())->m_label, "x");

  testing::internal::CaptureStdout();
  auto wrong = Reader("<Base><SharedClasses><Item>k<__ClassTypeID>999</__ClassTypeID></Item></SharedClasses></Base>");
  EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("Wrong data type"));
}

TEST(XMLChunkSaver, UnregisteredObjectsAreNotSaved)
{
  ObjectHolder<Unregistered> object(new Unregistered);
  testing::internal::CaptureStdout();
  std::string document = Written([&](IXmlSaver& saver) {
    saver.StartChunk("ref");
    EXPECT_FALSE(saver.SaveObjectRef(object.Get()));
    saver.FinishChunk();
  });
  EXPECT_THAT(testing::internal::GetCapturedStdout(),
              HasSubstr("trying to save unregistered object \"(anonymous namespace)::Unregistered\""));
  EXPECT_THAT(document, testing::Not(HasSubstr("SharedClasses")));
}

TEST(XMLChunkSaver, FileReferencesResolveAgainstTheFolderStack)
{
  auto saver = Reader("<Base>"
                      "<a href='/data/x.dds' /><b href='\\data\\y.dds' /><c href='z.dds' />"
                      "<d href='../up/./w.dds' /><e href='' /><f hrefvar='skin' href='/fallback' />"
                      "<g other='as\\is' /></Base>",
                      "C:\\game\\docs\\doc.xdb");
  EXPECT_EQ(saver->GetDocumentPath(), "C:/game/docs/doc.xdb");
  CXMLChunkSaver::VariableList variables{{"skin", "skins/red.dds"}};
  struct Case {
    const char* chunk;
    const char* name;
    const char* path;
  } cases[] = {
      {"a", "href", "data/x.dds"},           {"b", "href", "data/y.dds"},
      {"c", "href", "C:/game/docs/z.dds"},   {"d", "href", "C:/game/up/w.dds"},
      {"e", "href", ""},                     {"f", "href", "skins/red.dds"},
      {"g", "other", "as\\is"},
  };
  saver->SetHrefVariables(&variables);
  for (const Case& c : cases) {
    ASSERT_TRUE(saver->StartChunk(c.chunk));
    std::string path = "unchanged";
    EXPECT_TRUE(saver->FileRefAttribute(c.name, path));
    EXPECT_EQ(path, c.path) << c.chunk;
    saver->FinishChunk();
  }

  saver->PushFolder("D:\\other");
  ASSERT_TRUE(saver->StartChunk("c"));
  std::string path;
  saver->FileRefAttribute("href", path);
  EXPECT_EQ(path, "D:/other/z.dds");
  saver->FreezeFolders(true);
  saver->PopFolder();
  saver->FileRefAttribute("href", path);
  EXPECT_EQ(path, "D:/other/z.dds");
  saver->FreezeFolders(false);
  saver->PopFolder();
  saver->PopFolder();
  testing::internal::CaptureStdout();
  saver->PopFolder();
  EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("Poping from empty stack!"));
  saver->FinishChunk();

  std::string written = Written([](IXmlSaver& writer) {
    std::string path = "data/x.dds";
    writer.FileRefAttribute("href", path);
    writer.FileRefAttribute("src", path);
  });
  EXPECT_THAT(written, HasSubstr("<Base href=\"/data/x.dds\" src=\"data/x.dds\" />"));
}

TEST(XMLChunkSaver, VariableStack)
{
  auto saver = Reader("<Base/>");
  std::string value = "unchanged";
  EXPECT_FALSE(saver->SetVariable("a", "1"));
  saver->PushVariables();
  EXPECT_TRUE(saver->SetVariable("a", "1"));
  saver->PushVariables();
  EXPECT_FALSE(saver->GetVariable("a", value));  // only the top map is searched
  EXPECT_TRUE(saver->SetVariable("a", "2"));
  EXPECT_TRUE(saver->GetVariable("a", value));
  EXPECT_EQ(value, "2");
  saver->PopVariables();
  EXPECT_TRUE(saver->GetVariable("a", value));
  EXPECT_EQ(value, "1");
}

TEST(XMLChunkSaver, WrittenDocumentsAreWellFormedForXmllint)
{
  RegisterNode();
  ObjectHolder<Node> node(new Node);
  node->m_label = "a \"quoted\" & <marked> 'label'";
  Graph graph{{node.Get(), nullptr}, {}};
  AllValues values;
  const std::string documents[] = {Xml::WriteDocument(values), Xml::WriteDocument(graph)};
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "kr_xml_wellformed.xdb";
  for (const std::string& document : documents) {
    std::ofstream(file, std::ios::binary) << document;
    EXPECT_EQ(std::system(("xmllint --noout " + file.string()).c_str()), 0) << document;
  }
  std::filesystem::remove(file);
}

TEST(XMLChunkSaver, RefusesWhatItCannotUse)
{
  testing::internal::CaptureStdout();
  CXMLChunkSaver nothing(nullptr, CXMLChunkSaver::kReading, {});
  EXPECT_FALSE(nothing.IsOpen());
  EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("Can't initialize saver from empty stream"));

  EXPECT_FALSE(CreateSaver(nullptr, CXMLChunkSaver::kWriting));
  EXPECT_FALSE(CreateSaver(StreamOf(""), CXMLChunkSaver::kReading));

  for (const char* document : {"plain text", "<a><b></a>", "<?xml version='1.0'?>"}) {
    testing::internal::CaptureStdout();
    EXPECT_FALSE(CreateSaver(StreamOf(document), CXMLChunkSaver::kReading)) << document;
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("XMLChunkSaver:")) << document;
  }
  testing::internal::CaptureStdout();
  EXPECT_FALSE(CreateSaver(StreamOf("<a><b></a>"), CXMLChunkSaver::kReading));
  EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("Can't find root node"));
}

TEST(XMLChunkSaver, ReadOnlyStreamsAreNotWritten)
{
  std::filesystem::path file = std::filesystem::temp_directory_path() / "kr_xml_readonly.xdb";
  std::ofstream(file) << "old";
  Strong<CDataStream> stream(new CFileStream(file, false));
  testing::internal::CaptureStdout();
  EXPECT_FALSE(CreateSaver(stream, CXMLChunkSaver::kWriting));
  EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("Read only stream passed"));
  std::filesystem::remove(file);
}

TEST(XMLChunkSaver, WritesOnReleaseOfTheLastHolder)
{
  Strong<CDataStream> stream(new CMemoryStream());
  {
    ObjectHolder<CXMLChunkSaver> saver = CreateSaver(stream, CXMLChunkSaver::kWriting);
    ASSERT_TRUE(saver);
    std::string text = "t";
    Xml::Field(*saver, "x", text);
    EXPECT_EQ(stream->GetSize(), 0u);
  }
  EXPECT_EQ(std::string(stream->GetBuffer(), stream->GetSize()),
            "<?xml version=\"1.0\" ?>\r\n<Base>\r\n\t<x>t</x>\r\n</Base>\r\n");
}

}  // namespace
