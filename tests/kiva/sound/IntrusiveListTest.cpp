/*
 * Exercises a doubly linked list whose links sit inside the elements, found through the byte
 * offset given to the list's constructor. Elements live in local arrays and the list only relinks
 * them, so one element can be in two lists through two links. Walks start by passing null to Next
 * or Prev, and end when null comes back.
 */
#include <Kiva/Engine/Sd/Driver/IntrusiveList.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

using Varn::Kiva::Engine::Sd::Driver::IntrusiveLink;
using Varn::Kiva::Engine::Sd::Driver::IntrusiveList;
namespace listtesting = Varn::Kiva::Engine::Sd::Driver::testing;

namespace {

// An element in two lists at once, through two links.
struct Element {
    int value = 0;
    IntrusiveLink byOrder;
    IntrusiveLink byGroup;
};

std::vector<int> Values(const IntrusiveList& list) {
    std::vector<int> out;
    for (auto* e = list.FirstOf<Element>(); e; e = list.NextOf(e)) out.push_back(e->value);
    return out;
}

}  // namespace

TEST(IntrusiveListTest, EmptyListAnswersNull) {
    IntrusiveList list(offsetof(Element, byOrder));
    EXPECT_EQ(nullptr, list.Next(nullptr));
    EXPECT_EQ(nullptr, list.Prev(nullptr));
    EXPECT_EQ(nullptr, list.At(0));
    EXPECT_EQ(0, list.Count());
}

TEST(IntrusiveListTest, AtWalksFromTheNearerEnd) {
    Element e[5];
    IntrusiveList list(offsetof(Element, byOrder));
    for (int i = 0; i < 5; ++i) {
        e[i].value = i;
        list.PushBack(&e[i]);
    }
    // The steps show which end the walk began at: index 3 of 5 is one step back from the last,
    // while index 2 is two steps from either end. Indexes out of range cost no step.
    struct Case {
        int index;
        Element* expected;
        int steps;
    } cases[] = {{0, &e[0], 0}, {1, &e[1], 1},    {2, &e[2], 2},  {3, &e[3], 1},
                 {4, &e[4], 0}, {-1, nullptr, 0}, {5, nullptr, 0}};
    for (const Case& c : cases) {
        // The step counter sits outside the list, so it is cleared before each lookup.
        listtesting::ResetAtSteps();
        EXPECT_EQ(c.expected, list.At(c.index)) << c.index;
        EXPECT_EQ(c.steps, listtesting::AtSteps()) << c.index;
    }
    EXPECT_EQ(&e[4], list.Prev(nullptr));
    EXPECT_EQ(&e[2], list.Prev(&e[3]));
}

TEST(IntrusiveListTest, RemoveRelinksAndReturnsTheFollower) {
    Element e[3];
    IntrusiveList list(offsetof(Element, byOrder));
    for (int i = 0; i < 3; ++i) {
        e[i].value = i;
        list.PushBack(&e[i]);
    }
    EXPECT_EQ(&e[1], list.Remove(&e[0]));
    EXPECT_EQ(&e[1], list.First());
    EXPECT_EQ(nullptr, e[1].byOrder.prev);
    EXPECT_FALSE(list.Contains(&e[0]));
    // Removal clears the element's own link, so the follower has to come from Remove's return
    // value.
    EXPECT_EQ(nullptr, e[0].byOrder.next);
    EXPECT_EQ(nullptr, list.Remove(&e[2]));  // the last: nothing follows
    EXPECT_EQ(&e[1], list.Last());
    EXPECT_EQ(nullptr, list.Remove(&e[1]));
    EXPECT_EQ(nullptr, list.First());
    EXPECT_EQ(nullptr, list.Last());
    EXPECT_EQ(0, list.Count());
}

TEST(IntrusiveListTest, RemovingWhileWalkingAndTwoListsAtOnce) {
    Element e[6];
    IntrusiveList all(offsetof(Element, byOrder));
    IntrusiveList even(offsetof(Element, byGroup));
    for (int i = 0; i < 6; ++i) {
        e[i].value = i;
        all.PushBack(&e[i]);
        if (i % 2 == 0) even.PushBack(&e[i]);
    }
    EXPECT_TRUE(even.Contains(&e[2]));
    EXPECT_FALSE(even.Contains(&e[3]));
    for (void* p = all.Next(nullptr); p;) {
        auto* element = static_cast<Element*>(p);
        // The next position is taken from Remove for even values, since a removed element no
        // longer leads anywhere.
        p = element->value % 2 == 0 ? all.Remove(element) : all.Next(element);
    }
    EXPECT_EQ((std::vector<int>{1, 3, 5}), Values(all));
    EXPECT_EQ(3, even.Count());  // the other list is untouched
    EXPECT_EQ(&e[4], even.At(2));
}
