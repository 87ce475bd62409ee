#pragma once
// The value of a named global variable: a small variant copied by value.
//
// A value is a number and a text at once, so a variable defined as a boolean and written as the text "1"
// in a settings file still reads correctly through its number. Text is UTF-8; wide text is accepted and
// returned only for callers at the edges.
//
// Plain data: any thread may use its own copies.

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

class GlobalValue {
public:
  enum Type : int { kNone = 0, kNumber = 1, kText = 2 };

  // The empty value: type none, number 0, empty text.
  GlobalValue() = default;

  // Numbers: type number; the text is the number formatted with "%g". A boolean is the number 0 or 1.
  GlobalValue(bool value);
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  GlobalValue(T value) : GlobalValue(static_cast<double>(value))
  {
  }
  GlobalValue(double value);

  // Text: type text; the number is the text read as a floating number ("%lf"), 0 when it does not begin
  // with one. Wide text is converted to UTF-8 (ill-formed pieces become U+FFFD).
  GlobalValue(const char* text);
  GlobalValue(std::string_view text);
  GlobalValue(const std::string& text) : GlobalValue(std::string_view(text)) {}
  GlobalValue(const wchar_t* text);
  GlobalValue(std::wstring_view text);
  GlobalValue(const std::wstring& text) : GlobalValue(std::wstring_view(text)) {}

  Type GetType() const { return m_type; }
  bool IsEmpty() const { return m_type == kNone; }

  // True when the absolute value of the number is greater than 1e-8.
  bool AsBool() const;
  // The number converted to an integer; saturated at the type's limits, 0 for NaN.
  int32_t AsInt() const;
  int64_t AsInt64() const;
  float AsFloat() const { return static_cast<float>(m_number); }
  double AsDouble() const { return m_number; }
  const std::string& AsString() const { return m_text; }
  std::wstring AsWString() const;

private:
  Type m_type = kNone;
  double m_number = 0;
  std::string m_text;
};
