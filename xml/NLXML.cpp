#include "xml/NLXML.h"

#include <cctype>

namespace NLXML {
namespace {

bool IsHexDigit(char c)
{
  return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

int HexValue(char c)
{
  return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

// "&#xHH;" naming a character XML allows: the reader turns exactly this form back into its byte, so it is
// copied through; anything else starting with "&" is escaped.
bool IsCopiedCharacterReference(std::string_view text)
{
  if (text.size() < 6 || text.substr(0, 3) != "&#x" || !IsHexDigit(text[3]) || !IsHexDigit(text[4]) ||
      text[5] != ';')
    return false;
  int value = HexValue(text[3]) * 16 + HexValue(text[4]);
  return value >= 0x20 || value == '\t' || value == '\n' || value == '\r';
}

}  // namespace

CXMLPrinter::CXMLPrinter(OutputSink sink) : m_sink(std::move(sink))
{
  m_buffer.reserve(2 * kPieceSize);
}

void CXMLPrinter::Append(std::string_view text)
{
  m_buffer.append(text);
  HandOnWhenFull();
}

void CXMLPrinter::AppendEscaped(std::string_view text)
{
  size_t plain = 0;  // start of the run not yet appended
  for (size_t i = 0; i < text.size(); ++i) {
    const char* entity = nullptr;
    switch (text[i]) {
    case '&':
      if (IsCopiedCharacterReference(text.substr(i))) {
        i += 5;
        continue;
      }
      entity = "&amp;";
      break;
    case '<': entity = "&lt;"; break;
    case '>': entity = "&gt;"; break;
    case '"': entity = "&quot;"; break;
    case '\'': entity = "&apos;"; break;
    default: continue;
    }
    m_buffer.append(text.substr(plain, i - plain));
    m_buffer.append(entity);
    plain = i + 1;
    HandOnWhenFull();
  }
  m_buffer.append(text.substr(plain));
  HandOnWhenFull();
}

void CXMLPrinter::AppendIndent(int depth)
{
  m_buffer.append(size_t(depth > 0 ? depth : 0), '\t');
  HandOnWhenFull();
}

void CXMLPrinter::AppendLineEnd()
{
  Append("\r\n");
}

bool CXMLPrinter::Finish()
{
  if (!m_buffer.empty())
    HandOn();
  return m_sinkOk;
}

void CXMLPrinter::HandOnWhenFull()
{
  if (m_buffer.size() > kPieceSize)
    HandOn();
}

bool CXMLPrinter::HandOn()
{
  if (m_sinkOk)
    m_sinkOk = m_sink(m_buffer);
  m_buffer.clear();
  return m_sinkOk;
}

void CXMLDeclaration::Print(CXMLPrinter& printer, int depth) const
{
  printer.AppendIndent(depth);
  printer.Append("<?xml ");
  auto field = [&](const char* name, const std::optional<std::string>& value) {
    if (!value)
      return;
    printer.Append(name);
    printer.Append("=\"");
    printer.AppendEscaped(*value);
    printer.Append("\" ");
  };
  field("version", m_version);
  field("encoding", m_encoding);
  field("standalone", m_standalone);
  printer.Append("?>");
}

void CXMLElement::SetAttribute(std::string_view name, std::string value)
{
  for (CXMLAttribute& attribute : m_attributes) {
    if (attribute.name == name) {
      attribute.value = std::move(value);
      return;
    }
  }
  m_attributes.push_back({std::string(name), std::move(value)});
}

CXMLElement* CXMLElement::AppendElement(std::string name)
{
  return Append(std::make_unique<CXMLElement>(std::move(name)));
}

void CXMLElement::Print(CXMLPrinter& printer, int depth) const
{
  printer.AppendIndent(depth);
  printer.Append("<");
  printer.Append(m_name);
  for (const CXMLAttribute& attribute : m_attributes) {
    const char* quote = attribute.value.find('"') == std::string::npos ? "\"" : "'";
    printer.Append(" ");
    printer.Append(attribute.name);
    printer.Append("=");
    printer.Append(quote);
    printer.AppendEscaped(attribute.value);
    printer.Append(quote);
  }
  if (m_children.empty()) {
    if (m_text.empty()) {
      printer.Append(" />");
      return;
    }
    printer.Append(">");
    printer.AppendEscaped(m_text);
  } else {
    printer.Append(">");
    printer.AppendLineEnd();
    if (!m_text.empty()) {
      printer.AppendIndent(depth + 1);
      printer.AppendEscaped(m_text);
      printer.AppendLineEnd();
    }
    for (const auto& child : m_children) {
      child->Print(printer, depth + 1);
      printer.AppendLineEnd();
    }
    printer.AppendIndent(depth);
  }
  printer.Append("</");
  printer.Append(m_name);
  printer.Append(">");
}

void CXMLDocument::Print(CXMLPrinter& printer, int depth) const
{
  for (const auto& node : m_children) {
    node->Print(printer, depth);
    printer.AppendLineEnd();
  }
}

bool CXMLDocument::Print(const OutputSink& sink) const
{
  CXMLPrinter printer(sink);
  Print(printer, 0);
  return printer.Finish();
}

}  // namespace NLXML
