#pragma once
// A shared operating-system handle: files, and the descriptors that stand in for mappings and events, are
// passed between stream and file-system objects as Strong<WinHandle>. On Linux the handle is a file
// descriptor; the last holder closes it.
//
// Thread: like every RefCounter, one holder thread at a time changes the counts; the descriptor itself may be
// used from any thread.

#include "basic/RefCounter.h"

class WinHandle : public RefCounter {
public:
  // Takes ownership of `descriptor`; -1 means no handle.
  explicit WinHandle(int descriptor) : m_descriptor(descriptor) {}
  WinHandle(const WinHandle&) = delete;
  WinHandle& operator=(const WinHandle&) = delete;
  ~WinHandle() override;

  int Get() const { return m_descriptor; }
  bool IsValid() const { return m_descriptor >= 0; }

private:
  int m_descriptor;
};
