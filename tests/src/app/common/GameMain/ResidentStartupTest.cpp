// The area probe over the data folder's file lists and the language from the store's name.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "app/common/GameMain/ResidentStartup.h"

namespace {

namespace r = vireo::resident;

// A global because probeArea takes a plain function pointer, which cannot carry a captured set.
std::set<std::string> gPresent;
bool present(const char* path) { return gPresent.count(path) != 0; }

TEST(ResidentStartup, AreaComesFromTheFirstListPresentInProbeOrder) {
    // The lists are the files that exist, voice is the choice handed to the probe, and area is the
    // expected answer, -1 when no usable list is found.
    struct Case {
        std::set<std::string> lists;
        std::uint32_t voice;
        std::int32_t area;
    };
    const Case cases[] = {
        {{"sys/filelistu.win32.bin"}, 0, 1},
        {{"sys/filelist.win32.bin"}, 0, 0},
        // Row 0 (English voice) is skipped for voice choice 0 but taken for choice 1.
        {{"sys/filelista.win32.bin", "sys/filelistu.win32.bin"}, 0, 1},
        {{"sys/filelista.win32.bin", "sys/filelistu.win32.bin"}, 1, 6},
        // Row 1 (Japanese voice) is skipped for voice choice 1.
        {{"sys/filelistv.win32.bin", "sys/filelisti.win32.bin"}, 1, 3},
        {{"sys/filelistv.win32.bin", "sys/filelisti.win32.bin"}, 0, 5},
        {{"sys/fileliste.win32.bin", "sys/filelistc.win32.bin"}, 0, 4},
        {{}, 0, -1},
        {{"sys/filelista.win32.bin"}, 0, -1},
    };
    for (const Case& c : cases) {
        gPresent = c.lists;
        // With lists a and u present, voice 0 passes over a and takes u for area 1, while voice 1
        // takes a for area 6. List a alone under voice 0 leaves nothing to take and gives -1.
        EXPECT_EQ(r::probeArea(c.voice, &present), c.area) << c.lists.size() << " lists, voice " << c.voice;
    }
    gPresent.clear();
    // The index is the row in probe order, counted from 0. Index 7 lies past the last row and
    // answers null.
    EXPECT_STREQ(r::areaProbeFileName(3), "sys/filelistu.win32.bin");
    EXPECT_EQ(r::areaProbeFileName(7), nullptr);
}

// Names match without regard to case. An unknown, empty or null name falls back to 1, but area 0
// answers 0 whatever the name, so "german" gives 4 in area 1 and 0 in area 0.
TEST(ResidentStartup, LanguageFollowsTheStoreExceptInJapan) {
    struct Case {
        std::int32_t area;
        const char* name;
        std::int32_t code;
    };
    const Case cases[] = {
        {1, "german", 4}, {1, "GERMAN", 4},  {1, "koreana", 8},   {1, "tchinese", 10}, {1, "japanese", 0},
        {1, "klingon", 1}, {1, nullptr, 1},  {1, "", 1},          {0, "german", 0},    {0, nullptr, 0},
        {4, "french", 5},  {4, "Italian", 3}, {2, "spanish", 6},
        {1, "english-but-much-longer-than-any-store-name", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(r::storeLanguageCode(c.area, c.name), c.code) << c.area << " " << (c.name ? c.name : "(null)");
}

}  // namespace
