// The default choices of the Prisma translator: the per-thread short-range generator over
// the count a name or the "r_evoice" sheet gives. Holds no state; any thread.
#pragma once
#include <app/common/sound/PrismaResourceTranslator.h>

#include <cstddef>

namespace vireo::sound {

class DefaultPrismaRandomStrategy : public IPrismaRandomStrategy {
public:
    // From the sound small-object pool.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);

    // 0 to N, N the digit right after the name's first '_' (0, reported, without one).
    std::int16_t pick(const FixedName& name) override;
    // 0 to the voice count of (code, leader, emotion).
    std::int16_t pickVoice(const FixedName& name, const FixedName& code, bool leader, std::int32_t emotion) override;

    // The count of the record named code in "r_evoice": number (leader ? 0 : 10) + emotion
    // of its twenty four-bit counts; 0 for emotions outside 0-9, a missing sheet or record.
    static std::int32_t voiceCount(const FixedName& code, bool leader, std::int32_t emotion);
};

}  // namespace vireo::sound
