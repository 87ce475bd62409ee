#include "launcher/ui/HtmlHostHandlers.h"

#include "platform/Shell.h"

void CHtml_Host_Handlers::OpenHref(const std::string& address, bool inSystemBrowser)
{
  Platform::OpenUri(address);
}
