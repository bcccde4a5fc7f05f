/*
 * Checks the search for the lowest clear bit over one 32-bit word and over two words taken as 64
 * bits.
 */
#include <gtest/gtest.h>

#include <util/lib_sys/FreeBits.h>

TEST(FreeBits, LowestClearBitWordZeroFirst) {
    struct Case {
        std::uint32_t words[2];
        bool found32;
        std::uint32_t index32;
        bool found64;
        std::uint32_t index64;
    };
    // words[1] holds bits 32 to 63: a full first word and 0x0000FFFF in the second take bits 0 to
    // 47, so 48 is free. An expected index of 99 is the value stored before the call.
    const Case cases[] = {
        {{0x00000000u, 0x00000000u}, true, 0, true, 0},
        {{0x00000001u, 0x00000000u}, true, 1, true, 1},
        {{0x7FFFFFFFu, 0x00000000u}, true, 31, true, 31},
        {{0xFFFFFFFFu, 0x00000000u}, false, 99, true, 32},
        {{0xFFFFFFFFu, 0x0000FFFFu}, false, 99, true, 48},
        {{0xFFFFFFFFu, 0x7FFFFFFFu}, false, 99, true, 63},
        {{0xFFFFFFFFu, 0xFFFFFFFFu}, false, 99, false, 99},
        {{0xFFFF0FFFu, 0x00000000u}, true, 12, true, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.words[0] << " " << c.words[1]);
        std::uint32_t index = 99;
        EXPECT_EQ(c.found32, vireo::findFreeBit32(c.words, &index));
        EXPECT_EQ(c.index32, index);  // untouched when nothing is free
        index = 99;
        EXPECT_EQ(c.found64, vireo::findFreeBit64(c.words, &index));
        EXPECT_EQ(c.index64, index);
    }
}
