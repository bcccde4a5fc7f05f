// The field player's tuning from an "r_vireo" sheet written by vireo-pack's sheet writer, and
// the camera stick's dead zone, including entries outside 0..1 that would divide by zero or
// turn the stick around.
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/field/PlayerTuning.h>
#include <gtest/gtest.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "KvqWriter.h"

namespace vireo::field::test {
namespace {

// Passes sheet text through the pack tool's parser and builder into the data-sheet manager, then
// checks what readPlayerTuning leaves in a PlayerTuning and what it prints. Each fixture test
// starts with a fresh manager, the log switch on and the once-only reports reset, so a printed
// message belongs to that test. addText registers the built bytes as "r_vireo", and printed()
// hands over the text captured since its last call. The dead-zone arithmetic is tested without the
// fixture, as it needs no sheet.
class PlayerTuningTest : public ::testing::Test {
protected:
    void SetUp() override {
        initDebugLog();
        // The switch's old state is read before it is forced on, so that TearDown can put it back
        // for later tests in the same process.
        logWasOn_ = (debugOptionWord(kDebugLogWord) & kDebugLogSwitch) != 0;
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, true);
        ds::DatasheetManager::createInstance();
        testing::resetPlayerTuningReports();
        // Drops whatever the setup itself printed, so the first printed() holds only the test's
        // own output.
        capture_.Clear();
    }
    void TearDown() override {
        ds::DatasheetManager::destroyInstance();
        testing::resetPlayerTuningReports();
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, logWasOn_);
    }
    std::string printed() {
        std::string text = capture_.Text();
        // Clearing after the read is what lets a test tell a first report from a repeated one: a
        // silent second read gives "".
        capture_.Clear();
        return text;
    }
    // An r_vireo sheet of float rows (name, value).
    static void writeSheet(const std::vector<std::pair<std::string, std::string>>& rows) {
        std::string text = "sheet r_vireo\nfield fVal\nfield iVal1\nfield sResourceName\nfield fPosX\nfield fPosY\n"
                           "field fPosZ\n";
        // Six values follow the row name, in the order of the six fields. The pair
        // ("fc_input_cont_x", "0.2") becomes: row fc_input_cont_x 0.2 0 "" 0 0 0.
        for (const auto& r : rows) text += "row " + r.first + " " + r.second + " 0 \"\" 0 0 0\n";
        addText(text);
    }
    static void addText(const std::string& text) {
        pack::KvqSheet sheet;
        std::string error;
        // A failed ASSERT returns from this helper only. The calling test goes on and fails again
        // at its own checks.
        ASSERT_TRUE(pack::parseKvqText(text, &sheet, &error)) << error;
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(pack::buildKvq(sheet, false, &bytes, &error)) << error;
        // The vector's storage ends with this function while the manager goes on using the sheet,
        // so it gets a heap copy that is not deleted here.
        auto* package = new std::uint8_t[bytes.size()];
        std::memcpy(package, bytes.data(), bytes.size());
        const ds::ResidentSchema* resident = ds::findResidentSchema("r_vireo");
        ASSERT_NE(nullptr, resident);
        // 24 bytes are the six fields of writeSheet at four bytes each. A field added there
        // changes this length too.
        const ds::DatasheetSchema schema{resident->version, 24, nullptr, nullptr, 0};
        ASSERT_EQ(0, ds::DatasheetManager::instance()->addSheet(FixedName::fromText("r_vireo"), FixedName{}, package,
                                                                std::uint32_t(bytes.size()), schema, false));
    }
    plat::os::testing::DebugOutputCapture capture_;
    bool logWasOn_ = false;
};

