// The debug field option's photo road: two seconds after the demo's field has a player actor,
// the main menu opens as the menu button opens it (the zone leaves field idle, so the field
// stands still under the menu), the place from which the player takes the road to the photo
// camera: the Network entry, then the social-network menu's camera row. Once a run.
#include <app/common/GameMain/gui/GameGuiHooks.h>
#include <app/common/GameMain/startup/AppGame.h>

#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/gui/product/tarka/common/SnsCameraMode.h>
#include <app/common/zone/ZoneInterface.h>
#include <util/lib_sys/DebugLog.h>

#include <cstdint>

namespace vireo {
namespace {

namespace sns = gui::tarka::common;

constexpr std::int32_t kDemoZone = 100;
constexpr std::int32_t kFieldFrames = 120;

struct Start {
    std::int32_t step = 0;
    std::int32_t frames = 0;
};
Start gStart;

zone::ZoneStateMachine* zoneMachine() {
    AppGame* game = getAppGame();
    zone::ZoneInterface* zones = game ? game->GetZoneInterface() : nullptr;
    return zones ? &zones->stateMachine() : nullptr;
}

}  // namespace

void stepSnsCameraStart() {
    zone::ZoneStateMachine* machine = zoneMachine();
    if (!machine || gStart.step == 2) return;
    if (gStart.step == 0) {
        // Outside the GUI's lock: the zone's menu action takes it.
        if (db::getCurrentZoneId() != kDemoZone || !machine->isFieldIdle() || !sns::isSnsCameraPlayerActor()) {
            gStart.frames = 0;
        } else if (++gStart.frames >= kFieldFrames) {
            machine->setMainMenuMode(0);  // its top page
            machine->sendTrigger(zone::TRG_MAIN_MENU_INIT_REQ);
            gStart.step = 1;
        }
        return;
    }
    if (machine->getStateValue() == zone::STATE_MAIN_MENU_IDLE) {
        debugPrintf("[SnsCameraStart] the main menu is open over the field\n");
        gStart.step = 2;
    }
}

}  // namespace vireo
