// The scene API's object-state family: flags and nibbles, the flag-word functions (bits
// outside the words, concurrent writers of one word), pause and resume on list 2, the object
// commands as posted records and the camera parameters.
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/api/SceneApi.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

namespace api = ::vireo::scene::api;

// Every test gets one null object and one camera, created after the base fixture has brought the
// scene up. The camera comes in addition to the scene's default camera, which
// CameraFlagBitsAndLiveState reaches separately.
class SceneApiObjectStateTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        object_ = api::CreateObject(kSceneObjectNull);
        camera_ = api::CreateCamera();
    }
    void TearDown() override {
        // The lens test installs a source with a free function, not through the scene, so it is
        // cleared here as well, even when a test body returned before its own reset.
        setCameraFarLimitSource(nullptr);
        SceneTest::TearDown();
    }
    // -1 is the handle that resolves to no object, so neither member refers to anything until
    // SetUp has run.
    std::int32_t object_ = -1, camera_ = -1;
};

TEST_F(SceneApiObjectStateTest, VisibilityActivityAndActionStartWriteTheirBits) {
    // Bit 15 has the inverted sense: it is set while the object is hidden. Bit 7 for activity is
    // set while the object is active, so the expectations of the two pairs run opposite ways.
    api::SetObjectVisible(object_, false);
    EXPECT_TRUE(api::TestObjectFlag(object_, 15));
    api::SetObjectVisible(object_, true);
    EXPECT_FALSE(api::TestObjectFlag(object_, 15));
    api::SetObjectActive(object_, true);
    EXPECT_TRUE(api::TestObjectFlag(object_, 7));
    api::SetObjectActive(object_, false);
    EXPECT_FALSE(api::TestObjectFlag(object_, 7));
    api::SetObjectActionStartFlag(object_, 1);
    EXPECT_TRUE(api::TestObjectFlag(object_, 26));
    // Bit 26 was just set on object_, but handle -1 resolves to nothing and the test reads false.
    EXPECT_FALSE(api::TestObjectFlag(-1, 26));
}

TEST_F(SceneApiObjectStateTest, AnActorHearsItsVisibilityAndActivity) {
    const std::int32_t actor = api::CreateObject(kSceneObjectActor);
    SceneActorActionPlayer* main = scene_->findActor(actor)->actionController->mainPart;
    ASSERT_NE(main, nullptr);
    // Activity switches the main part's collision mode A (behaviour bit 1), visibility its
    // physics drive (behaviour bit 3).
    api::SetObjectActive(actor, true);
    api::SetObjectVisible(actor, true);
    // The mask 0xA is 0x2 for activity plus 0x8 for visibility. The three reads go 0xA, 0x8, 0x0,
    // so switching one off leaves the other's bit alone.
    EXPECT_EQ(main->behaviourFlags() & 0xAu, 0xAu);
    api::SetObjectActive(actor, false);
    EXPECT_EQ(main->behaviourFlags() & 0xAu, 0x8u);
    api::SetObjectVisible(actor, false);
    EXPECT_EQ(main->behaviourFlags() & 0xAu, 0x0u);
}

TEST_F(SceneApiObjectStateTest, NibblesReadSignExtended) {
    struct Case {
        std::int32_t written, read;
    } cases[] = {{1, 1}, {7, 7}, {8, -8}, {0xF, -1}, {0x12, 2}};
    // Role and category each keep four bits, and bit 3 is the sign. 8 is binary 1000 and reads 8 -
    // 16 = -8, 0xF reads -1, and 0x12 loses its upper part and reads 2.
    for (const Case& c : cases) {
        api::SetObjectRole(object_, c.written);
        api::SetObjectCategory(object_, c.written);
        EXPECT_EQ(api::GetObjectRole(object_), c.read) << c.written;
        EXPECT_EQ(api::GetObjectCategory(object_), c.read) << c.written;
    }
    EXPECT_EQ(scene_->findObject(object_)->typeCode(), kSceneObjectNull);  // the type stays
    // An unresolved handle reads 0, which is also a valid stored value, so a caller cannot tell
    // the two apart by the result.
    EXPECT_EQ(api::GetObjectRole(-1), 0);
    EXPECT_EQ(api::GetObjectCategory(-1), 0);
    int record = 0;
    api::SetObjectUserRecord(object_, &record);
    EXPECT_EQ(scene_->findObject(object_)->userRecord(), &record);
}

