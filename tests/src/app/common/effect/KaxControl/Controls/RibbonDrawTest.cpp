// Ribbon and trail buffers from creation to the strip draw: the index strips stored in the
// buffer, the 32-byte vertices written through the bound writer, the draw calls issued and the
// buffers released.
#include <app/common/effect/KaxControl/Controls/ContinualCommon/TrailDraw.h>
#include <app/common/effect/KaxControl/Controls/Resource/LocusShape.h>

#include "ParticleDrawDoubles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace vireo::effect::KaxControl::Controls;
using particle_test::Buffer;
using Resource::LocusShape;

// Buffers in memory; each draw keeps its call and a copy of the indices it covers.
class StripRenderer final : public ParticleRenderer {
public:
    // A negative value refuses nothing, so renderers in tests that never set it hand out every
    // buffer asked for.
    std::int32_t refuseFrom = -1;  // the creation (0 the first) from which buffers are refused
    // Counts creations only while refuseFrom is set, because the test in make stops at its first
    // half otherwise. It stays 0 in a renderer that refuses nothing, so read asked.size() there
    // for the number of requests.
    std::int32_t created = 0;
    // Owns each buffer until the renderer is destroyed. The delete calls below only count, so a
    // void pointer handed out earlier still points at live bytes after a release.
    std::vector<std::unique_ptr<Buffer>> buffers;
    // Sizes in bytes in the order requested. A size is stored before the refusal check, so a
    // refused request is listed too.
    std::vector<std::uint32_t> asked;
    std::vector<ParticleDrawCall> calls;
    std::vector<std::vector<std::uint16_t>> drawnIndices;
    std::int32_t deletedVertex = 0, deletedIndex = 0;

    void* make(std::uint32_t bytes) {
        asked.push_back(bytes);
        // With refuseFrom 1 the first call compares 0 >= 1 and gets a buffer, the second compares
        // 1 >= 1 and gets null. Since the vertex buffer is asked for first, 0 fails the vertex
        // buffer and 1 the index buffer.
        if (refuseFrom >= 0 && created++ >= refuseFrom) return nullptr;
        buffers.push_back(std::make_unique<Buffer>(bytes));
        return buffers.back().get();
    }
    void* createVertexBuffer(std::uint32_t bytes) override { return make(bytes); }
    void* createIndexBuffer(std::uint32_t bytes) override { return make(bytes); }
    void deleteVertexBuffer(void*) override { ++deletedVertex; }
    void deleteIndexBuffer(void*) override { ++deletedIndex; }
    // The indices are copied at once so that a test can look at what this draw covered. The call
    // must name an index buffer from this renderer, and firstIndex + indexCount must stay within
    // it, since memcpy reads exactly that range. Indices are 16 bits wide, hence the factor 2 on
    // both offset and length.
    void draw(const ParticleDrawCall& call) override {
        calls.push_back(call);
        const Buffer& ib = *static_cast<Buffer*>(call.indexBuffer);
        std::vector<std::uint16_t> list(call.indexCount);
        std::memcpy(list.data(), ib.bytes.data() + 2 * call.firstIndex, 2 * list.size());
        drawnIndices.push_back(list);
    }
};

// Reads the whole buffer, not just a drawn range, so comparing the result with a list also checks
// that the buffer holds nothing beyond that pattern.
std::vector<std::uint16_t> indicesOf(void* buffer) {
    const Buffer& b = *static_cast<Buffer*>(buffer);
    std::vector<std::uint16_t> out(b.bytes.size() / 2);
    std::memcpy(out.data(), b.bytes.data(), b.bytes.size());
    return out;
}

// Mirrors the packed vertex byte for byte: position at 0, colour at 12, texture coordinates at 16,
// normal at 24 and the last float at 28. The order of the members matters as much as the size,
// because vertexAt copies raw bytes over them and the size check below would not notice two
// swapped fields.
struct RibbonVertexBytes {
    float x, y, z;
    std::uint8_t rgba[4];
    float u, v;
    std::uint8_t normal[4];
    float q;
};
static_assert(sizeof(RibbonVertexBytes) == 32, "the ribbon vertex is 32 bytes");

