// Seed writer of the mesh binary fuzz target (scripts/fuzz-corpus): a query box followed by
// binaries from the layout's own builders (box, cylinder, a random mesh with attributes and
// an item), one file each in the folder given.
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <Kiva/Engine/Lay/Calyra/Common/LayMemorySpace.h>
#include <Kiva/Engine/Lay/Default/External/Kinet/CollisionUtils.h>
#include <Kiva/Engine/Memory/Space.h>

namespace CU = Varn::Kiva::Engine::Lay::Default::External::Kinet::CollisionUtils;
namespace Mem = Varn::Kiva::Engine::Memory;
using CU::Vector;

// The six floats of the query box take 24 bytes, so the mesh binary begins at byte 24 of the seed.
// The mesh binary smoke test puts its input together in the same way.
static bool Write(const std::string& path, const float box[6], const CU::ByteArray& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fwrite(box, sizeof(float), 6, f);
    std::fwrite(bytes.GetData(), 1, bytes.GetCount(), f);
    return std::fclose(f) == 0;
}

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string dir = argv[1];
    Mem::Space* space = Mem::CreateSpace(Mem::kSystemHeap, 0, nullptr, "MeshSeeds");
    // The backing space is set before the first builder runs, and the program stops with 1 if that
    // cannot be done.
    if (!space || !Varn::Kiva::Engine::Lay::Calyra::SetLayoutMemoryBackingSpace(space, true)) return 1;
    bool ok = true;
    {
        const float box[6] = {-0.5f, -0.5f, -0.5f, 0.5f, 2.0f, 0.5f};
        // The array is used again for each mesh. The inner scope ends its life, and that of the
        // vertices, before the backing space is taken away below.
        CU::ByteArray bytes;
        // A mesh that cannot be built writes no file, but the next ones are still tried, and one
        // failure is enough to make the exit code 1.
        ok &= CU::BuildBoxMesh(bytes, Vector(1, 1, 1, 0), true, true, true) && Write(dir + "/box", box, bytes);
        ok &= CU::BuildCylinderMesh(bytes, 1.0f, 2.0f, 12, true, true, true) && Write(dir + "/cylinder", box, bytes);
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> at(-10.0f, 10.0f), d(-1.0f, 1.0f);
        std::vector<Vector> vertices;
        std::vector<std::uint16_t> indices, attributes;
        // Each of the 40 triangles has three vertices of its own, so there are 120 vertices and
        // the indices simply run from 0 to 119. Corners lie within 1 of a centre on each axis.
        for (int t = 0; t < 40; ++t) {
            const Vector c(at(rng), at(rng), at(rng), 1.0f);
            for (int k = 0; k < 3; ++k) {
                indices.push_back(std::uint16_t(vertices.size()));
                vertices.push_back(Vector(c.x + d(rng), c.y + d(rng), c.z + d(rng), 1.0f));
            }
            // There is one attribute per triangle, not per vertex. The values 0 to 4 repeat, so
            // each is used by eight triangles.
            attributes.push_back(std::uint16_t(t % 5));
        }
        const char table[] = "attributes";
        // The size counts the closing zero, so the item is 11 bytes long.
        const CU::MeshItem item{30, sizeof table, table};
        // Centres spread over -10 to 10 on each axis, so this box can have triangles inside it,
        // across its sides and wholly outside.
        const float wide[6] = {-5, -5, -5, 5, 5, 5};
        ok &= CU::BuildTriangleMeshGrid(bytes, vertices.data(), std::uint32_t(vertices.size()), indices.data(),
                                        std::uint32_t(indices.size()), attributes.data(), &item, 1) &&
              Write(dir + "/random", wide, bytes);
    }
    Varn::Kiva::Engine::Lay::Calyra::SetLayoutMemoryBackingSpace(nullptr, false);
    return ok ? 0 : 1;
}