TEST_F(SceneApiObjectStateTest, FlagBitThreeHidesTheObjectFromTheNameLookup) {
    api::SetObjectName(object_, name("flagged"));
    EXPECT_EQ(api::FindObjectByName(name("flagged")), object_);
    // The bit suppresses the match without dropping the name: after the clear the object is found
    // again with no second SetObjectName.
    api::SetObjectFlag(object_, 3);
    EXPECT_EQ(api::FindObjectByName(name("flagged")), -1);
    api::ClearObjectFlag(object_, 3);
    EXPECT_EQ(api::FindObjectByName(name("flagged")), object_);
}

TEST_F(SceneApiObjectStateTest, ABitOutsideTheFlagWordsReadsZeroAndWritesNothing) {
    SceneObject* o = scene_->findObject(object_);
    // 96 is the first bit past the last valid one, 95. -1 and 100000 show that neither a negative
    // nor a far index wraps into the words.
    for (std::int64_t bit : {std::int64_t{100000}, std::int64_t{96}, std::int64_t{-1}}) {
        // printed() hands back the captured output and empties it, so the count below covers this
        // bit's three calls: set, test and clear each report once.
        printed();
        api::SetObjectFlag(object_, bit);
        EXPECT_FALSE(api::TestObjectFlag(object_, bit)) << bit;
        api::ClearObjectFlag(object_, bit);
        EXPECT_EQ(count(printed(), "lies outside the object's flag words"), 3u) << bit;
    }
    // Scanning all valid bits shows that no refused write landed elsewhere, for example bit 96
    // folded onto bit 0.
    for (std::int64_t bit = 0; bit < SceneObject::kFlagBitCount; ++bit)
        EXPECT_FALSE(o->testFlagBit(bit)) << bit;
    api::SetObjectFlag(object_, 95);  // the last bit inside
    EXPECT_TRUE(api::TestObjectFlag(object_, 95));
}

TEST_F(SceneApiObjectStateTest, ConcurrentWritersOfOneWordLoseNoBit) {
    // Eight threads each set and clear their own bit of word 1; after each set the bit must
    // still be there, and at the end every bit is set.
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    std::atomic<int> lost{0};
    // Workers spin on this gate so that they start hammering the word together. It has to open
    // before the waits below, or the workers would still be spinning at the deadline.
    std::atomic<bool> go{false};
    std::vector<std::future<void>> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.push_back(std::async(std::launch::async, [&, t] {
            // The bits are 32, 35, 38 and so on up to 53, all inside word 1 (bits 32 to 63). A
            // read-modify-write that was not atomic could store a stale word over a neighbour's
            // bit.
            const std::int64_t bit = 32 + 3 * t;
            while (!go.load()) std::this_thread::yield();
            for (int i = 0; i < kRounds; ++i) {
                api::SetObjectFlag(object_, bit);
                // No other thread clears this bit, so finding it unset right after the set means
                // another writer's store wiped it out.
                if (!api::TestObjectFlag(object_, bit)) lost.fetch_add(1);
                api::ClearObjectFlag(object_, bit);
            }
            api::SetObjectFlag(object_, bit);
        }));
    go.store(true);
    // One deadline is shared by all the waits, so the whole group gets 60 seconds, not each
    // worker.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (auto& w : workers) ASSERT_EQ(w.wait_until(deadline), std::future_status::ready);
    EXPECT_EQ(lost.load(), 0);
    for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(api::TestObjectFlag(object_, 32 + 3 * t)) << t;
}

