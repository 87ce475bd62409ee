#include "launcher/states/IState.h"

Strong<IState> IState::Find(int32_t id)
{
  return GetId() == id ? Strong<IState>(this) : Strong<IState>();
}
