#pragma once
// IXmlSaver: the interface every serialise routine walks its fields through. One routine serves both
// directions: the saver was opened either for reading (the routine's fields receive the document's values)
// or for writing (the fields become the document).
//
// Terms: a "chunk" is a child element of the current element; an "attribute" is an attribute of the
// current element. Every operation answers true when its chunk or attribute was found (reading) or made
// (writing). A missing chunk or attribute leaves the caller's value unchanged, so documents with fewer
// fields read cleanly; a routine skips the fields of a chunk whose StartChunk answered false, and calls
// FinishChunk exactly once for every StartChunk that answered true.
//
// Value chunks (Guid ... Int): with a name they enter and leave a chunk of that name around the value; with
// an index >= 1 they take the index-th item of a container (written as "Item"); with neither they act on
// the current element's text. Reading a named value takes the child element of that name, else (for names
// other than "Item"/"item") the attribute of that name; for "Item" also the child named "item".
//
// Text is UTF-8 in std::string. Numbers are written in the C locale whatever the process locale is.
// A saver is used by one thread.

#include <cstdint>
#include <string>

class CXmlResource;

struct Guid {
  uint32_t data1 = 0;
  uint16_t data2 = 0;
  uint16_t data3 = 0;
  uint8_t data4[8] = {};

  friend bool operator==(const Guid&, const Guid&) = default;
};

class IXmlSaver {
public:
  virtual ~IXmlSaver() = default;

  // Enters a chunk. Reading, index < 1: a null name stays at the current element (and still needs its
  // FinishChunk); otherwise the next child of that name. Reading, index >= 1: the index-th child (1-based)
  // whatever its name ("Wrong %dth item of container (%s)" when it is not named "Item"/"item"); a child
  // carrying the attribute "skiped" is not entered. Writing: appends a child named `name`, or "Item" when
  // index >= 1.
  virtual bool StartChunk(const char* name, int index = 0) = 0;
  // Returns to the element that was current before the matching StartChunk.
  virtual void FinishChunk() = 0;

  // "%.8X-%.4X-%.4X-%.2X%.2X-%.2X%.2X%.2X%.2X%.2X%.2X".
  virtual bool GuidChunk(const char* name, Guid& value, int index = 0) = 0;
  // Written "true"/"false"; read as true when the text begins with "1", "T" or "t".
  virtual bool BoolChunk(const char* name, bool& value, int index = 0) = 0;
  virtual bool FloatChunk(const char* name, float& value, int index = 0) = 0;    // "%g"
  virtual bool DoubleChunk(const char* name, double& value, int index = 0) = 0;  // "%g"
  virtual bool Int64Chunk(const char* name, int64_t& value, int index = 0) = 0;  // decimal, full range
  virtual bool IntChunk(const char* name, int32_t& value, int index = 0) = 0;    // "%d"
  // Lower-case hexadecimal, two digits per byte. Reading text of another length than 2 * length reports
  // "Wrong bin chunk size"; empty text reads as zero bytes. A length of 0 reports "Wrong size passed".
  virtual bool BinaryChunk(const char* name, void* bytes, int length, int index = 0) = 0;

  // The text of the current element.
  virtual bool StringChunk(std::string& value) = 0;

  // The key of a shared object (CXmlResource whose class is registered with ObjectFactory) as the current
  // element's text; the object itself is written once, in the document's "SharedClasses" section. Writing
  // only; a null object writes the null key.
  virtual bool SaveObjectRef(CXmlResource* object) = 0;
  // Reading only: the shared object whose key is the current element's text, or null (null key, unknown
  // key). The saver keeps the object alive while it lives; hold it to keep it longer.
  virtual CXmlResource* LoadObjectRef() = 0;

  // Reading: the number of children of the current element.
  virtual int CountChunks() = 0;
  // Reading: name and text of the index-th child (0-based).
  virtual bool GetChunkInfo(int index, std::string& name, std::string& text) = 0;

  virtual bool IsReading() const = 0;

  // Writing: the current chunk is a container, even when no item follows. Savers whose values are typed
  // (JSON) need it for an empty list; XML has nothing to mark.
  virtual void MarkContainer() {}

  // File references resolve against the top of a folder stack. SetDocumentPath turns backslashes into
  // slashes and makes the document's folder the only entry. While frozen, the three folder operations do
  // nothing. Popping an empty stack reports "Poping from empty stack!".
  virtual void SetDocumentPath(const std::string& path) = 0;
  virtual void PushFolder(const std::string& folder) = 0;
  virtual void PopFolder() = 0;
  virtual void FreezeFolders(bool frozen) = 0;
  virtual const std::string& GetDocumentPath() const = 0;

  virtual bool StringAttribute(const char* name, std::string& value) = 0;
  // Writing "href" gives "/" + path. Reading "href": the caller's variable named by an "hrefvar" attribute
  // when there is one; else the href value, a leading slash or backslash meaning "from the root of the
  // file system" (the separator is dropped) and any other value being relative to the top folder; the
  // result is normalised. Other names read and write the value as it stands.
  virtual bool FileRefAttribute(const char* name, std::string& path) = 0;
  virtual bool DoubleAttribute(const char* name, double& value) = 0;  // "%g"
  virtual bool FloatAttribute(const char* name, float& value) = 0;    // "%g"
  virtual bool IntAttribute(const char* name, int32_t& value) = 0;    // "%d"
  // Written "true"/"false"; read as true when the value begins with "1", "T" or "t".
  virtual bool BoolAttribute(const char* name, bool& value) = 0;

  // A stack of string-variable maps; Set and Get act on the top map (false when the stack is empty or, for
  // Get, the name is unknown).
  virtual void PushVariables() = 0;
  virtual bool SetVariable(const std::string& name, const std::string& value) = 0;
  virtual bool GetVariable(const std::string& name, std::string& value) = 0;
  virtual void PopVariables() = 0;
};

namespace Xml {

// A type with a serialise routine.
template <class T>
concept Serializable = requires(T& object, IXmlSaver& saver) { object.Serialize(saver); };

}  // namespace Xml
