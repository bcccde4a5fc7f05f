// The field alert state stepped frame by frame: sight, the two field times, the scene flags,
// the debug override, the main folder's battle state and the reset of a zone change.
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/datasheet/SceneDataSheetActivation.h>
#include <app/common/scene/himove/SceneFieldAlertState.h>
#include <gtest/gtest.h>

#include "../SceneMapServicesFixture.h"

#include <string>
#include <utility>
#include <vector>

namespace vireo::scene::test {
namespace {

using Varn::Kiva::Engine::Math::Vector;

constexpr std::int32_t kFrame = 10000;  // 1/30 s

// The service lambdas capture nothing and reach the running test's world through current(). The
// pointer is set before the services are installed and cleared after they are removed, because a
// service called outside that span would dereference null. The gauge list keeps (target, level)
// pairs in call order.
struct AlertWorld {
    bool running = true;
    bool deathZone = false;
    std::vector<std::pair<std::int32_t, std::int32_t>> gauge;
    static AlertWorld*& current() {
        static AlertWorld* w = nullptr;
        return w;
    }
};

class FieldAlertTest : public MapServicesTest {
protected:
    void SetUp() override {
        MapServicesTest::SetUp();
        AlertWorld::current() = &world_;
        FieldAlertServices s;
        s.fieldRunning = [] { return AlertWorld::current()->running; };
        s.deathZoneEngaged = [] { return AlertWorld::current()->deathZone; };
        // Index 73 is the find time and 74 the lose time that the frame counts of the sight test
        // rest on; every other index reads 0.
        s.fieldFloat = [](std::int32_t i) { return i == 73 ? 1.0f : i == 74 ? 2.0f : 0.0f; };
        s.gaugeAlertInput = [](std::int32_t target, std::int32_t level) {
            AlertWorld::current()->gauge.emplace_back(target, level);
        };
        setFieldAlertServices(s);
        setCurrentDataSheet(sheet_.get());
        folder_ = new AutoActivateInfo;
        // State 12 is the folder in battle. The table of cases further down uses 11 for a folder
        // out of battle.
        folder_->state = 12;
        sheet_->autoFirst = sheet_->autoLast = folder_;
        sheet_->autoCount = 1;
        // The alert state is a singleton that outlives a test, so it is overwritten here and again
        // in TearDown; otherwise a state or timer would carry over into the next test.
        alert() = FieldAlertState{};
    }
    void TearDown() override {
        // The sheet lets go of the folder before the delete, so that it holds no pointer to freed
        // memory during the rest of the teardown.
        sheet_->autoFirst = sheet_->autoLast = nullptr;
        sheet_->autoCount = 0;
        delete folder_;
        setFieldAlertOverride(0);
        setFieldAlertServices({});
        setCurrentDataSheet(nullptr);
        AlertWorld::current() = nullptr;
        alert() = FieldAlertState{};
        MapServicesTest::TearDown();
    }
    static FieldAlertState& alert() { return FieldAlertState::instance(); }
    // n frames with the player seen (or not) before each.
    static void frames(std::int32_t n, bool seen) {
        for (std::int32_t i = 0; i < n; ++i) {
            alert().seen = seen ? 1 : 0;
            updateFieldAlertState(kFrame);
        }
    }
    static std::string name() { return alert().getStateName(); }

