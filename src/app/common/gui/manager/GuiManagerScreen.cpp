// The GUI manager's screen services: the now-loading screens, the show/hide count of the
// covering filters and the reset for a zone change.
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiManagerLocal.h>
#include <app/common/gui/product/hud/GuiDamagePop.h>
#include <app/common/gui/product/hud/GuiFieldHud.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/load/GuiLoadManager.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/render/GuiTextureManager.h>
#include <app/common/gui/product/hud/GuiResidentScreens.h>
#include <app/common/gui/filter/GuiFadeFilter.h>
#include <app/common/gui/filter/GuiBlurProducts.h>
#include <app/common/gui/filter/GuiFadeProduct.h>
#include <app/common/gui/filter/GuiShineProduct.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/api/SceneApi.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

namespace vireo::gui {
namespace {

// May stay null; showHideGui then still keeps its count and its render mode.
GuiManager::GuiScreenSwitch gScreenSwitch = nullptr;

constexpr std::int32_t kNowLoadingResource = 17;  // "gr_now_loading"
constexpr std::int32_t kNowLoadingHighLayer = 3;
constexpr std::uint32_t kNoticeLevel = 3;

// A tracked now-loading screen of the type, or -1 when it gets no id.
std::int32_t makeNowLoading(GuiManager* manager, std::int32_t type, bool highLayer) {
    auto* screen = new GuiNowLoading(type);
    // Without an id the screen could not be found again to be hidden, so it is deleted and the
    // caller's slot stays at -1.
    if (screen->getId() < 0) {
        delete screen;
        return -1;
    }
    screen->setProvider(manager->getProvider(kNowLoadingResource));
    screen->build();
    // Persistent, so that the reset for a zone change leaves it standing; it goes when its hide
    // method destroys it by id.
    screen->setFlags(GuiProduct::kFlagPersistent, true);
    if (highLayer) screen->setDrawLayer(kNowLoadingHighLayer);
    screen->open(true, true);
    return screen->getId();
}

}  // namespace

void GuiManager::showNowLoading(std::int32_t type, bool highLayer) {
    GuiManagerHold hold(this);
    // Slot 0 holds the main loading screen. A second show while it stands is ignored, even with
    // another type or layer. After a failed creation the slot is -1 and the shown flag stays
    // clear, so the next call tries again.
    if (nowLoadingIds_[0] >= 0) return;
    nowLoadingIds_[0] = makeNowLoading(this, type, highLayer);
    if (nowLoadingIds_[0] < 0) return;
    Varn::Kiva::Engine::Vfx::Common::Io::Printer::GetInstance()->Print(
        kNoticeLevel, "showNowLoading() type:%d bHighLayer:%d", int(type), highLayer ? 1 : 0);
    flags_ |= kFlagNowLoadingShown;
}

void GuiManager::hideNowLoading() {
    GuiManagerHold hold(this);
    if (nowLoadingIds_[0] < 0) return;
    destroyProduct(nowLoadingIds_[0], false);
    nowLoadingIds_[0] = -1;
    Varn::Kiva::Engine::Vfx::Common::Io::Printer::GetInstance()->Print(kNoticeLevel, "hideNowLoading()");
    flags_ &= ~kFlagNowLoadingShown;
}

// Slot 1 is independent of the first: its type is fixed to 1, it does not touch the shown flag,
// and nowLoadingExists() does not count it.
void GuiManager::showSecondNowLoading(bool highLayer) {
    GuiManagerHold hold(this);
    if (nowLoadingIds_[1] < 0) nowLoadingIds_[1] = makeNowLoading(this, 1, highLayer);
}

void GuiManager::hideSecondNowLoading() {
    GuiManagerHold hold(this);
    if (nowLoadingIds_[1] < 0) return;
    destroyProduct(nowLoadingIds_[1], false);
    nowLoadingIds_[1] = -1;
}

bool GuiManager::nowLoadingExists() {
    GuiManagerHold hold(this);
    return nowLoadingIds_[0] >= 0;
}

void GuiManager::setGuiScreenSwitch(GuiScreenSwitch screenSwitch) { gScreenSwitch = screenSwitch; }

void GuiManager::destroyPartyChange() {
    GuiManagerHold hold(this);
    // The true asks for destruction at once; destroyReceiveMessage below passes false and leaves
    // it as a request to be carried out later.
    if (GuiProduct* screen = findProductByName("#FldPChange", false)) destroyProduct(screen->getId(), true);
}

void GuiManager::destroyReceiveMessage() {
    if (GuiProduct* screen = findProductByName("#FldRMsg", false)) destroyProduct(screen->getId(), false);
}

bool GuiManager::isWorldMapZone() {
    const std::int32_t zone = db::getCurrentZoneId();
    return zone == 130 || zone == 131;
}

// ---- help text ----

namespace {
GuiHelpWindow* helpWindowOf(GuiProduct* window) {
    return window ? static_cast<GuiHelpWindow*>(window->getAccessor(kAccessHelpWindow)) : nullptr;
}
}  // namespace

void GuiManager::showHelpWindow(std::int32_t mode) {
    GuiManagerHold hold(this);
    GuiHelpWindow* window = helpWindowOf(helpWindow_);
    if (!window) return;
    window->setMode(mode);
    window->open(false, false);
}

// An open main menu takes the text for itself and the help window is left alone; a menu that is
// already closing no longer counts. The second text is used only by the help window.
void GuiManager::setHelpText(const char* text, const char* second, bool force) {
    GuiManagerHold hold(this);
    if (auto* menu = dynamic_cast<GuiMainMenu*>(mainMenu_); menu && menu->stateByte() != GuiProduct::kClosing) {
        menu->setHelpText(text);
        return;
    }
    GuiHelpWindow* window = helpWindowOf(helpWindow_);
    // A battle pause blocks the text whatever force says, while an ordinary pause gives way to
    // force.
    if (!window || battlePause_ || (pause_ && !force)) return;
    // Mode 1 shows its text even when help text is switched off. In other modes the window is
    // blanked rather than skipped, so that an old text does not stay on it.
    const bool shown = !helpTextOff_ || window->getMode() == 1;
    if (!shown) {
        window->setText("");
    } else if (second) {
        window->setTextWithParameter(text, second);
    } else {
        window->setText(text);
    }
}

void GuiManager::closeHelpWindow() {
    GuiManagerHold hold(this);
    if (helpWindow_) helpWindow_->close(false);
}

// Hides are counted so that several callers can overlap. With hide, hide, show, show the count
// runs 1, 2, 1, 0, and the switch and the render mode change only at the first hide and the last
// show.
void GuiManager::showHideGui(bool visible) {
    if (!visible) {
        ++hideCount_;
        if (hidden_) return;
        if (gScreenSwitch) gScreenSwitch(false);
        hidden_ = 1;
        // Pushed only when hidden_ turns on and popped only when it turns off, so the mode stack
        // stays balanced however many hides are nested.
        renderContext_.pushScreenEnvMode(GuiRenderContext::kModeMenu);
        return;
    }
    // Stops at 0: a show without a matching hide is ignored and cannot cancel a later hide.
    if (hideCount_ > 0) --hideCount_;
    if (hideCount_ > 0 || !hidden_) return;
    if (gScreenSwitch) gScreenSwitch(true);
    hidden_ = 0;
    renderContext_.popScreenEnvMode();
}

// The matrix is written in every case. False means it is the identity because there is no scene,
// no current camera or no live one, so a caller that ignores the return value still has defined
// numbers.
bool GuiManager::getCameraMatrix(Varn::Kiva::Engine::Math::Matrix44* out) {
    if (scene::Scene::getInstance()) {
        const std::int32_t camera = scene::api::GetCurrentCameraHandle(nullptr);
        if (camera != -1 && scene::api::IsCameraLive(camera)) {
            scene::api::GetCameraMatrix(out);
            return true;
        }
    }
    out->setIdentity();
    return false;
}

// Two straight lines over the distance from the matrix's fourth row to the point, one for fading
// in and one for fading out; the lower wins and is clamped to 0..1. With k = {0.5, 0, -0.1, 2},
// distance 1 gives min(0.5, 1.9) = 0.5, distance 10 gives min(5, 1) = 1, and distance 25 gives
// min(12.5, -0.5), clamped to 0.
float GuiManager::getDistanceFade(const Varn::Kiva::Engine::Math::Matrix44& matrix,
                                  const Varn::Kiva::Engine::Math::Vector& point) const {
    const float* k = distanceFade_;
    // Four zeros mean no fade is set. Without this test both lines would give 0 and everything
    // would be invisible.
    if (k[0] == 0.0f && k[1] == 0.0f && k[2] == 0.0f && k[3] == 0.0f) return 1.0f;
    const float dx = point.x - matrix[3].x, dy = point.y - matrix[3].y, dz = point.z - matrix[3].z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    return std::clamp(std::min(k[0] * d + k[1], k[2] * d + k[3]), 0.0f, 1.0f);
}

bool nameEndsWithButton(const char* name, std::int32_t index) {
    static const char* const kButtons[4] = {"cir", "cro", "squ", "tri"};
    if (!name || index < 0 || index >= 4) return false;
    // At most 16 characters are read, so a name filling a 16-byte field without a terminator is
    // fine. Something must stand before the suffix: "btn_cir" matches index 0, but "cir" alone,
    // with length 3, does not.
    const std::size_t length = strnlen(name, 16);
    return length > 3 && std::memcmp(name + length - 3, kButtons[index], 3) == 0;
}

// In the start-up's order (encounter, shine, cross-fade, result, now-loading, pause, fade).
// They live until shutdown: a zone change's reset, which takes every screen that is not
// persistent, leaves them.
void GuiManager::createFilterScreens() {
    // Asks for the manager each time it is called and captures nothing. Without a manager the
    // layer is 0.
    auto menuLayer = []() -> std::int32_t {
        GuiManager* manager = getGuiManager();
        return manager ? manager->getMenuBackgroundLayer() : 0;
    };
    // The shine screen may exist already: the effect system's switch-on makes it when missing.
    // (Made in this order: ids go by construction.)
    GuiProduct* screens[] = {new filter::GuiEncountProduct(&encountFilter_),
                             shineFilter_.screen() ? nullptr : new filter::GuiShineProduct(&shineFilter_),
                             new filter::GuiCrossFadeProduct(&crossFadeFilter_),
                             new filter::GuiResultProduct(&resultFilter_, &blurRenderer_),
                             new filter::GuiNowLoadingProduct(&nowLoadingFilter_),
                             new filter::GuiPauseProduct(&pauseFilter_, &blurRenderer_, menuLayer, false),
                             new filter::GuiPauseProduct(&pauseFilter_, &blurRenderer_, menuLayer, true),
                             new filter::GuiFadeProduct(&GuiFadeFilter::instance())};
    // The braces evaluate their elements from left to right, which is what fixes the order of the
    // ids. The shine entry is null when its screen already exists and is skipped.
    for (GuiProduct* screen : screens) {
        if (!screen) continue;
        screen->setFlags(GuiProduct::kFlagPersistent, true);
        addProduct(screen);
    }
    // The pause's first screen draws after the shine's layer: while its background replaces
    // the frame, the shine under it is not drawn.
    shineFilter_.setCoverQuery(
        [](const void* user) {
            // The user pointer is the manager passed as the last argument below, which lets the
            // lambda do without a capture.
            const GuiManager* manager = static_cast<const GuiManager*>(user);
            return manager->pauseFilter_.covers() && manager->blurRenderer_.replacesFrame(manager->pauseFilter_.block());
        },
        this);
}

void GuiManager::resetForZone() {
    GuiManagerHold hold(this);
    // Must come before the states are cleared, since state 6 is what tells that the result filter
    // still stands. It ends with time 0 here, not the 500 of the normal sequence, because the zone
    // is going away.
    if (resultState_ == 6) api::endResultFilter(0.0f);
    // At 0 the result, restart and game-over updates do nothing, so a sequence cut off by the zone
    // change does not go on in the next zone.
    resultState_ = restartState_ = gameOverState_ = 0;
    setKeyGuideMode(0);
    clearHelpText();
    closeHelpWindow();
    closeKeyGuide();
    api::setNaviMapGlobalMode(0);
    for (std::int32_t i = kMenuProviderFirst; i <= kMenuProviderLast; ++i) {
        delete providers_[i];
        // Cleared after the delete, so that a second reset finds null, for which delete does
        // nothing.
        providers_[i] = nullptr;
    }
    if (GuiTextureManager* textures = GuiTextureManager::getInstance()) textures->setMenuTextureSet(-1);
    destroyFieldMenu();
    destroyNaviMap();
    destroyAllScreens();
    GuiDamagePop::clearNextPosition();
    if (GuiLoadManager* loads = GuiLoadManager::instance()) loads->releaseUnusedFaces();
    resetScreenServices();
}

}  // namespace vireo::gui
