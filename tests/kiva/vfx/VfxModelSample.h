// A model description that touches every record of the model file: names, one shader, one
// material with float and texture parameters, vertex and index buffers whose data must be
// aligned, a sprite buffer, a model buffer without pairs, node values, nodes and a
// declaration.
#pragma once
#include <writers/VfxResourceWriter.h>

#include <cstring>

namespace vfxtest {

inline fixtures::Bytes FloatBytes(std::initializer_list<float> values) {
    fixtures::Bytes b(values.size() * 4);
    std::size_t i = 0;
    for (float f : values) std::memcpy(b.data() + 4 * i++, &f, 4);
    return b;
}

inline fixtures::VfxModelDescription SampleModel() {
    fixtures::VfxModelDescription d;
    d.names[0] = {"root", ""};
    d.names[1] = {"spark_mesh"};
    d.names[5] = {"ColorParam", "DiffuseMap"};  // chunk type 6: parameter names
    std::array<std::uint8_t, 24> id{};
    for (int i = 0; i < 24; ++i) id[i] = std::uint8_t(0xA0 + i);
    d.resourceIds = {id};
    d.shaders = {{0x11223344u, 2, 7, {0, 1, 2}}};
    fixtures::VfxModelDescription::Material m;
    m.word = 0x01020304u;
    m.renderState = {2, 1, 0, 3, 1};
    m.indexA = 0;
    m.indexB = 1;
    m.pairs = {0, 1, 2, 3};
    m.parameters = {{0, 4, 0, {1.0f, 0.5f, 0.25f, -2.0f}, 0}, {6, 1, 9, {}, 1}};
    d.materials = {m};
    // Three vertices: a position (3 floats), a colour (4 bytes) and two 16-bit values; stride 20.
    fixtures::VfxModelDescription::VertexBuffer v;
    v.word = 0x0102;
    v.vertices = 3;
    v.stride = 20;
    v.indexA = 0;
    v.indexB = 1;
    v.elements = {{0, 3, 0, 0}, {5, 4, 10, 12}, {3, 2, 5, 16}};
    for (int vertex = 0; vertex < 3; ++vertex) {
        const fixtures::Bytes p = FloatBytes({float(vertex), 1.5f, -3.0f});
        v.data.insert(v.data.end(), p.begin(), p.end());
        for (int k = 0; k < 4; ++k) v.data.push_back(std::uint8_t(0x10 * vertex + k));
        v.data.push_back(std::uint8_t(vertex)), v.data.push_back(0x80);
        v.data.push_back(0x7F), v.data.push_back(std::uint8_t(0xF0 + vertex));
    }
    d.vertexBuffers = {v};
    d.indexBuffers = {{0xCAFEu, 0, 4, {0, 1, 2, 2, 1, 0}}};
    d.spriteBuffers = {{0x55u, {3, 4}}};
    d.modelBuffers = {{0x66u, {1, 2, 3, -1, -2, -3}, 0, {}}};
    fixtures::VfxModelDescription::NodeValue nv;
    nv.word = 0x77u;
    for (int i = 0; i < 18; ++i) nv.floats[i] = float(i) * 0.5f;
    nv.indexA = 1, nv.indexB = 2, nv.indexC = 3;
    d.nodeValues = {nv, {}};
    d.nodes = {{0x88u, 0, 0, -1, 1, {1}}, {0x99u, 1, 1, -1, 0, {}}};
    d.declarations = {0};
    return d;
}

}  // namespace vfxtest