    AlertWorld world_;
    AutoActivateInfo* folder_ = nullptr;
};

TEST_F(FieldAlertTest, SightFindsThePlayerAfterTheFindTimeAndLosesItAfterTheLoseTime) {
    const std::int32_t enemy = scene_->createObject(kSceneObjectActor);
    scene_->findActor(enemy)->rename(FixedName::fromText("auto_enemy0"));
    scene_->findActor(enemy)->setPosition(Vector(7.0f, 0.0f, 3.0f, 1.0f), true);
    EXPECT_EQ("OutOfView", name());
    frames(1, true);
    EXPECT_EQ("RevFind", name());
    // At 30 frames a second the find time is 30 frames. The entering frame and these 31 make 32
    // seen frames without a find, and the 33rd is the first that finds the player.
    frames(31, true);  // seen for 1.0 s is not more than the find time
    EXPECT_EQ("RevFind", name());
    frames(1, true);
    EXPECT_EQ("FindPlayer", name());
    EXPECT_TRUE(FieldAlertState::isAlert());
    frames(200, true);  // stays while seen
    EXPECT_EQ("FindPlayer", name());
    frames(1, false);
    EXPECT_EQ("NearPlayer", name());
    EXPECT_TRUE(FieldAlertState::isAlert());
    frames(1, true);
    EXPECT_EQ("FindPlayer", name());
    // The lose time counts the same way: 2.0 s is 60 frames, 62 unseen frames keep NearPlayer and
    // the 63rd leaves it. The seen frame just before led back to FindPlayer, so the earlier unseen
    // frame does not count toward the 62.
    frames(62, false);  // lost for 2.0 s is not more than the lose time
    EXPECT_EQ("NearPlayer", name());
    EXPECT_FLOAT_EQ(0.0f, alert().position.x);
    frames(1, false);
    EXPECT_EQ("OutOfView", name());
    EXPECT_FALSE(FieldAlertState::isAlert());
    EXPECT_FLOAT_EQ(7.0f, alert().position.x);  // the first automatic enemy's place
    EXPECT_FLOAT_EQ(3.0f, alert().position.z);
    // Lost while only glimpsed: out of view again.
    frames(1, true);
    frames(1, false);
    EXPECT_EQ("OutOfView", name());
    EXPECT_EQ(0, alert().seen);
}

// Each case starts in NearPlayer with the timer at 0 and runs one update, so the resulting name
// shows which rule won. The scene flags give OutOfView even while the field is not running, and
// override 2 wins over an engaged death zone. With no flag or override and the field not running,
// the state stays as it was.
TEST_F(FieldAlertTest, FlagsOverridesTheFolderAndTheDeathZonesDecideFirst) {
    struct Case {
        const char* what;
        std::uint32_t sceneFlags;
        std::int32_t override, folderState;
        bool deathZone, running, seen;
        const char* expected;
    } cases[] = {
        {"scene flag 5", 1u << 5, 0, 12, false, false, true, "OutOfView"},
        {"scene flag 6", 1u << 6, 0, 12, false, false, true, "OutOfView"},
        {"override 1", 0, 1, 12, false, true, false, "FindPlayer"},
        {"override 2", 0, 2, 12, true, true, true, "OutOfView"},
        {"the folder out of battle", 0, 0, 11, false, true, false, "OutOfView"},
        {"the folder out of battle, seen", 0, 0, 11, false, true, true, "RevFind"},
        {"an engaged death zone", 0, 0, 11, true, true, true, "FindPlayer"},
        {"the field not running", 0, 0, 11, false, false, false, "NearPlayer"},
    };
    for (const Case& c : cases) {
        alert().state = FieldAlertState::kNearPlayer;
        alert().timer = 0;
        scene_->setFlagBits(c.sceneFlags, true);
        setFieldAlertOverride(c.override);
        folder_->state = c.folderState;
        world_.deathZone = c.deathZone;
        world_.running = c.running;
        alert().seen = c.seen ? 1 : 0;
        updateFieldAlertState(kFrame);
        EXPECT_EQ(c.expected, name()) << c.what;
        // The flags are taken back because the next case sets only its own bits, while the other
        // inputs are overwritten for each case.
        scene_->setFlagBits(c.sceneFlags, false);
    }
}

TEST_F(FieldAlertTest, AlertNeedsTheMainFolderAndAResetDropsTheGaugeInput) {
    alert().state = FieldAlertState::kFindPlayer;
    EXPECT_TRUE(FieldAlertState::isAlert());
    // The state is still FindPlayer here, so the missing folder alone turns the answer to false.
    sheet_->autoFirst = nullptr;
    EXPECT_FALSE(FieldAlertState::isAlert());
    sheet_->autoFirst = folder_;
    resetFieldAlertState();
    EXPECT_EQ("OutOfView", name());
    ASSERT_EQ(1u, world_.gauge.size());
    EXPECT_EQ(std::make_pair(0, 1), world_.gauge[0]);
    // Two frames are about 0.067 s, more than the 0.05 left, so a plain subtraction would end
    // below zero.
    alert().coolDown = 0.05f;
    frames(2, false);
    EXPECT_FLOAT_EQ(0.0f, alert().coolDown);  // never below 0
    // No state has the number 7; the name is then an empty string.
    alert().state = 7;
    EXPECT_EQ("", name());
}

}  // namespace
}  // namespace vireo::scene::test
