// Model descriptions the effect model builders accept: a mesh of two nodes with single
// buffers and two materials, and a sprite model of two multi buffers.
#pragma once
#include <writers/VfxResourceWriter.h>

#include <cstring>

namespace vfxtest {

using fixtures::VfxModelDescription;

inline fixtures::Bytes Floats(std::initializer_list<float> values) {
    fixtures::Bytes b(values.size() * 4);
    std::size_t i = 0;
    for (float f : values) std::memcpy(b.data() + 4 * i++, &f, 4);
    return b;
}

inline VfxModelDescription::VertexBuffer Triangle(float z, std::uint16_t vertices = 3) {
    VfxModelDescription::VertexBuffer v;
    v.vertices = vertices;
    v.stride = 12;
    v.indexA = 0;
    v.indexB = 0;
    v.elements = {{0, 3, 10, 0}};  // float3, file semantic 10: the position
    for (std::uint16_t i = 0; i < vertices; ++i) {
        const fixtures::Bytes p = Floats({float(i), float(i % 2), z});
        v.data.insert(v.data.end(), p.begin(), p.end());
    }
    return v;
}

inline VfxModelDescription::NodeValue Value(std::uint8_t kind, std::int16_t b, std::int16_t c, float tz) {
    VfxModelDescription::NodeValue nv;
    nv.bytes = {kind, 0, 1};
    nv.floats = {};
    nv.floats[0] = nv.floats[1] = nv.floats[2] = 1.0f;  // scale
    nv.floats[8] = tz;                                  // translation z
    nv.indexB = b;
    nv.indexC = c;
    return nv;
}

// Two nodes each carrying a single buffer, two materials sharing "tintColor".
inline VfxModelDescription MeshModel() {
    VfxModelDescription d;
    d.names[1] = {"tex0", "tex1"};                           // texture names (kind 1)
    d.names[5] = {"tintColor", "lightCount", "warpMatrix"};  // parameter names (kind 6)
    d.names[6] = {"diffuseMap"};                             // sampler names (kind 7)
    VfxModelDescription::Material m0;
    m0.renderState = {2, 1, 0, 1, 0};
    m0.pairs = {0, 0};
    m0.parameters = {{0, 4, 7, {0.5f, 0.25f, 1.0f, 1.0f}, 0}, {0, 1, 0, {3.0f}, 1}, {54, 16, 0, {}, 2}};
    VfxModelDescription::Material m1;
    m1.renderState = {7, 0, 0, 0, 1};
    m1.pairs = {1, -1};
    m1.parameters = {{0, 4, 0, {9, 9, 9, 9}, 0}};
    d.materials = {m0, m1};
    d.vertexBuffers = {Triangle(0), Triangle(1)};
    d.indexBuffers = {{0, 0, 4, {0, 1, 2}}, {0, 1, 4, {2, 1, 0}}};
    d.modelBuffers = {{0, {-1, -2, -3, 1, 2, 3}, 0, {0, 0}}, {0, {1, 1, 1, -1, -1, -1}, 0, {1, 1}}};
    d.nodeValues = {Value(0, 0, -1, 3), Value(0, 1, -1, 5)};
    d.nodes = {{0, -1, 0, -1, 0, {1}}, {0, -1, 1, -1, 0, {}}};
    d.declarations = {0};
    return d;
}

// Two sprite buffers over three four-vertex buffers, drawn with one index buffer.
inline VfxModelDescription SpriteModel() {
    VfxModelDescription d;
    d.names[5] = {"tintColor"};
    VfxModelDescription::Material m;
    m.parameters = {{0, 4, 0, {1, 1, 1, 1}, 0}};
    d.materials = {m};
    d.vertexBuffers = {Triangle(0, 4), Triangle(1, 4), Triangle(2, 4)};
    d.indexBuffers = {{0, 0, 4, {0, 1, 2, 2, 1, 3}}};
    d.spriteBuffers = {{0, {0, 1}}, {0, {2}}};
    d.nodeValues = {Value(5, -1, 0, 0), Value(5, -1, 1, 0)};
    d.nodes = {{0, -1, 0, -1, 0, {1}}, {0, -1, 1, -1, 0, {}}};
    d.declarations = {0};
    return d;
}

// Both models at every version the builders take, in both byte orders.
inline std::vector<fixtures::Bytes> BuilderSeeds() {
    std::vector<fixtures::Bytes> seeds;
    for (bool big : {false, true})
        for (const VfxModelDescription& d : {MeshModel(), SpriteModel()}) {
            seeds.push_back(fixtures::WriteVfxModel(d, 4, 0, big));
            seeds.push_back(fixtures::WriteVfxModel(d, 2, 1, big));
            seeds.push_back(fixtures::WriteVfxModel(d, 2, 0, big));
            seeds.push_back(fixtures::WriteVfxModel(d, 1, 0, big));
        }
    return seeds;
}

}  // namespace vfxtest
