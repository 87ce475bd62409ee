#pragma once
// A state with children in numbered slots, asked in ascending slot order.
//
// Main thread only.

#include "launcher/states/IState.h"

#include <map>

class MultiState : public IState {
public:
  // Offers the code to the children in ascending key order; the first that handles it ends the walk.
  // A child may add or remove children (itself included) while it is asked: the walk goes over a snapshot
  // of the keys, looks each one up again when its turn comes, and holds the child for the call.
  bool OnCommand(int32_t code, const std::string& param) override;
  // The first non-empty answer of the children in key order.
  Strong<IState> Find(int32_t id) override;

  // The occupant of a slot, empty when none.
  Strong<IState> GetSlot(int32_t key) const;

protected:
  // Puts a state into a slot, releasing the previous occupant; an empty state removes the key.
  void SetSlot(int32_t key, Strong<IState> state);

private:
  std::map<int32_t, Strong<IState>> m_children;
};
