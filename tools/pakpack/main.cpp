// pakpack: the build's zip packer. Packs every file below a folder into a zip pack (stored or deflated
// members, no archive comment) with the same code as `krtool pack`, without krtool's dependencies, so that
// the page archive can be packed early in a build.
#include "vfs/ZipWriter.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
  const bool store = argc == 4 && !std::strcmp(argv[3], "--store");
  if (argc != 3 && !store) {
    std::fprintf(stderr, "usage: pakpack DIR PACK [--store]\n");
    return 2;
  }
  std::string error;
  if (!NVFS::PackFolder(argv[1], argv[2], store ? NVFS::PackMethod::kStore : NVFS::PackMethod::kDeflate, &error)) {
    std::fprintf(stderr, "pakpack: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
