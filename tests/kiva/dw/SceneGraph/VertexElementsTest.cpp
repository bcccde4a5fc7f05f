// Vertex element reads from interleaved vertex bytes, and unit-shape boxes under a transform.
#include <Kiva/Engine/Dw/SceneGraph/VertexElements.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
namespace Math = ::Varn::Kiva::Engine::Math;

// w is compared exactly because it is a plain marker here, 1 for positions and 0 for directions,
// while x, y and z may carry rounding from the conversion.
void ExpectVector(const Math::Vector& expected, const Math::Vector& v) {
    EXPECT_NEAR(expected.x, v.x, 1e-6f);
    EXPECT_NEAR(expected.y, v.y, 1e-6f);
    EXPECT_NEAR(expected.z, v.z, 1e-6f);
    EXPECT_EQ(expected.w, v.w);
}

TEST(VertexElements, ReadsEachVertexByStrideAndDefaultsAbsentElements) {
    // Two vertices of 20 bytes: position, normal bytes, one pad byte, tangent bytes, pad.
    std::vector<unsigned char> data(40, 0);
    const float second[3] = {4.0f, -5.0f, 6.5f};
    std::memcpy(&data[20], second, sizeof second);
    // The expected values fit (byte - 128) / 124: 252 gives 124 / 124 = 1, 128 gives 0 and 4 gives
    // -124 / 124 = -1.
    const unsigned char normal[3] = {252, 128, 4}, tangent[3] = {128, 252, 128};
    std::memcpy(&data[20 + 12], normal, 3);
    std::memcpy(&data[20 + 16], tangent, 3);
    SG::VertexLayout layout;
    layout.positionOffset = 0;
    layout.normalOffset = 12;
    layout.tangentOffset = 16;
    layout.stride = 20;
    // Vertex 1 starts at 1 x 20 bytes, and the element's offset is added to that.
    ExpectVector(Math::Vector(4.0f, -5.0f, 6.5f, 1), SG::ReadVertexPosition(layout, data.data(), 1));
    ExpectVector(Math::Vector(1, 0, -1, 0), SG::ReadVertexNormal(layout, data.data(), 1));
    ExpectVector(Math::Vector(0, 1, 0, 0), SG::ReadVertexTangent(layout, data.data(), 1));
    ExpectVector(Math::Vector(0, 0, 0, 1), SG::ReadVertexPosition(layout, data.data(), 0));

    // A layout with no offsets set must answer with defaults without touching the data, which is
    // why null can be passed with any index.
    const SG::VertexLayout none;
    for (std::uint32_t i : {0u, 1u, 7u}) {
        ExpectVector(Math::Vector(0, 0, 0, 1), SG::ReadVertexPosition(none, nullptr, i));
        ExpectVector(Math::Vector(1, 0, 0, 0), SG::ReadVertexNormal(none, nullptr, i));
        ExpectVector(Math::Vector(0, 0, 1, 0), SG::ReadVertexTangent(none, nullptr, i));
    }
}

TEST(VertexElements, UnitShapesBoundedUnderTheirTransform) {
    struct Case {
        std::uint32_t shape;
        float scale;
        Math::Vector centre, half;
    };
    // Shape 0 is flat, with no extent in z, while 1 and 7 fill all three axes. With scale 2 a half
    // extent of 1 becomes 2.
    const Case cases[] = {
        {0, 1.0f, Math::Vector(0, 0, 0, 1), Math::Vector(1, 1, 0, 0)},
        {1, 1.0f, Math::Vector(0, 0, 0, 1), Math::Vector(1, 1, 1, 0)},
        {7, 2.0f, Math::Vector(3, 0, 0, 1), Math::Vector(2, 2, 2, 0)},
    };
    for (const Case& c : cases) {
        SG::UnitShapeBounds b;
        b.shape = c.shape;
        Math::Matrix44 m;
        m.makeScaling(Math::Vector(c.scale, c.scale, c.scale, 1));
        // Writing row 3 after the scaling leaves the translation unscaled, so the centre is
        // expected at 3 and not at 6.
        m[3] = Math::Vector(c.centre.x, 0, 0, 1);
        b.SetTransformAndBounds(m);
        ExpectVector(c.centre, b.centre);
        ExpectVector(c.half, b.halfExtents);
        EXPECT_EQ(SG::UnitShapeBounds::kBoundsSet, b.flags);
        EXPECT_EQ(m[3].x, b.transform[3].x);
    }
}

}  // namespace
