// The launcher's rule in firewalld, over its D-Bus interface (org.fedoraproject.FirewallD1) on the system
// bus: a service of its own holding the listen ports, enabled permanently in the default zone.
//
// polkit decides who may ask firewalld even a question: where it refuses this user (NotAuthorized), the
// lookup reads the permanent configuration instead, when this user may read it (firewalld.conf for the
// default zone, the zone's file under /etc, else the stock one under /usr/lib).

#include "platform/Firewall.h"

#include <gio/gio.h>

#include <memory>
#include <regex>

namespace Platform {

namespace {

constexpr char kName[] = "org.fedoraproject.FirewallD1";
constexpr char kPath[] = "/org/fedoraproject/FirewallD1";
constexpr char kConfigPath[] = "/org/fedoraproject/FirewallD1/config";
constexpr char kInterface[] = "org.fedoraproject.FirewallD1";
constexpr char kZoneInterface[] = "org.fedoraproject.FirewallD1.zone";
constexpr char kConfigInterface[] = "org.fedoraproject.FirewallD1.config";
constexpr char kConfigZoneInterface[] = "org.fedoraproject.FirewallD1.config.zone";
constexpr char kNotAuthorized[] = "org.fedoraproject.FirewallD1.NotAuthorizedException";

constexpr char kConfigFile[] = "/etc/firewalld/firewalld.conf";
constexpr char kZoneFolder[] = "/etc/firewalld/zones/";
constexpr char kStockZoneFolder[] = "/usr/lib/firewalld/zones/";
// firewalld's own choice when its configuration names no default zone.
constexpr char kFallbackZone[] = "public";

// Reads answer at once; changes may wait for polkit to ask the user for the administrator's password.
constexpr int kReadTimeoutMs = 25000;
constexpr int kChangeTimeoutMs = 300000;

struct VariantUnref {
  void operator()(GVariant* value) const { g_variant_unref(value); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using BusPtr = std::unique_ptr<GDBusConnection, ObjectUnref>;

// One call's outcome: the reply, or the error's D-Bus name and firewalld's text ("INVALID_SERVICE: x").
struct Reply {
  VariantPtr m_value;
  std::string m_errorName;
  std::string m_errorText;

  bool Ok() const { return m_value != nullptr; }
  // firewalld's own errors carry their code as the first word of the text.
  bool IsFirewallError(const char* code) const { return m_errorText.rfind(code, 0) == 0; }
  bool IsNotAuthorized() const { return m_errorName == kNotAuthorized; }
  bool IsAbsent() const
  {
    return m_errorName == "org.freedesktop.DBus.Error.ServiceUnknown" ||
           m_errorName == "org.freedesktop.DBus.Error.NameHasNoOwner";
  }
  FirewallResult Failure() const
  {
    std::string reason = m_errorName.empty() ? m_errorText : m_errorName + ": " + m_errorText;
    return FirewallResult::Fail(IsNotAuthorized() ? FirewallResult::Code::AccessDenied : FirewallResult::Code::Failed,
                                reason);
  }
};

// Without auto-start: a firewalld that is installed but stopped must stay stopped. Only changes (the
// change time-out) may have polkit ask for a password; a question is answered or refused without one.
Reply Call(GDBusConnection* bus, const char* path, const char* interface, const char* method, GVariant* parameters,
           const char* replyType, int timeoutMs)
{
  GDBusCallFlags flags = GDBusCallFlags(
      G_DBUS_CALL_FLAGS_NO_AUTO_START |
      (timeoutMs == kChangeTimeoutMs ? G_DBUS_CALL_FLAGS_ALLOW_INTERACTIVE_AUTHORIZATION : G_DBUS_CALL_FLAGS_NONE));
  GError* error = nullptr;
  Reply reply;
  reply.m_value.reset(g_dbus_connection_call_sync(bus, kName, path, interface, method, parameters,
                                                  G_VARIANT_TYPE(replyType), flags, timeoutMs, nullptr, &error));
  if (error) {
    if (gchar* name = g_dbus_error_get_remote_error(error)) {
      reply.m_errorName = name;
      g_free(name);
      g_dbus_error_strip_remote_error(error);
    }
    reply.m_errorText = error->message;
    g_error_free(error);
  }
  return reply;
}

std::string PortRange(const FirewallRuleInfo& info)
{
  return info.m_portFirst == info.m_portLast
             ? std::to_string(info.m_portFirst)
             : std::to_string(info.m_portFirst) + "-" + std::to_string(info.m_portLast);
}

class FirewalldFirewall : public IFirewall {
public:
  explicit FirewalldFirewall(BusPtr bus) : m_bus(std::move(bus)) {}

  RuleLookup HasRule(const FirewallRuleInfo& info) override
  {
    std::string service = RuleIdentifier(info);
    std::string zone;
    FirewallResult asked = DefaultZone(&zone);
    if (asked.Succeeded()) {
      bool found = false;
      asked = QueryService(zone, service, &found);
      if (asked.Succeeded())
        return RuleLookup::Of(found);
    }
    if (asked.m_code != FirewallResult::Code::AccessDenied)
      return RuleLookup::Unknown(asked.m_reason);
    return LookUpInConfiguration(service, zone, asked.m_reason);
  }

  bool IsEnabled() override
  {
    Reply reply = Call(m_bus.get(), kPath, "org.freedesktop.DBus.Properties", "Get",
                       g_variant_new("(ss)", kInterface, "state"), "(v)", kReadTimeoutMs);
    // A firewalld that will not tell this user its state answered all the same: it runs and guards
    // itself, and the rule step meets the same refusal and asks for administrator rights.
    if (reply.IsNotAuthorized())
      return true;
    if (!reply.Ok())
      return false;
    VariantPtr state(g_variant_get_child_value(reply.m_value.get(), 0));
    VariantPtr text(g_variant_get_variant(state.get()));
    return g_variant_is_of_type(text.get(), G_VARIANT_TYPE_STRING) &&
           std::string(g_variant_get_string(text.get(), nullptr)) == "RUNNING";
  }

  // A new permanent service is unknown at run time until firewalld reloads, so: define it (when it is
  // not there yet), enable it permanently in the default zone, reload, and look again.
  FirewallResult AddRule(const FirewallRuleInfo& info) override
  {
    std::string service = RuleIdentifier(info);
    std::string zone;
    if (FirewallResult result = DefaultZone(&zone); !result.Succeeded())
      return result;
    if (FirewallResult result = DefineService(service, info); !result.Succeeded())
      return result;
    if (FirewallResult result = EnablePermanently(zone, service); !result.Succeeded())
      return result;
    Reply reload = Call(m_bus.get(), kPath, kInterface, "reload", nullptr, "()", kChangeTimeoutMs);
    if (!reload.Ok())
      return reload.Failure();
    bool found = false;
    if (FirewallResult result = QueryService(zone, service, &found); !result.Succeeded())
      return result;
    if (!found)
      return FirewallResult::Fail(FirewallResult::Code::Failed,
                                  "the service " + service + " is not enabled in the zone " + zone + " after reload");
    return FirewallResult::Ok();
  }

private:
  // The permanent configuration's answer, for a user whom firewalld refused (`refusal`); `zone` empty when
  // firewalld would not name the default zone either.
  static RuleLookup LookUpInConfiguration(const std::string& service, std::string zone, const std::string& refusal)
  {
    std::string text;
    std::string reason;
    if (zone.empty()) {
      if (!ReadFirewallFile(kConfigFile, &text, &reason))
        return RuleLookup::Unknown(refusal + "; " + reason);
      // The last assignment counts, as when firewalld reads the file.
      zone = kFallbackZone;
      std::regex assignment(R"((^|\n)DefaultZone=(\S+))");
      for (auto match = std::sregex_iterator(text.begin(), text.end(), assignment); match != std::sregex_iterator(); ++match)
        zone = (*match)[2].str();
    }
    bool absent = false;
    if (!ReadFirewallFile(kZoneFolder + zone + ".xml", &text, &reason, &absent)) {
      if (!absent || !ReadFirewallFile(kStockZoneFolder + zone + ".xml", &text, &reason))
        return RuleLookup::Unknown(refusal + "; " + reason);
    }
    // The name is RuleIdentifier's: letters, digits and '-' only.
    std::regex enabled(R"(<service\s+name=["'])" + service + R"(["'])");
    return RuleLookup::Of(std::regex_search(text, enabled));
  }

  FirewallResult DefaultZone(std::string* zone)
  {
    Reply reply = Call(m_bus.get(), kPath, kInterface, "getDefaultZone", nullptr, "(s)", kReadTimeoutMs);
    if (!reply.Ok())
      return reply.Failure();
    const gchar* name = nullptr;
    g_variant_get(reply.m_value.get(), "(&s)", &name);
    *zone = name;
    return FirewallResult::Ok();
  }

  // A service firewalld does not know is not enabled anywhere.
  FirewallResult QueryService(const std::string& zone, const std::string& service, bool* found)
  {
    *found = false;
    Reply reply = Call(m_bus.get(), kPath, kZoneInterface, "queryService",
                       g_variant_new("(ss)", zone.c_str(), service.c_str()), "(b)", kReadTimeoutMs);
    if (!reply.Ok())
      return reply.IsFirewallError("INVALID_SERVICE") ? FirewallResult::Ok() : reply.Failure();
    gboolean enabled = FALSE;
    g_variant_get(reply.m_value.get(), "(b)", &enabled);
    *found = enabled;
    return FirewallResult::Ok();
  }

  // An existing service of that name is kept as it is: it is the rule of an earlier run.
  FirewallResult DefineService(const std::string& service, const FirewallRuleInfo& info)
  {
    Reply existing = Call(m_bus.get(), kConfigPath, kConfigInterface, "getServiceByName",
                          g_variant_new("(s)", service.c_str()), "(o)", kReadTimeoutMs);
    if (existing.Ok())
      return FirewallResult::Ok();
    if (!existing.IsFirewallError("INVALID_SERVICE"))
      return existing.Failure();

    std::string ports = PortRange(info);
    GVariantBuilder portList;
    g_variant_builder_init(&portList, G_VARIANT_TYPE("a(ss)"));
    g_variant_builder_add(&portList, "(ss)", ports.c_str(), "tcp");
    g_variant_builder_add(&portList, "(ss)", ports.c_str(), "udp");
    GVariantBuilder settings;
    g_variant_builder_init(&settings, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&settings, "{sv}", "short", g_variant_new_string(info.m_launcherTitle.c_str()));
    g_variant_builder_add(&settings, "{sv}", "description", g_variant_new_string(info.m_description.c_str()));
    g_variant_builder_add(&settings, "{sv}", "ports", g_variant_builder_end(&portList));
    Reply added = Call(m_bus.get(), kConfigPath, kConfigInterface, "addService2",
                       g_variant_new("(sa{sv})", service.c_str(), &settings), "(o)", kChangeTimeoutMs);
    return added.Ok() ? FirewallResult::Ok() : added.Failure();
  }

  FirewallResult EnablePermanently(const std::string& zone, const std::string& service)
  {
    Reply zonePath = Call(m_bus.get(), kConfigPath, kConfigInterface, "getZoneByName",
                          g_variant_new("(s)", zone.c_str()), "(o)", kReadTimeoutMs);
    if (!zonePath.Ok())
      return zonePath.Failure();
    const gchar* path = nullptr;
    g_variant_get(zonePath.m_value.get(), "(&o)", &path);
    Reply enabled = Call(m_bus.get(), path, kConfigZoneInterface, "addService", g_variant_new("(s)", service.c_str()),
                         "()", kChangeTimeoutMs);
    if (!enabled.Ok() && !enabled.IsFirewallError("ALREADY_ENABLED"))
      return enabled.Failure();
    return FirewallResult::Ok();
  }

  BusPtr m_bus;
};

}  // namespace

Strong<IFirewall> ConnectFirewalld()
{
  // A connection of its own rather than the process-wide one: that one ends the process when the bus goes.
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr);
  if (!address)
    return nullptr;
  BusPtr bus(g_dbus_connection_new_for_address_sync(
      address, GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr));
  g_free(address);
  if (!bus)
    return nullptr;
  // Any answer but "nobody has that name" means firewalld is there, even a refusal to tell this user.
  Reply reply = Call(bus.get(), kPath, "org.freedesktop.DBus.Properties", "Get",
                     g_variant_new("(ss)", kInterface, "state"), "(v)", kReadTimeoutMs);
  if (!reply.Ok() && (reply.IsAbsent() || reply.m_errorName.empty()))
    return nullptr;
  return Strong<IFirewall>(new FirewalldFirewall(std::move(bus)));
}

}  // namespace Platform
