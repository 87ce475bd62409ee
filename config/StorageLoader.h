#pragma once
// A settings file bound to one storage group of the registry: loading assigns the file's lines to the
// variables of the same names and runs its command calls; saving rewrites the file from the group's
// variables, sorted by name. Statement syntax: StorageSyntax.h.
//
// Threads: the main thread only (it changes registry variables).

#include "config/GlobalVar.h"
#include "basic/RefCounter.h"
#include "config/StorageLines.h"
#include "config/StorageSyntax.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class StorageLoader {
public:
  // The holder of a variable that a file created for a name nobody had defined.
  class IVarWrap : public RefCounter {
  public:
    virtual const GlobalVar& Var() const = 0;
  };
  template <class T>
  class VarWrap : public IVarWrap {
  public:
    VarWrap(const std::string& name, const T& value, const StorageGroup* group)
      : m_var(name, value, group, GlobalVar::FileCreated{})
    {
    }
    const GlobalVar& Var() const override { return m_var; }

  private:
    GlobalVar m_var;
  };

  // Told about every line that was not applied: its number in the file, its text and why.
  using LineFailureHandler = std::function<void(unsigned lineNumber, std::string_view line, Config::LineError)>;

  explicit StorageLoader(const StorageGroup* group);
  StorageLoader(const StorageLoader&) = delete;
  StorageLoader& operator=(const StorageLoader&) = delete;

  const StorageGroup* GetGroup() const { return m_group; }
  // The path of the last Load: the file Save writes.
  const std::string& GetPath() const { return m_path; }

  // Remembers `path` and applies the file's lines; a line that fails is skipped and the others still
  // apply. True when the file had at least one line and every line applied; false when it cannot be
  // opened (nothing changes then).
  bool Load(const std::string& path, const LineFailureHandler& onFailure = {});
  // Applies lines from memory (settings sent by the server for this file's group). Refused (false) until
  // a Load has named the file.
  bool LoadFromMemory(const char* data, size_t size, const LineFailureHandler& onFailure = {});

  // Rewrites the file of the last Load from the group's variables; false (and the old file unchanged)
  // when it cannot be written.
  bool Save() { return SaveAs(m_path); }
  // The same, to another file; the remembered path stays.
  bool SaveAs(const std::string& path) const;

private:
  bool ApplyLines(Config::ILineReader& reader, const LineFailureHandler& onFailure);
  Config::LineError Apply(const Config::Statement& statement, bool expandAlias);
  Config::LineError Assign(const Config::Statement& statement);
  Config::LineError Call(const Config::Statement& statement, bool expandAlias);

  const StorageGroup* m_group;
  std::vector<Strong<IVarWrap>> m_created;
  std::string m_path;
};
