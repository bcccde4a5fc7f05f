// Triangle meshes for the physics tests, built by the layout's own mesh builders into a
// block the test keeps (16-byte aligned, as a physics resource keeps its mesh binaries).
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <Kiva/Engine/Lay/Calyra/Common/LayMemorySpace.h>
#include <Kiva/Engine/Lay/Default/External/Kinet/CollisionUtils.h>
#include <Kiva/Engine/Memory/Space.h>

namespace phytest {

namespace CU = ::Varn::Kiva::Engine::Lay::Default::External::Kinet::CollisionUtils;

struct MeshBlock {
    std::vector<Varn::Kiva::Engine::Math::Vector> block;
    std::size_t size = 0;
    const void* Data() const { return block.data(); }
    unsigned char* Bytes() { return reinterpret_cast<unsigned char*>(block.data()); }
};

// Triangles of three corners each (the winding the builders give outward faces: clockwise
// seen from outside), optional attributes one per triangle.
struct MeshSource {
    std::vector<Varn::Kiva::Engine::Math::Vector> vertices;
    std::vector<std::uint16_t> indices;
    std::vector<std::uint16_t> attributes;
    void Add(const Varn::Kiva::Engine::Math::Vector& a, const Varn::Kiva::Engine::Math::Vector& b,
             const Varn::Kiva::Engine::Math::Vector& c, std::uint16_t attribute = 0) {
        for (const auto* v : {&a, &b, &c}) {
            indices.push_back(std::uint16_t(vertices.size()));
            vertices.push_back(*v);
        }
        attributes.push_back(attribute);
    }
    // A square at height y over -h..h in x and z, facing up (two triangles, diagonal x = z).
    void AddFloor(float y, float h, std::uint16_t attribute = 0) {
        using V = Varn::Kiva::Engine::Math::Vector;
        Add(V(-h, y, -h, 1), V(h, y, h, 1), V(-h, y, h, 1), attribute);
        Add(V(-h, y, -h, 1), V(h, y, -h, 1), V(h, y, h, 1), attribute);
    }
};

// Runs a builder with the layout memory bound for the call only; the bytes are copied out.
template <class Build>
MeshBlock BuildMeshWith(Build build) {
    namespace Mem = ::Varn::Kiva::Engine::Memory;
    namespace Lay = ::Varn::Kiva::Engine::Lay::Calyra;
    MeshBlock out;
    Mem::Space* space = Mem::CreateSpace(Mem::kSystemHeap, 0, nullptr, "PhyMeshBuild");
    EXPECT_TRUE(space && Lay::SetLayoutMemoryBackingSpace(space, true));
    {
        CU::ByteArray bytes;
        EXPECT_TRUE(build(bytes));
        out.size = bytes.GetCount();
        out.block.resize(out.size / sizeof(Varn::Kiva::Engine::Math::Vector) + 1);
        if (out.size) std::memcpy(out.block.data(), bytes.GetData(), out.size);
    }
    Lay::SetLayoutMemoryBackingSpace(nullptr, false);
    return out;
}

inline MeshBlock BuildMesh(const MeshSource& m) {
    return BuildMeshWith([&](CU::ByteArray& bytes) {
        return CU::BuildTriangleMeshGrid(bytes, m.vertices.data(), std::uint32_t(m.vertices.size()), m.indices.data(),
                                         std::uint32_t(m.indices.size()), m.attributes.data(), nullptr, 0);
    });
}

}  // namespace phytest
