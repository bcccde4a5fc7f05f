/*
 * Publishes itself as the framework's start-up configuration for as long as it lives, and gives
 * the size of each memory region so that the sum can be checked against the block to be reserved.
 */
#include "GameInitialConfiguration.h"

#include <plat/os/Process.h>

namespace vireo {

namespace Fw = Varn::Kiva::Engine::Fw::Framework;

InitialConfiguration::InitialConfiguration(int argumentCount, char** arguments)
    : Fw::InitialConfiguration(argumentCount, arguments) {
    Fw::SetInitialConfiguration(this);
}

InitialConfiguration::~InitialConfiguration() {
    if (Fw::GetInitialConfiguration() != this) plat::os::fatal("[InitialConfiguration] not the published start-up configuration");
    Fw::SetInitialConfiguration(nullptr);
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

// With the default sizes, the four default parts give 3 + 50 + 13 + 24 = 90 MiB, and 90 + 4 + 381
// + 96 + 3 + 13 makes the 587 MiB of totalSize. A change to one size therefore needs the same
// change in the total.
bool InitialConfiguration::SizesAddUp() const {
    std::size_t sum = spareSizeA + spareSizeB;
    for (int region = 0; region < kRegionCount; ++region) sum += RegionSize(region);
    return sum == totalSize;
}

}  // namespace vireo
