#include "launcher/states/SingleState.h"

#include "basic/MainThread.h"

#include <utility>

bool SingleState::OnCommand(int32_t code, const std::string& param)
{
  KR_ASSERT_MAIN_THREAD();
  Strong<SingleState> keepAlive(this);
  Strong<IState> child = m_child;
  return child ? child->OnCommand(code, param) : false;
}

int32_t SingleState::GetId() const
{
  return m_child ? m_child->GetId() : -1;
}

Strong<IState> SingleState::Find(int32_t id)
{
  return m_child ? m_child->Find(id) : Strong<IState>();
}

void SingleState::SetChild(Strong<IState> child)
{
  Strong<IState> previous = std::exchange(m_child, std::move(child));
}
