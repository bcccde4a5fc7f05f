// Fuzz entry: an arbitrary block given to the three conversion loaders (each on its own copy,
// with copy flag 0 and 1), then every table entry and name read and every old vertex buffer
// measured and its streams found.
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/ResourceLoader/ResourceLoaders.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace L = Varn::Kiva::Engine::Vfx::ResourceLoader;

namespace {

// Every byte sum ends up here. Since the variable is volatile the compiler has to keep the write,
// and with it the reads behind it, although nothing uses the result.
volatile std::uint32_t sink;

// Reads n bytes one by one, so a range that leaves its memory block shows up under the sanitizers.
// With n equal to 0 nothing is read, and the call only makes sure the pointer argument was
// computed.
void Touch(const std::uint8_t* p, std::uint64_t n) {
    std::uint32_t sum = 0;
    for (std::uint64_t i = 0; i < n; ++i) sum += p[i];
    sink = sink + sum;
}

// The extra byte covers the terminator: "ab" is read as 3 bytes. A name without a terminator
// already runs past its block inside strlen.
void Names(const char* const* names, std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i)
        Touch(reinterpret_cast<const std::uint8_t*>(names[i]), std::strlen(names[i]) + 1);
}

// One byte per entry is enough to show that the stored pointer leads to readable memory; the
// record sizes differ from table to table and are not known here.
void Entries(std::uint8_t* const* entries, std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) Touch(entries[i], 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Larger inputs are dropped, which also keeps the casts of size to 32 bits exact.
    if (size > 0xFFFFFF) return 0;
    for (std::uint32_t copy : {0u, 1u}) {
        {
            // The loader receives a writable pointer, so each loader and each copy flag starts
            // from a fresh copy of the input. The copy stays alive until the loaded result has
            // been read and freed.
            std::vector<std::uint8_t> image(data, data + size);
            if (L::Model::LoadedModelImage* m =
                    L::Model::ModelLoader::LoadFromMemory(image.data(), std::uint32_t(size), copy)) {
                Names(m->names, m->nameTotal);
                Entries(m->shaders, m->shaderCount), Entries(m->materials, m->materialCount);
                Entries(m->indexBuffers, m->indexBufferCount),
                    Entries(m->spriteBuffers, m->spriteBufferCount);
                Entries(m->modelBuffers, m->modelBufferCount), Entries(m->nodeValues, m->nodeValueCount);
                Entries(m->nodes, m->nodeCount);
                for (std::uint32_t i = 0; i < m->vertexBufferCount; ++i) {
                    const std::uint8_t* vb = m->vertexBuffers[i];
                    Touch(vb, L::Model::ModelLoader::GetVertexBufferSize(vb, m->version, m->revision));
                    // Byte 6 of the vertex buffer serves as its stream count. The length of 0
                    // means GetStream has to find each stream, but the data behind it is not read.
                    for (std::uint32_t j = 0; j < vb[6]; ++j)
                        Touch(L::Model::ModelLoader::GetStream(vb, j), 0);
                    Touch(m->image + m->vertexDataOffsets[i], 0);
                }
                for (std::uint32_t i = 0; i < m->indexBufferCount; ++i)
                    Touch(m->image + m->indexOffsets[i], 0);
                Varn::Kiva::Engine::Vfx::Common::Memory::Free(m);
            }
        }
        {
            std::vector<std::uint8_t> image(data, data + size);
            if (L::Instance::LoadedInstanceImage* n =
                    L::Instance::InstanceLoader::LoadFromMemory(image.data(), std::uint32_t(size), copy)) {
                Names(n->names, n->nameTotal);
                Entries(n->transforms, n->transformCount);
                for (int k = 0; k < 3; ++k)
                    Entries(n->arrays[k], n->arrayCount[k]), Entries(n->shorts[k], n->shortCount[k]);
                Varn::Kiva::Engine::Vfx::Common::Memory::Free(n);
            }
        }
        {
            std::vector<std::uint8_t> image(data, data + size);
            if (L::Animation::LoadedAnimationImage* a =
                    L::Animation::AnimationLoader::LoadFromMemory(image.data(), std::uint32_t(size), copy)) {
                Names(a->names, a->nameTotal);
                Entries(a->keyLists, a->keyListCount), Entries(a->tracks, a->trackCount);
                Varn::Kiva::Engine::Vfx::Common::Memory::Free(a);
            }
        }
    }
    return 0;
}
