// "#ShopBgProduct": the main menu's 3-D background, the player character in a model viewer
// that shows while the screen is open and updates while it is active, two ring effects and a
// back plate, and the shop's own 2-D picture set (ShopBgInfo). While the picture set loads
// the screen stands still. While it exists under a main menu the menu background layer is 6
// (the menu restores it). GUI thread.
#pragma once
#include <app/common/gui/core/GuiProduct.h>

#include <cstdint>

namespace vireo::gui {

class GuiPcModelViewer;
class GuiPrimitive3D;
class ShopBgInfo;

class ShopBgProduct : public GuiProduct {
public:
    static constexpr std::int32_t kModelLayer = 6;
    static constexpr float kRingFadeMs = 250.0f;
    // The rings' scales at the open end of their fade; (1, 1) at the closed end.
    static constexpr float kOpenScaleOuter = 2.0f;
    static constexpr float kOpenScaleInner = 0.72727275f;
    enum RingFade : std::int32_t { kFadeNone = 0, kFadeOpening = 1, kFadeClosing = 2, kFadeRest = 3 };
    // The effect primitives in creation order.
    enum Ring : std::int32_t { kRingInner = 0, kRingOuter = 1, kBackPlate = 2, kRingCount = 3 };

    ShopBgProduct();
    ~ShopBgProduct() override;
    void open(bool immediate, bool withInput) override;
    void close(bool immediate) override;
    void update(float ms) override;
    void draw(std::int32_t pass) override;

    // The two rings and the back plate, once.
    void createRings();
    // Scale (a, a) for the outer ring, (b, b) for the inner one; missing rings are skipped.
    void setRingScales(float a, float b);
    void requestBackground(std::int32_t id);
    void startRingOpening();
    void startRingClosing();

    GuiPcModelViewer* getModelViewer() const { return viewer_; }
    ShopBgInfo* getBackgroundInfo() const { return info_; }
    GuiPrimitive3D* getRing(std::int32_t ring) const { return ring >= 0 && ring < kRingCount ? rings_[ring] : nullptr; }
    std::int32_t savedMenuLayer() const { return savedLayer_; }
    std::int32_t ringFadeMode() const { return fadeMode_; }

private:
    ShopBgInfo* info_ = nullptr;
    GuiPcModelViewer* viewer_ = nullptr;
    std::int32_t savedLayer_ = 12;
    GuiPrimitive3D* rings_[kRingCount] = {};
    std::int32_t fadeMs_ = 0;
    std::int32_t fadeMode_ = kFadeNone;
};

}  // namespace vireo::gui
