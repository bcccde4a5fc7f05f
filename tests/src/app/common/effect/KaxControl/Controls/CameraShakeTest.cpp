// The camera shake's request: kinds, attenuation, the game's switch, the stage clearance, and
// the pad vibration request two shakes leave (the component-wise maximum).
#include <app/common/effect/KaxControl/Controls/CameraShake/CameraShake.h>

#include <app/common/io/Hid.h>

#include <gtest/gtest.h>

namespace {

using namespace vireo::effect::KaxControl::Controls;
namespace CS = vireo::effect::KaxControl::Controls::CameraShake;

TEST(CameraShakeControl, RequestsByKindAttenuationAndSwitch) {
    const Vector shake(1, 2, 3, 0), strength(4, 0, 0, 0);
    CS::ShakeRequest r = CS::shakeRequest(1, &shake, &strength, 0.5f);
    EXPECT_FLOAT_EQ(r.shake.y, 1.0f);
    EXPECT_FLOAT_EQ(r.strength, 2.0f);
    r = CS::shakeRequest(2, &shake, &strength, 1.0f);
    EXPECT_EQ(r.strength, 0.0f);  // only kind 1 shakes
    CS::setCameraShakeEnabled(false);
    r = CS::shakeRequest(1, &shake, &strength, 1.0f);
    EXPECT_EQ(r.shake.x, 0.0f);
    EXPECT_EQ(r.strength, 0.0f);
    CS::setCameraShakeEnabled(true);
    EXPECT_TRUE(CS::belowStage(1.01f, 1.0f));
    EXPECT_FALSE(CS::belowStage(1.03f, 1.0f));
}

TEST(CameraShakeControl, PadRequestIsTheComponentWiseMaximum) {
    vireo::io::PadState pad;
    vireo::io::PadVibration vibration(&pad);
    vibration.setEnabled(true);
    const Vector a(0.6f, 0, 0, 0), b(0, 0.8f, 0, 0);
    CS::raisePadVibration(&vibration, CS::shakeRequest(1, &a, nullptr, 1.0f));
    CS::raisePadVibration(&vibration, CS::shakeRequest(1, &b, nullptr, 1.0f));
    CS::raisePadVibration(nullptr, CS::shakeRequest(1, &b, nullptr, 1.0f));
    vibration.update(5000);
    // (0.6, 0.8, 0) has length 1: the light motor's full level; either shake alone is less.
    EXPECT_FLOAT_EQ(pad.lightMotor, 0.75f);
}

}  // namespace
