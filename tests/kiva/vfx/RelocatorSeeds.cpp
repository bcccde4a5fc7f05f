// Writes the seeds of the relocator fuzz target (argument "images") or of the resource
// binary fuzz target ("binaries") of the veff fuzz target ("veff") or of the leaf-table fuzz
// target ("leaf") into the folder given.
#include "RelocatorSamples.h"

#include <writers/LeafTableWriter.h>
#include <writers/ResourceBinaryWriter.h>
#include <writers/VeffWriter.h>

#include <cstring>

#include <cstdio>
#include <string>

// Returns 2 for a wrong number of arguments and 1 when a file cannot be written in full. The
// folder must already exist, as fopen does not create it.
int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const bool binaries = std::strcmp(argv[1], "binaries") == 0;
    const bool veff = std::strcmp(argv[1], "veff") == 0;
    const bool leaf = std::strcmp(argv[1], "leaf") == 0;
    const char* types[3] = {"vmdl", "veff", "leaf"};
    // The form number selects the table form, the type name of the resource binary and the file
    // name, so each run writes form0 to form2.
    for (std::uint8_t form = 0; form < 3; ++form) {
        // This image stays the seed for "images" and for any word not recognised above; the other
        // kinds replace it.
        std::vector<std::uint8_t> seed = vfxtest::RelocatableSample(form);
        if (binaries) {
            fixtures::ResourceBinaryWriter w(types[form], "seed");
            // Adds a pointer field to the main record, so the relocation table has an entry from
            // outside the writer's own.
            w.Image().Pointer(w.MainRecord(), 48, 4, w.Image().Text("memo"));
            seed = w.Build(form);
        }
        if (leaf) {
            // The empty name, the reversed indices and the negative number put edge values into
            // the seed.
            fixtures::LeafTables t;
            t.actorNames = {"Hero", "", "Boss"};
            t.actorIndices = {2, 1, 0};
            t.secondaryNames = {"bone"};
            t.secondaryIndices = {0};
            t.controlNames = {"Varn/Kiva/Engine/Vfx/KaxControl/Controls/LeafLife", "test/Glow"};
            t.controls = {{-3, 0, std::vector<std::uint8_t>(12, 1)}, {4, 1, {1, 2, 3, 4}}};
            fixtures::RelocationTableWriter w;
            const auto tables = fixtures::WriteLeafTables(w, t);
            w.Root(tables.first);
            w.Root(tables.second);
            w.Finish(form);
            seed = w.Image();
        }
        if (veff) {
            fixtures::VeffDescription d;
            d.moduleNames = {"LeafLife"};
            d.modules = {{0, {0}}};
            d.controls = {{{0x10000000u}, 0}};
            d.units = {{{0}, {{0, 0}}, {{0, 1}}, 0}};
            d.graphSets = {{0x01, {{{0, 5000}, {1, 3}}}}};
            d.names = {{"spark", 1}};
            seed = fixtures::VeffWriter(d).Build(form);
        }
        const std::string path = std::string(argv[2]) + "/form" + std::to_string(form);
        // Binary mode keeps the platform from translating line feed bytes in the image.
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(seed.data(), 1, seed.size(), f) != seed.size()) return 1;
        std::fclose(f);
    }
    return 0;
}
