// The object NPC's can-activate rules, binding and release, its step, the pose parameter,
// the lifetime and the cinema sizes of a style row.
#include "MissionNpcWorldDouble.h"

#include <app/common/field/ai/FieldAiUtility.h>
#include <app/common/field/ai/MissionNpcManager.h>
#include <gtest/gtest.h>
#include <util/lib_gf/WorldTime.h>

#include <cstring>
#include <string>
#include <vector>

namespace vireo::field::ai {
namespace {

// Stands in for the game world. Queries answer from plain fields that a test sets beforehand, and
// commands are recorded in vectors, flags or counters that it reads afterwards. The slot, chara
// kind and other arguments are mostly ignored, so one instance serves a single object at a time.
class ObjectWorld : public test::MissionNpcWorld {
public:
    std::int32_t objectRowLook(std::int32_t) override { return rowLook; }
    bool isObjectTimerRunning(std::int32_t, const DropItem*) override { return timer; }
    bool isObjectTalkable(std::int32_t) override { return talkableRow; }
    bool specHasItemListener(const std::uint8_t*) override { return listenerSpec; }
    // Slot 40, the default found slot, gives scene handle 540; an unbound slot (negative) gives
    // -1.
    std::int32_t sceneHandleOf(std::int32_t slot) override { return slot < 0 ? -1 : 500 + slot; }
    std::int32_t actorCharaKind(std::int32_t) override { return charaKind; }
    std::int32_t findFieldObjectSlot(const FixedName&) override { return slot; }
    void setFieldObjectState(std::int32_t, std::int32_t word) override { stateWords.push_back(word); }
    void setFieldObjectFlag20(std::int32_t, bool on) override { flag20 = on; }
    void setFieldObjectTalkable(std::int32_t, bool on) override { talkable = on; }
    // Keeps a net count, so a switch-on that is later switched off brings it back to 0.
    void setItemListener(std::int32_t, bool on) override { listeners += on ? 1 : -1; }
    // Hands out the fixed handle 31. The step test puts the same number in validTask to make the
    // activation count as still running.
    std::int32_t registerObjectActivation(const FixedName&, bool bit28) override {
        activationBit28 = bit28;
        return 31;
    }
    void unregisterActivation(const FixedName&) override { ++unregistered; }
    void playActorMotion(std::int32_t, std::int32_t motion) override { motions.push_back(motion); }
    void removeInterestPoint(const FixedName& name) override { removedInterests.push_back(name.c_str()); }
    // Reports a two hour lifetime, but only while the timer runs; otherwise it returns false and
    // leaves the three outputs untouched.
    bool objectLifetime(std::int32_t, std::uint32_t* h, std::uint32_t* m, std::int64_t* start) override {
        if (!timer) return false;
        *h = 2, *m = 0, *start = lifeStart;
        return true;
    }
    // Clears the same flag that isObjectTimerRunning and objectLifetime read, so a stopped timer
    // also has no lifetime from then on.
    void stopObjectTimer(std::int32_t) override { timer = false; }
    std::int64_t worldTimeTicks() override { return now; }
    void takeStyleSchedule(ObjectNpc&, const FixedName& name) override { schedules.push_back(name.c_str()); }
    std::int64_t lifeStart = 0, now = 0;
    std::vector<std::string> schedules;