// The index must be below the buffer's size divided by 32. Copying the bytes out avoids reading
// the byte storage through a pointer to another type.
RibbonVertexBytes vertexAt(void* buffer, std::uint32_t i) {
    RibbonVertexBytes v;
    std::memcpy(&v, static_cast<Buffer*>(buffer)->bytes.data() + 32 * i, 32);
    return v;
}

const Matrix44 kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

class RibbonDrawTest : public particle_test::ParticleDrawFixture {
protected:
    // GoogleTest builds a new fixture for every test, so the counters and lists start empty each
    // time. Tests that loop over cases make their own renderer per case for the same reason.
    StripRenderer strips;
};

// A grid of 2 segments with 3 vertices across has rows 0-2, 3-5 and 6-8. The strip runs over the
// first band one way and comes back over the second. Its 16 indices form 14 triangles, of which 8
// have area, two for each of the 4 cells; the other 6, such as (4, 1, 4) and (2, 5, 5), repeat an
// index and are there only to turn the strip.
TEST_F(RibbonDrawTest, BuildStoresTheGridStrip) {
    LocusShape shape;
    ASSERT_TRUE(shape.setup(2, 3, nullptr));
    ASSERT_TRUE(shape.build(strips, nullptr));
    // The vertex buffer comes first, with (2 + 1) x 3 = 9 vertices of 32 bytes, then 16 indices of
    // 2 bytes.
    EXPECT_EQ(strips.asked, (std::vector<std::uint32_t>{9 * 32, 16 * 2}));
    EXPECT_EQ(indicesOf(shape.indexBuffer()),
              (std::vector<std::uint16_t>{3, 0, 4, 1, 4, 2, 5, 5, 8, 5, 7, 4, 7, 3, 6, 6}));
    // A later setup keeps the buffers it does not know about rather than leaking them.
    ASSERT_TRUE(shape.setup(2, 3, nullptr));
    EXPECT_NE(shape.vertexBuffer(), nullptr);
    shape.releaseBuffers(strips);
    EXPECT_EQ(shape.vertexBuffer(), nullptr);
    EXPECT_EQ(shape.indexBuffer(), nullptr);
    EXPECT_EQ(strips.deletedVertex, 1);
    EXPECT_EQ(strips.deletedIndex, 1);
    // The first release cleared both pointers, so a second one finds nothing to delete and the
    // total stays at 2.
    shape.releaseBuffers(strips);
    EXPECT_EQ(strips.deletedVertex + strips.deletedIndex, 2);
}

TEST_F(RibbonDrawTest, FailedBuildLeavesNothingToDraw) {
    struct Case {
        std::int32_t refuseFrom;
        // When the first creation is refused there is nothing to give back. When the second is
        // refused the vertex buffer already exists, and build must delete it so that the shape is
        // not left with half a pair.
        std::int32_t vertexDeletes;
    } cases[] = {{0, 0}, {1, 1}};
    for (const Case& c : cases) {
        StripRenderer renderer;
        renderer.refuseFrom = c.refuseFrom;
        LocusShape shape;
        ASSERT_TRUE(shape.setup(4, 2, nullptr));
        EXPECT_FALSE(shape.build(renderer, nullptr));
        EXPECT_EQ(shape.vertexBuffer(), nullptr);
        EXPECT_EQ(shape.indexBuffer(), nullptr);
        EXPECT_EQ(renderer.deletedVertex, c.vertexDeletes);
        // After a failed build the shape must still take these calls: binding reports false, and
        // the draw returns without reaching the renderer.
        VertexBufferWriter writer;
        EXPECT_FALSE(shape.bindVertexWriter(writer));
        shape.draw(renderer, shape.vertexCount(), shape.indexCount() - 2, kIdentity, Vector(1, 1, 1, 1), nullptr);
        EXPECT_TRUE(renderer.calls.empty());
    }
    // A refused grid makes no buffer at all.
    LocusShape refused;
    EXPECT_FALSE(refused.setup(0, 3, nullptr));
    // The loop above used its own renderers, so an empty list here shows that build stopped before
    // asking the fixture's renderer for anything.
    EXPECT_FALSE(refused.build(strips, nullptr));
    EXPECT_TRUE(strips.asked.empty());
}

