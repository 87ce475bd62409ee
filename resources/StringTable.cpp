/*
 * Compiles the string list into a constant array, ordered by number, and answers lookups by binary
 * search. The number and message readers both go through the plain text lookup, so an unknown
 * number reaches them as an empty text.
 */
#include "resources/StringTable.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace Resources {

namespace {

struct Entry {
  uint32_t m_id;
  const char* m_text;
};

constexpr Entry kTable[] = {
#define KR_STRING(id, text) {id, text},
#include "resources/strings/StringTable.inc"
#undef KR_STRING
};

// The binary search needs this order; an entry put in the wrong place stops the build.
static_assert(std::is_sorted(std::begin(kTable), std::end(kTable),
                             [](const Entry& a, const Entry& b) { return a.m_id < b.m_id; }),
              "the string table is kept in ascending number order");

}  // namespace

std::string LoadString(uint32_t id)
{
  auto found = std::lower_bound(std::begin(kTable), std::end(kTable), id,
                                [](const Entry& entry, uint32_t wanted) { return entry.m_id < wanted; });
  return found != std::end(kTable) && found->m_id == id ? found->m_text : std::string();
}

int32_t LoadNumber(uint32_t id)
{
  return int32_t(std::strtol(LoadString(id).c_str(), nullptr, 10));
}

std::string LoadMessage(uint32_t id, std::initializer_list<std::string_view> values)
{
  std::string text = LoadString(id);
  size_t from = 0;
  for (std::string_view value : values) {
    size_t slot = text.find("%s", from);
    if (slot == std::string::npos)
      break;
    text.replace(slot, 2, value);
    // With "%s" at 5 and a value of 3 characters, the next search starts at 8, behind the inserted
    // text.
    from = slot + value.size();
  }
  return text;
}

}  // namespace Resources
