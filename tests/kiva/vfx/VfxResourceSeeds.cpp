// Writes the seed inputs of the effect resource fuzz targets (scripts/fuzz-corpus):
// "file DIR" for the object reader, "image DIR" for the in-place views, "loader DIR" for the
// conversion loaders, "model DIR" for the model builders.
#include <cstdio>
#include <cstring>
#include <string>

#include "VfxBuildableModels.h"
#include "VfxResourceSamples.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: kiva_vfx_resource_seeds file|image|loader|model DIR\n");
        return 2;
    }
    const std::string kind = argv[1];
    if (kind != "file" && kind != "image" && kind != "loader" && kind != "model") return 2;
    const auto seeds = kind == "file"     ? vfxtest::ModelSeeds()
                       : kind == "image"  ? vfxtest::ImageSeeds()
                       : kind == "loader" ? vfxtest::LoaderSeeds()
                                          : vfxtest::BuilderSeeds();
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        const std::string path = std::string(argv[2]) + "/" + argv[1] + std::to_string(i);
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (!out || std::fwrite(seeds[i].data(), 1, seeds[i].size(), out) != seeds[i].size()) return 1;
        std::fclose(out);
    }
    return 0;
}
