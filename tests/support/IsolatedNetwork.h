#pragma once
// Firewalls under test, isolated from the machine: processes in a network and mount namespace of their own
// (a tmpfs on /run, private bind mounts, loopback up), so that nothing they do reaches the machine's own
// firewall or its files.
//
// FirewalldNamespace runs the real firewalld in such a namespace, on a private system bus (a dbus-daemon of
// type system whose socket lies in the test's folder; DBUS_SYSTEM_BUS_ADDRESS points at it while the object
// lives), with a copy of /etc/firewalld whose services/ and zones/ are empty, and polkitd on that bus when
// asked for.
//
// Needs root (or CAP_SYS_ADMIN) to unshare: tests call UnsupportedReason() and skip with it.
//
// Test thread only.

#include "tests/support/ChildProcess.h"

#include <sys/types.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

// Why namespaces cannot be made here; empty when they can.
std::string IsolatedNetworkUnsupportedReason();

// Starts argv[0] (looked up on PATH) in a new network and mount namespace with a tmpfs on /run, each
// (source, target) bind-mounted, and loopback up. Returns its id, or -1.
pid_t StartIsolated(const std::vector<std::string>& argv,
                    const std::vector<std::pair<std::string, std::string>>& bindMounts = {});
// StartIsolated and waits for the end; the outcome as RunProcess gives it.
ProcessOutcome RunIsolated(const std::vector<std::string>& argv,
                           const std::vector<std::pair<std::string, std::string>>& bindMounts = {});

struct FirewalldOptions {
  // False: only the bus, on which nobody owns firewalld's name.
  bool m_startFirewalld = true;
  // Lockdown on with an empty whitelist: firewalld refuses every change (its "ACCESS_DENIED"), also to root.
  bool m_lockdown = false;
  // A zone of the configuration names a service that does not exist: firewalld falls back to its stock
  // configuration and stays in state FAILED.
  bool m_brokenConfiguration = false;
  // polkitd on the private bus decides who may ask firewalld what, by the machine's policy (a question about
  // the configuration needs an administrator's password, which nobody gives here). Without it firewalld
  // answers root alone.
  bool m_polkit = false;
};

class FirewalldNamespace {
public:
  // Starts the bus and firewalld under `folder` and waits until firewalld reports a state (RUNNING unless
  // the configuration is broken: FAILED). Empty with `error` set when that failed.
  static std::unique_ptr<FirewalldNamespace> Start(const std::string& folder, const FirewalldOptions& options,
                                                   std::string* error);
  ~FirewalldNamespace();
  FirewalldNamespace(const FirewalldNamespace&) = delete;
  FirewalldNamespace& operator=(const FirewalldNamespace&) = delete;

  // firewalld's "state" property; empty when it cannot be read.
  std::string State() const;
  // Whether `service` is enabled in the default zone at run time, asked over the bus as root.
  bool ServiceEnabled(const std::string& service) const;
  // "nft list ruleset" inside the namespace.
  std::string Ruleset() const;
  // The bus socket's address, for processes started by the test.
  const std::string& BusAddress() const { return m_busAddress; }
  // The bus socket's path (other users need access to it).
  const std::string& BusSocket() const { return m_busSocket; }
  const std::string& ConfigFolder() const { return m_configFolder; }

private:
  FirewalldNamespace() = default;

  std::unique_ptr<ChildProcess> m_bus;
  std::unique_ptr<ChildProcess> m_polkit;
  pid_t m_firewalld = -1;
  std::string m_busSocket;
  std::string m_busAddress;
  std::string m_configFolder;
  std::string m_previousAddress;
  bool m_hadPreviousAddress = false;
  bool m_addressSet = false;
};

}  // namespace TestSupport
