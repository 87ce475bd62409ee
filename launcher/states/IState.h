#pragma once
// The states that receive the page's commands. A tree rooted in MainState routes each command code to the
// state that owns it; a state owns its functor, a functor its view.
//
// Main thread only: commands, timer ticks and page calls all run there.

#include "basic/RefCounter.h"

#include <cstdint>
#include <string>

class IState : public RefCounter {
public:
  IState() { MarkMainThreadOnly(); }
  // True when the code was handled here. `param` is the text after the first '@' of the command, or a
  // single blank when the command had none.
  virtual bool OnCommand(int32_t code, const std::string& param) = 0;
  // The state's fixed identifier; -1 for states that have none.
  virtual int32_t GetId() const { return -1; }
  // The state with the identifier in this subtree: by default this state when its id matches.
  virtual Strong<IState> Find(int32_t id);
};
