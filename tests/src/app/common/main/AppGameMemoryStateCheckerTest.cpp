/*
 * Feeds signed byte amounts into the memory checker and reads back its current counts, peaks and
 * debug reports. Probes answer its questions about zones and map sets from globals that the tests
 * change between calls. Reports are counted in captured debug output that builds up during a test,
 * so a later count includes the reports made before it.
 */
#include <gtest/gtest.h>

#include <string>

#include <app/common/main/AppGameMemoryStateChecker.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>
#include <util/lib_sys/ThreadUtil.h>

using vireo::AppGameMemoryStateChecker;
using Checker = AppGameMemoryStateChecker;

namespace {

constexpr std::int32_t kMb = 1 << 20;
// The probe lambdas capture nothing, so their answers live in globals, and SetUp resets them so
// that no test inherits a zone or map set from another.
bool gZone100 = false;
bool gZonesHeld = false;
const char* gMapSet = nullptr;

class MemoryStateChecker : public ::testing::Test {
protected:
    void SetUp() override {
        vireo::ThreadUtil::initialize();
        vireo::initDebugLog();
        vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);  // reports print
        gZone100 = gZonesHeld = false;
        gMapSet = nullptr;
        Checker::Probes probes;
        probes.isCurrentZone100 = [] { return gZone100; };
        probes.hasCurrentZones = [] { return gZonesHeld; };
        probes.currentMapSetName = [] { return gMapSet; };
        checker_.setProbes(probes);
    }
    // Searches all output since the test began. An unchanged count therefore means that the calls
    // in between reported nothing new.
    std::size_t count(const std::string& needle) const {
        const std::string text = capture_.Text();
        std::size_t n = 0;
        for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
        return n;
    }
    plat::os::testing::DebugOutputCapture capture_;
    Checker checker_;
};

}  // namespace

TEST_F(MemoryStateChecker, AMainPeakAboveTheExpectedSizeIsReportedOncePerRise) {
    // 12 MB is above the expected 11.5 MB, so the first rise is reported at once.
    checker_.addMainMemory(Checker::kVfx, 12 * kMb);
    EXPECT_EQ(1u, count("  VFX [12.000000M / 11.500000M]"));
    checker_.addMainMemory(Checker::kVfx, -kMb);  // releases never report
    checker_.addMainMemory(Checker::kVfx, kMb);   // back to the peak, not above it
    EXPECT_EQ(1u, count("  VFX ["));
    checker_.addMainMemory(Checker::kVfx, kMb);
    EXPECT_EQ(1u, count("  VFX [13.000000M / 11.500000M]"));
    EXPECT_EQ(13 * kMb, checker_.getMainPeak(Checker::kVfx));
    // 13 MB minus 20 MB leaves -7 MB.
    checker_.addMainMemory(Checker::kVfx, -20 * kMb);  // counts are not clamped
    EXPECT_EQ(-7 * kMb, checker_.getMainCurrent(Checker::kVfx));
}

TEST_F(MemoryStateChecker, ZoneBoundCategoriesKeepTheirPeakOnlyInTheirZone) {
    // Outside zone 100 the bytes still count as current, but they neither raise the peak nor cause
    // a report.
    checker_.addMainMemory(Checker::kHy, 20 * kMb);
    EXPECT_EQ(20 * kMb, checker_.getMainCurrent(Checker::kHy));
    EXPECT_EQ(0, checker_.getMainPeak(Checker::kHy));
    EXPECT_EQ(0u, count("  HY ["));
    gZone100 = true;
    // A single byte added inside the zone brings the peak up to the whole current count, including
    // the 20 MB added before.
    checker_.addMainMemory(Checker::kHy, 1);
    EXPECT_EQ(20 * kMb + 1, checker_.getMainPeak(Checker::kHy));
    EXPECT_EQ(1u, count("  HY ["));
    // Video field effects need the zone references and zone 100, and skip two map sets.
    checker_.addVideoMemory(Checker::kFieldVfx, kMb);
    EXPECT_EQ(0, checker_.getVideoPeak(Checker::kFieldVfx));
    gZonesHeld = true;
    // With the zones held and zone 100 current, the map set name is the one condition left to
    // block the peak.
    gMapSet = "mset_wdaa_lx081";
    checker_.addVideoMemory(Checker::kFieldVfx, kMb);
    EXPECT_EQ(0, checker_.getVideoPeak(Checker::kFieldVfx));
    gMapSet = "mset_wdaa_lx082";
    checker_.addVideoMemory(Checker::kFieldVfx, kMb);
    // The first two additions were skipped for the peak but kept in the current count, so the
    // third takes the peak from 0 straight to 3 MB.
    EXPECT_EQ(3 * kMb, checker_.getVideoPeak(Checker::kFieldVfx));
    EXPECT_EQ(1u, count("  F_VFX [3.000000M / 2.000000M]"));
}

TEST_F(MemoryStateChecker, VideoSoundGetsExtraRoomOutsideZone100) {
    checker_.addVideoMemory(Checker::kSound, kMb);
    EXPECT_EQ(0u, count("  SD ["));  // 1 MB is within the 1.5 MB allowed outside zone 100
    checker_.addVideoMemory(Checker::kSound, kMb);
    // 2 MB exceeds the 1.5 MB allowance. The report still prints the expected size as 0, without
    // the extra room.
    EXPECT_EQ(1u, count("  SD [2.000000M / 0.000000M]"));
}

TEST_F(MemoryStateChecker, TheBudgetCheckRunsOnlyWhenSwitchedOn) {
    checker_.addMainMemory(Checker::kSound, 1);
    EXPECT_EQ(0u, count("<1/0>"));
    checker_.setFlags(Checker::kFlagBudgetCheck);
    // The second byte makes the count 2, checked against a budget of 0 in the starting state,
    // hence "<2/0>".
    checker_.addMainMemory(Checker::kSound, 1);
    EXPECT_EQ(1u, count("[NAN-"));
    EXPECT_EQ(1u, count("<2/0>"));
    // The state selects the budget rows, so the same sound category now has 960 MB.
    checker_.setState(1);
    EXPECT_EQ(1, checker_.getState());
    EXPECT_EQ(960, checker_.getMainBudgetRow()[Checker::kSound]);
    EXPECT_EQ(156, checker_.getVideoBudgetRow()[Checker::kHy]);
    checker_.addMainMemory(Checker::kSound, 1);  // far below 960 MB
    EXPECT_EQ(0u, count("[FLD-"));
}

TEST_F(MemoryStateChecker, CategoriesOutsideTheTableStopTheProgram) {
    // -1 and 12 lie just outside each end of the valid range, and the third value is far below it.
    // A negative amount is tried as well, so releases are held to the same range.
    for (std::int32_t category : {-1, 12, -2147483647}) {
        // The death test runs the statement in a child process, so the loop can go on after the
        // program stops there.
        EXPECT_DEATH(checker_.addMainMemory(category, 1), "outside 0-11") << category;
        EXPECT_DEATH(checker_.addVideoMemory(category, -1), "outside 0-11") << category;
    }
}
