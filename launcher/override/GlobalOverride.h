#pragma once
// A downloaded global override document applied to the user settings file:
// - `hard_settings` are applied on every start;
// - `settings` are applied once per document (the document's Adler-32 is remembered in
//   "override_hash_addler"), each value entry reaching the starts whose rollout percentage, drawn once
//   per start from 0 to 100, is at most the entry's `max_percent`;
// - `soft_settings` are applied once per item (the items' Adler-32 values are remembered in
//   "soft_hash_addler"), so the user may change them afterwards.
// A name the launcher does not define is created in the user settings group from "name = value" lines.
//
// Main thread only (changes registry variables and saves the user settings file).

#include "basic/RefCounter.h"
#include "documents/GlobalOverrideDocument.h"

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace GOverride {

class IGlobalOverride : public RefCounter {
public:
  // Applies the document; true when at least one item was applied (whether or not it changed a value),
  // and true for a document without items.
  virtual bool Apply() = 0;
};

class GlobalOverride : public IGlobalOverride {
public:
  // The parsed document; empty when the bytes hold no document.
  static Strong<GlobalOverride> Create(std::string_view bytes);

  bool Apply() override;

  // Adler-32 (initial value 1) of the document's bytes.
  uint32_t GetChecksum() const { return m_checksum; }

protected:
  // The generator is seeded with the clock, as a new start would have it.
  GlobalOverride();

  // Parses `bytes` and takes their checksum; false when they hold no document.
  bool Read(std::string_view bytes);
  // The start's rollout percentage: uniform from 0 to 100 inclusive.
  virtual int32_t DrawRolloutPercentage();

private:
  // Applies the first value entry the rollout reaches when the setting's type matches the item's; a name
  // nobody defined gets every entry as a settings line, the last one winning.
  void ApplyItem(const Item& item);
  // Applies the soft items not applied before and remembers all current ones.
  bool ApplySoftItems();

  std::mt19937 m_generator;
  uint32_t m_checksum = 0;
  OverrideDocument m_document;
  int32_t m_rolloutPercentage = 0;  // 0 until drawn, so hard settings take their first entry
};

}  // namespace GOverride
