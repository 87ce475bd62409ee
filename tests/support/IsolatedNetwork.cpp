/*
 * Runs commands in fresh network and mount namespaces, and sets up a private D-Bus system bus with
 * firewalld, and polkitd on request. Spawn forks a child that enters the namespaces and then
 * execs; StartIsolated, RunIsolated and the start of firewalld go through it. The bus and polkitd
 * run outside the namespaces as plain children, and clients reach the bus through a socket in the
 * test's folder. The bus must come up first, since the others connect to it, and it is stopped
 * last.
 */
#include "tests/support/IsolatedNetwork.h"

#include <gio/gio.h>

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <thread>

namespace TestSupport {

namespace {

namespace fs = std::filesystem;

constexpr char kFirewalld[] = "org.fedoraproject.FirewallD1";
constexpr char kFirewalldPath[] = "/org/fedoraproject/FirewallD1";
constexpr char kPolkit[] = "org.freedesktop.PolicyKit1";
constexpr char kPolkitd[] = "/usr/lib/polkit-1/polkitd";

// Runs in the forked child before exec: system calls only.
bool EnterNamespace(const std::vector<std::pair<std::string, std::string>>& bindMounts)
{
  // From here on the process has its own copy of the mount tree and a network whose loopback
  // interface starts down.
  if (unshare(CLONE_NEWNET | CLONE_NEWNS) != 0)
    return false;
  // Private first: without it the mounts below would show on the machine's own tree.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return false;
  // An empty /run hides the machine's sockets and lock files from the command. It comes before the
  // bind mounts, so a source or target under /run is looked up in this empty tmpfs.
  if (mount("tmpfs", "/run", "tmpfs", 0, "mode=0755") != 0)
    return false;
  for (const auto& [source, target] : bindMounts) {
    // The mounts apply in the order given. Those made before a failure need no undoing, as they
    // vanish with the namespace.
    if (mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0)
      return false;
  }
  // The socket serves only to carry the ioctls, and it belongs to the network namespace it was
  // created in, so it has to be opened after unshare.
  int socketFd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (socketFd < 0)
    return false;
  ifreq request{};
  std::strcpy(request.ifr_name, "lo");
  // The present flags are read first so that IFF_UP is added to them instead of replacing them.
  bool up = ioctl(socketFd, SIOCGIFFLAGS, &request) == 0;
  request.ifr_flags |= IFF_UP;
  up = up && ioctl(socketFd, SIOCSIFFLAGS, &request) == 0;
  close(socketFd);
  return up;
}

// Returns the child's pid, or -1 when fork fails. Later failures show only in the child's exit
// code: 126 when the namespaces could not be set up, 127 when exec failed. A negative `outFd` or
// `errFd` leaves that stream the test's own.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& bindMounts,
            int outFd, int errFd)
{
  // Built before the fork, because another thread may hold the heap's lock at that moment and an
  // allocation in the child could then wait forever.
  std::vector<char*> args;
  for (const std::string& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, STDIN_FILENO);
    if (outFd >= 0)
      dup2(outFd, STDOUT_FILENO);
    if (errFd >= 0)
      dup2(errFd, STDERR_FILENO);
    // The streams are redirected before this step, so the message below lands in the caller's
    // error file when there is one.
    if (!EnterNamespace(bindMounts)) {
      const char message[] = "cannot enter a network and mount namespace\n";
      (void)!write(STDERR_FILENO, message, sizeof message - 1);
      _exit(126);
    }
    execvp(args[0], args.data());
    _exit(127);
  }
  return pid;
}

int TemporaryFile(std::string* path)
{
  *path = (fs::temp_directory_path() / "kr-isolated-XXXXXX").string();
  return mkostemp(path->data(), O_CLOEXEC);
}

