#include "launcher/checks/CheckFlags.h"

namespace CheckFlags {

bool& MinimumCheck()
{
  static bool flag = false;
  return flag;
}

std::atomic<bool>& FullCheckStop()
{
  static std::atomic<bool> flag = false;
  return flag;
}

std::atomic<bool>& CheckAttributesStop()
{
  static std::atomic<bool> flag = false;
  return flag;
}

}  // namespace CheckFlags
