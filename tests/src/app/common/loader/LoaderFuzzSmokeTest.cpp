// Runs the loader's fuzz entries over fixed inputs in every build: a valid package of each
// kind, every prefix of it, and single-byte corruptions of it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "KvqWriter.h"

// The entries share one signature, so prefixesAndCorruptions can drive each of them through a
// function pointer.
extern "C" int SoundPackageFuzzEntry(const std::uint8_t* data, std::size_t size);
extern "C" int PackedResourceFuzzEntry(const std::uint8_t* data, std::size_t size);
extern "C" int CutScheduleFuzzEntry(const std::uint8_t* data, std::size_t size);
extern "C" int EffectPackFuzzEntry(const std::uint8_t* data, std::size_t size);
extern "C" int MapSetFuzzEntry(const std::uint8_t* data, std::size_t size);
extern "C" int LipSyncFuzzEntry(const std::uint8_t* data, std::size_t size);
extern "C" int SheetPackageFuzzEntry(const std::uint8_t* data, std::size_t size);
extern "C" int ScenePackEntryFuzzEntry(const std::uint8_t* data, std::size_t size);

namespace {

// A failed build is reported with the builder's message but does not stop the test, which then
// goes on with whatever is in out.
std::vector<std::uint8_t> package(const std::vector<vireo::pack::XkqEntrySpec>& entries) {
    std::vector<std::uint8_t> out;
    std::string error;
    EXPECT_TRUE(vireo::pack::buildTypedXkq(entries, &out, &error)) << error;
    return out;
}

// Feeds an entry shortened and damaged copies of one input. Return values are ignored: the check
// is that no call crashes or trips a sanitizer.
void prefixesAndCorruptions(int (*entry)(const std::uint8_t*, std::size_t), const std::vector<std::uint8_t>& input,
                            std::size_t step) {
    // Each length up to 160 is run, then every step-th: with step 97 the lengths go on 160, 257,
    // 354. The full input is run here only if its length falls on a step.
    for (std::size_t n = 0; n <= input.size(); n += (n < 160 ? 1 : step)) entry(input.data(), n);
    // At most 160 positions with three values each, so 480 runs. Each starts from a new copy, so
    // damage never adds up.
    for (std::size_t at = 0; at < std::min<std::size_t>(input.size(), 160); ++at) {
        for (std::uint8_t value : {0x00, 0x7F, 0xFF}) {
            std::vector<std::uint8_t> damaged = input;
            damaged[at] = value;
            entry(damaged.data(), damaged.size());
        }
    }
}

}  // namespace

TEST(LoaderFuzzSmoke, SoundPackagesStayInTheirBlocks) {
    // Two sounds with data, one empty, and se_d, which has no data of its own and names se_a.
    std::vector<std::uint8_t> bank = package({{"se_a", "", std::vector<std::uint8_t>(300, 1), ""},
                                              {"se_b", "", std::vector<std::uint8_t>(900, 2), ""},
                                              {"se_c", "", {}, ""},
                                              {"se_d", "", {}, "se_a"}});
    for (std::uint8_t chunkSelector : {0, 3, 12}) {
        // Braces make a vector holding this one byte; parentheses would make that many zero bytes.
        // The selector comes before the package, so the prefix of length 1 is a selector without a
        // package.
        std::vector<std::uint8_t> input{chunkSelector};
        input.insert(input.end(), bank.begin(), bank.end());
        prefixesAndCorruptions(&SoundPackageFuzzEntry, input, 97);
    }
    // Reaching this line is the whole check.
    SUCCEED();
}

TEST(LoaderFuzzSmoke, PackedResourcesBuildAndReleaseWithinThePackage) {
    std::vector<std::uint8_t> motion(40, 0x11);
    motion[8] = 49;
    // One entry for each of several types, a second and much shorter mt entry of 12 bytes, and a
    // twin without data that names mot.
    std::vector<std::uint8_t> input = package({{"mot", "mt", motion, ""},
                                               {"old", "mt", std::vector<std::uint8_t>(12, 0), ""},
                                               {"tex", "tx", std::vector<std::uint8_t>(64, 3), ""},
                                               {"sch", "s", std::vector<std::uint8_t>(20, 4), ""},
                                               {"fx", "ae", std::vector<std::uint8_t>(8, 5), ""},
                                               {"twin", "mt", {}, "mot"}});
    prefixesAndCorruptions(&PackedResourceFuzzEntry, input, 13);
    SUCCEED();
}

TEST(LoaderFuzzSmoke, CutSchedulesListOnlyRangesInsideThePackage) {
    std::vector<std::uint8_t> aliases(70, 'a');
    // Gives one string of 15 characters with its end, then 54 bytes without a zero up to the end
    // of the block, so a reader must stop at the block's size.
    aliases[15] = 0;
    // The twin has type md while the entry it names has type scx, so the same data is reached
    // under two types.
    std::vector<std::uint8_t> input = package({{"!!cutreslist", "", aliases, ""},
                                               {"!!cutvins", "", std::vector<std::uint8_t>(24, 2), ""},
                                               {"!!cutsch", "", std::vector<std::uint8_t>(40, 3), ""},
                                               {"!!cutsndrsinf", "", {'S', 'R', 'B', 0}, ""},
                                               {"cam", "scx", std::vector<std::uint8_t>(8, 4), ""},
                                               {"twin", "md", {}, "cam"}});
    prefixesAndCorruptions(&CutScheduleFuzzEntry, input, 11);
    SUCCEED();
}