std::string TakeFile(const std::string& path)
{
  std::ifstream file(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  fs::remove(path);
  return text;
}

// unique_ptr does not call its deleter for null, so a failed connection needs no special case.
struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using BusPtr = std::unique_ptr<GDBusConnection, ObjectUnref>;

// Opens a connection of its own instead of GLib's shared system bus connection, which would keep
// the first address it was made with. The message bus flag makes GLib send the Hello call that a
// bus expects before anything else. Null when the bus cannot be reached.
BusPtr ConnectBus(const std::string& address)
{
  return BusPtr(g_dbus_connection_new_for_address_sync(
      address.c_str(),
      GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr));
}

// One call to firewalld; null on any error.
GVariant* CallFirewalld(const std::string& address, const char* interface, const char* method, GVariant* parameters,
                        const char* replyType)
{
  BusPtr bus = ConnectBus(address);
  if (!bus) {
    // The call below would consume floating `parameters`. When it is not reached, sinking and
    // releasing them here frees them, so callers can pass the result of g_variant_new directly.
    if (parameters)
      g_variant_unref(g_variant_ref_sink(parameters));
    return nullptr;
  }
  // The caller owns the reply and must unref it. A reply of a type other than `replyType` also
  // gives null. NO_AUTO_START keeps the question itself from making the bus launch firewalld, and
  // the wait ends after 10 seconds.
  return g_dbus_connection_call_sync(bus.get(), kFirewalld, kFirewalldPath, interface, method, parameters,
                                     G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NO_AUTO_START, 10000, nullptr,
                                     nullptr);
}

bool NameHasOwner(const std::string& address, const char* name)
{
  BusPtr bus = ConnectBus(address);
  if (!bus)
    return false;
  GVariant* reply = g_dbus_connection_call_sync(bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name),
                                                G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, nullptr);
  if (!reply)
    return false;
  // g_variant_get stores a gboolean, which is as wide as an int, so a bool here would be overrun.
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned;
}

