/*
 * Builds values that hold a number and a text together, deriving whichever half the caller did not
 * supply. Parsing and formatting happen at construction, so the boolean and integer readings only
 * look at the number. Wide text becomes UTF-8 first, then takes the same numeric parse as narrow
 * text.
 */
#include "config/GlobalValue.h"

#include "nstl/StrProc.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

std::string FormatNumber(double value)
{
  char text[64];
  // Six significant digits: 1234567 becomes "1.23457e+06", while the stored number stays exact.
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// The number at the start of the text as "%lf" reads it; 0 when there is none.
double LeadingNumber(const std::string& text)
{
  return std::strtod(text.c_str(), nullptr);
}

// A float-to-integer conversion outside the target's range is undefined: saturate instead.
template <class Int>
Int ToInteger(double value)
{
  if (std::isnan(value))
    return 0;
  // Derived from the minimum because the int64_t maximum has no exact double. For int32_t the
  // bound is 2147483648, so 3e9 gives 2147483647.
  constexpr double kUpperBound = -static_cast<double>(std::numeric_limits<Int>::min());  // 2^(bits-1)
  if (value >= kUpperBound)
    return std::numeric_limits<Int>::max();
  if (value < -kUpperBound)
    return std::numeric_limits<Int>::min();
  return static_cast<Int>(value);
}

}  // namespace

GlobalValue::GlobalValue(bool value) : GlobalValue(value ? 1.0 : 0.0) {}

GlobalValue::GlobalValue(double value) : m_type(kNumber), m_number(value), m_text(FormatNumber(value)) {}

GlobalValue::GlobalValue(const char* text) : GlobalValue(std::string_view(text ? text : "")) {}

GlobalValue::GlobalValue(std::string_view text) : m_type(kText), m_text(text)
{
  // Set in the body because m_number is declared, and so initialised, before m_text.
  m_number = LeadingNumber(m_text);
}

GlobalValue::GlobalValue(const wchar_t* text) : GlobalValue(std::wstring_view(text ? text : L"")) {}

GlobalValue::GlobalValue(std::wstring_view text) : m_type(kText), m_text(StrProc::WideToAnsi(text))
{
  m_number = LeadingNumber(m_text);
}

bool GlobalValue::AsBool() const
{
  return std::fabs(m_number) > 1e-8;
}

int32_t GlobalValue::AsInt() const
{
  return ToInteger<int32_t>(m_number);
}

int64_t GlobalValue::AsInt64() const
{
  return ToInteger<int64_t>(m_number);
}

std::wstring GlobalValue::AsWString() const
{
  return StrProc::AnsiToWide(m_text);
}
