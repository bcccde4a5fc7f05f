// Writes light-probe data ("BLPO") from the plain-text description beside the reader
// (Renderer/Formats/blpo.txt). BuildCells fills a mesh's neighbours, hull faces, barycentric
// rows and face normals from its probes and tetrahedra; every field stays settable so tests
// can damage the data.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace fixtures {

using Bytes = std::vector<std::uint8_t>;

struct Probe {
    std::array<float, 3> position{};
    std::array<float, 28> coefficients{};  // seven vectors of x, y, z, w
};

struct Tetrahedron {
    std::array<std::int16_t, 4> corners{};
    std::array<std::int16_t, 4> neighbours{-1, -1, -1, -1};
    std::array<std::array<float, 3>, 3> rows{};
    std::uint16_t priority = 0;
};

struct HullFace {
    std::int16_t tetrahedron = 0;
    std::array<float, 3> normal{};
};

struct ProbeData {
    std::uint8_t version = 8;
    std::uint8_t kind = 0;
    std::uint16_t id = 1;
    std::uint32_t setId = 0;
    std::array<float, 3> boundsMin{}, boundsMax{};
    std::vector<Probe> probes;
    std::vector<Tetrahedron> tetrahedra;
    std::vector<HullFace> faces;
    // Written instead of the real counts.
    std::optional<std::uint32_t> probeCount, cellCount, tetrahedronCount;
};

// IEEE binary16, rounded to nearest.
std::uint16_t FloatToHalf(float value);

// Neighbours, hull faces (in tetrahedron and corner order), rows, normals and bounds from the
// probes and the tetrahedra's corners.
void BuildCells(ProbeData& data);

Bytes WriteProbeData(const ProbeData& data);

// Two tetrahedra sharing the face of probes 0, 1, 2: corners (0, 1, 2, 3) and (0, 1, 2, 4)
// over (1,0,0), (0,1,0), (0,0,1), (0,0,0) and (1,1,1); probe i's coefficients all i + 1.
ProbeData TwoTetrahedra(std::uint8_t kind = 0);

}  // namespace fixtures
