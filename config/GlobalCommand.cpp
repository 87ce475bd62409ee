#include "config/GlobalCommand.h"

#include "config/GlobalRegistrator.h"
#include "basic/Report.h"

GlobalCommand::GlobalCommand(const char* name, GlobalCommandHandler handler, void* argument,
                             const CommandFilter* filter)
{
  Register(name, handler, argument, filter);
}

GlobalCommand::~GlobalCommand()
{
  if (GlobalRegistrator* registry = GlobalRegistrator::IfAlive(); registry && m_registered)
    registry->UnregisterCommand(this, m_name);
}

void GlobalCommand::Register(const char* name, GlobalCommandHandler handler, void* argument,
                             const CommandFilter* filter)
{
  if (m_registered) {
    // A fixed number, like the registry's diagnostics.
    Basic::Report(__FILE__, 39, "global command already registered: %s", name);
    return;
  }
  m_name = name ? name : "";
  m_registered = GlobalRegistrator::Instance().RegisterCommand(this, m_name, handler, argument, filter);
}
