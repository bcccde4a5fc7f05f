// libFuzzer entry over the mesh-to-node file reader. Input: the file. It is loaded into slot 0
// (converting in place) and then slots 1 and 2, as the scene loads it; every table is read
// back and the registry released. No read may leave the input.
#include <app/common/scene/datasheet/SceneIndexPathSearch.h>
#include <util/lib_sys/FuzzStart.h>

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vireo::startFuzzTargetOnce();
    if (size > 0xFFFFFFFFu) return 0;
    using vireo::scene::SceneIndexPathSearch;
    // An exact-size copy, so that AddressSanitizer sees any read past the end.
    std::vector<std::uint8_t> bytes(data, data + size);
    SceneIndexPathSearch slot0(0), slot1(1, &slot0), slot2(2, &slot0);
    SceneIndexPathSearch* slots[3] = {&slot0, &slot1, &slot2};
    for (int i = 0; i < 3; ++i)
        if (!slots[i]->loadMeshNodeBinary(bytes.data(), std::uint32_t(size), i == 0)) slots[i]->unloadPathData();
    for (SceneIndexPathSearch* s : slots) {
        const std::int32_t blocks = s->blockCount() < 64 ? s->blockCount() : 64;
        for (std::int32_t b = -1; b <= blocks; ++b) {
            (void)s->blockName(b);
            (void)s->collisionVersion(b);
            std::uint32_t node = 0;
            Varn::Kiva::Engine::Math::Vector at;
            for (std::int32_t k = 0; k < 5; ++k) (void)s->entryPoint(b, k, &node, &at);
        }
        for (std::int32_t k = -1; k <= SceneIndexPathSearch::kMapBlocks; ++k) (void)s->mapBlockEntry(k);
    }
    for (int i = 2; i >= 0; --i) slots[i]->unloadPathData();
    SceneIndexPathSearch::resetMeshMapVersion();
    return 0;
}
