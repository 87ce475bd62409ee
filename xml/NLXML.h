#pragma once
// NLXML: the document model the serialiser writes, and its printer.
//
// The printed form is fixed because other programs and older launchers read it: "\r\n" line ends, one tab
// per nesting level, " />" for empty elements, attribute values in double quotes (single quotes when the
// value holds a double quote), and the five XML entities for "&", "<", ">", '"' and "'". A two-digit
// character reference ("&#x41;") in a text is copied through, since the reader turns it back into its byte.
//
// Not thread-safe: a document and its printer belong to one thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace NLXML {

// Receives the printed document in pieces; returning false stops the hand-off (later pieces are dropped).
using OutputSink = std::function<bool(std::string_view piece)>;

// Buffers printed text and hands it on whenever more than kPieceSize bytes are buffered, and at the end.
class CXMLPrinter {
public:
  static constexpr size_t kPieceSize = 1024;

  explicit CXMLPrinter(OutputSink sink);

  void Append(std::string_view text);
  // Appends text or an attribute value with the entities replaced (see the header comment).
  void AppendEscaped(std::string_view text);
  void AppendIndent(int depth);
  void AppendLineEnd();

  // Hands on what is left; true when the sink took every piece.
  bool Finish();

private:
  void HandOnWhenFull();
  bool HandOn();

  OutputSink m_sink;
  std::string m_buffer;
  bool m_sinkOk = true;
};

struct CXMLAttribute {
  std::string name;
  std::string value;
};

class CXMLNode {
public:
  virtual ~CXMLNode() = default;
  // Prints the node with its own indentation, without the line end that follows it.
  virtual void Print(CXMLPrinter& printer, int depth) const = 0;
};

// "<?xml version="1.0" ?>": each present field as name="value" followed by a blank.
class CXMLDeclaration final : public CXMLNode {
public:
  std::optional<std::string> m_version;
  std::optional<std::string> m_encoding;
  std::optional<std::string> m_standalone;

  void Print(CXMLPrinter& printer, int depth) const override;
};

// A node with ordered children.
class CXMLMultiNode : public CXMLNode {
public:
  template <class Node>
  Node* Append(std::unique_ptr<Node> node)
  {
    Node* raw = node.get();
    m_children.push_back(std::move(node));
    return raw;
  }
  const std::vector<std::unique_ptr<CXMLNode>>& Children() const { return m_children; }

protected:
  std::vector<std::unique_ptr<CXMLNode>> m_children;
};

class CXMLElement final : public CXMLMultiNode {
public:
  explicit CXMLElement(std::string name) : m_name(std::move(name)) {}

  const std::string& Name() const { return m_name; }
  const std::string& Text() const { return m_text; }
  void SetText(std::string text) { m_text = std::move(text); }
  const std::vector<CXMLAttribute>& Attributes() const { return m_attributes; }
  // Replaces the value of an attribute of that name, or appends a new attribute.
  void SetAttribute(std::string_view name, std::string value);
  CXMLElement* AppendElement(std::string name);

  void Print(CXMLPrinter& printer, int depth) const override;

private:
  std::string m_name;
  std::string m_text;
  std::vector<CXMLAttribute> m_attributes;
};

// The ordered top-level nodes: normally a declaration and one root element.
class CXMLDocument final : public CXMLMultiNode {
public:
  void Print(CXMLPrinter& printer, int depth) const override;
  // Prints the whole document into `sink`; true when the sink took all of it.
  bool Print(const OutputSink& sink) const;
};

}  // namespace NLXML
