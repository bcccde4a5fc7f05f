/*
 * Supplies the memory budget checker with two captureless callbacks that look the application up
 * on each call, so they can be installed before it exists and then answer false or null.
 */
#include <app/common/GameMain/startup/GameMemoryProbes.h>

#include <app/common/GameMain/startup/AppGame.h>
#include <app/common/loader/BgLoader.h>
#include <app/common/zone/ZoneInterface.h>

#include <cstring>

namespace vireo {

AppGameMemoryStateChecker::Probes gameMemoryProbes() {
    AppGameMemoryStateChecker::Probes probes;
    probes.hasCurrentZones = [] {
        AppGame* game = getAppGame();
        zone::ZoneInterface* zone = game ? game->GetZoneInterface() : nullptr;
        return zone != nullptr && zone->zoneManager() != nullptr;
    };
    probes.currentMapSetName = []() -> const char* {
        AppGame* game = getAppGame();
        loader::BgLoader* bg = game ? game->GetBgLoader() : nullptr;
        if (!bg) return nullptr;
        // Each asking thread keeps its own copy of the name.
        thread_local char name[16];
        // The set is a local copy, so its characters must be copied out before returning; names
        // are cut at 15 characters, and the thread's next call overwrites the result.
        const FixedName set = bg->currentMapSet();
        std::memcpy(name, set.chars, 15);
        name[15] = 0;
        return name;
    };
    return probes;
}

}  // namespace vireo
