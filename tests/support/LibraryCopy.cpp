#include "tests/support/LibraryCopy.h"

#include <dlfcn.h>

#include <system_error>

namespace TestSupport {

LoadedLibraryCopy::LoadedLibraryCopy(const std::filesystem::path& path)
{
  // The library's file is found through a symbol of it, so that no system folder is guessed.
  m_original = ::dlopen("libz.so.1", RTLD_NOW | RTLD_LOCAL);
  Dl_info info{};
  if (!m_original || !::dladdr(::dlsym(m_original, "zlibVersion"), &info) || !info.dli_fname) {
    m_error = "the system's zlib cannot be found";
    return;
  }
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  if (!std::filesystem::copy_file(info.dli_fname, path, std::filesystem::copy_options::overwrite_existing, error)) {
    m_error = "cannot copy " + std::string(info.dli_fname) + ": " + error.message();
    return;
  }
  m_copy = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!m_copy)
    m_error = ::dlerror();
}

LoadedLibraryCopy::~LoadedLibraryCopy()
{
  if (m_copy)
    ::dlclose(m_copy);
  if (m_original)
    ::dlclose(m_original);
}

}  // namespace TestSupport
