// Map-set rows, load order, link groups, block names and the unload passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <writers/MapSetRowWriter.h>
#include <app/common/loader/BgMapSet.h>

using namespace vireo::loader;

namespace {

// A row of location, loading time and the given entries (the rest 0), through its bytes.
MapSetRow makeRow(std::int32_t location, std::int32_t loadingTime, const std::vector<std::int32_t>& entries,
                  const std::vector<std::pair<std::int32_t, std::int32_t>>& placed = {}) {
    // The row is built as 32-bit words, then flattened and decoded from bytes, so the tests cover
    // the byte parser and the field getters together.
    MapSetRow words = vireo::loader::testing::mapSetRow(location, entries, loadingTime, placed);
    // Sets the low 12 bits of the word, so a reader of entry 0 that takes in neighbouring bits
    // returns a wrong value instead of passing on zeros.
    words.words[9] |= 0xABC;  // the party marker group beside entry 0
    std::uint8_t bytes[kMapSetRowSize];
    // Low byte first, whatever the host's byte order: byte 5 is bits 8 to 15 of word 1.
    for (std::uint32_t i = 0; i < kMapSetRowSize; ++i) bytes[i] = std::uint8_t(words.words[i / 4] >> (8 * (i % 4)));
    return mapSetRowFromBytes(bytes, kMapSetRowSize);
}

// Folds the scene pack flag into the sign so that a whole list compares in one expectation. Block
// 0 cannot show its flag this way, since -0 equals 0.
std::vector<std::int32_t> blocksOf(const LoadBlockParam* list, std::int32_t n) {
    std::vector<std::int32_t> out;
    for (std::int32_t i = 0; i < n; ++i) out.push_back(list[i].withScenePack ? list[i].block : -list[i].block);
    return out;
}

// A set name without corrected entries, so lookups under it return what the row holds.
const FixedName kPlain = FixedName::fromText("mset_test_001");

}  // namespace

TEST(BgMapSet, RowFieldsAndEveryEntryReadBack) {
    std::vector<std::int32_t> entries;
    // Signs alternate and sizes grow (3, -53, 103, up to -1953), so a swapped, shifted or unsigned
    // read shows up at some index.
    for (std::int32_t i = 0; i < kMapSetBlockCount; ++i) entries.push_back((i % 2 ? -1 : 1) * (i * 50 + 3));
    // The two ends of the signed 12-bit range, placed side by side to catch a sign bit leaking
    // into the next entry.
    entries[7] = 2047;
    entries[8] = -2048;
    const MapSetRow row = makeRow(-3, 0xFFFFF, entries);
    EXPECT_EQ(mapSetLocation(row), -3);
    EXPECT_EQ(mapSetLoadingTime(row), 0xFFFFF);
    EXPECT_EQ(getMapSetBlockCount(), 40);
    for (std::int32_t i = 0; i < kMapSetBlockCount; ++i) EXPECT_EQ(getMapSetBlock(row, i, kPlain), entries[std::size_t(i)]) << i;
    // An index just past either end reads as 0, the same as an unused entry.
    EXPECT_EQ(getMapSetBlock(row, 40, kPlain), 0);
    EXPECT_EQ(getMapSetBlock(row, -1, kPlain), 0);
    EXPECT_EQ(mapSetLocation(makeRow(999, 1500, {})), 999);
}

TEST(BgMapSet, OneSetReadsACorrectedBattleBlock) {
    const MapSetRow row = makeRow(12, 0, {}, {{35, 123}});
    // The correction is keyed by name and index: it replaces the row's 123 here, leaves index 34
    // alone, and also applies below where the row holds 0.
    EXPECT_EQ(getMapSetBlock(row, 35, FixedName::fromText("mset_wdaa_ts118")), -479);
    EXPECT_EQ(getMapSetBlock(row, 34, FixedName::fromText("mset_wdaa_ts118")), 0);
    EXPECT_EQ(getMapSetBlock(row, 35, kPlain), 123);
    EXPECT_EQ(getMapSetBlock(makeRow(12, 0, {}), 35, FixedName::fromText("mset_wdaa_ts118")), -479);
}

