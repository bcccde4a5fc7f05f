// The game's start-up configuration: the engine's InitialConfiguration plus the sizes of the
// memory regions that program entry reserves as one block. Constructed once per process from
// the command line; publishes itself as the start-up configuration while it lives, and hands
// the engine the record-pool sizes and the game's own space set-up (assignMemorySpaces).
#pragma once
#include <cstddef>

#include <Kiva/Engine/Fw/InitialConfiguration.h>

namespace Varn::Kiva::Engine::Memory {
class Space;
}

namespace vireo {

// The two effect parts of DefaultSpace, which also size the effect spaces.
constexpr std::size_t kEffectPartSize = 0xD00000;
constexpr std::size_t kEffectResourcePartSize = 0x1800000;

class InitialConfiguration : public Varn::Kiva::Engine::Fw::Framework::InitialConfiguration {
public:
    // The regions in the order they are carved out of the block.
    enum Region { kDefaultRegion, kDebugRegion, kManagedRegion, kSoundRegion, kFileBufferRegion, kVolatileRegion, kRegionCount };

    // A second live game configuration stops the program.
    InitialConfiguration(int argumentCount, char** arguments);
    // Stops the program when it is not the published configuration (someone replaced it).
    ~InitialConfiguration() override;

    std::size_t RegionSize(int region) const;
    // Whether the sizes, spare ones included, add up to totalSize; the program must not start
    // otherwise.
    bool SizesAddUp() const;

    // DefaultSpace is the sum of four parts: 3 + 50 MiB, and the effect and effect-resource
    // parts (13 and 24 MiB), which also size the two effect spaces.
    std::size_t defaultParts[4] = {0x300000, 0x3200000, kEffectPartSize, kEffectResourcePartSize};
    std::size_t debugSize = 0x400000;       // DebugSpace, 4 MiB
    std::size_t managedSize = 0x17D00000;   // ManagedSpace, 381 MiB
    std::size_t spareSizeA = 0;
    std::size_t soundSize = 0x6000000;      // SoundSpace, 96 MiB
    std::size_t spareSizeB = 0;
    std::size_t fileBufferSize = 0x300000;  // the file controller's two read buffers, 3 MiB
    std::size_t volatileSize = 0xD00000;    // VolatileSpace, 13 MiB
    std::size_t totalSize = 0x24B00000;     // 587 MiB
    // One effect space of both effect parts instead of two; cleared by the constructor.
    bool combinedEffectSpace = false;
};

// The block-record and listener-record pools of the movable spaces, always these sizes.
constexpr std::size_t kFixedAllocatorBlockPoolSize = 0x240000;
constexpr std::size_t kFixedAllocatorListenerPoolSize = 0x60000;
constexpr std::size_t kTalkSpaceSize = 0x100000;

// The game's spaces inside DefaultSpace, made while the engine sets up its spaces (the
// configuration registers these two); the scene-object library allocates from DefaultSpace
// meanwhile. The spaces: "Vireo.Space.Vfx" (effect part), "Vireo.Space.VfxResource"
// (effect-resource part; with the combined switch one "Vireo.Space.Vfx" of both parts serves
// both) and "Vireo.Space.Talk" (1 MiB). Sizes come from the live game configuration, or the
// defaults without one. A space that cannot be had is logged and left out. Main thread.
void assignMemorySpaces();
// Undoes assignMemorySpaces: the talk space, then the effect spaces. A second call does nothing.
void releaseMemorySpaces();
// The effect spaces, or the global space when they do not exist (never null).
Varn::Kiva::Engine::Memory::Space* getVfxSpace();
Varn::Kiva::Engine::Memory::Space* getVfxResourceSpace();
// The talk space; null when it does not exist.
Varn::Kiva::Engine::Memory::Space* getTalkSpace();

}  // namespace vireo
