// The rings a continual trail writes over its midpoint chain, read back from memory.
#include <app/common/effect/KaxControl/Controls/ContinualCommon/TrailDraw.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace vireo::effect::KaxControl::Controls;

// The parts of one vertex as the trail handed them over.
struct TrailVertexInput {
    Vector position;
    Vector normal;
    Vector colour;
    Vector texture;
};

// A writer over plain memory: the records' parts stored as they are.
struct MemoryWriter : VertexBufferWriter {
    // The base class keeps a raw pointer into the vector, so the vector must not be resized after
    // this.
    explicit MemoryWriter(std::uint32_t count) : bytes(count * sizeof(TrailVertexInput)) {
        Setup(bytes.data(), sizeof(TrailVertexInput), static_cast<std::uint32_t>(bytes.size()));
        // The record holds only pointers to its parts. They are followed and copied during the
        // write, so the stored vertex doesn't depend on how long the builder keeps its
        // temporaries.
        SetWriteFunction([](void* to, const void* from) {
            const auto& r = *static_cast<const Resource::RibbonVertexRecord*>(from);
            const TrailVertexInput v{*r.position, *r.normal, *r.colour, *r.texture};
            std::memcpy(to, &v, sizeof v);
        });
    }
    // Must run before each build: it sets the write target and clears the counters, so that
    // ElementsWritten counts one build alone.
    bool Begin() override {
        locked_ = bytes.data();
        bytesWritten_ = 0;
        elementsWritten_ = 0;
        return true;
    }
    // Only the write target is dropped. The bytes stay readable through at(), which is why most
    // tests here never call this.
    void End() override { locked_ = nullptr; }
    const TrailVertexInput& at(std::uint32_t i) const {
        return *reinterpret_cast<const TrailVertexInput*>(bytes.data() + i * sizeof(TrailVertexInput));
    }
    std::vector<std::uint8_t> bytes;
};

// The ring points into this object's own samples, so a copied Trail would still refer to the
// samples of the first one.
struct Trail {
    // Points from the head backwards, their midpoint chain built.
    explicit Trail(const std::vector<Vector>& points) : samples(points.size()) {
        ring.samples = samples.data();
        ring.capacity = static_cast<std::int32_t>(points.size());
        // Walks the points from last to first because each step back makes the new slot the head.
        // The first point is written last and ends up as the head, and the ring is exactly full.
        for (auto it = points.rbegin(); it != points.rend(); ++it) {
            ring.head = ringStepBack(ring.capacity, ring.head);
            ring.count = ringGrow(ring.capacity, ring.count);
            samples[ring.head].position = Vector(it->x, it->y, it->z, 0);
        }
        // Runs after all samples are in place, since a midpoint needs the positions on both sides
        // of it.
        updateAllMidpoints(ring);
    }
    std::vector<TrailSample> samples;
    TrailRing ring;
};

