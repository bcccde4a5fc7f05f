// Writes the scene-pack entry fuzz seeds into the folder named by the first argument (see
// src/app/common/loader/fuzz/ScenePackEntryFuzz.cpp): path blocks from vireo-pack's writer
// (three entries, none, a count past the entries), a floor physics header with its
// collision version, and BG animation tables of whole records (one with a name filling its
// 16 bytes).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <writers/AnimRecordWriter.h>
#include "KvqWriter.h"

namespace {

bool Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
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
    bool ok = Write(folder + "/path", vireo::pack::buildPathBlock({{5, 1, 2, 3}, {7, 0, 1}, {9, 0, 4, 0, 4, 5, 6}}));
    ok = Write(folder + "/path_empty", vireo::pack::buildPathBlock({})) && ok;
    ok = Write(folder + "/path_count_past", vireo::pack::buildPathBlock({{1}}, 2)) && ok;
    // A floor's physics header: the tag, then the collision version word at byte 32.
    std::vector<std::uint8_t> floor(48, 0);
    std::memcpy(floor.data(), "VRKTPHB", 7);
    floor[32] = 0x34, floor[33] = 0x12;
    ok = Write(folder + "/floor", floor) && ok;
    std::vector<std::uint8_t> table;
    for (const auto& r : {animRecord("door", 0x01020304, "open"), animRecord("fan", 7, "spin"),
                          animRecord("abcdefghijklmnop", 5, "long")})
        table.insert(table.end(), r.begin(), r.end());
    ok = Write(folder + "/anim", table) && ok;
    return ok ? 0 : 1;
}