TEST(LoaderFuzzSmoke, EffectPacksBuildRenameAndReleaseWithinThePackage) {
    // One name starts with byte 0xFF, outside ASCII, and the last entry has no data but names
    // lf01, which has another type.
    std::vector<std::uint8_t> input = package({{"fx01", "veff", std::vector<std::uint8_t>(40, 1), ""},
                                               {"glow", "tx", std::vector<std::uint8_t>(64, 2), ""},
                                               {"lf01", "vlef", std::vector<std::uint8_t>(24, 3), ""},
                                               {"\xff" "top", "veff", std::vector<std::uint8_t>(8, 4), ""},
                                               {"vleafins_000000", "vins", {}, "lf01"}});
    prefixesAndCorruptions(&EffectPackFuzzEntry, input, 11);
    SUCCEED();
}

TEST(LoaderFuzzSmoke, MapSetRowsGiveEachBlockOnce) {
    std::vector<std::uint8_t> input(120 + 8, 0);
    // Varied filler: i * 37 is cut to a byte, so i = 36 gives 1332 mod 256 = 52. The first 36
    // bytes stay zero.
    for (std::size_t i = 36; i < 120; ++i) input[i] = std::uint8_t(i * 37);
    // Low byte first: 0x03ED is 1005.
    input[120] = 0xED;  // 1005 and 5: one block
    input[121] = 0x03;
    input[122] = 5;
    // The input is 128 bytes, below the 160 limit, so every prefix is run and the step plays no
    // part.
    prefixesAndCorruptions(&MapSetFuzzEntry, input, 1);
    SUCCEED();
}

TEST(LoaderFuzzSmoke, LipSyncReadsStayInsideTheirBlocks) {
    std::vector<std::uint8_t> input = package({{"talk_a", "", std::vector<std::uint8_t>(24, 1), ""},
                                               {"vo_line", "", std::vector<std::uint8_t>(12, 2), ""}});
    // Also a voice chunk: its offset at byte 16 points at "SRD".
    const std::uint32_t at = std::uint32_t(input.size());
    std::memcpy(input.data() + 16, &at, 4);
    input.insert(input.end(), {'S', 'R', 'D', 0});
    prefixesAndCorruptions(&LipSyncFuzzEntry, input, 7);
    SUCCEED();
}

// A sheet package as the battle and field loaders and the quest packs register it: two
// sheets with rows and texts, an empty entry and a twin; under each of the four schemas.
TEST(LoaderFuzzSmoke, SheetPackagesRegisterAndLeaveNothingBehind) {
    // Builds a sheet from text. words counts the title too: 5 gives sTitle and uVal1 to uVal4, and
    // the first row reads row_a "title of row_a" 1 2 3 4.
    auto sheet = [](const std::string& name, const char* version, int words) {
        vireo::pack::KvqSheet s;
        std::string error;
        std::string text = "sheet " + name + "\nversion " + version + "\nfield sTitle\n";
        for (int i = 1; i < words; ++i) text += "field uVal" + std::to_string(i) + "\n";
        for (const char* row : {"row_a", "row_b"}) {
            text += std::string("row ") + row + " \"title of " + row + "\"";
            for (int i = 1; i < words; ++i) text += " " + std::to_string(i);
            text += "\n";
        }
        EXPECT_TRUE(vireo::pack::parseKvqText(text, &s, &error)) << error;
        std::vector<std::uint8_t> out;
        EXPECT_TRUE(vireo::pack::buildKvq(s, false, &out, &error)) << error;
        return out;
    };
    // Each version goes with its own word count, so the two must be changed together.
    const struct {
        const char* version;
        int words;
    } kinds[] = {{"0xddc6b1c1", 5}, {"0x46754421", 16}, {"0x2d64fc73", 16}, {"0xc297ad05", 15}};
    // The selector is both the input's first byte and the index into kinds, so the order of kinds
    // matters.
    for (std::uint8_t selector = 0; selector < 4; ++selector) {
        std::vector<std::uint8_t> input{selector};
        const std::vector<std::uint8_t> body =
            package({{"sheet_one", "", sheet("sheet_one", kinds[selector].version, kinds[selector].words), ""},
                     {"sheet_two", "", sheet("sheet_two", kinds[selector].version, kinds[selector].words), ""},
                     {"empty", "", {}, ""},
                     {"twin", "", {}, "sheet_one"}});
        input.insert(input.end(), body.begin(), body.end());
        // The intact package is run on its own, because the helper ignores results and may step
        // past the full length.
        EXPECT_EQ(SheetPackageFuzzEntry(input.data(), input.size()), 0);
        prefixesAndCorruptions(&SheetPackageFuzzEntry, input, 29);
    }
}

TEST(LoaderFuzzSmoke, ScenePackEntriesAreReadWithinTheirData) {
    std::vector<std::uint8_t> table(3 * 36, 0);
    // Letters only, starting again at 'a' after 26 bytes: the table has no zero byte, so no text
    // in it ends by a terminator.
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = std::uint8_t('a' + i % 26);
    prefixesAndCorruptions(&ScenePackEntryFuzzEntry, table, 1);
    // A path block of two entries (and, at 36 bytes and up, a floor's version word).
    std::vector<std::uint8_t> path(20 + 2 * 28, 0x11);
    // The count of 2, low byte first, matches the size: 20 + 2 * 28 = 76 bytes. Shorter prefixes
    // still claim two entries, and a damaged 0xFF here claims 255.
    path[18] = 2;
    path[19] = 0;
    prefixesAndCorruptions(&ScenePackEntryFuzzEntry, path, 1);
    SUCCEED();
}
