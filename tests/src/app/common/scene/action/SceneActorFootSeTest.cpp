// The foot-sound listener's own state: limb records sized from a resource's entry count, the
// movement test that marks a just-planted foot, manual contact set from outside, the skip of
// the next sound and the special-motion mark.
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/action/SceneActorFootSe.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ScreenMessages.h>
#include <util/lib_sys/ThreadUtil.h>

#include <string>
#include <vector>

namespace vireo::scene::test {
namespace {

// Rows in use on the debug screen.
int usedMessageRows() {
    int used = 0;
    ScreenMessage message;
    for (std::int32_t row = 0; row < screenMessageRowCount(); ++row) used += getScreenMessage(row, &message) ? 1 : 0;
    return used;
}

class FootSeListenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ThreadUtil::initialize();
        initDebugLog();
        ::vireo::testing::clearScreenMessages();
    }
    void TearDown() override { ::vireo::testing::clearScreenMessages(); }
    // Limbs 0..count-1 with feet on elements 10, 11, ...
    void withFeet(std::uint32_t count) {
        ASSERT_EQ(count, listener.allocateLimbs(count));
        for (std::uint32_t i = 0; i < count; ++i) listener.limbs()[i].footElement = std::int32_t(10 + i);
    }

    FootSeEventListener listener;
};

TEST_F(FootSeListenerTest, StartsWithoutOwnerLimbsOrFlags) {
    EXPECT_EQ(nullptr, listener.owner());
    EXPECT_EQ(nullptr, listener.limbs());
    EXPECT_EQ(0u, listener.flags());
    EXPECT_FALSE(listener.isManualContact());
}

// Three bits hold the limb count: a resource of more than seven entries keeps seven records,
// allocated and filled exactly, with one report.
TEST_F(FootSeListenerTest, LimbCountFitsItsThreeBits) {
    struct Case {
        std::uint32_t entries, limbs;
        bool reported;
    } cases[] = {{0, 0, false}, {1, 1, false}, {4, 4, false}, {7, 7, false}, {8, 7, true}, {9, 7, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        ::vireo::testing::clearScreenMessages();
        listener.setRacialType(5);
        EXPECT_EQ(c.limbs, listener.allocateLimbs(c.entries));
        EXPECT_EQ(c.limbs, listener.limbCount());
        EXPECT_EQ(5u, listener.racialType()) << "the racial type keeps its bits";
        EXPECT_EQ(c.limbs == 0, listener.limbs() == nullptr);
        for (std::uint32_t i = 0; i < c.limbs; ++i) {
            EXPECT_EQ(-1, listener.limbs()[i].footElement);
            EXPECT_EQ(0u, listener.limbs()[i].contact);
        }
        EXPECT_EQ(c.reported ? 1 : 0, usedMessageRows());
    }
}

// Contact by movement: only the frame a foot comes to rest counts; staying still or moving
// more than the threshold clears it.
TEST_F(FootSeListenerTest, AFootPlantedForOneFrameHasContactThatFrameOnly) {
    withFeet(2);
    struct Step {
        float x;
        bool still;
        std::uint32_t contact;
    } steps[] = {
        {1.0f, false, 0},    // moved from the origin
        {1.005f, true, 1},   // comes to rest
        {1.006f, true, 0},   // stays at rest
        {1.5f, false, 0},    // lifts
        {1.5f, true, 1},     // planted again
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.x);
        EXPECT_EQ(s.still, listener.trackFoot(0, s.x, 0.0f, 0.0f, 0.01f));
        EXPECT_EQ(s.contact, listener.limbs()[0].contact);
        EXPECT_EQ(s.x, listener.limbs()[0].lastX);
    }
    EXPECT_EQ(0u, listener.limbs()[1].contact) << "the other foot is untouched";
    EXPECT_FALSE(listener.trackFoot(2, 0.0f, 0.0f, 0.0f, 0.01f)) << "past the records";
}

TEST_F(FootSeListenerTest, ManualContactFromOutside) {
    withFeet(3);
    listener.limbs()[0].contact = 1;
    listener.limbs()[2].contact = 1;
    listener.setManualContact(true);
    EXPECT_TRUE(listener.isManualContact());
    for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(0u, listener.limbs()[i].contact) << i;

    listener.setFootContactElement(11, true, 0);
    EXPECT_EQ(1u, listener.limbs()[1].contact);
    listener.setFootContactElement(11, false, 0);
    EXPECT_EQ(0u, listener.limbs()[1].contact);
    listener.setFootContactElement(99, true, 0);  // no limb has this foot
    for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(0u, listener.limbs()[i].contact) << i;

    // A set bit is lost at the next movement test of that foot.
    listener.setFootContactElement(10, true, 0);
    listener.trackFoot(0, 1.0f, 0.0f, 0.0f, 0.01f);
    EXPECT_EQ(0u, listener.limbs()[0].contact);

    listener.setManualContact(false);
    EXPECT_FALSE(listener.isManualContact());
}