    std::int32_t rowLook = 0, charaKind = 0, slot = 40, listeners = 0, unregistered = 0;
    bool timer = false, talkableRow = false, listenerSpec = false, flag20 = false, talkable = false,
         activationBit28 = false;
    std::vector<std::int32_t> stateWords, motions;
    std::vector<std::string> removedInterests;
};

class ObjectNpcTest : public ::testing::Test {
protected:
    // Builds an object that passes the activation check: placed, with a spec, neither retired nor
    // bound. Tests then spoil one condition at a time. The index 6 returns later in the low half
    // of the state word.
    void SetUp() override {
        manager_.attach(nullptr, &world_);
        npc_.index = 6;
        npc_.name = FixedName::fromText("obj_lamp");
        npc_.placed = true;
        npc_.flags = BaseNpc::kHasSpec;
    }
    // Packs suspend mode into bits 16 to 18, kind into 19 to 21 and look into 25 to 29, and keeps
    // the other bits. The arguments are not masked, so a kind above 7 or a look above 31 would
    // spill out of its field.
    void setWord(std::uint32_t kind, std::uint32_t suspend, std::uint32_t look) {
        npc_.objectWord = (npc_.objectWord & ~((7u << 16) | (7u << 19) | (31u << 25))) | (suspend << 16) |
                          (kind << 19) | (look << 25);
    }
    ObjectWorld world_;
    MissionNpcManager manager_;
    ObjectNpc npc_;
};

// A running timer refuses kinds 2 and 3 but not 1, 5 or 7. Kind 4 with a running timer depends on
// its binding: unbound is refused, and bound passes with chara kind 36870 but not with 36872.
TEST_F(ObjectNpcTest, CanActivateByKindTimerLookAndSuspendMode) {
    struct Case {
        std::uint32_t kind, suspend, look;
        std::int32_t rowLook;
        bool timer, bound;
        std::int32_t charaKind;
        bool expected;
    } cases[] = {
        {0, 0, 0, 0, false, false, 0, true},      {0, 1, 0, 0, false, false, 0, false},  // suspend mode 1
        {0, 0, 3, 2, false, false, 0, false},     {0, 0, 3, 3, false, false, 0, true},   // look number
        {2, 0, 0, 0, true, true, 0, false},       {3, 0, 0, 0, true, true, 0, false},
        {2, 0, 0, 0, false, true, 0, true},       {1, 0, 0, 0, true, true, 0, true},
        {4, 0, 0, 0, true, false, 0, false},      {4, 0, 0, 0, true, true, 36872, false},
        {4, 0, 0, 0, true, true, 36870, true},    {5, 0, 0, 0, true, false, 0, true},
        {7, 0, 0, 0, true, false, 0, true},
    };
    for (const Case& c : cases) {
        setWord(c.kind, c.suspend, c.look);
        world_.rowLook = c.rowLook;
        world_.timer = c.timer;
        world_.charaKind = c.charaKind;
        // The world double ignores the slot number, so 40 only has to be non-negative to count as
        // bound.
        npc_.fieldObject = c.bound ? 40 : -1;
        EXPECT_EQ(npc_.canActivate(manager_, world_), c.expected)
            << "kind " << c.kind << " suspend " << c.suspend << " look " << c.look << " timer " << c.timer;
    }
    // Returns to the passing setup of the first row, so that each refusal below comes from the one
    // condition just changed.
    setWord(0, 0, 0);
    npc_.fieldObject = -1;
    npc_.flags &= ~BaseNpc::kHasSpec;
    EXPECT_FALSE(npc_.canActivate(manager_, world_));
    // The spec is put back in the same step as the retire flag is set, which leaves the flag as
    // the only reason to refuse.
    npc_.flags |= BaseNpc::kHasSpec | BaseNpc::kRetire;
    EXPECT_FALSE(npc_.canActivate(manager_, world_));
    npc_.flags &= ~BaseNpc::kRetire;
    npc_.placed = false;  // neither placement nor lost item
    EXPECT_FALSE(npc_.canActivate(manager_, world_));
    npc_.placed = true;
    setNpcBlock(1);
    EXPECT_FALSE(npc_.canActivate(manager_, world_));
    // The block is set through a free function and not on a fixture object, so it must be lifted
    // here or it could reach the tests that follow.
    setNpcBlock(0);
}

// The activation check is more than a query: refusing an object that is already shown also marks
// it for retirement.
TEST_F(ObjectNpcTest, DisplacedLostItemRetiresAShownObject) {
    for (int i = 0; i < 6; ++i) {
        LostItem item;
        item.name = FixedName::fromText("it_coin");
        item.position = {float(i) * 3.0f, 0.0f, 0.0f, 1.0f};
        ASSERT_TRUE(manager_.queueLostItem(item));
    }
    // Takes five of the six queued items, so one is still waiting and the oldest placed item has
    // to make room.
    for (int i = 0; i < 5; ++i) ASSERT_NE(manager_.nextLostItem(), nullptr);
    npc_.placed = false;
    npc_.lostItem = manager_.placedLostItems().head;  // the oldest while a sixth waits
    EXPECT_FALSE(npc_.canActivate(manager_, world_));
    EXPECT_FALSE(npc_.flags & BaseNpc::kRetire);  // hidden: no report, no retire
    npc_.flags |= BaseNpc::kShown;
    EXPECT_FALSE(npc_.canActivate(manager_, world_));
    EXPECT_TRUE(npc_.flags & BaseNpc::kRetire);
    // Both flags are cleared because the retire flag alone refuses activation and would hide the
    // result for the newest item.
    npc_.flags &= ~(BaseNpc::kShown | BaseNpc::kRetire);
    npc_.lostItem = manager_.placedLostItems().tail;
    EXPECT_TRUE(npc_.canActivate(manager_, world_));
}

TEST_F(ObjectNpcTest, StepBindsShowsWithItsMotionAndDeactivationGivesAllBack) {
    // One cinema goes into each pool, so a free count of 1 after deactivation shows that the
    // acquired one came back.
    manager_.registerCinema(NpcCinemaKind::ActionBox, FixedName::fromText("tr_box0"));
    manager_.registerCinema(NpcCinemaKind::CallBack, FixedName::fromText("tr_cb0"));
    world_.talkableRow = true;
    world_.listenerSpec = true;
    // Matches the handle from registerObjectActivation, which holds the object in state 4 until
    // the value changes.
    world_.validTask = 31;
    npc_.objectWord |= ObjectNpc::kF801 | ObjectNpc::kActionBox;
    npc_.motionKind = 2;
    npc_.setState(1);
    npc_.update(world_, false);
    EXPECT_EQ(npc_.state(), 3);
    npc_.update(world_, false);
    EXPECT_EQ(npc_.state(), 4);
    ASSERT_EQ(world_.stateWords.size(), 1u);
    // The word is 2 * 65536 + 6 = 131078, with the object's index 6 in the low half.
    EXPECT_EQ(world_.stateWords[0], (2 << 16) | 6);
    EXPECT_TRUE(world_.flag20);
    EXPECT_TRUE(world_.talkable);
    EXPECT_EQ(world_.listeners, 1);
    EXPECT_TRUE(world_.activationBit28);
    npc_.update(world_, false);
    EXPECT_EQ(npc_.state(), 4);  // the activation task runs
    // No longer equal to 31, so the next update treats the activation as finished, shows the
    // object and goes to state 0.
    world_.validTask = -2;
    npc_.update(world_, false);
    EXPECT_EQ(npc_.state(), 0);
    EXPECT_TRUE(npc_.flags & BaseNpc::kShown);
    // The whole vector is compared, so the motion must have been played exactly once over the four
    // updates.
    EXPECT_EQ(world_.motions, std::vector<std::int32_t>{37381});

    // The cinemas and the interest name are assigned by hand, to give deactivation something to
    // release.
    npc_.actionCinema = manager_.acquireCinema(NpcCinemaKind::ActionBox);
    npc_.callBackCinema = manager_.acquireCinema(NpcCinemaKind::CallBack);
    npc_.interestNames[0] = FixedName::fromText("ip_lamp");
    npc_.deactivate(manager_, world_);
    EXPECT_EQ(manager_.freeCinemas(NpcCinemaKind::ActionBox).count, 1);  // to its box pool
    EXPECT_EQ(manager_.freeCinemas(NpcCinemaKind::CallBack).count, 1);
    EXPECT_EQ(npc_.actionCinema, nullptr);
    EXPECT_EQ(world_.listeners, 0);
    EXPECT_EQ(world_.stateWords.back(), -1);
    EXPECT_FALSE(npc_.flags & BaseNpc::kShown);
    EXPECT_TRUE(npc_.interestNames[0].isEmpty());
    // The removed points are named after the object itself, once plain and once with an "a"
    // appended; the name held in the slot is just emptied.
    EXPECT_EQ(world_.removedInterests, (std::vector<std::string>{"obj_lamp", "obj_lampa"}));
    EXPECT_EQ(world_.unregistered, 1);
}

// Modes 1 and 3 pass the last argument through, here 77, a value that no other row yields. In mode
// 0 the spec decides the source: f066 maps the pose (5 gives 12), f800 maps the item word (0x10000
// gives 9), and f123 gives 0. Mode 2 turns the same f066 pose 5 into 6.
TEST_F(ObjectNpcTest, PoseParameterBySuspendModeAndSpec) {
    struct Case {
        std::int32_t mode;
        const char* spec;
        std::uint32_t pose, item;
        std::int32_t expected;
    } cases[] = {
        {0, "f066", 3, 0, 3},  {0, "f066", 5, 0, 12}, {1, "f066", 6, 0, 77}, {0, "f800", 0, 0, 5},
        {0, "f800", 0, 0x10000, 9}, {0, "f800", 0, 0x20000, 11}, {0, "f123", 5, 0, 0}, {2, "f066", 5, 0, 6},
        {3, "f066", 5, 0, 77},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ObjectNpc::poseParameter24(c.mode, FixedName::fromText(c.spec), c.pose, c.item, 77), c.expected)
            << c.mode << " " << c.spec << " " << c.pose;
}

TEST_F(ObjectNpcTest, LifetimeEndsAfterMoreWholeMinutesThanItHolds) {
    // Starting at 22:30 makes the two hour cases cross midnight, so a comparison of clock times
    // without the day would fail.
    const std::int64_t start = Gf::WorldTime::fromDayHourMinuteSecond(1, 22, 30, 0).ticks;
    const auto at = [](std::int32_t day, std::int32_t h, std::int32_t m) {
        return Gf::WorldTime::fromDayHourMinuteSecond(day, h, m, 0).ticks;
    };
    EXPECT_FALSE(ObjectNpc::isLifetimeOver(2, 0, start, at(2, 0, 29)));  // 1 h 59 min
    EXPECT_FALSE(ObjectNpc::isLifetimeOver(2, 0, start, at(2, 0, 30)));  // exactly 2 h
    EXPECT_TRUE(ObjectNpc::isLifetimeOver(2, 0, start, at(2, 0, 31)));   // 2 h 1 min, past midnight
    // 22:30 to 23:16 is 46 minutes, one more than the 45 held.
    EXPECT_TRUE(ObjectNpc::isLifetimeOver(0, 45, start, at(1, 23, 16)));
}

TEST_F(ObjectNpcTest, CinemaSizesFromTheStyleRow) {
    // The row is 17 words of 4 bytes, and the sizes are read from its last three words, 14 to 16.
    std::uint8_t row[17 * 4] = {};
    auto put = [&row](std::uint32_t word, std::uint32_t value) {
        // Stores the low byte first and overwrites the whole word, so a second put on a word also
        // clears bits set earlier.
        for (int b = 0; b < 4; ++b) row[word * 4 + b] = std::uint8_t(value >> (8 * b));
    };
    ObjectCinemaSize s = ObjectNpc::cinemaSize(row, false);
    EXPECT_FALSE(s.box);
    EXPECT_FLOAT_EQ(s.first, 3.0f);
    EXPECT_FLOAT_EQ(s.second, 2.0f);
    // Bit 10 alone selects the box. The sizes are still zero, so defaults apply, and the second
    // one is 3.0 for a box against 2.0 without it.
    put(14, 1u << 10);
    s = ObjectNpc::cinemaSize(row, false);
    EXPECT_TRUE(s.box);
    EXPECT_FLOAT_EQ(s.second, 3.0f);
    // Action: first units 2 tenths 5, second units 4 tenths 1; call-back box 1.0 x 2.0 x 0.7.
    put(14, (2u << 11) | (5u << 19) | (4u << 23) | (1u << 31));
    put(15, 1u | (1u << 4) | (0u << 12) | (0u << 20));
    put(16, 7u);
    s = ObjectNpc::cinemaSize(row, false);
    EXPECT_FALSE(s.box);
    // Units and tenths are stored apart: 2 + 5/10 = 2.5, and below 4 + 1/10 = 4.1.
    EXPECT_FLOAT_EQ(s.first, 2.5f);
    EXPECT_FLOAT_EQ(s.second, 4.1f);
    // The four digits are also kept unscaled, in the order first units, first tenths, second
    // units, second tenths.
    EXPECT_EQ(std::memcmp(s.bytes, "\x02\x05\x04\x01", 4), 0);
    // The same row read for the call-back gives its own shape and sizes, independent of the
    // action's.
    s = ObjectNpc::cinemaSize(row, true);
    EXPECT_TRUE(s.box);
    EXPECT_FLOAT_EQ(s.first, 1.0f);
    EXPECT_NEAR(s.second, 0.7f, 1e-6f);
}

// A look number is appended as two digits, so 3 becomes "03", while 0 leaves the name alone. A
// name already 15 characters long does not grow.
TEST_F(ObjectNpcTest, LookNumberFormsTheSpecName) {
    EXPECT_STREQ(ObjectNpc::lookSpecName(FixedName::fromText("f200"), 3).c_str(), "f20003");
    EXPECT_STREQ(ObjectNpc::lookSpecName(FixedName::fromText("f200"), 0).c_str(), "f200");
    EXPECT_EQ(std::strlen(ObjectNpc::lookSpecName(FixedName::fromText("abcdefghijklmno"), 12).c_str()), 15u);
}

// With the two hour lifetime, 119 minutes changes nothing and 121 ends it. Kind 4 then takes the
// destruction name and its schedule and stops the timer, kinds 1 and 3 only stop the timer, and
// kinds 2 and 5 are left as they are.
TEST_F(ObjectNpcTest, AKindFourObjectWithAnEndedLifetimeIsDestroyed) {
    world_.lifeStart = Gf::WorldTime::fromDayHourMinuteSecond(1, 10, 0, 0).ticks;
    struct Case {
        std::uint32_t kind;
        std::int32_t minutesLater;
        bool renamed, stopped;
    } cases[] = {{4, 119, false, false}, {4, 121, true, true}, {3, 121, false, true}, {1, 121, false, true},
                 {2, 121, false, false}, {5, 121, false, false}};
    for (const Case& c : cases) {
        setWord(c.kind, 0, 0);
        // Name, timer and schedules are reset for each row, because an ended lifetime may have
        // changed all three.
        npc_.rowName = FixedName::fromText("fsh_rod");
        world_.timer = true;
        world_.schedules.clear();
        world_.now = world_.lifeStart + std::int64_t(c.minutesLater) * Gf::WorldTime::kTicksPerMinute;
        EXPECT_EQ(npc_.refreshLifetime(world_), c.renamed) << c.kind << " " << c.minutesLater;
        EXPECT_EQ(!world_.timer, c.stopped) << c.kind << " " << c.minutesLater;
        EXPECT_EQ(world_.schedules.size(), c.renamed ? 1u : 0u);
        EXPECT_STREQ(npc_.rowName.c_str(), c.renamed ? "fsh_destruction" : "fsh_rod");
    }
    // Already destroyed: the timer stops, the name stays.
    setWord(4, 0, 0);
    npc_.rowName = FixedName::fromText("fsh_destruction");
    // The clock still stands 121 minutes after the start from the last row, so the lifetime counts
    // as over here too.
    world_.timer = true;
    EXPECT_FALSE(npc_.refreshLifetime(world_));
    EXPECT_FALSE(world_.timer);
}

}  // namespace
}  // namespace vireo::field::ai
