#pragma once
// NXml::CXmlReader: the lightweight reader behind the serialiser. It parses a private copy of a document
// into a tree of nodes (name, text, ordered children, ordered attributes) and answers lookups by name
// with per-node search cursors, so that asking repeatedly for one name walks same-named children in order.
//
// Accepted input: anything before the first "<", then any number of declarations, processing
// instructions, comments and document-type lines, then one root element; what follows the root is ignored.
// Inside elements: attributes in single or double quotes, text, comments, processing instructions and
// CDATA sections. Text and values decode "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" and "&#x" with
// exactly two hexadecimal digits and ";" (one byte); any other "&" stays as it is.
// The text of an element with child elements is its character data with the white space around each
// run removed (that white space is the printer's layout); an element without children keeps its text
// exactly.
//
// The parser keeps no recursion and no memory beyond a constant factor of the input, whatever the input.
// Not thread-safe: the cursors change on lookup.

#include "basic/ObjectBase.h"

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace NXml {

struct XmlAttribute {
  std::string_view name;  // points into the reader's copy of the document
  std::string value;
};

class XmlNode {
public:
  std::string_view Name() const { return m_name; }
  const std::string& Text() const { return m_text; }
  const std::vector<XmlNode*>& Children() const { return m_children; }
  const std::vector<XmlAttribute>& Attributes() const { return m_attributes; }

  // Searches from the child (attribute) after the one found last, wrapping around once; null when none.
  XmlNode* FindChild(std::string_view name);
  const XmlAttribute* FindAttribute(std::string_view name);

private:
  friend class CXmlReader;

  std::string_view m_name;
  std::string m_text;
  std::vector<XmlNode*> m_children;
  std::vector<XmlAttribute> m_attributes;
  uint32_t m_childCursor = 0;
  uint32_t m_attributeCursor = 0;
};

class CXmlReader final : public CObjectBase {
public:
  // Parses a copy of `document`. False when it holds no well-formed root element; the reason and the
  // byte offset are reported.
  bool Parse(std::string_view document);
  // The root element after a successful Parse, else null.
  XmlNode* Root() const { return m_root; }

  // The reader is no registered class: it never appears in a document.
  int GetTypeId() const override { return 0; }

private:
  struct TextRun {
    size_t begin;
    size_t end;
    bool verbatim;  // CDATA: neither decoded nor trimmed
  };
  struct OpenElement {
    XmlNode* node;
    std::vector<TextRun> runs;
  };

  bool ParseProlog(size_t& position);
  // Parses the start tag at `position` (just after "<"); `closed` tells whether it ended with "/>".
  XmlNode* ParseStartTag(size_t& position, bool& closed);
  bool ParseContent(size_t& position, std::vector<OpenElement>& open);
  bool ParseEndTag(size_t& position, std::vector<OpenElement>& open);
  void FinishText(OpenElement& element);
  // Moves `position` from the start of `opener` to just after the next `terminator`.
  bool SkipPast(size_t& position, std::string_view opener, std::string_view terminator, const char* what);
  bool Fail(size_t position, const char* reason);

  std::string m_document;
  std::deque<XmlNode> m_nodes;  // stable addresses, flat destruction whatever the depth
  XmlNode* m_root = nullptr;
};

}  // namespace NXml
