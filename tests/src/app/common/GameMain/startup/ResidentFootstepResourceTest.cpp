// The character loader's footstep hook as the game installs it, over attribute-effect sheets
// built by the sheet writer from the demo's text.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include <app/common/GameMain/startup/ResidentCharacters.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/loader/ChrLoader.h>

#include "../ResidentSheetText.h"

namespace resident_footstep_test {

namespace ds = vireo::ds;

std::string demoAttrEffectText() {
    std::ifstream in(DEMO_SHEETS "/r_attreff.txt");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void addAttrEffectSheet(const std::string& text) {
    vireo::gamemain::test::addResidentTextSheet(text, "r_attreff", "r_attreff");
}

class ResidentFootstepResource : public ::testing::Test {
protected:
    void SetUp() override { ds::DatasheetManager::createInstance(); }
    void TearDown() override { ds::DatasheetManager::destroyInstance(); }
};

// Installed, it answers from the sheet's row: null without the sheet or the row (the loader
// then reports the missing row), the first column's text where one is given, empty where the
// column names none (the loader reports the empty column, never a missing row).
TEST_F(ResidentFootstepResource, TheInstalledHookAnswersTheRowsFirstColumn) {
    const vireo::loader::ChrLoaderHooks hooks = vireo::residentChrLoaderHooks();
    ASSERT_NE(hooks.footstepResourceOf, nullptr);
    EXPECT_EQ(hooks.footstepResourceOf("fa_demo"), nullptr) << "no sheet loaded";

    addAttrEffectSheet(demoAttrEffectText() + "keyed fa_dry sFootSePack0=fs_dry_soil sFootSePack1=se_demo\n");
    const struct {
        const char* attr;
        const char* resource;  // null: no row
    } kCases[] = {
        {"fa_dry", "fs_dry_soil"},
        {"fa_demo", ""},
        {"fa_nowhere", nullptr},
        {"", nullptr},
    };
    for (const auto& c : kCases) {
        const char* got = hooks.footstepResourceOf(c.attr);
        if (!c.resource) {
            EXPECT_EQ(got, nullptr) << c.attr;
        } else {
            ASSERT_NE(got, nullptr) << c.attr;
            EXPECT_STREQ(got, c.resource) << c.attr;
        }
    }
    EXPECT_EQ(vireo::loader::chrFootstepBank(hooks.footstepResourceOf("fa_dry")), FixedName::fromText("fs_dry_"));
}

}  // namespace resident_footstep_test
