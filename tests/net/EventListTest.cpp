#include "basic/EventList.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Log = std::vector<std::string>;

class Listener : public RefCounter {
public:
  Listener(Log* log, std::string name, bool answer = false) : m_log(log), m_name(std::move(name)), m_answer(answer) {}

  bool OnEvent(int value)
  {
    m_log->push_back(m_name + std::to_string(value));
    if (m_action)
      m_action();
    return m_answer;
  }
  void OnNotice(int value) { m_log->push_back(m_name + "!" + std::to_string(value)); }

  std::function<void()> m_action;  // run inside the call, after logging

private:
  Log* m_log;
  std::string m_name;
  bool m_answer;
};

class DerivedListener : public Listener {
public:
  using Listener::Listener;
};

TEST(EventListTest, RaiseCallsLiveSubscribersInOrderAndOrsTheirAnswers)
{
  struct Case {
    std::vector<bool> answers;
    bool raised;
  };
  for (const Case& c : {Case{{}, false}, Case{{false, false}, false}, Case{{true, false}, true},
                        Case{{false, true}, true}, Case{{true, true}, true}}) {
    Log log;
    EventList<bool(int)> event;
    std::vector<Strong<Listener>> listeners;
    Log expected;
    for (size_t i = 0; i < c.answers.size(); ++i) {
      listeners.push_back(MakeStrong<Listener>(&log, "L" + std::to_string(i) + ":", c.answers[i]));
      event.Subscribe(listeners.back().Get(), &Listener::OnEvent);
      expected.push_back("L" + std::to_string(i) + ":7");
    }
    EXPECT_EQ(event.Raise(7), c.raised);
    EXPECT_EQ(log, expected);  // a true answer does not stop the walk
  }
}

TEST(EventListTest, VoidEventsAndOperationsOfABaseClass)
{
  Log log;
  EventList<void(int)> event;
  Strong<DerivedListener> listener = MakeStrong<DerivedListener>(&log, "D");
  event.Subscribe(listener.Get(), &Listener::OnNotice);
  event.Raise(3);
  EXPECT_EQ(log, Log{"D!3"});
}

TEST(EventListTest, DeadSubscribersAreSkipped)
{
  Log log;
  EventList<bool(int)> event;
  Strong<Listener> first = MakeStrong<Listener>(&log, "a");
  Strong<Listener> second = MakeStrong<Listener>(&log, "b", true);
  Strong<Listener> third = MakeStrong<Listener>(&log, "c");
  event.Subscribe(first.Get(), &Listener::OnEvent);
  event.Subscribe(second.Get(), &Listener::OnEvent);
  event.Subscribe(third.Get(), &Listener::OnEvent);
  second.Reset();
  EXPECT_FALSE(event.Raise(1));  // the only true answer was the dead subscriber's
  // A subscriber released by an earlier one during the raise is not called either.
  first->m_action = [&] { third.Reset(); };
  event.Raise(2);
  EXPECT_EQ(log, (Log{"a1", "c1", "a2"}));
}

TEST(EventListTest, UnsubscribeClearsTheFirstSubscriptionNamingTheSubscriber)
{
  Log log;
  EventList<bool(int)> event;
  Strong<Listener> twice = MakeStrong<Listener>(&log, "t");
  Strong<Listener> other = MakeStrong<Listener>(&log, "o");
  event.Subscribe(twice.Get(), &Listener::OnEvent);
  event.Subscribe(other.Get(), &Listener::OnEvent);
  event.Subscribe(twice.Get(), &Listener::OnEvent);
  EXPECT_TRUE(event.Unsubscribe(twice.Get()));
  event.Raise(1);
  EXPECT_EQ(log, (Log{"o1", "t1"}));
  EXPECT_TRUE(event.Unsubscribe(twice.Get()));
  EXPECT_FALSE(event.Unsubscribe(twice.Get()));
  event.Raise(2);
  EXPECT_EQ(log, (Log{"o1", "t1", "o2"}));
}

TEST(EventListTest, SubscribersMayChangeTheListDuringARaise)
{
  Log log;
  EventList<bool(int)> event;
  Strong<Listener> first = MakeStrong<Listener>(&log, "a");
  Strong<Listener> second = MakeStrong<Listener>(&log, "b");
  Strong<Listener> late = MakeStrong<Listener>(&log, "n");
  event.Subscribe(first.Get(), &Listener::OnEvent);
  event.Subscribe(second.Get(), &Listener::OnEvent);
  // The first subscriber removes itself and the second, and appends a new one (enough of them to make the
  // list grow): only the subscriptions present when the raise began can be called, and removed ones are not.
  first->m_action = [&] {
    event.Unsubscribe(first.Get());
    event.Unsubscribe(second.Get());
    for (int i = 0; i < 64; ++i)
      event.Subscribe(late.Get(), &Listener::OnEvent);
  };
  event.Raise(1);
  EXPECT_EQ(log, Log{"a1"});
  log.clear();
  event.Raise(2);
  EXPECT_EQ(log, Log(64, "n2"));
}

TEST(EventListTest, NestedRaiseFromASubscriber)
{
  Log log;
  EventList<bool(int)> event;
  Strong<Listener> outer = MakeStrong<Listener>(&log, "o");
  Strong<Listener> inner = MakeStrong<Listener>(&log, "i", true);
  event.Subscribe(outer.Get(), &Listener::OnEvent);
  event.Subscribe(inner.Get(), &Listener::OnEvent);
  bool nested = false;
  bool raisedAgain = false;
  outer->m_action = [&] {
    if (std::exchange(raisedAgain, true))
      return;
    nested = event.Raise(2);
    event.Unsubscribe(inner.Get());  // cleared while the outer raise still runs
  };
  EXPECT_FALSE(event.Raise(1));
  EXPECT_TRUE(nested);
  EXPECT_EQ(log, (Log{"o1", "o2", "i2"}));
}

}  // namespace
