#pragma once
// The statement syntax of the settings files: one statement per line, either an assignment
// ("name = value") or a command call ("name arguments"). The game reads the same files, so the syntax
// is fixed: values are not escaped, and saving writes only assignments.
//
// Pure functions: any thread.

#include "config/GlobalValue.h"

#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The kinds of value an assignment carries; a settings file creates a variable of that kind for a name
// nobody defined. Text is UTF-8.
namespace Global {
using Text = std::string;
using Bool = bool;
using Double = double;
}  // namespace Global

namespace Config {

// Why a line was not applied.
enum class LineError {
  kNone,
  kInvalidUtf8,       // the line is not well-formed UTF-8
  kEmptyName,         // "= value"
  kNotAValue,         // unquoted, not true/false, and not beginning with a number
  kVariableAsCommand, // a defined variable's name without "="
  kUnknownCommand,    // no command of that name
  kNameTaken,         // an assignment to a command's name
};
// A short English description ("not a number").
const char* Describe(LineError error);

struct Statement {
  enum Kind { kComment, kAssignment, kCommand, kMalformed };
  Kind kind = kComment;
  LineError error = LineError::kNone;  // for kMalformed
  std::string line;                    // the line without leading and trailing white space
  std::string name;                    // the variable or the command
  std::variant<Global::Text, Global::Bool, Global::Double> value;  // kAssignment
  std::string arguments;               // kCommand: the rest of the line after the name
};

// Reads one line (its terminator removed):
// - white space (blank, tab, CR, LF) at both ends is ignored; an empty line or one beginning with ';' or
//   '#' is a comment;
// - the name runs to the first white space or '=';
// - "name = value": a value beginning with '"' is text without its opening quote and, when present, its
//   closing quote; "true" and "false" are booleans; anything else must begin with a "%lf" number (the
//   rest is ignored);
// - any other line is a command call.
Statement ParseStatement(std::string_view line);

// Splits command arguments into words: outside double quotes white space separates words and each of
// ( ) [ ] { } is a word of its own; inside double quotes everything belongs to the current word (the
// quotes themselves do not).
std::vector<std::string> SplitWords(std::string_view arguments);

// The line that saves `value` under `name`: text as name = "text", numbers as name = 12 or name = 0.5.
// A text's line breaks are written as blanks: one value is one line. Empty values have no line (empty).
std::string FormatAssignment(const std::string& name, const GlobalValue& value);

}  // namespace Config
