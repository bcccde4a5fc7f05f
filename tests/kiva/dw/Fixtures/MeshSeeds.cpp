// Writes the mesh-data fuzz seeds into the folder named by the first argument: model data
// of one part with a listed and a stripped mesh (envelopes, a stream in video memory), bare
// and in a model container, a bare stream record, sub-stream data and a bare envelope (see
// kiva/dw/fuzz/MeshDataFuzz.cpp).
#include <cstdio>
#include <string>

#include <writers/StreamWriter.h>

using namespace fixtures;

namespace {

bool Write(const std::string& path, const Bytes& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

Stream Positions() {
    Stream s;
    s.elements = {{0, 1, 3, 0, 0}, {12, 3, 4, 3, 0}, {16, 5, 3, 4, 0}, {20, 0, 1, 255, 0}};
    s.count = 3;
    s.stride = 24;
    for (int v = 0; v < 3; ++v)
        for (int b = 0; b < 24; ++b) s.data.push_back(std::uint8_t(v * 24 + b));
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    MeshDescription list;
    list.vertexCount = 3;
    list.streams = {IndexStream({0, 1, 2}), Positions()};
    list.envelopes = {WriteEnvelope({"hip", {0, 1}, 2}), WriteEnvelope({"arm", {2}, 0})};
    MeshDescription strip = list;
    strip.strip = true;
    strip.streams[1].inlineData = false;
    strip.streams[1].location = 2;
    Chunk part = MakeChunk("MDL", {}, {MakeChunk("NAME", Bytes{'p', 0}), MeshChunk(list), MeshChunk(strip)});
    const Bytes model = WriteChunkData("wrb", 34, true, MakeChunk("ROOT", {}, {part}));
    bool ok = Write(folder + "/model", model);
    // The same part in a model container, as the model node reads it.
    Bytes head(28, 0);
    head[23] = 1;
    const Chunk mdlc = MakeChunk("MDLC", {}, {MakeChunk("HEAD", head), part});
    ok = Write(folder + "/model_container", WriteChunkData("wrb", 34, true, MakeChunk("ROOT", {}, {mdlc}))) && ok;
    ok = Write(folder + "/stream", WriteStreamRecord(Positions())) && ok;
    SubStreamData sub;
    sub.streams = {Positions(), strip.streams[1]};
    ok = Write(folder + "/substreams", WriteSubStreamData(sub)) && ok;
    ok = Write(folder + "/envelope", WriteEnvelope({"spine", {1, 2, 3}, 4})) && ok;
    return ok ? 0 : 1;
}
