// The item base: values and ranges, names and lookup, navigation, show and hide, links.
#include "KitFixture.h"

#include <app/common/prototype/Items.h>

#include <vector>

namespace vireo::PrototypeMenu::test {
namespace {

using ItemTest = KitTest;

// Events and keys go into one list so that their order is kept; 100 is added to a key number to
// tell it from an event.
struct Recorder : CallBack {
    std::int32_t onKey(std::int32_t key, std::intptr_t, std::intptr_t) override {
        kinds.push_back(100 + key);
        return 0;
    }
    void onOpen() override { kinds.push_back(kEventOpen); }
    void onClose() override { kinds.push_back(kEventClose); }
    void onChange() override { kinds.push_back(kEventChange); }
    std::vector<std::int32_t> kinds;
};

TEST_F(ItemTest, ValuesAndRanges) {
    Item* item = createItemOfKind(kKindItem);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->flags, 0x1F81u);
    EXPECT_EQ(item->size.x, 124.0f);
    EXPECT_EQ(item->size.y, 16.0f);
    EXPECT_EQ(item->size.z, 16.0f);
    EXPECT_EQ(item->size.w, 1.0f);
    struct Step {
        const char* what;
        std::int32_t (*op)(Item&);
        std::int32_t result, value;
    };
    // The steps run in order on one item, each starting from the value the last one left. setValue
    // returns 1 when the clamped value equals the current one and 0 when it changes: at 1, a 5
    // clamps to 1 and returns 1; then 0 returns 0. setRange pulls the current value into the new
    // range, 1 to 3 and then 3 to -2; its lambdas supply the 0 themselves.
    const Step steps[] = {
        {"increment 0 -> 1", [](Item& i) { return i.incrementValue(); }, 1, 1},
        {"increment wraps to min", [](Item& i) { return i.incrementValue(); }, 1, 0},
        {"decrement wraps to max", [](Item& i) { return i.decrementValue(); }, 1, 1},
        {"setValue 5 clamps and changed", [](Item& i) { return i.setValue(5); }, 1, 1},
        {"setValue 0 changed", [](Item& i) { return i.setValue(0); }, 0, 0},
        {"setValue 5 again", [](Item& i) { return i.setValue(5); }, 0, 1},
        {"setValue 5 unchanged", [](Item& i) { return i.setValue(5); }, 1, 1},
        {"setRange 3..9 clamps up", [](Item& i) { i.setRange(3, 9); return 0; }, 0, 3},
        {"setRange -4..-2 clamps down", [](Item& i) { i.setRange(-4, -2); return 0; }, 0, -2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(s.op(*item), s.result);
        EXPECT_EQ(item->getValue(), s.value);
    }
    // The range is widened first, as the last step left -4 to -2 and would clamp the values below.
    item->setRange(-1000, 1000);
    item->flags |= ItemFlags::ValueInHundredths;
    // Dividing by 100 drops the fraction towards zero, so -150 shows as -1 and not -2, and 99
    // shows as 0.
    for (auto [v, shown] : {std::pair{250, 2}, std::pair{-150, -1}, std::pair{99, 0}}) {
        item->setValue(v);
        EXPECT_EQ(item->getDisplayValue(), shown) << v;
    }
    delete item;
}

TEST_F(ItemTest, NamesAndLookup) {
    Item* root = make(kKindWindow, nullptr, 0, 0, 100, 100);
    Item* unnamed = make(kKindText, root, 0, 0, 10, 10);
    Item* group = make(kKindGroup, root, 0, 0, 10, 10);
    Item* grandchild = make(kKindButton, group, 0, 0, 10, 10);
    Item* later = make(kKindButton, root, 0, 0, 10, 10);
    Item* empty = make(kKindText, root, 0, 0, 10, 10);
    group->setName("g");
    grandchild->setName("same");
    later->setName("same");
    empty->setName("");
    // An item that was never named matches neither null nor the empty string, while one named with
    // the empty string does match null.
    EXPECT_FALSE(unnamed->isNamed(nullptr));
    EXPECT_FALSE(unnamed->isNamed(""));
    EXPECT_TRUE(empty->isNamed(nullptr));
    EXPECT_FALSE(later->isNamed(nullptr));
    // The search goes down into a group before moving on to the group's next sibling, so with
    // duplicate names the deeper but earlier item wins.
    EXPECT_EQ(root->findItem("same"), grandchild) << "a grandchild before a later sibling";
    EXPECT_EQ(root->findItem("g"), group);
    EXPECT_EQ(root->findItem(nullptr), nullptr);
    EXPECT_EQ(root->findItem("none"), nullptr);
    EXPECT_EQ(grandchild->getRoot(), root);
    // Names keep 63 characters and the rest is cut off silently, so two longer names that differ
    // only later would become equal.
    const std::string long70(70, 'n');
    later->setName(long70.c_str());
    EXPECT_EQ(std::string(later->getName()), std::string(63, 'n'));
    // Both counts are taken just before the removal, so the differences belong to the group and
    // its one button: two names and two ids. The pointers to those two are dead afterwards.
    const std::int32_t labels = ItemLabelPool::instance().freeCount();
    const std::int32_t ids = itemIdsInUse();
    root->removeChild(group);
    EXPECT_EQ(ItemLabelPool::instance().freeCount(), labels + 2) << "the subtree's names go back";
    EXPECT_EQ(itemIdsInUse(), ids - 2) << "and its ids";
    delete root;
    // Expecting zero in use means that no item made elsewhere may still be alive when this test
    // ends.
    EXPECT_EQ(itemIdsInUse(), 0);
}

TEST_F(ItemTest, Navigation) {
    // root: a, g1 {b, c}, g2 {d}
    Item* root = make(kKindWindow, nullptr, 0, 0, 100, 100);
    Item* a = make(kKindButton, root, 0, 0, 10, 10);
    Item* g1 = make(kKindGroup, root, 0, 0, 10, 10);
    Item* b = make(kKindButton, g1, 0, 0, 10, 10);
    Item* c = make(kKindButton, g1, 0, 0, 10, 10);
    Item* g2 = make(kKindGroup, root, 0, 0, 10, 10);
    Item* d = make(kKindButton, g2, 0, 0, 10, 10);
    // Directions are numbers: 0 is up, 2 is down, 1 and 3 are sideways. No links are set yet, so
    // the answers come from the tree alone. From d, up finds no sibling after g2 and goes round to
    // the root's first child, a.
    struct Case {
        const char* what;
        Item* from;
        std::int32_t direction;
        Item* to;
    } cases[] = {
        {"up from a group's first item: the group's next sibling", b, 0, g2},
        {"up from the last group's item: the parent's first child", d, 0, a},
        {"down in a group: its previous sibling", c, 2, a},
        {"a group up: its last child", g1, 0, c},
        {"a group down: its first child", g1, 2, b},
        {"a group sideways: none", g1, 1, nullptr},
        {"no link and no group: none", a, 0, nullptr},
    };
    for (const Case& k : cases) EXPECT_EQ(k.from->getNeighbour(k.direction), k.to) << k.what;
    // With true the reverse link is written too, on the opposite side: down from a to c also makes
    // up from c lead to a. The link takes precedence over the tree, where a had no neighbour.
    a->setLink(2, c, true);
    EXPECT_EQ(a->getNeighbour(2), c);
    EXPECT_EQ(c->getLink(0), a) << "the opposite link";
    // The mend: a direction outside 0-3 writes nothing.
    for (std::int32_t direction : {4, -1, 1000}) {
        std::vector<Item*> before;
        for (Item* i : {a, b, c, d}) before.insert(before.end(), i->links, i->links + 4);
        a->setLink(direction, d, true);
        std::vector<Item*> after;
        for (Item* i : {a, b, c, d}) after.insert(after.end(), i->links, i->links + 4);
        EXPECT_EQ(after, before) << direction;
        EXPECT_EQ(a->getLink(direction), nullptr);
    }
    // Selectable search: hidden and unselectable items are passed over.
    a->setLink(3, b, false);
    b->setLink(3, c, false);
    c->setLink(3, d, false);
    b->hide();
    EXPECT_EQ(a->findSelectable(3), c);
    c->flags &= ~ItemFlags::Selectable;
    EXPECT_EQ(a->findSelectable(3), d);
    // The chain now closes into a ring with nothing selectable but the start. The search ends
    // there with null and does not offer a itself.
    d->setLink(3, a, false);
    d->flags &= ~ItemFlags::Selectable;
    EXPECT_EQ(a->findSelectable(3), nullptr) << "back at the start";
    delete root;
}

// Coming back to the start ends a search, but here the loop runs between y and z and never returns
// to x. The step limit is what stops it, by ending the process.
TEST_F(ItemTest, ACycleWithoutASelectableItemStops) {
    Item* x = make(kKindText, nullptr, 0, 0, 1, 1);
    Item* y = make(kKindText, nullptr, 0, 0, 1, 1);
    Item* z = make(kKindText, nullptr, 0, 0, 1, 1);
    x->setLink(3, y, false);
    y->setLink(3, z, false);
    z->setLink(3, y, false);  // x is never reached again
    // A death test runs its statement in a child process, so the three items still exist here and
    // are deleted as usual.
    EXPECT_DEATH(x->findSelectable(3), "9999 steps");
    for (Item* i : {x, y, z}) delete i;
}

TEST_F(ItemTest, ShowAndHideTellOnlyTheWindowsOwnCallback) {
    Recorder own, child;
    // A local subclass counts onShow calls, which are separate from the events the callback
    // receives; the test creates it with new and deletes it itself.
    struct Counting : Window {
        void onShow() override { ++shows; }
        int shows = 0;
    };
    Counting* w = new Counting;
    ASSERT_NE(w, nullptr);
    Item* text = make(kKindText, w, 0, 0, 1, 1);
    // The text gets its own recorder, so an event posted by the child would be seen apart from the
    // window's.
    text->setCallBack(&child);
    w->setCallBack(&own);
    w->show();
    w->show();  // already visible: nothing posted, onShow all the same
    w->hide();
    w->hide();  // hidden: nothing
    text->hide();
    text->show();
    // Show and hide post events, and this call delivers them, so the recorders are compared only
    // after it.
    dispatchCallBackEvents();
    EXPECT_EQ(own.kinds, (std::vector<std::int32_t>{kEventOpen, kEventChange, kEventClose}));
    EXPECT_TRUE(child.kinds.empty()) << "an item that is no window posts nothing";
    // The count of 2 comes from the window's two show calls, although the second posted nothing;
    // showing the text does not add to it.
    EXPECT_EQ(w->shows, 2);
    delete w;
}

}  // namespace
}  // namespace vireo::PrototypeMenu::test
