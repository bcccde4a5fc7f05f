// The bridge world's time: the world clock's seconds as 32-bit ticks that wrap, and 0 for a
// world without a clock.
#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <Kiva/Engine/KivaVfx/Kax/KivaWorld.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

namespace CS = Varn::Kiva::Engine::Common::ISceneObject;
using Varn::Kiva::Engine::KivaVfx::Kax::KivaWorld;

class ClockWorld final : public CS::IWorld, public CS::IWorldClock {
public:
    double seconds = 0.0;
    bool hasClock = true;
    double GetTimeInSeconds() const override { return seconds; }
    CS::IWorldClock* GetWorldClock() override { return hasClock ? this : nullptr; }
    CS::IActorContainer* GetActorContainer() override { return nullptr; }
    CS::IResourceSceneGraph* GetResourceSceneGraph() override { return nullptr; }
    CS::ICameraContainer* GetCameraContainer() override { return nullptr; }
    CS::IApplicationConfiguration* GetConfiguration() override { return nullptr; }
    CS::IPhysicsSystem* GetPhysicsSystem() override { return nullptr; }
    CS::IDrawManager* GetDrawManager() override { return nullptr; }
    CS::IDrawLayerManager* GetDrawLayerManager() override { return nullptr; }
    CS::IBGLayoutController* GetBGLayoutController() override { return nullptr; }
    std::int32_t Unused() override { return 0; }
    Varn::Kiva::Engine::Kinet::Controller::PhysicsHost* GetPhysicsHost() override { return nullptr; }
};

TEST(KivaWorld, SecondsBecomeTicksThatWrapInThirtyTwoBits) {
    struct Case {
        double seconds;
        std::int32_t ticks;
    } cases[] = {
        {0.0, 0},
        {1.5, 450000},
        {-1.5, -450000},
        {1.0 / 300000.0 * 2.9, 2},               // truncated, not rounded
        {7158.0, 2147400000},                    // the last whole second inside the signed range
        {7159.0, std::int32_t(-2147267296)},     // 2,147,700,000 wraps
        {10000.0, std::int32_t(-1294967296)},    // 3,000,000,000 wraps
        {14400.0, 25032704},                     // past one whole turn: 4,320,000,000 - 2^32
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(KivaWorld::SecondsToTicks(c.seconds), c.ticks) << c.seconds;
    // Far out of any integer range: still defined (UndefinedBehaviorSanitizer watches this).
    (void)KivaWorld::SecondsToTicks(1e300);
    (void)KivaWorld::SecondsToTicks(-1e300);
}

TEST(KivaWorld, TheTimeComesFromTheWorldClockAndIsZeroWithoutOne) {
    ClockWorld common;
    common.seconds = 1.5;
    KivaWorld world(&common);
    std::int32_t ticks = -1;
    world.GetTime(&ticks);
    EXPECT_EQ(ticks, 450000);
    common.hasClock = false;
    world.GetTime(&ticks);
    EXPECT_EQ(ticks, 0);
    KivaWorld none(nullptr);
    ticks = -1;
    none.GetTime(&ticks);
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(world.GetHandleAdapter(), nullptr);
}

}  // namespace
