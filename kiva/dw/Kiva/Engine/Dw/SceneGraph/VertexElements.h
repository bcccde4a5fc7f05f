// CPU reads of one vertex's position, normal and tangent from raw vertex data (for mesh
// proxies), and the box of a unit shape under a transform (for placed layout objects).
// Normals and tangents are three bytes b standing for (b - 128) / 124. Plain functions.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Dw::SceneGraph {

struct VertexLayout {
    static constexpr std::uint16_t kAbsent = 0xFFFF;
    std::uint16_t positionOffset = kAbsent;
    std::uint16_t normalOffset = kAbsent;
    std::uint16_t tangentOffset = kAbsent;
    std::uint16_t stride = 0;
};

// (0, 0, 0, 1) without a position; else the three floats with w = 1.
Math::Vector ReadVertexPosition(const VertexLayout& layout, const void* data, std::uint32_t index);
// (1, 0, 0, 0) without a normal; else the decoded bytes with w = 0.
Math::Vector ReadVertexNormal(const VertexLayout& layout, const void* data, std::uint32_t index);
// (0, 0, 1, 0) without a tangent; else decoded as the normal.
Math::Vector ReadVertexTangent(const VertexLayout& layout, const void* data, std::uint32_t index);

// A unit shape's box under a transform: the flat square (-1..1, -1..1, 0) for shape 0, else
// the cube (-1..1 on all three axes).
struct UnitShapeBounds {
    static constexpr std::uint32_t kBoundsSet = 0x2;

    // Keeps the matrix, bounds the shape's eight transformed corners and sets kBoundsSet.
    void SetTransformAndBounds(const Math::Matrix44& m);

    Math::Matrix44 transform;
    Math::Vector centre{0, 0, 0, 0};
    Math::Vector halfExtents{0, 0, 0, 0};
    std::uint32_t shape = 0;
    std::uint32_t flags = 0;
};

}  // namespace Varn::Kiva::Engine::Dw::SceneGraph
