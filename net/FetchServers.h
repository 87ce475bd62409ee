#pragma once
// The servers that fetch one file each for a functor of their own: the launcher's torrent file, the
// global settings override and PlayDock's files. They are AbstractServerBase under a name per use.
//
// Main thread only, like AbstractServerBase.

#include "net/AbstractServer.h"

namespace LauncherServer {
class HttpLauncherClient final : public AbstractServer::AbstractServerBase {
public:
  using AbstractServerBase::AbstractServerBase;
};
}  // namespace LauncherServer

namespace GOverrideServer {
class HttpGlobalOverrideClient final : public AbstractServer::AbstractServerBase {
public:
  using AbstractServerBase::AbstractServerBase;
};
}  // namespace GOverrideServer

namespace SysPDServer {
class HttpSysPDClient final : public AbstractServer::AbstractServerBase {
public:
  using AbstractServerBase::AbstractServerBase;
};
}  // namespace SysPDServer
