#pragma once
// A state with one current child (possibly none). Composite flow states derive from it: they offer a code
// to their child first and then handle their own codes by replacing the child.
//
// Main thread only.

#include "launcher/states/IState.h"

class SingleState : public IState {
public:
  // Forwards to the child; false when there is none. Keeps itself alive for the call, since the child may
  // end up releasing its parent.
  bool OnCommand(int32_t code, const std::string& param) override;
  // The child's identifier, -1 when there is none.
  int32_t GetId() const override;
  // The child's answer, empty when there is none.
  Strong<IState> Find(int32_t id) override;

  const Strong<IState>& GetChild() const { return m_child; }

protected:
  // Replaces the child, releasing the previous one.
  void SetChild(Strong<IState> child);

private:
  Strong<IState> m_child;
};
