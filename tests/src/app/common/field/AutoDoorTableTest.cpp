// Auto-door areas over a live field root and scene: objects moved through the scene API, the
// table's own frame clock driven by hand, and the script calls recorded by the host double.
#include <app/common/field/AutoDoorTable.h>
#include <gtest/gtest.h>

#include <memory>

#include "FieldApiFixture.h"

namespace vireo::field::test {
namespace {

// The table's update takes ticks but its clock and lastChange count milliseconds: a step of 100
// passes 30,000 ticks and moves the clock by 100.
constexpr std::int32_t kTicksPerMs = 300;

class AutoDoorTableTest : public FieldApiTest {
protected:
    // An object with a scene object at (x, y, z).
    std::int32_t object(const char* objectName, float x, float y, float z) {
        // The scene object is made first because its handle is handed to make. An object made
        // without one has no position the table could test.
        const std::int32_t handle = scene::api::CreateObject(scene::kSceneObjectNull);
        const std::int32_t id = make(objectName, handle);
        move(id, x, y, z);
        return id;
    }
    void move(std::int32_t id, float x, float y, float z) {
        scene::api::SetObjectMatrix(objects_->getObject(id)->sceneHandle, translation(x, y, z), 0);
        // The matrix is set through the scene API, and the command lists are run at once so that
        // the next step works with the new position.
        scene_->runMainCommandLists();
    }
    // No y is set, as the area is a circle on the x-z plane. The default method names let most
    // tests check only which of the two was called.
    static AutoDoorLayoutBox box(const char* name, float x, float z, float radius, std::uint32_t delay,
                                 const char* enter = "on_open", const char* leave = "on_close") {
        AutoDoorLayoutBox b;
        b.instanceName = name;
        b.x = x;
        b.z = z;
        b.radius = radius;
        b.delay = delay;
        b.enterField = enter;
        b.leaveField = leave;
        return b;
    }
    // Advances the table by ms milliseconds.
    std::uint32_t step(std::int32_t ms) { return table().update(ms * kTicksPerMs); }
    AutoDoorTable& table() { return root_->autoDoors(); }
    // Hands over the recorded calls and empties the record, so each check sees just what was fired
    // since the one before. A pair holds the area's name and the method.
    std::vector<std::pair<std::string, std::string>> takeCalls() {
        auto calls = host_.classCalls;
        host_.classCalls.clear();
        return calls;
    }
    using Calls = std::vector<std::pair<std::string, std::string>>;
};

TEST_F(AutoDoorTableTest, TwoObjectsEnterOnceAndTheLastToLeaveClosesIt) {
    const AutoDoorLayoutBox boxes[] = {box("door_a", 0, 0, 2.0f, 0)};
    table().build(boxes, 1);
    AutoDoorEntry* door = table().find(name("door_a"));
    ASSERT_NE(nullptr, door);
    const std::int32_t a = object("a", 10, 0, 0), b = object("b", 10, 0, 0);
    door->track(a);
    door->track(b);
    // Both objects are 10 away from a circle of radius 2, so the clock moves but nothing fires.
    EXPECT_EQ(100u, step(100));
    EXPECT_TRUE(takeCalls().empty());
    move(a, 1, 0, 0);
    step(100);
    EXPECT_EQ((Calls{{"door_a", "on_open"}}), takeCalls());
    EXPECT_TRUE(door->inside());
    // The clock at the moment of the change: two steps of 100.
    EXPECT_EQ(200u, door->lastChange);
    // The second object comes in while the area is already occupied. This changes no state, so the
    // check below must find no second opening call.
    move(b, 0, 0, 1);
    step(100);
    move(a, 5, 0, 0);
    step(100);
    EXPECT_TRUE(takeCalls().empty());  // b is still inside
    move(b, 0, 0, 5);
    step(100);
    EXPECT_EQ((Calls{{"door_a", "on_close"}}), takeCalls());
    EXPECT_FALSE(door->inside());
    // Still 200 until now, because b entering at 300 and a leaving at 400 did not change whether
    // the area was occupied.
    EXPECT_EQ(500u, door->lastChange);
}

TEST_F(AutoDoorTableTest, AnAreaWaitsItsDelayBeforeFiringAgain) {
    const AutoDoorLayoutBox boxes[] = {box("door", 0, 0, 1.0f, 500)};
    table().build(boxes, 1);
    AutoDoorEntry* door = table().entry(0);
    const std::int32_t a = object("a", 0, 0, 0);
    door->track(a);
    step(400);
    EXPECT_TRUE(takeCalls().empty());  // the first fire waits the delay from 0 too
    step(100);
    EXPECT_EQ((Calls{{"door", "on_open"}}), takeCalls());
    move(a, 9, 0, 0);
    // The opening fired at 500, so at 1,000 exactly the full delay of 500 has passed, and that is
    // enough.
    step(500);  // 1,000 ms: left
    EXPECT_EQ((Calls{{"door", "on_close"}}), takeCalls());
    move(a, 0, 0, 0);
    // The clock stands at 1,499, which is 499 after the last change. The object is already inside,
    // but the state waits along with the call, so the entry is not lost and fires one millisecond
    // later.
    step(499);
    EXPECT_TRUE(takeCalls().empty());
    EXPECT_FALSE(door->inside());
    step(1);  // 1,500 ms
    EXPECT_EQ((Calls{{"door", "on_open"}}), takeCalls());
}

TEST_F(AutoDoorTableTest, ADisabledAreaKeepsItsStateAndFiresNothing) {
    const AutoDoorLayoutBox boxes[] = {box("door", 0, 0, 1.0f, 0)};
    table().build(boxes, 1);
    AutoDoorEntry* door = table().entry(0);
    const std::int32_t a = object("a", 0, 0, 0);
    door->track(a);
    step(10);
    EXPECT_EQ(1u, takeCalls().size());
    // The entry is returned when the name is found, and null when it is not, as the last check
    // shows.
    EXPECT_EQ(door, table().setEnabled(name("door"), false));
    move(a, 5, 0, 5);
    step(10);
    step(10);
    EXPECT_TRUE(takeCalls().empty());
    // The object has left, but the area still counts as occupied. That stale state is what makes
    // the first update after enabling see a change and fire the closing call.
    EXPECT_TRUE(door->inside());
    table().setEnabled(name("door"), true);
    step(10);
    EXPECT_EQ((Calls{{"door", "on_close"}}), takeCalls());
    EXPECT_EQ(nullptr, table().setEnabled(name("nowhere"), false));
}

TEST_F(AutoDoorTableTest, TheCircleIsHorizontalAndItsEdgeCountsInside) {
    struct Case {
        float x, y, z;
        bool inside;
    } const cases[] = {
        {0, 100, 0, true},     {2, 0, 0, true},        {0, -50, -2, true},
        {2.001f, 0, 0, false}, {1.5f, 0, 1.5f, false}, {1.4f, 9, 1.4f, true},
    };
    // The offsets are taken from a centre at (3, 4) with radius 2, so the squared limit is 4. (2,
    // 0) gives exactly 4 and is inside. (1.5, 1.5) gives 4.5 and is outside although each axis
    // alone is below 2. (1.4, 1.4) gives 3.92 and is inside.
    for (const Case& c : cases) {
        const AutoDoorLayoutBox boxes[] = {box("door", 3, 4, 2.0f, 0)};
        // Building again replaces the entries, so each case starts with an area that is not
        // occupied and tracks nothing.
        table().build(boxes, 1);
        const std::int32_t id = object("probe", 3 + c.x, c.y, 4 + c.z);
        table().entry(0)->track(id);
        step(1);
        EXPECT_EQ(c.inside, table().entry(0)->inside()) << c.x << " " << c.y << " " << c.z;
        takeCalls();
        // The scene object goes first, because its handle is read from the object that the next
        // line deletes.
        scene::api::DeleteObject(objects_->getObject(id)->sceneHandle);
        objects_->deleteObject(id);
        scene_->runMainCommandLists();
    }
    // A tracked object without a scene object never counts.
    const AutoDoorLayoutBox boxes[] = {box("door", 0, 0, 2.0f, 0)};
    table().build(boxes, 1);
    table().entry(0)->track(make("ghost"));
    step(1);
    EXPECT_FALSE(table().entry(0)->inside());
}

TEST_F(AutoDoorTableTest, TimeGoingBackMovesEveryLastChangeBack) {
    const AutoDoorLayoutBox boxes[] = {box("d1", 0, 0, 1.0f, 300), box("d2", 50, 0, 1.0f, 300)};
    table().build(boxes, 2);
    const std::int32_t a = object("a", 0, 0, 0);
    table().find(name("d1"))->track(a);
    EXPECT_EQ(2000u, step(2000));
    EXPECT_EQ(2000u, table().find(name("d1"))->lastChange);
    EXPECT_EQ(0u, table().find(name("d2"))->lastChange);
    // The clock drops from 2,000 to 1,200 and both entries take the new clock value, even d2,
    // which had never changed and stood at 0. No entry is left with a last change ahead of the
    // clock.
    EXPECT_EQ(1200u, step(-800));
    EXPECT_EQ(1200u, table().find(name("d1"))->lastChange);
    EXPECT_EQ(1200u, table().find(name("d2"))->lastChange);
    takeCalls();
    move(a, 9, 0, 0);
    // The delay counts from the rewound 1,200: at 1,499 nothing fires, at 1,500 the closing call
    // does.
    step(299);
    EXPECT_TRUE(takeCalls().empty());
    step(1);
    EXPECT_EQ((Calls{{"d1", "on_close"}}), takeCalls());
}

TEST_F(AutoDoorTableTest, ASuspendedFieldStopsTheTable) {
    const AutoDoorLayoutBox boxes[] = {box("door", 0, 0, 1.0f, 0)};
    table().build(boxes, 1);
    table().entry(0)->track(object("a", 0, 0, 0));
    root_->setFlag(FieldInterface::kFlagSuspended, true);
    // While suspended the update answers 0 and leaves the clock alone, even though an object
    // stands inside an area with no delay.
    EXPECT_EQ(0u, step(100));
    EXPECT_EQ(0u, table().clock());
    EXPECT_TRUE(takeCalls().empty());
    root_->setFlag(FieldInterface::kFlagSuspended, false);
    // The clock goes on from 0 to 100 and not to 200, so suspended time is not made up for.
    EXPECT_EQ(100u, step(100));
    EXPECT_EQ(1u, takeCalls().size());
    table().release();
    EXPECT_EQ(0, table().count());
    EXPECT_EQ(0u, step(100));  // no entries
}

TEST_F(AutoDoorTableTest, EntriesAreSortedByNameAndFoundByBinarySearch) {
    const char* names[] = {"m_gate", "a_gate", "z_gate", "b_gate", "gate_long_name_cut_here", "k", "a_gat"};
    std::vector<AutoDoorLayoutBox> boxes;
    for (const char* n : names) boxes.push_back(box(n, 0, 0, 1.0f, 0));
    table().build(boxes.data(), std::int32_t(boxes.size()));
    ASSERT_EQ(7, table().count());
    // Strictly less, so equal neighbours would fail too. "a_gat" is the beginning of "a_gate",
    // which makes the comparison depend on where the shorter name ends.
    for (std::int32_t i = 1; i < table().count(); ++i)
        EXPECT_LT(FixedName::compare(table().entry(i - 1)->name, table().entry(i)->name), 0) << i;
    for (const char* n : names) {
        const FixedName key = name(n);  // the long name is cut to 15 characters either way
        ASSERT_NE(nullptr, table().find(key)) << n;
        EXPECT_EQ(key, table().find(key)->name);
        EXPECT_TRUE(table().find(key)->enabled());
    }
    EXPECT_STREQ("gate_long_name_", table().find(name("gate_long_name_"))->name.c_str());
    // Two kinds of miss: "c_gate" would fall between existing names, while "zz" lies past the last
    // one, "z_gate".
    EXPECT_EQ(nullptr, table().find(name("c_gate")));
    EXPECT_EQ(nullptr, table().find(name("zz")));
    table().build(boxes.data(), 0);
    EXPECT_EQ(0, table().count());
    EXPECT_EQ(nullptr, table().find(name("a_gate")));
}

TEST_F(AutoDoorTableTest, MethodNamesAreReadWithinTheirSixteenBytes) {
    // Each field is its own heap block of exactly 16 bytes, so reading past it is caught by
    // the address sanitizer.
    std::unique_ptr<char[]> full(new char[16]), empty(new char[16]);
    std::memcpy(full.get(), "abcdefghijklmnop", 16);  // no terminator
    std::memset(empty.get(), 0, 16);
    const AutoDoorLayoutBox boxes[] = {box("door", 0, 0, 1.0f, 0, full.get(), empty.get())};
    table().build(boxes, 1);
    AutoDoorEntry* door = table().entry(0);
    // The field holds 16 characters and the name keeps 15, leaving room for the terminator, so the
    // "p" is dropped.
    EXPECT_STREQ("abcdefghijklmno", door->enterMethod.c_str());
    EXPECT_TRUE(door->leaveMethod.isEmpty());
    const std::int32_t a = object("a", 0, 0, 0);
    door->track(a);
    step(10);
    EXPECT_EQ((Calls{{"door", "abcdefghijklmno"}}), takeCalls());
    move(a, 5, 0, 0);
    step(10);
    // The empty leave method calls nothing, yet the area is left.
    EXPECT_TRUE(takeCalls().empty());
    EXPECT_FALSE(door->inside());
    // The state and the time of the change are updated whether or not there is a method to call.
    EXPECT_EQ(20u, door->lastChange);
    // Eight places per area.
    for (int i = 0; i < 7; ++i) EXPECT_TRUE(door->track(100 + i));
    // Object a already holds one place and the seven ids above fill the rest, so the ninth is
    // refused. These ids belong to no object made here, and track accepts them all the same.
    EXPECT_FALSE(door->track(200));
    // Removing an id from the middle frees its place for the next one.
    door->untrack(103);
    EXPECT_TRUE(door->track(200));
}

}  // namespace
}  // namespace vireo::field::test
