// Writes the seeds of the relocator fuzz target into the folder given: one image per form.
#include "RelocatorSamples.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    for (std::uint8_t form = 0; form < 3; ++form) {
        const std::vector<std::uint8_t> seed = vfxtest::RelocatableSample(form);
        const std::string path = std::string(argv[1]) + "/form" + std::to_string(form);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(seed.data(), 1, seed.size(), f) != seed.size()) return 1;
        std::fclose(f);
    }
    return 0;
}
