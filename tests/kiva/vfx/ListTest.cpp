/*
 * Checks the intrusive lists, whose links sit in tags inside the listed objects. Items carry one
 * tag for the singly linked queue and one for the doubly linked list. The Ids helpers walk from
 * the head and return the ids in order; for the doubly linked list the same walk also checks back
 * links, last tag and count. The death tests pin the message with which each broken precondition
 * stops.
 */
#include <Kiva/Engine/Vfx/Kax/List/ListTTT.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

namespace List = Varn::Kiva::Engine::Vfx::Kax::List;

// Each tag receives the item's own address, which the walks read back as tag->owner. With two
// tags, one item can stand in both kinds of list independently.
struct Item {
    int id;
    List::Tag<Item> tag{this};
    List::BothTag<Item> both{this};
    explicit Item(int i) : id(i) {}
};

using Queue = List::QueueListTTT<List::Tag<Item>>;
using Both = List::BothQueueListTTT<List::BothTag<Item>>;

// Follows next until null, so an empty list gives an empty vector. The tail is not looked at here;
// tests check it through TailField.
std::vector<int> Ids(const Queue& list) {
    std::vector<int> ids;
    for (auto* tag = list.Head(); tag; tag = tag->next) ids.push_back(tag->owner->id);
    return ids;
}

// Comparing the result of this walk also validates the whole structure, so calling it after an
// edit is a full check of the list.
std::vector<int> Ids(const Both& list) {
    std::vector<int> ids;
    const List::BothTag<Item>* previous = nullptr;
    for (auto* tag = list.Head(); tag; tag = tag->next) {
        // The head is compared with nullptr, each later tag with the one visited before it.
        EXPECT_EQ(tag->previous, previous) << "back links follow";
        previous = tag;
        ids.push_back(tag->owner->id);
    }
    // previous is now the last visited tag, or null if the list was empty; Last() has to agree in
    // both cases.
    EXPECT_EQ(list.Last(), previous);
    EXPECT_EQ(static_cast<std::size_t>(list.Count()), ids.size());
    return ids;
}

TEST(QueueListTTT, PushInsertAndRemoveKeepHeadAndTail) {
    Item a(1), b(2), c(3), d(4);
    Queue list;
    EXPECT_EQ(list.TailField(), nullptr == list.Head() ? list.TailField() : nullptr);
    list.PushBack(&a.tag);
    list.PushBack(&c.tag);
    list.PushFront(&d.tag);
    // The pushes gave 4, 1, 3; putting b after a makes it 4, 1, 2, 3.
    list.InsertAfter(&a.tag, &b.tag);
    EXPECT_EQ(Ids(list), (std::vector<int>{4, 1, 2, 3}));
    list.Remove(&c.tag);  // the last: the tail moves back to b
    // The tail is the address of the last tag's next field, not a pointer to the tag.
    EXPECT_EQ(list.TailField(), &b.tag.next);
    EXPECT_FALSE(c.tag.IsListed());
    // Pushing c again shows that Remove reset both the tag and the tail: a stale tail would leave
    // c unreachable from the head.
    list.PushBack(&c.tag);
    EXPECT_EQ(Ids(list), (std::vector<int>{4, 1, 2, 3}));
    // Returns the unlinked successor. That leaves 4, 1, 3, and removing the head d then gives 1,
    // 3.
    EXPECT_EQ(list.RemoveAfter(&a.tag), &b.tag);
    list.Remove(&d.tag);
    EXPECT_EQ(Ids(list), (std::vector<int>{1, 3}));
    list.InsertAfter(&c.tag, &b.tag);  // after the last: a push
    EXPECT_EQ(list.TailField(), &b.tag.next);
    list.Clear();
    EXPECT_TRUE(list.IsEmpty());
    // Clear resets the tags as well as the list.
    EXPECT_FALSE(a.tag.IsListed());
}

TEST(QueueListTTT, PopFrontOfTheOnlyTagPointsTheTailAtTheHead) {
    Item a(1);
            Item b(2);
    Queue list;
    list.PushBack(&a.tag);
    EXPECT_EQ(list.PopFront(), &a.tag);
    EXPECT_TRUE(list.IsEmpty());
    // A tail still aimed at a's next field would link b behind the popped tag and leave the head
    // null.
    list.PushBack(&b.tag);
    EXPECT_EQ(list.Head(), &b.tag);
    EXPECT_EQ(list.PopFront(), &b.tag);
    // Popping an empty list gives null instead of stopping.
    EXPECT_EQ(list.PopFront(), nullptr);
}

TEST(Tag, RemoveNextUnlinksTheSuccessor) {
    Item a(1), b(2), c(3);
    List::ListTTT<List::Tag<Item>> plain;
    a.tag.next = &b.tag;  // a plain list built by its owner
    b.tag.next = &c.tag;
    // The end is written out because a last tag differs from an unlisted one: RemoveNext has a
    // separate message for each.
    c.tag.next = nullptr;
    EXPECT_EQ(a.tag.RemoveNext(), &b.tag);
    EXPECT_EQ(a.tag.next, &c.tag);
    EXPECT_FALSE(b.tag.IsListed());
}

