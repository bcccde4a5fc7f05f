// The wind parameter's update: the turn from +z onto the direction, the turned channel axes,
// the powers, and what is kept without a power set or a usable direction.
#include <Kiva/Engine/Dw/Animation/Curve.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/DrawEnvRuntime.h>
#include <Kiva/Engine/Dw/Renderer/WindParameter.h>
#include <Kiva/Engine/Dw/Renderer/WindPowerSet.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <gtest/gtest.h>

namespace {

namespace A = ::Varn::Kiva::Engine::Dw::Animation;
namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
using ::Varn::Kiva::Engine::Math::Vector;

// Strength = scale x the set's time, so the powers show the phase.
class RampCurve final : public A::ICurve {
public:
    explicit RampCurve(float scale) : ICurve("ramp"), scale_(scale) {}
    const char* GetName() const override { return name_; }
    int GetKind() const override { return 0; }
    float Evaluate(float time) const override { return scale_ * time; }
    void Rebind(const char*, const unsigned char*&, const unsigned char*) override {}

private:
    float scale_;
};

void ExpectVector(const Vector& v, float x, float y, float z, float w, float tolerance = 1e-4f) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
    EXPECT_NEAR(v.w, w, tolerance);
}

struct Wind {
    Wind() {
        set = new (::Varn::Kiva::Engine::Memory::MakeTag("Test")) R::MultiCurvePowerSet(0, 1000.0f);
        set->SetCurve(0, &c0);
        set->SetCurve(1, &c1);
        set->SetCurve(2, &c2);
        set->SetDirection(0, Vector(0, 0, 1, 0));
        set->SetDirection(1, Vector(1, 0, 0, 0));
        set->SetDirection(2, Vector(0, 1, 0, 0));
        wind.AddPowerSet(set);
    }
    RampCurve c0{1.0f}, c1{2.0f}, c2{3.0f};
    R::MultiCurvePowerSet* set;
    R::WindParameter wind;
};

