/*
 * Looks up the sound interface or the sound root anew for a call and forwards to it, so the proxy
 * keeps no pointer that could go stale between a session's calls. Its own memory comes from the
 * sound object pool.
 */
#include <app/common/sound/java/SoundProxy.h>

#include <app/common/sound/Resource.h>
#include <app/common/sound/ResourceStorage.h>
#include <app/common/sound/SoundInterface.h>
#include <app/common/sound/SoundModule.h>
#include <util/lib_sys/DebugLog.h>

#include <new>

namespace vireo::sound::java {

void SoundProxy::stop(const FixedName& group, const FixedName& name, float fadeSeconds) {
    if (SoundInterface* sound = SoundInterface::getInstance())
        sound->stop(group, name, fadeSeconds);
    else
        debugPrintf("[Sound] session stop [%.16s]: no sound interface\n", name.chars);
}

void SoundProxy::release(const FixedName& group, const FixedName& name) {
    if (SoundModule::peekInstance())
        SoundModule::getResourceStorage()->releaseResource(group, name);
    else
        debugPrintf("[Sound] session release [%.16s]: no sound root\n", name.chars);
}

// Uses the allocation that may return null, so a full pool costs the session its proxy and nothing
// more.
SoundProxy* SoundProxy::tryCreate() {
    void* block = tryAllocateSoundPoolObject(sizeof(SoundProxy));
    if (!block) {
        debugPrintf("[Sound] no free sound object block for a session's proxy\n");
        return nullptr;
    }
    // The global placement form must be named with ::, because the class's own operator new takes
    // only a size and hides it.
    return ::new (block) SoundProxy();
}

void* SoundProxy::operator new(std::size_t size) { return allocateSoundPoolObject(size); }
void SoundProxy::operator delete(void* block, std::size_t size) { freeSoundPoolObject(block, size); }

}  // namespace vireo::sound::java
