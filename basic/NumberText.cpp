#include "basic/NumberText.h"

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace Config {

bool ReadLeadingNumber(std::string_view text, double* value)
{
  // Created once and kept: strtod_l needs a locale object, and the C locale never changes.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
  const std::string terminated(text);
  char* end = nullptr;
  *value = strtod_l(terminated.c_str(), &end, cLocale);
  if (end == terminated.c_str()) {
    *value = 0;
    return false;
  }
  return true;
}

std::string FormatNumber(double value)
{
  // Equal to printf's "%g" in the C locale: general form, six significant digits.
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
  return std::string(text, result.ptr);
}

}  // namespace Config