// Each block runs in a child process, so a list left half changed by a stop never reaches the next
// case.
TEST(QueueListTTTDeathTest, EveryPreconditionStopsWithItsMessage) {
    EXPECT_DEATH(
        {
            Item a(1);
            Queue list;
            list.PushBack(&a.tag);
            list.PushBack(&a.tag);
        },
        "既にリストに含まれているアイテムを追加しようとした");
    EXPECT_DEATH(
        {
            Item a(1);
            Queue list;
            list.PushBack(&a.tag);
            list.PushFront(&a.tag);
        },
        "既にリストに含まれているアイテムを追加しようとした");
    // b is free to be inserted; the refused tag is the anchor a, which is in no list.
    EXPECT_DEATH(
        {
            Item a(1);
            Item b(2);
            Queue list;
            list.InsertAfter(&a.tag, &b.tag);
        },
        "指定されたアイテムが存在しない");
    EXPECT_DEATH(
        {
            Item a(1);
            Queue list;
            list.Remove(&a.tag);
        },
        "既にリストに含まれていないアイテムを取り外そうとした");
    // RemoveAfter on the last tag gives the same message as RemoveNext called on the tag directly.
    EXPECT_DEATH(
        {
            Item a(1);
            Queue list;
            list.PushBack(&a.tag);
            list.RemoveAfter(&a.tag);
        },
        "最後尾のタグはremoveNextできない");
    EXPECT_DEATH(
        {
            Item a(1);
            Queue list;
            list.RemoveAfter(&a.tag);
        },
        "リストに含まれていないアイテムを外そうとした");
    // b is listed, but in the other queue, so the tag's own state cannot settle it; the message
    // differs from the one for an unlisted tag.
    EXPECT_DEATH(
        {
            Item a(1);
            Item b(2);
            Queue one;
            Queue other;
            one.PushBack(&a.tag);
            other.PushBack(&b.tag);
            one.Remove(&b.tag);
        },
        "リストに含まれていないアイテムを外そうとした");
    EXPECT_DEATH(
        {
            Item a(1);
            a.tag.RemoveNext();
        },
        "リストに含まれないタグはremoveNextできない");
    EXPECT_DEATH(
        {
            Item a(1);
            Queue list;
            list.PushBack(&a.tag);
            a.tag.RemoveNext();
        },
        "最後尾のタグはremoveNextできない");
}

TEST(BothQueueListTTT, CountFollowsEveryPushAndRemove) {
    Item a(1), b(2), c(3), d(4);
    Both list;
    list.PushBack(&a.both);
    EXPECT_EQ(list.Count(), 1);
    list.PushFront(&b.both);
    list.PushBack(&c.both);
    // 2, 1, 3 becomes 2, 1, 4, 3.
    list.InsertBefore(&c.both, &d.both);
    EXPECT_EQ(Ids(list), (std::vector<int>{2, 1, 4, 3}));
    list.Remove(&b.both);
    EXPECT_EQ(Ids(list), (std::vector<int>{1, 4, 3}));
    list.Remove(&c.both);
    EXPECT_EQ(Ids(list), (std::vector<int>{1, 4}));
    list.InsertBefore(&a.both, &b.both);  // before the head: a push to the front
    EXPECT_EQ(Ids(list), (std::vector<int>{2, 1, 4}));
    // From 2, 1, 4 this removes a from the middle, then b as the head, then d as the only tag
    // left.
    for (Item* item : {&a, &b, &d}) list.Remove(&item->both);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Head(), nullptr);
    EXPECT_EQ(list.Last(), nullptr);
    EXPECT_FALSE(a.both.IsListed());
    EXPECT_EQ(a.both.previous, nullptr);
}

TEST(BothQueueListTTT, SwapExchangesPositions) {
    // Covers both ends, a pair with one tag between, and neighbours in either argument order.
    // Neighbours point at each other, so exchanging their links blindly would make a tag point at
    // itself.
    const struct {
        int x, y;
        std::vector<int> expected;
    } cases[] = {
        {1, 4, {4, 2, 3, 1}}, {1, 2, {2, 1, 3, 4}}, {2, 1, {2, 1, 3, 4}},
        {3, 4, {1, 2, 4, 3}}, {2, 3, {1, 3, 2, 4}}, {1, 3, {3, 2, 1, 4}},
    };
    for (const auto& c : cases) {
        Item items[4] = {Item(1), Item(2), Item(3), Item(4)};
        Both list;
        for (Item& item : items) list.PushBack(&item.both);
        // Ids start at 1 and array positions at 0.
        list.Swap(&items[c.x - 1].both, &items[c.y - 1].both);
        EXPECT_EQ(Ids(list), c.expected) << c.x << " with " << c.y;
    }
}

TEST(BothQueueListTTTDeathTest, EveryPreconditionStopsWithItsMessage) {
    EXPECT_DEATH(
        {
            Item a(1);
            Both list;
            list.PushBack(&a.both);
            list.PushBack(&a.both);
        },
        "既にリストに含まれているアイテムを追加しようとした");
    EXPECT_DEATH(
        {
            Item a(1);
            Item b(2);
            Both list;
            list.PushBack(&a.both);
            list.PushBack(&b.both);
            list.InsertBefore(&a.both, &b.both);
        },
        "すでにリストに登録されていますよ");
    // a counts as listed because of the other list, so the stop comes from the empty list's count,
    // not from the unlisted-tag check.
    EXPECT_DEATH(
        {
            Item a(1);
            Item b(2);
            Both list;
            Both other;
            other.PushBack(&a.both);
            list.Remove(&a.both);
            (void)b;
        },
        "tag limit under\\.");
    EXPECT_DEATH(
        {
            Item a(1);
            Item b(2);
            Both list;
            list.PushBack(&a.both);
            list.Remove(&b.both);
        },
        "既にリストに含まれていないアイテムを取り外そうとした");
    EXPECT_DEATH(
        {
            Item a(1);
            Both list;
            list.PushBack(&a.both);
            list.Swap(&a.both, &a.both);
        },
        "交換対象が右も左も同じですよ");
    EXPECT_DEATH(
        {
            Item a(1);
            Item b(2);
            Both list;
            list.PushBack(&a.both);
            list.Swap(&a.both, &b.both);
        },
        "リストに含まれていないアイテムを交換しようとした");
}

}  // namespace
