#include "basic/WinHandle.h"

#include "basic/Report.h"

#include <unistd.h>

WinHandle::~WinHandle()
{
  if (m_descriptor >= 0 && ::close(m_descriptor) != 0)
    KR_REPORT("Can't close handle %d", m_descriptor);
}
