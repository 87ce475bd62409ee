#include "launcher/states/MultiState.h"

#include "basic/MainThread.h"

#include <vector>

bool MultiState::OnCommand(int32_t code, const std::string& param)
{
  KR_ASSERT_MAIN_THREAD();
  Strong<MultiState> keepAlive(this);
  std::vector<int32_t> keys;
  keys.reserve(m_children.size());
  for (const auto& [key, child] : m_children)
    keys.push_back(key);

  for (int32_t key : keys) {
    auto found = m_children.find(key);
    if (found == m_children.end())
      continue;
    Strong<IState> child = found->second;
    if (child->OnCommand(code, param))
      return true;
  }
  return false;
}

Strong<IState> MultiState::Find(int32_t id)
{
  for (const auto& [key, child] : m_children) {
    if (Strong<IState> state = child->Find(id))
      return state;
  }
  return nullptr;
}

Strong<IState> MultiState::GetSlot(int32_t key) const
{
  auto found = m_children.find(key);
  return found == m_children.end() ? Strong<IState>() : found->second;
}

void MultiState::SetSlot(int32_t key, Strong<IState> state)
{
  // The previous occupant is released after the map is consistent again: its destruction may call back.
  Strong<IState> previous;
  auto found = m_children.find(key);
  if (found != m_children.end()) {
    previous = std::move(found->second);
    if (state)
      found->second = std::move(state);
    else
      m_children.erase(found);
  } else if (state) {
    m_children.emplace(key, std::move(state));
  }
}
