// The encounter road's field side over a live field root and scene: the heroine walking into
// an enemy symbol touches it once, the encounter check then asks the database for its record
// and the zone for its encounter (waiting while the deny counter is up, releasing the switch
// when the zone refuses), and after the battle the field is free again, a won symbol gone.
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldApiObject.h>
#include <app/common/scene/api/SceneApi.h>
#include <gtest/gtest.h>

#include <vector>

#include "FieldApiFixture.h"

namespace vireo::field::test {
namespace {

struct EncountDoubles {
    std::int32_t deny = 0;
    bool zoneTakes = true;
    std::vector<std::int32_t> recorded;
    std::int32_t requests = 0;
};
EncountDoubles* gEncount = nullptr;

class FieldEncountCheckTest : public FieldApiTest {
protected:
    void SetUp() override {
        FieldApiTest::SetUp();
        gEncount = &encount_;
        api::FieldHostHooks hooks = doubleHostHooks();
        hooks.denyCounter = [] { return gEncount->deny; };
        hooks.recordEncounter = [](std::int32_t id) { gEncount->recorded.push_back(id); };
        hooks.requestEncount = [] {
            ++gEncount->requests;
            return gEncount->zoneTakes;
        };
        api::setFieldHostHooks(hooks);
    }
    void TearDown() override {
        api::EncountEnd();
        gEncount = nullptr;
        FieldApiTest::TearDown();
    }
    // A symbol (kind 4) with a scene object at (x, y, z).
    std::int32_t symbol(const char* objectName, float x, float y, float z) {
        const std::int32_t id = make(objectName, scene::api::CreateObject(scene::kSceneObjectNull));
        objects_->getObject(id)->setKindBits(FieldObjectManager::kKindSymbol);
        scene::api::SetObjectMatrix(objects_->getObject(id)->sceneHandle, translation(x, y, z), 0);
        scene_->runMainCommandLists();
        return id;
    }
    // One field frame of the encounter step with the heroine at (x, y, z).
    void frameAt(float x, float y, float z) {
        const float at[3] = {x, y, z};
        objects_->updateEncount(at);
    }
    EncountGauge& gauge() { return root_->messageManager().encountGauge(); }
    EncountDoubles encount_;
};

TEST_F(FieldEncountCheckTest, WalkingIntoASymbolTouchesItAndTheNextCheckAsksTheZone) {
    const std::int32_t near = symbol("enemy_a", 5.0f, 0.0f, 0.0f);
    symbol("enemy_far", 20.0f, 0.0f, 0.0f);
    // Out of reach: nothing.
    frameAt(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(-1, gauge().touchedObject);
    EXPECT_EQ(0, scene::api::GetEncountSwitch());
    // Within reach on the ground (1.2 m): touched, the switch thrown, and the check of the same
    // frame records it and asks the zone once.
    frameAt(4.0f, 0.5f, 0.0f);
    EXPECT_EQ(near, gauge().touchedObject);
    EXPECT_EQ(1, scene::api::GetEncountSwitch());
    EXPECT_EQ(std::vector<std::int32_t>{near}, encount_.recorded);
    EXPECT_EQ(1, encount_.requests);
    EXPECT_NE(0u, gauge().flags & EncountGauge::kFlagEncountBusy);
    // Under way: no second touch, no second request.
    frameAt(4.0f, 0.5f, 0.0f);
    EXPECT_EQ(1, encount_.requests);
}

TEST_F(FieldEncountCheckTest, ReachIsOnTheGroundWithinAHeightBand) {
    struct Case {
        float x, y, z;
        bool touches;
    };
    const Case cases[] = {
        {3.9f, 0.0f, 0.0f, true},  {5.0f, 0.0f, 1.1f, true},   {6.3f, 0.0f, 0.0f, false},
        {5.0f, 0.0f, -1.3f, false}, {5.0f, 1.9f, 0.0f, true},  {5.0f, -2.5f, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << " " << c.y << " " << c.z);
        const std::int32_t id = symbol("enemy_b", 5.0f, 0.0f, 0.0f);
        frameAt(c.x, c.y, c.z);
        EXPECT_EQ(c.touches ? id : -1, gauge().touchedObject);
        objects_->returnFromBattle();
        gauge().reset();
        objects_->deleteObject(id);
    }
}

TEST_F(FieldEncountCheckTest, ARaisedDenyCounterHoldsTheCheckUntilItFalls) {
    const std::int32_t id = symbol("enemy_a", 1.0f, 0.0f, 0.0f);
    encount_.deny = 1;
    frameAt(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(id, gauge().touchedObject);  // touched,
    EXPECT_TRUE(encount_.recorded.empty());  // but the check waits
    EXPECT_EQ(0, encount_.requests);
    frameAt(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(0, encount_.requests);
    encount_.deny = 0;
    frameAt(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(1, encount_.requests);
}

// A refusal (a pause state, no transition, no record) leaves the field as it was: the switch
// released, the gauge idle; she must leave the symbol before it is touched again.
TEST_F(FieldEncountCheckTest, ARefusedEncounterReleasesTheSwitchAndTheGauge) {
    const std::int32_t id = symbol("enemy_a", 1.0f, 0.0f, 0.0f);
    encount_.zoneTakes = false;
    frameAt(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(1, encount_.requests);
    EXPECT_EQ(0, scene::api::GetEncountSwitch());
    EXPECT_EQ(-1, gauge().touchedObject);
    EXPECT_EQ(0u, gauge().flags & EncountGauge::kFlagEncountBusy);
    EXPECT_NE(std::string::npos, printed().find("[Encount] field::api::EncountFail"));
    frameAt(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(1, encount_.requests);  // still standing in it: not touched again
    frameAt(-5.0f, 0.0f, 0.0f);
    encount_.zoneTakes = true;
    frameAt(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(2, encount_.requests);
    EXPECT_EQ(id, gauge().touchedObject);
}

TEST_F(FieldEncountCheckTest, NoTouchWhileTouchEventsAreBlockedOrTheObjectsSuspended) {
    symbol("enemy_a", 1.0f, 0.0f, 0.0f);
    for (const std::uint32_t state : {FieldObjectManager::kStateTouchBlocked, FieldObjectManager::kStateSuspended}) {
        objects_->stateWord = state;
        frameAt(0.0f, 0.0f, 0.0f);
        EXPECT_EQ(-1, gauge().touchedObject);
    }
    objects_->stateWord = 0;
    frameAt(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(1, encount_.requests);
}

// After the battle: the field returns (switch and gauge free, flag 0x800), and a won battle
// takes the symbol off the field while a lost or fled one leaves it standing.
TEST_F(FieldEncountCheckTest, AfterTheBattleTheFieldIsFreeAndAWonSymbolIsGone) {
    for (const bool won : {false, true}) {
        SCOPED_TRACE(won);
        const std::int32_t id = symbol("enemy_a", 1.0f, 0.0f, 0.0f);
        frameAt(0.0f, 0.0f, 0.0f);
        ASSERT_EQ(id, gauge().touchedObject);
        gauge().reset();  // the zone resets the gauge as the battle begins
        objects_->returnFromBattle();
        EXPECT_NE(0u, objects_->flagWord & FieldObjectManager::kFlagAfterBattle);
        EXPECT_EQ(0, scene::api::GetEncountSwitch());
        EXPECT_EQ(0u, gauge().flags & EncountGauge::kFlagEncountBusy);
        objects_->onBattleEnded(won);
        EXPECT_EQ(!won, objects_->getObject(id) != nullptr);
        objects_->flagWord = 0;
        if (!won) objects_->deleteObject(id);
    }
}

TEST_F(FieldEncountCheckTest, WithoutTheProgramsHooksARefusalIsSaidAndTheFieldGoesOn) {
    api::setFieldHostHooks(doubleHostHooks());
    api::testing::forgetOnceNotes();
    symbol("enemy_a", 1.0f, 0.0f, 0.0f);
    frameAt(0.0f, 0.0f, 0.0f);
    const std::string text = printed();
    EXPECT_NE(std::string::npos, text.find("[Field] the database's encounter record is absent"));
    EXPECT_NE(std::string::npos, text.find("[Field] the zone's encounter request is absent"));
    EXPECT_EQ(0, scene::api::GetEncountSwitch());
}

}  // namespace
}  // namespace vireo::field::test

namespace vireo::field::test {
namespace {

struct DialCalls {
    std::vector<std::vector<std::int32_t>> shown, updated;
    std::int32_t hidden = 0;
};
DialCalls* gDial = nullptr;

// The heroine nearing a symbol raises the gauge: its dial opens, its arc A grows by the level
// step a frame toward 1024, and falls back and closes once she has walked away.
TEST_F(FieldEncountCheckTest, ASymbolNearbyRaisesTheDialAndLeavingItLowersAndClosesIt) {
    DialCalls dial;
    gDial = &dial;
    api::FieldHostHooks hooks = api::fieldHostHooks();
    hooks.showEncountGauge = [](const std::int32_t v[7]) { gDial->shown.emplace_back(v, v + 7); };
    hooks.updateEncountGauge = [](const std::int32_t v[4]) { gDial->updated.emplace_back(v, v + 4); };
    hooks.hideEncountGauge = [] { ++gDial->hidden; };
    api::setFieldHostHooks(hooks);
    symbol("enemy_a", 10.0f, 0.0f, 0.0f);
    auto step = [&](float x) {
        frameAt(x, 0.0f, 0.0f);
        gauge().stepDisplay();
    };
    step(0.0f);  // 10 away: nothing sensed
    EXPECT_TRUE(dial.shown.empty());
    step(5.0f);  // 5 away, outside the touch reach, within the sense reach
    ASSERT_EQ(dial.shown.size(), 1u);
    EXPECT_EQ(dial.shown[0], (std::vector<std::int32_t>{920, 632, 32, 0, 992, 0, 0}));
    for (int i = 0; i < 40; ++i) step(5.0f);
    EXPECT_EQ(dial.shown.size(), 1u) << "opened once";
    ASSERT_FALSE(dial.updated.empty());
    EXPECT_EQ(dial.updated.back(), (std::vector<std::int32_t>{1024, 0, 0, 0}));
    const std::size_t atTop = dial.updated.size();
    step(5.0f);
    EXPECT_EQ(dial.updated.size(), atTop) << "an unchanged level is not sent again";
    EXPECT_EQ(-1, gauge().touchedObject);
    for (int i = 0; i < 40 && dial.hidden == 0; ++i) step(-10.0f);
    EXPECT_EQ(dial.hidden, 1);
    EXPECT_LE(gauge().alertLevel, 1);
    step(-10.0f);
    EXPECT_EQ(dial.hidden, 1) << "closed once";
    gDial = nullptr;
}

}  // namespace
}  // namespace vireo::field::test
