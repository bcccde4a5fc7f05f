// The environment-lighting locations: the first field of each of the first eight lines, cut
// to eight characters, kept when its texture file exists; the selection's bounds; the data
// check; reading stays inside the bytes given.
#include <app/common/motion_viewer/MotionViewerEnvMapSelector.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace vireo::motionviewer {
namespace {

using Selector = MotionViewerEnvMapSelector;

std::vector<std::string> parse(const std::string& text) {
    // An exact-size copy: nothing after the last byte.
    std::unique_ptr<char[]> exact(new char[text.size() + 1]);
    std::memcpy(exact.get(), text.data(), text.size());
    FixedName out[Selector::kMaxLocations];
    const std::int32_t n = Selector::parseLocations(exact.get(), std::int32_t(text.size()), out);
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < n; ++i) names.emplace_back(out[i].chars);
    return names;
}

TEST(MotionViewerEnvMapSelector, LocationsAreTheFirstFieldsOfTheFirstEightLines) {
    const struct {
        const char* text;
        std::vector<std::string> names;
    } cases[] = {
        {"town,noon\nmoor,dusk\n", {"town", "moor"}},
        {"town\r\nmoor", {"town", "moor"}},               // carriage returns, no final newline
        {"\n,x\ncave\n", {"cave"}},                        // empty first fields name nothing
        {"a\nb\nc\nd\ne\nf\ng\nh\ni\n", {"a", "b", "c", "d", "e", "f", "g", "h"}},
        {"\n\n\n\n\n\n\n\nlate\n", {}},                    // the ninth line is never read
        {"longername,x\n", {"longerna"}},                  // cut to eight characters
        {"", {}},
        {"town", {"town"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse(c.text), c.names);
    }
}

bool onlyTownAndCave(const char* path) {
    return std::strcmp(path, "sys\\gmaster\\envmap\\bin\\town.win32.bin") == 0 ||
           std::strcmp(path, "sys\\gmaster\\envmap\\bin\\cave.win32.bin") == 0;
}

TEST(MotionViewerEnvMapSelector, OnlyLocationsWithTheirTextureAreKeptAndTheFirstIsSelected) {
    Selector selector;
    selector.setFileExists(onlyTownAndCave);
    const std::string text = "moor\ntown\nisle\ncave\n";
    selector.createFromBytes(text.data(), std::int32_t(text.size()));
    ASSERT_EQ(selector.count, 2);
    EXPECT_STREQ(selector.names[0].chars, "town");
    EXPECT_STREQ(selector.names[1].chars, "cave");
    EXPECT_EQ(selector.selected, 0);
    EXPECT_TRUE(selector.select(1));
    EXPECT_EQ(selector.selected, 1);
    EXPECT_FALSE(selector.select(2));
    EXPECT_FALSE(selector.select(-2));
    EXPECT_EQ(selector.selected, 1);
    EXPECT_TRUE(selector.select(-1)) << "the lighting taken away";
    EXPECT_EQ(selector.selected, -1);

    // No usable location: nothing selected, and location 0 cannot be.
    selector.setFileExists(nullptr);
    selector.createFromBytes(text.data(), std::int32_t(text.size()));
    EXPECT_EQ(selector.count, 0);
    EXPECT_EQ(selector.selected, -1);
    EXPECT_FALSE(selector.select(0));
}

TEST(MotionViewerEnvMapSelector, TheCheckNamesWhatTheViewerWouldNotUseAsWritten) {
    const struct {
        const char* text;
        bool clean;
    } cases[] = {
        {"town,noon\ncave\n", true},
        {"town", true},
        {"", false},
        {"\n\n,x\n", false},
        {"longername\n", false},
        {"a\nb\nc\nd\ne\nf\ng\nh\nlate\n", false},
        {"a\nb\nc\nd\ne\nf\ng\nh\n\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Selector::checkText(c.text, std::int32_t(std::strlen(c.text))) == nullptr, c.clean);
    }
}

TEST(MotionViewerEnvMapSelector, TheDemoLocationsAreClean) {
    std::FILE* f = std::fopen(VIREO_DEMO_ENV_MAP_LOCATIONS, "rb");
    ASSERT_NE(f, nullptr) << VIREO_DEMO_ENV_MAP_LOCATIONS;
    std::string text;
    char buffer[256];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
    EXPECT_EQ(Selector::checkText(text.data(), std::int32_t(text.size())), nullptr);
    EXPECT_EQ(parse(text).size(), 3u);
}

}  // namespace
}  // namespace vireo::motionviewer
