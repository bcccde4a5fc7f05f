/*
 * Checks that clearing a flag by its number changes one bit and leaves the other words alone, by
 * filling the words with ones and comparing them all after the call.
 */
#include <gtest/gtest.h>
#include <util/lib_sys/DebugOptions.h>

using namespace vireo;

TEST(DebugOptions, ClearDebugFlagClearsOneBitOfItsWord) {
    struct Case {
        std::uint32_t n;
        int word;
        std::uint32_t bit;
    };
    // Flag n is bit n % 32 of word n / 32: 159 is 4 * 32 + 31, the top bit of word 4.
    const Case cases[] = {{0, 0, 1u}, {31, 0, 1u << 31}, {32, 1, 1u}, {62, 1, 1u << 30}, {159, 4, 1u << 31}, {191, 5, 1u << 31}};
    for (const Case& c : cases) {
        for (auto& word : DebugOptionFlags) word = 0xFFFFFFFFu;
        clearDebugFlag(c.n);
        for (int w = 0; w < kDebugOptionWordCount; ++w)
            EXPECT_EQ(w == c.word ? ~c.bit : 0xFFFFFFFFu, DebugOptionFlags[w]) << "bit " << c.n << " word " << w;
    }
    // Past the last word: nothing changes (and nothing outside the words is written).
    for (auto& word : DebugOptionFlags) word = 0xFFFFFFFFu;
    for (std::uint32_t n : {std::uint32_t(32 * kDebugOptionWordCount), 0xFFFFFFFFu}) {
        clearDebugFlag(n);
        for (auto word : DebugOptionFlags) EXPECT_EQ(0xFFFFFFFFu, word);
    }
    // The words are global, so they are left at zero for later tests.
    for (auto& word : DebugOptionFlags) word = 0;
}
