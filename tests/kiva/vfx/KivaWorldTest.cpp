// The bridge world's time: the world clock's seconds as 32-bit ticks that wrap, and 0 for a
// world without a clock; the handle adapter it lends: handles that grow by one block to the
// size asked, up to their limit, over "GlobalSpace".
#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <Kiva/Engine/KivaVfx/Kax/KivaHandleAdapter.h>
#include <Kiva/Engine/KivaVfx/Kax/KivaWorld.h>
#include <Kiva/Engine/Memory/Space.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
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
    // Each world lends its own adapter; both over the one "GlobalSpace".
    auto* adapter = static_cast<Varn::Kiva::Engine::KivaVfx::Kax::KivaHandleAdapter*>(world.GetHandleAdapter());
    auto* other = static_cast<Varn::Kiva::Engine::KivaVfx::Kax::KivaHandleAdapter*>(none.GetHandleAdapter());
    ASSERT_NE(adapter, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(adapter, other);
    EXPECT_EQ(adapter->GetOwnHandle().GetSpace(), Varn::Kiva::Engine::Memory::GetGlobalSpace());
    EXPECT_EQ(other->GetOwnHandle().GetSpace(), adapter->GetOwnHandle().GetSpace());
}

TEST(KivaWorld, TheStopBitIsSetAndClearedAloneAndStartsClear) {
    KivaWorld world(nullptr);
    EXPECT_EQ(world.GetFlags(), 0u);
    EXPECT_FALSE(world.IsStopped());
    world.SetFlag(1u << 5, true);
    world.SetFlag(KivaWorld::kFlagStopped, true);
    EXPECT_TRUE(world.IsStopped());
    EXPECT_EQ(world.GetFlags(), (1u << 5) | 1u);
    world.SetFlag(KivaWorld::kFlagStopped, false);
    EXPECT_FALSE(world.IsStopped());
    EXPECT_EQ(world.GetFlags(), 1u << 5);
}

using Varn::Kiva::Engine::KivaVfx::Kax::KivaBlockHandle;
using Varn::Kiva::Engine::KivaVfx::Kax::KivaHandleAdapter;

TEST(KivaHandleAdapter, AHandleGrowsByOneBlockToTheSizeAskedAndGivesBlocksBack) {
    KivaHandleAdapter adapter;
    KivaBlockHandle& own = adapter.GetOwnHandle();
    EXPECT_EQ(adapter.GetSize(&own), 0u);
    EXPECT_EQ(adapter.GetLimit(&own), 2147483647u);
    EXPECT_EQ(own.GetAlignment(), 16u);
    EXPECT_EQ(own.GetUserWord(), 0u);
    EXPECT_EQ(own.GetBlockCount(), 0u);
    void* first = adapter.Allocate(100, 16);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % 16, 0u);
    std::memset(first, 0xab, 100);
    EXPECT_EQ(adapter.GetSize(&own), 100u);
    // The size is the new total: 250 adds one block of 150, aligned as asked.
    void* second = adapter.Allocate(250, 64);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(second) % 64, 0u);
    std::memset(second, 0xcd, 150);
    EXPECT_EQ(adapter.GetSize(&own), 250u);
    EXPECT_EQ(own.GetBlockCount(), 2u);
    // Not above the current size: nothing to grow.
    EXPECT_EQ(adapter.Allocate(250, 16), nullptr);
    EXPECT_EQ(own.GetBlockCount(), 2u);
    adapter.Free(&own, first);
    EXPECT_EQ(adapter.GetSize(&own), 150u);
    adapter.Free(&own, first);  // no longer a block of the handle
    adapter.Free(nullptr, second);
    adapter.Free(&own, nullptr);
    EXPECT_EQ(adapter.GetSize(&own), 150u);
    EXPECT_EQ(adapter.GetSize(nullptr), 0u);
    // A handle of the host's own with a small limit: never past it, even where the sum of the
    // size and the growth would wrap.
    auto* small = new KivaBlockHandle(Varn::Kiva::Engine::Memory::GetGlobalSpace(), 64, 16, 7);
    EXPECT_NE(adapter.AllocateOnHandle(small, 40, 16), nullptr);
    EXPECT_EQ(adapter.AllocateOnHandle(small, 65, 16), nullptr);
    EXPECT_EQ(adapter.AllocateOnHandle(small, 0xffffffffu, 16), nullptr);
    EXPECT_NE(adapter.AllocateOnHandle(small, 64, 16), nullptr);
    EXPECT_EQ(adapter.GetSize(small), 64u);
    EXPECT_EQ(adapter.GetLimit(small), 64u);
    adapter.DestroyHandle(small);  // its blocks go back with it
    adapter.DestroyHandle(nullptr);
}

TEST(KivaHandleAdapterDeathTest, ANullHandleOrASizeOfZeroStops) {
    KivaHandleAdapter adapter;
    EXPECT_DEATH(adapter.AllocateOnHandle(nullptr, 16, 16), "KivaHandleAdapter");
    EXPECT_DEATH(adapter.Allocate(0, 16), "KivaHandleAdapter");
}

}  // namespace