TEST(BgMapSet, EntryValuesAndPriority) {
    struct Case {
        std::int32_t value, block;
        // The sign is dropped first, then a size above 1000 means "block minus 1000, without scene
        // pack". Exactly 1000 is still block 1000 with it.
        bool scenePack;
    } cases[] = {{0, 0, true}, {5, 5, true}, {-5, 5, true}, {1000, 1000, true}, {1005, 5, false}, {-1005, 5, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(blockOfEntry(c.value), c.block) << c.value;
        EXPECT_EQ(entryWithScenePack(c.value), c.scenePack) << c.value;
    }
    // Entries 30 to 33 name this row's own priority blocks, which join the fixed ones in the next
    // loop.
    const MapSetRow row = makeRow(1, 0, {}, {{30, 250}, {31, 251}, {32, 252}, {33, 253}});
    for (std::int32_t v : {0, 97, 197, 697, 690, 691, 692, 693, 250, 251, 252, 253})
        EXPECT_TRUE(isPriorityBlock(row, v)) << v;
    // The raw signed value is compared, so -97 and -250 do not count although 97 and 250 do.
    for (std::int32_t v : {-97, -250, 1, 96, 98, 689, 694, 254, 1097 - 1000 + 1})
        EXPECT_FALSE(isPriorityBlock(row, v)) << v;
}

TEST(BgMapSet, LoadOrderPutsPriorityBlocksFirstAndEachBlockOnce) {
    // Makes 40 a priority block for this row only. Priority values keep their input order (197,
    // 40, 690), while the rest are sorted by block number.
    const MapSetRow row = makeRow(3, 0, {}, {{30, 40}});
    struct Case {
        std::vector<std::int32_t> values;
        std::vector<std::int32_t> expected;  // negative: without scene pack
    } cases[] = {
        {{0, 9, 3, 197, 7, 40, 690}, {0, 197, 40, 690, 3, 7, 9}},
        {{0, 6, 6, -6}, {0, 6}},
        {{0, 5, 1005}, {0, 5}},      // the first value decides: with scene pack
        {{0, 1005, 5}, {0, -5}},
        {{0, -1005}, {0, -5}},
        {{0, 0, 0}, {0}},
        {{0, 1097}, {0, -97}},  // 1097 is no priority value, block 97 sorts with the others
    };
    for (const Case& c : cases) {
        LoadBlockParam list[kBgMaxBlocks];
        const std::int32_t n = buildLoadList(row, c.values.data(), std::int32_t(c.values.size()), list);
        EXPECT_EQ(blocksOf(list, n), c.expected);
    }
}

TEST(BgMapSet, LinkGroupsTakeTheirBlocksInListOrder) {
    // Block 8 is in both rows, as 1008 here and as -8 below. Both forms reduce to 8, and the first
    // link wins it.
    const MapSetRow link0Row = makeRow(3, 0, {4, 1008});
    const MapSetRow link1Row = makeRow(3, 0, {-8, 9, 6});
    const BlockBits link0 = linkBlockSet(link0Row, FixedName::fromText("lset_a"));
    // Block 696 is not in the row; this set name adds it.
    const BlockBits link1 = linkBlockSet(link1Row, FixedName::fromText("lset_wdaa_lf342"));
    EXPECT_TRUE(link1.test(696));
    EXPECT_FALSE(link0.test(696));
    const LoadBlockParam list[] = {{0, 1}, {3, 1}, {4, 1}, {6, 1}, {8, 1}, {9, 1}, {696, 1}};
    LoadBlockParam groups[3][kBgMaxBlocks];
    std::int32_t counts[3];
    groupByLinks(list, 7, &link0, &link1, groups, counts);
    // Block 0 is in both link rows (their unused entries are 0), so the first link takes it.
    EXPECT_EQ(blocksOf(groups[0], counts[0]), (std::vector<std::int32_t>{0, 4, 8}));
    EXPECT_EQ(blocksOf(groups[1], counts[1]), (std::vector<std::int32_t>{6, 9, 696}));
    EXPECT_EQ(blocksOf(groups[2], counts[2]), (std::vector<std::int32_t>{3}));
    // Without link sets, every block falls into the third group, which holds what no link claims.
    groupByLinks(list, 7, nullptr, nullptr, groups, counts);
    EXPECT_EQ(counts[0] + counts[1], 0);
    EXPECT_EQ(counts[2], 7);
}

TEST(BgMapSet, BlockNames) {
    EXPECT_STREQ(makeBlockTextName(12, 34).c_str(), "b_loc012_m034");
    std::int32_t location = 0, block = 0;
    EXPECT_EQ(parseBlockName("b_loc012_m034", &location, &block), 'm');
    EXPECT_EQ(location, 12);
    EXPECT_EQ(block, 34);
    // Digits end at the first other character, and the text up to the block letter is skipped, so
    // the numbers need no fixed width.
    EXPECT_EQ(parseBlockName("b_loc7x__m5", &location, &block), 'm');
    EXPECT_EQ(location, 7);
    EXPECT_EQ(block, 5);
    // A missing block number gives -1 but keeps the letter and the location.
    EXPECT_EQ(parseBlockName("b_loc012_m", &location, &block), 'm');
    EXPECT_EQ(location, 12);
    EXPECT_EQ(block, -1);
    // On failure both outputs are reset to -1, so the 12 from the previous call does not survive.
    EXPECT_EQ(parseBlockName("b_l", &location, &block), 0);
    EXPECT_EQ(location, -1);
    EXPECT_EQ(block, -1);
    EXPECT_STREQ(FixedName::formatHexIdPair(12, 34).c_str(), "000000c_0000022");
    // Each half is seven hex digits, so only the low 28 bits of an id are kept.
    EXPECT_STREQ(FixedName::formatHexIdPair(std::uint32_t(-1), 5).c_str(), "fffffff_0000005");
    char text[8];
    // The star marks an entry without scene pack and replaces the thousands: 1005 prints as 005.
    // Positive entries get no leading mark, so their text is one character shorter.
    formatMapSetEntry(1005, text);
    EXPECT_STREQ(text, "*005 ");
    formatMapSetEntry(-42, text);
    EXPECT_STREQ(text, "-042 ");
    formatMapSetEntry(460, text);
    EXPECT_STREQ(text, "460 ");
}

TEST(BgMapSet, UnloadPassesWaitForReferencingBlocks) {
    // 5 references 7 and leaves in the same request: 7 goes after 5, in the same pass
    // when the backward walk meets 5 first.
    std::vector<std::int32_t> order;
    std::vector<std::int32_t> loaded{5, 7, 9};
    // Captures the list by reference: each unload below erases from it, which is what releases
    // block 7 within the same call.
    auto isLoaded = [&](std::int32_t b) { return std::find(loaded.begin(), loaded.end(), b) != loaded.end(); };
    const std::int32_t blocks[] = {7, 5, 9};
    UnloadPassResult r = unloadBlockPasses(
        3, blocks, 3, [&](std::int32_t b) { return b == 7 && isLoaded(5); },
        [&](std::int32_t b) {
            order.push_back(b);
            // The erase needs the block to be present, so the callback must run at most once per
            // block.
            loaded.erase(std::find(loaded.begin(), loaded.end(), b));
        });
    EXPECT_EQ(order, (std::vector<std::int32_t>{9, 5, 7}));
    EXPECT_EQ(r.passes, 1);
    EXPECT_EQ(r.stuck, 0);

    // 5 before 7 in the list: 7 waits for the next pass.
    order.clear();
    loaded = {5, 7};
    // The backward walk meets 7 while 5 is still loaded and skips it, then unloads 5. The second
    // pass finds 7 free.
    const std::int32_t forward[] = {5, 7};
    r = unloadBlockPasses(
        3, forward, 2, [&](std::int32_t b) { return b == 7 && isLoaded(5); },
        [&](std::int32_t b) {
            order.push_back(b);
            loaded.erase(std::find(loaded.begin(), loaded.end(), b));
        });
    EXPECT_EQ(order, (std::vector<std::int32_t>{5, 7}));
    EXPECT_EQ(r.passes, 2);

    EXPECT_EQ(unloadBlockPasses(3, blocks, 0, [](std::int32_t) { return false; }, [](std::int32_t) {}).passes, 0);
}

TEST(BgMapSet, MutuallyReferencedBlocksStayAfterTheLastPass) {
    std::int32_t unloads = 0;
    const std::int32_t blocks[] = {5, 6, 8};
    // Blocks 5 and 6 always report a reference, so only 8 goes, in the first pass. Later passes
    // change nothing, and the pass limit is what ends the loop.
    const UnloadPassResult r = unloadBlockPasses(
        4, blocks, 3, [](std::int32_t b) { return b != 8; }, [&](std::int32_t) { ++unloads; });
    EXPECT_EQ(r.passes, 1002);
    EXPECT_EQ(r.unloaded, 1);
    EXPECT_EQ(r.stuck, 2);
    EXPECT_EQ(unloads, 1);
}

TEST(BgMapSetDeathTest, TooManyValuesStop) {
    const MapSetRow row{};
    // All values are 0 and would collapse to one block, so it is the count passed in that stops
    // the call, not the number of distinct blocks.
    std::int32_t values[43] = {};
    LoadBlockParam list[kBgMaxBlocks];
    // The call runs in a child process, and its error output must match the given text.
    EXPECT_DEATH(buildLoadList(row, values, 43, list), "load list");
    EXPECT_DEATH(unloadBlockPasses(1, values, 42, [](std::int32_t) { return false; }, [](std::int32_t) {}), "unload");
}
