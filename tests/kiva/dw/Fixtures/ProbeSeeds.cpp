// Writes the light-probe fuzz seeds into the folder named by the first argument. An input is
// a u16 length n, n bytes of position data, then coefficient data (see
// kiva/dw/fuzz/ProbeDataFuzz.cpp).
#include <cstdio>
#include <string>

#include <writers/ProbeDataWriter.h>

using namespace fixtures;

namespace {

bool Write(const std::string& path, const Bytes& positions, const Bytes& coefficients) {
    Bytes input = {std::uint8_t(positions.size()), std::uint8_t(positions.size() >> 8)};
    input.insert(input.end(), positions.begin(), positions.end());
    input.insert(input.end(), coefficients.begin(), coefficients.end());
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(input.data(), 1, input.size(), f) == input.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    ProbeData set;
    set.kind = 2;
    set.probes.resize(5);
    for (std::size_t i = 0; i < set.probes.size(); ++i) set.probes[i].coefficients.fill(float(i) * 0.5f);
    ProbeData damaged = TwoTetrahedra();
    damaged.tetrahedra[1].corners[2] = 9;
    damaged.faces[2].tetrahedron = 5;
    bool ok = Write(folder + "/with_coefficients", WriteProbeData(TwoTetrahedra(0)), {});
    ok = Write(folder + "/positions_and_set", WriteProbeData(TwoTetrahedra(1)), WriteProbeData(set)) && ok;
    ok = Write(folder + "/damaged", WriteProbeData(damaged), {}) && ok;
    return ok ? 0 : 1;
}