TEST_F(RibbonDrawTest, BoundWriterPacksRibbonVerticesAndOneStripIsDrawn) {
    LocusShape shape;
    ASSERT_TRUE(shape.setup(1, 2, nullptr));
    ASSERT_TRUE(shape.build(strips, nullptr));
    VertexBufferWriter writer;
    ASSERT_TRUE(shape.bindVertexWriter(writer));
    EXPECT_EQ(writer.Stride(), 32);
    EXPECT_EQ(writer.Capacity(), 4u);
    // Begin has to succeed before the first Write, and End closes the pass before the bytes are
    // read back below.
    ASSERT_TRUE(writer.Begin());
    const Vector normal(0, 0, 1, 0), colour(1.0f, 0.5f, 0.25f, 1.0f);
    for (int i = 0; i < 5; ++i) {  // one more than the buffer holds: skipped
        const Vector position(static_cast<float>(i), 1, 2, 1), texture(static_cast<float>(i), 0.5f, 0, 1);
        // The record carries addresses, not values, so the four vectors must live until Write has
        // returned.
        const Resource::RibbonVertexRecord record{&position, &normal, &colour, &texture};
        writer.Write(&record);
    }
    writer.End();
    EXPECT_EQ(writer.ElementsWritten(), 4);
    for (std::uint32_t i = 0; i < 4; ++i) {
        const RibbonVertexBytes v = vertexAt(shape.vertexBuffer(), i);
        EXPECT_EQ(v.x, static_cast<float>(i));
        EXPECT_EQ(v.u, static_cast<float>(i));
        // The channels are cut, not rounded: 0.5 x 255 = 127.5 is stored as 127 and 0.25 x 255 =
        // 63.75 as 63. Rounding would give 128 and 64.
        EXPECT_EQ((std::vector<int>{v.rgba[0], v.rgba[1], v.rgba[2], v.rgba[3]}), (std::vector<int>{255, 127, 63, 255}));
        // A normal's range of -1 to 1 is moved to 0 to 255, so 0 becomes 127 and 1 becomes 255.
        // The fourth byte is 0, not 127, so the w of 0 does not go through the same mapping.
        EXPECT_EQ((std::vector<int>{v.normal[0], v.normal[1], v.normal[2], v.normal[3]}),
                  (std::vector<int>{127, 127, 255, 0}));
    }
    DrawSettings settings;
    settings.flags = 1;
    Matrix44 at = kIdentity;
    // Row 3 holds the translation, as the vectors are rows in this layout. The check on the y of
    // row 3 further down shows that the shape keeps the matrix it was last drawn with.
    at.row[3] = Vector(5, 6, 7, 1);
    // A strip of n indices makes n - 2 triangles, which is why 2 is taken off to pass a triangle
    // count. The draw adds them back: 3 triangles cover the 5 indices 0, 2, 1, 3, 3, and the last
    // triangle (1, 3, 3) is flat.
    shape.draw(strips, shape.vertexCount(), shape.indexCount() - 2, at, Vector(1, 0, 0, 1), &settings);
    ASSERT_EQ(strips.calls.size(), 1u);
    const ParticleDrawCall& call = strips.calls[0];
    EXPECT_EQ(call.primitive, Resource::kPrimitiveTriangleStrip);
    EXPECT_EQ(call.stride, 32u);
    EXPECT_EQ(call.firstIndex, 0u);
    EXPECT_EQ(call.vertexCount, 4u);
    EXPECT_EQ(strips.drawnIndices[0], (std::vector<std::uint16_t>{0, 2, 1, 3, 3}));
    EXPECT_EQ(call.settings.flags, 1);
    EXPECT_EQ(shape.matrix().row[3].y, 6.0f);
    // No triangles, no draw.
    shape.draw(strips, shape.vertexCount(), 0, at, Vector(1, 0, 0, 1), &settings);
    EXPECT_EQ(strips.calls.size(), 1u);
}

