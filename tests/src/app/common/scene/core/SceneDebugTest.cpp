// Debug aids and service hooks: the dump, debug-draw requests, pause and movement pause,
// actor-wide switches, script calls and the two maths helpers.
#include <cmath>

#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

// The command is posted but not run, so it is still in list 2 when the dump is made. Its argument
// is printed in decimal and in hex, 12 and 0000000c. The spelling "dummp_object" is part of the
// printed text and has to match letter for letter.
TEST_F(SceneTest, DumpListsEachCommandListAndEveryOccupiedSlot) {
    scene_->postToList(2, scene_->allocCommand()->construct(40, SceneValue16::ofInt(12)), true);
    scene_->findObject(0)->rename(name("world"));
    scene_->dumpCommandsAndObjects(true);
    const std::string expected =
        "dump scene command\n"
        "--- command_list[0] -----\n"
        "--- command_list[1] -----\n"
        "--- command_list[2] -----\n"
        "[0000] com = 40 arg0 = 12(0000000c)\n"
        "--- command_list[3] -----\n"
        "--- command_list[4] -----\n"
        "--- command_list[5] -----\n"
        "--- dummp_object -----\n"
        "[0000] oh = 00000000 type = 4 name = world\n"
        "[0001] oh = 00000001 type = 2 name = default-camera\n";
    std::string text = printed();
    // Each print carries its "%X:%X> " prefix; take it off.
    std::string plain;
    // Each pass takes one line with its newline and cuts it after the first "> ", so a later "> "
    // in the same line would be kept. The walk relies on every print ending in a newline.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at + 1);
        plain += line.substr(line.find("> ") + 2);
        at = end + 1;
    }
    EXPECT_EQ(plain, expected);
}

// Handles 0 and 1 are the two objects a new scene holds, as the dump above shows, so removing both
// leaves no slot to list.
TEST_F(SceneTest, DumpWithNoObjectsStillPrintsTheObjectHeading) {
    scene_->lock(Scene::kObjectTableLock);
    scene_->removeObject(1);
    scene_->removeObject(0);
    scene_->unlock(Scene::kObjectTableLock);
    scene_->dumpCommandsAndObjects(false);
    const std::string text = printed();
    EXPECT_EQ(count(text, "--- dummp_object -----\n"), 1u);
    EXPECT_EQ(count(text, "oh = "), 0u);
}

// A request for a chosen slot stays until it is cleared, while slot -1 takes a free one and makes
// a one-shot. There are 32 slots; with slot 5 still held, 31 markers fill the rest and the next
// gets -1.
TEST_F(SceneTest, DebugDrawRequestsFillFreeOrChosenSlotsAndOneShotsAreDrawnOnce) {
    Matrix44 m;
    m.setIdentity();
    EXPECT_EQ(scene_->addDebugDraw(5, 1, m, -1), 5);
    EXPECT_EQ(scene_->addDebugDraw(5, 4, m, 1), 5);  // overwrites even when in use
    EXPECT_EQ(scene_->debugDrawRequest(5).kind, 4u);
    EXPECT_EQ(scene_->addDebugDraw(32, 1, m, -1), -1);  // above 31: nothing changes
    const std::int32_t line = scene_->addDebugLine({0, 0, 0, 1}, {1, 0, 0, 1}, -1, -1);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(scene_->debugDrawRequest(0).oneShot, 1u);
    scene_->drawDebugRequests();
    EXPECT_EQ(scene_->debugDrawRequest(0).kind, 0u);  // drawn once, then freed
    EXPECT_EQ(scene_->debugDrawRequest(5).kind, 4u);  // persistent
    for (int i = 0; i < 31; ++i) EXPECT_NE(scene_->addDebugMarkerAt({1, 2, 3, 1}, 0.5f, -1, -1), -1);
    EXPECT_EQ(scene_->addDebugMarkerAt({1, 2, 3, 1}, 0.5f, -1, -1), -1);  // full
    // The marker's 0.5 is carried in the w of its position row, so that w is not the usual 1.
    EXPECT_FLOAT_EQ(scene_->debugDrawRequest(0).data.row[3].w, 0.5f);
    EXPECT_EQ(scene_->clearDebugDraw(5), 5);
    EXPECT_EQ(scene_->clearDebugDraw(32), -1);
    EXPECT_EQ(scene_->debugDrawRequest(5).owner, -1);
}

