#pragma once
// Intrusive reference counting: every long-lived object derives from RefCounter and is held by Strong
// pointers, and by Weak pointers where the holder must not keep it alive.
//
// The counts are plain integers: one object's counts are changed by one thread at a time (its owner's).
// Objects that belong to the main thread (states, views, functors, timers) say so with
// MarkMainThreadOnly, and a count change from another thread is then reported (basic/MainThread.h).
// Misuse is reported with KR_REPORT and never stops the program.
//
// Lifecycle: live while the strong count is >= 0; dead (destructor run, memory kept) while the strong
// count is -1 and weak holders remain; freed when the last of both is gone.

#include <cstdint>
#include <cstddef>
#include <type_traits>
#include <utility>

// Marks code that reads the counters of an object whose contents are destroyed (a dead object kept for its
// weak holders). That access is the design; the sanitizer's dynamic-type check would flag it.
#define KR_DEAD_OBJECT_ACCESS __attribute__((no_sanitize("vptr")))

class RefBase {
public:
  // Runs the object's destructor in place without freeing its memory; returns the address of the whole
  // allocation (the complete object, which differs from `this` when the counted base is not first).
  virtual void* DestroyContents();
  virtual ~RefBase() = default;
};

class RefCounter : public RefBase {
public:
  RefCounter() = default;
  // A copy is a new object: it starts with counts of its own.
  RefCounter(const RefCounter&) : RefBase() {}
  RefCounter& operator=(const RefCounter&) { return *this; }

  KR_DEAD_OBJECT_ACCESS int32_t StrongCount() const { return m_strong; }
  KR_DEAD_OBJECT_ACCESS int32_t WeakCount() const { return m_weak; }

  // The operations behind Strong and Weak.
  void AddStrong();
  void ReleaseStrong();
  void AddWeak();
  void ReleaseWeak();
  KR_DEAD_OBJECT_ACCESS bool IsAlive() const { return m_strong >= 0; }

protected:
  // From now on every count change is checked to happen on the main thread.
  void MarkMainThreadOnly() { m_mainThreadOnly = true; }

private:
  void Destroy();
  void CheckCountingThread() const;

  int32_t m_strong = 0;
  int32_t m_weak = 0;
  // Set once the contents are destroyed while weak holders remain: the block the last Weak frees.
  void* m_deadBlock = nullptr;
  bool m_mainThreadOnly = false;
};

namespace Basic::Detail {
template <class T>
T* FromCounter(RefCounter* counter)
{
  if constexpr (requires { static_cast<T*>(counter); })
    return static_cast<T*>(counter);
  else
    return dynamic_cast<T*>(counter);  // RefCounter is a virtual base of T
}
}  // namespace Basic::Detail

// An owning pointer: one machine word, never allocates.
template <class T>
class Strong {
public:
  Strong() = default;
  Strong(std::nullptr_t) {}
  Strong(T* object) : m_object(object) { Hold(); }
  Strong(const Strong& other) : m_object(other.m_object) { Hold(); }
  Strong(Strong&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Strong(const Strong<U>& other) : m_object(other.Get()) { Hold(); }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Strong(Strong<U>&& other) noexcept : m_object(other.Detach()) {}
  ~Strong() { Release(); }

  Strong& operator=(const Strong& other) { return Assign(other.m_object); }
  Strong& operator=(Strong&& other) noexcept
  {
    if (this != &other) {
      Release();
      m_object = std::exchange(other.m_object, nullptr);
    }
    return *this;
  }
  Strong& operator=(T* object) { return Assign(object); }
  Strong& operator=(std::nullptr_t) { return Assign(nullptr); }

  void Reset() { Assign(nullptr); }
  T* Get() const { return m_object; }
  T* operator->() const { return m_object; }
  T& operator*() const { return *m_object; }
  explicit operator bool() const { return m_object != nullptr; }
  bool IsValid() const { return m_object != nullptr; }

  // Gives up ownership without releasing (for conversions between Strong types).
  T* Detach() { return std::exchange(m_object, nullptr); }

  friend bool operator==(const Strong& a, const Strong& b) { return a.m_object == b.m_object; }
  friend bool operator==(const Strong& a, std::nullptr_t) { return a.m_object == nullptr; }
  friend bool operator==(const Strong& a, const T* b) { return a.m_object == b; }

private:
  Strong& Assign(T* object)
  {
    if (object)
      static_cast<RefCounter*>(object)->AddStrong();
    T* old = std::exchange(m_object, object);
    if (old)
      static_cast<RefCounter*>(old)->ReleaseStrong();
    return *this;
  }
  void Hold()
  {
    if (m_object)
      static_cast<RefCounter*>(m_object)->AddStrong();
  }
  void Release()
  {
    if (T* object = std::exchange(m_object, nullptr))
      static_cast<RefCounter*>(object)->ReleaseStrong();
  }

  T* m_object = nullptr;
};

template <class T, class... Args>
Strong<T> MakeStrong(Args&&... args)
{
  return Strong<T>(new T(std::forward<Args>(args)...));
}

// A non-owning pointer: one machine word pointing at the counter part, so that it can still be released
// after the object's contents are gone.
template <class T>
class Weak {
public:
  Weak() = default;
  Weak(std::nullptr_t) {}
  Weak(T* object) { Set(object ? static_cast<RefCounter*>(object) : nullptr); }
  Weak(const Strong<T>& object) : Weak(object.Get()) {}
  Weak(const Weak& other) { Set(other.m_counter); }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Weak(const Strong<U>& object) : Weak(static_cast<T*>(object.Get())) {}
  ~Weak() { Release(); }

  Weak& operator=(const Weak& other)
  {
    if (this != &other) {
      RefCounter* counter = other.m_counter;
      Release();
      Set(counter);
    }
    return *this;
  }
  Weak& operator=(const Strong<T>& object) { return *this = Weak(object); }
  Weak& operator=(T* object) { return *this = Weak(object); }
  Weak& operator=(std::nullptr_t) { Release(); return *this; }

  // Live: not null and the target's contents not destroyed.
  KR_DEAD_OBJECT_ACCESS bool IsValid() const { return m_counter && m_counter->IsAlive(); }
  explicit operator bool() const { return IsValid(); }
  Strong<T> Lock() const { return IsValid() ? Strong<T>(Basic::Detail::FromCounter<T>(m_counter)) : Strong<T>(); }
  // The raw pointer when live, else null; does not hold the object.
  T* Get() const { return IsValid() ? Basic::Detail::FromCounter<T>(m_counter) : nullptr; }

  friend bool operator==(const Weak& a, const Weak& b) { return a.m_counter == b.m_counter; }

private:
  KR_DEAD_OBJECT_ACCESS void Set(RefCounter* counter)
  {
    m_counter = nullptr;
    if (counter && counter->IsAlive()) {
      m_counter = counter;
      counter->AddWeak();
    }
  }
  KR_DEAD_OBJECT_ACCESS void Release()
  {
    if (RefCounter* counter = std::exchange(m_counter, nullptr))
      counter->ReleaseWeak();
  }

  RefCounter* m_counter = nullptr;
};
