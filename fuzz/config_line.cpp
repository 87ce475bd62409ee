// The settings-file line reader and statement parser on arbitrary bytes. Besides memory errors it checks
// that a saved text value reads back as itself.
#include "config/GlobalValue.h"
#include "config/StorageLines.h"
#include "config/StorageSyntax.h"

#include <cstdint>
#include <string>
#include <variant>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  Config::MemStreamLineReader reader(reinterpret_cast<const char*>(data), size);
  std::string line;
  while (reader.ReadLine(&line)) {
    if (line.size() > Config::kMaxLineBytes)
      __builtin_trap();
    const Config::Statement statement = Config::ParseStatement(line);
    if (statement.kind == Config::Statement::kCommand)
      Config::SplitWords(statement.arguments);
    if (statement.kind != Config::Statement::kAssignment)
      continue;
    const auto* text = std::get_if<Global::Text>(&statement.value);
    if (!text)
      continue;
    std::string expected = *text;
    for (char& c : expected)
      c = (c == '\r' || c == '\n') ? ' ' : c;
    const Config::Statement again = Config::ParseStatement(Config::FormatAssignment(statement.name, *text));
    const auto* reread = std::get_if<Global::Text>(&again.value);
    if (again.kind != Config::Statement::kAssignment || again.name != statement.name || !reread ||
        *reread != expected)
      __builtin_trap();
  }
  return 0;
}
