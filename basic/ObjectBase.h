#pragma once
// CObjectBase: the second counted base, used by the object serialiser and the XML reader. Its destruction
// is deferred so that releasing one object never recurses into a deep chain of destructor calls: while a
// destruction runs on a thread, every further deletion or emptying on that thread is queued and done by
// the outermost one after its own step.
//
// Counts are plain integers changed by one thread at a time (the owner's). The pending lists and the
// destruction-in-progress flag are per thread, so workers that use the serialiser do not share them.
// Misuse is reported with KR_REPORT and never stops the program.
//
// Lifecycle: live while it has holders; emptied (contents destroyed, memory kept) once the last holder
// is gone while secondary references remain; freed when neither holders nor secondary references remain.

#include "basic/RefCounter.h"  // KR_DEAD_OBJECT_ACCESS

#include <cstdint>
#include <utility>

class CObjectBase {
public:
  static constexpr uint32_t kHolderMask = 0xFFFFF;
  static constexpr uint32_t kEmptiedBit = 0x80000000;

  CObjectBase() = default;
  // A copy is a new object: it starts with counts of its own.
  CObjectBase(const CObjectBase&) {}
  CObjectBase& operator=(const CObjectBase&) { return *this; }

  // Runs the object's destructor in place without freeing its memory; returns the address of the whole
  // allocation (the complete object).
  virtual void* DestroyContents();
  virtual ~CObjectBase() = default;
  // The class's type id (the serialiser returns 224).
  virtual int GetTypeId() const = 0;

  // Owning holders (ObjectHolder). Releasing the last one deletes the object, or empties it when
  // secondary references remain.
  void AddHolder();
  void ReleaseHolder();
  // Secondary references keep the memory (not the contents) alive.
  void AddSecondary();
  void ReleaseSecondary();

  KR_DEAD_OBJECT_ACCESS uint32_t HolderCount() const { return m_counter & kHolderMask; }
  KR_DEAD_OBJECT_ACCESS bool IsEmptied() const { return (m_counter & kEmptiedBit) != 0; }

private:
  enum class Step { Delete, Empty };
  // Runs the step now, or queues it when a destruction already runs on this thread.
  void DestroyOrQueue(Step step);
  void Free();
  void EmptyAndReleaseSecondary();
  static void DrainPending();

  uint32_t m_counter = 0;
  uint32_t m_secondary = 0;
  // The allocation to free once the contents are destroyed.
  void* m_block = nullptr;
};

// The owning pointer of a CObjectBase: one machine word, never allocates.
template <class T>
class ObjectHolder {
public:
  ObjectHolder() = default;
  ObjectHolder(std::nullptr_t) {}
  ObjectHolder(T* object) : m_object(object) { Hold(); }
  ObjectHolder(const ObjectHolder& other) : m_object(other.m_object) { Hold(); }
  ObjectHolder(ObjectHolder&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
  ~ObjectHolder() { Reset(); }

  ObjectHolder& operator=(const ObjectHolder& other) { return Assign(other.m_object); }
  ObjectHolder& operator=(ObjectHolder&& other) noexcept
  {
    if (this != &other) {
      Reset();
      m_object = std::exchange(other.m_object, nullptr);
    }
    return *this;
  }
  ObjectHolder& operator=(T* object) { return Assign(object); }
  ObjectHolder& operator=(std::nullptr_t)
  {
    Reset();
    return *this;
  }

  void Reset()
  {
    if (T* object = std::exchange(m_object, nullptr))
      static_cast<CObjectBase*>(object)->ReleaseHolder();
  }
  T* Get() const { return m_object; }
  T* operator->() const { return m_object; }
  T& operator*() const { return *m_object; }
  explicit operator bool() const { return m_object != nullptr; }

  friend bool operator==(const ObjectHolder& a, const ObjectHolder& b) { return a.m_object == b.m_object; }
  friend bool operator==(const ObjectHolder& a, std::nullptr_t) { return a.m_object == nullptr; }

private:
  ObjectHolder& Assign(T* object)
  {
    if (object)
      static_cast<CObjectBase*>(object)->AddHolder();
    if (T* old = std::exchange(m_object, object))
      static_cast<CObjectBase*>(old)->ReleaseHolder();
    return *this;
  }
  void Hold()
  {
    if (m_object)
      static_cast<CObjectBase*>(m_object)->AddHolder();
  }

  T* m_object = nullptr;
};

static_assert(sizeof(ObjectHolder<CObjectBase>) == sizeof(void*), "a holder is one machine word");
