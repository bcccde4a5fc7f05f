/*
 * Exercises the program-wide area and language settings through their setters and readers. A test
 * stores raw numbers, marks the settings ready where a getter insists on it, and then compares the
 * letters, codes, resource ids and voice kinds derived from them. The death checks run their call
 * in a child process, so the stop they provoke does not end the test run.
 */
#include <gtest/gtest.h>

#include <string>

#include <app/common/main/RegionSettings.h>

namespace m = vireo::main;

namespace {

// The settings are program-wide: each test starts from, and leaves, the unset state.
class RegionSettings : public ::testing::Test {
protected:
    void SetUp() override { m::testing::resetRegionSettings(); }
    void TearDown() override { m::testing::resetRegionSettings(); }
};

}  // namespace

TEST_F(RegionSettings, ReadersBeforeReadyStopTheProgram) {
    EXPECT_FALSE(m::isAreaSet());
    EXPECT_FALSE(m::isLanguageSet());
    EXPECT_EQ(-1, m::peekArea());
    EXPECT_FALSE(m::isRegionSettingsReady());
    EXPECT_DEATH(m::getArea(), "before the region settings are ready");
    EXPECT_DEATH(m::getLanguageCode(0), "before the region settings are ready");
    m::setArea(3);
    EXPECT_EQ(3, m::peekArea());  // peeking needs no ready
}

TEST_F(RegionSettings, OnlyTheFirstLanguageIsStoredAndUnusedCodesBecomeEnglish) {
    m::setLanguage(7);
    m::setLanguage(4);
    m::setArea(0);
    m::markRegionSettingsReady();
    EXPECT_TRUE(m::isRegionSettingsReady());
    // The first value, 7, stays stored and is reported as 1. Passing -1 asks for the current
    // language's code, so it follows that replacement, while an explicit row does not.
    EXPECT_EQ(1, m::getLanguage());
    EXPECT_EQ(std::string("us"), m::getLanguageCode(-1));
    EXPECT_EQ(std::string("ck"), m::getLanguageCode(9));  // explicit rows still answer
    EXPECT_EQ(std::string("txtres_ru.ztr"), m::getTextResourceName(7));
    EXPECT_DEATH(m::getLanguageCode(11), "out of range");
}

TEST_F(RegionSettings, LettersCodesAndResourceIdsFollowTheStoredValues) {
    m::setArea(0);
    m::setLanguage(8);
    m::markRegionSettingsReady();
    EXPECT_EQ(std::string(""), m::getAreaLetter(true));
    EXPECT_EQ(std::string("j"), m::getAreaLetter(false));
    EXPECT_EQ(std::string("kr"), m::getLanguageCode(-1));
    EXPECT_EQ(8, m::getLanguageIndex());
    EXPECT_EQ((0x80ull << 32) | 0x104, m::getLanguageResourceId(-1));  // 8-10 use English's id
    EXPECT_EQ((0x80ull << 32) | 0x110, m::getLanguageResourceId(7));
    EXPECT_EQ((0x80ull << 32) | 0x102, m::getLanguageResourceId(0));
    // Unlike the language, the area may be set again after ready. A stored -1 is read as 0 by
    // getArea, and only the raw reader still shows it.
    m::setArea(6);
    EXPECT_EQ(std::string("a"), m::getAreaLetter(true));
    m::setArea(-1);
    EXPECT_EQ(0, m::getArea());
    EXPECT_EQ(-1, m::getAreaRaw());
    EXPECT_FALSE(m::isEnglishVoiceArea());
    m::setArea(9);  // outside the table
    EXPECT_EQ(std::string("j"), m::getAreaLetter(false));
}

TEST_F(RegionSettings, VoiceKindsAndNames) {
    // Indexed by area code 0 to 6, so it must keep kAreaCount entries. Codes on either side of the
    // table, -1 and 7, count as not English.
    const bool english[] = {false, true, false, true, true, false, true};
    for (int code = 0; code < m::kAreaCount; ++code) EXPECT_EQ(english[code], m::isEnglishVoiceAreaCode(code)) << code;
    EXPECT_FALSE(m::isEnglishVoiceAreaCode(-1));
    EXPECT_FALSE(m::isEnglishVoiceAreaCode(7));
    m::setArea(5);
    m::setLanguage(0);
    m::markRegionSettingsReady();
    // Without the game database's configuration the area decides the voice.
    EXPECT_FALSE(m::isEnglishVoice());
    m::setArea(-1);
    EXPECT_FALSE(m::isEnglishVoiceAreaClamped());
    EXPECT_EQ(5, m::findAreaByName("internationalvoicejapanese"));
    EXPECT_EQ(-1, m::findAreaByName("Mars"));
    EXPECT_EQ(10, m::findLanguageByName("TRADITIONALCHINESE"));
    EXPECT_EQ(-1, m::findLanguageByName("uk"));
    // Store names are matched with their case: "koreana" gives 8, "Koreana" gives -1.
    EXPECT_EQ(8, m::findLanguageByStoreName("koreana"));
    EXPECT_EQ(-1, m::findLanguageByStoreName("Koreana"));
}