TEST_F(RibbonDrawTest, ModelRibbonsNeedTheirMaterial) {
    LocusShape shape;
    ASSERT_TRUE(shape.setup(1, 2, nullptr));
    ASSERT_TRUE(shape.build(strips, nullptr));
    DrawSettings settings;
    settings.flags = 1;
    const Vector white(1, 1, 1, 1);
    // Without a model the shape needs no material record, and the caller's settings reach the draw
    // call unchanged.
    EXPECT_TRUE(shape.drawWithModelMaterial(strips, nullptr, 4, 3, kIdentity, white, &settings));
    ASSERT_EQ(strips.calls.size(), 1u);
    EXPECT_EQ(strips.calls[0].settings.flags, 1);
    // Only the address of this int is used, to mark the shape as having a model.
    const int model = 0;
    shape.setModel(&model);
    EXPECT_FALSE(shape.drawWithModelMaterial(strips, nullptr, 4, 3, kIdentity, white, &settings));
    // Naming the same model is not enough: with its second field true the record is still refused,
    // and the count of calls stays at 1.
    const Resource::ShapeMaterialRecord record{&model, true};
    EXPECT_FALSE(shape.drawWithModelMaterial(strips, &record, 4, 3, kIdentity, white, &settings));
    EXPECT_EQ(strips.calls.size(), 1u);
    // A model's mesh keeps its own settings.
    shape.draw(strips, 4, 3, kIdentity, white, &settings);
    ASSERT_EQ(strips.calls.size(), 2u);
    EXPECT_EQ(strips.calls[1].settings.flags, 0);
}

// In mode 2 a ring has six vertices, three for each of two ribbons. With one segment, the first 8
// indices cover ribbon 0-2 and 6-8, the pair 3, 3 joins the strips without visible triangles, and
// the last 8 cover ribbon 3-5 and 9-11. That makes 8 indices per segment in mode 0, and twice that
// plus 2 in mode 2.
TEST_F(RibbonDrawTest, TrailBuffersHoldTheirPattern) {
    struct Case {
        std::uint8_t mode;
        std::int32_t subdivisions;
        std::vector<std::uint16_t> indices;
    } cases[] = {
        {0, 2, {3, 0, 4, 1, 4, 2, 5, 5, 8, 5, 7, 4, 7, 3, 6, 6}},
        {2, 1, {6, 0, 7, 1, 7, 2, 8, 8, 3, 3, 9, 3, 10, 4, 10, 5, 11, 11}},
    };
    for (const Case& c : cases) {
        StripRenderer renderer;
        // The pointers must start as null, because createTrailBuffers keeps a buffer that is
        // already there, as the second call below relies on.
        void* vertices = nullptr;
        void* indices = nullptr;
        const std::int64_t vertexCount = (c.subdivisions + 1) * trailRingSize(c.mode);
        const std::int64_t indexCount = trailIndexCount(c.subdivisions, c.mode);
        ASSERT_TRUE(createTrailBuffers(renderer, nullptr, &vertices, vertexCount, &indices, indexCount, c.subdivisions,
                                       c.mode));
        EXPECT_EQ(renderer.asked, (std::vector<std::uint32_t>{static_cast<std::uint32_t>(vertexCount * 32),
                                                              static_cast<std::uint32_t>(indexCount * 2)}));
        EXPECT_EQ(indicesOf(indices), c.indices) << int(c.mode);
        // Buffers already there are kept.
        ASSERT_TRUE(createTrailBuffers(renderer, nullptr, &vertices, vertexCount, &indices, indexCount, c.subdivisions,
                                       c.mode));
        EXPECT_EQ(renderer.asked.size(), 2u);
        releaseTrailBuffers(renderer, &vertices, &indices);
        EXPECT_EQ(vertices, nullptr);
        EXPECT_EQ(renderer.deletedVertex + renderer.deletedIndex, 2);
    }
}

