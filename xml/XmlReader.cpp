#include "xml/XmlReader.h"

#include "basic/Report.h"

#include <cctype>
#include <cstring>

namespace NXml {
namespace {

bool IsSpace(char c)
{
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsNameChar(char c)
{
  return !IsSpace(c) && !std::strchr("/>=<\"'&", c);
}

bool IsHexDigit(char c)
{
  return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

int HexValue(char c)
{
  return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

void AppendDecoded(std::string& out, std::string_view raw)
{
  static constexpr struct {
    std::string_view entity;
    char character;
  } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};

  size_t plain = 0;
  for (size_t i = raw.find('&'); i != std::string_view::npos; i = raw.find('&', i)) {
    std::string_view rest = raw.substr(i);
    char decoded = 0;
    size_t length = 0;
    for (const auto& e : kEntities) {
      if (rest.substr(0, e.entity.size()) == e.entity) {
        decoded = e.character;
        length = e.entity.size();
        break;
      }
    }
    if (!length && rest.size() >= 6 && rest.substr(0, 3) == "&#x" && IsHexDigit(rest[3]) && IsHexDigit(rest[4]) &&
        rest[5] == ';') {
      decoded = char(HexValue(rest[3]) * 16 + HexValue(rest[4]));
      length = 6;
    }
    if (!length) {
      ++i;
      continue;
    }
    out.append(raw.substr(plain, i - plain));
    out.push_back(decoded);
    i += length;
    plain = i;
  }
  out.append(raw.substr(plain));
}

std::string_view TrimSpace(std::string_view text)
{
  while (!text.empty() && IsSpace(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back()))
    text.remove_suffix(1);
  return text;
}

}  // namespace

XmlNode* XmlNode::FindChild(std::string_view name)
{
  const size_t count = m_children.size();
  for (size_t step = 0; step < count; ++step) {
    size_t index = (m_childCursor + step) % count;
    if (m_children[index]->m_name == name) {
      m_childCursor = uint32_t(index + 1);
      return m_children[index];
    }
  }
  return nullptr;
}

const XmlAttribute* XmlNode::FindAttribute(std::string_view name)
{
  const size_t count = m_attributes.size();
  for (size_t step = 0; step < count; ++step) {
    size_t index = (m_attributeCursor + step) % count;
    if (m_attributes[index].name == name) {
      m_attributeCursor = uint32_t(index + 1);
      return &m_attributes[index];
    }
  }
  return nullptr;
}

bool CXmlReader::Parse(std::string_view document)
{
  m_document.assign(document);
  m_nodes.clear();
  m_root = nullptr;

  size_t position = 0;
  if (!ParseProlog(position))
    return false;

  bool closed = false;
  XmlNode* root = ParseStartTag(position, closed);
  if (!root)
    return false;
  if (!closed) {
    std::vector<OpenElement> open;
    open.push_back({root, {}});
    while (!open.empty()) {
      if (!ParseContent(position, open))
        return false;
    }
  }
  m_root = root;
  return true;
}

bool CXmlReader::ParseProlog(size_t& position)
{
  for (;;) {
    position = m_document.find('<', position);
    if (position == std::string::npos)
      return Fail(m_document.size(), "no element");
    std::string_view rest = std::string_view(m_document).substr(position);
    if (rest.starts_with("<?")) {
      if (!SkipPast(position, "<?", "?>", "declaration"))
        return false;
    } else if (rest.starts_with("<!--")) {
      if (!SkipPast(position, "<!--", "-->", "comment"))
        return false;
    } else if (rest.starts_with("<!")) {
      if (!SkipPast(position, "<!", ">", "document type"))
        return false;
    } else {
      ++position;
      return true;
    }
  }
}

XmlNode* CXmlReader::ParseStartTag(size_t& position, bool& closed)
{
  const std::string_view text(m_document);
  auto name = [&]() {
    size_t begin = position;
    while (position < text.size() && IsNameChar(text[position]))
      ++position;
    return text.substr(begin, position - begin);
  };
  auto skipSpace = [&]() {
    while (position < text.size() && IsSpace(text[position]))
      ++position;
  };

  XmlNode& node = m_nodes.emplace_back();
  node.m_name = name();
  if (node.m_name.empty()) {
    Fail(position, "element without a name");
    return nullptr;
  }
  for (;;) {
    skipSpace();
    if (position >= text.size()) {
      Fail(position, "unfinished start tag");
      return nullptr;
    }
    if (text[position] == '>') {
      ++position;
      closed = false;
      return &node;
    }
    if (text.substr(position, 2) == "/>") {
      position += 2;
      closed = true;
      return &node;
    }
    std::string_view attributeName = name();
    if (attributeName.empty()) {
      Fail(position, "unexpected character in start tag");
      return nullptr;
    }
    skipSpace();
    if (position >= text.size() || text[position] != '=') {
      Fail(position, "attribute without a value");
      return nullptr;
    }
    ++position;
    skipSpace();
    if (position >= text.size() || (text[position] != '"' && text[position] != '\'')) {
      Fail(position, "attribute value without quotes");
      return nullptr;
    }
    size_t valueEnd = text.find(text[position], position + 1);
    if (valueEnd == std::string_view::npos) {
      Fail(position, "unfinished attribute value");
      return nullptr;
    }
    XmlAttribute& attribute = node.m_attributes.emplace_back();
    attribute.name = attributeName;
    AppendDecoded(attribute.value, text.substr(position + 1, valueEnd - position - 1));
    position = valueEnd + 1;
  }
}

bool CXmlReader::ParseContent(size_t& position, std::vector<OpenElement>& open)
{
  const std::string_view text(m_document);
  size_t tag = text.find('<', position);
  if (tag == std::string_view::npos)
    return Fail(text.size(), "element not closed");
  if (tag > position)
    open.back().runs.push_back({position, tag, false});
  position = tag;

  std::string_view rest = text.substr(tag);
  if (rest.starts_with("</")) {
    position += 2;
    return ParseEndTag(position, open);
  }
  if (rest.starts_with("<!--"))
    return SkipPast(position, "<!--", "-->", "comment");
  if (rest.starts_with("<![CDATA[")) {
    size_t begin = position + 9;
    if (!SkipPast(position, "<![CDATA[", "]]>", "CDATA section"))
      return false;
    open.back().runs.push_back({begin, position - 3, true});
    return true;
  }
  if (rest.starts_with("<?"))
    return SkipPast(position, "<?", "?>", "processing instruction");
  if (rest.starts_with("<!"))
    return Fail(position, "markup declaration inside an element");

  ++position;
  bool closed = false;
  XmlNode* child = ParseStartTag(position, closed);
  if (!child)
    return false;
  open.back().node->m_children.push_back(child);
  if (!closed)
    open.push_back({child, {}});
  return true;
}

bool CXmlReader::ParseEndTag(size_t& position, std::vector<OpenElement>& open)
{
  const std::string_view text(m_document);
  size_t begin = position;
  while (position < text.size() && IsNameChar(text[position]))
    ++position;
  std::string_view name = text.substr(begin, position - begin);
  while (position < text.size() && IsSpace(text[position]))
    ++position;
  if (position >= text.size() || text[position] != '>')
    return Fail(position, "unfinished end tag");
  ++position;
  OpenElement& element = open.back();
  if (name != element.node->m_name)
    return Fail(begin, "end tag does not match the open element");
  FinishText(element);
  open.pop_back();
  return true;
}

void CXmlReader::FinishText(OpenElement& element)
{
  const bool layout = !element.node->m_children.empty();
  const std::string_view text(m_document);
  std::string& out = element.node->m_text;
  for (const TextRun& run : element.runs) {
    std::string_view raw = text.substr(run.begin, run.end - run.begin);
    if (run.verbatim)
      out.append(raw);
    else
      AppendDecoded(out, layout ? TrimSpace(raw) : raw);
  }
}

bool CXmlReader::SkipPast(size_t& position, std::string_view opener, std::string_view terminator,
                          const char* what)
{
  size_t end = m_document.find(terminator, position + opener.size());
  if (end == std::string::npos) {
    KR_REPORT("Bad XML at byte %zu: unfinished %s", position, what);
    return false;
  }
  position = end + terminator.size();
  return true;
}

bool CXmlReader::Fail(size_t position, const char* reason)
{
  KR_REPORT("Bad XML at byte %zu: %s", position, reason);
  return false;
}

}  // namespace NXml
