#include "basic/GlobalValue.h"

#include "basic/NumberText.h"
#include "nstl/StrProc.h"

#include <cmath>
#include <limits>

namespace {

double LeadingNumber(std::string_view text)
{
  double number = 0;
  Config::ReadLeadingNumber(text, &number);
  return number;
}

// A float-to-integer conversion outside the target's range is undefined: saturate instead.
template <class Int>
Int ToInteger(double value)
{
  if (std::isnan(value))
    return 0;
  constexpr double kUpperBound = -static_cast<double>(std::numeric_limits<Int>::min());  // 2^(bits-1)
  if (value >= kUpperBound)
    return std::numeric_limits<Int>::max();
  if (value < -kUpperBound)
    return std::numeric_limits<Int>::min();
  return static_cast<Int>(value);
}

}  // namespace

GlobalValue::GlobalValue(bool value) : GlobalValue(value ? 1.0 : 0.0) {}

GlobalValue::GlobalValue(double value) : m_type(kNumber), m_number(value), m_text(Config::FormatNumber(value)) {}

GlobalValue::GlobalValue(const char* text) : GlobalValue(std::string_view(text ? text : "")) {}

GlobalValue::GlobalValue(std::string_view text) : m_type(kText), m_text(text)
{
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
