/*
 * Checks the registry of debug draw groups and the record of drawn texts. Both outlast a test, so
 * the fixture resets the groups before and after each one and empties the record at the end.
 * takeDrawnTexts() returns the lines and clears them in one step.
 */
#include <app/common/debug/DebugDraw.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using namespace vireo::debug;

void drawA(std::int32_t) {}
void drawB(std::int32_t) {}

class DebugDrawTest : public ::testing::Test {
protected:
    void SetUp() override { vireo::debug::testing::resetDrawGroups(); }
    void TearDown() override {
        vireo::debug::testing::resetDrawGroups();
        vireo::debug::testing::takeDrawnTexts();
    }
};

TEST_F(DebugDrawTest, GroupsAreLimitedInNumberAndNameLength) {
    const std::string longest(32, 'n');
    struct Case {
        std::string name;
        bool added;
    } cases[] = {{"Common", true}, {"Common", false}, {"", false}, {longest, true}, {longest + "x", false}};
    // Refused are the repeated name, the empty one and the one of 33 characters; 32 still fits.
    for (const Case& c : cases) EXPECT_EQ(registerDrawGroup(c.name.c_str(), drawA), c.added) << c.name;
    EXPECT_FALSE(registerDrawGroup(nullptr, drawA));
    // "Common" and the 32-letter name hold two places, so these six fill the registry.
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(registerDrawGroup(("g" + std::to_string(i)).c_str(), drawB));
    EXPECT_FALSE(registerDrawGroup("ninth", drawB));  // 8 exist
    EXPECT_EQ(findDrawGroup("Common"), &drawA);
    EXPECT_EQ(findDrawGroup("g5"), &drawB);
    EXPECT_EQ(findDrawGroup("ninth"), nullptr);
}

TEST_F(DebugDrawTest, TextCallsKeepTheirLinesInOrder) {
    DebugDraw::drawText(1.0f, 2.0f, 0xFFFFFFFFu, "first");
    DebugDraw::printLine("second", -1);
    const auto lines = vireo::debug::testing::takeDrawnTexts();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "first");
    EXPECT_EQ(lines[1], "second");
    EXPECT_TRUE(vireo::debug::testing::takeDrawnTexts().empty());
}

}  // namespace
