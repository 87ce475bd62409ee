#include "basic/ObjectBase.h"

#include "basic/Report.h"

#include <new>
#include <vector>

namespace {

// Deletions and emptyings that became due while a destruction was already running on this thread.
struct PendingDestruction {
  bool m_inProgress = false;
  std::vector<CObjectBase*> m_toDelete;
  std::vector<CObjectBase*> m_toEmpty;
};

thread_local PendingDestruction t_pending;

}  // namespace

void* CObjectBase::DestroyContents()
{
  void* block = dynamic_cast<void*>(this);
  this->~CObjectBase();
  return block;
}

void CObjectBase::AddHolder()
{
  // Holding an emptied object would destroy its contents a second time on release.
  if (IsEmptied()) {
    KR_REPORT("Trying to hold invalid object");
    return;
  }
  ++m_counter;
}

void CObjectBase::ReleaseHolder()
{
  if (HolderCount() == 0) {
    KR_REPORT("Releasing not valid object");
    return;
  }
  --m_counter;
  if ((m_counter & ~kEmptiedBit) == 0 && m_secondary == 0) {
    DestroyOrQueue(Step::Delete);
    return;
  }
  if (HolderCount() != 0)
    return;
  m_counter |= kEmptiedBit;
  ++m_secondary;
  DestroyOrQueue(Step::Empty);
}

KR_DEAD_OBJECT_ACCESS void CObjectBase::AddSecondary()
{
  ++m_secondary;
}

KR_DEAD_OBJECT_ACCESS void CObjectBase::ReleaseSecondary()
{
  if (m_secondary == 0) {
    KR_REPORT("Releasing already deleted object");
    return;
  }
  if (--m_secondary == 0 && (m_counter & ~kEmptiedBit) == 0)
    DestroyOrQueue(Step::Delete);
}

KR_DEAD_OBJECT_ACCESS void CObjectBase::DestroyOrQueue(Step step)
{
  if (t_pending.m_inProgress) {
    (step == Step::Delete ? t_pending.m_toDelete : t_pending.m_toEmpty).push_back(this);
    return;
  }
  t_pending.m_inProgress = true;
  if (step == Step::Delete)
    Free();
  else
    EmptyAndReleaseSecondary();
  DrainPending();
}

KR_DEAD_OBJECT_ACCESS void CObjectBase::Free()
{
  if (IsEmptied())
    ::operator delete(m_block);
  else
    delete this;
}

KR_DEAD_OBJECT_ACCESS void CObjectBase::EmptyAndReleaseSecondary()
{
  m_block = DestroyContents();
  ReleaseSecondary();
}

void CObjectBase::DrainPending()
{
  // Indexes, not iterators: the work below appends to both lists.
  PendingDestruction& pending = t_pending;
  while (!pending.m_toDelete.empty() || !pending.m_toEmpty.empty()) {
    for (size_t i = 0; i < pending.m_toDelete.size(); ++i)
      pending.m_toDelete[i]->Free();
    pending.m_toDelete.clear();
    for (size_t i = 0; i < pending.m_toEmpty.size(); ++i)
      pending.m_toEmpty[i]->EmptyAndReleaseSecondary();
    pending.m_toEmpty.clear();
  }
  pending.m_inProgress = false;
}
