#include "tests/support/OpenTracker.h"

#include "tests/support/LocalPorts.h"

#include <filesystem>
#include <fstream>

namespace TestSupport {

namespace fs = std::filesystem;

OpenTracker::OpenTracker(const std::vector<std::string>& infoHashes) : m_port(FreeLocalPort())
{
  const fs::path root = m_folder.Path();
  // Run as root, opentracker chroots into its root and serves as "nobody", who must be able to enter it.
  fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  std::ofstream whitelist(root / "whitelist.txt");
  for (const std::string& hash : infoHashes)
    whitelist << hash << '\n';
  whitelist.close();
  // Relative: it is opened after the change of root.
  std::ofstream(root / "opentracker.conf") << "access.whitelist whitelist.txt\n";
  const std::string port = std::to_string(m_port);
  m_process = std::make_unique<ChildProcess>(std::vector<std::string>{
      "opentracker", "-i", "127.0.0.1", "-p", port, "-P", port, "-d", root.string(), "-u", "nobody", "-f",
      (root / "opentracker.conf").string()});
  m_ready = m_process->IsRunning() && WaitForListener(m_port);
}

}  // namespace TestSupport
