// The script id sheet as the game installs it: records of "r_script" and of a zone's script
// sheet joined under it, written by vireo-pack's sheet writer, reach the script machine's
// look-up with their class, method and arguments.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <app/common/GameMain/script/ScriptIdSheet.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/lang/java/JavaInterface.h>

#include "../ResidentSheetText.h"

namespace {

namespace ds = vireo::ds;
namespace java = vireo::lang::java;

std::string readText(const char* path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void addSheet(const std::string& text, const char* name, const char* parent) {
    vireo::gamemain::test::addResidentTextSheet(text, "r_script", name, parent);
}

class ScriptIdSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        ds::DatasheetManager::createInstance();
        vireo::resident::installScriptIdSheet();
    }
    void TearDown() override {
        java::setScriptSheetLookup(nullptr);
        ds::DatasheetManager::destroyInstance();
    }
};

TEST_F(ScriptIdSheetTest, TheDemoSheetAndAZoneSheetUnderItAnswerTheScriptMachine) {
    // Nothing loaded yet: no record.
    EXPECT_EQ(java::JavaInterface::findScriptRecord(FixedName::fromText("_sys_cb_fld_st")), nullptr);
    addSheet(readText(DEMO_SHEETS "/r_script.txt"), "r_script", nullptr);
    std::string zone = readText(DEMO_SHEETS "/r_script.txt");
    zone = zone.substr(0, zone.find("\nrow ")) +
           "\nrow ev_gate EventGate open 3 7 -2 2147483647 0 2 north \"the gate\" \"\"\n";
    zone.replace(zone.find("sheet r_script"), 14, "sheet Scri00100");
    addSheet(zone, "Scri00100", "r_script");

    const java::ScriptRecord* field = java::JavaInterface::findScriptRecord(FixedName::fromText("_sys_cb_fld_st"));
    ASSERT_NE(field, nullptr);
    EXPECT_STREQ(field->className, "VireoResident");
    EXPECT_STREQ(field->methodName, "onFieldStart");
    EXPECT_EQ(field->intCount, 0u);
    EXPECT_EQ(field->stringCount, 0u);

    // The zone's row is found through the resident sheet, its texts in its own package.
    const java::ScriptRecord* gate = java::JavaInterface::findScriptRecord(FixedName::fromText("ev_gate"));
    ASSERT_NE(gate, nullptr);
    EXPECT_STREQ(gate->className, "EventGate");
    EXPECT_STREQ(gate->methodName, "open");
    EXPECT_EQ(gate->intCount, 3u);
    EXPECT_EQ(gate->ints[0], 7);
    EXPECT_EQ(gate->ints[1], -2);
    EXPECT_EQ(gate->ints[2], 2147483647);
    EXPECT_EQ(gate->stringCount, 2u);
    EXPECT_STREQ(gate->strings[0], "north");
    EXPECT_STREQ(gate->strings[1], "the gate");
    EXPECT_STREQ(gate->strings[2], "");

    EXPECT_EQ(java::JavaInterface::findScriptRecord(FixedName::fromText("no_such_id")), nullptr);
}

TEST_F(ScriptIdSheetTest, RowsShorterThanARecordAreNotRead) {
    addSheet("sheet r_script\nfield sClassName\nfield sMethodName\nrow short_row Short run\n", "r_script", nullptr);
    EXPECT_EQ(vireo::resident::findScriptIdRecord(FixedName::fromText("short_row")), nullptr);
}

}  // namespace
