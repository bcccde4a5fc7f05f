// Writes the seed chunks of the screen-environment fuzz target into the folder given: one
// writer-built record of versions 12, 14 and 18. scripts/fuzz-corpus runs it.
#include <cstdio>
#include <string>

#include "ScreenEnvSamples.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    for (std::uint8_t version : {12, 14, 18}) {
        const std::vector<std::uint8_t> chunk = laytest::BuildScreenEnvSample(version);
        const std::string path = std::string(argv[1]) + "/env" + std::to_string(version);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return 1;
        const bool ok = std::fwrite(chunk.data(), 1, chunk.size(), f) == chunk.size();
        if (std::fclose(f) != 0 || !ok) return 1;
    }
    return 0;
}
