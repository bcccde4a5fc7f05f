// The debug field option's photo camera: two seconds after the demo's field has a player actor,
// the main menu opens as the menu button opens it (the zone leaves field idle, so the field
// stands still under the menu and the camera: the place the social-network menu opens the
// camera from), and a second after the menu stands the photo camera over it with a record
// placed from the field. Once the camera mode has closed (a photograph or a cancel) it is
// destroyed with its record; the menu stays for the player to close. Once a run.
#include <app/common/GameMain/gui/GameGuiHooks.h>
#include <app/common/GameMain/startup/AppGame.h>

#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/gui/GuiManager.h>
#include <app/common/gui/product/tarka/common/SnsCameraMode.h>
#include <app/common/gui/product/tarka/common/SnsListeners.h>
#include <app/common/zone/ZoneInterface.h>
#include <util/lib_sys/DebugLog.h>

#include <cstdint>

namespace vireo {
namespace {

namespace sns = gui::tarka::common;

constexpr std::int32_t kDemoZone = 100;
constexpr std::int32_t kFieldFrames = 120, kMenuFrames = 60;

// The photographs taken report their visible characters, as the menu would.
class StartListener : public sns::SnsCameraModeListener {
public:
    void onCameraModeClosed() override {
        debugPrintf("[SnsCameraStart] photograph taken: characters %08x\n", sns::computeVisibleSnsCharacters());
    }
};

struct Start {
    std::int32_t step = 0;
    std::int32_t frames = 0;
    std::int32_t mode = -1;
    sns::PhotoCameraRecord* record = nullptr;
    StartListener listener;
};
Start gStart;


zone::ZoneStateMachine* zoneMachine() {
    AppGame* game = getAppGame();
    zone::ZoneInterface* zones = game ? game->GetZoneInterface() : nullptr;
    return zones ? &zones->stateMachine() : nullptr;
}

}  // namespace

void stepSnsCameraStart() {
    gui::GuiManager* manager = gui::getGuiManager();
    zone::ZoneStateMachine* machine = zoneMachine();
    if (!manager || !machine || gStart.step == 3) return;
    if (gStart.step == 0) {
        // Outside the GUI's lock: the zone's menu action takes it.
        if (db::getCurrentZoneId() != kDemoZone || !machine->isFieldIdle() || !sns::isSnsCameraPlayerActor()) {
            gStart.frames = 0;
        } else if (++gStart.frames >= kFieldFrames) {
            machine->setMainMenuMode(0);  // its top page
            machine->sendTrigger(zone::TRG_MAIN_MENU_INIT_REQ);
            gStart.step = 1;
            gStart.frames = 0;
        }
        return;
    }
    manager->lock();
    if (gStart.step == 1) {
        if (machine->getStateValue() != zone::STATE_MAIN_MENU_IDLE || !manager->getMainMenu()) {
            gStart.frames = 0;
        } else if (++gStart.frames >= kMenuFrames) {
            gStart.record = sns::createPhotoCameraRecord();
            if (gStart.record) {
                auto* mode = new sns::SnsCameraMode(&gStart.listener, gStart.record);
                mode->open(false, true);
                gStart.mode = mode->getId();
                gStart.step = 2;
                debugPrintf("[SnsCameraStart] the photo camera is open over the main menu\n");
            } else {
                debugPrintf("[SnsCameraStart] the player is no actor: no photo camera\n");
                gStart.step = 3;
            }
        }
    } else if (gStart.step == 2) {
        gui::GuiProduct* mode = manager->findProduct(gStart.mode, false);
        if (!mode || mode->stateByte() == gui::GuiProduct::kClosed) {
            if (mode) manager->destroyProduct(gStart.mode, false);
            sns::destroyPhotoCameraRecord(gStart.record);
            gStart.record = nullptr;
            gStart.mode = -1;
            gStart.step = 3;
        }
    }
    manager->unlock();
}

}  // namespace vireo
