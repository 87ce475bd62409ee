#pragma once
// The built-in string table (resources/strings/StringTable.inc), read by number. StringIds.h names the
// numbers.
//
// Any thread: the table is constant.

#include <cstdint>
#include <string>

namespace Resources {

// The text of a string; empty for a number the table does not hold.
std::string LoadString(uint32_t id);
// The string read as a decimal number; 0 when it is missing or not a number.
int32_t LoadNumber(uint32_t id);

}  // namespace Resources
