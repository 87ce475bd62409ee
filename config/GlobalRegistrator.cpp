#include "config/GlobalRegistrator.h"

#include "basic/Report.h"
#include "nstl/StrProc.h"

#include <algorithm>

namespace {

// Set when the registry is destroyed at exit; constant-initialised, so readable at any time.
bool g_registryDestroyed = false;

// The registry's diagnostics carry fixed numbers that logs and support scripts match, independent of
// where the check sits in this file.
void Diagnose(unsigned number, const char* format, const std::string& name = {})
{
  Basic::Report(__FILE__, number, format, name.c_str());
}

template <class T>
bool Contains(const std::vector<T>& items, const T& item)
{
  return std::find(items.begin(), items.end(), item) != items.end();
}

}  // namespace

GlobalRegistrator& GlobalRegistrator::Instance()
{
  static GlobalRegistrator registry;
  return registry;
}

GlobalRegistrator* GlobalRegistrator::IfAlive()
{
  return g_registryDestroyed ? nullptr : &Instance();
}

GlobalRegistrator::~GlobalRegistrator()
{
  if (!m_vars.empty())
    Diagnose(34, "not all global vars were unregistered");
  g_registryDestroyed = true;
}

// --- Variables -------------------------------------------------------------------------------------------

bool GlobalRegistrator::RegisterVar(GlobalVar* var, const std::string& name, const GlobalValue& initial,
                                    GlobalVar::Callback callback, const StorageGroup* group, bool fileCreated)
{
  if (!var) {
    Diagnose(48, "empty global var: %s", name);
    return false;
  }
  if (m_commands.contains(name)) {
    Diagnose(285, "can't register global var with same name as command: %s", name);
    return false;
  }
  VarEntry& entry = m_vars[name];
  if (!entry.definer) {
    entry.definer = var;
    entry.group = group;
    entry.callback = std::move(callback);
    entry.fileCreated = fileCreated;
  }
  if (Contains(entry.bound, var)) {
    Diagnose(66, "global var: %s already binded", name);
    return false;
  }
  for (GlobalVar* bound : entry.bound)
    bound->m_value = initial;
  entry.bound.push_back(var);
  return true;
}

GlobalValue GlobalRegistrator::BindVar(GlobalVar* var, const std::string& name, bool* bound)
{
  if (bound)
    *bound = false;
  if (!var) {
    Diagnose(102, "empty global var: %s", name);
    return {};
  }
  if (m_commands.contains(name)) {
    Diagnose(285, "can't register global var with same name as command: %s", name);
    return {};
  }
  VarEntry& entry = m_vars[name];
  if (Contains(entry.bound, var)) {
    Diagnose(108, "global var: %s already binded", name);
    return {};
  }
  entry.bound.push_back(var);
  if (bound)
    *bound = true;
  if (entry.definer && entry.definer != var)
    return entry.definer->m_value;
  return {};
}

void GlobalRegistrator::UnregisterVar(GlobalVar* var, const std::string& name)
{
  if (!var) {
    Diagnose(75, "empty global var: %s", name);
    return;
  }
  auto it = m_vars.find(name);
  if (it == m_vars.end()) {
    Diagnose(78, "can't unregister unknown global var: %s", name);
    return;
  }
  VarEntry& entry = it->second;
  if (entry.definer == var) {
    // The callback belongs to the module that is going away.
    entry.definer = nullptr;
    entry.group = nullptr;
    entry.callback = nullptr;
    entry.fileCreated = false;
  }
  if (!entry.definer && entry.bound.empty())
    m_vars.erase(it);
}

void GlobalRegistrator::UnbindVar(GlobalVar* var, const std::string& name)
{
  if (!var) {
    Diagnose(117, "empty global var: %s", name);
    return;
  }
  auto it = m_vars.find(name);
  if (it == m_vars.end()) {
    Diagnose(120, "can't unbind unknown global var: %s", name);
    return;
  }
  std::vector<GlobalVar*>& bound = it->second.bound;
  auto position = std::find(bound.begin(), bound.end(), var);
  if (position == bound.end())
    Diagnose(132, "can't unbind global var: %s", name);
  else
    bound.erase(position);
  if (!it->second.definer && bound.empty())
    m_vars.erase(it);
}

void GlobalRegistrator::ReportUndefinedOnce()
{
  if (m_firstChangeSeen)
    return;
  m_firstChangeSeen = true;
  for (const auto& [name, entry] : m_vars) {
    if (!entry.definer)
      Diagnose(362, "Unregistered global var: %s", name);
  }
}

void GlobalRegistrator::Changed(GlobalVar* var, const std::string& name)
{
  ReportUndefinedOnce();
  if (!var) {
    Diagnose(219, "empty param");
    return;
  }
  if (!m_vars.contains(name)) {
    Diagnose(222, "global var: %s not found", name);
    return;
  }
  Propagate(name, var->m_value, var);
}

void GlobalRegistrator::SetValue(const std::string& name, const GlobalValue& value)
{
  ReportUndefinedOnce();
  if (!FindDefined(name)) {
    Diagnose(222, "global var: %s not found", name);
    return;
  }
  Propagate(name, value, nullptr);
}

