#include "ResidentCharacters.h"

#include "AppGame.h"

#include <app/common/db/DatabaseConfig.h>
#include <app/common/db/DatabaseResourceNames.h>
#include <app/common/loader/ChrLoader.h>

namespace vireo {

namespace {

void waitOneInterval() {
    if (AppGame* game = getAppGame()) game->WaitForInterval(1);
}

}  // namespace

loader::ChrLoaderHooks residentChrLoaderHooks() {
    loader::ChrLoaderHooks hooks;
    hooks.currentZoneId = &db::getCurrentZoneId;
    hooks.currentCharaSetName = &db::getCurrentCharaSetName;
    hooks.waitFrameInterval = &waitOneInterval;
    return hooks;
}

}  // namespace vireo
