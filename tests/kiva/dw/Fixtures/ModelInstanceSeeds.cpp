// Writes the model-instance fuzz seeds into the folder named by the first argument: model
// data of two parts with an instance table of three records (linked, past the parts, a cut
// header) and one with more records than its count (see kiva/dw/fuzz/ModelInstanceFuzz.cpp).
#include <cstdio>
#include <cstring>
#include <string>

#include "StreamWriter.h"

using namespace fixtures;

namespace {

bool Write(const std::string& path, const Bytes& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

Bytes Word(std::uint32_t v) {
    Bytes b;
    PutU32(b, v);
    return b;
}

Chunk Part(const char* name) {
    Bytes head(24, 0);
    head[23] = 1;
    MeshDescription m;
    m.vertexCount = 3;
    Stream positions;
    positions.elements = {{0, 1, 3, 0, 0}};
    positions.count = 3;
    positions.stride = 12;
    positions.data.assign(36, 0);
    m.streams = {IndexStream({0, 1, 2}), positions};
    Bytes text(name, name + std::strlen(name) + 1);
    return MakeChunk("MDL", {}, {MakeChunk("HEAD", head), MakeChunk("NAME", text), MeshChunk(m)});
}

Chunk Mins(std::int32_t joint, std::uint32_t part, std::size_t headBytes) {
    Bytes head = Word(std::uint32_t(joint));
    const Bytes p = Word(part);
    head.insert(head.end(), p.begin(), p.end());
    head.insert(head.end(), {1, 1, 2, 2, 0, 1, 0, 0});
    head.resize(36, 0);
    head[32] = 0xFF, head[33] = 0xFF, head[34] = 0xFF, head[35] = 0xFF;
    head.resize(headBytes);
    return MakeChunk("MINS", {}, {MakeChunk("HEAD", head), MakeChunk("NAME", Bytes{'i', 0})});
}

Bytes Model(std::uint32_t count, const std::vector<Chunk>& records) {
    Bytes head(28, 0);
    head[23] = 2;
    Chunk mdlc = MakeChunk("MDLC", {}, {MakeChunk("HEAD", head), Part("body"), Part("arm")});
    Chunk mict = MakeChunk("MICT", Word(count));
    mict.children = records;
    return WriteChunkData("wrb", 34, true, MakeChunk("ROOT", {}, {mdlc, mict}));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = Write(folder + "/instances", Model(3, {Mins(2, 0, 36), Mins(-1, 9, 36), Mins(1, 1, 20)}));
    ok = Write(folder + "/surplus", Model(1, {Mins(0, 1, 36), Mins(1, 0, 36)})) && ok;
    return ok ? 0 : 1;
}
