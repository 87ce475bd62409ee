#include "launcher/checks/CheckingServer.h"

namespace {

CheckingServerFactory g_factory = nullptr;

}  // namespace

void SetCheckingServerFactory(CheckingServerFactory factory)
{
  g_factory = factory;
}

CheckingServerFactory GetCheckingServerFactory()
{
  return g_factory;
}
