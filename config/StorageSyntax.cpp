/*
 * Turns one line of a settings file into a statement, and a stored value back into such a line.
 * Parsing checks the encoding first, then trims, cuts off the name and lets the first character
 * after it decide between an assignment and a command. A command's arguments stay raw text until
 * the word splitter is run on them. A parse failure travels in the returned statement as a kind
 * and an error code, which can be put into words separately. Nothing is kept between calls.
 */
#include "config/StorageSyntax.h"

#include "nstl/StrProc.h"

#include <cmath>
#include <cstdlib>

namespace Config {
namespace {

bool IsBlank(char c)
{
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view SkipBlanks(std::string_view text)
{
  size_t start = 0;
  while (start < text.size() && IsBlank(text[start]))
    ++start;
  return text.substr(start);
}

// Only the success of the conversion matters; the wide text is thrown away.
bool IsWellFormedUtf8(std::string_view text)
{
  std::wstring wide;
  return StrProc::Utf8ToWide(text, &wide);
}

// Fields filled so far survive: a statement with a bad value still carries its line and name,
// while after bad UTF-8 both are empty.
Statement Malformed(Statement statement, LineError error)
{
  statement.kind = Statement::kMalformed;
  statement.error = error;
  return statement;
}

// Fills the assignment's value; false when the value is neither text, a boolean nor a number.
bool ReadValue(std::string_view text, Statement* statement)
{
  if (text.starts_with('"')) {
    text.remove_prefix(1);
    // The opening quote is already gone, so a lone quote gives empty text. Quotes further inside
    // stay: "a"b" gives a"b.
    if (text.ends_with('"'))
      text.remove_suffix(1);
    statement->value = Global::Text(text);
    return true;
  }
  if (text == "true" || text == "false") {
    statement->value = Global::Bool(text == "true");
    return true;
  }
  const std::string number(text);  // strtod needs the terminator
  char* end = nullptr;
  const double value = std::strtod(number.c_str(), &end);
  // Nothing was consumed, as with an empty value after '='. Trailing text does not matter: 12abc
  // gives 12.
  if (end == number.c_str())
    return false;
  statement->value = Global::Double(value);
  return true;
}

}  // namespace

const char* Describe(LineError error)
{
  switch (error) {
  case LineError::kNone:
    return "applied";
  case LineError::kInvalidUtf8:
    return "not well-formed UTF-8";
  case LineError::kEmptyName:
    return "assignment without a name";
  case LineError::kNotAValue:
    return "value is not quoted text, true, false or a number";
  case LineError::kVariableAsCommand:
    return "variable name used as a command";
  case LineError::kUnknownCommand:
    return "unknown command";
  case LineError::kNameTaken:
    return "name belongs to a command";
  }
  return "unknown error";
}

Statement ParseStatement(std::string_view line)
{
  Statement statement;
  if (!IsWellFormedUtf8(line))
    return Malformed(std::move(statement), LineError::kInvalidUtf8);
  statement.line = StrProc::Trim(line);
  // The views below point into statement.line, so that string must not change until the name and
  // arguments are copied out.
  std::string_view text = statement.line;
  if (text.empty() || text.front() == ';' || text.front() == '#')
    return statement;

  size_t nameEnd = 0;
  while (nameEnd < text.size() && !IsBlank(text[nameEnd]) && text[nameEnd] != '=')
    ++nameEnd;
  statement.name = text.substr(0, nameEnd);
  const std::string_view rest = SkipBlanks(text.substr(nameEnd));

  // Only an '=' directly after the name and its blanks makes an assignment: "a b = 1" is a call of
  // a with the arguments "b = 1".
  if (rest.starts_with('=')) {
    statement.kind = Statement::kAssignment;
    if (statement.name.empty())
      return Malformed(std::move(statement), LineError::kEmptyName);
    if (!ReadValue(SkipBlanks(rest.substr(1)), &statement))
      return Malformed(std::move(statement), LineError::kNotAValue);
    return statement;
  }
  statement.kind = Statement::kCommand;
  statement.arguments = rest;
  return statement;
}

std::vector<std::string> SplitWords(std::string_view arguments)
{
  std::vector<std::string> words;
  std::string word;
  // Kept apart from the word's length so that "" yields an empty word instead of none.
  bool inWord = false;
  bool quoted = false;
  auto finishWord = [&] {
    if (inWord)
      words.push_back(std::move(word));
    // The string may have been moved from; clearing it makes its content known again.
    word.clear();
    inWord = false;
  };
  for (char c : arguments) {
    if (quoted) {
      // A closing quote does not end the word: a"b c"d is the single word ab cd. An unclosed quote
      // runs to the end of the arguments.
      if (c == '"')
        quoted = false;
      else
        word += c;
    } else if (c == '"') {
      quoted = true;
      inWord = true;
    } else if (IsBlank(c)) {
      finishWord();
    } else if (std::string_view("()[]{}").find(c) != std::string_view::npos) {
      // A bracket ends the word before it even without a blank: f(x) gives f, (, x and ).
      finishWord();
      words.emplace_back(1, c);
    } else {
      word += c;
      inWord = true;
    }
  }
  finishWord();
  return words;
}

std::string FormatAssignment(const std::string& name, const GlobalValue& value)
{
  switch (value.GetType()) {
  case GlobalValue::kNone:
    return {};
  case GlobalValue::kText: {
    std::string text = value.AsString();
    for (char& c : text) {
      if (c == '\r' || c == '\n')
        c = ' ';
    }
    // Inner quotes need no escape, because reading strips only the outermost pair.
    return name + " = \"" + text + "\"";
  }
  case GlobalValue::kNumber:
    break;
  }
  // The bound lies below 2^63, about 9.22e18, so the cast cannot overflow. 12.000000001 is written
  // as 12; NaN and infinity fail the first test and take the text form.
  const double number = value.AsDouble();
  // Whole numbers as 64-bit integers when they fit one; anything else in the "%g" form.
  if (std::fabs(number - std::trunc(number)) < 1e-8 && std::fabs(number) < 9.2e18)
    return name + " = " + std::to_string(static_cast<int64_t>(number));
  return name + " = " + value.AsString();  // a number's text is its "%g" form
}

}  // namespace Config
