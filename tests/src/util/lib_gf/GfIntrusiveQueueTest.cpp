// The intrusive queue: pushing at the front and removing the head, the tail, a middle node,
// a stranger and null; pushing at the back and popping the head of a node type of one's own.
#include <gtest/gtest.h>
#include <util/lib_gf/IntrusiveQueue.h>

#include <vector>

namespace {

using IntrusiveQueue = Gf::IntrusiveQueue<>;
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

// A node type of the user's own, linked through its first member.
struct Slot {
    Slot* next = nullptr;
    int value = 0;
};

TEST(IntrusiveQueue, PushBackAndPopFrontServeOwnNodeTypesInOrder) {
    Slot a, b, c;
    Gf::IntrusiveQueue<Slot> q;
    EXPECT_EQ(q.popFront(), nullptr);
    q.pushBack(nullptr);
    q.pushBack(&a);
    q.pushBack(&b);
    q.pushFront(&c);  // c a b
    EXPECT_EQ(q.head(), &c);
    EXPECT_EQ(q.tail(), &b);
    EXPECT_EQ(q.count(), 3);
    EXPECT_EQ(q.popFront(), &c);
    EXPECT_EQ(c.next, nullptr);
    EXPECT_EQ(q.popFront(), &a);
    EXPECT_EQ(q.popFront(), &b);
    EXPECT_EQ(q.tail(), nullptr);
    EXPECT_EQ(q.count(), 0);
}

}  // namespace