// The first four cases leave refuseFrom at -1, so the renderer would agree and the refusal must
// come from the arguments. The third needs 8 x 2 = 16 indices and offers 15. The last two pass the
// argument checks and fail in the renderer instead.
TEST_F(RibbonDrawTest, TrailBufferRefusals) {
    struct Case {
        std::int64_t vertices, indices;
        std::int32_t subdivisions;
        std::int32_t refuseFrom;
    } cases[] = {
        {0, 16, 2, -1},       // no vertices
        {65537, 16, 2, -1},   // past 16-bit indices
        {9, 15, 2, -1},       // the pattern does not fit
        {9, 16, 0, -1},       // no segments
        {9, 16, 2, 0},        // the renderer makes no vertex buffer
        {9, 16, 2, 1},        // nor an index buffer
    };
    for (const Case& c : cases) {
        StripRenderer renderer;
        renderer.refuseFrom = c.refuseFrom;
        void* vertices = nullptr;
        void* indices = nullptr;
        EXPECT_FALSE(createTrailBuffers(renderer, nullptr, &vertices, c.vertices, &indices, c.indices, c.subdivisions, 0))
            << c.vertices << " " << c.indices;
        EXPECT_EQ(indices, nullptr);
        // The index pointer is null in every case, so the release must cope with a pair that was
        // never completed.
        releaseTrailBuffers(renderer, &vertices, &indices);
    }
}

// A full ring of n samples with the newest at the head. The loop adds the oldest first, so the
// head sample has x = 0 and the samples behind it have 1, 2 and so on. The ring points into this
// object's own vector: a copy of the ring is good only while the Trail lives, and a copied Trail
// would still point at the first one's samples.
struct Trail {
    explicit Trail(int n) : samples(static_cast<std::size_t>(n)) {
        ring.samples = samples.data();
        ring.capacity = n;
        for (int i = n - 1; i >= 0; --i) {
            ring.head = ringStepBack(ring.capacity, ring.head);
            ring.count = ringGrow(ring.capacity, ring.count);
            samples[ring.head].position = Vector(static_cast<float>(i), 0, -5.0f, 0);
        }
        // Runs after the loop because it works over the whole ring, which has its final positions,
        // head and count only now.
        updateAllMidpoints(ring);
    }
    std::vector<TrailSample> samples;
    TrailRing ring;
};

TEST_F(RibbonDrawTest, TrailWrittenThroughTheBoundWritersIsDrawn) {
    const std::int32_t subdivisions = 4;
    TrailDrawRecord record;
    record.trailMatrix = &kIdentity;
    record.subdivisions = subdivisions;
    record.mode = 0;
    record.vertexCount = (subdivisions + 1) * 3;
    record.indexCount = trailIndexCount(subdivisions, 0);
    VertexBufferWriter vertices;
    IndexBufferWriter indices;
    // The record has no buffers yet, so there is nothing to bind. The next refusal, with buffers
    // in place, comes from the material record alone, and clearing that lets the same record bind.
    EXPECT_FALSE(bindTrailWriters(record, vertices, indices));
    ASSERT_TRUE(createTrailBuffers(strips, nullptr, &record.vertexBuffer, record.vertexCount, &record.indexBuffer,
                                   record.indexCount, subdivisions, 0));
    const Resource::ShapeMaterialRecord modelMaterial{nullptr, true};
    record.material = &modelMaterial;
    EXPECT_FALSE(bindTrailWriters(record, vertices, indices));
    record.material = nullptr;
    ASSERT_TRUE(bindTrailWriters(record, vertices, indices));
    EXPECT_EQ(vertices.Stride(), 32);

    Trail trail(12);
    TrailBuildInput in;
    in.ring = trail.ring;
    in.writer = &vertices;
    in.length = 100.0f;
    in.subdivisions = subdivisions;
    in.startWidth = in.middleWidth = 2.0f;
    in.endWidth = 0.0f;
    const Vector red(1, 0, 0, 1);
    in.centreStart = in.centreEnd = in.edgeStart = in.edgeEnd = &red;
    ASSERT_TRUE(vertices.Begin());
    record.primitiveCount = buildTrailVertices(0, in);
    vertices.End();
    EXPECT_EQ(record.primitiveCount, 24);
    // Five rings of 3 vertices, which fills the buffer exactly.
    EXPECT_EQ(vertices.ElementsWritten(), 15);
    // The head ring: its middle vertex on the head sample, red.
    const RibbonVertexBytes middle = vertexAt(record.vertexBuffer, 1);
    EXPECT_FLOAT_EQ(middle.x, 0.0f);
    EXPECT_FLOAT_EQ(middle.z, -5.0f);
    EXPECT_EQ((std::vector<int>{middle.rgba[0], middle.rgba[1], middle.rgba[2], middle.rgba[3]}),
              (std::vector<int>{255, 0, 0, 255}));
    drawTrail(strips, record);
    ASSERT_EQ(strips.calls.size(), 1u);
    EXPECT_EQ(strips.calls[0].stride, 32u);
    // The 24 triangles returned by the build need 24 + 2 indices, fewer than the 32 stored for 4
    // segments.
    EXPECT_EQ(strips.calls[0].indexCount, 26u);
    EXPECT_EQ(strips.calls[0].vertexCount, 15u);
}

