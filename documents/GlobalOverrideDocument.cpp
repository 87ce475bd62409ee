#include "documents/GlobalOverrideDocument.h"

#include "xml/XmlDocument.h"
#include "xml/XmlFields.h"

namespace GOverride {

void ItemValue::Serialize(IXmlSaver& saver)
{
  Xml::Field(saver, "max_percent", m_maxPercent);
  Xml::Field(saver, "value", m_value);
}

void Item::Serialize(IXmlSaver& saver)
{
  Xml::Field(saver, "name", m_name);
  Xml::Field(saver, "type", m_type);
  Xml::Field(saver, "values", m_values);
}

void OverrideDocument::Serialize(IXmlSaver& saver)
{
  Xml::Field(saver, "version", m_version);
  Xml::Field(saver, "settings", m_settings);
  Xml::Field(saver, "hard_settings", m_hardSettings);
  Xml::Field(saver, "soft_settings", m_softSettings);
}

bool OverrideDocument::Read(std::string_view bytes)
{
  *this = {};
  if (!Xml::ReadDocument(bytes, *this))
    return false;
  if (m_version != kVersion) {
    m_settings.clear();
    m_hardSettings.clear();
    m_softSettings.clear();
  }
  return true;
}

}  // namespace GOverride
