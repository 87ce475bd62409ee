#include "basic/RefCounter.h"

#include "basic/MainThread.h"
#include "basic/Report.h"

#include <new>

void* RefBase::DestroyContents()
{
  void* block = dynamic_cast<void*>(this);
  this->~RefBase();
  return block;
}

KR_DEAD_OBJECT_ACCESS void RefCounter::AddStrong()
{
  CheckCountingThread();
  if (m_strong < 0)
    KR_REPORT("Trying to hold invalid object");
  ++m_strong;
}

KR_DEAD_OBJECT_ACCESS void RefCounter::ReleaseStrong()
{
  CheckCountingThread();
  if (m_strong <= 0)
    KR_REPORT("Releasing not valid object");
  if (--m_strong <= 0)
    Destroy();
}

KR_DEAD_OBJECT_ACCESS void RefCounter::AddWeak()
{
  CheckCountingThread();
  if (m_strong < 0)
    KR_REPORT("Setting weak to already deleted object");
  ++m_weak;
}

KR_DEAD_OBJECT_ACCESS void RefCounter::ReleaseWeak()
{
  CheckCountingThread();
  if (m_weak < 1)
    KR_REPORT("Releasing already deleted object");
  if (--m_weak == 0 && m_strong < 0)
    ::operator delete(m_deadBlock);
}

KR_DEAD_OBJECT_ACCESS void RefCounter::CheckCountingThread() const
{
  if (m_mainThreadOnly)
    KR_ASSERT_MAIN_THREAD();
}

KR_DEAD_OBJECT_ACCESS void RefCounter::Destroy()
{
  if (m_strong != 0)
    KR_REPORT("object already deleted");
  m_strong = -1;
  if (m_weak == 0) {
    delete this;
    return;
  }
  // Weak releases made by the destructor itself must not free the block underneath it.
  ++m_weak;
  void* block = DestroyContents();
  if (--m_weak == 0)
    ::operator delete(block);
  else
    m_deadBlock = block;
}