TEST_F(SceneTest, PausingTwiceTellsTheObjectsOnce) {
    scene_->setPaused(true);
    EXPECT_TRUE(scene_->isPaused());
    EXPECT_TRUE(scene_->findObject(1)->flags() & SceneObject::kFlagPaused);
    // Cleared by hand as a probe: if the second setPaused(true) reached the objects again, the
    // flag would come back. The scene's first-calculation flag is set next for the same purpose.
    scene_->findObject(1)->setFlagBits(SceneObject::kFlagPaused, false);
    scene_->setFlagBits(Scene::kFlagFirstCalcDone, true);
    scene_->setPaused(true);  // already paused: nothing at all
    EXPECT_FALSE(scene_->findObject(1)->flags() & SceneObject::kFlagPaused);
    EXPECT_TRUE(scene_->flags() & Scene::kFlagFirstCalcDone);
    scene_->setPaused(false);
    EXPECT_FALSE(scene_->isPaused());
}

// The first call wants the scene running, which it already is, so nothing is printed. Freeze and
// movement pause ask for the same paused state, so adding the second gives no second line.
TEST_F(SceneTest, MovementPauseLineIsPrintedOnlyWhenTheWantedStateChanges) {
    scene_->applyMovementPause();
    EXPECT_EQ(count(printed(), "[MoveObjectPause]"), 0u);
    scene_->setFlagBits(Scene::kFlagFreeze, true);
    scene_->applyMovementPause();
    scene_->setFlagBits(Scene::kFlagMovePause, true);
    scene_->applyMovementPause();
    EXPECT_EQ(count(printed(), "[MoveObjectPause] <pause>\n"), 1u);
    scene_->setFlagBits(Scene::kFlagFreeze | Scene::kFlagMovePause, false);
    // A zero speed factor is not a pause: the same call prints <run> and sets the factor to 0. The
    // factor is static, so it is brought back to 1 before the test ends.
    scene_->setFlagBits(Scene::kFlagSpeedFactorZero, true);
    scene_->applyMovementPause();
    EXPECT_EQ(count(printed(), "[MoveObjectPause] <run>\n"), 1u);
    EXPECT_FLOAT_EQ(Scene::speedFactor(), 0.0f);
    scene_->setFlagBits(Scene::kFlagSpeedFactorZero, false);
    scene_->applyMovementPause();
    EXPECT_FLOAT_EQ(Scene::speedFactor(), 1.0f);
}

// Bit 3 is mask 0x8. Value 1 sets it in the disable bits and clears it in the enable mask; the
// later call with 2 does the reverse.
TEST_F(SceneTest, ActorWideDisableBitSetsTheBitAndClearsTheEnableMask) {
    const std::int32_t a = scene_->createObject(kSceneObjectActor);
    const std::int32_t b = scene_->createObject(kSceneObjectActor);
    scene_->setActorDisableBitAll(3, 1);
    for (std::int32_t h : {a, b}) {
        EXPECT_EQ(scene_->findActor(h)->disableBits(), 0x8u);
        EXPECT_EQ(scene_->findActor(h)->enableMask() & 0x8u, 0u);
    }
    scene_->setActorDisableBitAll(3, 2);  // only 1 means on
    EXPECT_EQ(scene_->findActor(a)->disableBits(), 0u);
    EXPECT_EQ(scene_->findActor(a)->enableMask() & 0x8u, 0x8u);
}

TEST_F(SceneTest, FlagBitsAndLinks) {
    scene_->setFlag(23, 1);
    EXPECT_TRUE(scene_->flags() & (1u << 23));
    scene_->setFlag(23, 0);
    EXPECT_FALSE(scene_->flags() & (1u << 23));
    const std::int32_t parent = scene_->createObject(kSceneObjectNull);
    const std::int32_t child = scene_->createObject(kSceneObjectNull);
    scene_->linkObject(child, parent, 0);
    EXPECT_EQ(scene_->findObject(child)->parent(), scene_->findObject(parent));
    scene_->unlinkObject(child);
    // Unlinking does not leave the child without a parent: it goes back under the root, in front
    // of the object it was linked to.
    EXPECT_EQ(scene_->findObject(child)->parent(), scene_->rootObject());
    EXPECT_EQ(scene_->rootObject()->firstChild(), scene_->findObject(child));  // first again
}

