#include <gtest/gtest.h>
#include <util/lib_gf/Ease.h>
#include <util/lib_gf/NameHash.h>
#include <util/lib_gf/RectTween.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <string>

namespace {

TEST(GfNameHash, TableHoldsDistinctWordsWithFixedStart) {
    const std::uint32_t start[8] = {0x89731692, 0xB026324C, 0x26AB0DB9, 0x6D7FCE9F,
                                    0x48A24B70, 0x1DCCA233, 0x9AE0EA9E, 0x84BC3DA1};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Gf::HashTable[i], start[i]);
    const std::set<std::uint32_t> distinct(Gf::HashTable, Gf::HashTable + 256);
    EXPECT_EQ(distinct.size(), 256u);
}

TEST(GfNameHash, HashStringKnownValues) {
    // Expected values computed by a separate script from the table in the source.
    struct Case {
        std::string text;
        std::uint32_t hash;
    };
    const Case cases[] = {
        {"", 0x89731692},
        {"a", 0xD0E002C5},
        {"ab", 0x2880F7A1},
        {"Vireo.GameMain", 0xAADCF890},
        {"r_vireo", 0xA310987A},
        {"\xff\x80z", 0xAA19C624},    // bytes above 0x7F are unsigned
        {std::string(300, 'x'), 0x2A58BBC9},  // the index wraps past 255
    };
    for (const Case& c : cases) EXPECT_EQ(Gf::hashString(c.text.c_str()), c.hash) << c.text.substr(0, 20);
    EXPECT_EQ(Gf::hashString(nullptr), Gf::HashTable[0]);
    const std::uint32_t* t = Gf::HashTable;
    EXPECT_EQ(Gf::hashString("ab"), t[0] ^ t[unsigned('a')] ^ t[unsigned('b' ^ 1)]);
}

TEST(GfNameHash, HashWordIgnoresByteOrder) {
    struct Case {
        std::uint32_t v, hash;
    };
    const Case cases[] = {
        {0x00000000, 0x89731692},
        {0x00000001, 0xB026324C},
        {0x12345678, 0x0DE3340C},
        {0x78563412, 0x0DE3340C},
        {0xFFFFFFFF, 0x89731692},
    };
    for (const Case& c : cases) EXPECT_EQ(Gf::hashWord(c.v), c.hash) << std::hex << c.v;
}

TEST(GfEase, KindTable) {
    const float s45 = 0.70710678f;  // sin(pi/4)
    const float c45 = 1.0f - s45;   // 1 - cos(pi/4)
    struct Case {
        Gf::EaseKind kind;
        float x, y;
    };
    const Case cases[] = {
        {0, 0.7f, 0.0f},  // none: the caller uses 0
        {1, -0.5f, 0.0f}, {1, 0.25f, 0.25f}, {1, 1.5f, 1.0f},
        {2, -1.0f, 0.0f}, {2, 0.5f, s45}, {2, 1.5f, 1.0f},
        {3, 0.5f, c45}, {3, 2.0f, 1.0f},
        {4, 0.5f, 0.5f}, {4, 0.25f, c45 / 2}, {4, 3.0f, 1.0f},
        {5, 1.25f, 0.25f}, {5, -0.25f, -0.25f},
        {6, 1.5f, s45},
        {7, 2.5f, c45},
        {8, 3.5f, 0.5f},
        {9, 0.5f, 0.5f}, {9, 1.5f, 0.5f}, {9, 2.0f, 0.0f}, {9, 2.5f, 0.5f}, {9, 3.5f, 0.5f},
        {9, 4.25f, 0.25f}, {9, -0.5f, -0.5f},
        {10, 3.5f, s45},
        {11, 2.0f, 0.0f}, {11, 2.5f, c45},
        {12, 3.0f, 1.0f},
        {13, 7.5f, 7.5f}, {13, -2.0f, -2.0f},
        {14, 0.5f, s45}, {14, 1.0f, 1.0f}, {14, 1.5f, 1.0f + s45},
        {15, 0.5f, c45}, {15, 1.5f, 1.0f + c45},
        {16, 2.5f, 2.5f}, {16, 1.25f, 1.0f + c45 / 2},
        {17, 0.5f, 0.0f}, {-1, 0.5f, 0.0f},
    };
    for (const Case& c : cases) EXPECT_NEAR(Gf::ease(c.kind, c.x), c.y, 2e-6f) << "kind " << c.kind << " x " << c.x;
}

TEST(GfEase, TriangleWaveIsPeriodicAndContinuous) {
    for (float x = 0.0f; x < 2.0f; x += 0.0625f) {
        const float y = Gf::waveTriangle(x);
        EXPECT_NEAR(y, x < 1.0f ? x : 2.0f - x, 1e-6f) << x;
        for (int k = 1; k <= 4; ++k) EXPECT_NEAR(Gf::waveTriangle(x + 2.0f * k), y, 1e-5f) << x << "+" << 2 * k;
    }
    for (float even : {2.0f, 4.0f, 6.0f}) {
        EXPECT_NEAR(Gf::waveTriangle(even - 1e-4f), Gf::waveTriangle(even), 2e-4f) << even;
    }
    EXPECT_NEAR(Gf::waveTriangleSineIn(3.5f), Gf::waveTriangleSineIn(1.5f), 1e-6f);
}

TEST(GfRectTween, DelayThenEaseToTarget) {
    float rect[4] = {0, 0, 100, 50};
    const float toXY[2] = {40, 80};
    const float toZW[2] = {200, 150};
    std::uint32_t flags = 0;
    Gf::RectTween tween;
    tween.start(rect, toXY, toZW, 250.0f, 100.0f);
    EXPECT_FALSE(tween.isFinished());

    tween.update(rect, flags, 60.0f);
    tween.update(rect, flags, 39.0f);  // still within the delay of 100
    EXPECT_EQ(flags, 0u);
    tween.update(rect, flags, 1.0f);  // the delay has run out: the start rectangle is drawn
    EXPECT_EQ(flags, Gf::RectTween::kRedrawFlag);
    EXPECT_FLOAT_EQ(rect[0], 0.0f);
    EXPECT_FLOAT_EQ(rect[2], 100.0f);

    flags = 0;
    tween.update(rect, flags, 125.0f);  // half-way: easeSineIn(0.5)
    EXPECT_EQ(flags, Gf::RectTween::kRedrawFlag);
    EXPECT_NEAR(rect[0], 40.0f * 0.70710678f, 1e-4f);
    EXPECT_NEAR(rect[3], 50.0f + 100.0f * 0.70710678f, 1e-4f);

    tween.update(rect, flags, 1000.0f);  // limited to the duration
    EXPECT_TRUE(tween.isFinished());
    EXPECT_EQ(tween.elapsed, 250.0f);
    const float want[4] = {40, 80, 200, 150};
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(rect[i], want[i]);

    rect[0] = 7.0f;
    tween.update(rect, flags, 10.0f);  // finished: untouched
    EXPECT_EQ(rect[0], 7.0f);
    tween.reset();
    EXPECT_TRUE(tween.isFinished());
}

}  // namespace
