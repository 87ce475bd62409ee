#pragma once
// The repair application's state: VersionRepairState's child from command 6000. It answers the locked-file
// question: 800 retries the file, 8000 gives up on it (the application then fails with code 3); each is
// handled only while a question is pending.
//
// Main thread only.

#include "launcher/repair/RepairFunctor.h"
#include "launcher/states/LeafState.h"

namespace Repair {

class RepairState final : public LeafState<RepairFunctor> {
public:
  using LeafState::LeafState;

  bool OnCommand(int32_t code, const std::string& param) override;
};

}  // namespace Repair
