// Writes the model-instance fuzz seeds into the folder named by the first argument: model
// data of two parts with an instance table of three records (linked, past the parts, a cut
// header), one with more records than its count, one with lights and light sets, and a field
// whose valid cell grid places its part in two cells (see kiva/dw/fuzz/ModelInstanceFuzz.cpp).
#include <cstdio>
#include <cstring>
#include <string>

#include <writers/StreamWriter.h>

using namespace fixtures;

namespace {

// fclose comes first in the last test, so the file is closed even after a short write, and a
// failed flush at closing counts as a failure too. The folder must exist already, since fopen
// makes no directories.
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

// The name goes in with its closing zero, so "arm" takes 4 bytes. The mesh is one triangle whose
// three 12-byte positions are all zero, 36 bytes together.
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

// The header is built at its full 36 bytes and only then cut to headBytes. With 20, the 0xFF word
// at bytes 32 to 35 and the twelve zero bytes before it are lost. A joint of -1 is written as
// 0xFFFFFFFF.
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

// count is written as given, not taken from records, so a seed can make the two disagree. Parts
// are numbered by their order here: 0 is "body", 1 is "arm". extra follows the instance table in
// the root chunk.
Bytes Model(std::uint32_t count, const std::vector<Chunk>& records, const std::vector<Chunk>& extra = {}) {
    Bytes head(28, 0);
    head[23] = 2;
    Chunk mdlc = MakeChunk("MDLC", {}, {MakeChunk("HEAD", head), Part("body"), Part("arm")});
    Chunk mict = MakeChunk("MICT", Word(count));
    mict.children = records;
    std::vector<Chunk> root = {mdlc, mict};
    root.insert(root.end(), extra.begin(), extra.end());
    return WriteChunkData("wrb", 34, true, MakeChunk("ROOT", {}, root));
}

// Two point lights and two light sets ({0, 1} and {1, 7}: 7 names no light).
Chunk Lights() {
    Bytes head = Word(2);
    PutU32(head, 2);
    Chunk ltcd = MakeChunk("LTCD", {}, {MakeChunk("HEAD", head)});
    for (const char* name : {"lamp", "torch"}) {
        Bytes data = Word(3);
        for (float f : {1.0f, 0.5f, 0.25f, 1.0f, 2.0f, 0.0f, 0.5f, 0.1f, 30.0f}) PutF32(data, f);
        PutU32(data, 1);
        data.push_back(0);
        ltcd.children.push_back(MakeChunk("LIGT", {}, {MakeChunk("NAME", Bytes(name, name + std::strlen(name) + 1)),
                                                       MakeChunk("DATA", data)}));
    }
    // A set is 28 bytes: the word 2, zeros up to byte 16, the word 20, then the two light numbers
    // at bytes 20 and 24.
    for (std::uint32_t second : {0u, 7u}) {
        Bytes set = Word(2);
        set.resize(16, 0);
        PutU32(set, 20);
        PutU32(set, 1);
        PutU32(set, second);
        ltcd.children.push_back(MakeChunk("LSET", set));
    }
    return ltcd;
}

// A part "grass" whose mesh has an 8-byte first stream and a 36-byte second stream, placed
// once in each cell of a 2 x 1 grid.
Bytes Field() {
    MeshDescription m;
    m.name = "grass";
    m.vertexCount = 3;
    Stream first;
    first.count = 3;
    first.stride = 8;
    first.elements = {{0, 4, 4, 0, 0}};
    // The fill has to match count times stride: twelve 16-bit values are 3 x 8 = 24 bytes, and the
    // 27 words of the second stream are 3 x 36 = 108.
    for (std::uint16_t v = 0; v < 12; ++v) PutU16(first.data, v);
    Stream second;
    second.count = 3;
    second.stride = 36;
    second.elements = {{0, 1, 4, 8, 0}};
    for (std::uint32_t b = 0; b < 27; ++b) PutU32(second.data, b);
    m.streams = {IndexStream({0, 1, 2}), first, second};
    Bytes partHead(24, 0);
    partHead[23] = 1;
    Chunk part = MakeChunk("MDL", {}, {MakeChunk("HEAD", partHead), MakeChunk("NAME", Bytes{'g', 'r', 'a', 's', 's', 0}),
                                       MeshChunk(m)});
    Bytes head(28, 0);
    head[23] = 1;
    head[24] = 1;
    Chunk mdlc = MakeChunk("MDLC", {}, {MakeChunk("HEAD", head), part});
    Bytes wich;
    PutU32(wich, 5);
    PutF32(wich, 0.5f);
    PutF32(wich, 0.5f);
    PutU16(wich, 2);
    PutU16(wich, 1);
    PutF32(wich, 1.0f);
    PutU32(wich, 0);
    for (float f : {0.0f, -1.0f, 0.0f, 2.0f, 1.0f, 1.0f}) PutF32(wich, f);
    Bytes wicg, wice;
    // A turn adds one 8-byte cell record and one 24-byte entry. The record ends in c, so cell 0
    // goes with entry 0 and cell 1 with entry 1. The loop count has to follow the 2 x 1 size
    // written above.
    for (std::uint32_t c = 0; c < 2; ++c) {
        PutU16(wicg, 1);
        PutU16(wicg, 0);
        PutU32(wicg, c);
        for (std::uint32_t v : {0x3F800000u, 0u, 0u}) PutU32(wice, v);
        wice.insert(wice.end(), {0, 0, 0, 0, 1, 2, 3, 4});
        PutU16(wice, 0x1111);
        PutU16(wice, 0x2222);
    }
    Chunk wicr = MakeChunk("WICR", {}, {MakeChunk("WICH", wich), MakeChunk("WICG", wicg), MakeChunk("WICE", wice)});
    Chunk mict = MakeChunk("MICT", Word(1), {Mins(-1, 0, 36)});
    return WriteChunkData("wrb", 34, true, MakeChunk("ROOT", {}, {mdlc, wicr, mict}));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = Write(folder + "/instances", Model(3, {Mins(2, 0, 36), Mins(-1, 9, 36), Mins(1, 1, 20)}));
    // Write stands before "&& ok", so a file that failed does not keep the later ones from being
    // written.
    ok = Write(folder + "/surplus", Model(1, {Mins(0, 1, 36), Mins(1, 0, 36)})) && ok;
    ok = Write(folder + "/lights", Model(2, {Mins(0, 0, 36), Mins(1, 1, 36)}, {Lights()})) && ok;
    ok = Write(folder + "/grid", Field()) && ok;
    return ok ? 0 : 1;
}
