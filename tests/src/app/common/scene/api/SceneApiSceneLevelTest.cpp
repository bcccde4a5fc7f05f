// The scene API's scene-level family: time scale and the stopped state (both forms), the
// scene commands as posted, the scene flag words and the screen-environment switch block under
// the non-recursive camera lock, the process-wide bytes and the touch request.
#include <app/common/scene/api/SceneApi.h>

#include <functional>

#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

namespace api = ::vireo::scene::api;
using Varn::Kiva::Engine::Math::Vector;

// Restores the state these tests change, before the base class takes the scene down, because
// setSwitchWord still needs scene_.
class SceneApiSceneLevelTest : public SceneTest {
protected:
    void TearDown() override {
        // The 11 words are the two switch words followed by the nine suspend words, which the same
        // index reaches.
        for (std::int32_t i = 0; i < 11; ++i) scene_->setSwitchWord(i, 0);
        // The two bytes belong to the process, so a new scene would not reset them and the next
        // test would see them.
        api::SetMovementPauseByte(0);
        api::SetSceneByteFlagB(0);
        SceneTest::TearDown();
    }
};

TEST_F(SceneApiSceneLevelTest, TimeScaleReadsZeroWhileStopped) {
    // The scale is stored in thousandths: 500 reads back as 0.5.
    scene_->setTimeScale(500);
    EXPECT_FLOAT_EQ(api::GetSceneTimeScale(), 0.5f);
    EXPECT_FALSE(api::TestSceneFlag(4));
    scene_->setPaused(true);
    // Stopping forces the reading to 0 although the stored 500 was not changed here. Scene flag 4
    // follows the stopped state.
    EXPECT_EQ(api::GetSceneTimeScale(), 0.0f);
    EXPECT_TRUE(api::TestSceneFlag(4));
}

TEST_F(SceneApiSceneLevelTest, ImmediateStopRunsHereAndAnswersWhetherItChanged) {
    // The second argument selects the immediate form. Its result tells whether the state changed,
    // so repeating the same stop answers 0.
    EXPECT_EQ(api::SetSceneStopped(1, 1), 1u);  // from running
    EXPECT_TRUE(scene_->isPaused());
    EXPECT_EQ(api::SetSceneStopped(1, 1), 0u);  // already stopped: nothing
    EXPECT_TRUE(scene_->isPaused());
    EXPECT_EQ(api::SetSceneStopped(0, 1), 1u);
    EXPECT_FALSE(scene_->isPaused());
    // The immediate form bypasses the queue: none of the five lists holds a command afterwards.
    for (std::int32_t l = 0; l < 5; ++l) EXPECT_TRUE(scene_->listedCommands(l).empty()) << l;
    // The queued form posts command 1 and leaves the state to the frame.
    api::SetSceneStopped(1, 0);
    EXPECT_FALSE(scene_->isPaused());
    const std::vector<SceneCommand> posted = scene_->listedCommands(0);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].id, 1);
    EXPECT_EQ(posted[0].arg(0), 1);
}

