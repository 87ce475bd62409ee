/*
 * Turns two command codes into retry or give-up answers for the functor and returns false for any
 * other code.
 */
#include "launcher/repair/RepairState.h"

#include "launcher/states/CommandCodes.h"

namespace Repair {

bool RepairState::OnCommand(int32_t code, const std::string&)
{
  switch (code) {
  case CommandCode::RepairElockRetry:
    return GetFunctor()->Answer(true);
  case CommandCode::RepairElockAbort:
    return GetFunctor()->Answer(false);
  default:
    return false;
  }
}

}  // namespace Repair
