#pragma once
// Where the vfs scheme reads the page's files: a relative path with forward slashes ("Launcher/res/
// launcher.htm"), looked up without regard to letter case.
//
// Main thread only.

#include "basic/RefCounter.h"

#include <string>

class IResourceSource : public RefCounter {
public:
  // The whole file; false when there is no such file.
  virtual bool Read(const std::string& relativePath, std::string* bytes) = 0;
};
