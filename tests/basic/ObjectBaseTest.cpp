#include "basic/ObjectBase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string CaptureReports(auto&& action)
{
  testing::internal::CaptureStdout();
  action();
  return testing::internal::GetCapturedStdout();
}

// Logs its destruction and releases what it holds from its destructor; tracks how deeply destructors nest.
struct Node : CObjectBase {
  Node(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}
  ~Node() override
  {
    ++s_depth;
    s_maxDepth = std::max(s_maxDepth, s_depth);
    m_log->push_back(m_name + " begin");
    m_next = nullptr;
    m_log->push_back(m_name + " end");
    --s_depth;
  }
  int GetTypeId() const override { return 7; }

  std::string m_name;
  std::vector<std::string>* m_log;
  ObjectHolder<Node> m_next;
  static inline int s_depth = 0;
  static inline int s_maxDepth = 0;
};

// A chain link without logging, for long chains.
struct Link : CObjectBase {
  ~Link() override
  {
    ++s_depth;
    s_maxDepth = std::max(s_maxDepth, s_depth);
    m_next = nullptr;
    --s_depth;
  }
  int GetTypeId() const override { return 8; }
  ObjectHolder<Link> m_next;
  static inline int s_depth = 0;
  static inline int s_maxDepth = 0;
};

TEST(ObjectBase, InnerReleasedByDestructorIsDestroyedAfterOuterFinishes)
{
  std::vector<std::string> log;
  Node::s_maxDepth = 0;
  {
    ObjectHolder<Node> outer(new Node("outer", &log));
    outer->m_next = new Node("inner", &log);
  }
  EXPECT_THAT(log, testing::ElementsAre("outer begin", "outer end", "inner begin", "inner end"));
  EXPECT_EQ(Node::s_maxDepth, 1);
}

TEST(ObjectBase, LongChainIsReleasedWithoutNesting)
{
  Link::s_maxDepth = 0;
  ObjectHolder<Link> head(new Link);
  Link* tail = head.Get();
  for (int i = 0; i < 200000; ++i) {
    tail->m_next = new Link;
    tail = tail->m_next.Get();
  }
  head = nullptr;
  EXPECT_EQ(Link::s_maxDepth, 1);
}

TEST(ObjectBase, SecondaryKeepsMemoryAfterContentsAreDestroyed)
{
  std::vector<std::string> log;
  Node* node = new Node("node", &log);
  ObjectHolder<Node> holder(node);
  node->AddSecondary();
  holder = nullptr;
  EXPECT_THAT(log, testing::ElementsAre("node begin", "node end"));
  EXPECT_TRUE(node->IsEmptied());
  EXPECT_EQ(node->HolderCount(), 0u);
  // An emptied object cannot be held again: its contents are gone.
  EXPECT_THAT(CaptureReports([&] { node->AddHolder(); }), testing::EndsWith("\tTrying to hold invalid object\n"));
  EXPECT_EQ(node->HolderCount(), 0u);
  node->ReleaseSecondary();  // frees the memory (the sanitizer build checks that nothing leaks)
  EXPECT_EQ(log.size(), 2u);
}

TEST(ObjectBase, EmptyingDueDuringDestructionIsQueued)
{
  std::vector<std::string> log;
  Node* inner = new Node("inner", &log);
  inner->AddSecondary();
  {
    ObjectHolder<Node> outer(new Node("outer", &log));
    outer->m_next = inner;
  }
  EXPECT_THAT(log, testing::ElementsAre("outer begin", "outer end", "inner begin", "inner end"));
  EXPECT_TRUE(inner->IsEmptied());
  inner->ReleaseSecondary();
}

TEST(ObjectBase, MisuseIsReportedAndChangesNothing)
{
  std::vector<std::string> log;
  Node* node = new Node("node", &log);
  node->AddSecondary();
  EXPECT_THAT(CaptureReports([&] { node->ReleaseHolder(); }),
              testing::EndsWith("\tReleasing not valid object\n"));
  EXPECT_TRUE(log.empty());
  node->ReleaseSecondary();  // no holders and no secondary left: deleted
  EXPECT_THAT(log, testing::ElementsAre("node begin", "node end"));
}

}  // namespace