TEST_F(SceneApiSceneLevelTest, SceneCommandsCarryTheirValuesFromSlotZero) {
    // Floats travel in the slots as their bit patterns: 0x3F800000 is 1.0f and 0x40000000 is 2.0f.
    // ResetCameraSway has no command of its own but posts 174 with 0 and -1, and ClearProbeCapsule
    // goes to list 4.
    struct Case {
        std::function<void()> post;
        std::int32_t list, id, s0, s1, s2;
    } cases[] = {
        {[] { api::SetCamera(7, 30); }, 0, 10, 7, 30, 0},
        {[] { api::SetCameraWithParam(7, 30, 2); }, 0, 12, 7, 30, 2},
        {[] { api::RestoreCamera(7, 30); }, 0, 13, 7, 30, 0},
        {[] { api::SetCameraBlockVector(Vector{1.0f, 2.0f, 0.0f, 0.0f}); }, 0, 14, 0x3F800000, 0x40000000, 0},
        {[] { api::SetDriverCameraDebug(1); }, 0, 17, 1, 0, 0},
        {[] { api::SetAllActorsEnableBit(1, 5); }, 0, 173, 1, 5, 0},
        {[] { api::PostCommand174(1, 6); }, 0, 174, 1, 6, 0},
        {[] { api::ResetCameraSway(); }, 0, 174, 0, -1, 0},
        {[] { api::SetSceneFlagBit(9, 1); }, 0, 209, 9, 1, 0},
        {[] { api::PostCommand226(3, 4); }, 0, 226, 3, 4, 0},
        {[] { api::ResetWindState(); }, 0, 228, 0, 0, 0},
        {[] { api::ResetLayoutEffects(); }, 0, 231, 0, 0, 0},
        {[] { api::PlanPlayerJump(); }, 0, 219, 0, 0, 0},
        {[] { api::LaunchThrow(); }, 0, 221, 0, 0, 0},
        {[] { api::ClearProbeCapsule(); }, 4, 236, 0, 0, 0},
    };
    for (const Case& c : cases) {
        c.post();
        const std::vector<SceneCommand> posted = scene_->listedCommands(c.list);
        ASSERT_EQ(posted.size(), 1u) << c.id;
        EXPECT_EQ(posted[0].id, c.id);
        EXPECT_EQ(posted[0].arg(0), c.s0) << c.id;
        EXPECT_EQ(posted[0].arg(1), c.s1) << c.id;
        EXPECT_EQ(posted[0].arg(2), c.s2) << c.id;
        // Running the list empties it, which the next row relies on when it expects exactly one
        // posted command.
        scene_->runCommandList(c.list);
    }
    // 226 and 209 run on the frame: the one does nothing, the other writes the bit.
    api::PostCommand226(1, 2);
    api::SetSceneFlagBit(9, 1);
    const std::uint32_t before = scene_->flags();
    scene_->runCommandList(0);
    // Comparing the whole word also shows that command 226 touched no other flag.
    EXPECT_EQ(scene_->flags(), before | (1u << 9));
}

TEST_F(SceneApiSceneLevelTest, SceneFlagBitsOutsideTheWordsReadZeroWithAReport) {
    // 31 is the last readable bit; 32 is the first one outside and must not wrap round to bit 0.
    scene_->setFlag(31, 1);
    EXPECT_TRUE(api::TestSceneFlag(31));
    for (std::int64_t bit : {std::int64_t{32}, std::int64_t{5000}, std::int64_t{-1}}) {
        printed();
        EXPECT_FALSE(api::TestSceneFlag(bit)) << bit;
        EXPECT_NE(printed().find("outside the scene flag words"), std::string::npos) << bit;
    }
}

TEST_F(SceneApiSceneLevelTest, OnlySwitchLooksAtWordZero) {
    struct Case {
        std::uint32_t word0;
        bool only;
    } cases[] = {{0, true}, {0x20, true}, {0xA0, false}, {0x80, false}};
    // The answer is true when word 0 has no bit other than the one asked for. Bit 5 is 0x20, so
    // 0xA0 leaves 0x80 and fails, while an empty word passes.
    for (const Case& c : cases) {
        scene_->setSwitchWord(0, c.word0);
        scene_->setSwitchWord(1, 0xFFFFFFFF);  // word 1 plays no part
        EXPECT_EQ(api::IsOnlyScreenEnvSwitch(5), c.only) << std::hex << c.word0;
        EXPECT_EQ(api::IsScreenEnvAllClear(), c.word0 == 0) << std::hex << c.word0;
    }
}

