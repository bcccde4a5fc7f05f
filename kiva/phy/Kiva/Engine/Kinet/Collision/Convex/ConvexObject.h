// A convex hull as the shape keeps it: vertices (16-byte points), face indices, two further
// arrays of face data and the hull's bounds. Filled by the shape's creator (the physics
// resource builder); support queries come with the convex detectors. Arrays are freed
// through the physics allocator.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Kinet/Base/Memory/Array.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

namespace Varn::Kiva::Engine::Kinet::Collision::Convex {

class ConvexObject {
public:
    using Vector = ::Varn::Kiva::Engine::Math::Vector;
    using Matrix44 = ::Varn::Kiva::Engine::Math::Matrix44;

    ConvexObject() { Reset(); }
    virtual ~ConvexObject() = default;
    ConvexObject(const ConvexObject&) = delete;
    ConvexObject& operator=(const ConvexObject&) = delete;

    // Empty arrays, identity matrix, the index -1 and the word 0.
    void Reset();

    Matrix44 matrix;
    Base::Memory::Array<Vector> vertices;
    Base::Memory::Array<std::uint32_t> faceIndices;
    Base::Memory::Array<Vector> facePlanes;
    Base::Memory::Array<std::uint32_t> faceStarts;
    Vector boundsMin, boundsMax;
    std::int32_t index = -1;
    std::uint32_t word = 0;
};

}  // namespace Varn::Kiva::Engine::Kinet::Collision::Convex
