/*
 * Ties a variable object to the registry for its lifetime. Construction registers or binds the
 * name, Set passes a change on, and destruction withdraws the object. Reads use the object's own
 * copy of the value, and an object the registry refused works on that copy alone.
 */
#include "config/GlobalVar.h"

#include "config/GlobalRegistrator.h"

GlobalVar::GlobalVar(std::string name, const GlobalValue& initial, const StorageGroup* group, Callback callback)
  : m_kind(kDefining), m_name(std::move(name)), m_value(initial)
{
  Define(initial, group, std::move(callback), false);
}

GlobalVar::GlobalVar(std::string name, const GlobalValue& initial, const StorageGroup* group, FileCreated)
  : m_kind(kDefining), m_name(std::move(name)), m_value(initial)
{
  Define(initial, group, {}, true);
}

GlobalVar::GlobalVar(std::string name) : m_kind(kReference), m_name(std::move(name))
{
  m_value = GlobalRegistrator::Instance().BindVar(this, m_name, &m_registered);
}

GlobalVar::~GlobalVar()
{
  // Static objects may be destroyed after the registry; null then means there is nothing to
  // withdraw from.
  GlobalRegistrator* registry = GlobalRegistrator::IfAlive();
  if (!m_registered || !registry)
    return;
  registry->UnbindVar(this, m_name);
  if (m_kind == kDefining)
    registry->UnregisterVar(this, m_name);
}

void GlobalVar::Define(const GlobalValue& initial, const StorageGroup* group, Callback callback, bool fileCreated)
{
  m_registered =
    GlobalRegistrator::Instance().RegisterVar(this, m_name, initial, std::move(callback), group, fileCreated);
}

void GlobalVar::Set(const GlobalValue& value)
{
  // Stored first, since Changed is given the object and its name but not the value.
  m_value = value;
  if (m_registered)
    GlobalRegistrator::Instance().Changed(this, m_name);
}
