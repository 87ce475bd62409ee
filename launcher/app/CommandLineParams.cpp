#include "launcher/app/CommandLineParams.h"

#include "launcher/app/AppParams.h"
#include "platform/AuthKeyHandover.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace {

bool IsKnownSwitch(std::string_view name)
{
  for (std::string_view known : {"UAC", "update", "reinstall", "droptemp", "authkey", "authkeystdin", "r", "rip"}) {
    if (name == known)
      return true;
  }
  return false;
}

}  // namespace

void CommandLineParams::Parse(const std::vector<std::string>& args)
{
  for (const std::string& arg : args) {
    bool isSwitch = false;
    if (arg.starts_with('-')) {
      isSwitch = true;
    } else if (arg.starts_with('/')) {
      std::string_view name = std::string_view(arg).substr(1);
      isSwitch = IsKnownSwitch(name) ||
                 (m_pending == Pending::None && name.find('/') == std::string_view::npos);
    }
    if (isSwitch)
      ParseSwitch(arg.substr(1));
    else
      ParsePlain(arg);
  }
}

void CommandLineParams::ParseSwitch(const std::string& name)
{
  if (name == "UAC") {
    m_params.m_uacRestart = true;
  } else if (name == "update") {
    m_params.m_updateMode = true;
    m_pending = Pending::SwitchPath;
  } else if (name == "reinstall") {
    m_params.m_reinstallMode = true;
    m_pending = Pending::SwitchPath;
  } else if (name == "droptemp") {
    m_params.m_dropTempMode = true;
    m_pending = Pending::SwitchPath;
  } else if (name == "authkey") {
    m_pending = Pending::AuthKey;
  } else if (name == "authkeystdin") {
    AuthKey() = Platform::ReadAuthKeyLine();
  } else if (name == "r" || name == "rip") {
    m_params.m_repairRequested = true;
  }
}

void CommandLineParams::ParsePlain(const std::string& text)
{
  if (text == "UAC") {
    m_params.m_uacRestart = true;
    return;
  }
  switch (std::exchange(m_pending, Pending::None)) {
  case Pending::SwitchPath:
    m_params.m_switchPath = text;
    std::replace(m_params.m_switchPath.begin(), m_params.m_switchPath.end(), '\\', '/');
    break;
  case Pending::AuthKey:
  case Pending::None:
    AuthKey() = text;
    break;
  }
}