TEST_F(SceneApiObjectStateTest, PauseResumeAndTheDrawMaskGoToListTwo) {
    // Any nonzero state, here 2, posts command 40 (resume) and zero posts 41 (pause). The state
    // itself is not carried: slot 1 stays 0.
    api::SetObjectRunning(object_, 2);
    api::SetObjectRunning(object_, 0);
    // PauseObject and ResumeObject use the same commands 41 and 40, but pass their second argument
    // on in slot 1.
    api::PauseObject(object_, 1);
    api::ResumeObject(object_, 0);
    api::SetActorDrawMask(object_, 0x30u, 1);
    api::SetActorDrawMaskBit(object_, 5, 0);
    EXPECT_TRUE(scene_->listedCommands(0).empty());
    const std::vector<SceneCommand> posted = scene_->listedCommands(2);
    // The last row shows the single-bit form of command 192: slot 1 holds the bit index 5 with bit
    // 28 set as a marker, where the mask form holds the plain mask 0x30. Slot 2 carries the on/off
    // value in both.
    struct Expected {
        std::int32_t id, slot1, slot2;
    } expected[] = {{40, 0, 0}, {41, 0, 0}, {41, 1, 0}, {40, 0, 0}, {192, 0x30, 1}, {192, 5 | (1 << 28), 0}};
    ASSERT_EQ(posted.size(), std::size(expected));
    for (std::size_t i = 0; i < posted.size(); ++i) {
        EXPECT_EQ(posted[i].id, expected[i].id) << i;
        EXPECT_EQ(posted[i].arg(0), object_) << i;
        EXPECT_EQ(posted[i].arg(1), expected[i].slot1) << i;
        EXPECT_EQ(posted[i].arg(2), expected[i].slot2) << i;
    }
    // The commands run in posting order: resume, pause, pause, resume. The last one wins, so the
    // object ends unpaused.
    scene_->runCommandList(2);
    EXPECT_FALSE(scene_->findObject(object_)->flags() & SceneObject::kFlagPaused);
}

TEST_F(SceneApiObjectStateTest, ObjectCommandsArePostedCheckedWithTheirSlots) {
    api::PostObjectEvent(object_, 9);
    api::PostCommand43(object_, 1, 2);
    api::PostCommand44(object_, 3);
    api::PostCommand45(object_, 4);
    api::PostCommand46(object_, 5, 6);
    api::SetActorNamePlateA(object_, 1);
    api::SetActorNamePlateB(object_, 0);
    api::SetActorNamePlateC(object_, 1);
    const std::vector<SceneCommand> posted = scene_->listedCommands(0);
    struct Expected {
        std::int32_t id, slot1, slot2;
    } expected[] = {{31, 9, 0}, {43, 1, 2},  {44, 3, 0},  {45, 4, 0},
                    {46, 5, 6}, {195, 1, 0}, {196, 0, 0}, {261, 1, 0}};
    // The size has to match before the loop, which indexes expected by the posted count and would
    // read past the array if more commands were posted.
    ASSERT_EQ(posted.size(), std::size(expected));
    for (std::size_t i = 0; i < posted.size(); ++i) {
        EXPECT_EQ(posted[i].id, expected[i].id) << i;
        EXPECT_EQ(posted[i].arg(0), object_) << i;
        EXPECT_EQ(posted[i].arg(1), expected[i].slot1) << i;
        EXPECT_EQ(posted[i].arg(2), expected[i].slot2) << i;
    }
    // With the API off the checked posts are refused and leave nothing on the list.
    api::DisableSceneApi();
    // A refused post answers 0 in place of a command id.
    EXPECT_EQ(api::PostCommand45(object_, 1), 0u);
    EXPECT_EQ(scene_->listedCommands(0).size(), posted.size());
    api::EnableSceneApi();
}

