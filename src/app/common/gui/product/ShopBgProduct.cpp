/*
 * Ties a model viewer to the life of a screen: opening shows it, closing hides it, and updates
 * reach it only while the screen is active. The constructor brings the screen to its closed state
 * and then registers it with the manager. The screen owns the viewer and deletes it.
 */
#include <app/common/gui/product/ShopBgProduct.h>

#include <app/common/gui/GuiManager.h>
#include <app/common/gui/GuiModelViewer.h>
#include <app/common/gui/component/GuiComponent.h>

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

namespace vireo::gui {

ShopBgProduct::ShopBgProduct() : GuiProduct("#ShopBgProduct") {
    Varn::Kiva::Engine::Vfx::Common::Io::Printer::GetInstance()->Print(
        3, "ShopBgProduct() 0x%08llx", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)));
    setFlags(kFlagKeepsRunning, true);
    setFlags(kFlagFocusable, false);
    setFlags(kFlagAutoDestroy, true);
    setDrawOrder(7, std::uint32_t(-11), false);
    setRoot(new GuiComponent());
    // Must exist before the close and update calls below, which use viewer_ without a null test.
    viewer_ = new GuiPcModelViewer(kModelLayer);
    viewer_->setCameraParam(GuiModelCameraControl::kNoInput);
    viewer_->getCameraControl()->flags |= GuiModelCameraControl::kKeepYaw;
    GuiManager* manager = getGuiManager();
    if (manager && manager->getMainMenu()) {
        // Without a main menu nothing is saved and savedLayer_ stays 12.
        savedLayer_ = manager->getMenuBackgroundLayer();
        manager->setMenuBackgroundLayer(kModelLayer);
    }
    adoptRootTree();
    // Set just before close, which tests for this state and then leaves the viewer and the layer
    // alone.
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

void ShopBgProduct::open(bool immediate, bool withInput) {
    GuiProduct::open(immediate, withInput);
    viewer_->show();
}

void ShopBgProduct::close(bool immediate) {
    // Read before the base close, which may change the state.
    const bool created = stateByte() == kCreatedClosed;
    GuiProduct::close(immediate);
    if (created || !viewer_->isShown()) return;
    viewer_->hide();
    if (GuiManager* manager = getGuiManager()) manager->setMenuBackgroundLayer(kModelLayer);
}

void ShopBgProduct::update(float ms) {
    GuiProduct::update(ms);
    if (viewer_->isShown() && stateByte() == kActive) viewer_->update(ms);
}

}  // namespace vireo::gui