TEST_F(SceneTest, ScriptCallsGoThroughTheInstalledCaller) {
    EXPECT_EQ(scene_->callScript("Vireo", "onScene"), 0);  // none installed
    // The answer is 42 only if both strings arrive as passed, which tells it apart from the 0
    // given when no caller is installed.
    setSceneScriptCaller([](const char* c, const char* m) -> std::int32_t {
        return std::string(c) == "Vireo" && std::string(m) == "onScene" ? 42 : -1;
    });
    EXPECT_EQ(scene_->callScript("Vireo", "onScene"), 42);
    setSceneScriptCaller(nullptr);
}

// A w of 1 and of -1 is the same rotation, so both must give 0, where a plain 2 * acos(w) would
// give 2 pi for -1. For w = sqrt(0.5) the angle is 2 * 45 = 90 degrees.
TEST(SceneMaths, QuaternionAngleAndWidenedBox) {
    const float h = std::sqrt(0.5f);
    const struct {
        Vector q;
        float angle;
    } cases[] = {
        {{0, 0, 0, 1}, 0.0f}, {{0, 0, 0, -1}, 0.0f}, {{0, h, 0, h}, 1.5707964f}, {{1, 0, 0, 0}, 3.1415927f}};
    for (const auto& c : cases) EXPECT_NEAR(quaternionAngle(c.q), c.angle, 1e-5f);
    const Vector box[2] = {{0, 1, 2, 1}, {3, 4, 5, 1}};
    Vector out[2];
    // The sign of the amount is ignored and both corners move outwards: x by 1 gives 0 - 1 = -1
    // and 3 + 1 = 4, y by 0.5 gives 0.5 and 4.5, and z by 0 stays.
    widenBox(out, box, {-1.0f, 0.5f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(out[0].x, -1.0f);
    EXPECT_FLOAT_EQ(out[0].y, 0.5f);
    EXPECT_FLOAT_EQ(out[1].x, 4.0f);
    EXPECT_FLOAT_EQ(out[1].y, 4.5f);
    EXPECT_FLOAT_EQ(out[1].z, 5.0f);
}

// The field is bits 14 to 27 in two's complement: 0x1FFF is 8191 / 16 = 511.9375, 0x3FFF is -1 /
// 16 and 0x2000 is -8192 / 16 = -512. The last word sets every bit outside the field to show that
// they do not leak into the value.
TEST(SceneMaths, ActionClipValueIsASignedFourteenBitFieldInSixteenths) {
    const struct {
        std::uint32_t word;
        float value;
    } cases[] = {{0, 0.0f},
                 {32u << 14, 2.0f},
                 {0x1FFFu << 14, 511.9375f},
                 {0x3FFFu << 14, -0.0625f},
                 {0x2000u << 14, -512.0f},
                 {0xF0003FFFu | (16u << 14), 1.0f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(actionClipValue(c.word), c.value) << std::hex << c.word;
}

int gDebugCallbacks = 0;

TEST_F(SceneTest, TreeDebugViewsNeedARootAndTheSecondCallsTheDebugCallback) {
    gDebugCallbacks = 0;
    scene_->setDebugCallback([](Scene&) { ++gDebugCallbacks; });
    scene_->drawObjectTreeDebug2();
    EXPECT_EQ(gDebugCallbacks, 1);
    scene_->lock(Scene::kObjectTableLock);
    scene_->removeObject(0);  // the world, the root
    scene_->unlock(Scene::kObjectTableLock);
    EXPECT_EQ(scene_->rootObject(), nullptr);
    scene_->drawObjectTreeDebug2();
    EXPECT_EQ(gDebugCallbacks, 1);
    Matrix44 m;
    m.setIdentity();
    // This one-shot lands in slot 0 as a probe: had the view below drawn the requests, the slot
    // would be freed and its kind would be 0.
    scene_->addDebugDraw(-1, 1, m, -1);
    scene_->drawObjectTreeDebug();  // no root: nothing, the one-shot stays
    EXPECT_EQ(scene_->debugDrawRequest(0).kind, 1u);
}

TEST_F(SceneTest, PathSearchHooksAnswerNoWork) {
    EXPECT_EQ(scene_->onPathSearchWorker(0, 1), 0);
    EXPECT_EQ(scene_->onPathSearchWorker(1, 2), 0);
    EXPECT_EQ(scene_->pathWorkerStep(0), 0);
}

}  // namespace
}  // namespace vireo::scene::test
