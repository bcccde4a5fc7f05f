// The line buffer over its item pool: sizes, creation until full, reuse of the line freed
// last, points capped at two, invalid handles ignored.
#include <gtest/gtest.h>

#include <app/common/effect/KaxControl/Controls/Graphics.h>
#include <util/lib_sys/DebugLog.h>

#include <set>
#include <vector>

namespace {

using vireo::effect::KaxControl::Controls::Graphics;
using vireo::effect::KaxControl::Controls::GraphicsConfig;
using vireo::effect::KaxControl::Controls::GraphicsLine;
using vireo::effect::KaxControl::Controls::GraphicsLineTiming;
using vireo::effect::KaxControl::Controls::ItemPool;

struct Buffer {
    // A filled pattern, so that every field the buffer relies on must have been written.
    explicit Buffer(std::uint16_t lines) : bytes(Graphics::CalcBufferSize(lines) + 16, 0xCD) {
        config.maxLines = lines;
    }
    Graphics* build() { return Graphics::Initialize(config, bytes.data()); }
    std::vector<std::uint8_t> bytes;
    GraphicsConfig config;
};

TEST(GraphicsTest, TheConfigurationWordOfLineEffectsMeansOneHundredAndTwentyEightLines) {
    EXPECT_EQ(GraphicsConfig::fromWord(0x1000080).maxLines, 128);
    EXPECT_EQ(Graphics::CalcBufferSize(0), 0u);
    // Each further line costs its entry and its link, nothing more.
    EXPECT_EQ(Graphics::CalcBufferSize(129) - Graphics::CalcBufferSize(128), sizeof(GraphicsLine) + 4);
    EXPECT_EQ(Graphics::Initialize(GraphicsConfig{}, nullptr), nullptr);
}

TEST(GraphicsTest, LinesAreMadeUntilTheBufferIsFullThenTheLineFreedLastIsReused) {
    vireo::initDebugLog();
    Buffer b(4);
    Graphics* g = b.build();
    ASSERT_NE(g, nullptr);
    std::set<std::int32_t> handles;
    for (int i = 0; i < 4; ++i) {
        std::int32_t h = -7;
        ASSERT_TRUE(g->CreateLine(&h));
        handles.insert(h);
        const GraphicsLine* line = g->Line(h);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->colour[0], 1.0f);
        EXPECT_EQ(line->colour[3], 1.0f);
        EXPECT_EQ(line->pointCount, 0);
        EXPECT_EQ(line->flags, Graphics::kInUse | Graphics::kGrowing);
    }
    EXPECT_EQ(handles.size(), 4u);
    std::int32_t none = 5;
    EXPECT_FALSE(g->CreateLine(&none));
    EXPECT_EQ(none, -1);
    EXPECT_EQ(g->LineCount(), 4);

    g->DeleteLine(2);
    g->DeleteLine(2);   // already free: ignored
    g->DeleteLine(99);  // not a handle: ignored
    EXPECT_EQ(g->LineCount(), 3);
    EXPECT_EQ(g->Line(2), nullptr);
    std::int32_t again = -1;
    ASSERT_TRUE(g->CreateLine(&again));
    EXPECT_EQ(again, 2);

    // The walk visits every line in use once, newest first.
    std::vector<std::int32_t> walked;
    for (std::int32_t h = g->FirstLine(); h >= 0; h = g->NextLine(h)) walked.push_back(h);
    ASSERT_EQ(walked.size(), 4u);
    EXPECT_EQ(walked.front(), 2);
    g->DeleteAllLines();
    EXPECT_EQ(g->LineCount(), 0);
    EXPECT_EQ(g->FirstLine(), -1);
}

TEST(GraphicsTest, ALineTakesTwoPointsAndRefusesAThird) {
    vireo::initDebugLog();
    Buffer b(2);
    Graphics* g = b.build();
    ASSERT_NE(g, nullptr);
    std::int32_t h = -1;
    ASSERT_TRUE(g->CreateLine(&h));
    const float p0[4] = {0, 0, 0, 1}, p1[4] = {3, 4, 0, 1}, p2[4] = {9, 9, 9, 1};
    EXPECT_TRUE(g->AddLinePoint(h, p0));
    EXPECT_EQ(Graphics::LineLength(*g->Line(h)), 0.0f);
    EXPECT_TRUE(g->AddLinePoint(h, p1));
    EXPECT_FALSE(g->AddLinePoint(h, p2));
    EXPECT_EQ(g->Line(h)->pointCount, 2);
    EXPECT_EQ(g->Line(h)->point1[0], 3.0f);
    EXPECT_FLOAT_EQ(Graphics::LineLength(*g->Line(h)), 5.0f);
    EXPECT_FALSE(g->AddLinePoint(1, p0));  // not in use
    EXPECT_FALSE(g->AddLinePoint(-1, p0));
}

