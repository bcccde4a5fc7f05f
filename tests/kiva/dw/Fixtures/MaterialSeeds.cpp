// Writes the material-data fuzz seeds into the folder named by the first argument: material
// data with programs, constants and texture samplers (little- and big-endian headers), and
// a bare parameter block (see kiva/dw/fuzz/MaterialDataFuzz.cpp). With "shaders" before the
// folder, the material-shader fuzz seeds instead: the chunk containers the shader factory
// walks (kiva/dw/fuzz/MaterialShadersFuzz.cpp), with programs compiled from HLSL: a vertex and
// a pixel program with their capability entries, pixel programs beside a file of another
// kind under two capabilities, and empty lists.
#include <Kiva/Engine/Dw/RenderInterface/ShaderCompiler.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <writers/MaterialWriter.h>

using namespace fixtures;
using Compiler = ::Varn::Kiva::Engine::Dw::RenderInterface::D3d9::D3D9ShaderCompiler;

namespace {

bool Write(const std::string& path, const Bytes& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

Program Make(const char* name, std::uint32_t flags, std::uint32_t key, const Bytes& code) {
    Program p;
    p.name = name;
    p.flags = flags;
    p.key = {key, 2, 3, 4};
    p.code = code;
    return p;
}

bool WriteShaderSeeds(const std::string& folder) {
    const Bytes vertex = Compiler::Compile(
        "float4 light0bit0;\nfloat4 main(float4 p : POSITION) : POSITION { return p * light0bit0; }\n", "main",
        nullptr, 2);
    const Bytes pixel = Compiler::Compile(
        "float4 shadowMap, lightParams[4] : register(c40);\n"
        "float4 main(uniform float4 tint) : COLOR { return shadowMap + lightParams[1] * lightParams[3] + tint; }\n",
        "main", nullptr, 6);

    MaterialData pair;
    pair.programs = {Make("m.vpo", 1u | 1u << 2, 1, vertex), Make("m.fpo", 1u | 1u << 4 | 1u << 22, 0x100, pixel)};
    bool ok = Write(folder + "/pair", WriteChunk(MaterialRoot(pair)));

    MaterialData capabilities;
    Program notes;
    notes.name = "notes.txt";
    capabilities.programs = {notes, Make("a.fpo", 1, 9, pixel), Make("b.fpo", 1u | 1u << 5, 10, pixel)};
    capabilities.pcap = std::vector<Capability>{{3, 0}, {1, 7}};
    ok = Write(folder + "/capabilities", WriteChunk(MaterialRoot(capabilities))) && ok;

    MaterialData empty;
    empty.vcap = std::vector<Capability>(2);
    empty.pcap = std::vector<Capability>(3);
    ok = Write(folder + "/empty", WriteChunk(MaterialRoot(empty))) && ok;
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "shaders") == 0) return WriteShaderSeeds(argv[2]) ? 0 : 1;
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s [shaders] FOLDER\n", argv[0]);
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
