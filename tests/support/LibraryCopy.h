#pragma once
// A copy of a real shared library (the system's zlib) at a path the test chooses, loaded into this process
// with dlopen while the object lives: a module of the test's own, for what the process sees of its modules.
//
// Test thread only.

#include <filesystem>
#include <string>

namespace TestSupport {

class LoadedLibraryCopy {
public:
  // Copies the library to `path` (its folders are made) and loads the copy.
  explicit LoadedLibraryCopy(const std::filesystem::path& path);
  // Unloads the copy; the file stays.
  ~LoadedLibraryCopy();
  LoadedLibraryCopy(const LoadedLibraryCopy&) = delete;
  LoadedLibraryCopy& operator=(const LoadedLibraryCopy&) = delete;

  bool IsLoaded() const { return m_copy != nullptr; }
  // Why the copy is not loaded.
  const std::string& Error() const { return m_error; }

private:
  void* m_original = nullptr;
  void* m_copy = nullptr;
  std::string m_error;
};

}  // namespace TestSupport
