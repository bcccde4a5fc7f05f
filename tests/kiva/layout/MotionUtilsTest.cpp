// Motion helpers over a drawable: play made on first use, loop and option values, frames and
// speed, the failure line, the queries, and the global-time frame.
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/Display/MotionUtils.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutWorld.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "DrawableDoubles.h"
#include "LayoutTestSupport.h"

namespace {

namespace Lay = laytest::Lay;
namespace MU = Lay::Display::MotionUtils;
namespace R = Varn::Kiva::Engine::Dw::SceneGraph::Resource;
using laytest::Fake;

// A clock that stands still, so the frame worked out from it can be compared exactly. GetTime
// hands out a pointer to the member, so the object must outlive its use by the world.
class FixedTime : public Lay::Layout::ILayoutWorldGlobalTime {
public:
    explicit FixedTime(std::uint32_t t) : t_(t) {}
    const std::uint32_t* GetTime() override { return &t_; }
    void Advance(const std::uint32_t*) override {}

private:
    std::uint32_t t_;
};

// Holds two motion resources and a drawable that records what is done to it. The tests read those
// records rather than a real model.
class MotionUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both nodes get the same type, so the tests tell them apart as resources of one kind. The
        // name "walk" also turns up in the expected failure line.
        walk_.SetResourceType(R::MakeTypeCode("bca"));
        walk_.SetName("walk");
        idle_.SetResourceType(R::MakeTypeCode("bca"));
        idle_.SetName("idle");
    }
    void TearDown() override {
        // Only the global time test starts the layout system, so there is often nothing to
        // terminate. The system goes first, while its memory settings are still in place; these
        // and the statistics are then reset for the next test.
        if (Lay::GetLayoutSystem() || Lay::GetLayoutWorld()) Lay::TerminateLayoutSystem(nullptr);
        Lay::SetLayoutMemoryBackingSpace(nullptr, false);
        Lay::SetLayoutMemoryRemainCheck(false);
        Lay::testing::ResetLayMemoryStatistics();
    }
    // The nodes are declared before the drawable and so are destroyed after it.
    R::ResourceNode walk_, idle_;
    laytest::RecordingDrawable drawable_;
};

TEST_F(MotionUtilsTest, PlayMakesTheMotionOnceAndSetsItsValuesFrameAndSpeed) {
    MU::PlayMotionInfo_ info;
    // A rate other than the expected 30, so the check below shows that the play wrote it.
    info.frameRate = 12.0f;
    MU::LayoutMotionParameters p;
    p.drawable = &drawable_;
    p.resource = &walk_;
    p.setLoop = 1;
    p.loopValue = 64;
    p.optionFlag = 1;
    p.option = 3;
    p.startFrame = 5.0f;
    Lay::Display::MotionHandle* motion = MU::PlayMotion(p, &info);
    ASSERT_NE(motion, nullptr);
    EXPECT_EQ(info.motion, motion);
    EXPECT_EQ(info.frameRate, 30.0f);
    // The loop value 64 is set first and the option value 3 after it; the comparison depends on
    // that order.
    EXPECT_EQ(Fake(motion)->layerFlags, (std::vector<std::uint32_t>{64, 3}));
    EXPECT_EQ(Fake(motion)->frame, 5.0f);
    EXPECT_TRUE(Fake(motion)->playing);
    EXPECT_EQ(drawable_.speeds, std::vector<float>{1.0f});

    // The second play finds the same motion; at its end it stands still on the last frame.
    p.setLoop = 0;
    // loopValue and option keep their 64 and 3 here. With both flags off the list must still hold
    // two entries, which shows that the flags decide and not the values.
    p.optionFlag = 0;
    p.atEnd = 1;
    EXPECT_EQ(MU::PlayMotion(p, nullptr), motion);
    EXPECT_EQ(drawable_.creations, 1);
    // startFrame is still 5, so atEnd takes precedence over it.
    EXPECT_EQ(Fake(motion)->frame, -1.0f);
    EXPECT_EQ(drawable_.speeds.back(), 0.0f);
    EXPECT_EQ(Fake(motion)->layerFlags.size(), 2u) << "no loop or option value without their flags";

    p.atEnd = 0;
    // A paused play goes to its start frame, 5, but with speed 0, unlike atEnd, which ignores the
    // start frame.
    p.pause = 1;
    MU::PlayMotion(p, nullptr);
    EXPECT_EQ(drawable_.speeds.back(), 0.0f);
    EXPECT_EQ(Fake(motion)->frame, 5.0f);
}

