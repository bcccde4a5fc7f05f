// The conversion loaders of effect model, animation and instance files of versions 1 and 2
// (VfxResourceFormat.txt, "old" layouts): each walks an image once, checks it whole, swaps a
// big-endian image's records in place, and answers one block holding a table of record
// pointers per kind. The caller frees the block with one Vfx::Common::Memory::Free; its
// pointers stay valid while the block and the image live (with copy 1 the block holds its own
// copy of the image, which is the one swapped and pointed into).
//
// A loader answers null, with the image untouched, for an image it refuses: a table of
// contents, chunk or record that runs past the image or its chunk, chunks that do not end at
// the image's end, record counts that disagree with the table of contents, a vertex element
// past its stride. No loader checks the kind or the version; the caller chooses by them.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::ResourceLoader {

namespace Model {

// Name chunk types in the order of the block's first positions and counts.
inline constexpr std::uint8_t kNameTypes[8] = {0, 1, 3, 4, 6, 7, 5, 8};

struct LoadedModelImage {
    std::uint32_t version = 0;
    std::uint32_t revision = 0;
    std::uint32_t imageSize = 0;
    std::uint8_t* image = nullptr;
    std::uint32_t native = 0;         // 1 when the image's byte-order code is nonzero
    std::uint32_t nameFirst[8] = {};  // per kNameTypes: first position in names
    std::uint32_t nameCount[8] = {};
    std::uint32_t resourceWord = 0;   // the first resource identifier's leading u32, unswapped
    std::uint16_t resourceShort = 0;  // and the u16 after it
    std::uint32_t nameTotal = 0;
    const char** names = nullptr;  // the texts of every name chunk, in chunk order
    std::uint32_t shaderCount = 0;
    std::uint8_t** shaders = nullptr;
    std::uint32_t materialCount = 0;
    std::uint8_t** materials = nullptr;
    std::uint32_t vertexBufferCount = 0;
    std::uint8_t** vertexBuffers = nullptr;
    std::uint32_t indexBufferCount = 0;
    std::uint8_t** indexBuffers = nullptr;
    std::uint32_t spriteBufferCount = 0;
    std::uint8_t** spriteBuffers = nullptr;
    std::uint32_t modelBufferCount = 0;
    std::uint8_t** modelBuffers = nullptr;
    std::uint32_t nodeValueCount = 0;
    std::uint8_t** nodeValues = nullptr;
    std::uint32_t nodeCount = 0;
    std::uint8_t** nodes = nullptr;
    // Per vertex buffer the image offset of its interleaved data (of its first stream when
    // the buffer keeps separate streams); per index buffer the image offset of its indices.
    std::uint32_t* vertexDataOffsets = nullptr;
    std::uint32_t* indexOffsets = nullptr;
    std::uint32_t vertexBufferVersion = 0, vertexBufferRevision = 0;
    std::uint32_t indexBufferVersion = 0, indexBufferRevision = 0;
};

class ModelLoader {
public:
    // Null for a refused image (see above) or when the block cannot be had.
    static LoadedModelImage* LoadFromMemory(std::uint8_t* image, std::uint32_t size, std::uint32_t copy);
    // The stream of element j of an old vertex buffer with separate streams:
    // record + 9 + 9E + the sizes of streams 0 to j-1 (native fields).
    static const std::uint8_t* GetStream(const std::uint8_t* record, std::uint32_t j);
    // The bytes an old vertex buffer takes in an image of the version and revision.
    static std::uint32_t GetVertexBufferSize(const std::uint8_t* record, std::uint32_t version,
                                             std::uint32_t revision);
};

}  // namespace Model

namespace Instance {

struct LoadedInstanceImage {
    std::uint32_t imageSize = 0;
    std::uint8_t* image = nullptr;
    std::uint32_t native = 0;
    std::uint32_t nameFirst[7] = {};  // chunk types 1-7
    std::uint32_t nameTotal = 0;
    const char** names = nullptr;
    std::uint32_t transformCount = 0;  // chunk type 8
    std::uint8_t** transforms = nullptr;
    std::uint32_t arrayCount[3] = {};  // chunk types 9-11
    std::uint8_t** arrays[3] = {};
    std::uint32_t shortCount[3] = {};  // chunk types 12-14
    std::uint8_t** shorts[3] = {};
};

class InstanceLoader {
public:
    static LoadedInstanceImage* LoadFromMemory(std::uint8_t* image, std::uint32_t size, std::uint32_t copy);
};

}  // namespace Instance

namespace Animation {

struct LoadedAnimationImage {
    std::uint32_t imageSize = 0;
    std::uint8_t* image = nullptr;
    std::uint32_t native = 0;
    std::uint32_t nameFirst = 0;
    std::uint32_t nameTotal = 0;
    const char** names = nullptr;
    std::uint32_t keyListCount = 0;  // chunk type 2
    std::uint8_t** keyLists = nullptr;
    std::uint32_t trackCount = 0;  // chunk type 3
    std::uint8_t** tracks = nullptr;
};

class AnimationLoader {
public:
    static LoadedAnimationImage* LoadFromMemory(std::uint8_t* image, std::uint32_t size, std::uint32_t copy);
};

}  // namespace Animation

}  // namespace Varn::Kiva::Engine::Vfx::ResourceLoader
