/*
 * Assembles the repair request from the inside out: the HTTP client and the view go into the
 * functor, the functor into the state, which is returned without being started.
 */
#include "launcher/repair/RipRequestState.h"

#include "launcher/app/AppParams.h"
#include "launcher/app/UpdateServers.h"

#include <utility>

Strong<RipRequestState> RipRequestState::Create(IMainWindow* window, Strong<AppParams> params, bool restoreVersionFile)
{
  if (params->m_launcherCfgPath.empty())
    return nullptr;
  // Built before the return statement, because it reads `*params` and the functor then takes that
  // pointer by move.
  Strong<IRipServer> server = MakeStrong<HttpRipClient>(UpdateServers::ServerConfigOf(*params));
  return MakeStrong<RipRequestState>(MakeStrong<RipRequestFunctor>(MakeStrong<RipRequestView>(window), std::move(server),
                                                                   std::move(params), restoreVersionFile));
}
