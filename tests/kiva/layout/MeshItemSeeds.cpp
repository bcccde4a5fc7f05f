// Writes the seeds of the mesh item fuzz target into the folder given: mesh data with an
// attribute table among other items, with two tables, and with an empty directory.
#include <cstdio>
#include <string>

#include "MeshItemWriter.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    using meshitems::AttributeTable;
    using meshitems::MeshWithItems;
    const auto table = AttributeTable({{"DrawEnv", {1, 2, 3}, 1}, {"ShadowID", {7, 8, 9}, 0}});
    const std::vector<std::vector<unsigned char>> seeds = {
        MeshWithItems({{12, {1, 2, 3, 4}}, {30, table}}),
        MeshWithItems({{30, table}, {30, AttributeTable({{"Other", {4}, 1}})}}),
        MeshWithItems({}),
    };
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        const std::string path = std::string(argv[1]) + "/seed" + std::to_string(i);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(seeds[i].data(), 1, seeds[i].size(), f) != seeds[i].size()) return 1;
        std::fclose(f);
    }
    return 0;
}
