// The game's start-up configuration: the engine's InitialConfiguration plus the sizes of the
// memory regions that program entry reserves as one block. Constructed once per process from
// the command line; publishes itself as the start-up configuration while it lives.
#pragma once
#include <cstddef>

#include <Kiva/Engine/Fw/InitialConfiguration.h>

namespace vireo {

class InitialConfiguration : public Varn::Kiva::Engine::Fw::Framework::InitialConfiguration {
public:
    // The regions in the order they are carved out of the block.
    enum Region { kDefaultRegion, kDebugRegion, kManagedRegion, kSoundRegion, kFileBufferRegion, kVolatileRegion, kRegionCount };

    InitialConfiguration(int argumentCount, char** arguments);
    // Stops the program when it is not the published configuration (someone replaced it).
    ~InitialConfiguration() override;

    std::size_t RegionSize(int region) const;
    // Whether the sizes, spare ones included, add up to totalSize; the program must not start
    // otherwise.
    bool SizesAddUp() const;

    // DefaultSpace is the sum of four parts: 3 + 50 MiB, and the effect and effect-resource
    // parts (13 and 24 MiB), which also size the two effect spaces.
    std::size_t defaultParts[4] = {0x300000, 0x3200000, 0xD00000, 0x1800000};
    std::size_t debugSize = 0x400000;       // DebugSpace, 4 MiB
    std::size_t managedSize = 0x17D00000;   // ManagedSpace, 381 MiB
    std::size_t spareSizeA = 0;
    std::size_t soundSize = 0x6000000;      // SoundSpace, 96 MiB
    std::size_t spareSizeB = 0;
    std::size_t fileBufferSize = 0x300000;  // the file controller's two read buffers, 3 MiB
    std::size_t volatileSize = 0xD00000;    // VolatileSpace, 13 MiB
    std::size_t totalSize = 0x24B00000;     // 587 MiB
};

}  // namespace vireo
