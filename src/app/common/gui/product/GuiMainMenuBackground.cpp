/*
 * Draws the background filter in two passes and plays the decide effects over the menu. The 3D
 * background tests the same conditions before either pass, marks the shared record for the length
 * of the call and hands it to the pass functions installed from outside. The decide effect product
 * holds a bounded queue: addEffect() appends a primitive and opens the product, and update()
 * removes finished ones from the front. The installed passes and effect functions are file-wide,
 * so they serve every instance.
 */
#include <app/common/gui/product/GuiMainMenuBackground.h>

#include <app/common/gui/GuiManager.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/product/GuiMainMenu.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Memory/SaidOnce.h>

namespace vireo::gui {
namespace {

// Only the pointer is kept, so the table has to outlive the drawing.
const MainMenuFilterPasses* gPasses = nullptr;
GuiMainDecideEffect::EffectPlayer gPlay = nullptr;
GuiMainDecideEffect::EffectQuery gPlaying = nullptr;

constexpr const char* kDecideEffect = "m_remenu_con";
constexpr std::uint32_t kDecideOption = 8;

}  // namespace

void setMainMenuFilterPasses(const MainMenuFilterPasses* passes) { gPasses = passes; }

void drawMainMenuFilterPass(std::int32_t pass, const MainMenuFilterRecord& record) {
    // Pass 1 takes pass1 and any other number takes pass2. With no table or a null entry nothing
    // is drawn.
    void (*draw)(MainMenuFilterRecord) = !gPasses ? nullptr : pass == 1 ? gPasses->pass1 : gPasses->pass2;
    if (draw) {
        draw(record);
        return;
    }
    static Varn::Kiva::Engine::SaidOnce said;
    if (said.First()) debugPrintf("[GUI] main menu: the GUI background filter's passes: absent\n");
}

GuiMainMenuBg3d::GuiMainMenuBg3d(const std::uint8_t* captureReady, const std::uint8_t* backgroundEnabled,
                                 MainMenuFilterRecord* record)
    : GuiProduct("#MainMenuBg3d"), captureReady_(captureReady), backgroundEnabled_(backgroundEnabled), record_(record) {
    // Level -1: the draw-layer limit never hides it.
    setDrawOrder(7, std::uint32_t(-1), false);
    setFlags(kFlagKeepsRunning, true);
    setFlags(kFlagFocusable, false);
}

bool GuiMainMenuBg3d::drawsNow() const {
    // captureReady_ and backgroundEnabled_ are read without a null test, so they must be valid
    // whenever a record was given.
    GuiManager* manager = getGuiManager();
    return !hidden_ && record_ && *captureReady_ == 1 && *backgroundEnabled_ == 1 && manager &&
           manager->getDrawLayerLimit() <= kDepthLimit;
}

void GuiMainMenuBg3d::draw(std::int32_t) {
    if (!drawsNow()) return;
    record_->w12 = 1.0f;
    // The mark is 1 only during the call. The pass takes the record by value, so its copy still
    // has the 1 after the reset below.
    record_->w22[1] = 1;
    drawMainMenuFilterPass(2, *record_);
    record_->w22[1] = 0;
}

void GuiMainMenuBg3d::drawFirstPass() {
    if (!drawsNow()) return;
    record_->w12 = 1.0f;
    record_->w22[1] = 1;
    drawMainMenuFilterPass(1, *record_);
    record_->w22[1] = 0;
}

void GuiMainDecideEffect::setEffectPlayer(EffectPlayer play, EffectQuery playing) {
    gPlay = play;
    gPlaying = playing;
}

GuiMainDecideEffect::GuiMainDecideEffect() : GuiProduct("#MainDecideEff") {
    setDrawLayer(1);
    setFlags(kFlagKeepsRunning, true);
    setFlags(kFlagFocusable, false);
    setRoot(new GuiFrame());
    adoptRootTree();
    getRoot()->setOwnerProduct(this);
    setState(kCreatedClosed);
    close(true);
    update(0.0f);
    if (stateByte() == kClosing) setState(kClosed);
}

void GuiMainDecideEffect::dropOldest() {
    if (count_ == 0) return;
    GuiPrimitive3D* oldest = effects_[0];
    // Detached before deletion so that the tree keeps no pointer to it.
    oldest->detach();
    delete oldest;
    // Both arrays shift together to keep each handle beside its primitive: with three effects, 1
    // and 2 move to 0 and 1, and slot 2 is cleared.
    for (std::int32_t i = 1; i < count_; ++i) {
        effects_[i - 1] = effects_[i];
        handles_[i - 1] = handles_[i];
    }
    --count_;
    effects_[count_] = nullptr;
    handles_[count_] = -1;
}

void GuiMainDecideEffect::addEffect(float x, float y, float z, float w) {
    // A full queue gives up its oldest effect even if that one is still playing.
    if (count_ == kMaxEffects) dropOldest();
    auto* effect = new GuiPrimitive3D();
    effect->position = Vector{x, y, z, w};
    effect->flags |= kObjectDirty;
    getRoot()->appendChild(effect);
    effect->setOwnerProduct(this);
    const std::int32_t handle =
        gPlay ? gPlay(effect, kDecideEffect, kDecideOption) : effect->playEffect(kDecideEffect, kDecideOption);
    effects_[count_] = effect;
    handles_[count_] = handle;
    ++count_;
    open(false, false);
}

void GuiMainDecideEffect::update(float ms) {
    // An ended effect (its primitive's handle -1, or no longer playing by the test's query) goes,
    // oldest first.
    auto ended = [this] {
        // Only the front is tested, so an effect that ends behind a longer one stays until the
        // front one goes.
        return gPlaying ? handles_[0] < 0 || !gPlaying(handles_[0]) : effects_[0]->effectHandle == -1;
    };
    while (count_ > 0 && ended()) dropOldest();
    GuiProduct::update(ms);
}

}  // namespace vireo::gui
