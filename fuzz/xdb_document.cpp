// The xdb reader and the serialiser on arbitrary bytes: the four document types, the multi-patch text form,
// the shared-object section and a walk over every node with every value operation. Besides memory errors
// it checks that whatever the writer prints reads back, and reads back as the same document unless the
// writer copied a character reference through (which the reader then decodes, by design).
#include "documents/GlobalOverrideDocument.h"
#include "documents/MultiPatch.h"
#include "documents/PatchServerDocuments.h"
#include "xml/ObjectFactory.h"
#include "xml/XMLChunkSaver.h"
#include "xml/XmlDocument.h"
#include "xml/XmlFields.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

// A shared object that refers to another one, so references inside the shared section are exercised.
struct FuzzResource final : CXmlResource {
  std::string m_text;
  int64_t m_number = 0;
  CXmlResource* m_other = nullptr;  // not held: references may form cycles
  int GetTypeId() const override { return 1; }
  void Serialize(IXmlSaver& saver) override
  {
    Xml::Field(saver, "text", m_text);
    Xml::Field(saver, "number", m_number);
    if (saver.StartChunk("other")) {
      m_other = saver.LoadObjectRef();
      saver.FinishChunk();
    }
  }
};

const bool g_registered = ObjectFactory::Register<FuzzResource>(1, "FuzzResource");

// Every value operation on the current element and its attributes, then the same on each child.
void Walk(IXmlSaver& saver, int depth)
{
  Guid guid;
  bool flag = false;
  float single = 0;
  double number = 0;
  int64_t wide = 0;
  int32_t narrow = 0;
  uint8_t bytes[8];
  std::string text;
  saver.GuidChunk(nullptr, guid);
  saver.BoolChunk(nullptr, flag);
  saver.FloatChunk(nullptr, single);
  saver.DoubleChunk(nullptr, number);
  saver.Int64Chunk(nullptr, wide);
  saver.IntChunk("Item", narrow);
  saver.BinaryChunk(nullptr, bytes, sizeof bytes);
  saver.StringChunk(text);
  saver.StringAttribute("a", text);
  saver.FileRefAttribute("href", text);
  saver.DoubleAttribute("d", number);
  saver.FloatAttribute("f", single);
  saver.IntAttribute("i", narrow);
  saver.BoolAttribute("b", flag);
  saver.LoadObjectRef();
  if (depth >= 64)
    return;
  const int count = saver.CountChunks();
  for (int index = 0; index < count; ++index) {
    std::string name;
    saver.GetChunkInfo(index, name, text);
    if (saver.StartChunk(name.c_str())) {
      saver.FinishChunk();
    }
    if (saver.StartChunk(nullptr, index + 1)) {
      Walk(saver, depth + 1);
      saver.FinishChunk();
    }
  }
}

template <class Document>
void CheckRoundTrip(std::string_view bytes)
{
  Document read{};
  if (!Xml::ReadDocument(bytes, read))
    return;
  const std::string written = Xml::WriteDocument(read);
  Document again{};
  if (!Xml::ReadDocument(written, again))
    __builtin_trap();  // the writer printed something its own reader refuses
  if (written.find("&#x") == std::string::npos && !(again == read))
    __builtin_trap();
}

void CheckMultiPatch(std::string_view bytes)
{
  Strong<MultiPatch> read = MultiPatch::Read(bytes);
  if (!read)
    return;
  const std::string written = read->Write();
  Strong<MultiPatch> again = MultiPatch::Read(written);
  if (!again)
    __builtin_trap();
  // A single empty patch file is written as an empty "patchFile", which reads as no file at all.
  const bool lonelyEmptyFile = std::any_of(read->m_patches.begin(), read->m_patches.end(), [](auto& entry) {
    return entry.m_patchFiles.size() == 1 && entry.m_patchFiles[0].empty();
  });
  if (written.find("&#x") == std::string::npos && !lonelyEmptyFile && again->m_patches != read->m_patches)
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  // The saver's diagnostics would flood the fuzzer's output.
  std::freopen("/dev/null", "w", stdout);
  return g_registered ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckRoundTrip<CurrentVersion>(bytes);
  CheckRoundTrip<PatchesTree>(bytes);
  CheckRoundTrip<GOverride::OverrideDocument>(bytes);
  CheckMultiPatch(bytes);
  Xml::ReadDocument(bytes, [](IXmlSaver& saver) { Walk(saver, 0); }, "C:\\game\\bin\\doc.xdb");
  return 0;
}