std::string ReadText(const fs::path& path)
{
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// A copy of the machine's firewalld configuration without its services and zones (firewalld's own
// defaults remain), with the options applied.
bool CopyConfiguration(const fs::path& target, const FirewalldOptions& options)
{
  std::error_code error;
  fs::copy("/etc/firewalld", target, fs::copy_options::recursive, error);
  if (error)
    return false;
  // Emptied but made again, because public.xml may be written into zones below and ofstream
  // creates no folders.
  for (const char* folder : {"services", "zones"}) {
    fs::remove_all(target / folder, error);
    fs::create_directories(target / folder, error);
  }
  std::string conf = ReadText(target / "firewalld.conf");
  // The `$1` puts back the newline matched before the key: "A=1\nLockdown=no" becomes
  // "A=1\nLockdown=yes". A commented-out line does not match, and a file without the key gets none
  // added.
  conf = std::regex_replace(conf, std::regex("(^|\n)Lockdown=[^\n]*"), "$1Lockdown=" + std::string(options.m_lockdown ? "yes" : "no"));
  std::ofstream(target / "firewalld.conf") << conf;
  // The stock whitelist lets root through; an empty one refuses every caller.
  if (options.m_lockdown)
    std::ofstream(target / "lockdown-whitelist.xml") << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<whitelist/>\n";
  // The XML is well formed; what breaks the configuration is the reference to an unknown service.
  if (options.m_brokenConfiguration)
    std::ofstream(target / "zones" / "public.xml") << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                                     "<zone><short>Public</short><service name=\"no-such-service\"/></zone>\n";
  return true;
}

// The machine's system bus rules without its address, user, service activation and pid file; polkit's own
// rules when it runs there.
std::string BusConfiguration(const std::string& socket, bool polkit)
{
  // Within a policy context the last matching rule wins. The defaults refuse owning names and
  // sending method calls, except to the bus itself, so the includes have to stay at the end, where
  // their rules can open this up for firewalld and polkit.
  return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
         "<busconfig>\n"
         "  <type>system</type>\n"
         "  <listen>unix:path=" + socket + "</listen>\n"
         "  <auth>EXTERNAL</auth>\n"
         "  <policy context=\"default\">\n"
         "    <allow user=\"*\"/>\n"
         "    <deny own=\"*\"/>\n"
         "    <deny send_type=\"method_call\"/>\n"
         "    <allow send_type=\"signal\"/>\n"
         "    <allow send_requested_reply=\"true\" send_type=\"method_return\"/>\n"
         "    <allow send_requested_reply=\"true\" send_type=\"error\"/>\n"
         "    <allow receive_type=\"method_call\"/>\n"
         "    <allow receive_type=\"method_return\"/>\n"
         "    <allow receive_type=\"error\"/>\n"
         "    <allow receive_type=\"signal\"/>\n"
         "    <allow send_destination=\"org.freedesktop.DBus\" send_interface=\"org.freedesktop.DBus\"/>\n"
         "    <allow send_destination=\"org.freedesktop.DBus\" send_interface=\"org.freedesktop.DBus.Introspectable\"/>\n"
         "    <allow send_destination=\"org.freedesktop.DBus\" send_interface=\"org.freedesktop.DBus.Properties\"/>\n"
         "  </policy>\n"
         "  <include>/usr/share/dbus-1/system.d/FirewallD.conf</include>\n" +
         std::string(polkit ? "  <include>/usr/share/dbus-1/system.d/org.freedesktop.PolicyKit1.conf</include>\n" : "") +
         "</busconfig>\n";
}

// Calls `done` at least once, then again after pauses of 50 ms. The clock is checked only between
// calls, so a slow `done` stretches the limit: with 10000, a call that starts at 9.9 s and blocks
// for 10 s ends the wait near 20 s.
bool WaitFor(const std::function<bool()>& done, int timeoutMs)
{
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

}  // namespace

std::string IsolatedNetworkUnsupportedReason()
{
  // Everything the firewalls' processes need: some containers allow the namespaces but not the mounts.
  pid_t pid = fork();
  // Tried in a child because unshare would move the test process itself; the namespaces vanish
  // when the child exits.
  if (pid == 0)
    _exit(EnterNamespace({}) ? 0 : 1);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return "this process may not create network and mount namespaces with their own mounts (needs root or "
           "CAP_SYS_ADMIN); the firewall tests run only isolated from the machine's own firewall";
  return {};
}

// The caller has to stop and reap the child. A positive pid does not yet mean the command runs,
// since entering the namespaces happens after the fork.
pid_t StartIsolated(const std::vector<std::string>& argv,
                    const std::vector<std::pair<std::string, std::string>>& bindMounts)
{
  return Spawn(argv, bindMounts, -1, -1);
}

ProcessOutcome RunIsolated(const std::vector<std::string>& argv,
                           const std::vector<std::pair<std::string, std::string>>& bindMounts)
{
  ProcessOutcome outcome;
  std::string outPath, errPath;
  // Opened before the fork, so the child writes through descriptors and its own mounts cannot hide
  // the files from it.
  int out = TemporaryFile(&outPath);
  int err = TemporaryFile(&errPath);
  pid_t pid = Spawn(argv, bindMounts, out, err);
  close(out);
  close(err);
  int status = 0;
  // The code may be 126 or 127 from Spawn's child code as well as from the command; the error text
  // tells them apart for the namespace case.
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
    outcome.m_exitCode = WEXITSTATUS(status);
  outcome.m_out = TakeFile(outPath);
  outcome.m_err = TakeFile(errPath);
  return outcome;
}

// An early return destroys `space`, whose destructor restores the environment and stops what was
// started, so the failure paths do no cleanup of their own. `error` is written on failure only and
// must not be null then.
std::unique_ptr<FirewalldNamespace> FirewalldNamespace::Start(const std::string& folder,
                                                              const FirewalldOptions& options, std::string* error)
{
  std::unique_ptr<FirewalldNamespace> space(new FirewalldNamespace);
  fs::create_directories(folder);
  space->m_configFolder = folder + "/etc-firewalld";
  if (!CopyConfiguration(space->m_configFolder, options)) {
    *error = "cannot copy /etc/firewalld (is firewalld installed?)";
    return nullptr;
  }
  space->m_busSocket = folder + "/system_bus_socket";
  space->m_busAddress = "unix:path=" + space->m_busSocket;
  std::string busConfig = folder + "/system-bus.conf";
  std::ofstream(busConfig) << BusConfiguration(space->m_busSocket, options.m_polkit);
  // The environment changes before the first connection: GLib's D-Bus worker thread reads it (through
  // gettext) while it closes a connection, and a setenv beside that read can crash it.
  if (const char* previous = std::getenv("DBUS_SYSTEM_BUS_ADDRESS")) {
    space->m_hadPreviousAddress = true;
    space->m_previousAddress = previous;
  }
  // polkitd and firewalld inherit this variable and find the private bus through it. It is
  // process-wide, so objects that overlap must be destroyed in reverse order for the right address
  // to return.
  setenv("DBUS_SYSTEM_BUS_ADDRESS", space->m_busAddress.c_str(), 1);
  space->m_addressSet = true;
  // With --nofork the daemon stays the direct child, so the pid that ChildProcess kills is the bus
  // itself.
  space->m_bus = std::make_unique<ChildProcess>(
      std::vector<std::string>{"dbus-daemon", "--config-file=" + busConfig, "--nofork", "--nopidfile"});
  // A completed connection is awaited because the socket file can exist before the daemon answers
  // on it.
  if (!WaitFor([&] { return ConnectBus(space->m_busAddress) != nullptr; }, 10000)) {
    *error = "the private system bus did not start (is dbus-daemon installed?)";
    return nullptr;
  }
  if (options.m_polkit) {
    space->m_polkit = std::make_unique<ChildProcess>(std::vector<std::string>{kPolkitd, "--no-debug"});
    // Waiting for the name ensures that firewalld, started later, finds polkit on the bus from its
    // first request.
    if (!WaitFor([&] { return NameHasOwner(space->m_busAddress, kPolkit); }, 10000)) {
      *error = std::string("polkitd did not take its name on the private bus (is ") + kPolkitd + " installed?)";
      return nullptr;
    }
  }
  // Nobody holds firewalld's name on this bus, so State returns an empty string and ServiceEnabled
  // false.
  if (!options.m_startFirewalld)
    return space;

  std::string logPath = folder + "/firewalld.log";
  int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // Spawn is used here because firewalld needs a network of its own, where its rules cannot touch
  // the machine's. `folder` must not lie under /run, or the child's tmpfs would hide the
  // configuration and the bus socket.
  space->m_firewalld = Spawn({"firewalld", "--nofork", "--nopid", "--system-config", space->m_configFolder,
                              "--log-target", "console"},
                             {}, log, log);
  close(log);
  // FAILED ends the wait too: firewalld is then answering on the bus, and a test can examine that
  // state. An empty or other state keeps it waiting.
  bool settled = WaitFor(
      [&] {
        std::string state = space->State();
        return state == "RUNNING" || state == "FAILED";
      },
      60000);
  if (!settled) {
    *error = "firewalld did not start; its log:\n" + ReadText(logPath);
    return nullptr;
  }
  return space;
}

FirewalldNamespace::~FirewalldNamespace()
{
  // Restored while the bus still runs, before the connections to it start closing (see above).
  if (m_hadPreviousAddress)
    setenv("DBUS_SYSTEM_BUS_ADDRESS", m_previousAddress.c_str(), 1);
  else if (m_addressSet)
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  if (m_firewalld > 0) {
    kill(m_firewalld, SIGTERM);
    int status = 0;
    // With WNOHANG, waitpid gives 0 while firewalld runs and its pid once it has ended, which also
    // reaps it. Only after 10 seconds without that is it killed and waited for.
    if (!WaitFor([&] { return waitpid(m_firewalld, &status, WNOHANG) == m_firewalld; }, 10000)) {
      kill(m_firewalld, SIGKILL);
      waitpid(m_firewalld, &status, 0);
    }
  }
  // Reset by hand so that polkitd ends before the bus, whatever the order of the members.
  m_polkit.reset();
  m_bus.reset();
}

// Empty when there is no answer, be it for want of a bus, of firewalld or of the property.
std::string FirewalldNamespace::State() const
{
  GVariant* reply = CallFirewalld(m_busAddress, "org.freedesktop.DBus.Properties", "Get",
                                  g_variant_new("(ss)", kFirewalld, "state"), "(v)");
  if (!reply)
    return {};
  GVariant* value = nullptr;
  // This gives a new reference to the inner value, released apart from the reply. The text is
  // copied into `state` before either goes.
  g_variant_get(reply, "(v)", &value);
  std::string state = g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) ? g_variant_get_string(value, nullptr) : "";
  g_variant_unref(value);
  g_variant_unref(reply);
  return state;
}

