// The cross-fade: a captured frame drawn over the live one at an alpha that moves from one
// value to another. The controller lives as long as the GUI manager; its screen
// "#GuiCrossFade" only draws it (own item, layer 9). While the captured frame covers the
// whole frame the GUI beneath is hidden through the manager's show/hide count.
#pragma once
#include <app/common/gui/core/GuiProduct.h>

#include <cstdint>

namespace vireo::gui {
class GuiManager;
}

namespace vireo::gui::filter {

class GuiCrossFadeFilter {
public:
    static constexpr std::int32_t kCapturePoint = 7;

    // manager: where covering changes are reported; null reports nothing.
    explicit GuiCrossFadeFilter(GuiManager* manager = nullptr) : manager_(manager) {}
    void setManager(GuiManager* manager) { manager_ = manager; }

    // Asked for a capture (and the end of a capture loop) with or without showing the filter at
    // alpha 1 at once.
    void capture(bool loop, bool show);
    void endCapture(bool show);
    void start(float durationMs, float alphaFrom, float alphaTo);
    void startFromCurrent(float durationMs, float alphaTo);
    void clear();
    // delta in seconds.
    void update(float delta);
    void draw(std::int32_t item);

    void setRunSwitch(bool on) { run_ = on; }
    bool runSwitch() const { return run_; }
    bool visible() const { return visible_; }
    bool running() const { return state_ == 1; }
    float alpha() const { return alpha_; }
    bool covers() const;

private:
    void reportCovering();

    GuiManager* manager_;
    bool visible_ = false;
    std::int32_t state_ = 0;
    float elapsed_ = 0.0f;
    float duration_ = 0.0f;
    float from_ = 0.0f;
    float to_ = 0.0f;
    float alpha_ = 0.0f;
    bool run_ = true;
    bool shown_ = true;  // the last covering state reported: not covering
};

class GuiCrossFadeProduct : public GuiProduct {
public:
    explicit GuiCrossFadeProduct(GuiCrossFadeFilter* filter);
    ~GuiCrossFadeProduct() override;
    void draw(std::int32_t item) override;

private:
    GuiCrossFadeFilter* filter_;
};

}  // namespace vireo::gui::filter