// Updates a fresh line of the given length until it is fully grown; the update count, or -1.
int updatesUntilGrown(const GraphicsLineTiming& timing, float length, std::int32_t step) {
    Buffer b(2);
    Graphics* g = b.build();
    std::int32_t h = -1;
    if (!g || !g->CreateLine(&h)) return -2;
    const float p0[4] = {0, 0, 0, 1}, p1[4] = {length, 0, 0, 1};
    g->AddLinePoint(h, p0);
    g->AddLinePoint(h, p1);
    for (int n = 1; n <= 100; ++n) {
        g->UpdateLine(h, timing, step);
        const GraphicsLine* line = g->Line(h);
        if (!line) return -3;
        if (line->flags & Graphics::kGrown) {
            if (line->flags & Graphics::kGrowing) return -4;  // both at once
            return n;
        }
    }
    return -1;
}

TEST(GraphicsTest, LinesGrowByTimeOrByLengthCountedFromTheEndOfTheDelay) {
    vireo::initDebugLog();
    struct Case {
        std::uint8_t mode;
        float value;
        std::int32_t delay;
        float length;
        int updates;  // of 5,000 ticks each
    } cases[] = {
        {1, 0.0f, 0, 0.0f, 1},       // no length: grown at the first update
        {1, 0.0f, 10000, 0.0f, 3},   // ... the first update past the delay
        {1, 2.0f, 0, 6.0f, 3},       // 2 units a frame over 6 units
        {1, 2.0f, 5000, 6.0f, 4},    // the delay holds growth back one frame
        {1, 0.0f, 0, 1.0f, -1},      // no speed: never grown
        {0, 10000.0f, 0, 5.0f, 3},   // more than 10,000 ticks
        {0, 10000.0f, 5000, 5.0f, 4},
        {0, 0.0f, 0, 5.0f, 1},
    };
    for (const Case& c : cases) {
        GraphicsLineTiming t;
        t.growthMode = c.mode;
        t.growthValue = c.value;
        t.growthDelay = c.delay;
        EXPECT_EQ(updatesUntilGrown(t, c.length, 5000), c.updates)
            << "mode " << int(c.mode) << " value " << c.value << " delay " << c.delay << " length " << c.length;
    }
}

TEST(GraphicsTest, AFadingLineIsDeletedWhenItsTimeReachesTheFadeTimeAndBadHandlesChangeNothing) {
    vireo::initDebugLog();
    Buffer b(4);
    Graphics* g = b.build();
    ASSERT_NE(g, nullptr);
    std::int32_t fading = -1, steady = -1;
    ASSERT_TRUE(g->CreateLine(&fading));
    ASSERT_TRUE(g->CreateLine(&steady));
    GraphicsLineTiming t;
    t.growthMode = 0;
    t.growthValue = 0.0f;
    t.fadeTime = 12000;
    g->UpdateLine(steady, t, 5000);
    g->UpdateLine(fading, t, 5000);  // grown now; its clock reads 5,000
    ASSERT_TRUE(g->Line(fading)->flags & Graphics::kGrown);
    g->Line(fading)->flags |= Graphics::kFading;
    g->Line(fading)->time = 0;
    g->UpdateLine(fading, t, 6000);
    ASSERT_NE(g->Line(fading), nullptr);
    EXPECT_EQ(g->Line(fading)->time, 6000);
    g->UpdateLine(fading, t, 6000);  // exactly the fade time
    EXPECT_EQ(g->Line(fading), nullptr);
    EXPECT_EQ(g->LineCount(), 1);

    // A grown, steady line keeps its clock; invalid handles are printed and ignored.
    const std::vector<std::uint8_t> before = b.bytes;
    g->UpdateLine(steady, t, 5000);
    g->UpdateLine(fading, t, 5000);
    g->UpdateLine(-1, t, 5000);
    g->UpdateLine(4, t, 5000);
    g->UpdateLine(0x7fff, t, 5000);
    EXPECT_EQ(b.bytes, before);
}

TEST(GraphicsTest, TheLineAfterTheLastOfAFullBufferGetsNoHandle) {
    vireo::initDebugLog();
    Buffer b(128);
    Graphics* g = b.build();
    ASSERT_NE(g, nullptr);
    std::int32_t h = -1;
    for (int i = 0; i < 128; ++i) ASSERT_TRUE(g->CreateLine(&h));
    EXPECT_FALSE(g->CreateLine(&h));
    EXPECT_EQ(h, -1);
}

TEST(ItemPoolDeathTest, ABadBufferSizeOrCountStopsAndAGoodOneBuildsAPool) {
    vireo::initDebugLog();
    std::vector<std::uint8_t> bytes(ItemPool::requiredSize(8, 4));
    EXPECT_DEATH(ItemPool::init(8, 4, nullptr), "");
    EXPECT_DEATH(ItemPool::init(0, 4, bytes.data()), "");
    EXPECT_DEATH(ItemPool::init(8, 0, bytes.data()), "");
    ItemPool* pool = ItemPool::init(8, 4, bytes.data());
    ASSERT_NE(pool, nullptr);
    // The free list runs 0, 1, 2, 3.
    for (std::int32_t i = 0; i < 4; ++i) EXPECT_EQ(pool->allocate(), i);
    EXPECT_EQ(pool->allocate(), -1);
    EXPECT_EQ(pool->usedCount(), 4);
}

}  // namespace
