#include "resources/PageArchive.h"

// Defined by PageArchive.S, which includes the zip made at build time.
extern "C" const char kr_page_archive_begin[];
extern "C" const char kr_page_archive_end[];

namespace Resources {

std::string_view PageArchive()
{
  return std::string_view(kr_page_archive_begin, size_t(kr_page_archive_end - kr_page_archive_begin));
}

}  // namespace Resources
