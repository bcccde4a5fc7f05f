// Wind power sets: the looping frame clock, channels without curves, and sets made from a
// motion's targets by channel name.
#include <Kiva/Engine/Dw/Animation/AnimationResourceNode.h>
#include <Kiva/Engine/Dw/Animation/Curve.h>
#include <Kiva/Engine/Dw/Animation/MotionCurveContainer.h>
#include <Kiva/Engine/Dw/Renderer/WindPowerSet.h>
#include <Kiva/Engine/Memory/Alternative/Handle.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/TagStatistics.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <writers/MotionWriter.h>

namespace {

namespace A = ::Varn::Kiva::Engine::Dw::Animation;
namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
using motiontest::Channel;
using motiontest::Motion;
using motiontest::Target;

TEST(WindPowerSet, AdvanceRunsTheFrameClockModuloThePeriod) {
    const struct {
        float period;
        std::int64_t ticks;
        int steps;
        float expected;
    } cases[] = {{100, 300000, 1, 29.97003f}, {10, 400000, 1, 9.96004f}, {10, 100000, 4, 9.96004f},
                 {0, 300000, 1, 0.0f}, {-5, 300000, 1, 0.0f}, {100, -300000, 1, -29.97003f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.period);
        R::MultiCurvePowerSet set(0, c.period);
        for (int i = 0; i < c.steps; ++i) set.Advance(c.ticks);
        EXPECT_NEAR(set.GetTime(), c.expected, 2e-5f);
    }
}

// The channels are 0 to 2, so the loop from -1 to 3 also asks for one index past each end. Those
// must answer like a channel that was not set, without reading outside the three entries.
TEST(WindPowerSet, ChannelsWithoutCurvesHaveNoStrengthAndPointUp) {
    R::MultiCurvePowerSet set(7, 30);
    for (int c = -1; c <= 3; ++c) {
        EXPECT_EQ(set.GetStrength(c), 0.0f);
        const auto d = set.GetDirection(c);
        EXPECT_EQ(d.x, 0.0f);
        EXPECT_EQ(d.y, 0.0f);
        EXPECT_EQ(d.z, 1.0f);
        EXPECT_EQ(d.w, 0.0f);
    }
    EXPECT_EQ(set.GetKind(), 7);
}

// A renderer space with the statistics hooks, as the program's tracked spaces have them.
TEST(WindPowerSet, ItsVectorsAreCountedUnderTheEngineAllocatorLabel) {
    namespace Mem = ::Varn::Kiva::Engine::Memory;
    Mem::testing::ResetTagStatistics();
    constexpr std::size_t kSize = 64 * 1024;
    std::vector<unsigned char> memory(kSize + 16);
    // The space is laid out inside the vector's storage, so the vector has to outlive it;
    // DestroySpace at the end runs while the vector is still in scope.
    Mem::Space* space = Mem::CreateSpace(Mem::kComplexLink, kSize, memory.data(), "WindTest");
    ASSERT_NE(space, nullptr);
    space->SetHooks(Mem::TagStatistics::OnAllocate, Mem::TagStatistics::OnFree, Mem::TagStatistics::OnResize);
    Mem::TagStatistics::SetDefaultSpaceTracked(true);
    Mem::Space* previous = R::MemorySpace();
    R::MemorySpace(space);
    {
        // The inner block returns the storage of both objects before the second snapshot is taken
        // and before the space is destroyed.
        R::MultiCurvePowerSet set(0, 30);
        R::WindPowerSetList list(4, nullptr);
        Mem::TagStatistics::TakeSnapshot();
        bool listed = false;
        for (std::uint32_t i = 0; i < Mem::TagStatistics::GetSnapshotCount(); ++i) {
            const Mem::TagStatisticsEntry& e = Mem::TagStatistics::GetSnapshotEntry(i);
            if (std::string(e.label) != "Kiva.Engine.Allocator") continue;
            listed = true;
            EXPECT_EQ(3u, e.liveBlocks);  // the set's curves and directions, and the list
            // With 8-byte pointers and vectors of four floats the bound is 3 * 8 + 3 * 16 + 4 * 8
            // = 104 bytes. It is a minimum, so rounding by the allocator does not fail the test.
            EXPECT_GE(e.bytes, 3 * sizeof(void*) + 3 * sizeof(::Varn::Kiva::Engine::Math::Vector) + 4 * sizeof(void*));
        }
        EXPECT_TRUE(listed);
    }
    Mem::TagStatistics::TakeSnapshot();
    for (std::uint32_t i = 0; i < Mem::TagStatistics::GetSnapshotCount(); ++i) {
        const Mem::TagStatisticsEntry& e = Mem::TagStatistics::GetSnapshotEntry(i);
        // The label may have left the snapshot or may still be listed with no live blocks; both
        // pass.
        if (std::string(e.label) == "Kiva.Engine.Allocator") {
            EXPECT_EQ(0u, e.liveBlocks);
        }
    }
    // The earlier space goes back first, or later renderer allocations would be sent to a
    // destroyed space.
    R::MemorySpace(previous);
    Mem::TagStatistics::SetDefaultSpaceTracked(false);
    Mem::DestroySpace(space);
    Mem::testing::ResetTagStatistics();
}

// The code is the same for each channel made here, so the custom name is what tells them apart. A
// step is a frame and the value held from that frame on.
Channel Named(const char* name, std::vector<std::pair<float, float>> steps) {
    Channel c;
    c.code = 7, c.steps = std::move(steps), c.customName = name;
    return c;
}

// A container built on a caller's handle over the written bytes.
struct Built {
    // Members are initialised in the order they are declared, so bytes must stay above handle,
    // which takes its address. Destruction runs the other way: ref lets go of the node while the
    // factory, the handle and the bytes still exist.
    explicit Built(const Motion& m)
        : bytes(motiontest::WriteMotion(m).bytes), handle(bytes.data(), std::uint32_t(bytes.size()), 128) {
        node = factory.CreateOnHandle(&A::kTypeMotion, "wind", &handle, nullptr);
        ref = node;
    }
    A::MotionCurveContainer& Container() { return *node->GetContainer(); }
    std::vector<std::uint8_t> bytes;
    Alt::Handle handle;
    A::AnimationResourceNodeFactory factory;
    A::AnimationResourceNode* node;
    Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr<A::AnimationResourceNode> ref;
};

// Owns the raw pointers that CreateWindPowerSetsFromMotion puts in the list. A null entry is
// harmless, as deleting null does nothing.
struct Sets {
    ~Sets() {
        for (auto* s : list) delete s;
    }
    R::WindPowerSetList list;
};

TEST(WindPowerSet, MotionTargetsBecomeSetsByChannelName) {
    Motion m;
    m.endFrame = 90;
    Target t;
    t.name = "wind0";
    t.channels = {Named("wavingPowerR", {{0, 0.5f}, {10, 2}}), Named("wavingDirRX", {{0, 3}}),
                  Named("wavingDirRY", {{0, 4}}), Named("unrelated", {{0, 9}}), Named("wavingPowerB", {{0, 7}})};
    Target still;
    still.name = "wind1";
    still.channels = {Named("wavingPowerG", {{0, 1}})};
    m.targets = {t, still};
    Built built(m);
    // Declared after built, so the sets are deleted while the motion they were made from still
    // exists.
    Sets sets;
    sets.list.push_back(nullptr);  // emptied first
    R::CreateWindPowerSetsFromMotion(sets.list, built.Container());
    ASSERT_EQ(sets.list.size(), 2u);
    R::MultiCurvePowerSet& first = *sets.list[0];
    // For a set made from a motion the kind carries the address of the target's name, not a small
    // number as in the sets built by hand.
    EXPECT_STREQ(reinterpret_cast<const char*>(first.GetKind()), "wind0");
    EXPECT_EQ(first.GetLoopPeriod(), 90.0f);
    EXPECT_EQ(first.GetStrength(0), 0.5f);
    EXPECT_EQ(first.GetStrength(1), 0.0f);
    EXPECT_EQ(first.GetStrength(2), 7.0f);
    const auto d = first.GetDirection(0);
    // The X and Y curves give (3, 4) and there is no Z curve, so the vector (3, 4, 0) of length 5
    // is normalised to (0.6, 0.8, 0).
    EXPECT_NEAR(d.x, 0.6f, 1e-6f);
    EXPECT_NEAR(d.y, 0.8f, 1e-6f);
    EXPECT_EQ(d.z, 0.0f);
    EXPECT_EQ(d.w, 0.0f);
    // The strength curve stays live: at frame 10 it reads its second key.
    first.Advance(std::int64_t(10 / R::WindPowerSet::kFramesPerSecond * R::WindPowerSet::kTicksPerSecond) + 1);
    // Ten frames are 100,100 ticks. The extra tick makes up for the cast cutting off a fraction,
    // which could leave the clock just before frame 10, where the curve still holds 0.5.
    EXPECT_EQ(first.GetStrength(0), 2.0f);
    // No "wavingDir" curves: three zero directions.
    for (int c = 0; c < 3; ++c) {
        // A set built by hand reads (0, 0, 1, 0) here, so the conversion must have overwritten
        // that default.
        const auto z = sets.list[1]->GetDirection(c);
        EXPECT_EQ(z.x, 0.0f);
        EXPECT_EQ(z.y, 0.0f);
        EXPECT_EQ(z.z, 0.0f);
    }
    EXPECT_EQ(sets.list[1]->GetStrength(1), 1.0f);
}

// The targets are written with their tracks interleaved. The sets must come out by track in the
// motion's track order, and within a track in the order the targets were added.
TEST(WindPowerSet, TwoTracksOfTwoTargetsGiveFourSetsInOrder) {
    Motion m;
    m.tracks = {"A", "B"};
    for (const char* spec : {"B:b0", "A:a0", "B:b1", "A:a1"}) {
        Target t;
        // The first character of the spec is the track and the text after the colon is the name:
        // "B:b0" gives type "B" and name "b0".
        t.type = std::string(spec, 1);
        t.name = spec + 2;
        t.channels = {Named("wavingPowerR", {{0, 1}})};
        m.targets.push_back(t);
    }
    Built built(m);
    Sets sets;
    R::CreateWindPowerSetsFromMotion(sets.list, built.Container());
    ASSERT_EQ(sets.list.size(), 4u);
    const char* names[] = {"a0", "a1", "b0", "b1"};
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(reinterpret_cast<const char*>(sets.list[i]->GetKind()), names[i]);
}

}  // namespace