// Checks w too, so a bad alpha or fourth component fails as well.
bool finite(const Vector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

// The common input: four subdivisions, which give five rings, and a width going from 2 to 0. The
// length of 100 is longer than the test trails and is therefore cut to the chain's own length. The
// trail and the writer are referred to by pointer and must outlive the build.
TrailBuildInput straightInput(const Trail& trail, VertexBufferWriter& writer, std::uint8_t mode) {
    TrailBuildInput in;
    in.ring = trail.ring;
    in.writer = &writer;
    in.length = 100.0f;
    in.subdivisions = 4;
    in.startWidth = 2.0f, in.middleWidth = 2.0f, in.endWidth = 0.0f;
    in.mode = mode;
    return in;
}

// The points run along x from 0 at a depth of -5, so the head is at x = 0.
std::vector<Vector> line(int n, float spacing) {
    std::vector<Vector> points;
    for (int i = 0; i < n; ++i) points.push_back(Vector(spacing * static_cast<float>(i), 0, -5.0f, 1));
    return points;
}

TEST(TrailDrawTest, RingsAndPrimitiveCounts) {
    const Trail trail(line(6, 1.0f));
    for (std::uint8_t mode : {0, 1, 2}) {
        MemoryWriter writer(64);
        writer.Begin();
        const std::int32_t primitives = buildTrailVertices(0, straightInput(trail, writer, mode));
        writer.End();
        // The result equals trailIndexCount for one less than the number of subdivisions: 8 * 3 =
        // 24 for the modes with one ribbon, and 16 * 3 + 2 = 50 for mode 2 with two.
        EXPECT_EQ(primitives, mode == 2 ? 50 : 24);
        EXPECT_EQ(writer.ElementsWritten(), 5u * static_cast<std::uint32_t>(trailRingSize(mode)));
        // The first ring lies on the head; the width runs linearly from 1 to 0.
        const TrailVertexInput& middle = writer.at(1);
        EXPECT_NEAR(middle.position.x, 0.0f, 1e-5f);
        EXPECT_NEAR(middle.position.z, -5.0f, 1e-5f);
        // Edge to centre is half the width, so a start width of 2 gives 1.
        const float firstHalf = writer.at(0).position.distance3(writer.at(1).position);
        EXPECT_NEAR(firstHalf, 1.0f, 1e-4f) << int(mode);
        const std::uint32_t r = static_cast<std::uint32_t>(trailRingSize(mode));
        // Ring 2 of 0 to 4 lies halfway along, where the width is 1 and its half 0.5.
        EXPECT_NEAR(writer.at(2 * r).position.distance3(writer.at(2 * r + 1).position), 0.5f, 1e-3f);
        for (std::uint32_t i = 0; i < writer.ElementsWritten(); ++i) EXPECT_TRUE(finite(writer.at(i).position));
    }
}

TEST(TrailDrawTest, TooShortWritesNothing) {
    const Trail one(line(1, 1.0f));
    MemoryWriter writer(16);
    writer.Begin();
    // A single sample has no midpoint and so no chain to follow: nothing is written and the count
    // is 0.
    EXPECT_EQ(buildTrailVertices(0, straightInput(one, writer, 0)), 0);
    EXPECT_EQ(writer.ElementsWritten(), 0u);
}

TEST(TrailDrawTest, FaceAngleTiltsEdgeNormals) {
    const Trail trail(line(6, 1.0f));
    for (float angle : {0.0f, 1.5707964f}) {
        MemoryWriter writer(64);
        writer.Begin();
        TrailBuildInput in = straightInput(trail, writer, 1);
        in.faceAngle = angle;
        buildTrailVertices(0, in);
        // Vertices 3 and 4 are the first edge and the centre of the second ring.
        const Vector& edge = writer.at(3).normal;
        const Vector& centre = writer.at(4).normal;
        // The direction from the centre out to the edge. At a face angle of 0 the edge normal
        // equals the centre's, and at a quarter turn it points along this direction.
        const Vector side = Vector(writer.at(3).position.x - writer.at(4).position.x,
                                   writer.at(3).position.y - writer.at(4).position.y,
                                   writer.at(3).position.z - writer.at(4).position.z, 0);
        Vector unitSide;
        side.normalize3(unitSide);
        const Vector& expected = angle == 0.0f ? centre : unitSide;
        EXPECT_NEAR(edge.x, expected.x, 1e-4f);
        EXPECT_NEAR(edge.y, expected.y, 1e-4f);
        EXPECT_NEAR(edge.z, expected.z, 1e-4f);
    }
}

// A trail doubling back on itself turns its carried frame through a half turn.
TEST(TrailDrawTest, FoldingTrailStaysFinite) {
    // Besides the reversal, the chain has a link of no length: the midpoints on both sides of the
    // turning point at z = 2 are both at z = 1.5. Neither may lead to a division by zero.
    const Trail trail({{0, 0, 0, 1}, {0, 0, 1, 1}, {0, 0, 2, 1}, {0, 0, 1, 1}, {0, 0, 0, 1}});
    for (std::uint8_t mode : {0, 1, 2}) {
        MemoryWriter writer(128);
        writer.Begin();
        TrailBuildInput in = straightInput(trail, writer, mode);
        in.subdivisions = 8;
        // Option 1 turns on corner narrowing, so the fold is tested with it as well.
        buildTrailVertices(1, in);
        ASSERT_GT(writer.ElementsWritten(), 0u);
        for (std::uint32_t i = 0; i < writer.ElementsWritten(); ++i) {
            EXPECT_TRUE(finite(writer.at(i).position)) << int(mode) << " " << i;
            EXPECT_TRUE(finite(writer.at(i).normal)) << int(mode) << " " << i;
        }
    }
}

// Corner narrowing keeps a straight chain's widths (rounding never leaves them NaN) and narrows
// a right-angled bend by a factor within [0.5, 1].
TEST(TrailDrawTest, CornerNarrowing) {
    // Returns edge-to-centre distances, one per ring. The width is 2 from end to end, so without
    // narrowing each value is about 1 and any drop comes from the corner option.
    auto halves = [](const Trail& trail, std::uint8_t options) {
        MemoryWriter writer(64);
        writer.Begin();
        TrailBuildInput in = straightInput(trail, writer, 1);
        in.subdivisions = 8;
        in.endWidth = 2.0f;
        buildTrailVertices(options, in);
        std::vector<float> out;
        // Steps ring by ring and reads only rings that are complete. Adding to i avoids the
        // unsigned wrap that subtracting from a count of zero would cause.
        for (std::uint32_t i = 0; i + 2 < writer.ElementsWritten(); i += 3) {
            out.push_back(writer.at(i).position.distance3(writer.at(i + 1).position));
        }
        return out;
    };
    // The points advance by a slanted step of (0.2, 0.3, -1.1), which floats can't hold exactly.
    // The link directions may therefore differ by rounding although the chain is straight.
    const Trail straight({{0.1f, 0.2f, -5, 1}, {0.3f, 0.5f, -6.1f, 1}, {0.5f, 0.8f, -7.2f, 1}, {0.7f, 1.1f, -8.3f, 1}});
    const std::vector<float> plain = halves(straight, 0), narrowed = halves(straight, 1);
    ASSERT_EQ(plain.size(), narrowed.size());
    ASSERT_FALSE(plain.empty());
    for (std::size_t i = 0; i < plain.size(); ++i) {
        EXPECT_TRUE(std::isfinite(narrowed[i]));
        EXPECT_FLOAT_EQ(narrowed[i], plain[i]);
    }
    // The path runs along -z and then turns onto +x at (0, 0, -7).
    const Trail bent({{0, 0, -5, 1}, {0, 0, -7, 1}, {2, 0, -7, 1}, {4, 0, -7, 1}});
    const std::vector<float> wide = halves(bent, 0), bend = halves(bent, 1);
    ASSERT_EQ(wide.size(), bend.size());
    bool narrower = false;
    for (std::size_t i = 0; i < wide.size(); ++i) {
        EXPECT_GE(bend[i], wide[i] * 0.5f - 1e-5f);
        EXPECT_LE(bend[i], wide[i] + 1e-5f);
        // At least one ring must be more than one percent narrower. Without this, an option that
        // did nothing would pass both bounds above.
        narrower = narrower || bend[i] < wide[i] * 0.99f;
    }
    EXPECT_TRUE(narrower);
}

// The middle key: widths 2, 4 at half the length, 0; colours red, green (times the middle
// multiplier), blue, all times the colour multiplier; texture coordinates along and across.
TEST(TrailDrawTest, MiddleKeyRampsAndTextures) {
    const Trail trail(line(6, 1.0f));
    // The two multipliers touch different channels, so each can be seen in the result: one halves
    // alpha, the other doubles red, green and blue.
    const Vector red(1, 0, 0, 1), green(0, 1, 0, 1), blue(0, 0, 1, 1), half(1, 1, 1, 0.5f), twice(2, 2, 2, 1);
    for (std::uint8_t mapping : {0, 1}) {
        MemoryWriter writer(64);
        writer.Begin();
        TrailBuildInput in = straightInput(trail, writer, 1);
        in.middleKey = 1;
        // With five rings, a key at 0.5 falls on ring 2.
        in.widthKey = 0.5f, in.colourKey = 0.5f;
        in.startWidth = 2, in.middleWidth = 4, in.endWidth = 0;
        in.centreStart = &red, in.centreMiddle = &green, in.centreEnd = &blue;
        in.middleMultiplier = &half;
        in.colourMultiplier = &twice;
        TrailTextureSettings texture;
        texture.mapping = mapping;
        in.texture = &texture;
        ASSERT_EQ(buildTrailVertices(0, in), 24);
        // The widths are 2, 3, 4, 2 and 0, rising to the middle key and falling after it. These
        // are their halves.
        const float expectedHalf[5] = {1.0f, 1.5f, 2.0f, 1.0f, 0.0f};
        for (std::uint32_t k = 0; k < 5; ++k) {
            EXPECT_NEAR(writer.at(3 * k).position.distance3(writer.at(3 * k + 1).position), expectedHalf[k], 1e-3f);
        }
        // Vertex 7 is the centre of ring 2. Green (0, 1, 0, 1) times the middle multiplier and the
        // colour multiplier gives (0, 2, 0, 0.5).
        const Vector& middle = writer.at(7).colour;
        EXPECT_NEAR(middle.x, 0.0f, 1e-3f);
        EXPECT_NEAR(middle.y, 2.0f, 1e-3f);
        EXPECT_NEAR(middle.w, 0.5f, 1e-3f);
        // Vertex 13 is the centre of the last ring, where blue is doubled.
        EXPECT_NEAR(writer.at(13).colour.z, 2.0f, 1e-3f);
        const float length = clampTrailLength(trail.ring, 100.0f);
        // Mapping 0 stretches the texture over the trail: 0 to 1 along its length, and 0, 0.5 and
        // 1 across each ring.
        if (mapping == 0) {
            EXPECT_NEAR(writer.at(12).texture.x, 1.0f, 1e-4f);
            EXPECT_EQ(writer.at(12).texture.y, 0.0f);
            EXPECT_EQ(writer.at(13).texture.y, 0.5f);
            EXPECT_EQ(writer.at(14).texture.y, 1.0f);
        } else {
            // Mapping 1 measures in distance instead. Ring 2 lies at half the clamped length, and
            // across the ring the coordinate is 0.5 plus or minus the half width of 2, that is
            // -1.5 and 2.5.
            EXPECT_NEAR(writer.at(6).texture.x, length * 0.5f, 1e-4f);
            EXPECT_NEAR(writer.at(6).texture.y, 0.5f - 2.0f, 1e-3f);
            EXPECT_NEAR(writer.at(8).texture.y, 0.5f + 2.0f, 1e-3f);
        }
    }
}

// Many subdivisions over a chain of three samples: every ring lies within the chain.
TEST(TrailDrawTest, ManyRingsOnShortChain) {
    const Trail trail(line(3, 1.0f));
    MemoryWriter writer(256);
    writer.Begin();
    TrailBuildInput in = straightInput(trail, writer, 2);
    // Points at 0, 1 and 2 have midpoints at 0.5 and 1.5, so many rings share each of the few
    // links.
    in.subdivisions = 20;
    in.length = 1.0f;  // of 1.5
    const std::int32_t primitives = buildTrailVertices(0, in);
    EXPECT_EQ(writer.ElementsWritten(), 21u * 6u);
    EXPECT_EQ(primitives, trailIndexCount(19, 2));
    // Steps by the ring size of 6 and checks the centre vertex of the first ribbon.
    for (std::uint32_t i = 0; i < writer.ElementsWritten(); i += 6) {
        EXPECT_GE(writer.at(i + 1).position.x, -1e-5f);
        EXPECT_LE(writer.at(i + 1).position.x, 1.5f + 1e-5f);
    }
}

// Through the ribbon vertex encoder: 32 bytes a vertex, colour packed as bytes.
TEST(TrailDrawTest, PackedRibbonVertices) {
    const Trail trail(line(6, 1.0f));
    // The buffer holds exactly five rings of three vertices, with no room to spare.
    struct Packed : VertexBufferWriter {
        std::uint8_t bytes[15 * 32] = {};
        Packed() {
            Setup(bytes, Resource::kRibbonVertexStride, sizeof bytes);
            SetWriteFunction(Resource::encodeRibbonVertex);
        }
        bool Begin() override {
            locked_ = bytes;
            bytesWritten_ = 0;
            elementsWritten_ = 0;
            return true;
        }
    } writer;
    writer.Begin();
    const Vector grey(0.5f, 0.25f, 1.0f, 1.0f);
    TrailBuildInput in = straightInput(trail, writer, 0);
    // Only the centre colours are set; the edge colours keep their defaults.
    in.centreStart = &grey, in.centreEnd = &grey;
    ASSERT_EQ(buildTrailVertices(0, in), 24);
    EXPECT_EQ(writer.ElementsWritten(), 15u);
    float z;
    // Vertex 1, the centre of the first ring, starts at byte 32. Its z is the third float, at
    // offset 8, and its colour bytes begin at offset 12.
    std::memcpy(&z, writer.bytes + 32 + 8, 4);
    EXPECT_EQ(z, -5.0f);
    // The packing cuts off the fraction: 0.5 * 255 = 127.5 becomes 127, and 0.25 * 255 = 63.75
    // becomes 63.
    EXPECT_EQ(writer.bytes[32 + 12], 127);
    EXPECT_EQ(writer.bytes[32 + 13], 63);
    EXPECT_EQ(writer.bytes[32 + 14], 255);
    EXPECT_EQ(writer.bytes[12], 255);  // edges white
}

// Keys at the very end of the trail, where rounding may pass them on the last ring.
TEST(TrailDrawTest, KeysAtTheEndStayFinite) {
    const Trail trail(line(7, 0.7f));
    // These counts give steps of 1/3, 1/7 and 1/10, which floats can't hold exactly, so the last
    // ring may land slightly before or after the key.
    for (std::int32_t subdivisions : {3, 7, 10}) {
        MemoryWriter writer(128);
        writer.Begin();
        TrailBuildInput in = straightInput(trail, writer, 1);
        in.middleKey = 1;
        // With the key at 1, the ramp from middle to end has a span of 1 - 1 = 0. Dividing by it
        // would give NaN or infinity in the width or the colour.
        in.widthKey = 1.0f, in.colourKey = 1.0f;
        in.middleWidth = 3.0f;
        in.subdivisions = subdivisions;
        buildTrailVertices(0, in);
        // All rings must be written, the last one included, even when rounding moves it past the
        // key.
        ASSERT_EQ(writer.ElementsWritten(), 3u * static_cast<std::uint32_t>(subdivisions + 1));
        for (std::uint32_t i = 0; i < writer.ElementsWritten(); ++i) {
            EXPECT_TRUE(finite(writer.at(i).position)) << subdivisions << " " << i;
            EXPECT_TRUE(finite(writer.at(i).colour)) << subdivisions << " " << i;
        }
    }
}

}  // namespace
