#pragma once
// The global override document ("GlobalCFG.xdb" on the patch server): settings the publisher forces on
// every installation (`hard_settings`), rolls out once per document (`settings`) and pushes once per item
// (`soft_settings`). Only the data and its serialise routine live here; applying it is the launcher's
// global override flow.
//
// Plain data: any thread, one at a time per object.

#include "xml/IXmlSaver.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace GOverride {

// One candidate value of an item: used when the start's rollout percentage is at most `max_percent`.
struct ItemValue {
  int32_t m_maxPercent = 100;
  std::string m_value;

  void Serialize(IXmlSaver& saver);
  friend bool operator==(const ItemValue&, const ItemValue&) = default;
};

struct Item {
  enum Type : int32_t { kNumber = 1, kText = 2 };  // other values are kept as they are

  std::string m_name;  // a configuration key
  int32_t m_type = 0;
  std::vector<ItemValue> m_values;

  void Serialize(IXmlSaver& saver);
  friend bool operator==(const Item&, const Item&) = default;
};

struct OverrideDocument {
  // The only version the launcher applies.
  static constexpr std::string_view kVersion = "1.0";

  std::string m_version;
  std::vector<Item> m_settings;
  std::vector<Item> m_hardSettings;
  std::vector<Item> m_softSettings;

  void Serialize(IXmlSaver& saver);
  friend bool operator==(const OverrideDocument&, const OverrideDocument&) = default;

  // Reads the document as the launcher uses it: a version other than kVersion leaves all three lists
  // empty. False when the bytes hold no document.
  bool Read(std::string_view bytes);
};

}  // namespace GOverride
