// libFuzzer entry over light-probe data: a u16 length n, n bytes of position data, the rest
// coefficient data for the same block. Every accessor of both sets is asked of every probe
// and cell (and one past each count); then both are added to a manager, points around the block looked up
// from every start cell the lookups give, the data moved and looked up again. Each part is an
// exact copy, so a read past it is one past the allocation.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <Kiva/Engine/Dw/Renderer/SHManager.h>
#include <Kiva/Engine/Memory/Alternative/Handle.h>

namespace {

namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
using ::Varn::Kiva::Engine::Math::Vector;

float Sweep(const R::SHManager& manager, float seed) {
    float sum = 0.0f;
    std::int32_t cell = -1;
    R::SHCoefficients out;
    for (int i = 0; i < 27; ++i) {
        const Vector p(float(i % 3) * 0.5f + seed, float(i / 3 % 3) * 0.5f, float(i / 9) * 0.5f - seed, 1.0f);
        cell = manager.Lookup(&out, p, cell);
        sum += out.v[i % 7].x + float(manager.GetCellPriority(std::uint32_t(cell)));
        float colour[4], direction[4];
        R::SHManager::ExtractDominantLight(out, colour, direction);
        sum += colour[0] + direction[2];
    }
    return sum;
}

// Every accessor over every probe and cell of the set (at most 4,096 of each).
float Accessors(const R::LightProbeSet& set) {
    if (!set.IsValid()) return 0.0f;
    float sum = 0.0f;
    Vector a, b;
    set.GetBounds(a, b);
    sum += a.x + b.w;
    const std::uint32_t probes = set.GetProbeCount() < 4096 ? set.GetProbeCount() : 4096;
    for (std::uint32_t i = 0; i <= probes; ++i) {
        Vector c[7];
        sum += set.GetProbePosition(std::int32_t(i)).y;
        if (set.GetProbeCoefficients(std::int32_t(i), c)) sum += c[6].w;
    }
    if (const std::uint8_t* cells = set.GetCells()) sum += float(cells[0]);
    const std::uint32_t cells = set.GetCellCount() < 4096 ? set.GetCellCount() : 4096;
    for (std::uint32_t i = 0; i <= cells; ++i) {
        std::int16_t out[4];
        ::Varn::Kiva::Engine::Math::Matrix44 m;
        if (set.GetCellProbes(i, out)) sum += float(out[3]);
        if (set.GetCellNeighbours(i, out)) sum += float(out[0]);
        sum += float(set.GetCellFlags(i));
        if (set.GetCellMatrix(i, m)) sum += m[0].z;
    }
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size > (1u << 20)) return 0;
    const std::size_t n = data[0] | std::size_t(data[1]) << 8;
    if (n > size - 2) return 0;
    // Both places of the position data in one allocation, so the move's delta fits 32 bits.
    std::vector<std::uint8_t> places(2 * n + 1);
    std::memcpy(places.data(), data + 2, n);
    std::uint8_t* const positions = places.data();
    std::uint8_t* const moved = places.data() + n + 1;
    const std::vector<std::uint8_t> coefficients(data + 2 + n, data + size);
    float sum = Accessors(R::LightProbeSet(positions, std::uint32_t(n))) +
                Accessors(R::LightProbeSet(coefficients.data(), std::uint32_t(coefficients.size())));
    R::SHManager manager;
    Alt::Handle handle(positions, std::uint32_t(n));
    manager.AddData(-1, &handle, positions, std::uint32_t(n));
    const std::int32_t id = manager.GetBlockCount() ? manager.GetBlockId(0) : 1;
    manager.AddData(id, nullptr, coefficients.data(), std::uint32_t(coefficients.size()));
    manager.SetBlockWeight(id, 0.5f);
    sum += Sweep(manager, 0.0f) + Sweep(manager, 0.1f);
    if (manager.GetBlockCount()) sum += float(manager.GetBlockCellCount(0) + manager.GetBlockProbeCount(0));

    std::memcpy(moved, positions, n);
    std::memset(positions, 0xA5, n);
    manager.OnHandleMoved(&handle, 0, std::int32_t(n + 1));
    sum += Sweep(manager, 0.2f);
    manager.RemoveData(coefficients.data());
    sum += Sweep(manager, 0.3f);
    volatile float sink = sum;
    (void)sink;
    return 0;
}