void GlobalRegistrator::Propagate(const std::string& name, const GlobalValue& value, const GlobalVar* source)
{
  // The callback may define, bind or change variables: work on copies, not on the table's entry.
  const auto it = m_vars.find(name);
  if (it == m_vars.end())
    return;
  const std::vector<GlobalVar*> bound = it->second.bound;
  const GlobalVar::Callback callback = it->second.callback;
  const GlobalValue copy = value;
  for (GlobalVar* var : bound) {
    if (var != source)
      var->m_value = copy;
  }
  if (callback)
    callback(name, copy);
}

const GlobalRegistrator::VarEntry* GlobalRegistrator::FindDefined(const std::string& name) const
{
  auto it = m_vars.find(name);
  return it != m_vars.end() && it->second.definer ? &it->second : nullptr;
}

GlobalValue GlobalRegistrator::GetValue(const std::string& name) const
{
  const VarEntry* entry = FindDefined(name);
  if (!entry)
    return {};
  if (entry->bound.empty()) {
    Diagnose(186, "error: can't get value for global var: %s", name);
    return {};
  }
  return entry->bound.front()->m_value;
}

void GlobalRegistrator::ListGroup(const StorageGroup* group, std::vector<std::string>* names) const
{
  if (!names) {
    Diagnose(140, "empty param");
    return;
  }
  for (const auto& [name, entry] : m_vars) {
    if (entry.definer && entry.group == group)
      names->push_back(name);
  }
}

bool GlobalRegistrator::InGroup(const std::string& name, const StorageGroup* group) const
{
  const VarEntry* entry = FindDefined(name);
  return entry && entry->group == group;
}

bool GlobalRegistrator::IsDefined(const std::string& name) const
{
  return FindDefined(name) != nullptr;
}

bool GlobalRegistrator::IsFileCreated(const std::string& name) const
{
  const VarEntry* entry = FindDefined(name);
  return entry && entry->fileCreated;
}

// --- Commands --------------------------------------------------------------------------------------------

bool GlobalRegistrator::RegisterCommand(GlobalCommand* command, const std::string& name,
                                        GlobalCommandHandler handler, void* argument,
                                        const CommandFilter* filter)
{
  if (!handler) {
    Diagnose(254, "empty pHandler param for global command: %s", name);
    return false;
  }
  if (!filter) {
    Diagnose(255, "empty pFilter param for global command: %s", name);
    return false;
  }
  if (m_vars.contains(name)) {
    Diagnose(292, "can't register global command with same name as var: %s", name);
    return false;
  }
  CommandEntry& entry = m_commands[name];
  if (entry.filter && entry.filter != filter)
    return false;
  entry.filter = filter;
  entry.items.push_back({command, handler, argument});
  return true;
}

void GlobalRegistrator::UnregisterCommand(GlobalCommand* command, const std::string& name)
{
  auto it = m_commands.find(name);
  if (it == m_commands.end()) {
    Diagnose(274, "can't unregister unknown command: %s", name);
    return;
  }
  std::erase_if(it->second.items, [command](const CommandItem& item) { return item.command == command; });
  if (it->second.items.empty())
    m_commands.erase(it);
}

bool GlobalRegistrator::ExecuteCommand(const GlobalCommandCall& call)
{
  auto it = m_commands.find(call.name);
  if (it == m_commands.end())
    return false;
  if (it->second.items.empty()) {
    Diagnose(308, "can't execute global command (no items): %s", call.name);
    return false;
  }
  // A handler may register or unregister commands.
  const std::vector<CommandItem> items = it->second.items;
  for (const CommandItem& item : items)
    item.handler(call, item.argument);
  return true;
}

bool GlobalRegistrator::IsCommand(const std::string& name) const
{
  return m_commands.contains(name);
}

// --- Aliases ---------------------------------------------------------------------------------------------

void GlobalRegistrator::SetAlias(const std::string& name, const std::string& text)
{
  if (name.empty()) {
    Diagnose(335, "Can't register empty alias");
    return;
  }
  m_aliases[name] = text;
}

void GlobalRegistrator::RemoveAlias(const std::string& name)
{
  m_aliases.erase(name);
}

bool GlobalRegistrator::HasAlias(const std::string& name) const
{
  return m_aliases.contains(name);
}

std::string GlobalRegistrator::AliasText(const std::string& name) const
{
  auto it = m_aliases.find(name);
  return it != m_aliases.end() ? it->second : std::string();
}

// --- The built-in commands -------------------------------------------------------------------------------

namespace {

// alias NAME = TEXT: the text is everything after the line's first "=", trimmed.
void DefineAlias(const GlobalCommandCall& call, void*)
{
  if (call.words.size() < 3 || call.words[1] != "=")
    return;
  const size_t equals = call.line.find('=');
  if (equals == std::string::npos)
    return;
  const std::string text = StrProc::Trim(std::string_view(call.line).substr(equals + 1));
  if (!text.empty())
    GlobalRegistrator::Instance().SetAlias(call.words[0], text);
}

// noalias NAME
void RemoveAlias(const GlobalCommandCall& call, void*)
{
  if (!call.words.empty())
    GlobalRegistrator::Instance().RemoveAlias(call.words[0]);
}

// Defined here so that they are linked wherever the registry is.
const CommandFilter kBuiltinCommands{"built-in"};
GlobalCommand g_aliasCommand("alias", &DefineAlias, nullptr, &kBuiltinCommands);
GlobalCommand g_noaliasCommand("noalias", &RemoveAlias, nullptr, &kBuiltinCommands);

}  // namespace
