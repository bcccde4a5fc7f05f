#include <app/common/GameMain/startup/GameInitialConfiguration.h>
#include <app/common/debug/MemorySnapper.h>

#include <app/common/effect/object/EffectMemory.h>

#include <Kiva/Engine/Fw/SceneObject/SceneObjectMemory.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/Spaces.h>
#include <plat/os/Process.h>

#include <cstdio>

namespace vireo {

namespace Fw = Varn::Kiva::Engine::Fw::Framework;
namespace Mem = Varn::Kiva::Engine::Memory;

namespace {

InitialConfiguration* gGameConfiguration = nullptr;

// A complex-link space over a block of DefaultSpace that the space does not own: released
// as space first, then block.
struct OwnedSpace {
    Mem::Space* space = nullptr;
    void* block = nullptr;
};

struct GameSpaces {
    OwnedSpace vfx, vfxResource, talk;
    bool combined = false;
};
GameSpaces gSpaces;

OwnedSpace makeSpace(std::size_t size, const char* name) {
    Mem::Space* from = Mem::GetDefaultSpace();
    if (!from) {
        Varn::Kiva::Engine::EngineLog("[GameMain] no DefaultSpace: the game's spaces use the global space\n", 2);
        return {};
    }
    void* block = from->Allocate(size, Mem::MakeTag(name));
    if (!block) return {};  // the space logged the failure
    Mem::Space* space = Mem::CreateSpace(Mem::kComplexLink, size, block, name);
    if (!space) {
        from->Free(block);
        return {};
    }
    return {space, block};
}

void dropSpace(OwnedSpace& owned) {
    if (owned.space) Mem::DestroySpace(owned.space);
    if (owned.block) Mem::FreeBlock(owned.block);
    owned = {};
}

}  // namespace

InitialConfiguration::InitialConfiguration(int argumentCount, char** arguments)
    : Fw::InitialConfiguration(argumentCount, arguments) {
    if (gGameConfiguration) plat::os::fatal("[InitialConfiguration] a second start-up configuration");
    gGameConfiguration = this;
    Fw::SetInitialConfiguration(this);
    combinedEffectSpace = false;
    Mem::SetFixedPoolSizes(kFixedAllocatorBlockPoolSize, kFixedAllocatorListenerPoolSize);
    Mem::SetSpaceDistribution(&assignMemorySpaces, &releaseMemorySpaces);
}

InitialConfiguration::~InitialConfiguration() {
    if (Fw::GetInitialConfiguration() != this) plat::os::fatal("[InitialConfiguration] not the published start-up configuration");
    Fw::SetInitialConfiguration(nullptr);
    gGameConfiguration = nullptr;
}

std::size_t InitialConfiguration::RegionSize(int region) const {
    switch (region) {
        case kDefaultRegion: return defaultParts[0] + defaultParts[1] + defaultParts[2] + defaultParts[3];
        case kDebugRegion: return debugSize;
        case kManagedRegion: return managedSize;
        case kSoundRegion: return soundSize;
        case kFileBufferRegion: return fileBufferSize;
        case kVolatileRegion: return volatileSize;
        default: return 0;
    }
}

bool InitialConfiguration::SizesAddUp() const {
    std::size_t sum = spareSizeA + spareSizeB;
    for (int region = 0; region < kRegionCount; ++region) sum += RegionSize(region);
    return sum == totalSize;
}

void assignMemorySpaces() {
    if (gSpaces.vfx.space || gSpaces.vfxResource.space || gSpaces.talk.space) return;
    // The game's routing is in place before the spaces exist (its places then take the
    // global space), and again once they do.
    effect::installVfxMemoryCallbacks();
    if (Mem::Space* defaultSpace = Mem::GetDefaultSpace()) Varn::Kiva::Engine::Fw::SceneObject::MemorySpace(defaultSpace);
    // The effect parts are counted in DefaultSpace, so the spaces fit in it by design.
    const InitialConfiguration* c = gGameConfiguration;
    const std::size_t effect = c ? c->defaultParts[2] : kEffectPartSize;
    const std::size_t effectResource = c ? c->defaultParts[3] : kEffectResourcePartSize;
    gSpaces.combined = c && c->combinedEffectSpace;
    if (gSpaces.combined) {
        gSpaces.vfx = makeSpace(effect + effectResource, "Vireo.Space.Vfx");
    } else {
        gSpaces.vfx = makeSpace(effect, "Vireo.Space.Vfx");
        gSpaces.vfxResource = makeSpace(effectResource, "Vireo.Space.VfxResource");
    }
    gSpaces.talk = makeSpace(kTalkSpaceSize, "Vireo.Space.Talk");
    // Before anything of the effects engine allocates (the scene's effect actors included).
    effect::setVfxMemorySpaces(getVfxSpace(), getVfxResourceSpace());
    effect::installVfxMemoryCallbacks();
    // The memory viewers' spaces 3, 4 and 8.
    debug::LoadViewer::setInformerSpace(3, gSpaces.vfx.space);
    debug::LoadViewer::setInformerSpace(4, gSpaces.vfxResource.space);
    debug::LoadViewer::setInformerSpace(8, gSpaces.talk.space);
}

void releaseMemorySpaces() {
    for (int index : {3, 4, 8}) debug::LoadViewer::setInformerSpace(index, nullptr);
    // Effects blocks made after this come from "GlobalSpace", not from the spaces dropped here.
    effect::setVfxMemorySpaces(nullptr, nullptr);
    // DefaultSpace goes next: scene objects made after this come from the global space.
    Varn::Kiva::Engine::Fw::SceneObject::MemorySpace(Mem::GetGlobalSpace());
    dropSpace(gSpaces.talk);
    dropSpace(gSpaces.vfxResource);
    dropSpace(gSpaces.vfx);
    gSpaces.combined = false;
}

Mem::Space* getVfxSpace() { return gSpaces.vfx.space ? gSpaces.vfx.space : Mem::GetGlobalSpace(); }

Mem::Space* getVfxResourceSpace() {
    Mem::Space* space = gSpaces.combined ? gSpaces.vfx.space : gSpaces.vfxResource.space;
    return space ? space : Mem::GetGlobalSpace();
}

Mem::Space* getTalkSpace() { return gSpaces.talk.space; }

}  // namespace vireo
