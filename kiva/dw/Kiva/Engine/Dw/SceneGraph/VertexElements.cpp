/*
 * Decodes single vertices from an interleaved buffer described by a layout of stride and offsets,
 * and derives a centre and half extents for a transformed unit shape. Elements the layout marks
 * absent yield fixed defaults without touching the buffer.
 */
#include <Kiva/Engine/Dw/SceneGraph/VertexElements.h>

#include <Kiva/Engine/Common/Math/Aabb.h>

#include <cstring>

namespace Varn::Kiva::Engine::Dw::SceneGraph {

namespace {

constexpr float kByteScale = 0.0080645159f;  // the float nearest 1/124

// Maps a byte b to (b - 128) / 124: 4 gives -1, 128 gives 0 and 252 gives 1. Nothing is clamped or
// normalised, so 0 gives about -1.03 and 255 about 1.02.
Math::Vector ReadBytes(const VertexLayout& layout, std::uint16_t offset, const void* data, std::uint32_t index) {
    const auto* p = static_cast<const unsigned char*>(data) + std::size_t(index) * layout.stride + offset;
    return Math::Vector((float(p[0]) - 128.0f) * kByteScale, (float(p[1]) - 128.0f) * kByteScale,
                        (float(p[2]) - 128.0f) * kByteScale, 0.0f);
}

// Shape 0 is flat in z; every other value gets the cube.
const Math::Aabb& UnitBox(std::uint32_t shape) {
    static const Math::Aabb kSquare{Math::Vector(-1, -1, 0, 1), Math::Vector(1, 1, 0, 1)};
    static const Math::Aabb kCube{Math::Vector(-1, -1, -1, 1), Math::Vector(1, 1, 1, 1)};
    return shape == 0 ? kSquare : kCube;
}

}  // namespace

Math::Vector ReadVertexPosition(const VertexLayout& layout, const void* data, std::uint32_t index) {
    if (layout.positionOffset == VertexLayout::kAbsent) return Math::Vector(0, 0, 0, 1);
    float xyz[3];
    // Copying bytes avoids any alignment demand on the buffer, and widening the index first keeps
    // index times stride from wrapping at 32 bits where size_t is wider.
    std::memcpy(xyz, static_cast<const unsigned char*>(data) + std::size_t(index) * layout.stride + layout.positionOffset,
                sizeof xyz);
    return Math::Vector(xyz[0], xyz[1], xyz[2], 1.0f);
}

Math::Vector ReadVertexNormal(const VertexLayout& layout, const void* data, std::uint32_t index) {
    if (layout.normalOffset == VertexLayout::kAbsent) return Math::Vector(1, 0, 0, 0);
    return ReadBytes(layout, layout.normalOffset, data, index);
}

Math::Vector ReadVertexTangent(const VertexLayout& layout, const void* data, std::uint32_t index) {
    if (layout.tangentOffset == VertexLayout::kAbsent) return Math::Vector(0, 0, 1, 0);
    return ReadBytes(layout, layout.tangentOffset, data, index);
}

// Uses the shape held at the time of the call, so a later change of shape needs another call to
// refresh the bounds. A box spanning x from 2 to 6 gives centre 4 and half extent 2.
void UnitShapeBounds::SetTransformAndBounds(const Math::Matrix44& m) {
    transform = m;
    Math::Aabb box;
    UnitBox(shape).transform(box, m);
    centre = Math::Vector((box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f,
                          (box.min.z + box.max.z) * 0.5f, (box.min.w + box.max.w) * 0.5f);
    halfExtents = Math::Vector((box.max.x - box.min.x) * 0.5f, (box.max.y - box.min.y) * 0.5f,
                               (box.max.z - box.min.z) * 0.5f, (box.max.w - box.min.w) * 0.5f);
    flags |= kBoundsSet;
}

}  // namespace Varn::Kiva::Engine::Dw::SceneGraph
