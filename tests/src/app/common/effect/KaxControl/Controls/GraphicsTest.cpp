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

TEST(ItemPoolTest, ABadBufferSizeOrCountBuildsNoPool) {
    vireo::initDebugLog();
    std::vector<std::uint8_t> bytes(ItemPool::requiredSize(8, 4));
    EXPECT_EQ(ItemPool::init(8, 4, nullptr), nullptr);
    EXPECT_EQ(ItemPool::init(0, 4, bytes.data()), nullptr);
    EXPECT_EQ(ItemPool::init(8, 0, bytes.data()), nullptr);
    ItemPool* pool = ItemPool::init(8, 4, bytes.data());
    ASSERT_NE(pool, nullptr);
    // The free list runs 0, 1, 2, 3.
    for (std::int32_t i = 0; i < 4; ++i) EXPECT_EQ(pool->allocate(), i);
    EXPECT_EQ(pool->allocate(), -1);
    EXPECT_EQ(pool->usedCount(), 4);
}

}  // namespace
