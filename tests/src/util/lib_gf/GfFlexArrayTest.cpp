// The flexible array: its size word, its owned or lent storage and the stops on misuse.
#include <gtest/gtest.h>
#include <util/lib_gf/GfFlexArray.h>

#include <cstdint>
#include <cstring>

namespace {

TEST(GfFlexArray, SizeWordRoundsToFourAndMarksLentStorage) {
    struct Case {
        std::size_t size;
        std::uint32_t count;
        std::uint32_t word;
    };
    const Case cases[] = {
        {1, 3, 4}, {4, 3, 4}, {5, 2, 8}, {7, 1, 8}, {0, 5, 0}, {40, 16, 40}, {0x0ffffffc, 0, 0x0ffffffc},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        Gf::GfFlexArray owned(c.size, c.count);
        EXPECT_EQ(owned.sizeWord(), c.word);
        EXPECT_FALSE(owned.external());
        EXPECT_EQ(owned.count(), c.count);
        EXPECT_EQ(static_cast<char*>(owned.end()) - static_cast<char*>(owned.data()),
                  static_cast<std::ptrdiff_t>(std::size_t(c.word) * c.count));
    }
    alignas(8) unsigned char storage[24];
    Gf::GfFlexArray lent(5, 3, storage, sizeof storage);
    EXPECT_EQ(lent.sizeWord(), 0x80000008u);
    EXPECT_EQ(lent.elementSize(), 8u);
    EXPECT_TRUE(lent.external());
    EXPECT_EQ(lent.data(), storage);
    EXPECT_EQ(lent.end(), storage + 24);
    EXPECT_EQ(lent.at(2), storage + 16);
    EXPECT_TRUE(lent.contains(storage + 23));
    EXPECT_FALSE(lent.contains(storage + 24));
}

TEST(GfFlexArray, OwnedElementsAreDistinctAndLentStorageOutlivesTheArray) {
    {
        Gf::GfFlexArray owned(6, 4);
        for (std::uint32_t i = 0; i < 4; ++i) std::memset(owned.at(i), int(i + 1), owned.elementSize());
        for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(*static_cast<unsigned char*>(owned.at(i)), i + 1);
    }
    auto* storage = new std::uint32_t[4]{1, 2, 3, 4};
    { Gf::GfFlexArray lent(4, 4, storage, 16); }
    // Still ours: the array freed nothing (the sanitizer build catches a free of it).
    EXPECT_EQ(storage[3], 4u);
    delete[] storage;
}

TEST(GfFlexArrayDeathTest, LentStorageOfTheWrongSizeStops) {
    alignas(8) unsigned char storage[24];
    // Five-byte elements take eight each: 15 or 20 bytes for three is not their storage.
    EXPECT_DEATH(Gf::GfFlexArray(5, 3, storage, 15), "lent storage of 15 bytes");
    EXPECT_DEATH(Gf::GfFlexArray(5, 3, storage, 20), "lent storage of 20 bytes");
    EXPECT_DEATH(Gf::GfFlexArray(4, 1, nullptr, 4), "lent storage");
}

TEST(GfFlexArrayDeathTest, AnElementSizePastTwentyEightBitsOrAnIndexPastTheEndStops) {
    EXPECT_DEATH(Gf::GfFlexArray(0x0ffffffd, 1), "does not fit 28 bits");
    Gf::GfFlexArray owned(4, 2);
    EXPECT_DEATH(owned.at(2), "element 2 outside 2");
}

}  // namespace
