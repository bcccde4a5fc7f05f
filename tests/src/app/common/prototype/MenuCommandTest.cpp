// Menu descriptions: placement, links and the ring, failures that stop a list, inherited
// properties, groups, raw tables, the ops' range checks and the item ids.
#include "KitFixture.h"

#include <app/common/prototype/Items.h>
#include <app/common/prototype/PrototypeMenuApi.h>

#include <vector>

namespace vireo::PrototypeMenu::test {
namespace {

using DescriptionTest = KitTest;

// A string value keeps its text in a label taken from the shared pool, cut at 63 characters, so
// each S in a list holds a label until its value is cleared or destroyed, and a copy holds one of
// its own.
MenuValue S(const char* t) { return MenuValue::fromString(t); }
MenuValue I(std::int32_t v) { return MenuValue::fromInt(v); }
MenuValue F(float v) { return MenuValue::fromFloat(v); }

// An argument left out stays a default MenuValue, which reads as 0 both as an int and as a float.
MenuCommand op(std::int32_t code, MenuValue a = {}, MenuValue b = {}, MenuValue c = {}, MenuValue d = {}) {
    MenuCommand m;
    m.op = code;
    m.args[0] = a;
    m.args[1] = b;
    m.args[2] = c;
    m.args[3] = d;
    return m;
}

// The list is taken by value so that the closing op 0 can be appended here. runMenuCommands gets a
// bare pointer and no length, so without that record it would read past the end of the vector.
std::int32_t run(std::vector<MenuCommand> list) {
    list.push_back(op(0));
    return runMenuCommands(list.data());
}

TEST_F(DescriptionTest, PlacementLinksAndTheRing) {
    // Op 1 makes the window and each 1025 adds an item under it, named by its first argument and
    // showing its second.
    ASSERT_EQ(run({op(1, S("w")), op(1025, S("t1"), S("one")), op(1025, S("t2"), S("two"))}), 0);
    Window* w = findWindow("w", true);
    ASSERT_NE(w, nullptr);
    Item* t1 = w->findItem("t1");
    Item* t2 = w->findItem("t2");
    ASSERT_NE(t1, nullptr);
    ASSERT_NE(t2, nullptr);
    EXPECT_FLOAT_EQ(t1->position.x, 6.0f);
    EXPECT_FLOAT_EQ(t1->position.y, 6.0f);
    EXPECT_FLOAT_EQ(t2->position.x, 6.0f);
    // The first item's top, its height and the gap add up: 6 + 16 + 2 = 24.
    EXPECT_FLOAT_EQ(t2->position.y, 24.0f) << "16 high, 2 apart";
    EXPECT_STREQ(t2->getText(), "two");
    // No record asks for these links; they follow from the order in which the items are added.
    EXPECT_EQ(t1->getLink(kKeyDown), t2);
    EXPECT_EQ(t2->getLink(kKeyUp), t1);
    EXPECT_EQ(t2->getLink(kKeyDown), t1) << "the ring closes at the end";
    // Building a window leaves it hidden, so a caller has to open it as a separate step.
    EXPECT_FALSE(w->hasFlag(ItemFlags::Visible));
}

TEST_F(DescriptionTest, FailuresStopTheList) {
    struct Case {
        const char* what;
        std::vector<MenuCommand> list;
        std::int32_t result;
        std::int32_t itemsMade;  // children of "f" afterwards
    };
    // In the first case the second "a" is refused with -1, so "b" is not reached and one child is
    // left. In the second, flag bit 40 and direction 9 are passed over without failing, so a, b
    // and c are all made and the result is 0.
    const std::vector<Case> cases = {
        {"a duplicate item name", {op(1, S("f")), op(1025, S("a"), S("first")), op(1025, S("a"), S("again")),
                                   op(1025, S("b"))}, -1, 1},
        {"a flag bit and a link direction out of range are ignored", {op(1, S("f")), op(1025, S("a")), op(2048), op(1025, S("b")), op(2068, I(40)),
                                     op(2060, I(9), S("a")), op(1025, S("c"))}, 0, 3},
        {"an unknown op does nothing", {op(1, S("f")), op(999), op(1025, S("a"))}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run(c.list), c.result);
        Window* f = findWindow("f", true);
        ASSERT_NE(f, nullptr);
        std::int32_t n = 0;
        for (Item* i = f->getFirstChild(); i != nullptr; i = i->getNextSibling()) ++n;
        EXPECT_EQ(n, c.itemsMade);
        // The refused duplicate must not have touched the item that already had the name, so the
        // text is still that of the first record.
        if (Item* a = f->findItem("a"); a != nullptr && c.result < 0) {
            EXPECT_STREQ(a->getText(), "first");
        }
        // The next case builds "f" again, and a window name still in use would make its first
        // record fail.
        destroyWindowByName("f");
    }
    ASSERT_EQ(run({op(1, S("dup"))}), 0);
    EXPECT_EQ(run({op(1, S("dup"))}), -1) << "a window name already taken";
    // The third record refuses: nothing after it runs.
    EXPECT_EQ(run({op(1, S("g")), op(1025, S("a")), op(1, S("dup")), op(1025, S("b"))}), -1);
    // A list that fails is not rolled back: "g" and its item "a" stay, and just the records after
    // the refusal are missing.
    EXPECT_EQ(findWindow("g", true)->findItem("b"), nullptr);
    // Without a current item (a window op, then a property op on the window is allowed).
    MenuBuildContext context;
    EXPECT_EQ(runMenuCommand(context, op(2048, I(1), I(2), I(0))), -1);
}

// A size or colour set on an item carries over to the next item made, while one set straight after
// the window op stays with the window. Here "a" ignores 300 by 200, and "b" takes the 80 by 30
// given to "a".
TEST_F(DescriptionTest, PendingSizeAndColourAreInheritedFromItemsOnly) {
    ASSERT_EQ(run({op(1, S("w")), op(2051, I(300), I(200), I(0)), op(1025, S("a")), op(2051, I(80), I(30), I(0)),
                   op(2054, F(1.0f), F(0.0f), F(0.0f)), op(1025, S("b"))}),
              0);
    Window* w = findWindow("w", true);
    Item* a = w->findItem("a");
    Item* b = w->findItem("b");
    EXPECT_NE(a->size.x, 300.0f) << "a size on the window is not passed on";
    EXPECT_FLOAT_EQ(b->size.x, 80.0f);
    EXPECT_FLOAT_EQ(b->size.y, 30.0f);
    // The size op comes after "a" was placed, so the place of "b" has to be worked out from the
    // height "a" has by then, 30, and not from the one it was created with.
    EXPECT_FLOAT_EQ(b->position.y, a->position.y + 30.0f + 2.0f) << "below a's new height";
    ASSERT_TRUE(b->hasFlag(ItemFlags::InheritColour));
    // Besides the flag, the colour itself is already the same once the list has run.
    EXPECT_EQ(b->colour, a->colour);
}

// Op 1034 opens a group and 1036 closes it. Items between them are children of the group and are
// placed from its own corner, so the first is at (0, 0) and the second at 16 + 2 = 18. After the
// close, placement goes on in the window below the group.
TEST_F(DescriptionTest, GroupsPlaceFromTheirCorner) {
    ASSERT_EQ(run({op(1, S("w")), op(1025, S("top")), op(1034, S("group")), op(1025, S("in1")), op(1025, S("in2")),
                   op(1036), op(1025, S("after"))}),
              0);
    Window* w = findWindow("w", true);
    Item* group = w->findItem("group");
    Item* in1 = w->findItem("in1");
    Item* after = w->findItem("after");
    ASSERT_NE(in1, nullptr);
    EXPECT_EQ(in1->getParent(), group);
    EXPECT_FLOAT_EQ(in1->position.x, 0.0f);
    EXPECT_FLOAT_EQ(in1->position.y, 0.0f);
    EXPECT_FLOAT_EQ(w->findItem("in2")->position.y, 18.0f);
    EXPECT_EQ(after->getParent(), w);
    EXPECT_FLOAT_EQ(after->position.y, group->position.y + group->size.y + 2.0f);
    // The list ends without a 1036, which stops the program instead of returning -1. The death
    // test runs this in a child process, so "open" is not left behind in this one.
    EXPECT_DEATH(run({op(1, S("open")), op(1034, S("g")), op(1025, S("x"))}), "group open");
}

TEST_F(DescriptionTest, RawTables) {
    MenuBuildContext context;
    // Raw records hold untyped words, and the op decides how each is read: as a text pointer, a
    // colour part from 0 to 255 or an int. The -1 is stored as its 32-bit pattern, so it has to be
    // read back as a signed 32-bit value.
    const MenuCommandRaw table[] = {
        {1, {reinterpret_cast<std::uintptr_t>("raw")}},
        {1027, {reinterpret_cast<std::uintptr_t>("b"), reinterpret_cast<std::uintptr_t>("Press")}},
        {2054, {255, 128, 0, 0}},
        {2070, {std::uintptr_t(std::uint32_t(-1))}},
        {2072, {2500}},
        {2048, {10, 20, 0, 0}},
        {0, {}},
    };
    Window* expectedless = nullptr;
    EXPECT_EQ(runRawMenuCommands(context, table), 0);
    Window* w = findWindow("raw", true);
    ASSERT_NE(w, expectedless);
    Item* b = w->findItem("b");
    ASSERT_NE(b, nullptr);
    // Alpha is the top byte of the packed colour, so the fourth unpacked value must be that byte
    // over 255.
    const float alphaBefore = float(b->colour >> 24) / 255.0f;
    float rgba[4];
    unpackColour(b->colour, rgba);
    EXPECT_FLOAT_EQ(rgba[0], 1.0f);
    // The tolerance is one step of an 8-bit channel, as 128 / 255 does not survive packing
    // exactly.
    EXPECT_NEAR(rgba[1], 128.0f / 255.0f, 1.0f / 255.0f);
    EXPECT_FLOAT_EQ(rgba[2], 0.0f);
    EXPECT_FLOAT_EQ(rgba[3], alphaBefore);
    EXPECT_FLOAT_EQ(b->lineWidth, 0.5f);
    // The lifetime goes to the window even though the button is the current item when op 2072
    // runs.
    EXPECT_EQ(w->lifetime, 2500);
    EXPECT_FLOAT_EQ(b->position.x, 10.0f);
    // Running a table does not end the build; the context stays open until this call, which also
    // reports its result.
    EXPECT_EQ(endMenuCommands(context), 0);

    // The conversions themselves.
    const MenuCommand colour = MenuCommand::fromRaw({2054, {255, 128, 0, 0}});
    EXPECT_EQ(colour.args[0].type, MenuValue::kFloat);
    EXPECT_FLOAT_EQ(colour.args[0].asFloat(), 1.0f);
    const MenuCommand width = MenuCommand::fromRaw({2070, {3}});
    EXPECT_EQ(width.args[0].type, MenuValue::kInt);
    EXPECT_EQ(MenuCommand::fromRaw({1025, {0, 0}}).args[0].type, MenuValue::kNone) << "a null text word";

    // The last record's result, even after a refusal.
    MenuBuildContext other;
    // Unlike runMenuCommands, the raw form goes on after a refusal. The move fails for want of a
    // current item, yet the window "next" is still made and its 0 is what comes back.
    const MenuCommandRaw refusedThenFine[] = {{2048, {1, 1, 0, 0}}, {1, {reinterpret_cast<std::uintptr_t>("next")}}, {0, {}}};
    EXPECT_EQ(runRawMenuCommands(other, refusedThenFine), 0);
    // This relies on the table above having made "next": the name is now taken, so the last record
    // is refused and the result is -1.
    const MenuCommandRaw endsRefused[] = {{1, {reinterpret_cast<std::uintptr_t>("next")}}, {0, {}}};
    MenuBuildContext third;
    EXPECT_EQ(runRawMenuCommands(third, endsRefused), -1);
}

// Arguments out of range are passed over and the list still returns 0: key 30, key -1, flag bits
// 40 and -3. Action 99 is different, as the key is bound all the same, but to kActionNone.
TEST_F(DescriptionTest, KeysFlagsLinksAndOutOfRangeArguments) {
    ASSERT_EQ(run({op(1, S("w")), op(1027, S("a")), op(2062, I(kKeyDecide), I(kActionNotifyCallBack), I(4), I(7)),
                   op(2063, I(kKeyDecide)), op(2064, I(kKeyDecide)), op(2062, I(30), I(kActionDecide)),
                   op(2063, I(-1)), op(2062, I(kKeyCancel), I(99)), op(1027, S("b")), op(2061, I(kKeyRight), S("a")),
                   op(2068, I(6)), op(2068, I(40)), op(2069, I(-3)), op(2073, I(77)), op(1040, S("b"))}),
              0);
    Window* w = findWindow("w", true);
    Item* a = w->findItem("a");
    Item* b = w->findItem("b");
    const KeyFunc* decide = a->findKeyFunc(kKeyDecide);
    ASSERT_NE(decide, nullptr);
    EXPECT_EQ(decide->action(), kActionNotifyCallBack);
    EXPECT_EQ(decide->value1.asInt(), 4);
    // The binding starts without these two marks in its record; ops 2063 and 2064 add them to the
    // key already bound.
    EXPECT_TRUE(decide->callsHook());
    EXPECT_TRUE(decide->marksItem());
    ASSERT_NE(a->findKeyFunc(kKeyCancel), nullptr);
    EXPECT_EQ(a->findKeyFunc(kKeyCancel)->action(), kActionNone) << "an action outside 0-14";
    EXPECT_EQ(b->getLink(kKeyRight), a);
    // One link op on "b" sets both ends, so "a" points back without a record of its own.
    EXPECT_EQ(a->getLink(1), b) << "and back";
    const std::uint32_t flags = b->flags;
    EXPECT_TRUE(flags & ItemFlags::NoShadow);
    EXPECT_EQ(b->userWord, 77u);
    EXPECT_EQ(w->focusedItem, b);
    // A name that cannot be found stops the program, where a duplicate name merely returns -1.
    EXPECT_DEATH(run({op(1, S("x")), op(1027, S("a")), op(1038, I(2), S("a"), S("zz"))}), "no item zz");
    EXPECT_DEATH(run({op(1, S("y")), op(1040, S("zz"))}), "no item zz");
}

TEST_F(DescriptionTest, ContinuingInABuiltWindow) {
    ASSERT_EQ(run({op(1, S("w")), op(1025, S("title")), op(1034, S("group")), op(1027, S("b0")), op(1036)}), 0);
    MenuBuildContext c;
    // The context picks up where the finished window ended. Its last child is the closed group, so
    // new items go into that group, and "b1" lands one step below "b0" at 16 + 2 = 18.
    ASSERT_TRUE(c.continueIn("w", nullptr));
    // This list does not pass through run, so it carries its own closing op 0.
    const std::vector<MenuCommand> more = {op(1027, S("b1")), op(0)};
    runMenuCommandsIn(c, more.data());
    EXPECT_EQ(endMenuCommands(c), 0);
    Window* w = findWindow("w", true);
    Item* b1 = w->findItem("b1");
    ASSERT_NE(b1, nullptr);
    EXPECT_EQ(b1->getParent(), w->findItem("group")) << "added inside the group that ends the window";
    EXPECT_FLOAT_EQ(b1->position.y, 18.0f);
    // With false as the third argument a missing window is an answer the caller can handle;
    // without it the program stops.
    EXPECT_FALSE(c.continueIn("missing", nullptr, false));
    EXPECT_DEATH(c.continueIn("missing", nullptr), "no window missing");
}

TEST_F(DescriptionTest, ItemIdsAndTheirLookup) {
    Item* first = createItemOfKind(kKindItem);
    // An id keeps the slot in its low 16 bits and the generation above them. Slot 5 in generation
    // 2 is 2 * 65536 + 5 = 131077, and once the slot is reused the same number no longer matches.
    const std::int32_t slot = first->id & 0xFFFF, generation = first->id >> 16;
    delete first;
    Item* again = createItemOfKind(kKindItem);
    EXPECT_EQ(again->id & 0xFFFF, slot);
    EXPECT_GT(again->id >> 16, generation) << "a later generation: the old id no longer matches";
    EXPECT_NE(again->id, slot | generation << 16);
    EXPECT_EQ(getItemById(again->id), again);
    EXPECT_EQ(getItemById(2000), nullptr) << "a slot outside the table finds nothing";
    // The id is valid but belongs to a plain item, so the window lookup must not hand it out.
    EXPECT_EQ(getWindowById(again->id), nullptr);
    // The first item's id is stale now: releasing it leaves the slot to the item holding it,
    // whose id the next item made must not get.
    const std::int32_t stale = slot | generation << 16;
    EXPECT_EQ(releaseItemId(stale), 0);
    EXPECT_EQ(getItemById(again->id), again);
    // Had the stale release freed the slot, this item could have been given the slot that "again"
    // still holds.
    Item* other = createItemOfKind(kKindItem);
    EXPECT_NE(other->id, again->id);
    EXPECT_EQ(releaseItemId(-1), 0);
    EXPECT_EQ(releaseItemId(2000), 0);
    delete other;
    // The id is read before the delete, since the item cannot be asked afterwards.
    const std::int32_t gone = again->id;
    delete again;
    EXPECT_EQ(getItemById(gone), nullptr);
    EXPECT_EQ(releaseItemId(gone), 0) << "released with its item";
    EXPECT_DEATH(
        {
            for (std::int32_t i = 0; i <= kItemIdCount; ++i) createItemOfKind(kKindItem);
        },
        "all 1024 item ids are in use");
}

}  // namespace
}  // namespace vireo::PrototypeMenu::test
