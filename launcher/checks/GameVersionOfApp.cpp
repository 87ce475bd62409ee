#include "launcher/checks/GameVersionOfApp.h"

#include "launcher/app/AppParams.h"

namespace {

struct Cache {
  // The parameters the version was loaded for: another parameters object (a test's) loads its own.
  Weak<AppParams> m_owner;
  Strong<Game::IGameVersion> m_version;
};

Cache& TheCache()
{
  static Cache cache;
  return cache;
}

}  // namespace

Strong<Game::IGameVersion> GetGameVersion(AppParams& params)
{
  Cache& cache = TheCache();
  if (cache.m_owner.Get() != &params || !cache.m_version) {
    cache.m_owner = &params;
    cache.m_version = Game::LoadGameVersion(Game::GameVersionFormat, params.m_gameRoot, params.m_gameVersionFile, 0);
  }
  return cache.m_version;
}
