#pragma once
// A state that holds one functor: it keeps the functor alive and gives it an identifier. Handles no codes
// unless a subclass does.
//
// Main thread only.

#include "launcher/states/IState.h"
#include "launcher/states/StateIds.h"

#include <utility>

template <class Functor>
class LeafState : public IState {
public:
  explicit LeafState(Strong<Functor> functor, int32_t id = StateId::None)
      : m_functor(std::move(functor)), m_id(id) {}

  bool OnCommand(int32_t code, const std::string& param) override { return false; }
  int32_t GetId() const override { return m_id; }

  const Strong<Functor>& GetFunctor() const { return m_functor; }

private:
  Strong<Functor> m_functor;
  int32_t m_id;
};
