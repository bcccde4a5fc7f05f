/*
 * Lets code elsewhere in the program drive screens, tutorials, fades, the loading picture and
 * full-screen filters without holding a GuiManager pointer. Calls that need the manager fetch it
 * afresh and, when there is none, do nothing or return a fixed answer such as 0, -1, false or
 * null; the "closed" and "idle" questions about products and the pause filter then answer true.
 * Where a function finds a product and then changes or questions it, one Locked object spans both
 * steps, so the raw pointer is used only under the lock. Plain forwards to a manager method take
 * no Locked here. The filter calls share the manager's filter objects, so one call builds on the
 * state left by an earlier one.
 */
#include <app/common/gui/GuiApi.h>

#include <app/common/gui/core/GuiActionObject.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/filter/GuiFadeFilter.h>
#include <app/common/gui/filter/GuiShineProduct.h>
#include <app/common/gui/filter/GuiSnapManager.h>
#include <app/common/gui/product/common/GuiGeneralProduct.h>
#include <app/common/gui/util/GuiColorUtil.h>
#include <app/common/io/Hid.h>
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <util/lib_sys/DebugLog.h>

#include <initializer_list>

namespace vireo::gui::api {
namespace {

// The manager's lock for one facade call; nothing without a manager.
class Locked {
public:
    Locked() : manager_(getGuiManager()) {
        if (manager_) manager_->lock();
    }
    // Uses the pointer saved at construction instead of fetching the manager again, so the unlock
    // goes to the same object that was locked, even if the current manager changed in between.
    ~Locked() {
        if (manager_) manager_->unlock();
    }
    // A copy would unlock a second time for a single lock, hence no copying or assignment.
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    GuiManager* manager() const { return manager_; }
    // Both overloads pass false as the last argument of the manager's lookup, from code that
    // already holds the lock; the public findProduct, which holds nothing, passes true. The result
    // is null for an unknown key as well as for a missing manager, so callers need just one test.
    GuiProduct* find(std::int32_t id) const { return manager_ ? manager_->findProduct(id, false) : nullptr; }
    GuiProduct* find(const FixedName& name) const {
        return manager_ ? manager_->findProductByName(name.c_str(), false) : nullptr;
    }

private:
    GuiManager* manager_;
};

// Key is either an id or a FixedName; overload resolution on Locked::find picks the lookup, so
// both families of state queries share this body. An absent product is in no state and gives
// false.
template <typename Key>
bool hasState(const Key& key, std::uint8_t state) {
    Locked locked;
    GuiProduct* product = locked.find(key);
    return product && product->stateByte() == state;
}

// Differs from hasState(key, kClosed) in treating an absent product as closed. A caller that waits
// for a screen to go away therefore also stops waiting once the product has been destroyed, or
// when there is no manager.
template <typename Key>
bool isClosedOrAbsent(const Key& key) {
    Locked locked;
    GuiProduct* product = locked.find(key);
    return !product || product->stateByte() == GuiProduct::kClosed;
}

}  // namespace

// The pointer is handed out with no Locked alive in this function, so a caller that goes on using
// it while other code may destroy products has to hold the manager's lock itself.
GuiProduct* findProduct(std::int32_t id) {
    GuiManager* manager = getGuiManager();
    return manager ? manager->findProduct(id, true) : nullptr;
}

// -1 stands for "no such product" and for "no manager" alike.
std::int32_t getProductIdByName(const FixedName& name) {
    Locked locked;
    GuiProduct* product = locked.find(name);
    return product ? product->getId() : -1;
}

bool isProductPresentByName(const FixedName& name) {
    GuiManager* manager = getGuiManager();
    return manager && manager->isProductPresentByName(name.c_str());
}

// The eight queries below each take a snapshot under the lock. The state may move on as soon as
// they return, so two calls in a row can disagree. For an unknown id, opening, open and closing
// are false while closed is true.
bool isProductOpening(std::int32_t id) { return hasState(id, GuiProduct::kOpening); }
bool isProductOpen(std::int32_t id) { return hasState(id, GuiProduct::kActive); }
bool isProductClosing(std::int32_t id) { return hasState(id, GuiProduct::kClosing); }
bool isProductClosed(std::int32_t id) { return isClosedOrAbsent(id); }
bool isProductOpeningNamed(const FixedName& name) { return hasState(name, GuiProduct::kOpening); }
bool isProductOpenNamed(const FixedName& name) { return hasState(name, GuiProduct::kActive); }
bool isProductClosingNamed(const FixedName& name) { return hasState(name, GuiProduct::kClosing); }
bool isProductClosedNamed(const FixedName& name) { return isClosedOrAbsent(name); }

std::uint32_t getGuiFlags() {
    GuiManager* manager = getGuiManager();
    return manager ? manager->getFlags() : 0;
}

// Does nothing for an unknown id and reports nothing back; callers that need to know must query
// the state. The lock is taken here even if the caller already holds the manager, as the title
// functions do, so lock() has to nest on one thread.
void openProduct(std::int32_t id, bool immediate, bool withInput) {
    Locked locked;
    if (GuiProduct* product = locked.find(id)) product->open(immediate, withInput);
}

// Same as openProduct with immediate off and input on; the name variant offers no choice of
// either.
void openProductByName(const FixedName& name) {
    Locked locked;
    if (GuiProduct* product = locked.find(name)) product->open(false, true);
}

void closeProduct(std::int32_t id, bool immediate) {
    if (GuiManager* manager = getGuiManager()) manager->closeProduct(id, immediate);
}

void closeAndDestroyProduct(std::int32_t id, bool immediate) {
    if (GuiManager* manager = getGuiManager()) manager->closeAndDestroyProduct(id, immediate);
}

void closeProductById(std::int32_t id, bool destroy) {
    if (GuiManager* manager = getGuiManager()) manager->closeProductById(id, destroy);
}

void closeAndDestroyProductByName(const FixedName& name) {
    if (GuiManager* manager = getGuiManager()) manager->closeAndDestroyProductByNameLocked(name.c_str());
}

// Returns 0 whether or not a product was destroyed, so the result carries no information. The lock
// is taken here because this path calls the manager's destroyProduct directly.
std::int32_t destroyProduct(std::int32_t id, bool immediate) {
    GuiManager* manager = getGuiManager();
    if (!manager) return 0;
    Locked locked;
    manager->destroyProduct(id, immediate);
    return 0;
}

void notifyProductsReloaded() {
    if (GuiManager* manager = getGuiManager()) manager->notifyLanguageChanged();
}

std::int32_t createGeneralProduct(const FixedName& name) {
    GuiManager* manager = getGuiManager();
    return manager ? manager->createGeneralProduct(name.c_str()) : -1;
}

bool addProductParts(std::int32_t id, std::uint32_t provider, std::int32_t partsId) {
    GuiManager* manager = getGuiManager();
    return manager && manager->addProductParts(id, provider, partsId);
}

// The cast filters out products of other classes: an id that belongs to a different kind of screen
// is ignored, as is an unknown one, since dynamic_cast of null gives null.
void setGeneralProductText(std::int32_t id, std::int32_t partsId, const char* text, std::int32_t option) {
    Locked locked;
    if (auto* general = dynamic_cast<GuiGeneralProduct*>(locked.find(id))) general->setText(partsId, text, option);
}

// The part is searched from the product's root by partsId. A missing product or part makes the
// call a no-op.
void setProductPartsHidden(std::int32_t id, std::int32_t partsId, bool hidden) {
    Locked locked;
    GuiProduct* product = locked.find(id);
    if (GuiActionObject* part = product ? GuiActionObject::findById(product->getRoot(), partsId) : nullptr)
        part->setHidden(hidden);
}

// Writes the three coordinates straight into the part, so the dirty flag has to be raised by hand
// afterwards; without it nothing here would tell the GUI that the object changed.
void setProductPartsPosition(std::int32_t id, std::int32_t partsId, const GuiProduct::Vector& position) {
    Locked locked;
    GuiProduct* product = locked.find(id);
    GuiActionObject* part = product ? GuiActionObject::findById(product->getRoot(), partsId) : nullptr;
    if (!part) return;
    part->position.x = position.x;
    part->position.y = position.y;
    part->position.z = position.z;
    part->flags |= kObjectDirty;
}

void startProductTextFade(std::int32_t id, std::int32_t partsId, bool in, float delay, float duration) {
    Locked locked;
    GuiProduct* product = locked.find(id);
    GuiActionObject* part = product ? GuiActionObject::findById(product->getRoot(), partsId) : nullptr;
    // The part may be a label, which wraps a text primitive, or a bare text primitive. The label
    // is tried first and its inner text used; a part that is neither ends the call without a fade.
    GuiLabel* label = util::asLabel(part);
    GuiPrimitiveText* text = label ? &label->textPrimitive() : util::asText(part);
    if (!text) return;
    if (in)
        text->startFadeIn(delay, duration);
    else
        text->startFadeOut(delay, duration);
}

void setProductDrawLayer(std::int32_t id, std::uint32_t layer) {
    Locked locked;
    if (GuiProduct* product = locked.find(id)) product->setDrawLayer(layer);
}

// What is switched here is kFlagKeepsRunning; the draw layer and the front flag stay as they were.
void setProductHighPriority(std::int32_t id, bool on) {
    Locked locked;
    if (GuiProduct* product = locked.find(id)) product->setFlags(GuiProduct::kFlagKeepsRunning, on);
}

void setProductFocusable(std::int32_t id, bool on) {
    Locked locked;
    if (GuiProduct* product = locked.find(id)) product->setFocusable(on);
}

// Moves two settings together: on gives the front flag and layer 8, off clears the flag and gives
// layer 10. Switching off goes to 10 whatever the layer was before, so a value set earlier through
// setProductDrawLayer is not restored.
void setProductAltLayer(std::int32_t id, bool on) {
    Locked locked;
    if (GuiProduct* product = locked.find(id)) {
        product->setFlags(GuiProduct::kFlagFront, on);
        product->setDrawLayer(on ? 8 : 10);
    }
}

void setFingerCursorAltLayer(bool on) {
    if (GuiManager* manager = getGuiManager()) manager->setFingerCursorFront(on);
}

// Translates a button index into its pad bits. Indexes 0 and 1 read the confirm and cancel masks
// at each call, so a change to those is picked up; 2 to 8 come from the table shifted by two, for
// example index 5 reads kFixed[3], which is 0x1. Outside 0 to 8 the result is 0, which adds
// nothing when masks are combined.
std::int32_t getButtonMask(std::int32_t index) {
    static constexpr std::int32_t kFixed[] = {0x8000, 0x4, 0x8, 0x1, 0x2, 0x10, 0x100};
    if (index == 0) return std::int32_t(io::confirmButtonMask);
    if (index == 1) return std::int32_t(io::cancelButtonMask);
    if (index >= 2 && index <= 8) return kFixed[index - 2];
    return 0;
}

// Works out which buttons may pass and hands the manager the complement, the buttons to block.
// Type 0, and an unknown type without raw, let everything pass and so set a mask of 0. With raw,
// an unknown type is itself the blocking mask. Presets win over raw: type 4 is the preset even
// when raw is true.
void setInputMask(std::int32_t type, bool raw) {
    Locked locked;
    GuiManager* manager = locked.manager();
    if (!manager) return;
    // These two types arm (1000) or disarm (1001) the input wait and leave the current mask alone.
    if (type == 1000 || type == 1001) {
        manager->setInputWaitArmed(type == 1000);
        return;
    }
    // The buttons of each preset, by index.
    struct Preset {
        std::int32_t type;
        std::initializer_list<std::int32_t> buttons;
    };
    // Holds indexes for getButtonMask, not bits, so the confirm and cancel entries are resolved
    // when a preset is applied and not when the table is built.
    static const Preset kPresets[] = {
        {1, {0, 2, 5, 6}}, {2, {0, 1, 2, 5, 6}}, {3, {0, 2, 3, 4}}, {4, {0, 1, 2, 3, 4, 5, 6}},
        {5, {2, 8}},       {6, {0, 2}},          {7, {0, 2, 3, 4, 5, 6}}, {100, {2}},
    };
    std::uint32_t pass = 0xFFFFFFFFu;
    if (type != 0) {
        bool preset = false;
        for (const Preset& p : kPresets) {
            if (p.type != type) continue;
            preset = true;
            // Starts from nothing allowed and adds the listed buttons. Type 5 lists 2 and 8,
            // giving 0x8000 | 0x100 = 0x8100, so the manager receives 0xFFFF7EFF.
            pass = 0;
            for (std::int32_t button : p.buttons) pass |= std::uint32_t(getButtonMask(button));
        }
        // Inverted here and again in the final call, so the manager gets the caller's bits
        // unchanged: raw type 0x30 blocks exactly 0x30.
        if (!preset && raw) pass = ~std::uint32_t(type);
    }
    manager->setInputMask(~pass);
}

// Tutorials are the manager's input wait under another name: start, active, block and decide calls
// all act on that wait, the same one setInputMask arms or disarms with types 1000 and 1001.
void startTutorial(std::int32_t id) {
    if (GuiManager* manager = getGuiManager()) manager->startInputWait(id);
}

bool isTutorialActive(std::int32_t id) {
    GuiManager* manager = getGuiManager();
    return manager && manager->isInputWaitActive(id);
}

bool isAnyTutorialActive() {
    GuiManager* manager = getGuiManager();
    return manager && manager->isAnyInputWaitActive();
}

void blockTutorialInput() {
    if (GuiManager* manager = getGuiManager()) manager->blockInputWait();
}

void endTutorial() {
    if (GuiManager* manager = getGuiManager()) manager->resetScreenServices();
}

void endTutorialWithBattle(std::int32_t) {
    endTutorial();
    static ::Varn::Kiva::Engine::SaidOnce said;
    if (said.First()) debugPrintf("[GUI] no battle command path yet: the battle does not hear the tutorial's end\n");
}

std::int32_t showTutorialFrame(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                               std::int32_t type, std::int32_t layer) {
    GuiManager* manager = getGuiManager();
    return manager ? manager->showTutorialFrame(x, y, width, height, type, layer) : -1;
}

// The float coordinates are cut toward zero, not rounded: 12.9 becomes 12 and -0.5 becomes 0.
std::int32_t showTutorialFrameAt(float x, float y, float width, float height, std::int32_t type,
                                 std::int32_t layer) {
    return showTutorialFrame(std::int32_t(x), std::int32_t(y), std::int32_t(width), std::int32_t(height), type,
                             layer);
}

void setTutorialFramePosition(float x, float y) {
    if (GuiManager* manager = getGuiManager()) manager->setTutorialFramePosition(x, y);
}

void closeTutorialFrame() {
    if (GuiManager* manager = getGuiManager()) manager->closeBattleFrame();
}

void resetTutorialDecide() {
    if (GuiManager* manager = getGuiManager()) manager->clearInputWaitPressed();
}

bool isTutorialDecidePressed() {
    GuiManager* manager = getGuiManager();
    return manager && manager->isInputWaitPressed();
}

const char* fadeIndexName(std::int32_t index) { return GuiManager::fadeIndexName(index); }

void startScreenFade(bool fadeIn, std::int32_t r, std::int32_t g, std::int32_t b, float time) {
    if (GuiManager* manager = getGuiManager()) manager->startScreenFade(fadeIn, r, g, b, time);
}

void startLayerFade(std::int32_t index, bool fadeIn, std::int32_t r, std::int32_t g, std::int32_t b, float time,
                    std::int32_t curve) {
    if (GuiManager* manager = getGuiManager()) manager->startLayerFade(index, fadeIn, r, g, b, time, curve);
}

void startLayerFadeFromCurrent(std::int32_t index, bool fadeIn, float time, std::int32_t curve) {
    if (GuiManager* manager = getGuiManager()) manager->startLayerFadeFromCurrent(index, fadeIn, time, curve);
}

// The colour is repacked as a float array in r, g, b, a order. The array lives on this function's
// stack, so its pointer is good only for the duration of the manager call; the two functions below
// work the same way.
void startLayerFadeTo(std::int32_t index, const FadeColor& color, float time, std::int32_t curve) {
    const float c[4] = {color.r, color.g, color.b, color.a};
    if (GuiManager* manager = getGuiManager()) manager->fadeToByIndex(index, c, time, curve);
}

void startFadeTo(const char* name, const FadeColor& color, float time, std::int32_t curve) {
    const float c[4] = {color.r, color.g, color.b, color.a};
    if (GuiManager* manager = getGuiManager()) manager->fadeTo(name, c, time, curve);
}

void startFadeFromTo(const char* name, const FadeColor& from, const FadeColor& to, float time, std::int32_t curve) {
    const float f[4] = {from.r, from.g, from.b, from.a};
    const float t[4] = {to.r, to.g, to.b, to.a};
    if (GuiManager* manager = getGuiManager()) manager->fadeFromTo(name, f, t, time, curve);
}

bool isLayerFading(std::int32_t index) {
    GuiManager* manager = getGuiManager();
    return manager && manager->isLayerFading(index);
}

bool isFadingByName(const char* name) {
    GuiManager* manager = getGuiManager();
    return manager && manager->isFadingByName(name);
}

bool isFadingOut() {
    GuiManager* manager = getGuiManager();
    return manager && manager->isFadingOut();
}

bool isFadingIn() {
    GuiManager* manager = getGuiManager();
    return manager && manager->isFadingIn();
}

float getFadeAmount() {
    GuiManager* manager = getGuiManager();
    return manager ? manager->getFadeAmount() : 0.0f;
}

void clearFades() {
    if (GuiManager* manager = getGuiManager()) manager->clearFades();
}

void finishAllFades() {
    if (GuiManager* manager = getGuiManager()) manager->finishAllFades();
}

std::int32_t addFadeLayer(const char* name, std::uint8_t layer, bool hold) {
    GuiManager* manager = getGuiManager();
    if (!manager) return -1;
    return manager->registerFade(name, layer, hold);
}

void removeFadeLayer(const char* name) {
    GuiManager* manager = getGuiManager();
    if (!manager) return;
    manager->removeFade(name);
}

// The mask records who still wants the loading picture, one set of bits per caller. The picture is
// shown only when the mask goes from empty to used, so the test must come before the bits are
// added. Showing with 1 and then with 4 leaves mask 5 and a single show. Type 1 returns early and
// does not even record its flags. The second argument is not used.
void showNowLoading(std::int32_t type, std::int32_t, std::uint32_t flags) {
    GuiManager* manager = getGuiManager();
    if (!manager || type == 1) return;
    if (type == 2) {
        if (manager->getNowLoadingMask() == 0) manager->showNowLoading(2, false);
        manager->setNowLoadingMask(manager->getNowLoadingMask() | flags);
    } else {
        if (manager->getNowLoadingMask() == 0) manager->showNowLoading(type, false);
        // The filter start and the mask update run under one hold on this path; type 2 starts no
        // filter and does without it.
        GuiManagerHold hold(manager);
        manager->getNowLoadingFilter().start(1000.0f, 0.3f);
        manager->setNowLoadingMask(manager->getNowLoadingMask() | flags);
    }
    // Replaces the minimum request that an earlier hideNowLoading may have left, so a picture
    // wanted again is not still under the hiding settings.
    manager->setNowLoadingMinimum(false, 0.0f);
}

// Drops the caller's bits and acts only when none remain: from mask 5, hiding 1 leaves 4 and
// nothing happens, then hiding 4 reaches 0. Even then the picture is not removed here; a minimum
// of 1.0 is requested from the manager, and only if a loading product id exists (0 or above).
void hideNowLoading(std::uint32_t flags) {
    GuiManager* manager = getGuiManager();
    if (!manager) return;
    manager->setNowLoadingMask(manager->getNowLoadingMask() & ~flags);
    if (manager->getNowLoadingMask() == 0 && manager->getNowLoadingId() >= 0) manager->setNowLoadingMinimum(true, 1.0f);
}

std::int32_t setHelpText(const char* textId) {
    if (GuiManager* manager = getGuiManager()) manager->setHelpText(textId, nullptr, false);
    return 0;
}

std::int32_t clearHelpText() {
    if (GuiManager* manager = getGuiManager()) manager->clearHelpText();
    return 0;
}

void showNowLoadingOverlay(bool highLayer) {
    if (GuiManager* manager = getGuiManager()) manager->showSecondNowLoading(highLayer);
}

void destroyNowLoadingOverlay() {
    if (GuiManager* manager = getGuiManager()) manager->hideSecondNowLoading();
}

// ---- The cross-fade and encounter filters, under the lock. ----

void captureCrossFade() {
    Locked locked;
    if (locked.manager()) locked.manager()->getCrossFadeFilter().capture(true, false);  // not shown until the capture ends
}

void startCrossFadeDefault() {
    Locked locked;
    if (!locked.manager()) return;
    filter::GuiCrossFadeFilter& fade = locked.manager()->getCrossFadeFilter();
    // The capture has to be ended before the fade starts. The start values are zero time and alpha
    // 1 at both ends, so the picture stands at full strength until a later call fades it.
    fade.endCapture(true);
    fade.start(0.0f, 1.0f, 1.0f);
}

void startCrossFadeTimed(float time) {
    Locked locked;
    // Fades from whatever alpha the filter has now to 0, which makes it the natural follow-up to a
    // start that left the picture at 1.
    if (locked.manager()) locked.manager()->getCrossFadeFilter().startFromCurrent(time, 0.0f);
}

void startCrossFade(float time, float alphaFrom, float alphaTo) {
    Locked locked;
    if (locked.manager()) locked.manager()->getCrossFadeFilter().start(time, alphaFrom, alphaTo);
}

void setFilterRunSwitch(bool on) {
    if (GuiManager* manager = getGuiManager()) manager->setFilterRunSwitch(on);
}

// Captures and starts at once with constant alpha 1, so the captured picture stays up until
// fadeCrossFadeFilter takes it down to 0.
void holdCrossFadeFilter() {
    Locked locked;
    if (!locked.manager()) return;
    filter::GuiCrossFadeFilter& fade = locked.manager()->getCrossFadeFilter();
    fade.capture(false, true);
    fade.start(0.0f, 1.0f, 1.0f);
}

void fadeCrossFadeFilter(float time) { startCrossFadeTimed(time); }

void startBeforeEncountAnim(std::int32_t style, std::int32_t capturePoint) {
    Locked locked;
    if (locked.manager()) locked.manager()->getEncountFilter().startBefore(style, capturePoint);
}

void startAfterEncountAnim() {
    Locked locked;
    if (locked.manager()) locked.manager()->getEncountFilter().startAfter();
}

void startEncountCrossFadeAnim() {
    Locked locked;
    if (locked.manager()) locked.manager()->getEncountFilter().startCrossFade();
}

void endEncountAnim() {
    Locked locked;
    if (locked.manager()) locked.manager()->getEncountFilter().end();
}

// Takes the lock and then uses the variant below, which is meant for code that already holds it.
void clearEncountFilter() {
    Locked locked;
    clearEncountFilterNoLock();
}

void clearEncountFilterNoLock() {
    if (GuiManager* manager = getGuiManager()) manager->getEncountFilter().clear();
}

void setEncountCallback(void* user, void (*callback)(void* user)) {
    Locked locked;
    if (locked.manager()) locked.manager()->getEncountFilter().setCallback(user, callback);
}

std::int32_t getFadeDirection() {
    GuiManager* manager = getGuiManager();
    // The direction comes from the fade filter singleton; the manager is fetched only as a check
    // that the GUI exists.
    return manager && GuiFadeFilter::instance().direction() ? 1 : 0;
}

void setFadeEnabled(bool on) {
    if (GuiManager* manager = getGuiManager()) manager->setFadeEnabled(on);
}

void setZoneWord(std::int32_t value) {
    if (GuiManager* manager = getGuiManager()) manager->setZoneWord(value);
}

void setSceneWord(std::int32_t value) {
    if (GuiManager* manager = getGuiManager()) manager->setSceneWord(value);
}

void clearSaveStateWord() {
    if (GuiManager* manager = getGuiManager()) manager->setSaveStateWord(0);
}

void startPauseFilter(float time, std::int32_t type) {
    Locked locked;
    // The filter takes type before time, the reverse of this function's own order; the result
    // filter further down keeps time first.
    if (locked.manager()) locked.manager()->getPauseFilter().start(type, time);
}

void endPauseFilter(float time) {
    Locked locked;
    if (locked.manager()) locked.manager()->getPauseFilter().end(time);
}

// No manager counts as idle, so code that waits for the filter to finish does not hang when the
// GUI is gone.
bool isPauseFilterIdle() {
    Locked locked;
    return !locked.manager() || locked.manager()->getPauseFilter().isIdle();
}

std::int32_t isPauseFilterShown() {
    Locked locked;
    return locked.manager() && locked.manager()->getPauseFilter().isActive() ? 1 : 0;
}

bool isPauseFilterStarted() {
    Locked locked;
    return locked.manager() && locked.manager()->getPauseFilter().isActive();
}

// Clears the result and cross-fade filters along with the pause filter, in spite of the narrower
// name. The encounter filter is left to clearEncountFilter.
void clearPauseFilter() {
    Locked locked;
    debugPrintf("[guifilter]ClearPauseFilter\n");
    if (!locked.manager()) return;
    locked.manager()->getPauseFilter().clear();
    locked.manager()->getResultFilter().clear();
    locked.manager()->getCrossFadeFilter().clear();
}

void startResultFilter(float time, std::int32_t item) {
    Locked locked;
    if (locked.manager()) locked.manager()->getResultFilter().start(time, item);
}

void endResultFilter(float time) {
    Locked locked;
    if (locked.manager()) locked.manager()->getResultFilter().end(time);
}

// Returns the id of the shine screen, or -1 when switching off, without a manager, or while no
// screen exists yet. Repeated calls with true reuse the same screen and return the same id.
// Switching off leaves an existing screen in place.
std::int32_t setShineEnabled(bool on) {
    GuiManager* manager = getGuiManager();
    if (!manager) return -1;
    filter::GuiShineFilter& shine = manager->getShineFilter();
    shine.setEnabled(on);
    if (!on) return -1;
    Locked locked;
    // Before start-up (or after shutdown) there are no screen ids to hand out: the start-up
    // makes the screen then.
    if (!shine.screen() && manager->isInitialized()) {
        auto* screen = new filter::GuiShineProduct(&shine);
        // Marked persistent before the manager gets it, so it is never registered without that
        // flag. The manager receives the pointer and nothing here deletes it.
        screen->setFlags(GuiProduct::kFlagPersistent, true);
        manager->addProduct(screen);
    }
    // Read back through the filter and not from the local pointer, so creating the product must
    // have made shine.screen() report it.
    return shine.screen() ? shine.screen()->getId() : -1;
}

void setShineParameters(const filter::GuiShineParameters& parameters) {
    if (GuiManager* manager = getGuiManager()) manager->getShineFilter().setParameters(parameters);
}

// Each step takes and releases its own lock, so other threads can run between them. Fades are
// finished only on request; the shine filter and the snap manager are not touched.
void clearAllFilters(bool withFades) {
    debugPrintf("[guifilter]ClearAllFilter\n");
    if (withFades) finishAllFades();
    clearPauseFilter();
    clearEncountFilter();
}

// The snap manager is a separate singleton that is guarded here by the GUI lock. Without a
// GuiManager no lock is taken, yet an existing snap manager still gets the request.
void requestSnap(std::int32_t sortId, std::int32_t lock, std::int32_t loop, std::int32_t wait) {
    Locked locked;
    if (filter::GuiSnapManager* snaps = filter::GuiSnapManager::getInstance())
        snaps->requestSnap(sortId, lock, loop, wait);
}

void endSnapLoop() {
    Locked locked;
    if (filter::GuiSnapManager* snaps = filter::GuiSnapManager::getInstance()) snaps->requestEndSnapLoop();
}

bool isSnapshotReady() {
    Locked locked;
    filter::GuiSnapManager* snaps = filter::GuiSnapManager::getInstance();
    return snaps && snaps->isReadyIdle();
}

::Varn::Kiva::Engine::Dw::RenderInterface::Texture* getSnapshotTexture() {
    // The lock covers fetching the pointer, not its later use, since it is released on return.
    Locked locked;
    filter::GuiSnapManager* snaps = filter::GuiSnapManager::getInstance();
    return snaps ? snaps->getSnapTexture() : nullptr;
}

}  // namespace vireo::gui::api