TEST(StickDeadZone, RescalesPastTheDeadZone) {
    // Past the dead zone the expected size is (|v| - d) / (1 - d), with the sign of v put back:
    // -0.6 with 0.2 gives -(0.4 / 0.8) = -0.5. Below it, as with 0.1, the result is 0, and a dead
    // zone of 0 leaves v unchanged.
    const struct {
        float v, d, out;
    } cases[] = {{0.2f, 0.2f, 0.0f},  {1.0f, 0.2f, 1.0f},  {-0.6f, 0.2f, -0.5f}, {-1.0f, 0.2f, -1.0f},
                 {0.1f, 0.2f, 0.0f},  {0.5f, 0.0f, 0.5f},  {-0.5f, 0.0f, -0.5f}, {0.0f, 0.0f, 0.0f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(c.out, applyStickDeadZone(c.v, c.d)) << c.v << " " << c.d;
}

TEST_F(PlayerTuningTest, ReadsTheEntriesByName) {
    writeSheet({{"pc_mission_d", "30.0"}, {"fc_input_cont_x", "0.2"}, {"fc_input_cont_y", "0.25"}});
    PlayerTuning tuning;
    readPlayerTuning(tuning);
    EXPECT_FLOAT_EQ(30.0f, tuning.missionDistance);
    EXPECT_FLOAT_EQ(0.2f, tuning.deadZoneX);
    EXPECT_FLOAT_EQ(0.25f, tuning.deadZoneY);
    EXPECT_EQ("", printed());
}

TEST_F(PlayerTuningTest, TheDemoSheetCarriesTheTuning) {
    std::ifstream file(std::string(DEMO_SHEETS) + "/r_vireo.txt");
    ASSERT_TRUE(file.good());
    std::stringstream text;
    text << file.rdbuf();
    addText(text.str());
    PlayerTuning tuning;
    readPlayerTuning(tuning);
    // These figures come from the demo sheet's text file, so retuning that file means changing
    // them here as well.
    EXPECT_FLOAT_EQ(30.0f, tuning.missionDistance);
    EXPECT_FLOAT_EQ(0.2f, tuning.deadZoneX);
    EXPECT_FLOAT_EQ(0.2f, tuning.deadZoneY);
}

TEST_F(PlayerTuningTest, AbsentEntriesAndAbsentSheetKeepTheValues) {
    PlayerTuning tuning;
    // A start value other than the default 0 shows the difference between keeping the field and
    // resetting it.
    tuning.deadZoneX = 0.1f;
    readPlayerTuning(tuning);  // no sheet
    EXPECT_FLOAT_EQ(0.1f, tuning.deadZoneX);
    EXPECT_NE(std::string::npos, printed().find("no r_vireo sheet"));
    // Now the sheet exists but holds none of the three names, so deadZoneX stays 0.1 and the other
    // two stay at their initial 0.
    writeSheet({{"default", "1.0"}});
    readPlayerTuning(tuning);
    EXPECT_FLOAT_EQ(0.1f, tuning.deadZoneX);
    EXPECT_FLOAT_EQ(0.0f, tuning.deadZoneY);
    EXPECT_FLOAT_EQ(0.0f, tuning.missionDistance);
}

TEST_F(PlayerTuningTest, DeadZoneOutsideZeroToOneIsReportedOnceAndTheValueKept) {
    // The upper bound is itself refused: at 1.0 the divisor 1 - d is already 0.
    const char* bad[] = {"1.0", "1.5", "-0.1"};
    for (const char* value : bad) {
        ds::DatasheetManager::destroyInstance();
        ds::DatasheetManager::createInstance();
        // The report is made once until reset, so without this the second and third values would
        // print nothing.
        testing::resetPlayerTuningReports();
        writeSheet({{"fc_input_cont_x", value}, {"fc_input_cont_y", "0.3"}});
        PlayerTuning tuning;
        tuning.deadZoneX = 0.15f;
        readPlayerTuning(tuning);
        EXPECT_FLOAT_EQ(0.15f, tuning.deadZoneX) << value;
        // The good y entry is still taken, so a refused x entry does not end the read.
        EXPECT_FLOAT_EQ(0.3f, tuning.deadZoneY) << value;
        EXPECT_NE(std::string::npos, printed().find("fc_input_cont_x")) << value;
        readPlayerTuning(tuning);
        EXPECT_EQ("", printed()) << value;  // once
        // The kept value reaches the stick: full deflection stays full and keeps its sign.
        EXPECT_FLOAT_EQ(-1.0f, applyStickDeadZone(-1.0f, tuning.deadZoneX));
    }
}

}  // namespace
}  // namespace vireo::field::test
