#pragma once
// CXMLChunkSaver: the serialiser of the system (IXmlSaver over XML, the "xdb" format).
//
// Reading parses the whole document first (NXml::CXmlReader), creates the objects of its "SharedClasses"
// section, and then lets the serialise routines walk the root element, whatever its name. Writing builds
// an NLXML document with the root "Base" and prints it into the stream when the last holder releases the
// saver (or at WriteDocument): the objects referenced with SaveObjectRef follow the fields, in a
// "SharedClasses" section, in first-reference order.
//
// Reports (module XmlChunkSaver): "Can't initialize saver from empty stream", "Can't find root node",
// "Wrong data type", "Read only stream passed", "Unregistered object of type "%s"", "trying to save
// unregistered object "%s"", "Wrong %dth item of container (%s)", "Wrong size passed", "Wrong bin chunk
// size", "Poping from empty stack!".
//
// Threads: a saver is used by one thread; the class registry must be filled before.

#include "basic/ObjectBase.h"
#include "io/Streams.h"
#include "xml/IXmlSaver.h"
#include "xml/NLXML.h"
#include "xml/XmlReader.h"
#include "xml/XmlResource.h"

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CXMLChunkSaver final : public IXmlSaver, public CObjectBase {
public:
  enum Mode { kReading = 1, kWriting = 2 };
  static constexpr int kTypeId = 224;

  // Variables a caller supplies for "hrefvar" lookups of FileRefAttribute.
  using VariableList = std::unordered_map<std::string, std::string>;

  // Use CreateSaver. Reading: parses `stream`'s bytes; Writing: prints into `stream` on release. Either
  // way the saver is usable only when IsOpen().
  CXMLChunkSaver(const Strong<CDataStream>& stream, Mode mode, const std::string& documentPath);
  ~CXMLChunkSaver() override;

  bool IsOpen() const { return m_open; }

  // Writing: prints the document now instead of on release (once); true when the stream took all of it.
  bool WriteDocument();

  // Reading: every object created from the shared section, in document order.
  void GetLoadedObjects(std::vector<ObjectHolder<CXmlResource>>& objects) const;
  // Reading: the list "hrefvar" attributes are looked up in (not owned; may be null).
  void SetHrefVariables(const VariableList* variables) { m_hrefVariables = variables; }

  // CObjectBase
  int GetTypeId() const override { return kTypeId; }

  // IXmlSaver
  bool StartChunk(const char* name, int index = 0) override;
  void FinishChunk() override;
  bool GuidChunk(const char* name, Guid& value, int index = 0) override;
  bool BoolChunk(const char* name, bool& value, int index = 0) override;
  bool FloatChunk(const char* name, float& value, int index = 0) override;
  bool DoubleChunk(const char* name, double& value, int index = 0) override;
  bool Int64Chunk(const char* name, int64_t& value, int index = 0) override;
  bool IntChunk(const char* name, int32_t& value, int index = 0) override;
  bool BinaryChunk(const char* name, void* bytes, int length, int index = 0) override;
  bool StringChunk(std::string& value) override;
  bool SaveObjectRef(CXmlResource* object) override;
  CXmlResource* LoadObjectRef() override;
  int CountChunks() override;
  bool GetChunkInfo(int index, std::string& name, std::string& text) override;
  bool IsReading() const override { return m_mode == kReading; }
  void SetDocumentPath(const std::string& path) override;
  void PushFolder(const std::string& folder) override;
  void PopFolder() override;
  void FreezeFolders(bool frozen) override { m_foldersFrozen = frozen; }
  const std::string& GetDocumentPath() const override { return m_documentPath; }
  bool StringAttribute(const char* name, std::string& value) override;
  bool FileRefAttribute(const char* name, std::string& path) override;
  bool DoubleAttribute(const char* name, double& value) override;
  bool FloatAttribute(const char* name, float& value) override;
  bool IntAttribute(const char* name, int32_t& value) override;
  bool BoolAttribute(const char* name, bool& value) override;
  void PushVariables() override;
  bool SetVariable(const std::string& name, const std::string& value) override;
  bool GetVariable(const std::string& name, std::string& value) override;
  void PopVariables() override;

private:
  struct SharedObject {
    ObjectHolder<CXmlResource> object;
    NXml::XmlNode* item;
  };

  void OpenForReading(const CDataStream& stream);
  void ReadSharedClasses();
  void WriteSharedClasses();

  // One value of a value chunk: `read` parses a text into the value, `write` formats it.
  template <class Read, class Write>
  bool ValueChunk(const char* name, int index, Read&& read, Write&& write);
  template <class Number>
  bool NumberChunk(const char* name, Number& value, int index);
  // The text of a named value (child element, then attribute), or of the current element without a name.
  const std::string* FindValueText(const char* name);
  // One attribute value: `read` parses it, `write` formats it.
  template <class Read, class Write>
  bool ValueAttribute(const char* name, Read&& read, Write&& write);
  template <class Number>
  bool NumberAttribute(const char* name, Number& value);

  Mode m_mode;
  bool m_open = false;

  // Reading.
  ObjectHolder<NXml::CXmlReader> m_reader;
  NXml::XmlNode* m_currentNode = nullptr;
  std::vector<NXml::XmlNode*> m_nodeStack;
  std::map<std::string, SharedObject> m_loadedObjects;
  std::vector<ObjectHolder<CXmlResource>> m_loadedOrder;
  const VariableList* m_hrefVariables = nullptr;

  // Writing.
  NLXML::CXMLDocument m_document;
  NLXML::CXMLElement* m_root = nullptr;
  NLXML::CXMLElement* m_currentElement = nullptr;
  std::vector<NLXML::CXMLElement*> m_elementStack;
  Strong<CDataStream> m_output;
  bool m_written = false;
  std::unordered_map<const CXmlResource*, std::string> m_savedKeys;
  std::vector<ObjectHolder<CXmlResource>> m_savedObjects;  // first-reference order

  // Both.
  std::string m_documentPath;
  std::vector<std::string> m_folders;
  bool m_foldersFrozen = false;
  std::vector<std::unordered_map<std::string, std::string>> m_variables;
};

// A saver for `stream`: reading (kReading) needs a stream holding at least one byte and a document with
// a root element; writing (kWriting) needs a writable stream. Null otherwise.
ObjectHolder<CXMLChunkSaver> CreateSaver(const Strong<CDataStream>& stream, CXMLChunkSaver::Mode mode,
                                         const std::string& documentPath = {});