TEST_F(SceneApiSceneLevelTest, SwitchAndSuspendWordsFollowTheirMasks) {
    scene_->setSwitchWord(0, 0xF);
    scene_->setSwitchWord(1, 0xF);
    // A first argument of 1 clears the bit and 0 sets it. The last argument picks the words: 3 is
    // both, so 0xF becomes 0x7 in each, and 2 is word 1 alone.
    api::SetScreenEnvSwitch(1, 3, 3);
    EXPECT_EQ(scene_->switchWord(0), 0x7u);
    EXPECT_EQ(scene_->switchWord(1), 0x7u);
    api::SetScreenEnvSwitch(0, 35, 2);  // bit 35 acts as bit 3; word 1 only
    EXPECT_EQ(scene_->switchWord(0), 0x7u);
    EXPECT_EQ(scene_->switchWord(1), 0xFu);
    // The suspend words sit after the two switch words; mask bit 8 reaches the ninth.
    api::SetScreenEnvSuspend(0, 4, 0x101);
    // Bit 4 is 0x10, and the mask 0x101 selects suspend words 0 and 8. The seven between them must
    // stay 0.
    EXPECT_EQ(scene_->layerWord(0), 0x10u);
    EXPECT_EQ(scene_->layerWord(8), 0x10u);
    for (std::int32_t i = 1; i < 8; ++i) EXPECT_EQ(scene_->layerWord(i), 0u) << i;
    EXPECT_EQ(scene_->switchWord(1), 0xFu);  // the switch words stay
    api::SetScreenEnvSuspend(1, 4, 0x1FF);
    EXPECT_EQ(scene_->layerWord(8), 0u);
}

TEST_F(SceneApiSceneLevelTest, CameraLockFunctionsStopWhenReentered) {
    // EXPECT_DEATH runs its block in a child process, so the lock taken there is not held in this
    // one afterwards.
    EXPECT_DEATH(
        {
            scene_->lock(Scene::kCameraLock);
            api::SetScreenEnvSwitch(0, 1, 1);
        },
        "taken again");
    // The read takes the same lock as the write, so a caller that already holds the camera lock
    // must not call TestSceneFlag either.
    EXPECT_DEATH(
        {
            scene_->lock(Scene::kCameraLock);
            api::TestSceneFlag(4);
        },
        "taken again");
}

TEST_F(SceneApiSceneLevelTest, MovementPauseBytesAndTouchRequestAreSingleStores) {
    // The store keeps the low byte, so 0x1FF reads back as 0xFF.
    api::SetMovementPauseByte(0x1FF);
    EXPECT_EQ(api::GetMovementPauseByte(), 0xFF);
    api::SetSceneByteFlagB(1);
    EXPECT_EQ(api::GetSceneByteFlagB(), 1);
    api::DisableSceneApi();
    // With the API off, both getters answer 0 whatever was stored before.
    EXPECT_EQ(api::GetMovementPauseByte(), 0);
    EXPECT_EQ(api::GetSceneByteFlagB(), 0);
    api::EnableSceneApi();

    api::RequestPlayerTouch(4, 0x10005);
    Scene::PlayerTouchRequest& request = scene_->playerTouchRequest();
    EXPECT_TRUE(request.pending.load());
    EXPECT_EQ(request.value.load(), 4);
    EXPECT_EQ(request.target.load(), 0x10005);
    // Cancelling withdraws the request through its pending mark, so a reader has to look at
    // pending before it uses value and target.
    api::CancelPlayerTouch();
    EXPECT_FALSE(request.pending.load());
}

TEST_F(SceneApiSceneLevelTest, WorldAndCameraHandles) {
    // Both start from -5, so an output the call left unwritten would not equal the scene's handle.
    std::int32_t world = -5, camera = -5;
    EXPECT_EQ(api::GetWorldObjectHandle(&world), scene_->worldHandle());
    EXPECT_EQ(world, scene_->worldHandle());
    EXPECT_EQ(api::GetCurrentCameraHandle(&camera), scene_->currentCameraHandle());
    EXPECT_EQ(camera, scene_->currentCameraHandle());
}

}  // namespace
}  // namespace vireo::scene::test
