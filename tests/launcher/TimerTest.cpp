#include "launcher/states/IAbstractFunctor.h"
#include "launcher/states/Timer.h"
#include "platform/MainLoop.h"
#include "tests/nstl/CaptureReports.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

namespace {

// A functor that counts its ticks and runs an optional action in each.
class CountingFunctor : public AbstractFunctor::IAbstractFunctor {
public:
  bool Tick(uint64_t elapsedMs) override
  {
    ++m_ticks;
    m_elapsed += elapsedMs;
    if (m_action)
      m_action();
    return true;
  }
  int m_ticks = 0;
  uint64_t m_elapsed = 0;
  std::function<void()> m_action;
};

// Runs the main loop until `done` or about two seconds passed.
void RunUntil(const std::function<bool()>& done)
{
  for (int i = 0; i < 200 && !done(); ++i)
    Platform::RunMainLoopFor(10);
}

TEST(TimerTest, TicksCarryTheElapsedTimeUntilStopped)
{
  Strong<CountingFunctor> functor(new CountingFunctor);
  Strong<Timer> timer(new Timer(20, nullptr));
  timer->TickEvent().Subscribe(functor.Get(), &AbstractFunctor::IAbstractFunctor::Tick);

  EXPECT_TRUE(timer->IsStopped());
  ASSERT_TRUE(timer->Start(10));
  EXPECT_FALSE(timer->Start(10));
  RunUntil([&] { return functor->m_ticks >= 5; });
  ASSERT_GE(functor->m_ticks, 5);
  EXPECT_GE(functor->m_elapsed, 40u);

  EXPECT_TRUE(timer->Stop());
  int ticks = functor->m_ticks;
  Platform::RunMainLoopFor(50);
  EXPECT_EQ(functor->m_ticks, ticks);
}

TEST(TimerTest, DeadTimerIsDroppedFromTheListByTheNextCallback)
{
  Strong<CountingFunctor> functor(new CountingFunctor);
  Strong<Timer> running(new Timer(2, nullptr));
  running->TickEvent().Subscribe(functor.Get(), &AbstractFunctor::IAbstractFunctor::Tick);
  ASSERT_TRUE(running->Start(5));
  RunUntil([&] { return functor->m_ticks >= 1; });

  Strong<Timer> dying(new Timer(5, nullptr));
  size_t listed = Timer::ListedTimerCount();
  dying = nullptr;
  EXPECT_EQ(Timer::ListedTimerCount(), listed);
  int ticks = functor->m_ticks;
  RunUntil([&] { return functor->m_ticks > ticks; });
  EXPECT_EQ(Timer::ListedTimerCount(), listed - 1);
}

TEST(TimerTest, EveryTimerOfTheKeyAndWindowTicks)
{
  Strong<CountingFunctor> first(new CountingFunctor);
  Strong<CountingFunctor> second(new CountingFunctor);
  Strong<CountingFunctor> otherKey(new CountingFunctor);
  Strong<Timer> started(new Timer(3, nullptr));
  Strong<Timer> sameKey(new Timer(3, nullptr));
  Strong<Timer> differentKey(new Timer(4, nullptr));
  started->TickEvent().Subscribe(first.Get(), &CountingFunctor::Tick);
  sameKey->TickEvent().Subscribe(second.Get(), &CountingFunctor::Tick);
  differentKey->TickEvent().Subscribe(otherKey.Get(), &CountingFunctor::Tick);

  ASSERT_TRUE(started->Start(5));
  RunUntil([&] { return first->m_ticks >= 3; });
  EXPECT_EQ(second->m_ticks, first->m_ticks);
  EXPECT_EQ(otherKey->m_ticks, 0);
}

TEST(TimerTest, NoTickIsDeliveredWhileAnotherTickRunsANestedLoop)
{
  Strong<CountingFunctor> nesting(new CountingFunctor);
  Strong<CountingFunctor> other(new CountingFunctor);
  Strong<Timer> nestingTimer(new Timer(7, nullptr));
  Strong<Timer> otherTimer(new Timer(708, nullptr));
  nestingTimer->TickEvent().Subscribe(nesting.Get(), &CountingFunctor::Tick);
  otherTimer->TickEvent().Subscribe(other.Get(), &CountingFunctor::Tick);
  int ticksDuringNestedLoop = -1;
  nesting->m_action = [&] {
    if (nesting->m_ticks != 1)
      return;
    int before = other->m_ticks + nesting->m_ticks;
    Platform::RunMainLoopFor(60);
    ticksDuringNestedLoop = other->m_ticks + nesting->m_ticks - before;
  };

  ASSERT_TRUE(otherTimer->Start(5));
  ASSERT_TRUE(nestingTimer->Start(5));
  RunUntil([&] { return ticksDuringNestedLoop >= 0 && other->m_ticks > 3; });
  EXPECT_EQ(ticksDuringNestedLoop, 0);
  EXPECT_GT(other->m_ticks, 3);
}

TEST(TimerTest, FunctorReleasingItsTimerInATickEndsTheTicks)
{
  Strong<CountingFunctor> functor(new CountingFunctor);
  Strong<Timer> timer(new Timer(10, nullptr));
  timer->TickEvent().Subscribe(functor.Get(), &CountingFunctor::Tick);
  functor->m_action = [&] { timer = nullptr; };

  Timer* raw = timer.Get();
  ASSERT_TRUE(raw->Start(5));
  RunUntil([&] { return functor->m_ticks >= 1; });
  Platform::RunMainLoopFor(30);
  EXPECT_EQ(functor->m_ticks, 1);
}

TEST(TimerTest, UseFromAnotherThreadIsReported)
{
#ifndef KR_THREAD_CHECKS
  GTEST_SKIP() << "built without thread checks (a Release build)";
#endif
  Strong<Timer> timer(new Timer(21, nullptr));
  Timer* raw = timer.Get();
  std::string reports = CaptureReports([&] { std::thread([&] { raw->Start(10); }).join(); });
  EXPECT_NE(reports.find("Called off the main thread"), std::string::npos) << reports;
  EXPECT_TRUE(timer->Stop());
}

}  // namespace
