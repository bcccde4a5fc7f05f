// The small operations the field API is built with: the seven-name set and free-bit search,
// the packed time windows of the music schedules, and the mission NPC entries by index.
#include <app/common/field/FieldTimeWindows.h>
#include <app/common/field/NameSet7.h>
#include <app/common/field/ai/MissionNpcManager.h>
#include <gtest/gtest.h>

namespace vireo::field {
namespace {

FixedName name(const char* text) { return FixedName::fromText(text); }

TEST(FieldNameSet7, KeepsTheFirstSevenDistinctNames) {
    NameSet7 set;
    EXPECT_EQ(0, set.count());
    EXPECT_EQ(0, set.findFree());
    const char* names[] = {"a", "b", "a", "c", "d", "e", "b", "f", "g", "h", "i"};
    int stored = 0;
    for (const char* n : names) stored += set.add(name(n)) ? 1 : 0;
    EXPECT_EQ(7, stored);
    EXPECT_EQ(7, set.count());
    EXPECT_EQ(-1, set.findFree());
    EXPECT_TRUE(set.contains(name("g")));
    EXPECT_FALSE(set.contains(name("h")));
    FixedName tail = name("a");
    tail.chars[9] = 'z';  // whole names: bytes after the zero count
    EXPECT_FALSE(set.contains(tail));
}

TEST(FieldNameSet7, FreeSlotsAreFoundByTrailingOnes) {
    struct Case {
        std::uint32_t mask;
        std::int32_t limit, expected;
    } const cases[] = {
        {0x00, 8, 0}, {0x01, 8, 1}, {0x07, 8, 3}, {0x05, 8, 1}, {0x7F, 7, -1}, {0x7F, 8, 7},
        {0xFF, 8, -1}, {0xFFFFFFFFu, 8, -1}, {0x3F, 7, 6},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, findFreeBit(c.mask, c.limit)) << c.mask;
    BitMask8 bits;
    bits.mask = 0x0F;
    EXPECT_EQ(4, bits.findFree());
    bits.mask = 0xFF;
    EXPECT_EQ(-1, bits.findFree());
}

// Written independently from the bit positions: the getters must read back every field.
void put(std::uint32_t* record, std::int32_t word, std::int32_t lo, std::int32_t hi, std::uint32_t value) {
    const std::uint32_t mask = (hi - lo == 31 ? 0xFFFFFFFFu : ((1u << (hi - lo + 1)) - 1u)) << lo;
    record[word] = (record[word] & ~mask) | ((value << lo) & mask);
}

TEST(FieldTimeWindows, EveryFieldReadsBackIncludingItsLargestValue) {
    // (word, first bit, last bit) in the schedule record's order.
    const int bits[24][3] = {{1, 2, 6},   {1, 7, 12},  {1, 13, 17}, {1, 18, 23}, {1, 24, 28}, {2, 0, 5},
                             {2, 6, 10},  {2, 11, 16}, {2, 17, 21}, {2, 22, 27}, {3, 0, 4},   {3, 5, 10},
                             {3, 11, 15}, {3, 16, 21}, {3, 22, 26}, {4, 0, 5},   {3, 27, 31}, {4, 6, 11},
                             {4, 12, 16}, {4, 17, 22}, {4, 23, 27}, {5, 0, 5},   {5, 6, 10},  {5, 11, 16}};
    std::uint32_t record[6] = {0xFFFFFFFFu, 0, 0, 0, 0, 0};
    for (int i = 0; i < 24; ++i) put(record, bits[i][0], bits[i][1], bits[i][2], std::uint32_t(i % 2 ? 30 + i : i));
    for (int i = 0; i < 24; ++i) EXPECT_EQ(std::uint32_t(i % 2 ? 30 + i : i), readTimeWindowField(record, i)) << i;
    std::uint32_t full[6] = {};
    for (int i = 0; i < 24; ++i) put(full, bits[i][0], bits[i][1], bits[i][2], i % 2 ? 63u : 31u);
    for (int i = 0; i < 24; ++i) EXPECT_EQ(i % 2 ? 63u : 31u, readTimeWindowField(full, i)) << i;
    EXPECT_EQ(0u, readTimeWindowField(full, 24));
    EXPECT_EQ(0u, readTimeWindowField(full, -1));
}

TEST(FieldMissionNpcs, EntriesAreNullAtOrPastTheCount) {
    ai::MissionNpcManager manager;
    EXPECT_EQ(nullptr, manager.getEntry(0));
    ai::MissionNpcEntry entries[3];
    manager.setEntries(entries, 3);
    EXPECT_EQ(&entries[2], manager.getEntry(2));
    EXPECT_EQ(nullptr, manager.getEntry(3));
    EXPECT_EQ(nullptr, manager.getEntry(-1));
}

}  // namespace
}  // namespace vireo::field
