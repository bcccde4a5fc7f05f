// The camera-facing ribbon over a bolt's points: key sampling, narrowing toward the viewer and
// the cross-sections written.
#include <app/common/effect/KaxControl/Controls/Common/LocusRibbon.h>
#include <app/common/effect/KaxControl/Controls/Resource/LocusShape.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace vireo::effect::KaxControl::Controls;

// Runs the ribbon builder without a graphics device. Key sampling gives width and colour at a
// distance along the line, the side vector narrows the ribbon when it points at the viewer, and
// the builder writes one cross-section per point through a vertex writer. The capturing writer
// copies each record into plain memory, where the tests read it back by cross-section: with n
// vertices across, point p starts at index p x n.
struct Captured {
    Vector position, colour, texture;
};
// Lays the writer over its own byte vector. The base keeps raw pointers into that vector, so it
// must not be resized or the writer copied after construction.
struct CaptureWriter : VertexBufferWriter {
    explicit CaptureWriter(std::uint32_t count) : bytes(count * sizeof(Captured)) {
        Setup(bytes.data(), sizeof(Captured), static_cast<std::uint32_t>(bytes.size()));
        SetWriteFunction([](void* to, const void* from) {
            const auto& r = *static_cast<const Resource::RibbonVertexRecord*>(from);
            // The record holds only pointers, so the values are copied while they are still alive.
            const Captured c{*r.position, *r.colour, *r.texture};
            std::memcpy(to, &c, sizeof c);
        });
        // There is no vertex buffer to lock, so the locked pointer is set by hand to the vector's
        // memory.
        locked_ = bytes.data();
    }
    const Captured& at(std::uint32_t i) const { return reinterpret_cast<const Captured*>(bytes.data())[i]; }
    std::vector<std::uint8_t> bytes;
};

