#pragma once
// EventList: the publish/subscribe list through which servers, timers, torrents and checkers report.
//
// A subscription holds a Weak reference to its subscriber, the subscriber object and the member operation to
// call. Raising calls every subscription whose subscriber is still alive, in subscription order; the boolean
// results are ORed (every subscriber is called, none is skipped by an earlier true). A subscription whose
// subscriber has died is released and removed during the raise without being called.
//
// Subscribers may subscribe, unsubscribe and raise again from inside a raise: a raise calls only the
// subscriptions present when it began, and slots are removed once the outermost raise ends.
// The list itself must outlive its raise: an owner that a subscriber may release holds a Strong reference to
// itself across the raise.
//
// Single-threaded: a list is used by its owner's thread only (the main thread for every list of the launcher).
//
//   EventList<bool(const char*, size_t)> dataEvent;
//   dataEvent.Subscribe(functor, &Functor::OnData);
//   bool consumed = dataEvent.Raise(data, size);

#include "basic/RefCounter.h"

#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

template <class Signature>
class EventList;

template <class Result, class... Args>
class EventList<Result(Args...)> {
  static_assert(std::is_void_v<Result> || std::is_same_v<Result, bool>, "event operations return void or bool");

public:
  EventList() = default;
  // Subscriptions belong to one list: copying a list's owner does not copy who listens to it.
  EventList(const EventList&) = delete;
  EventList& operator=(const EventList&) = delete;

  // Appends a subscription of `subscriber`'s `operation` (declared in the subscriber's class or a base of it).
  // The subscriber must be a live counted object.
  template <class Subscriber, class Owner>
  void Subscribe(Subscriber* subscriber, Result (Owner::*operation)(Args...))
  {
    static_assert(std::is_base_of_v<RefCounter, Subscriber>, "subscribers are counted objects");
    static_assert(std::is_base_of_v<Owner, Subscriber>, "the operation must be one of the subscriber's");
    RefCounter* counter = subscriber;
    Slot slot;
    slot.holder = Weak<RefCounter>(counter);
    slot.counter = counter;
    slot.object = static_cast<Owner*>(subscriber);
    slot.operation = reinterpret_cast<ErasedOperation>(operation);
    slot.call = &Call<Owner>;
    m_slots.push_back(std::move(slot));
  }

  // Clears the first subscription that names `subscriber`; the slot is removed at once, or when the running
  // raise ends. Returns whether one was found.
  template <class Subscriber>
  bool Unsubscribe(Subscriber* subscriber)
  {
    const RefCounter* counter = static_cast<RefCounter*>(subscriber);
    for (Slot& slot : m_slots) {
      if (slot.object && slot.counter == counter) {
        slot = Slot();
        if (m_raiseDepth == 0)
          RemoveEmptySlots();
        return true;
      }
    }
    return false;
  }

  // Calls the live subscribers in order with `args`; for bool events returns the OR of their results
  // (false when nobody is subscribed).
  Result Raise(Args... args)
  {
    bool result = false;
    const size_t count = m_slots.size();
    ++m_raiseDepth;
    for (size_t i = 0; i < count; ++i) {
      Slot& slot = m_slots[i];
      if (!slot.object)
        continue;
      if (!slot.holder.IsValid()) {
        slot = Slot();
        continue;
      }
      // The slot may move (a subscriber appends) or be cleared during the call: copy what the call needs.
      void* object = slot.object;
      ErasedOperation operation = slot.operation;
      CallFunction call = slot.call;
      if constexpr (std::is_void_v<Result>)
        call(object, operation, args...);
      else
        result = call(object, operation, args...) || result;
    }
    if (--m_raiseDepth == 0)
      RemoveEmptySlots();
    if constexpr (!std::is_void_v<Result>)
      return result;
  }

private:
  class Erased;  // never defined: only names a member-pointer type that any other converts to and back from
  using ErasedOperation = Result (Erased::*)(Args...);
  using CallFunction = Result (*)(void* object, ErasedOperation operation, Args... args);

  struct Slot {
    Weak<RefCounter> holder;
    const RefCounter* counter = nullptr;  // identifies the subscriber; never dereferenced
    void* object = nullptr;  // the subscriber as the operation's class; null in a cleared slot
    ErasedOperation operation = nullptr;
    CallFunction call = nullptr;
  };

  template <class Subscriber>
  static Result Call(void* object, ErasedOperation operation, Args... args)
  {
    auto typed = reinterpret_cast<Result (Subscriber::*)(Args...)>(operation);
    return (static_cast<Subscriber*>(object)->*typed)(args...);
  }

  void RemoveEmptySlots()
  {
    std::erase_if(m_slots, [](const Slot& slot) { return slot.object == nullptr; });
  }

  std::vector<Slot> m_slots;
  unsigned m_raiseDepth = 0;
};
