// The light control's setup and frame over a real renderer light node and light manager, and
// the trigger sound's once-per-construction play over recording sound services.
#include <app/common/effect/KaxControl/Controls/Light/Light.h>
#include <app/common/effect/KaxControl/Controls/TriggerSound/TriggerSound.h>

#include <Kiva/Engine/Dw/Renderer/LightManager.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace vireo::effect::KaxControl::Controls;
namespace L = vireo::effect::KaxControl::Controls::Light;
namespace T = vireo::effect::KaxControl::Controls::TriggerSound;

// Drives two effect controls through their plain functions. The light half fills a real renderer
// light in two stages, setup for kind and flags and then apply for the per-frame values, and
// registers it with a manager held by pointer. The sound half keeps its whole state in one work
// byte: construct arms it, and the first calc that can play uses it up. The matrix helper builds
// an unrotated transform with the translation in the last row, where both controls read their
// positions.
Matrix44 at(float x, float y, float z) { return Matrix44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, y, z, 1}}}; }

TEST(LightControl, KindsOfTheTypeByte) {
    EXPECT_EQ(L::rendererKind(1), L::LightNode::kDirectional);
    EXPECT_EQ(L::rendererKind(2), L::LightNode::kSpot);
    EXPECT_EQ(L::rendererKind(3), L::LightNode::kPoint);
    EXPECT_EQ(L::rendererKind(4), L::LightNode::kAmbient);
    // Type bytes outside 1 to 4 have no renderer kind and give -1, which callers must treat as no
    // light.
    EXPECT_EQ(L::rendererKind(0), -1);
    EXPECT_EQ(L::rendererKind(5), -1);
}

TEST(LightControl, SpotRangeAndDecayFloors) {
    L::LightNode light;
    L::setupLight(light, 2, 0);
    const Matrix44 source = at(1, 2, 3), target = at(1, 2, 13);
    // A range of 0 and a decay of 1 lie below the floors, so the light ends up with 0.001 and 2.
    const Vector range(0, 0, 0, 0), decay(1, 0, 0, 0), inner(0.2f, 0, 0, 0), outer(0.4f, 0, 0, 0);
    L::LightInput input;
    input.type = 2;
    // The fourth colour component is the intensity: 3 moves to light.intensity, and the light's
    // own colour gets 1 in its place.
    input.colour = Vector(0.5f, 0.25f, 1.0f, 3.0f);
    input.source = &source;
    input.target = &target;
    input.range = &range;
    input.decay = &decay;
    input.inner = &inner;
    input.outer = &outer;
    L::applyLight(light, input);
    EXPECT_FLOAT_EQ(light.range, 0.001f);
    EXPECT_FLOAT_EQ(light.drValue, 2.0f);
    EXPECT_FLOAT_EQ(light.coneAngle, 0.2f);
    EXPECT_FLOAT_EQ(light.penumbraAngle, 0.4f);
    EXPECT_FLOAT_EQ(light.intensity, 3.0f);
    EXPECT_FLOAT_EQ(light.colour[3], 1.0f);
    EXPECT_FLOAT_EQ(light.GetPosition().z, 3.0f);
    // The target is 10 units further along z than the source, so the normalised direction is (0,
    // 0, 1).
    EXPECT_NEAR(light.GetDirection().z, 1.0f, 1e-6f);

    // Values above the floors pass through unchanged.
    const Vector wide(8, 0, 0, 0), steep(5, 0, 0, 0);
    input.range = &wide;
    input.decay = &steep;
    input.type = 3;  // point: no direction, the values kept
    L::applyLight(light, input);
    EXPECT_FLOAT_EQ(light.range, 8.0f);
    EXPECT_FLOAT_EQ(light.drValue, 5.0f);
}

TEST(LightControl, SwitchedOffLightIsRegisteredButOff) {
    Varn::Kiva::Engine::Dw::Renderer::LightManager manager;
    L::LightNode light;
    L::setupLight(light, 3, 0x08 | 0x02);
    EXPECT_EQ(light.enabled, 0);
    EXPECT_EQ(light.kind, L::LightNode::kPoint);
    // The low three mask bits start as 111 and lose bit 1, leaving 101.
    EXPECT_EQ(light.lightSetMask & 0x07, 0x05);  // group 1 dropped
    EXPECT_FALSE(L::registerLight(&light));       // no manager yet
    // The manager must be set before a light can be registered. It is a local of this test, so the
    // shared pointer is cleared again before the manager goes out of scope.
    L::setEffectLightManager(&manager);
    EXPECT_TRUE(L::registerLight(&light));
    EXPECT_TRUE(L::unregisterLight(&light));
    L::setEffectLightManager(nullptr);
    manager.Shutdown();  // stops the program if a light stayed registered
}