TEST_F(RibbonDrawTest, TrailDrawsFromItsStartVertex) {
    struct Case {
        std::uint8_t mode;
        std::int32_t primitives;
        std::int32_t startVertex;
        std::vector<std::uint32_t> firstIndices;
        // In modes 0 and 1 the draw takes the triangle count plus 2, cut at the buffer's size, so
        // 32 gives 32 and not 34. In mode 2 the two joining triangles come off and the rest is
        // halved: 50 gives (50 - 2) / 2 + 2 = 26 for each strip, and 2 leaves nothing to draw.
        // With 4 segments the second strip starts after 8 x 4 indices and the joining pair, at 34.
        std::vector<std::uint32_t> indexCounts;
    } cases[] = {
        {0, 24, 0, {0}, {26}},
        {0, 32, 15, {0}, {32}},  // never past the index buffer
        {0, 0, 0, {}, {}},
        {1, 8, 3, {0}, {10}},
        // Crossed ribbons: both strips, each as far as the trail has grown.
        {2, 50, 0, {0, 34}, {26, 26}},
        {2, 18, 0, {0, 34}, {10, 10}},
        {2, 2, 0, {}, {}},
    };
    for (const Case& c : cases) {
        StripRenderer renderer;
        TrailDrawRecord record;
        record.trailMatrix = &kIdentity;
        record.subdivisions = 4;
        record.mode = c.mode;
        record.vertexCount = 30 * trailRingSize(c.mode);
        record.indexCount = trailIndexCount(4, c.mode);
        ASSERT_TRUE(createTrailBuffers(renderer, nullptr, &record.vertexBuffer, record.vertexCount, &record.indexBuffer,
                                       record.indexCount, 4, c.mode));
        record.startVertex = c.startVertex;
        record.primitiveCount = c.primitives;
        drawTrail(renderer, record);
        std::vector<std::uint32_t> firsts, counts;
        for (const ParticleDrawCall& call : renderer.calls) {
            firsts.push_back(call.firstIndex);
            counts.push_back(call.indexCount);
            // The start vertex moves the stream, not the indices: vertex 15 is a byte offset of
            // 480, and firstIndex stays as it was. One stored pattern can therefore serve a trail
            // that begins anywhere in the vertex buffer, and the vertex count shrinks by the same
            // 15.
            EXPECT_EQ(call.streamOffset, static_cast<std::uint32_t>(c.startVertex) * 32);
            EXPECT_EQ(call.vertexCount, static_cast<std::uint32_t>(record.vertexCount - c.startVertex));
        }
        EXPECT_EQ(firsts, c.firstIndices) << int(c.mode) << " " << c.primitives;
        EXPECT_EQ(counts, c.indexCounts) << int(c.mode) << " " << c.primitives;
        // The mode 2 case that draws nothing has no lists at all, so the check for empty must come
        // before the look at entry 1.
        if (c.mode == 2 && !renderer.drawnIndices.empty()) {
            // The second strip starts on the second ribbon's vertices.
            EXPECT_EQ(renderer.drawnIndices[1][0], 9);
            EXPECT_EQ(renderer.drawnIndices[1][1], 3);
        }
    }
    // Without the trail's matrix nothing is drawn.
    StripRenderer renderer;
    // Buffers, counts and triangles are all set below, which leaves the matrix as the one thing
    // that can stop the draw.
    TrailDrawRecord record;
    record.mode = 0;
    record.vertexCount = 15;
    record.indexCount = 32;
    ASSERT_TRUE(createTrailBuffers(renderer, nullptr, &record.vertexBuffer, 15, &record.indexBuffer, 32, 4, 0));
    record.primitiveCount = 24;
    drawTrail(renderer, record);
    EXPECT_TRUE(renderer.calls.empty());
}

}  // namespace
