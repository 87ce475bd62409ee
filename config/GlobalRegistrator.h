#pragma once
// The process-wide registry of global variables, commands and aliases, all keyed by name.
//
// Variables (GlobalVar.h) register in their constructors and leave in their destructors; the registry
// keeps every object of a name equal and runs the name's change callback once per change. Misuse is
// reported with a diagnostic line ("GlobalRegistrator:<n>\t<text>") and otherwise ignored: nothing here
// throws or stops the program.
//
// Threads: the main thread only; there is no lock. Variables are defined at static initialisation, before
// any other thread starts.

#include "config/GlobalCommand.h"
#include "config/GlobalValue.h"
#include "config/GlobalVar.h"
#include "nstl/hash_map.h"

#include <string>
#include <vector>

class GlobalRegistrator {
public:
  // Created on first use (by the first variable constructed) and kept until the process exits.
  static GlobalRegistrator& Instance();
  // The registry, or null once it has been destroyed at exit (for destructors that run after it).
  static GlobalRegistrator* IfAlive();

  ~GlobalRegistrator();
  GlobalRegistrator(const GlobalRegistrator&) = delete;
  GlobalRegistrator& operator=(const GlobalRegistrator&) = delete;

  // --- Variables ---------------------------------------------------------------------------------------
  // Defines `name` with `var` unless a definition exists, and binds `var`; variables bound earlier (the
  // references made before the definition) receive `initial`. False when refused.
  bool RegisterVar(GlobalVar* var, const std::string& name, const GlobalValue& initial,
                   GlobalVar::Callback callback, const StorageGroup* group, bool fileCreated);
  // Binds a reference; the result is the definition's value, empty when there is none yet. `bound` tells
  // whether the binding was accepted.
  GlobalValue BindVar(GlobalVar* var, const std::string& name, bool* bound = nullptr);
  void UnregisterVar(GlobalVar* var, const std::string& name);
  void UnbindVar(GlobalVar* var, const std::string& name);
  // `var` holds a new value: every other object of the name receives it, then the callback runs.
  void Changed(GlobalVar* var, const std::string& name);
  // Gives `value` to every object of a defined name, then runs the callback once.
  void SetValue(const std::string& name, const GlobalValue& value);

  GlobalValue GetValue(const std::string& name) const;
  // Appends the names of every defined variable of `group`.
  void ListGroup(const StorageGroup* group, std::vector<std::string>* names) const;
  bool InGroup(const std::string& name, const StorageGroup* group) const;
  bool IsDefined(const std::string& name) const;
  // True when the definition was made by a settings file for a name nobody else defined.
  bool IsFileCreated(const std::string& name) const;

  // --- Commands ----------------------------------------------------------------------------------------
  // False when refused (see the diagnostics) or when the name belongs to another filter.
  bool RegisterCommand(GlobalCommand* command, const std::string& name, GlobalCommandHandler handler,
                       void* argument, const CommandFilter* filter);
  void UnregisterCommand(GlobalCommand* command, const std::string& name);
  // Runs every handler of the call's name in registration order; false for an unknown name.
  bool ExecuteCommand(const GlobalCommandCall& call);
  bool IsCommand(const std::string& name) const;

  // --- Aliases -----------------------------------------------------------------------------------------
  void SetAlias(const std::string& name, const std::string& text);
  void RemoveAlias(const std::string& name);
  bool HasAlias(const std::string& name) const;
  // The alias's text; empty for an unknown name.
  std::string AliasText(const std::string& name) const;

private:
  GlobalRegistrator() = default;

  struct VarEntry {
    GlobalVar* definer = nullptr;
    const StorageGroup* group = nullptr;
    GlobalVar::Callback callback;
    bool fileCreated = false;
    std::vector<GlobalVar*> bound;  // in binding order
  };
  struct CommandItem {
    GlobalCommand* command;
    GlobalCommandHandler handler;
    void* argument;
  };
  struct CommandEntry {
    const CommandFilter* filter = nullptr;
    std::vector<CommandItem> items;
  };

  const VarEntry* FindDefined(const std::string& name) const;
  void ReportUndefinedOnce();
  // Copies `value` into every bound object except `source`, then runs the callback.
  void Propagate(const std::string& name, const GlobalValue& value, const GlobalVar* source);

  // Keyed by name (compared exactly, hashed with NStl::NameHash).
  NStl::hash_map<std::string, VarEntry> m_vars;
  NStl::hash_map<std::string, CommandEntry> m_commands;
  NStl::hash_map<std::string, std::string> m_aliases;
  bool m_firstChangeSeen = false;
};
