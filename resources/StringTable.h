#pragma once
// The built-in string table (resources/strings/StringTable.inc), read by number. StringIds.h names the
// numbers.
//
// Any thread: the table is constant.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace Resources {

// The text of a string; empty for a number the table does not hold.
std::string LoadString(uint32_t id);
// The string read as a decimal number; 0 when it is missing or not a number.
int32_t LoadNumber(uint32_t id);
// The text of a message with its "%s" slots filled by `values` in order; slots without a value stay, and
// a "%s" inside a value is not taken for a slot.
std::string LoadMessage(uint32_t id, std::initializer_list<std::string_view> values);

}  // namespace Resources
