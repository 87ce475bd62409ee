#include "launcher/override/GlobalOverride.h"

#include "config/ConfigKeys.h"
#include "config/GlobalRegistrator.h"
#include "basic/Report.h"
#include "nstl/StrProc.h"
#include "platform/MainLoop.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>

namespace GOverride {

namespace {

constexpr char kDocumentChecksumKey[] = "override_hash_addler";
constexpr char kSoftChecksumsKey[] = "soft_hash_addler";

uint32_t Adler32(std::string_view bytes)
{
  // zlib takes at most a uInt per call; documents are far smaller, but the loop costs nothing.
  uLong checksum = adler32(0L, Z_NULL, 0);
  while (!bytes.empty()) {
    const size_t piece = std::min<size_t>(bytes.size(), 1u << 30);
    checksum = adler32(checksum, reinterpret_cast<const Bytef*>(bytes.data()), uInt(piece));
    bytes.remove_prefix(piece);
  }
  return uint32_t(checksum);
}

uint32_t SoftItemChecksum(const Item& item)
{
  std::string text = item.m_name + ":";
  for (const ItemValue& entry : item.m_values)
    text += entry.m_value + ":" + std::to_string(entry.m_maxPercent) + ":";
  return Adler32(text);
}

std::vector<uint32_t> AppliedSoftChecksums()
{
  std::vector<uint32_t> checksums;
  for (const std::string& piece : StrProc::Split(GlobalRegistrator::Instance().GetValue(kSoftChecksumsKey).AsString(), ";")) {
    bool ok = false;
    const int64_t value = StrProc::ToInt64(piece, &ok);
    if (ok && value >= 0 && value <= int64_t(UINT32_MAX))
      checksums.push_back(uint32_t(value));
  }
  return checksums;
}

// A settings line made from the server's text must stay one assignment: a name with white space or '='
// would turn it into a command call, and a line break in either part would start another statement.
bool IsSingleAssignment(const std::string& name, const std::string& value)
{
  const auto isControl = [](char c) { return static_cast<unsigned char>(c) < 0x20; };
  const bool plainName = !name.empty() && std::none_of(name.begin(), name.end(), [&](char c) {
    return isControl(c) || c == ' ' || c == '=';
  });
  return plainName && std::none_of(value.begin(), value.end(), isControl);
}

}  // namespace

GlobalOverride::GlobalOverride() : m_generator(uint32_t(Platform::MonotonicMilliseconds())) {}

Strong<GlobalOverride> GlobalOverride::Create(std::string_view bytes)
{
  Strong<GlobalOverride> document(new GlobalOverride);
  if (!document->Read(bytes))
    return nullptr;
  return document;
}

bool GlobalOverride::Read(std::string_view bytes)
{
  m_checksum = Adler32(bytes);
  return m_document.Read(bytes);
}

int32_t GlobalOverride::DrawRolloutPercentage()
{
  return std::uniform_int_distribution<int32_t>(0, 100)(m_generator);
}

bool GlobalOverride::Apply()
{
  if (m_document.m_settings.empty() && m_document.m_hardSettings.empty() && m_document.m_softSettings.empty())
    return true;
  bool applied = false;
  for (const Item& item : m_document.m_hardSettings) {
    ApplyItem(item);
    applied = true;
  }
  m_rolloutPercentage = DrawRolloutPercentage();
  GlobalRegistrator& registry = GlobalRegistrator::Instance();
  if (registry.GetValue(kDocumentChecksumKey).AsInt64() != int64_t(m_checksum)) {
    registry.SetValue(kDocumentChecksumKey, GlobalValue(m_checksum));
    for (const Item& item : m_document.m_settings) {
      ApplyItem(item);
      applied = true;
    }
  }
  applied = ApplySoftItems() || applied;
  Config::UserSettings().Save();
  return applied;
}

bool GlobalOverride::ApplySoftItems()
{
  const std::vector<uint32_t> appliedBefore = AppliedSoftChecksums();
  bool applied = false;
  std::string current;
  for (const Item& item : m_document.m_softSettings) {
    const uint32_t checksum = SoftItemChecksum(item);
    if (std::find(appliedBefore.begin(), appliedBefore.end(), checksum) == appliedBefore.end()) {
      ApplyItem(item);
      applied = true;
    }
    current += std::to_string(checksum) + ";";
  }
  GlobalRegistrator::Instance().SetValue(kSoftChecksumsKey, GlobalValue(current));
  return applied;
}

void GlobalOverride::ApplyItem(const Item& item)
{
  GlobalRegistrator& registry = GlobalRegistrator::Instance();
  const GlobalValue value = registry.GetValue(item.m_name);
  std::string lines;
  for (const ItemValue& entry : item.m_values) {
    if (int32_t(value.GetType()) == item.m_type && entry.m_maxPercent >= m_rolloutPercentage) {
      if (item.m_type == Item::kNumber) {
        double number = 0;
        std::sscanf(entry.m_value.c_str(), "%lf", &number);
        registry.SetValue(item.m_name, GlobalValue(number));
      } else if (item.m_type == Item::kText) {
        registry.SetValue(item.m_name, GlobalValue(entry.m_value));
      } else {
        registry.SetValue(item.m_name, value);
      }
      break;
    }
    if (!value.IsEmpty())
      continue;
    if (!IsSingleAssignment(item.m_name, entry.m_value)) {
      KR_REPORT("Override of %s skipped: not a single settings line", item.m_name.c_str());
      continue;
    }
    lines += item.m_name + " = " + entry.m_value + "\n";
  }
  if (!lines.empty())
    Config::UserSettings().LoadFromMemory(lines.data(), lines.size());
}

}  // namespace GOverride
