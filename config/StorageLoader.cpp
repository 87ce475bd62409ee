#include "config/StorageLoader.h"

#include "config/GlobalRegistrator.h"
#include "platform/InvokingUser.h"

#include <algorithm>
#include <filesystem>
#include <variant>

using Config::LineError;
using Config::Statement;

StorageLoader::StorageLoader(const StorageGroup* group) : m_group(group) {}

bool StorageLoader::Load(const std::string& path, const LineFailureHandler& onFailure)
{
  m_path = path;
  Config::FileLineReader reader(path);
  if (!reader.IsOpen())
    return false;
  const bool applied = ApplyLines(reader, onFailure);
  return applied && !reader.Failed();
}

bool StorageLoader::LoadFromMemory(const char* data, size_t size, const LineFailureHandler& onFailure)
{
  if (m_path.empty())
    return false;
  Config::MemStreamLineReader reader(data, size);
  return ApplyLines(reader, onFailure);
}

bool StorageLoader::ApplyLines(Config::ILineReader& reader, const LineFailureHandler& onFailure)
{
  bool any = false;
  bool all = true;
  std::string line;
  while (reader.ReadLine(&line)) {
    any = true;
    const LineError error = Apply(Config::ParseStatement(line), true);
    if (error != LineError::kNone) {
      all = false;
      if (onFailure)
        onFailure(reader.LineNumber(), line, error);
    }
  }
  return any && all;
}

LineError StorageLoader::Apply(const Statement& statement, bool expandAlias)
{
  switch (statement.kind) {
  case Statement::kComment:
    return LineError::kNone;
  case Statement::kMalformed:
    return statement.error;
  case Statement::kAssignment:
    return Assign(statement);
  case Statement::kCommand:
    return Call(statement, expandAlias);
  }
  return LineError::kNone;
}

LineError StorageLoader::Assign(const Statement& statement)
{
  GlobalRegistrator& registry = GlobalRegistrator::Instance();
  if (registry.InGroup(statement.name, m_group)) {
    registry.SetValue(statement.name, std::visit([](const auto& value) { return GlobalValue(value); }, statement.value));
    return LineError::kNone;
  }
  // A name nobody defined in this group: the file defines it. When another group defines the name, its
  // variables take the file's value, but the name stays in its own group.
  Strong<IVarWrap> created = std::visit(
    [&](const auto& value) -> Strong<IVarWrap> {
      using Kind = std::decay_t<decltype(value)>;
      return MakeStrong<VarWrap<Kind>>(statement.name, value, m_group);
    },
    statement.value);
  if (!created->Var().IsBound())
    return LineError::kNameTaken;
  m_created.push_back(std::move(created));
  return LineError::kNone;
}

LineError StorageLoader::Call(const Statement& statement, bool expandAlias)
{
  GlobalRegistrator& registry = GlobalRegistrator::Instance();
  if (expandAlias && registry.HasAlias(statement.name)) {
    // Once: the alias text may name another alias, or itself, without looping.
    std::string expanded = registry.AliasText(statement.name) + " " + statement.arguments;
    return Apply(Config::ParseStatement(expanded), false);
  }
  if (registry.IsDefined(statement.name))
    return LineError::kVariableAsCommand;
  const GlobalCommandCall call{statement.name, Config::SplitWords(statement.arguments), statement.line};
  return registry.ExecuteCommand(call) ? LineError::kNone : LineError::kUnknownCommand;
}

bool StorageLoader::SaveAs(const std::string& path) const
{
  if (path.empty())
    return false;
  // A new installation has no folder for the user settings yet. A launcher elevated on behalf of a player
  // leaves what it writes in the player's folders to the player (platform/InvokingUser.h).
  Platform::CreateFoldersForInvokingUser(std::filesystem::path(path).parent_path().string(), 0755);
  const GlobalRegistrator& registry = GlobalRegistrator::Instance();
  std::vector<std::string> names;
  registry.ListGroup(m_group, &names);
  std::sort(names.begin(), names.end());  // byte order
  Config::FileLineWriter writer(path);
  for (const std::string& name : names) {
    const GlobalValue value = registry.GetValue(name);
    if (!value.IsEmpty())
      writer.WriteLine(Config::FormatAssignment(name, value));
  }
  // The file is replaced whole, so it is new after each save.
  return writer.Commit() && Platform::GiveToInvokingUser(path);
}