TEST(LocusRibbonTest, KeySampling) {
    const RibbonWidthKey one[] = {{0.3f, 0.7f}};
    for (float x : {0.0f, 0.3f, 0.5f, 1.0f}) EXPECT_EQ(sampleWidthKeys(one, nullptr, 1, x), 0.7f);
    // Listed out of storage order through the order array.
    const RibbonWidthKey keys[] = {{1.0f, 0.0f}, {0.2f, 1.0f}, {0.6f, 3.0f}};
    // In key order the positions are 0.2, 0.6 and 1.0, with values 1, 3 and 0.
    const std::int32_t order[] = {1, 2, 0};
    // Position 0 gives the first key's value as it stands. At 0.1 the first segment's slope of 2 /
    // 0.4 = 5 is carried backwards: 1 - 0.1 x 5 = 0.5.
    EXPECT_EQ(sampleWidthKeys(keys, order, 3, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(sampleWidthKeys(keys, order, 3, 0.1f), 0.5f);  // before the first key: extrapolated
    EXPECT_FLOAT_EQ(sampleWidthKeys(keys, order, 3, 0.4f), 2.0f);
    EXPECT_EQ(sampleWidthKeys(keys, order, 3, 0.6f), 3.0f);
    EXPECT_FLOAT_EQ(sampleWidthKeys(keys, order, 3, 0.8f), 1.5f);
    EXPECT_EQ(sampleWidthKeys(keys, order, 3, 1.0f), 0.0f);
    EXPECT_EQ(sampleWidthKeys(nullptr, nullptr, 0, 0.5f), 1.0f);  // no keys: neutral
    const RibbonColourKey colours[] = {{{0, 0, 0, 0}, 0.0f}, {{1, 0.5f, 0, 1}, 1.0f}};
    const Vector half = sampleColourKeys(colours, nullptr, 2, 0.5f);
    EXPECT_FLOAT_EQ(half.y, 0.25f);
    EXPECT_FLOAT_EQ(half.w, 0.5f);
    EXPECT_EQ(sampleColourKeys(colours, nullptr, 0, 0.5f).x, 1.0f);

    RibbonSettings settings;
    const RibbonWidthKey ramp[] = {{0.0f, 0.0f}, {1.0f, 1.0f}};
    settings.widthKeys = ramp, settings.widthCount = 2;
    RibbonBolt bolt;
    RibbonSample sample;
    // The step is added to the distance before sampling, and the sum is returned: 9 + 5 = 14. Over
    // a total of 10 that is 1.4, held at 1.
    EXPECT_EQ(sampleRibbonCurves(settings, bolt, 10.0f, 9.0f, 5.0f, sample), 14.0f);
    EXPECT_EQ(sample.width, 1.0f);  // past the total: t = 1
    sampleRibbonCurves(settings, bolt, 10.0f, -3.0f, 1.0f, sample);
    EXPECT_EQ(sample.width, 0.0f);  // negative: t = 0
    EXPECT_EQ(sample.colour2.x, 1.0f);
}

TEST(LocusRibbonTest, NarrowsTowardTheViewer) {
    struct Case {
        // c is the cosine between the segment and the line to the viewer. The three cases fit a
        // factor falling from 1 at 0.9 to 0 at 1.
        float c, factor;
    } cases[] = {{1.0f, 0.0f}, {0.95f, 0.5f}, {0.5f, 1.0f}};
    for (const Case& k : cases) {
        // q on the z axis; the segment direction at angle acos(c) from it.
        const float s = std::sqrt(1.0f - k.c * k.c);
        const Vector q(0, 0, 5, 1), previous(0, 0, 0, 1), next(s, 0, k.c, 1);
        float half = 2.0f, inner = 1.0f;
        // Both widths are passed by reference and scaled in place: for c = 0.95, half goes from 2
        // to 1 and inner from 1 to 0.5. At c = 1 the two directions are parallel and define no
        // side, yet the result must stay finite.
        const Vector side = ribbonSideVector(q, previous, next, half, inner);
        EXPECT_NEAR(half, 2.0f * k.factor, 1e-4f) << k.c;
        EXPECT_NEAR(inner, 1.0f * k.factor, 1e-4f) << k.c;
        EXPECT_TRUE(std::isfinite(side.x));
    }
}

TEST(LocusRibbonTest, CrossSections) {
    const Vector points[] = {{0, 0, -5, 1}, {1, 0, -5, 1}, {3, 0, -5, 1}};
    RibbonContext context;
    context.points = points, context.facingPoints = points;
    context.totalLength = 3.0f;
    context.colour = Vector(0.5f, 1, 1, 1);
    RibbonSettings settings;
    RibbonBolt bolt;
    bolt.baseWidth = 2.0f;
    bolt.pointCount = 3;
    struct Case {
        std::uint8_t flags;
        float ratio;
        // Without the flag there are only two edges. The flag adds one centre vertex, or two inner
        // ones when the core ratio is above 0.
        std::int32_t across;
    } cases[] = {{0, 0, 2}, {0x20, 0, 3}, {0x20, 0.5f, 4}};
    for (const Case& c : cases) {
        settings.flags = c.flags, settings.coreRatio = c.ratio;
        ASSERT_EQ(ribbonVerticesAcross(settings), c.across);
        CaptureWriter writer(16);
        bolt.writer = &writer;
        buildLocusRibbon(settings, bolt, context, c.across);
        ASSERT_EQ(writer.ElementsWritten(), 3u * static_cast<std::uint32_t>(c.across));
        const std::uint32_t a = static_cast<std::uint32_t>(c.across);
        // u is the distance along the line; v runs 1 to 0 across.
        EXPECT_EQ(writer.at(a).texture.x, 1.0f);
        EXPECT_EQ(writer.at(2 * a).texture.x, 3.0f);
        EXPECT_EQ(writer.at(0).texture.y, 1.0f);
        EXPECT_EQ(writer.at(a - 1).texture.y, 0.0f);
        EXPECT_NEAR(writer.at(0).position.distance3(writer.at(a - 1).position), 2.0f, 1e-5f);
        EXPECT_EQ(writer.at(0).colour.x, 0.5f);
        if (c.across == 4) {
            // The core is half of the width, 2 x 0.5 = 1, so its first edge sits a quarter of the
            // way in, at v = 0.75.
            EXPECT_NEAR(writer.at(1).position.distance3(writer.at(2).position), 1.0f, 1e-5f);
            EXPECT_EQ(writer.at(1).texture.y, 0.75f);
        }
    }
    // Two across need 2 x 2 + 1 indices for a segment, while three and four need 2n + 2.
    EXPECT_EQ(ribbonIndicesPerSegment(2), 5);
    EXPECT_EQ(ribbonIndicesPerSegment(3), 8);
    EXPECT_EQ(ribbonIndicesPerSegment(4), 10);
    // One point: nothing written.
    CaptureWriter writer(16);
    bolt.writer = &writer;
    bolt.pointCount = 1;
    buildLocusRibbon(settings, bolt, context, 2);
    EXPECT_EQ(writer.ElementsWritten(), 0u);
}

TEST(LocusRibbonTest, ThunderPointTotalIsCached) {
    // -1 marks a total that has not been computed. The first call stores 4 x (3 - 1) = 8, and
    // later calls return it whatever their arguments.
    std::int32_t cache = -1;
    EXPECT_EQ(thunderPointTotal(&cache, 4, 3), 8);
    EXPECT_EQ(thunderPointTotal(&cache, 9, 9), 8);
    std::int32_t fresh = -1;
    EXPECT_EQ(thunderPointTotal(&fresh, 0, 3), 0);
    std::int32_t single = -1;
    // A single point makes no segment, so the total is 0.
    EXPECT_EQ(thunderPointTotal(&single, 4, 1), 0);
}

}  // namespace
