#include "net/PatchServerValues.h"

namespace PatchServerValues {

std::string& ServerGameVersion()
{
  static std::string version;
  return version;
}

std::string& PrepatchTarget()
{
  static std::string target;
  return target;
}

bool& PrepatchAvailable()
{
  static bool available = false;
  return available;
}

bool& FutureUpdateMode()
{
  static bool futureMode = false;
  return futureMode;
}

}  // namespace PatchServerValues
