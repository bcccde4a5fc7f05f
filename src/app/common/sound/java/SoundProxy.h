// The script natives' sound proxy: a session stops its sounds through the sound interface and
// releases them from the root's resource storage. Holds no state; lives in the sound object
// pool. Without an interface or root the call does nothing (one log line).
#pragma once
#include <app/common/sound/java/SessionRecord.h>

#include <cstddef>

namespace vireo::sound::java {

class SoundProxy final : public ISoundProxy {
public:
    void stop(const FixedName& group, const FixedName& name, float fadeSeconds) override;
    void release(const FixedName& group, const FixedName& name) override;

    // A proxy in the pool; null (reported) when the pool has no free block.
    static SoundProxy* tryCreate();

    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);
};

}  // namespace vireo::sound::java
