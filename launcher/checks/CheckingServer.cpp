#include "launcher/checks/CheckingServer.h"

#include "launcher/app/UpdateServers.h"

namespace {

CheckingServerFactory g_factory = &UpdateServers::MakeCheckingServer;

}  // namespace

void SetCheckingServerFactory(CheckingServerFactory factory)
{
  g_factory = factory;
}

CheckingServerFactory GetCheckingServerFactory()
{
  return g_factory;
}
