// The ribbon grid strip, the ribbon vertex bytes and the Hermite curve through trail points.
#include <app/common/effect/KaxControl/Controls/Common/HermiteCurve.h>
#include <app/common/effect/KaxControl/Controls/ContinualCommon/TrailHistory.h>
#include <app/common/effect/KaxControl/Controls/Resource/LocusShape.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace vireo::effect::KaxControl::Controls;
using Resource::LocusShape;

// Checks the geometry shared by ribbons and trails: strip indices over a grid, the packed vertex
// layout, and a Hermite curve through given points. A shape must be set up before its index count
// is known, and the helper sizes its output from that count. A grid of r rows has r + 1 lines of
// vertices. The curve reads arrays owned by its user and needs segment lengths before it can
// compute tangents.
std::vector<std::uint16_t> strip(std::int32_t rows, std::int32_t columns) {
    LocusShape shape;
    EXPECT_TRUE(shape.setup(rows, columns, nullptr));
    std::vector<std::uint16_t> out(static_cast<std::size_t>(shape.indexCount()));
    EXPECT_EQ(shape.writeIndices(out.data(), shape.indexCount()), shape.indexCount());
    return out;
}

TEST(LocusShapeTest, GridStrips) {
    // Vertices 0 to 8 form three lines of three. The first row runs left to right and the second
    // comes back, joined by the repeated 5. The repeated 4 adds an empty triangle that turns the
    // diagonal in the second half.
    EXPECT_EQ(strip(2, 3), (std::vector<std::uint16_t>{3, 0, 4, 1, 4, 2, 5, 5, 8, 5, 7, 4, 7, 3, 6, 6}));
    EXPECT_EQ(strip(2, 4),
              (std::vector<std::uint16_t>{4, 0, 5, 1, 5, 2, 6, 3, 7, 7, 11, 7, 10, 6, 9, 5, 9, 4, 8, 8}));
    EXPECT_EQ(strip(3, 2), (std::vector<std::uint16_t>{0, 2, 1, 3, 3, 5, 3, 4, 2, 4, 4, 6, 5, 7, 7}));
    LocusShape shape;
    ASSERT_TRUE(shape.setup(3, 2, nullptr));
    // Three rows of 5 indices make the 15 above, over (3 + 1) x 2 = 8 vertices.
    EXPECT_EQ(shape.indicesPerRow(), 5);
    EXPECT_EQ(shape.vertexCount(), 8);
    // The trail's three-vertex rings use the same strip as a three-column ribbon.
    std::uint16_t trail[16];
    ASSERT_EQ(writeTrailIndices(trail, 16, 2, 0), 16);
    EXPECT_EQ(std::vector<std::uint16_t>(trail, trail + 16), strip(2, 3));
}

TEST(LocusShapeTest, GridsIndicesCannotReachAreRefused) {
    struct Case {
        std::int32_t rows, columns;
        // Indices have 16 bits. 32,767 rows of two columns use 65,536 vertices, so the last index,
        // 65,535, just fits; a third column would need 98,304. A single column is refused although
        // its vertices would fit, since it has no width.
        bool accepted;
    } cases[] = {{300, 300, false}, {0, 4, false}, {4, 0, false}, {-1, 3, false}, {32767, 2, true}, {32767, 3, false}, {40000, 1, false}};
    for (const Case& c : cases) {
        LocusShape shape;
        EXPECT_EQ(shape.setup(c.rows, c.columns, nullptr), c.accepted) << c.rows << "x" << c.columns;
        if (!c.accepted) {
            // A refused setup leaves the shape empty.
            EXPECT_EQ(shape.indexCount(), 0);
        }
    }
}

TEST(LocusShapeTest, RibbonVertexBytes) {
    const Vector position(1, 2, 3, 1), normal(0, -1, 1, 1), colour(1.5f, 0.5f, 0.0f, 0.25f), texture(0.25f, 0.75f, 0, 9);
    const Resource::RibbonVertexRecord record{&position, &normal, &colour, &texture};
    std::uint8_t bytes[32];
    Resource::encodeRibbonVertex(bytes, &record);
    float f[3];
    std::memcpy(f, bytes, 12);
    EXPECT_EQ(f[2], 3.0f);
    EXPECT_EQ(bytes[12], 255);  // clamped
    // 0.5 x 255 = 127.5 is cut to 127, not rounded up.
    EXPECT_EQ(bytes[13], 127);  // truncated
    EXPECT_EQ(bytes[14], 0);
    EXPECT_EQ(bytes[15], 63);
    // Normal components map from -1..1 to 0..255: 0 gives 127, -1 gives 0 and 1 gives 255. The
    // fourth byte is 127 although the normal's w is 1, so w is not taken from the input.
    EXPECT_EQ(bytes[24], 127);
    EXPECT_EQ(bytes[25], 0);
    EXPECT_EQ(bytes[26], 255);
    EXPECT_EQ(bytes[27], 127);
    float w;
    std::memcpy(&w, bytes + 28, 4);
    EXPECT_EQ(w, 9.0f);
}

// Owns the arrays that HermiteCurve only points to. A copy would still point into the original's
// vectors, so it is used in place. The last length stays 0, because n points have n - 1 segments.
struct Curve {
    explicit Curve(const std::vector<Vector>& p) : points(p), tangents(p.size()), lengths(p.size()) {
        for (std::size_t i = 0; i + 1 < p.size(); ++i) lengths[i] = p[i].distance3(p[i + 1]);
        curve.points = points.data(), curve.tangents = tangents.data(), curve.lengths = lengths.data();
        curve.count = static_cast<std::int32_t>(p.size());
        curve.computeTangents();
    }
    std::vector<Vector> points, tangents;
    std::vector<float> lengths;
    HermiteCurve curve;
};

bool finite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

TEST(HermiteCurveTest, EvenLineStaysOnTheLine) {
    Curve c({{0, 0, 0, 1}, {1, 1, 0, 1}, {2, 2, 0, 1}, {3, 3, 0, 1}});
    for (std::int32_t segment = 0; segment < 3; ++segment) {
        for (float s : {0.0f, 0.3f, 0.5f, 1.0f}) {
            const Vector p = c.curve.evaluate(segment, s);
            EXPECT_NEAR(p.x, p.y, 1e-4f);
            // With equal spacing the parameter moves evenly along x, so segment 1 at 0.3 gives
            // 1.3.
            EXPECT_NEAR(p.x, static_cast<float>(segment) + s, 1e-3f);
            EXPECT_EQ(p.z, 0.0f);
        }
    }
}

TEST(HermiteCurveTest, CoincidentAndTwoPointCurvesStayFinite) {
    // All segment lengths are 0 here. Dividing by them would give NaN, so the tangents must come
    // out as zero.
    Curve same({{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}});
    for (const Vector& t : same.tangents) {
        EXPECT_TRUE(finite(t));
        EXPECT_EQ(t.x, 0.0f);
    }
    EXPECT_TRUE(finite(same.curve.evaluate(0, 0.5f)));
    Curve two({{0, 0, 0, 1}, {2, 0, 0, 1}});
    EXPECT_NEAR(two.tangents[0].x, 1.5f, 1e-5f);  // 3 / 2 x 2, halved, no neighbour
    const Vector mid = two.curve.evaluate(0, 0.5f);
    EXPECT_TRUE(finite(mid));
    EXPECT_NEAR(mid.x, 1.0f, 1e-4f);
    Curve one({{5, 5, 5, 1}});
    EXPECT_EQ(one.tangents[0].x, 0.0f);  // nothing computed
}

}  // namespace
