// libFuzzer entry over the mesh collision binary: the first 24 bytes are a query box (two
// corners of three floats), the rest the binary. A binary that passes the check is walked
// with the box, plainly and with a mirroring scale; every triangle met is read.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/MeshBinary.h>

namespace {

namespace D = Varn::Kiva::Engine::Kinet::RigidDynamics::Detail;
using Vector = Varn::Kiva::Engine::Math::Vector;

float Clean(float v) { return std::isfinite(v) ? v : 0.0f; }

void WalkAll(const unsigned char* binary, const Vector& lo, const Vector& hi, const Vector* scale) {
    D::GridWalk grid;
    D::BeginGridWalk(grid, binary, lo, hi, scale);
    while (const unsigned char* collection = D::NextGridCollection(grid)) {
        for (std::uint32_t t = 0; t < D::TreeCount(collection); ++t) {
            D::TreeWalkCursor cursor;
            if (!D::BeginTreeWalk(cursor, collection, t, lo, hi, scale)) continue;
            std::uint16_t triangle;
            while (D::NextTreeTriangle(cursor, triangle)) {
                Vector corners[3];
                std::uint16_t attribute;
                D::GetGridTriangle(binary, triangle, corners, &attribute);
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 24) return 0;
    float box[6];
    std::memcpy(box, data, sizeof box);
    for (float& v : box) v = Clean(v);
    const Vector lo(std::fmin(box[0], box[3]), std::fmin(box[1], box[4]), std::fmin(box[2], box[5]), 1.0f);
    const Vector hi(std::fmax(box[0], box[3]), std::fmax(box[1], box[4]), std::fmax(box[2], box[5]), 1.0f);
    // The binary in a block of its own size, aligned as the physics resource keeps it.
    std::vector<Vector> block((size - 24 + sizeof(Vector) - 1) / sizeof(Vector) + 1);
    auto* binary = reinterpret_cast<unsigned char*>(block.data());
    std::memcpy(binary, data + 24, size - 24);
    if (!D::CheckGridBinary(binary, size - 24)) return 0;
    WalkAll(binary, lo, hi, nullptr);
    const Vector mirror(-1.5f, 1.0f, 2.0f, 1.0f);
    WalkAll(binary, lo, hi, &mirror);
    return 0;
}
