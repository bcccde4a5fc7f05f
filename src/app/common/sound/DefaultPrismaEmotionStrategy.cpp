/*
 * Chooses an emotion number from live game state, asked afresh at each call, and keeps nothing
 * between calls. The results are 0, 1 or 7, all within the 0-9 that voiceCount() in the random
 * strategy accepts.
 */
#include <app/common/sound/DefaultPrismaEmotionStrategy.h>
#include <app/common/sound/PrismaGameState.h>
#include <util/lib_sys/GameHeapService.h>

#include <new>

namespace vireo::sound {

void* DefaultPrismaEmotionStrategy::operator new(std::size_t size) {
    static_assert(sizeof(DefaultPrismaEmotionStrategy) <= 160, "pooled");
    void* block = getGameHeapService()->allocateSoundObject(std::uint32_t(size));
    // A throwing operator new must not return null, so an empty pool becomes bad_alloc.
    if (!block) throw std::bad_alloc();
    return block;
}

void DefaultPrismaEmotionStrategy::operator delete(void* block, std::size_t size) {
    if (block) getGameHeapService()->freeSoundObject(block, std::uint32_t(size));
}

std::int32_t DefaultPrismaEmotionStrategy::getEmotion(const FixedName& code) {
    if (code == FixedName::fromText("gl")) {
        const std::int32_t scene = prismaBattleSceneNumber();
        return scene == 7800 || scene == 7801 ? 1 : 0;
    }
    if (code == FixedName::fromText("hy")) {
        // Mode 2 decides alone; the menu selection is then not read.
        if (prismaFieldPlayerMode() == 2) return 7;
        const std::int32_t selection = prismaMenuSelectionId();
        return selection == 9900 || selection == 9901 ? 7 : 0;
    }
    return 0;
}

}  // namespace vireo::sound
