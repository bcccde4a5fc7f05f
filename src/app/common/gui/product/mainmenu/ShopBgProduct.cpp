/*
 * Holds a model viewer, a picture set and three effect primitives in one background product, and
 * scales two of the effects over a timed fade. The constructor makes the viewer and the picture
 * set, while the effects come later from createRings. startRingOpening and startRingClosing only
 * set the mode and reset the time; update turns the time into scales. open and close show and hide
 * the viewer, which the destructor deletes; the picture set and the effects hang under the root
 * component.
 */
#include <app/common/gui/product/mainmenu/ShopBgProduct.h>

#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiPrimitive.h>
#include <app/common/gui/component/ShopBgInfo.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/common/GuiModelViewer.h>

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <algorithm>

namespace vireo::gui {

namespace {
constexpr const char* kRingEffects[ShopBgProduct::kRingCount] = {"m_rest_ring02", "m_rest_ring01", "m_remenu_back"};
constexpr std::uint32_t kRingEffectOption = 8;
// The source record of an effect primitive: no part, draw mode 1.
constexpr std::int32_t kRingSource[4] = {-1, 1, 0, 0};
}  // namespace

ShopBgProduct::ShopBgProduct() : GuiProduct("#ShopBgProduct") {
    Varn::Kiva::Engine::Vfx::Common::Io::Printer::GetInstance()->Print(
        3, "ShopBgProduct() 0x%08llx", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)));
    setFlags(kFlagKeepsRunning, true);
    setFlags(kFlagFocusable, false);
    setFlags(kFlagAutoDestroy, true);
    setDrawOrder(7, std::uint32_t(-11), false);
    setRoot(new GuiComponent());
    viewer_ = new GuiPcModelViewer(kModelLayer);
    viewer_->setCameraParam(GuiModelCameraControl::kNoInput);
    viewer_->getCameraControl()->flags |= GuiModelCameraControl::kKeepYaw;
    GuiManager* manager = getGuiManager();
    // Only under a main menu is the layer replaced. The old one is kept for savedMenuLayer();
    // otherwise that stays 12.
    if (manager && manager->getMainMenu()) {
        savedLayer_ = manager->getMenuBackgroundLayer();
        manager->setMenuBackgroundLayer(kModelLayer);
    }
    info_ = new ShopBgInfo();
    getRoot()->appendChild(info_);
    adoptRootTree();
    setState(kCreatedClosed);
    close(true);
    update(0.0f);
    if (manager) manager->addProduct(this);
}

ShopBgProduct::~ShopBgProduct() {
    Varn::Kiva::Engine::Vfx::Common::Io::Printer::GetInstance()->Print(
        3, "~ShopBgProduct() 0x%08llx", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)));
    delete viewer_;
}

void ShopBgProduct::createRings() {
    // The loop below fills all slots in one go, so the first slot tells whether the effects exist.
    // A second call does nothing.
    if (rings_[0] || !getRoot()) return;
    for (std::int32_t i = 0; i < kRingCount; ++i) {
        auto* ring = new GuiPrimitive3D();
        ring->setOwnerProduct(this);
        ring->setSource(reinterpret_cast<const std::uint8_t*>(kRingSource));
        ring->setEffect(kRingEffects[i], kRingEffectOption);
        getRoot()->appendChild(ring);
        rings_[i] = ring;
    }
}

void ShopBgProduct::setRingScales(float a, float b) {
    if (GuiPrimitive3D* outer = rings_[kRingOuter]) {
        outer->scaleX = outer->scaleY = a;
        // The scale fields are written directly, so the object has to be flagged as changed by
        // hand.
        outer->flags |= kObjectDirty;
    }
    if (GuiPrimitive3D* inner = rings_[kRingInner]) {
        inner->scaleX = inner->scaleY = b;
        inner->flags |= kObjectDirty;
    }
}

void ShopBgProduct::requestBackground(std::int32_t id) {
    if (info_) info_->requestBackground(id);
}

void ShopBgProduct::startRingOpening() {
    fadeMode_ = kFadeOpening;
    // The fade starts from its beginning even when another one is still running.
    fadeMs_ = 0;
}

void ShopBgProduct::startRingClosing() {
    fadeMode_ = kFadeClosing;
    fadeMs_ = 0;
}

void ShopBgProduct::open(bool immediate, bool withInput) {
    GuiProduct::open(immediate, withInput);
    viewer_->show();
}

void ShopBgProduct::close(bool immediate) {
    // Read before the base call, which may change the state. The constructor closes the product in
    // this state, and the viewer is then left alone.
    const bool created = stateByte() == kCreatedClosed;
    GuiProduct::close(immediate);
    if (created || !viewer_->isShown()) return;
    viewer_->hide();
    if (GuiManager* manager = getGuiManager()) manager->setMenuBackgroundLayer(kModelLayer);
}

void ShopBgProduct::update(float ms) {
    // The picture set is loading: nothing else moves until it is built.
    if (info_ && info_->getRequest() && !info_->getResource()) {
        info_->update(ms);
        return;
    }
    GuiProduct::update(ms);
    if (viewer_->isShown() && stateByte() == kActive) viewer_->update(ms);
    if (fadeMode_ == kFadeNone) return;
    // Whole milliseconds are counted, so 16.7 adds 16, and the sum stops at 250. At the end the
    // mode stays set and the final scales are written again on each update.
    fadeMs_ = std::min(fadeMs_ + std::int32_t(ms), std::int32_t(kRingFadeMs));
    const float t = float(fadeMs_) / kRingFadeMs;
    if (fadeMode_ == kFadeRest) {
        setRingScales(1.0f, 1.0f);
        return;
    }
    // The share of the way to scale 1. Opening after 100 ms: t is 0.4 and used 0.6, so the outer
    // ring is at 2 - 0.6 = 1.4 and the inner at about 0.89. Opening ends at 2 and 0.727; closing
    // runs back to 1 for both.
    const float used = fadeMode_ == kFadeOpening ? 1.0f - t : t;
    setRingScales(kOpenScaleOuter + (1.0f - kOpenScaleOuter) * used, kOpenScaleInner + (1.0f - kOpenScaleInner) * used);
}

void ShopBgProduct::draw(std::int32_t pass) {
    GuiManager* manager = getGuiManager();
    if (!getRoot() || !manager) return;
    // The effects and the viewer's model sort by depth; the GUI draws without.
    GuiRenderContext& context = manager->getRenderContext();
    if (!context.isDepthTestOn()) context.setDepthTest(true);
    GuiProduct::draw(pass);
    // Switched off again so that whatever is drawn next starts without the depth test.
    if (context.isDepthTestOn()) context.setDepthTest(false);
}

}  // namespace vireo::gui
