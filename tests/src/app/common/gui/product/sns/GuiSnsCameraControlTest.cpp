// The photo camera over a stand-in world: a box wall across world z, met by the probes the
// game would hand in (a ray, a swept sphere and the field camera's sphere sweep), and a scene
// whose actors fade near the lens.
#include <app/common/gui/product/sns/GuiSnsCameraControl.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "../../../scene/SceneFixture.h"

namespace vireo::gui {
namespace {

using Vector = GuiSnsCameraControl::Vector;
using Input = GuiSnsCameraControl::Input;

// The wall fills z from gWallZ to gWallZ + 1 (none while gWallZ is NaN).
float gWallZ = NAN;

// Where a sphere of radius r moving from along unit dir first touches the wall's near face
// within len: the travelled distance.
bool touch(const Vector& from, const Vector& dir, float len, float r, float* along) {
    if (std::isnan(gWallZ)) return false;
    const float face = gWallZ - r;
    if (dir.z <= 0.0f || from.z >= face) return false;
    *along = (face - from.z) / dir.z;
    return *along < len;
}

bool ray(const Vector& from, const Vector& dir, float len, Vector* hit) {
    float t = 0.0f;
    if (!touch(from, dir, len, 0.0f, &t)) return false;
    *hit = Vector(from.x + dir.x * t, from.y + dir.y * t, from.z + dir.z * t, 1.0f);
    return true;
}

bool sphere(const Vector& from, const Vector& dir, float len, float r, Vector* hit) {
    float t = 0.0f;
    if (!touch(from, dir, len, r, &t)) return false;
    *hit = Vector(from.x + dir.x * t, from.y + dir.y * t, gWallZ, 1.0f);
    return true;
}

// The sweeps asked for: radius and back-off.
std::vector<std::pair<float, bool>> gSweeps;

// The sphere's centre where it touches (0.01 back along the sweep with backOff), and the
// wall's normal.
bool sweep(const Vector& from, const Vector& to, float r, Vector* p, Vector* n, bool backOff) {
    gSweeps.emplace_back(r, backOff);
    const Vector d(to.x - from.x, to.y - from.y, to.z - from.z, 0.0f);
    const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (len <= 0.0f) return false;
    const Vector dir(d.x / len, d.y / len, d.z / len, 0.0f);
    float t = 0.0f;
    if (!touch(from, dir, len, r, &t)) return false;
    if (backOff) t = std::fmax(0.0f, t - 0.01f);
    *p = Vector(from.x + dir.x * t, from.y + dir.y * t, from.z + dir.z * t, 1.0f);
    *n = Vector(0.0f, 0.0f, -1.0f, 0.0f);
    return true;
}

Vector unit(float x, float y, float z) {
    const float n = std::sqrt(x * x + y * y + z * z);
    return Vector(x / n, y / n, z / n, 0.0f);
}

float angleFromUp(const Vector& d) {
    return std::acos(std::fmax(-1.0f, std::fmin(1.0f, d.y)));
}

// A command's float slot as the journal keeps it: its bits.
float bitsToFloat(std::int32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

bool finite(const Vector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

class SnsCameraTest : public scene::test::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        gWallZ = NAN;
        SnsCameraProbes probes;
        probes.castRay = &ray;
        probes.castSphere = &sphere;
        probes.sweepSphere = &sweep;
        GuiSnsCameraControl::setProbes(probes);
        state.pivot = Vector(0.0f, 1.0f, 0.0f, 1.0f);
        state.direction = unit(0.0f, 0.5f, -1.0f);
        state.distance = 4.0f;
        state.halfFov = 0.6f;
        state.minHeight = -100.0f;
    }
    void TearDown() override {
        GuiSnsCameraControl::setProbes(SnsCameraProbes{});
        SceneTest::TearDown();
    }
    // A control over the setup block: the initial state, then the current one.
    GuiSnsCameraControl* make() {
        std::memcpy(setup, &state, sizeof state);
        std::memcpy(setup + sizeof state, &state, sizeof state);
        auto* c = new GuiSnsCameraControl(setup);
        c->reset();
        return c;
    }
    SnsCameraState state;
    alignas(16) std::uint8_t setup[GuiSnsCameraControl::kSetupSize] = {};
};

TEST_F(SnsCameraTest, WithoutInputTheCameraStaysAndTheButtonsSetTheDistance) {
    GuiSnsCameraControl* c = make();
    EXPECT_EQ(c->maxAngle(), GuiSnsCameraControl::kMaxAngle);
    EXPECT_GE(c->recordId(), 0) << "its control record in the scene";
    const GuiSnsCameraControl::Output first = c->step(Input{});
    for (int i = 0; i < 5; ++i) {
        const GuiSnsCameraControl::Output again = c->step(Input{});
        EXPECT_FLOAT_EQ(again.eye.x, first.eye.x);
        EXPECT_FLOAT_EQ(again.eye.y, first.eye.y);
        EXPECT_FLOAT_EQ(again.eye.z, first.eye.z);
    }
    EXPECT_FLOAT_EQ(first.target.y, 1.0f);
    EXPECT_NEAR(first.eye.z, 4.0f * state.direction.z, 1e-5);
    EXPECT_EQ(first.halfFov, 0.6f);
    // A stick inside the dead zone counts for nothing.
    Input faint;
    faint.leftX = 0.29f;
    faint.rightX = -0.29f;
    c->step(faint);
    EXPECT_EQ(c->currentState().offset.x, 0.0f);
    EXPECT_FLOAT_EQ(c->currentState().direction.x, state.direction.x);

    struct Case {
        float start;
        std::uint32_t held;
        float after;
    };
    const Case cases[] = {{4.0f, GuiSnsCameraControl::kButtonCloser | GuiSnsCameraControl::kButtonFarther, 4.0f},
                          {4.0f, GuiSnsCameraControl::kButtonFarther, 4.05f},
                          {4.0f, GuiSnsCameraControl::kButtonCloser, 3.95f},
                          {9.0f, 0, 6.0f},
                          {6.0f, GuiSnsCameraControl::kButtonFarther, 6.0f},
                          {1.0f, GuiSnsCameraControl::kButtonCloser, 2.0f}};
    for (const Case& k : cases) {
        c->currentState().distance = k.start;
        Input in;
        in.held = k.held;
        c->step(in);
        EXPECT_FLOAT_EQ(c->currentState().distance, k.after) << k.start << " " << k.held;
    }
    delete c;
}

TEST_F(SnsCameraTest, TheOffsetStaysWithinItsBoundsAndTheTiltSnapsToItsLimits) {
    GuiSnsCameraControl* c = make();
    Input side;
    side.leftX = -1.0f;
    side.leftY = 1.0f;
    for (int i = 0; i < 40; ++i) c->step(side);
    EXPECT_FLOAT_EQ(c->currentState().offset.x, 0.5f);
    EXPECT_FLOAT_EQ(c->currentState().offset.y, 1.0f);
    side.leftX = 1.0f;
    side.leftY = -1.0f;
    for (int i = 0; i < 40; ++i) c->step(side);
    EXPECT_FLOAT_EQ(c->currentState().offset.x, -0.5f);
    EXPECT_FLOAT_EQ(c->currentState().offset.y, 0.0f);

    // The right stick's y tilts until a limit holds it: 40 degrees one way, 135 the other.
    float reached[2];
    const float pushes[2] = {1.0f, -1.0f};
    for (int k = 0; k < 2; ++k) {
        Input tilt;
        tilt.rightY = pushes[k];
        for (int i = 0; i < 80; ++i) c->step(tilt);
        reached[k] = angleFromUp(c->currentState().direction);
        EXPECT_NEAR(std::sqrt(c->currentState().direction.x * c->currentState().direction.x +
                              c->currentState().direction.y * c->currentState().direction.y +
                              c->currentState().direction.z * c->currentState().direction.z),
                    1.0f, 1e-4);
    }
    const float low = std::fmin(reached[0], reached[1]), high = std::fmax(reached[0], reached[1]);
    EXPECT_NEAR(low, GuiSnsCameraControl::kMinAngle, 1e-3);
    EXPECT_NEAR(high, GuiSnsCameraControl::kMaxAngle, 1e-3);
    // Snapping keeps the frame's turn about the vertical.
    Input both;
    both.rightY = pushes[1];
    both.rightX = 1.0f;
    const float headingBefore = std::atan2(c->currentState().direction.x, c->currentState().direction.z);
    c->step(both);
    EXPECT_NEAR(angleFromUp(c->currentState().direction), high, 1e-3);
    const float headingAfter = std::atan2(c->currentState().direction.x, c->currentState().direction.z);
    EXPECT_GT(std::fabs(headingAfter - headingBefore), 0.01f);
    delete c;
}

TEST_F(SnsCameraTest, WallsPullTheLookAtPointAndTheCameraIn) {
    // Between the pivot and the look-at point: the look-at point stops 0.2 before the wall.
    state.offset = Vector(0.0f, 0.0f, 1.0f, 0.0f);  // a metre along world z
    gWallZ = 0.5f;
    GuiSnsCameraControl* c = make();
    GuiSnsCameraControl::Output out = c->step(Input{});
    EXPECT_NEAR(out.target.z, 0.3f, 1e-4);
    EXPECT_NEAR(out.target.y, 1.0f, 1e-4);
    delete c;

    // Behind the camera: the camera comes in front of the wall, the distance stays.
    state.offset = Vector(0.0f, 0.0f, 0.0f, 0.0f);
    state.direction = unit(0.0f, 0.5f, 1.0f);
    gWallZ = 2.0f;
    c = make();
    gSweeps.clear();
    out = c->step(Input{});
    // The 0.1 sweeps back off from the contact, the 0.2 one does not.
    ASSERT_FALSE(gSweeps.empty());
    for (const std::pair<float, bool>& sweep : gSweeps) EXPECT_EQ(sweep.second, sweep.first < 0.15f) << sweep.first;
    EXPECT_LT(out.eye.z, 2.0f);
    EXPECT_GT(out.eye.z, 1.0f);
    EXPECT_FLOAT_EQ(c->currentState().distance, 4.0f);
    EXPECT_NEAR(out.target.z, 0.0f, 1e-5);
    // The next frame starts from the full distance again and stays before the wall.
    const GuiSnsCameraControl::Output next = c->step(Input{});
    EXPECT_LT(next.eye.z, 2.0f);
    EXPECT_FLOAT_EQ(c->currentState().distance, 4.0f);
    delete c;
}

TEST_F(SnsCameraTest, AFarLowPivotAndAStraightDownDirectionGiveAFiniteCamera) {
    // Looking almost straight down from far below the floor: the look-at point stays more
    // than the distance below the minimum height.
    state.minHeight = 0.0f;
    state.pivot = Vector(0.0f, -10.0f, 0.0f, 1.0f);
    state.direction = unit(0.0f, -1.0f, -0.15f);
    GuiSnsCameraControl* c = make();
    GuiSnsCameraControl::Output out = c->step(Input{});
    EXPECT_TRUE(finite(out.eye));
    EXPECT_TRUE(finite(out.target));
    EXPECT_TRUE(finite(c->currentState().direction));
    EXPECT_GT(c->currentState().direction.y, 0.99f) << "straight above the look-at point";
    delete c;

    state.pivot = Vector(0.0f, 1.0f, 0.0f, 1.0f);
    state.direction = Vector(0.0f, -1.0f, 0.0f, 0.0f);
    state.minHeight = 0.5f;
    c = make();
    out = c->step(Input{});
    EXPECT_TRUE(finite(out.eye));
    EXPECT_TRUE(finite(c->currentState().direction));
    EXPECT_GE(out.eye.y, 0.5f - 1e-4);
    delete c;
}

TEST_F(SnsCameraTest, ThePlayerHidesAndShowsAtOnceAndTheEndShowsEveryFadingActor) {
    const std::int32_t cameraHandle = scene::api::CreateCamera();
    scene::SceneCamera* camera = scene_->findObject(cameraHandle)->asCamera();
    ASSERT_NE(camera, nullptr);
    camera->currentParams.fadeValues[0] = 0.0f;
    camera->currentParams.fadeValues[1] = 3.0f;
    const std::int32_t player = scene::api::CreateObject(scene::kSceneObjectActor);
    const std::int32_t other = scene::api::CreateObject(scene::kSceneObjectActor);
    const std::int32_t plain = scene::api::CreateObject(scene::kSceneObjectActor);
    for (std::int32_t h : {player, other}) scene_->findActor(h)->setFlagBits(scene::SceneActor::kFlagFadeNearCamera, true);
    scene_->findActor(player)->setRole(scene::SceneObject::kRolePlayer, true);
    scene_->findActor(player)->setPosition(Vector(0.0f, 0.0f, 40.0f, 1.0f), false);
    scene_->findActor(other)->setPosition(Vector(0.0f, 0.0f, 40.0f, 1.0f), false);
    GuiSnsCameraControl* c = make();
    takePosted();
    auto fadesOf = [&](std::int32_t handle) {
        std::vector<std::pair<float, float>> out;
        for (const scene::SceneApiCall& call : takePosted())
            if (call.number == 212 && call.object == handle) out.emplace_back(bitsToFloat(call.values[0]), bitsToFloat(call.values[1]));
        return out;
    };
    Input toggle;
    toggle.pressed = GuiSnsCameraControl::kButtonShowPlayer;
    c->updateWith(camera, toggle);
    EXPECT_EQ(c->currentState().showPlayer, 0);
    const std::vector<scene::SceneApiCall> first = takePosted();
    std::vector<std::pair<float, float>> playerFades, otherFades;
    for (const scene::SceneApiCall& call : first) {
        if (call.number != 212) continue;
        EXPECT_EQ(call.values[2], 2) << "the fade channel";
        if (call.object == player) playerFades.emplace_back(bitsToFloat(call.values[0]), bitsToFloat(call.values[1]));
        if (call.object == other) otherFades.emplace_back(bitsToFloat(call.values[0]), bitsToFloat(call.values[1]));
        EXPECT_NE(call.object, plain);
    }
    ASSERT_EQ(playerFades.size(), 1u);
    EXPECT_EQ(playerFades[0], std::make_pair(0.0f, 0.0f)) << "gone at once";
    ASSERT_EQ(otherFades.size(), 1u);
    EXPECT_EQ(otherFades[0], std::make_pair(1.0f, GuiSnsCameraControl::kFadeTime));
    c->updateWith(camera, toggle);
    EXPECT_EQ(c->currentState().showPlayer, 1);
    const std::vector<std::pair<float, float>> back = fadesOf(player);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0], std::make_pair(1.0f, 0.0f)) << "shown at once in the frame it is switched on";
    c->updateWith(camera, Input{});
    const std::vector<std::pair<float, float>> later = fadesOf(player);
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0], std::make_pair(1.0f, GuiSnsCameraControl::kFadeTime));

    delete c;
    std::vector<std::int32_t> shown;
    for (const scene::SceneApiCall& call : takePosted())
        if (call.number == 212) {
            EXPECT_EQ(bitsToFloat(call.values[0]), 1.0f);
            EXPECT_EQ(bitsToFloat(call.values[1]), 0.0f);
            shown.push_back(call.object);
        }
    std::sort(shown.begin(), shown.end());
    std::vector<std::int32_t> expected = {player, other};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(shown, expected);
}

