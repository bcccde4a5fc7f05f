// libFuzzer entry over the game layout manager's readers of layout data: the unit-header
// check with its attribute table and the game data block's operation groups. Input: three
// 32-bit offsets (first header, second header, game data block), then the chunk, copied into
// a buffer of exactly its size so that any read or write past it is caught.
#include <Kiva/Engine/KivaVfx/Resource/ChunkRelocation.h>
#include <app/common/scene/layout/VireoLayoutManager.h>
#include <util/lib_sys/DebugLog.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = [] {
        vireo::initDebugLog();
        return true;
    }();
    (void)ready;
    namespace L = vireo::scene::Layout;
    if (size < 12) return 0;
    std::uint32_t offsets[3];
    std::memcpy(offsets, data, sizeof offsets);
    std::vector<std::uint8_t> bytes(data + 12, data + size);
    const ::Varn::Kiva::Engine::KivaVfx::Resource::ChunkView chunk(bytes.empty() ? nullptr : bytes.data(),
                                                                  std::uint32_t(bytes.size()));
    L::VireoLayoutManager manager;
    manager.onUnitHeader(chunk, offsets[0], offsets[1]);
    manager.onUnitHeader(chunk, offsets[1], offsets[0]);
    volatile std::uint32_t sink = 0;
    for (std::int32_t i = 0; i < manager.getAttributeCount(); ++i) {
        const L::VireoLayoutManager::SceneAttributeEntry& e = manager.attributeTable()[i];
        if (e.name) sink = sink + std::uint32_t(std::strlen(e.name)) + std::uint32_t(manager.findAttribute(e.name));
        sink = sink + manager.getAttributeMask(i) + std::uint32_t(L::VireoLayoutManager::attributeGroup(e));
    }
    manager.bindGameData(chunk, offsets[2]);
    const std::int32_t groups = manager.operationGroupCount();
    for (std::int32_t i = 0; i < groups; ++i) {
        const L::VireoLayoutManager::OperationGroup& g = manager.getOperationGroup(i);
        sink = sink + std::uint32_t(g.id) + std::uint32_t(manager.findOperationGroup(g.name));
    }
    return 0;
}
