// The application's part of the input layer: creating the keyboard device and the input hub
// at start-up, the per-frame keyboard and hub update, and the shut-down.
#include <app/common/GameMain/startup/AppGame.h>
#include <app/common/GameMain/startup/UserSettingFiles.h>

#include <app/common/debug/DebugMenuHidInterface.h>
#include <app/common/field/FieldHidInterface.h>
#include <app/common/gui/manager/GuiHidInterface.h>
#include <app/common/io/ExeConfig.h>
#include <app/common/io/Hid.h>
#include <app/common/io/keyboard/Keyboard.h>
#include <app/common/zone/ZoneHidInterface.h>
#include <app/common/GameMain/zone/GameZoneStateServices.h>

#include <Kiva/Engine/Fw/Storage/StorageManager.h>

#include <new>

namespace vireo {

namespace {
// The confirm-button layout option is "Opposite" until the window menu's option reaches
// the application.
constexpr bool kConfirmLayoutOpposite = true;
}  // namespace

void AppGame::loadDirectInputSettings() {
    // "DirectInput.ini" sits in the folder the data-folder search started from.
    readKeyboardFile(GetStorageManager(), startFolder_);
}

void AppGame::startInput() {
    io::keyboard::KeyboardDeviceHolder::get();
    io::setHidClientMakers({&zone::makeZoneHidInterface, &field::makeFieldHidInterface, &gui::makeGuiHidInterface,
                            &makeDebugMenuHidInterface});
    // The debug-page switcher skips its work in release mode.
    setReleaseModeQuery([] {
        const AppGame* game = getAppGame();
        return game == nullptr || game->isReleaseMode();
    });
    auto* hid = new (std::nothrow) io::Hid();
    if (!hid) return;
    io::setHid(hid);
    hid->onInitialize();
    loadDirectInputSettings();
    io::confirmButtonMask = kConfirmLayoutOpposite ? io::pad::kRightButtonDown : io::pad::kRightButtonRight;
    io::cancelButtonMask = kConfirmLayoutOpposite ? io::pad::kRightButtonRight : io::pad::kRightButtonDown;
    for (io::PadState* pad : hid->pads) pad->inputEnabled = pad->keyboardEmulation = pad->stickToDpad = 1;
}

void AppGame::updateInput() {
    if (io::keyboard::IKeyboardDevice* keyboard = io::keyboard::getKeyboardDevice()) keyboard->update();
    io::Hid* hid = io::getHid();
    if (!hid) return;
    // No zone exists yet: its state is none of those that keep or double the vibration.
    hid->vibrations[0]->setScale(1.0f);
    hid->vibrations[0]->clear();
    std::uint32_t step = std::uint32_t(GetFrameTime());
    hid->onUpdate(&step);
    // The zone reads the first pad itself: pause, main menu, skip and abort requests.
    if (IsReady()) runZoneInputStep(zoneInterface_, step);
}

void AppGame::stopInput() {
    if (io::Hid* hid = io::getHid()) {
        hid->onTerminate();
        io::setHid(nullptr);
        delete hid;
    }
    io::setKeyboardDeviceHolder(nullptr);
}

void AppGame::OnDeviceChange() { io::onDevicesChanged(); }

}  // namespace vireo
