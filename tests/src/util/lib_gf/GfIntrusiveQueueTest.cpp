// The intrusive queue: pushing at the front and removing the head, the tail, a middle node,
// a stranger and null.
#include <gtest/gtest.h>
#include <util/lib_gf/IntrusiveQueue.h>

#include <vector>

namespace {

using Gf::IntrusiveQueue;
using Gf::IntrusiveQueueNode;

std::vector<IntrusiveQueueNode*> walk(const IntrusiveQueue& q) {
    std::vector<IntrusiveQueueNode*> out;
    for (IntrusiveQueueNode* n = q.head(); n; n = n->next) out.push_back(n);
    return out;
}

TEST(IntrusiveQueue, PushFrontAndRemoveKeepHeadTailAndCount) {
    IntrusiveQueueNode a, b, c, stranger;
    IntrusiveQueue q;
    q.remove(&a);  // empty: nothing
    q.pushFront(nullptr);
    EXPECT_EQ(q.count(), 0);
    q.pushFront(&c);
    EXPECT_EQ(q.tail(), &c);
    q.pushFront(&b);
    q.pushFront(&a);
    EXPECT_EQ(walk(q), (std::vector<IntrusiveQueueNode*>{&a, &b, &c}));
    EXPECT_EQ(q.tail(), &c);

    q.remove(&stranger);
    q.remove(nullptr);
    EXPECT_EQ(q.count(), 3);

    q.remove(&c);  // the tail: its predecessor becomes the tail
    EXPECT_EQ(q.tail(), &b);
    EXPECT_EQ(c.next, nullptr);
    q.pushFront(&c);
    q.remove(&a);  // a middle node
    EXPECT_EQ(walk(q), (std::vector<IntrusiveQueueNode*>{&c, &b}));
    q.remove(&c);  // the head
    EXPECT_EQ(q.head(), &b);
    EXPECT_EQ(q.tail(), &b);
    q.remove(&b);  // the last: head and tail empty
    EXPECT_EQ(q.head(), nullptr);
    EXPECT_EQ(q.tail(), nullptr);
    EXPECT_EQ(q.count(), 0);
    EXPECT_EQ(b.next, nullptr);
}

}  // namespace
