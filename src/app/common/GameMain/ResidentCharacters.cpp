/*
 * Fills the tables of function pointers through which the character and action loaders ask the
 * database and the application. The loaders thus get the zone, set and style that are current at
 * each call, not those of the moment the table was built.
 */
#include "ResidentCharacters.h"

#include "AppGame.h"

#include <app/common/db/DatabaseConfig.h>
#include <app/common/db/DatabaseResourceNames.h>
#include <app/common/db/DatabaseApi.h>
#include <app/common/db/DatabasePartyLookup.h>
#include <app/common/loader/ActionLoader.h>
#include <app/common/loader/ChrLoader.h>

namespace vireo {

namespace {

// Without an application object this returns at once, so a loop that relies on it for pacing would
// spin.
void waitOneInterval() {
    if (AppGame* game = getAppGame()) game->WaitForInterval(1);
}

FixedName currentStyleEquipment() {
    FixedName name{};
    db::getStyleEquipmentName(db::getCurrentStyleIndex(), 0, &name);
    return name;
}

}  // namespace

loader::ChrLoaderHooks residentChrLoaderHooks() {
    loader::ChrLoaderHooks hooks;
    hooks.currentZoneId = &db::getCurrentZoneId;
    hooks.currentCharaSetName = &db::getCurrentCharaSetName;
    hooks.waitFrameInterval = &waitOneInterval;
    return hooks;
}

loader::ActionLoaderServices residentActionLoaderServices() {
    loader::ActionLoaderServices services;
    services.currentZoneId = &db::getCurrentZoneId;
    services.currentStyleEquipment = &currentStyleEquipment;
    return services;
}

}  // namespace vireo
