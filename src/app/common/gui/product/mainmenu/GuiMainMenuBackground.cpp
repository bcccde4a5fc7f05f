#include <app/common/gui/product/mainmenu/GuiMainMenuBackground.h>

#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/filter/GuiBlurFilters.h>
#include <app/common/gui/filter/GuiBlurRenderer.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>

namespace vireo::gui {
namespace {

const MainMenuFilterPasses* gPasses = nullptr;
GuiMainDecideEffect::EffectPlayer gPlay = nullptr;
GuiMainDecideEffect::EffectQuery gPlaying = nullptr;

constexpr const char* kDecideEffect = "m_remenu_con";
constexpr std::uint32_t kDecideOption = 8;

// The record's first words are the blurred background's block, word for word. Its source is
// the capture the menu asked for and waited for.
filter::GuiBlurBlock blockOf(const MainMenuFilterRecord& r) {
    filter::GuiBlurBlock b;
    b.mode = std::int32_t(r.w0);
    b.baseAlpha = r.w1;
    b.background = r.w2;
    b.blurStep = r.w3;
    b.unused = float(r.w4);
    b.scanLineAlpha = r.w5;
    b.desaturation = r.w6;
    b.halfWidth = r.w7;
    b.halfHeight = r.w8;
    b.centreX = r.w9;
    b.centreY = r.w10;
    b.baseColourScale = r.w11;
    b.postColourScale = r.w12;
    b.source = 0;
    // w22's bytes in the block's switch word: the plain copy below, the depth test above it.
    b.flags = std::uint32_t(r.w22[0]) | std::uint32_t(r.w22[1]) << 8;
    return b;
}

// The GUI's blur renderer draws them: the horizontal blur of the capture, then the composite
// over the frame (nothing without its programs, its targets or the capture). Under a menu's
// 3-D model (the companion's draw) the composite is depth-tested: its quad stands at the far
// plane, behind the model drawn before it.
void blurPass1(MainMenuFilterRecord record) {
    if (GuiManager* manager = getGuiManager()) manager->getBlurRenderer().horizontalPass(blockOf(record));
}
void blurPass2(MainMenuFilterRecord record) {
    if (GuiManager* manager = getGuiManager()) manager->getBlurRenderer().composite(blockOf(record));
}
const MainMenuFilterPasses kBlurPasses{blurPass1, blurPass2};

}  // namespace

void setMainMenuFilterPasses(const MainMenuFilterPasses* passes) { gPasses = passes; }

void drawMainMenuFilterPass(std::int32_t pass, const MainMenuFilterRecord& record) {
    const MainMenuFilterPasses* passes = gPasses ? gPasses : &kBlurPasses;
    if (void (*draw)(MainMenuFilterRecord) = pass == 1 ? passes->pass1 : passes->pass2) draw(record);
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
    GuiManager* manager = getGuiManager();
    return !hidden_ && record_ && *captureReady_ == 1 && *backgroundEnabled_ == 1 && manager &&
           manager->getDrawLayerLimit() <= kDepthLimit;
}

void GuiMainMenuBg3d::draw(std::int32_t) {
    if (!drawsNow()) return;
    record_->w12 = 1.0f;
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
    oldest->detach();
    delete oldest;
    for (std::int32_t i = 1; i < count_; ++i) {
        effects_[i - 1] = effects_[i];
        handles_[i - 1] = handles_[i];
    }
    --count_;
    effects_[count_] = nullptr;
    handles_[count_] = -1;
}

void GuiMainDecideEffect::addEffect(float x, float y, float z, float w) {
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
        return gPlaying ? handles_[0] < 0 || !gPlaying(handles_[0]) : effects_[0]->effectHandle == -1;
    };
    while (count_ > 0 && ended()) dropOldest();
    GuiProduct::update(ms);
}

}  // namespace vireo::gui
