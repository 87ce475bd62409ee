#include "launcher/app/AppParams.h"

#include <utility>

namespace {
Strong<AppParams>& Published()
{
  static Strong<AppParams> params;
  return params;
}
}  // namespace

const Strong<AppParams>& AppParams::Get()
{
  return Published();
}

void AppParams::Publish(Strong<AppParams> params)
{
  Published() = std::move(params);
}

std::string& AuthKey()
{
  static std::string key;
  return key;
}