TEST_F(MotionUtilsTest, AMotionThatCannotBeMadeIsLoggedWithItsName) {
    drawable_.failCreation = true;
    memtest::LogCapture log;
    EXPECT_EQ(MU::PlayMotionSimple(&drawable_, &walk_, true, nullptr, 64), nullptr);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].first, 2);
    EXPECT_EQ(log.Lines()[0].second, "[Lay][MotionUtils:PlayMotion]Error: Motion生成に失敗(walk)\n");

    // A missing drawable or resource gives null without a log line and without a try at making a
    // motion. The one creation counted at the end is the refused one above.
    log.Clear();
    EXPECT_EQ(MU::PlayMotionSimple(nullptr, &walk_, true, nullptr, 64), nullptr);
    EXPECT_EQ(MU::PlayMotionSimple(&drawable_, nullptr, true, nullptr, 64), nullptr);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(drawable_.creations, 1);
}

TEST_F(MotionUtilsTest, QueriesStopAndRemoveActOnlyOnTheResourcesMotion) {
    EXPECT_FALSE(MU::IsPlayingMotion(&drawable_, &walk_));
    EXPECT_FALSE(MU::StopMotion(&drawable_, &walk_));
    EXPECT_FALSE(MU::RemoveMotion(&drawable_, &walk_));
    ASSERT_NE(MU::PlayMotionSimple(&drawable_, &walk_, true, nullptr, 64), nullptr);
    EXPECT_TRUE(MU::IsPlayingMotion(&drawable_, &walk_));
    EXPECT_FALSE(MU::IsPlayingMotion(&drawable_, &idle_));
    // Stopping keeps the motion on the drawable, so the removal after it still finds something and
    // returns true. A second removal finds nothing and returns false.
    EXPECT_TRUE(MU::StopMotion(&drawable_, &walk_));
    EXPECT_FALSE(MU::IsPlayingMotion(&drawable_, &walk_));
    EXPECT_TRUE(MU::RemoveMotion(&drawable_, &walk_));
    EXPECT_TRUE(drawable_.handles.empty());
    EXPECT_FALSE(MU::RemoveMotion(&drawable_, &walk_));
    MU::UpdateModelMotion(&drawable_);
    MU::UpdateModelMotion(nullptr);
    // Of the two updates only the one with a drawable counts; the null one is ignored.
    EXPECT_EQ(drawable_.motionUpdates, 1);
}

TEST_F(MotionUtilsTest, GlobalTimeSetsTheFrameAtTheInfosRate) {
    memtest::LogCapture quiet;
    ASSERT_EQ(Lay::InitializeLayoutSystem(nullptr, nullptr), 0);
    // At the rate of 30 that the play writes into info, time 300000 must give frame 30, so 300000
    // units stand for one second.
    FixedTime time(300000);
    Lay::GetLayoutWorld()->SetGlobalTime(&time, false);
    MU::PlayMotionInfo_ info;
    ASSERT_NE(MU::PlayMotionSimple(&drawable_, &walk_, true, &info, 64), nullptr);
    MU::SyncMotionToGlobalTime(&drawable_, &info, nullptr);
    EXPECT_EQ(Fake(info.motion)->frame, 30.0f);

    const std::int32_t offset = 2;  // two frames later
    // The offset is in frames and is added to the frame from the time: 30 + 2 = 32.
    MU::SyncMotionToGlobalTime(&drawable_, &info, &offset);
    EXPECT_EQ(Fake(info.motion)->frame, 32.0f);

    info.frameRate = 0.0f;  // no shift can be computed; the frame is 0 at rate 0
    MU::SyncMotionToGlobalTime(&drawable_, &info, &offset);
    EXPECT_EQ(Fake(info.motion)->frame, 0.0f);
    // The clock is a local object, so the world must let go of it before the test returns.
    // TearDown terminates the world only after that.
    Lay::GetLayoutWorld()->SetGlobalTime(nullptr, false);
}

}  // namespace