TEST(LightControl, UnknownTypeIsNeverUpdated) {
    L::LightNode light;
    L::setupLight(light, 9, 0);
    const Matrix44 source = at(5, 5, 5);
    L::LightInput input;
    input.type = 9;
    input.source = &source;
    L::applyLight(light, input);
    // Type 9 maps to no kind, so the light keeps its default kind and the source at (5, 5, 5)
    // never reaches its position.
    EXPECT_EQ(light.kind, L::LightNode::kDirectional);
    EXPECT_FLOAT_EQ(light.GetPosition().x, 0.0f);
}

// Stands in for the sound services and records what is played. Number 0 yields an empty name, as a
// sheet row without a sound would, and other numbers yield one fixed name. The two vectors grow
// together, so an index means the same play in both.
class Sounds final : public T::TriggerSoundServices {
public:
    std::vector<std::string> played;
    std::vector<Vector> where;
    void soundName(std::uint8_t n, char* out, std::uint32_t size) override {
        std::snprintf(out, size, "%s", n == 0 ? "" : "se_spark");
    }
    void play3d(const char* name, const Vector& position) override {
        played.push_back(name);
        where.push_back(position);
    }
};

TEST(TriggerSoundControl, PlaysOncePerConstruction) {
    Sounds sounds;
    // A non-zero start value shows that construct sets the byte itself and does not rely on
    // cleared memory.
    std::uint8_t work = 0xff;
    ASSERT_TRUE(T::construct(work, 2));
    const Matrix44 unit = at(1, 2, 3);
    T::TriggerInput input;
    input.state = T::kStatePlay;
    input.sound = 7;
    input.unit = &unit;
    EXPECT_TRUE(T::calc(work, input, &sounds));
    // The result of calc tells whether a sound was started in this call, so repeated calls with
    // the same work byte return false.
    for (int loop = 0; loop < 3; ++loop) EXPECT_FALSE(T::calc(work, input, &sounds));  // the unit loops
    ASSERT_EQ(sounds.played.size(), 1u);
    EXPECT_EQ(sounds.played[0], "se_spark");
    EXPECT_FLOAT_EQ(sounds.where[0].y, 2.0f);
    ASSERT_TRUE(T::construct(work, 2));  // made anew: plays again
    EXPECT_TRUE(T::calc(work, input, &sounds));
    EXPECT_EQ(sounds.played.size(), 2u);
}

TEST(TriggerSoundControl, RefusalsAndSilences) {
    std::uint8_t work = 0;
    // Of the values tried here, construct accepts 2 and refuses 0 and 1.
    EXPECT_FALSE(T::construct(work, 1));
    EXPECT_FALSE(T::construct(work, 0));
    Sounds sounds;
    T::TriggerInput input;
    input.state = T::kStatePlay;
    input.sound = 0;  // the sheet names nothing
    ASSERT_TRUE(T::construct(work, 2));
    EXPECT_FALSE(T::calc(work, input, &sounds));
    input.sound = 3;
    input.state = 1;  // not the play state
    // The work byte is constructed again before each refusal, so that an earlier call cannot be
    // the reason why nothing plays.
    ASSERT_TRUE(T::construct(work, 2));
    EXPECT_FALSE(T::calc(work, input, &sounds));
    EXPECT_TRUE(sounds.played.empty());
    input.state = T::kStatePlay;
    ASSERT_TRUE(T::construct(work, 2));
    EXPECT_FALSE(T::calc(work, input, nullptr));
}

TEST(TriggerSoundControl, AimPointTurnsWithTheUnit) {
    // A quarter turn about y: local +x is world -z.
    const Matrix44 unit{{{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 1}}};
    T::TriggerInput input;
    // The direction has length 2 and is normalised before the distance applies: local (3, 0, 0)
    // turns to (0, 0, -3), and the unit's position (1, 0, 0) is added. Without normalising, z
    // would be -6.
    input.aimDirection = Vector(2, 0, 0, 0);
    input.aimDistance = 3.0f;
    input.unit = &unit;
    const Vector aim = T::aimPoint(input);
    EXPECT_FLOAT_EQ(aim.x, 1.0f);
    EXPECT_FLOAT_EQ(aim.z, -3.0f);
}

}  // namespace

namespace {

TEST(TriggerSoundControl, RowAndSlotsWithoutData) {
    using namespace vireo::effect::KaxControl::Controls;
    const ControlModule* m = findGameModule("TriggerSound");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->version.version, 8);
    EXPECT_EQ(m->version.bytes[1], 2);
    EXPECT_EQ(m->staticLinkCount, 2u);
    EXPECT_EQ(m->flags, 0x413u);
    EXPECT_EQ(m->baseName, nullptr);
    // The zeroed work has no parameter block. Constructing fails, yet the calc slot still answers
    // true, so its result does not tell whether a sound played.
    T::TriggerWork work{};
    EXPECT_FALSE(T::constructSlot(&work));  // no parameter block: byte 5 is not 2
    EXPECT_TRUE(T::calcSlot(&work, 5000));  // and nothing to play
}

}  // namespace