// The scripted-contact states turn manual mode on when a foot is planted from outside.
TEST_F(FootSeListenerTest, ScriptedContactStatesTurnManualModeOn) {
    struct Case {
        std::int32_t state, element;
        bool on, manual;
    } cases[] = {
        {0x10000000, 10, true, true}, {0x10000001, 11, true, true}, {0x10000001, 11, false, false},
        {0x10000002, 10, true, false}, {0, 10, true, false},       {0x10000001, 42, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        FootSeEventListener fresh;
        ASSERT_EQ(2u, fresh.allocateLimbs(2));
        fresh.limbs()[0].footElement = 10;
        fresh.limbs()[1].footElement = 11;
        fresh.setFootContactElement(c.element, c.on, c.state);
        EXPECT_EQ(c.manual, fresh.isManualContact());
        if (c.manual) {
            EXPECT_EQ(1u, fresh.limbs()[c.element - 10].contact) << "the planted foot keeps its bit";
        }
    }
}

// Without an owner (or its engine actor) a contact by name changes nothing.
TEST_F(FootSeListenerTest, ContactByNameNeedsAnOwner) {
    withFeet(2);
    listener.setFootContact("foot_l", true);
    EXPECT_EQ(0u, listener.limbs()[0].contact);
    EXPECT_EQ(0u, listener.limbs()[1].contact);
    EXPECT_FALSE(listener.isManualContact());
    listener.setFootContact(nullptr, true);
}

TEST_F(FootSeListenerTest, ResetSkipsTheNextSound) {
    listener.reset(true);
    EXPECT_NE(0u, listener.flags() & BaseFootSeEventListener::kSkipNextSound);
    listener.reset(false);
    EXPECT_NE(0u, listener.flags() & BaseFootSeEventListener::kSkipNextSound);
}

TEST_F(FootSeListenerTest, SpecialMotionsByPrefix) {
    struct Case {
        const char* name;
        bool special;
    } cases[] = {{"walk_0", true}, {"z_encou1_2", true}, {"attack03", true}, {"atk", true},  {"spin", true},
                 {"run", true},    {"idle", false},      {"jump1_2", false}, {"z_jump", false}, {"", false},
                 {nullptr, false}, {"Walk", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        listener.classifyMotion("walk");
        listener.classifyMotion(c.name);
        EXPECT_EQ(c.special, (listener.flags() & BaseFootSeEventListener::kSpecialMotion) != 0);
    }
}

// The player owns its listener: the listener takes the player as owner and the player's manual
// contact mode, and the player's switches reach it; without one they answer false.
TEST_F(FootSeListenerTest, ThePlayerOwnsItsListener) {
    SceneActorActionPlayer player(nullptr, 0);
    EXPECT_EQ(nullptr, player.footSeListener());
    EXPECT_FALSE(player.areFootSoundsEnabled());
    player.setFootSoundsEnabled(true);
    player.resetFootSounds();
    player.setManualFootContact(true, false);
    EXPECT_TRUE(player.isManualFootContact());

    auto* first = new FootSeEventListener();
    ASSERT_EQ(2u, first->allocateLimbs(2));
    first->limbs()[1].contact = 1;
    player.installFootSounds(first);
    EXPECT_EQ(first, player.footSeListener());
    EXPECT_EQ(&player, first->owner());
    EXPECT_TRUE(first->isManualContact()) << "the player's mode is applied when installed";
    EXPECT_EQ(0u, first->limbs()[1].contact);

    player.setFootSoundsEnabled(true);
    EXPECT_TRUE(player.areFootSoundsEnabled());
    player.setFootSoundsEnabled(false);
    EXPECT_FALSE(player.areFootSoundsEnabled());
    player.resetFootSounds();
    EXPECT_NE(0u, first->flags() & BaseFootSeEventListener::kSkipNextSound);

    // An unchanged mode reaches the listener only when forced.
    first->setManualContact(false);
    player.setManualFootContact(true, false);
    EXPECT_FALSE(first->isManualContact());
    player.setManualFootContact(true, true);
    EXPECT_TRUE(first->isManualContact());
    player.setManualFootContact(false, false);
    EXPECT_FALSE(first->isManualContact());
    EXPECT_FALSE(player.isManualFootContact());

    // A second listener replaces (and frees) the first; the player frees the last one.
    auto* second = new FootSeEventListener();
    player.installFootSounds(second);
    EXPECT_EQ(second, player.footSeListener());
    player.releaseFootSounds();
    EXPECT_EQ(nullptr, player.footSeListener());
    player.installFootSounds(new FootSeEventListener());
}

// A motion schedule starting on the bound engine actor (a motion change) resets a listener in
// manual contact mode only; an action schedule is no motion change.
TEST_F(FootSeListenerTest, AMotionChangeResetsAManualContactListener) {
    ::Varn::Kiva::Engine::Fw::SceneObject::Actor engine("a", 1, nullptr);
    engine.CreateScheduleController();
    auto* notices = engine.GetScheduleNotifications();
    ASSERT_NE(nullptr, notices);
    SceneActorActionPlayer player(nullptr, 0);
    player.bindEngineActor(&engine);
    auto* listener = new FootSeEventListener();
    player.installFootSounds(listener);
    ASSERT_EQ(0u, listener->flags() & BaseFootSeEventListener::kSkipNextSound);
    notices->NotifyStart(nullptr);
    EXPECT_EQ(0u, listener->flags() & BaseFootSeEventListener::kSkipNextSound) << "not in manual contact mode";
    player.setManualFootContact(true, true);
    notices->NotifyStart(nullptr);
    EXPECT_NE(0u, listener->flags() & BaseFootSeEventListener::kSkipNextSound);
    // Unbound, the player hears nothing more.
    player.bindEngineActor(nullptr);
    EXPECT_EQ(0, notices->NotifyStart(nullptr));
}

// The joints each limb record names, by racial type, record position and entry name.
TEST(FootLimbJointNamesTest, ByRacialTypeRecordAndEntryName) {
    struct Case {
        std::uint32_t type, record;
        const char* entry;
        bool found;
        const char *lower, *upper, *upperArm, *forearm;
    } cases[] = {
        {1, 0, "R_toe", true, "R_tibia", "R_femur", "R_uparm", "R_foarm"},
        {2, 1, "L_toe", true, "L_tibia", "L_femur", "L_uparm", "L_foarm"},
        {4, 2, "R_hand", true, "R_foarm", "R_uparm", "R_uparm", "R_foarm"},
        {1, 3, "L_hand", true, "L_foarm", "L_uparm", "L_uparm", "L_foarm"},
        {1, 0, "LR_toe", true, "R_tibia", "R_femur", "R_uparm", "R_foarm"},  // "R_" wins
        {4, 0, "tail", true, "arm_c", "collar1a", nullptr, nullptr},
        {1, 2, "RBtoe", true, "RB_fin", "R_leg_b", nullptr, nullptr},
        {2, 2, "LBtoe", true, "LB_fin", "L_leg_b", nullptr, nullptr},
        {1, 0, "RFtoe", true, "RF_fin", "R_arm_b", nullptr, nullptr},
        {2, 0, "LFtoe", true, "LF_fin", "L_arm_b", nullptr, nullptr},
        {4, 0, "RBtoe", true, "arm_c", "collar1a", nullptr, nullptr},
        {1, 0, "tail", false, nullptr, nullptr, nullptr, nullptr},
        {5, 0, "anything", true, "RB_tibia_b", "RB_femur_b", nullptr, nullptr},
        {5, 5, nullptr, true, "LF_tibia", "LF_femur", nullptr, nullptr},
        {5, 6, "R_toe", false, nullptr, nullptr, nullptr, nullptr},
        {3, 0, "R_toe", false, nullptr, nullptr, nullptr, nullptr},
        {0, 0, "R_toe", false, nullptr, nullptr, nullptr, nullptr},
    };
    auto text = [](const char* s) { return std::string(s ? s : "-"); };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.record) + "/" + text(c.entry));
        FootLimbJointNames names;
        EXPECT_EQ(c.found, footLimbJointNames(c.type, c.record, c.entry, &names));
        EXPECT_EQ(text(c.lower), text(names.lower));
        EXPECT_EQ(text(c.upper), text(names.upper));
        EXPECT_EQ(text(c.upperArm), text(names.upperArm));
        EXPECT_EQ(text(c.forearm), text(names.forearm));
    }
}

// The first physics hook updates the listener by sound range type and distance: type 0
// always, types 1-3 until their distance bit (3, 4, 5), type 4 and above never.
TEST(FootstepRangeTest, RangeTypesGiveUpAtTheirDistanceBit) {
    struct Case {
        std::int32_t type;
        std::uint8_t flags;
        bool audible;
    } cases[] = {{0, 0xFF, true},  {1, 0, true},      {1, 1u << 3, false}, {1, 1u << 4, true},
                 {2, 1u << 3, true}, {2, 1u << 4, false}, {3, 1u << 4, true},  {3, 1u << 5, false},
                 {4, 0, false},    {7, 0, false},     {-1, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.flags));
        EXPECT_EQ(c.audible, SceneActorActionPlayer::footstepsAudible(c.type, c.flags));
    }
}

}  // namespace
}  // namespace vireo::scene::test
