// The manager's frame-task services: pause, input to the focus screen, the navigation-map
// toggle, render targets, menu textures and the GUI statistics.
#include <app/common/gui/filter/GuiCaptureStream.h>
#include <app/common/gui/filter/GuiSnapManager.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/main/MainStateMachine.h>

#include <app/common/gui/manager/GuiInterface.h>

#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/io/Hid.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Memory/SaidOnce.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

namespace vireo::gui {
namespace {

constexpr std::uint32_t kPauseSkipScreens = 0x40;
constexpr std::uint32_t kMapButton = io::pad::kCenterButtonLeft;  // 0x4000
constexpr std::int32_t kNoMapZone = 110;

using Hold = GuiManagerHold;

io::PadState* firstPad() {
    io::Hid* hid = io::getHid();
    return hid ? hid->pads[0] : nullptr;
}

}  // namespace

void GuiManager::setPauseMode(bool paused, std::uint32_t pauseFlags) {
    Hold hold(this);
    pause_ = paused ? 1 : 0;
    if (paused) {
        pauseMode_ = kPauseMenu;
        openPauseScreens((pauseFlags & kPauseSkipScreens) != 0);
    } else {
        // The field's menu pause ends with the pause, unless the pause screens were skipped.
        GuiInterface* frame = getGuiInterface();
        if (!(pauseFlags & kPauseSkipScreens) && frame && frame->fieldInterfaceB) frame->fieldInterfaceB->endMenuPause();
        endPauseSequence();
        pauseMode_ = -1;
    }
}

void GuiManager::handleInput() { processInput(); }

bool GuiManager::focusTakesInput() const {
    const bool inPauseMenu = pause_ && pauseMode_ == kPauseMenu;
    const bool open = !battlePause_ && !inPauseMenu;
    return open || (focus_ && (focus_->flags() & GuiProduct::kFlagKeepsRunning));
}

bool GuiManager::screensTakeInput() const {
    return initialized_ && focusTakesInput() && inputWait_.blocked == 0 && (screenInput_ || restartState_ > 0);
}

void GuiManager::processInput() {
    Hold hold(this);
    if (!initialized_ || !focusTakesInput()) return;
    if (screensTakeInput()) {
        // Older presses first: those held for the screen that has opened since.
        passHeldInput(false);
        if (inputWait_.armed) {
            io::PadState* pad = firstPad();
            if (pad && (pad->pressed & io::confirmButtonMask)) inputWait_.pressed = 1;
        } else if (focus_) {
            // A screen still opening takes no press (or only ends its opening with it): the
            // press is kept for the screen, which takes it once open.
            const bool opening = focus_->stateByte() == GuiProduct::kOpening;
            focus_->dispatchInput();
            if (opening) holdInput(*focus_);
        }
    }
    if (naviToggleDeny_ == 0) changeNaviMapShowHide();
}

void GuiManager::holdInput(const GuiProduct& product) {
    io::Hid* hid = io::getHid();
    if (!hid) return;
    std::uint32_t pressed = 0;
    for (const io::PadState* pad : hid->pads) pressed |= pad ? pad->pressed : 0u;
    if (!(pressed & enabledInputMask_)) return;  // no press: nothing is lost
    if (heldInputCount_ > 0 && heldInputs_[0].productId != product.getId()) heldInputCount_ = 0;
    if (heldInputCount_ == kHeldInputs) return;
    if (heldInputCount_ == 0) heldInputFrames_ = 0;
    HeldInput& held = heldInputs_[heldInputCount_++];
    held.productId = product.getId();
    for (int i = 0; i < 2; ++i) {
        held.pressed[i] = hid->pads[i] ? hid->pads[i]->pressed : 0u;
        held.repeated[i] = hid->pads[i] ? hid->pads[i]->repeated : 0u;
    }
}

void GuiManager::deliverHeldInput() {
    Hold hold(this);
    passHeldInput(true);
}

void GuiManager::passHeldInput(bool frameEnds) {
    if (heldInputCount_ == 0) return;
    io::Hid* hid = io::getHid();
    GuiProduct* screen = focus_;
    if (frameEnds) ++heldInputFrames_;
    if (!hid || !screen || screen->getId() != heldInputs_[0].productId || heldInputFrames_ > kHeldInputFrames) {
        heldInputCount_ = 0;
        return;
    }
    if (screen->stateByte() != GuiProduct::kActive || !screensTakeInput() || inputWait_.armed) return;
    // Each press as its frame had it: the listeners read the pad records.
    io::PadState* pads[2] = {hid->pads[0], hid->pads[1]};
    std::uint32_t pressed[2] = {}, repeated[2] = {};
    for (int i = 0; i < 2; ++i)
        if (pads[i]) pressed[i] = pads[i]->pressed, repeated[i] = pads[i]->repeated;
    const std::int32_t count = heldInputCount_;
    heldInputCount_ = 0;
    for (std::int32_t h = 0; h < count && focus_ == screen; ++h) {
        for (int i = 0; i < 2; ++i)
            if (pads[i]) pads[i]->pressed = heldInputs_[h].pressed[i], pads[i]->repeated = heldInputs_[h].repeated[i];
        screen->dispatchInput();
    }
    for (int i = 0; i < 2; ++i)
        if (pads[i]) pads[i]->pressed = pressed[i], pads[i]->repeated = repeated[i];
}

void GuiManager::startInputWait(std::int32_t id) {
    Hold hold(this);
    if (id == 0 || inputWait_.active) return;
    inputWait_ = InputWait();
    inputWait_.active = 1;
    inputWait_.awaitedId = id;
}

bool GuiManager::isInputWaitActive(std::int32_t id) {
    Hold hold(this);
    return inputWait_.active && inputWait_.awaitedId == id;
}

void GuiManager::resetScreenServices() {
    Hold hold(this);
    setInputMask(0);
    inputWait_ = InputWait();
    // The tutorial window and the title display come with their screens; the frame is ours.
    closeBattleFrame();
    setFingerCursorFront(true);
}

void GuiManager::changeNaviMapShowHide() {
    if (db::getCurrentZoneId() == kNoMapZone) return;
    Hold hold(this);
    if (pause_ || naviMapHolderId_ != -1) return;
    io::PadState* pad = firstPad();
    if (!pad || !(pad->pressed & kMapButton)) return;
    if (isNaviMapShown()) {
        naviMapHidden_ = 1;
        if (hideNaviMap()) playSE(57);
    } else {
        naviMapHidden_ = 0;
        if (showNaviMapIfAllowed()) playSE(56);
    }
    Varn::Kiva::Engine::Vfx::Common::Io::Printer::GetInstance()->Print(
        3, "changeNaviMapShowHide() visible(%d)", naviMapHidden_ ? 0 : 1);
}

void GuiManager::updateRenderTargets() {
    Hold hold(this);
    if (filter::GuiSnapManager* snaps = filter::GuiSnapManager::getInstance()) snaps->update();
    filter::GuiCaptureStream::publishAll(main::readOptionFlags());
    blurRenderer_.makePrograms();
    blurRenderer_.updateLease(textureFactory_);
    // The pause may stand in for the scene only once its background can be drawn.
    if (blurRenderer_.readyToDraw()) pauseFilter_.setProgramsReady(true);
    shineFilter_.makePrograms();
    shineFilter_.updateLease(textureFactory_);
}

void GuiManager::drawMenuTextures() {
    Hold hold(this);
    if (filter::GuiSnapManager* snaps = filter::GuiSnapManager::getInstance()) snaps->drawTask();
    // The pause's second screen composites this horizontal result under the menus.
    if (menuBackgroundLayer_ <= 3 && pauseFilter_.isActive()) blurRenderer_.horizontalPass(pauseFilter_.block());
    // The main menu's background under a 3-D model: its first pass here, its composite in the
    // companion screen's draw.
    if (auto* menu = dynamic_cast<GuiMainMenu*>(mainMenu_)) menu->drawBackground3d();
}

void GuiManager::recordGuiStats() {
    Hold hold(this);
    statVertices_ = renderContext_.getFrameVertexCount();
    if (statVertices_ > statMaxVertices_) statMaxVertices_ = statVertices_;
    renderContext_.clearFrameCounters();
    renderContext_.restartFrame();
}


}  // namespace vireo::gui