TEST(WindParameter, DirectionsTurnTheAxesFromPlusZ) {
    const float h = 0.70710678f;
    const struct {
        Vector direction;
        Vector q;
        Vector axes[3];  // the channel directions (0,0,1), (1,0,0), (0,1,0) turned
    } cases[] = {
        {Vector(0, 0, 1, 0), Vector(0, 0, 0, 1), {Vector(0, 0, 1, 0), Vector(1, 0, 0, 0), Vector(0, 1, 0, 0)}},
        {Vector(1, 0, 0, 0), Vector(0, h, 0, h), {Vector(1, 0, 0, 0), Vector(0, 0, -1, 0), Vector(0, 1, 0, 0)}},
        {Vector(0, 2, 0, 0), Vector(-h, 0, 0, h), {Vector(0, 1, 0, 0), Vector(1, 0, 0, 0), Vector(0, 0, -1, 0)}},
        {Vector(0, 1, 0, 7), Vector(-h, 0, 0, h), {Vector(0, 1, 0, 0), Vector(1, 0, 0, 0), Vector(0, 0, -1, 0)}},
        // Along -z: the half turn about y.
        {Vector(0, 0, -3, 0), Vector(0, 1, 0, 0), {Vector(0, 0, -1, 0), Vector(-1, 0, 0, 0), Vector(0, 1, 0, 0)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.direction.x << "," << c.direction.y << "," << c.direction.z);
        Wind w;
        w.wind.SetDirection(c.direction);
        EXPECT_EQ(w.wind.Update(0.0f), 0);
        ExpectVector(w.wind.GetOrientation(), c.q.x, c.q.y, c.q.z, c.q.w);
        for (int i = 0; i < 3; ++i) ExpectVector(w.wind.GetAxis(i), c.axes[i].x, c.axes[i].y, c.axes[i].z, 0.0f);
    }
}

TEST(WindParameter, StepsAdvanceThePhaseAndZeroRefreshes) {
    Wind w;
    // 300,000 ticks is 29.97003 frames of the set's clock.
    w.wind.Update(300000.0f);
    const float phase = w.set->GetTime();
    EXPECT_NEAR(phase, 29.97003f, 1e-3f);
    ExpectVector(w.wind.GetPowers(), phase, 2 * phase, 3 * phase, 0.0f, 1e-3f);
    // A fractional step is kept, not truncated.
    w.wind.Update(0.5f * 10010.0f);
    EXPECT_NEAR(w.set->GetTime(), phase + 0.5f, 1e-3f);
    // Step 0: the phase stays, the derived values follow a new direction.
    const float kept = w.set->GetTime();
    w.wind.SetDirection(Vector(1, 0, 0, 0));
    w.wind.Update(0.0f);
    EXPECT_EQ(w.set->GetTime(), kept);
    ExpectVector(w.wind.GetAxis(0), 1, 0, 0, 0);
}

TEST(WindParameter, WithoutAPowerSetOrADirectionTheDerivedValuesStay) {
    R::WindParameter bare;
    EXPECT_EQ(bare.GetPowerSetCount(), 0u);
    EXPECT_EQ(bare.Update(300000.0f), 0);
    ExpectVector(bare.GetOrientation(), 0, 0, 0, 0, 0.0f);
    ExpectVector(bare.GetPowers(), 0, 0, 0, 0, 0.0f);
    ExpectVector(bare.GetDirection(), 0, 0, 1, 0, 0.0f);

    Wind w;
    w.wind.SetDirection(Vector(1, 0, 0, 0));
    w.wind.Update(300000.0f);
    const Vector q = w.wind.GetOrientation(), axis = w.wind.GetAxis(1), powers = w.wind.GetPowers();
    // A zero direction has no turn: the set still advances, the derived values stay.
    w.wind.SetDirection(Vector(0, 0, 0, 0));
    w.wind.Update(300000.0f);
    EXPECT_NEAR(w.set->GetTime(), 2 * 29.97003f, 1e-3f);
    ExpectVector(w.wind.GetOrientation(), q.x, q.y, q.z, q.w, 0.0f);
    ExpectVector(w.wind.GetAxis(1), axis.x, axis.y, axis.z, axis.w, 0.0f);
    ExpectVector(w.wind.GetPowers(), powers.x, powers.y, powers.z, powers.w, 0.0f);
}

TEST(WindParameter, ASecondPowerSetIsDeletedAtOnce) {
    Wind w;
    auto* second = new (::Varn::Kiva::Engine::Memory::MakeTag("Test")) R::MultiCurvePowerSet(1, 10.0f);
    w.wind.AddPowerSet(second);  // deleted: AddressSanitizer would see a leak otherwise
    ASSERT_EQ(w.wind.GetPowerSetCount(), 1u);
    EXPECT_EQ(w.wind.GetPowerSet(0), w.set);
}

// The draw environment's record is the wind's per-frame holder: frame steps scaled by the
// draw context's time scale, fractions kept.
TEST(DrawEnvRuntime, UpdatesItsWindByTheScaledFrameStep) {
    R::DrawEnvRuntime runtime;
    EXPECT_EQ(runtime.id, 0u);
    EXPECT_EQ(runtime.lights, nullptr);
    EXPECT_EQ(runtime.flags, 0);
    RampCurve c0{1.0f};
    auto* set = new (::Varn::Kiva::Engine::Memory::MakeTag("Test")) R::MultiCurvePowerSet(0, 1000.0f);
    set->SetCurve(0, &c0);
    set->SetDirection(0, Vector(0, 0, 1, 0));
    runtime.wind.AddPowerSet(set);
    runtime.wind.SetDirection(Vector(1, 0, 0, 0));

    const std::int32_t second = 300000, odd = 3;
    ASSERT_EQ(R::GetDrawContext(), nullptr);
    runtime.UpdateRuntimeWind(&second);  // no context: scale 1
    EXPECT_NEAR(set->GetTime(), 29.97003f, 1e-3f);
    ExpectVector(runtime.wind.GetAxis(0), 1, 0, 0, 0);
    {
        R::DrawContext context;
        context.timeScale = 0.5f;
        runtime.UpdateRuntimeWind(&second);
        EXPECT_NEAR(set->GetTime(), 1.5f * 29.97003f, 1e-3f);
        // 3 ticks at half speed is 1.5 ticks: not truncated to 1.
        const float before = set->GetTime();
        runtime.UpdateRuntimeWind(&odd);
        EXPECT_NEAR(double(set->GetTime()) - before, 1.5 * 29.97003 / 300000.0, 2e-6);
        // Paused: the phase stays, a new direction still turns the axes.
        context.timeScale = 0.0f;
        const float paused = set->GetTime();
        runtime.wind.SetDirection(Vector(0, 1, 0, 0));
        runtime.UpdateRuntimeWind(&second);
        EXPECT_EQ(set->GetTime(), paused);
        ExpectVector(runtime.wind.GetAxis(0), 0, 1, 0, 0);
    }
    // A null step refreshes only.
    const float kept = set->GetTime();
    runtime.wind.SetDirection(Vector(0, 0, 1, 0));
    runtime.UpdateRuntimeWind(nullptr);
    EXPECT_EQ(set->GetTime(), kept);
    ExpectVector(runtime.wind.GetAxis(0), 0, 0, 1, 0);
    ExpectVector(runtime.wind.GetPowers(), kept, 0, 0, 0, 1e-4f);
}

}  // namespace