// Asks about the default zone only. False means either that the service is off there or that a
// call failed.
bool FirewalldNamespace::ServiceEnabled(const std::string& service) const
{
  GVariant* zoneReply = CallFirewalld(m_busAddress, kFirewalld, "getDefaultZone", nullptr, "(s)");
  if (!zoneReply)
    return false;
  const gchar* zone = nullptr;
  // The `&s` lends a pointer into `zoneReply`, which therefore has to live until g_variant_new has
  // copied the zone name into the next call.
  g_variant_get(zoneReply, "(&s)", &zone);
  GVariant* reply = CallFirewalld(m_busAddress, "org.fedoraproject.FirewallD1.zone", "queryService",
                                  g_variant_new("(ss)", zone, service.c_str()), "(b)");
  g_variant_unref(zoneReply);
  if (!reply)
    return false;
  gboolean enabled = FALSE;
  g_variant_get(reply, "(b)", &enabled);
  g_variant_unref(reply);
  return enabled;
}

std::string FirewalldNamespace::Ruleset() const
{
  // nsenter joins firewalld's network namespace through its pid, so nft lists the rules there and
  // firewalld must still be running. Other namespaces stay the test's. The exit code is dropped,
  // so a failed command may look like an empty ruleset.
  return RunProcess({"nsenter", "--net=/proc/" + std::to_string(m_firewalld) + "/ns/net", "nft", "list", "ruleset"})
      .m_out;
}

}  // namespace TestSupport
