// Writer of effect resource files (VfxResourceFormat.txt beside the effects engine's reader):
// model files ("vfxm") of versions 1 to 4, animation and instance files of versions 3 and 4,
// in either byte order, from plain descriptions. Written from the format note alone, so the
// tests can hold the engine's own writer against it; overrides let a test damage a file.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::vector<std::uint8_t>;

struct VfxModelDescription {
    // Names of chunk types 0, 1 and 3-8 (entries 2 and 9-17 stay empty).
    std::array<std::vector<std::string>, 9> names;
    std::vector<std::array<std::uint8_t, 24>> resourceIds;
    struct Shader {
        std::uint32_t word = 0;
        std::int16_t index = -1;
        std::uint8_t byte = 0;
        std::vector<std::int16_t> indices;
    };
    std::vector<Shader> shaders;
    struct Parameter {
        std::uint8_t type = 0, count = 0, third = 0;
        std::vector<float> values;  // written when nonempty; the descriptor's size is 4 per value
        std::int16_t name = -1;     // its name in chunk type 6
    };
    struct Material {
        std::uint32_t word = 0;
        std::array<std::uint8_t, 5> renderState{};
        std::int16_t indexA = -1, indexB = -1;
        std::vector<std::int16_t> pairs;  // 2T indices
        std::vector<Parameter> parameters;
        std::optional<std::int16_t> indexOffset;  // written instead of the real one
    };
    std::vector<Material> materials;
    struct Element {
        std::uint8_t type = 0, count = 0, semantic = 0;
        std::uint16_t offset = 0;
    };
    struct VertexBuffer {
        std::uint16_t word = 0, vertices = 0, stride = 0;
        std::int16_t indexA = -1, indexB = -1;
        std::vector<Element> elements;
        Bytes data;  // vertices x stride interleaved bytes, little-endian components
    };
    std::vector<VertexBuffer> vertexBuffers;
    struct IndexBuffer {
        std::uint32_t word = 0;
        std::int16_t material = -1;
        std::uint8_t primitive = 0;
        std::vector<std::uint16_t> indices;
    };
    std::vector<IndexBuffer> indexBuffers;
    struct SpriteBuffer {
        std::uint32_t word = 0;
        std::vector<std::int16_t> indices;
    };
    std::vector<SpriteBuffer> spriteBuffers;
    struct ModelBuffer {
        std::uint32_t word = 0;
        std::array<float, 6> floats{1, 1, 1, -1, -1, -1};
        std::int16_t index = -1;
        std::vector<std::int16_t> pairs;  // 2n indices
    };
    std::vector<ModelBuffer> modelBuffers;
    struct NodeValue {
        std::array<std::uint8_t, 3> bytes{0, 0, 1};
        std::uint32_t word = 0;
        std::array<float, 18> floats{};
        std::int16_t indexA = -1, indexB = -1, indexC = -1;
    };
    std::vector<NodeValue> nodeValues;
    struct Node {
        std::uint32_t word = 0;
        std::int16_t indexA = -1, indexB = -1, indexC = -1;
        std::uint8_t byte = 0;
        std::vector<std::int16_t> children;
    };
    std::vector<Node> nodes;
    std::vector<std::int16_t> declarations;
};

// Where each record went (file offsets), for tests that look inside.
struct VfxWrittenLayout {
    std::vector<std::vector<std::uint32_t>> records;  // per chunk type or kind
};

// A model file of version 1-4 (revision as given: in version 2 a nonzero revision pads and
// interleaves, revision 0 writes separate streams). bigEndian: byte-order code 0.
Bytes WriteVfxModel(const VfxModelDescription& d, std::uint32_t version, std::uint32_t revision,
                    bool bigEndian, VfxWrittenLayout* layout = nullptr);

struct VfxAnimationDescription {
    std::vector<std::string> names;  // kind 0
    struct OldKey {
        std::array<float, 4> floats{};
        std::uint8_t byte = 0;
    };
    struct Keys {
        std::uint32_t word = 0;
        std::vector<std::array<float, 2>> keys;  // versions 3 and 4
        std::vector<OldKey> oldKeys;             // versions 1 and 2
    };
    std::vector<Keys> keyLists;  // kind 1
    struct Track {
        std::uint32_t word = 0;
        std::array<std::uint8_t, 6> bytes{};
        std::array<float, 3> floats{};
        std::array<std::uint16_t, 4> shorts{};
        std::vector<std::uint16_t> values;
    };
    std::vector<Track> tracks;  // kind 2
};

struct VfxInstanceDescription {
    std::array<std::vector<std::string>, 7> names;  // kinds 0-6
    struct Transform {
        std::array<float, 21> floats{};
        std::uint16_t value = 0;
    };
    std::vector<Transform> transforms;  // kind 7
    struct Arrays {
        std::uint16_t value = 0;
        std::array<std::uint8_t, 2> bytes{};
        std::array<std::vector<std::uint32_t>, 5> integers;  // n each
        std::vector<float> floats;                           // n
    };
    std::array<std::vector<Arrays>, 3> arrays;  // kinds 8-10
    struct Shorts {
        std::uint16_t value = 0;
        std::array<std::uint8_t, 2> bytes{};
        std::vector<std::uint16_t> values;
    };
    std::array<std::vector<Shorts>, 3> shorts;  // kinds 11-13
};

// Animation and instance files: from version 3 the chunk of kind t has type t; versions 1 and
// 2 write the old layouts (chunk type t + 1, packed records, the old table of contents; a
// track keeps the first five of its six bytes, array and index records their u16 at the end
// and not their two bytes).
Bytes WriteVfxAnimation(const VfxAnimationDescription& d, std::uint32_t version, bool bigEndian,
                        VfxWrittenLayout* layout = nullptr);
Bytes WriteVfxInstance(const VfxInstanceDescription& d, std::uint32_t version, bool bigEndian,
                       VfxWrittenLayout* layout = nullptr);

// Element width of a component type (4, 2, 1, or 0 when unknown).
std::uint32_t VfxComponentWidth(std::uint8_t type);

}  // namespace fixtures
