// The motion-track block of a swept clip, written from its text description, cut short and
// damaged; the ring of swept segments for the debug drawing; the track fuzz entry.
#include <app/common/battle/damage/BattleDamageSourceSweep.h>
#include <gtest/gtest.h>

#include "../../db/DbSheetFixture.h"
#include "../MotionTrackWriter.h"

// The fuzz entry has C linkage, so the test declares it itself and calls it as an ordinary
// function, with no fuzzing engine driving it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace vireo::battle::test {
namespace {

using Varn::Kiva::Engine::Math::Vector;

class SweepTest : public db::test::DbSheetTest {
protected:
    // Parses the text fixture again on each call, so a test owns the bytes it gets and may damage
    // them without touching another test.
    std::vector<std::uint8_t> swing() { return writeMotionTrack(parseMotionTrack(VIREO_SWEEP_FIXTURES "/swing.track.txt")); }
};

void expectPoint(const Vector& v, float x, float y, float z) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

TEST_F(SweepTest, TrackReadsEveryFieldJointMajor) {
    const std::vector<std::uint8_t> block = swing();
    // With 3 frames and 2 joints the sum fits a 68-byte header, 2 radii of 4 bytes, 3 root points
    // of 12 bytes and 2 * 3 joint points of 12 bytes.
    ASSERT_EQ(block.size(), 68u + 8 + 36 + 72);
    SweepMotionTrack t;
    ASSERT_TRUE(t.read(block.data(), block.size()));
    EXPECT_EQ(t.frameCount(), 3);
    EXPECT_EQ(t.jointCount(), 2);
    EXPECT_FLOAT_EQ(t.rootRadius(), 0.5f);
    EXPECT_FLOAT_EQ(t.jointRadius(1), 0.125f);
    expectPoint(t.rootPoint(2), 0, 2, 0);
    // Joint 0, frame 1 is point 1 when stored joint by joint but point 2 when stored frame by
    // frame, so this reading can tell the layouts apart; the last point, (1, 2), has index 5
    // either way.
    expectPoint(t.jointPoint(0, 1), 1, 1, 0);
    expectPoint(t.jointPoint(1, 2), 2, 2, 5);
    // Outside the ranges: zero.
    expectPoint(t.rootPoint(3), 0, 0, 0);
    expectPoint(t.jointPoint(2, 0), 0, 0, 0);
    expectPoint(t.jointPoint(0, -1), 0, 0, 0);
    EXPECT_EQ(t.jointRadius(-1), 0.0f);
}

TEST_F(SweepTest, ShortOrDamagedBlocksAreReportedAndEmpty) {
    const std::vector<std::uint8_t> good = swing();
    struct Case {
        const char* what;
        std::size_t size;
        // The marker is -2 because -1 is itself one of the damaged counts written below.
        std::int64_t frames, joints;  // -2: as written
    };
    // 2^30 joints times 4 bytes is 2^32, which becomes 0 in 32-bit arithmetic, so the size check
    // has to be made in wider numbers to refuse that block.
    const Case cases[] = {
        {"header cut", 60, -2, -2},
        {"one byte short", good.size() - 1, -2, -2},
        {"negative joints", good.size(), -2, -1},
        {"negative frames", good.size(), -1, -2},
        {"2^30 joints", good.size(), -2, std::int64_t(1) << 30},
        {"huge frames and joints", good.size(), 0x7fffffff, 0x7fffffff},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<std::uint8_t> block = good;
        // The counts are patched while the block still has its full length; the cut to 60 bytes
        // then ends right before the frame count.
        if (k.frames != -2) putWord(block, 60, std::uint32_t(k.frames));
        if (k.joints != -2) putWord(block, 64, std::uint32_t(k.joints));
        block.resize(k.size);
        SweepMotionTrack t;
        captureReports();
        EXPECT_FALSE(t.read(block.data(), block.size()));
        EXPECT_NE(reports().find("motion track"), std::string::npos);
        EXPECT_EQ(t.frameCount(), 0);
        EXPECT_EQ(t.jointCount(), 0);
        expectPoint(t.rootPoint(0), 0, 0, 0);
    }
}

TEST_F(SweepTest, DebugRingHoldsSixtyFourPendingSegments) {
    // The ring is not part of the fixture, so it is drained before counting, and again at the end
    // so that nothing stays pending for a later test.
    sweepDebugDrawHook();
    ASSERT_EQ(pendingSweepDebugLines(), 0);
    for (int i = 0; i < 65; ++i)
        addSweepDebugLine(Vector(0, 0, 0, 1), Vector(0, float(i % 2), 0, 1), 0.1f, i % 3 == 0);
    EXPECT_EQ(pendingSweepDebugLines(), 64);  // the 65th is dropped
    sweepDebugDrawHook();
    EXPECT_EQ(pendingSweepDebugLines(), 0);
    addSweepDebugLine(Vector(0, 0, 0, 1), Vector(1, 0, 0, 1), 0.1f, false);
    EXPECT_EQ(pendingSweepDebugLines(), 1);
    sweepDebugDrawHook();
}

TEST_F(SweepTest, TrackFuzzEntryOverTheFixtureAndCorruptions) {
    const std::vector<std::uint8_t> good = swing();
    for (std::size_t n = 0; n <= good.size(); ++n) LLVMFuzzerTestOneInput(good.data(), n);
    // Flipping with 0xa5 changes whatever byte is there; the walk starts just before the counts at
    // 60 and 64 and runs through the radii and points.
    for (std::size_t at = 56; at < good.size(); ++at) {
        std::vector<std::uint8_t> damaged = good;
        damaged[at] ^= 0xa5;
        LLVMFuzzerTestOneInput(damaged.data(), damaged.size());
    }
    // The fuzz entry's result is not looked at: the test passes when no call crashes.
    SUCCEED();
}

}  // namespace
}  // namespace vireo::battle::test
