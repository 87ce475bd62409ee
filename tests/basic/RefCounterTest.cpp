#include "basic/RefCounter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace {

struct Tracked : RefCounter {
  explicit Tracked(int* destructions) : m_destructions(destructions) {}
  ~Tracked() override { ++*m_destructions; }
  int* m_destructions;
};

// The counted base is not the first base, so the allocation starts before the counter part.
struct Payload {
  virtual ~Payload() = default;
  char m_bytes[24] = {};
};
struct SecondBase : Payload, Tracked {
  using Tracked::Tracked;
};

// Releases a weak pointer to itself from its own destructor.
struct SelfWatcher : RefCounter {
  Weak<SelfWatcher> m_self;
  int* m_destructions;
  explicit SelfWatcher(int* destructions) : m_destructions(destructions) {}
  ~SelfWatcher() override
  {
    ++*m_destructions;
    m_self = nullptr;
  }
};

// The counters of a dead object are read on purpose here.
KR_DEAD_OBJECT_ACCESS int32_t StrongOf(RefCounter* object) { return object->StrongCount(); }
KR_DEAD_OBJECT_ACCESS int32_t WeakOf(RefCounter* object) { return object->WeakCount(); }

std::string CaptureReports(auto&& action)
{
  testing::internal::CaptureStdout();
  action();
  return testing::internal::GetCapturedStdout();
}

TEST(RefCounter, LastStrongDestroysAtOnce)
{
  int destructions = 0;
  {
    Strong<Tracked> a(new Tracked(&destructions));
    Strong<Tracked> b = a;
    EXPECT_EQ(a->StrongCount(), 2);
    a = nullptr;
    EXPECT_EQ(destructions, 0);
  }
  EXPECT_EQ(destructions, 1);
}

TEST(RefCounter, WeakOutlivesStrongAndFreesTheBlock)
{
  int destructions = 0;
  Weak<Tracked> weak;
  {
    Strong<SecondBase> strong(new SecondBase(&destructions));
    weak = Weak<Tracked>(strong.Get());
    EXPECT_TRUE(weak.IsValid());
    EXPECT_EQ(weak.Lock().Get(), strong.Get());
  }
  EXPECT_EQ(destructions, 1);  // destroyed at once, memory kept for the weak
  EXPECT_FALSE(weak.IsValid());
  EXPECT_EQ(weak.Lock(), nullptr);
  weak = nullptr;  // frees the block (ASan reports a leak or a bad free otherwise)
  EXPECT_EQ(destructions, 1);
}

TEST(RefCounter, WeakFromDeadObjectIsNullAndTakesNoCount)
{
  int destructions = 0;
  Weak<Tracked> first;
  Tracked* raw = nullptr;
  {
    Strong<Tracked> strong(new Tracked(&destructions));
    raw = strong.Get();
    first = strong;
  }
  ASSERT_EQ(StrongOf(raw), -1);
  EXPECT_EQ(WeakOf(raw), 1);
  Weak<Tracked> second(raw);
  EXPECT_FALSE(second.IsValid());
  EXPECT_EQ(WeakOf(raw), 1);
}

TEST(RefCounter, DestructorReleasingWeakToItselfDoesNotFreeUnderneath)
{
  int destructions = 0;
  Weak<SelfWatcher> outside;
  {
    Strong<SelfWatcher> strong(new SelfWatcher(&destructions));
    strong->m_self = strong;
    outside = strong;
  }
  EXPECT_EQ(destructions, 1);
  outside = nullptr;

  // The same without an outside weak: the destructor's release must not free the block before it returns.
  {
    Strong<SelfWatcher> strong(new SelfWatcher(&destructions));
    strong->m_self = strong;
  }
  EXPECT_EQ(destructions, 2);
}

TEST(RefCounter, ReleasingAnUnheldObjectIsReportedAndDestroysOnce)
{
  int destructions = 0;
  auto* raw = new Tracked(&destructions);
  std::string out = CaptureReports([&] { raw->ReleaseStrong(); });
  EXPECT_THAT(out, testing::MatchesRegex("RefCounter:[0-9]+\tReleasing not valid object\n"
                                         "RefCounter:[0-9]+\tobject already deleted\n"));
  EXPECT_EQ(destructions, 1);
}

}  // namespace