// A carrier with the heroine riding it: the carrier is kept like the player and its rider, the
// linked object, takes the same fades; the rider is not faded on its own. Every actor's fade
// channels take one 33 ms step a frame, the rider's with its carrier's.
TEST_F(SnsCameraTest, ACarriersRiderFadesWithItAndEveryActorsFadesStepEachFrame) {
    const std::int32_t cameraHandle = scene::api::CreateCamera();
    scene::SceneCamera* camera = scene_->findObject(cameraHandle)->asCamera();
    ASSERT_NE(camera, nullptr);
    camera->currentParams.fadeValues[0] = 0.0f;
    camera->currentParams.fadeValues[1] = 3.0f;
    const std::int32_t carrier = scene::api::CreateObject(scene::kSceneObjectActor);
    const std::int32_t rider = scene::api::CreateObject(scene::kSceneObjectActor);
    const std::int32_t plain = scene::api::CreateObject(scene::kSceneObjectActor);
    scene::SceneActor* carrierActor = scene_->findActor(carrier);
    scene::SceneActor* riderActor = scene_->findActor(rider);
    scene::SceneActor* plainActor = scene_->findActor(plain);
    for (scene::SceneActor* a : {carrierActor, riderActor}) a->setFlagBits(scene::SceneActor::kFlagFadeNearCamera, true);
    riderActor->setRole(scene::SceneObject::kRolePlayer, true);
    carrierActor->rider = rider;
    riderActor->ridingTarget = carrier;
    for (scene::SceneActor* a : {carrierActor, riderActor, plainActor}) a->setPosition(Vector(0.0f, 0.0f, 40.0f, 1.0f), false);
    EXPECT_EQ(carrierActor->linkedObjectHandle(), rider);
    EXPECT_EQ(riderActor->attachHandle(), carrier);
    // A fade of channel 1 that falls from the first step on.
    std::vector<scene::SceneActorActionPlayer*> parts;
    for (scene::SceneActor* a : {carrierActor, riderActor, plainActor}) {
        ASSERT_NE(a->actionController, nullptr);
        if (!a->actionController->getPart(0)) {
            ASSERT_TRUE(a->actionController->createPart(0));
        }
        parts.push_back(a->actionController->getPart(0));
        parts.back()->setFade(0.0f, scene::SceneActorActionPlayer::kFadeSpan, 0.0f, 1);
    }
    GuiSnsCameraControl* c = make();
    takePosted();
    Input toggle;
    toggle.pressed = GuiSnsCameraControl::kButtonShowPlayer;
    c->updateWith(camera, toggle);
    std::vector<std::pair<std::int32_t, std::pair<float, float>>> fades;
    for (const scene::SceneApiCall& call : takePosted())
        if (call.number == 212) fades.push_back({call.object, {bitsToFloat(call.values[0]), bitsToFloat(call.values[1])}});
    const std::vector<std::pair<std::int32_t, std::pair<float, float>>> expected = {{carrier, {0.0f, 0.0f}},
                                                                                   {rider, {0.0f, 0.0f}}};
    EXPECT_EQ(fades, expected) << "the carrier hides at once and its rider with it, once";
    const float oneStep = 1.0f - scene::SceneActorActionPlayer::kFadeRate * 0.033f;
    for (scene::SceneActorActionPlayer* part : parts) EXPECT_NEAR(part->getFadeWeight(1), oneStep, 1e-4f);
    c->updateWith(camera, Input{});
    for (scene::SceneActorActionPlayer* part : parts)
        EXPECT_NEAR(part->getFadeWeight(1), 1.0f - 2.0f * scene::SceneActorActionPlayer::kFadeRate * 0.033f, 1e-4f);
    carrierActor->rider = -1;
    riderActor->ridingTarget = -1;
    delete c;
}

}  // namespace
}  // namespace vireo::gui
