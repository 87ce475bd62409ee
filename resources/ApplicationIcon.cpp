#include "resources/ApplicationIcon.h"

// Defined by ApplicationIcon.S, which includes the icon file.
extern "C" const char kr_application_icon_begin[];
extern "C" const char kr_application_icon_end[];

namespace Resources {

std::string_view ApplicationIcon()
{
  return std::string_view(kr_application_icon_begin, size_t(kr_application_icon_end - kr_application_icon_begin));
}

}  // namespace Resources
