// The default emotion of a battle-voice code: "gl" in battle scenes 7800 and 7801, "hy" in
// the field player's mode 2 or the main-menu selections 9900 and 9901.
#pragma once
#include <app/common/sound/PrismaResourceTranslator.h>

#include <cstddef>

namespace vireo::sound {

class DefaultPrismaEmotionStrategy : public IPrismaEmotionStrategy {
public:
    // From the sound small-object pool.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);

    std::int32_t getEmotion(const FixedName& code) override;
};

}  // namespace vireo::sound
