// Writes the seed images of the layout binary fuzz target into the folder given: one sample
// layout in each relocation form, one with a big-endian header. With "build" after the folder
// it writes the layout build target's seeds instead: layouts with settings, blocks, shared
// folders and unit trees. scripts/fuzz-corpus runs it.
#include <cstdio>
#include <string>
#include <vector>

#include "LybSamples.h"

namespace {

bool Save(const std::string& path, const std::vector<std::uint8_t>& image) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(image.data(), 1, image.size(), f) == image.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && !(argc == 3 && std::string(argv[2]) == "build")) {
        std::fprintf(stderr, "usage: %s <folder> [build]\n", argv[0]);
        return 2;
    }
    if (argc == 3) {
        for (int variant = 0; variant < 4; ++variant)
            if (!Save(std::string(argv[1]) + "/layout" + std::to_string(variant), laytest::BuildSampleLayout(variant))) return 1;
        return 0;
    }
    for (int variant = 0; variant < 4; ++variant) {
        laytest::LybWriter w;
        const std::uint32_t base = w.Record({"BaseObjects/TriggerBox/TriggerBoxBaseObject", "BaseObjects/BaseObject"}, "T", 40);
        const std::uint32_t inst = w.Record({"RefObjects/InstanceObject"}, "I", 76);
        w.Pointer(inst, 76, 44, base);
        w.U32(inst + 28, 2);
        const std::uint32_t block =
            w.Record({"RefObjects/SharedFolder/DivideMap/DivideMapFolderObject", "RefObjects/SharedFolder/SharedFolderObject"},
                     "B", 60);
        w.Children(block, 60, {inst});
        const std::uint32_t settings = w.Record({"MiscObjects/LaySettings/LaySettingsObject"}, "S_BG", 136);
        const std::uint32_t table = w.Alloc(8);
        w.U32(table, 1), w.U32(table + 4, 2);
        w.Pointer(settings, 136, 128, table);
        w.U32(settings + 132, 1);
        const auto built = w.Build(std::uint8_t(variant == 3 ? 0 : variant), variant == 3);
        const std::string path = std::string(argv[1]) + "/sample" + std::to_string(variant);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(built.image.data(), 1, built.image.size(), f) != built.image.size()) return 1;
        std::fclose(f);
    }
    return 0;
}
