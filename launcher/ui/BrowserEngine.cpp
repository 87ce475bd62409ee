#include "launcher/ui/BrowserEngine.h"

#include <webkit2/webkit2.h>

namespace BrowserEngine {

bool IsSupported()
{
  unsigned major = webkit_get_major_version();
  return major > 2 || (major == 2 && webkit_get_minor_version() >= 40);
}

std::string Version()
{
  return std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) + "." +
         std::to_string(webkit_get_micro_version());
}

}  // namespace BrowserEngine
