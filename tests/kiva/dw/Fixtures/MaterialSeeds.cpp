// Writes the material-data fuzz seeds into the folder named by the first argument: material
// data with programs, constants and texture samplers (little- and big-endian headers), and
// a bare parameter block (see kiva/dw/fuzz/MaterialDataFuzz.cpp).
#include <cstdio>
#include <string>

#include <writers/MaterialWriter.h>

using namespace fixtures;

namespace {

bool Write(const std::string& path, const Bytes& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    MaterialData d;
    d.programs = {{"m.vpo", 1u | 1u << 2}, {"m.fpo", 1u | 1u << 22}};
    Parameter colour;
    colour.name = "diffuseColor";
    colour.value = {1, 1, 1, 0.5f};
    Parameter map;
    map.kind = 2;
    map.flags = 0x40;
    map.name = "diffuseMap";
    map.second = "tex";
    map.reference = true;
    map.id = "stone";
    map.parentId = "rock";
    map.type = 0x747862;
    d.constants = {colour};
    d.samplers = {map};
    bool ok = Write(folder + "/material", WriteMaterialData(d));
    MaterialData big = d;
    big.bigEndianHeader = true;
    big.pramPadding = 4;
    ok = Write(folder + "/big_endian", WriteMaterialData(big)) && ok;
    ok = Write(folder + "/parameters", WritePram(d)) && ok;
    return ok ? 0 : 1;
}
