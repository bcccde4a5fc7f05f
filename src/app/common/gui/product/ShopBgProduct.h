// "#ShopBgProduct": the main menu's 3-D background, the player character in a model viewer
// that shows while the screen is open and updates while it is active. While it exists under a
// main menu the menu background layer is 6 (the menu restores it). GUI thread.
#pragma once
#include <app/common/gui/GuiProduct.h>

#include <cstdint>

namespace vireo::gui {

class GuiPcModelViewer;

class ShopBgProduct : public GuiProduct {
public:
    static constexpr std::int32_t kModelLayer = 6;
    ShopBgProduct();
    ~ShopBgProduct() override;
    void open(bool immediate, bool withInput) override;
    void close(bool immediate) override;
    void update(float ms) override;
    GuiPcModelViewer* getModelViewer() const { return viewer_; }
    std::int32_t savedMenuLayer() const { return savedLayer_; }

private:
    GuiPcModelViewer* viewer_ = nullptr;
    std::int32_t savedLayer_ = 12;
};

}  // namespace vireo::gui
