// Camera vibration sources: the pool of 32, the weights, the caps, the one manager, and
// sources added from another thread while the camera evaluates.
#include <app/common/scene/object/CameraVibrationManager.h>

#include "../SceneFixture.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace vireo::scene::test {
namespace {

using Vector = Varn::Kiva::Engine::Math::Vector;

// Sources are added, then evaluated by getOffset, which moves time on by the seconds it is given
// and returns the summed offset. addSource draws the amplitude and phase step within a range, so a
// test that needs an exact result overwrites them through the returned pointer. The last two
// arguments of addSource are the radius and the duration. getOffset itself drops timed sources,
// while endless ones with duration 0 stay until removed, so a held pointer may outlive its source.
class CameraVibrationTest : public SceneTest {
protected:
    CameraVibrationManager& manager() { return *scene_->cameraVibration(); }
};

TEST_F(CameraVibrationTest, TheSceneMakesTheOneManager) {
    ASSERT_NE(scene_->cameraVibration(), nullptr);
    EXPECT_EQ(CameraVibrationManager::instance(), scene_->cameraVibration());
    EXPECT_DEATH({ CameraVibrationManager second; }, "second CameraVibrationManager");
}

TEST_F(CameraVibrationTest, PoolHoldsThirtyTwoSourcesEvenSilentOnes) {
    std::vector<CameraVibrationSource*> held;
    for (int i = 0; i < CameraVibrationManager::kSources; ++i) {
        held.push_back(manager().addSource({0.0f, 0.0f, 0.0f, 1.0f}, 0, 0, 1, 0.0f, 0.0f));
        ASSERT_NE(held.back(), nullptr) << i;
        EXPECT_EQ(held.back()->amplitude, 0.0f);
    }
    // Silent sources take up places too, so the next add gives nullptr instead of replacing an old
    // one, and callers have to check for it.
    EXPECT_EQ(manager().addSource({0.0f, 0.0f, 0.0f, 1.0f}, 1, 1, 1, 0.0f, 0.0f), nullptr);
    Vector out;
    manager().getOffset(out, {0.0f, 0.0f, 0.0f, 1.0f}, 1.0f / 30.0f);
    EXPECT_EQ(out.y, 0.0f);  // class 0 shakes nothing
    EXPECT_EQ(manager().first(), held.back());  // newest first
    manager().removeSource(held[3]);
    manager().removeSource(held[3]);  // a second removal changes nothing
    // 32 less one is 31; a second removal that was counted would leave 30.
    EXPECT_EQ(manager().activeCount(), CameraVibrationManager::kSources - 1);
    EXPECT_NE(manager().addSource({0.0f, 0.0f, 0.0f, 1.0f}, 1, 1, 1, 0.0f, 0.0f), nullptr);
}

TEST_F(CameraVibrationTest, ClassesDrawTheirRanges) {
    struct Case {
        std::int32_t amplitudeClass, frequencyClass;
        float aLow, aHigh, sLow, sHigh;
    } cases[] = {{1, 0, 0.1f, 0.5f, 0.25f, 0.5f}, {2, 1, 0.75f, 1.25f, 0.5f, 0.75f}, {1, 2, 0.1f, 0.5f, 0.75f, 1.0f}};
    for (const Case& c : cases)
        for (int i = 0; i < 10; ++i) {
            CameraVibrationSource* s =
                manager().addSource({0.0f, 0.0f, 0.0f, 1.0f}, c.amplitudeClass, c.frequencyClass, 2, 0.0f, 0.0f);
            ASSERT_NE(s, nullptr);
            EXPECT_GE(s->amplitude, c.aLow);
            EXPECT_LE(s->amplitude, c.aHigh);
            EXPECT_GE(s->phaseStep, c.sLow);
            EXPECT_LE(s->phaseStep, c.sHigh);
            // Both classes share one field, with the frequency class from bit 3 up: amplitude 2
            // with frequency 1 gives 2 | 8 = 10.
            EXPECT_EQ(s->classes, (c.amplitudeClass | (c.frequencyClass << 3)));
            manager().removeSource(s);
        }
}

TEST_F(CameraVibrationTest, TimeWeightAndRemovalOutsideTheRadius) {
    CameraVibrationSource* s = manager().addSource({0.0f, 0.0f, 0.0f, 1.0f}, 2, 0, 1, 0.0f, 2.0f);
    s->amplitude = 1.0f;
    s->phaseStep = 3.14159265f / 2.0f;  // sin(phase) = 1 after one evaluation
    Vector out;
    manager().getOffset(out, {0.0f, 0.0f, 0.0f, 1.0f}, 1.0f);  // elapsed = duration / 2
    // Amplitude 1, scale 0.1 and a time weight of 0.25 at half the duration give 0.025.
    EXPECT_NEAR(out.y, 0.1f * 0.25f, 1e-6f);
    manager().getOffset(out, {0.0f, 0.0f, 0.0f, 1.0f}, 1.5f);  // past the duration
    EXPECT_EQ(manager().activeCount(), 0);
    // out still held 0.025 from the call before, so the 0 shows that getOffset overwrites it and
    // does not add to it.
    EXPECT_EQ(out.y, 0.0f);

    CameraVibrationSource* far = manager().addSource({0.0f, 0.0f, 0.0f, 1.0f}, 2, 0, 1, 5.0f, 10.0f);
    ASSERT_NE(far, nullptr);
    // Distance 6 is beyond radius 5, and with a time step of 0 the 10 second duration cannot be
    // what removes the source.
    manager().getOffset(out, {6.0f, 0.0f, 0.0f, 1.0f}, 0.0f);
    EXPECT_EQ(manager().activeCount(), 0);  // timed and outside: removed at once
    CameraVibrationSource* endless = manager().addSource({0.0f, 0.0f, 0.0f, 1.0f}, 2, 0, 1, 5.0f, 0.0f);
    manager().getOffset(out, {6.0f, 0.0f, 0.0f, 1.0f}, 0.0f);
    EXPECT_EQ(manager().activeCount(), 1);  // endless: stays, adds nothing
    EXPECT_EQ(out.x, 0.0f);
    endless->phase = 0.0f;
    endless->phaseStep = 3.14159265f / 2.0f;
    endless->amplitude = 1.0f;
    manager().getOffset(out, {3.0f, 0.0f, 4.0f, 1.0f}, 0.0f);  // d = 5 = radius: weight 0
    EXPECT_EQ(out.y, 0.0f);
    // The expected 0.075 needs a phase one step past 0, so the evaluation at the edge must not
    // have advanced it. The phase also moves by call and not by time, since the time step is 0.
    manager().getOffset(out, {0.0f, 0.0f, 2.5f, 1.0f}, 0.0f);  // 1 - 6.25 / 25
    EXPECT_NEAR(out.y, std::sin(3.14159265f / 2.0f) * 0.1f * 0.75f, 1e-5f);
}

TEST_F(CameraVibrationTest, OverlappingSourcesStayWithinTheCaps) {
    for (int i = 0; i < CameraVibrationManager::kSources; ++i) {
        CameraVibrationSource* s = manager().addSource({0.0f, 0.0f, 0.0f, 1.0f}, 2, i % 3, 1, 0.0f, 0.0f);
        // 32 sources of 1.25 at scale 0.1 could add up to 4.0, twenty times the cap of 0.2.
        s->amplitude = 1.25f;
    }
    float top = 0.0f, side = 0.0f;
    for (int frame = 0; frame < 200; ++frame) {
        Vector out;
        manager().getOffset(out, {0.0f, 0.0f, 0.0f, 1.0f}, 1.0f / 30.0f);
        EXPECT_LE(std::fabs(out.y), 0.2f);
        EXPECT_LE(std::fabs(out.x), 0.04f);
        EXPECT_LE(std::fabs(out.z), 0.04f);
        EXPECT_EQ(out.w, 0.0f);
        top = std::max(top, std::fabs(out.y));
        side = std::max(side, std::fabs(out.x));
    }
    EXPECT_FLOAT_EQ(top, 0.2f);  // the caps are reached
    EXPECT_FLOAT_EQ(side, 0.04f);
    manager().enabled = 0;
    Vector out;
    manager().getOffset(out, {0.0f, 0.0f, 0.0f, 1.0f}, 1.0f / 30.0f);
    EXPECT_EQ(out.y, 0.0f);
    manager().enabled = 1;
}

TEST_F(CameraVibrationTest, SourcesAddedFromAnotherThreadWhileTheCameraEvaluates) {
    std::atomic<bool> stop{false};
    std::atomic<int> added{0};
    std::thread cutscene([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (!stop.load() && std::chrono::steady_clock::now() < until) {
            // nullptr is normal while the pool is full. The source is not used after the add,
            // because the camera's thread may already have removed it: 0.01 seconds is shorter
            // than one frame.
            if (CameraVibrationSource* s = manager().addSource({0.0f, 0.0f, 0.0f, 1.0f}, 1, 1, 1, 0.0f, 0.01f)) {
                added.fetch_add(1);
                (void)s;
            }
            std::this_thread::yield();
        }
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    int frames = 0;
    while (std::chrono::steady_clock::now() < until) {
        Vector out;
        manager().getOffset(out, {0.0f, 0.0f, 0.0f, 1.0f}, 1.0f / 30.0f);
        EXPECT_LE(std::fabs(out.y), 0.2f);
        ++frames;
    }
    stop.store(true);
    // The join comes before the last evaluation, as a source added after that would still be
    // counted below.
    cutscene.join();
    Vector out;
    manager().getOffset(out, {0.0f, 0.0f, 0.0f, 1.0f}, 1.0f);  // every timed source expires
    EXPECT_EQ(manager().activeCount(), 0);
    EXPECT_GT(added.load(), 0);
    EXPECT_GT(frames, 0);
}

TEST_F(CameraVibrationTest, TheCameraUpdateAddsTheOffset) {
    CameraVibrationSource* s = manager().addSource({0.0f, 0.0f, 0.0f, 1.0f}, 2, 0, 1, 0.0f, 0.0f);
    s->amplitude = 1.0f;
    s->phaseStep = 3.14159265f / 2.0f;
    scene_->updateActors(10000);
    scene_->updateCamera();
    Varn::Kiva::Engine::Math::Matrix44 world;
    scene_->getCameraMatrix(world);
    const float still = scene_->findObject(scene_->defaultCameraHandle())->asCamera()->getWorldPosition().y;
    // One evaluation puts the phase at pi / 2 and adds 0.1; a second would put it at pi and add
    // about 0. The object's own position stays unshaken.
    EXPECT_NEAR(world[3].y, still + 0.1f, 1e-4f);
}

}  // namespace
}  // namespace vireo::scene::test
