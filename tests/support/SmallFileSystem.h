#pragma once
// A small tmpfs mounted over a folder for as long as the object lives: a full disk on demand (mounting needs
// root; a test without it is skipped). Unmounted lazily at the end, so an open file does not keep it.

#include <cstdlib>
#include <string>

class SmallFileSystem {
public:
  // `size` as mount(8) takes it ("1m", "256k").
  SmallFileSystem(const std::string& folder, const std::string& size) : m_folder(folder)
  {
    m_mounted = std::system(("mount -t tmpfs -o size=" + size + " tmpfs '" + folder + "' 2>/dev/null").c_str()) == 0;
  }
  ~SmallFileSystem()
  {
    if (m_mounted)
      std::system(("umount -l '" + m_folder + "'").c_str());
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool IsMounted() const { return m_mounted; }

private:
  std::string m_folder;
  bool m_mounted = false;
};
