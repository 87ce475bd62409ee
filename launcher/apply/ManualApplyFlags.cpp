#include "launcher/apply/ManualApplyFlags.h"

#include "launcher/app/AppParams.h"

namespace PatchesApply {

uint8_t& ManualApplyFlags()
{
  static uint8_t flags = 0;
  return flags;
}

bool IsFullUpdate(const AppParams& params)
{
  const uint8_t flags = ManualApplyFlags();
  return flags != 0 ? (flags & kManualFullUpdate) != 0 : params.m_fullVersionConfirmed.GetBool();
}

}  // namespace PatchesApply