TEST_F(SceneApiObjectStateTest, CameraFlagBitsAndLiveState) {
    SceneCamera* cam = scene_->findObject(camera_)->asCamera();
    // This is a reference to the live field, so the later checks see each call's effect without
    // fetching the camera again.
    const std::uint32_t& flags = cam->currentParams.cameraFlags;
    for (std::int32_t bit : {0, 1}) cam->currentParams.cameraFlags &= ~(1u << bit);
    // Both parameter sets start from the same flags, so the pending set does not hold the bits
    // just cleared.
    cam->pendingParams = cam->currentParams;
    api::SetCameraFlag0(camera_, 1);
    api::SetCameraLive(camera_, 1);
    api::SetCameraFlag2(camera_, 1);
    api::SetCameraSoundAim(camera_, 1);
    api::SetCameraFlag5(camera_, 1);
    // 0x2F is bits 0, 1, 2, 3 and 5 with nothing else set. Live is bit 1, which is why clearing it
    // below leaves 0x2D.
    EXPECT_EQ(flags, 0x2Fu);
    EXPECT_EQ(api::IsCameraLive(camera_), 1);
    api::SetCameraLive(camera_, 0);
    EXPECT_EQ(api::IsCameraLive(camera_), 0);
    EXPECT_EQ(flags, 0x2Du);
    api::SetCameraLive(object_, 1);  // not a camera: nothing
    EXPECT_EQ(api::IsCameraLive(object_), 0);
    // The default camera is switched off and then on, so the result does not depend on the state
    // it started in.
    api::SetDefaultCameraLive(0);
    EXPECT_EQ(api::IsCameraLive(scene_->defaultCameraHandle()), 0);
    api::SetDefaultCameraLive(1);
    EXPECT_EQ(api::IsCameraLive(scene_->defaultCameraHandle()), 1);
}

TEST_F(SceneApiObjectStateTest, CameraLensNearFarEffectAndVector) {
    api::SetCameraFov(camera_, 0.7f, 0);
    api::SetCameraFov(camera_, 0.2f, 1);
    EXPECT_EQ(api::GetCameraFov(camera_, 0), 0.7f);
    EXPECT_EQ(api::GetCameraFov(camera_, 1), 0.2f);
    // A handle that is not a camera and one that resolves to nothing both answer 60, whichever
    // index is asked for.
    EXPECT_EQ(api::GetCameraFov(object_, 0), 60.0f);
    EXPECT_EQ(api::GetCameraFov(-1, 1), 60.0f);
    // A script's index outside the pair writes nothing and reads index 0, with a report.
    printed();
    api::SetCameraFov(camera_, 1.0f, 2);
    api::SetCameraFov(camera_, 1.0f, -1);
    EXPECT_EQ(api::GetCameraFov(camera_, 2), 0.7f);
    EXPECT_EQ(api::GetCameraFov(camera_, 1), 0.2f);
    // The three reports come from the two refused writes and the read with index 2. The read with
    // index 1 adds none.
    EXPECT_EQ(count(printed(), "field of view index"), 3u);

    setCameraFarLimitSource([]() -> float { return 2000.0f; });
    // Both ends are clamped: near 0.05 is raised to 0.1, and far 1e9 is cut to the 2000 the source
    // gives. The pair 2 and 500 below lies inside the range and passes unchanged.
    api::SetCameraNearFar(camera_, 0.05f, 1e9f);
    const CameraParams& c = scene_->findObject(camera_)->asCamera()->currentParams;
    EXPECT_EQ(c.nearClip, 0.1f);
    EXPECT_EQ(c.farClip, 2000.0f);
    api::SetCameraNearFar(camera_, 2.0f, 500.0f);
    EXPECT_EQ(c.nearClip, 2.0f);
    EXPECT_EQ(c.farClip, 500.0f);
    setCameraFarLimitSource(nullptr);

    const float values[5] = {1, 2, 3, 4, 5};
    api::SetCameraEffectBlock(camera_, 1, values, 1);
    EXPECT_EQ(c.fadeWord & 3u, 0u);  // always deferred: shows at the sync
    scene_->runMainCommandLists();
    EXPECT_EQ(c.fadeWord & 3u, 3u);
    EXPECT_EQ(c.fadeValues[4], 5.0f);
    // No command list runs before the check, so the vector is written during the call, unlike the
    // effect block above.
    api::SetCameraVector(camera_, {1.0f, 2.0f, 3.0f, 4.0f});
    EXPECT_EQ(scene_->findObject(camera_)->asCamera()->component.value.w, 4.0f);
}

}  // namespace
}  // namespace vireo::scene::test
