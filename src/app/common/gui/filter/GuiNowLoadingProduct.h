// The now-loading veil: a tiled scan-line texture under a diagonal alpha ramp, faded between
// alphas over a duration. Its screen "#GuiNowLoading" (own item, layer 4) draws only once the
// veil's programs are made on the device and its alpha is above 0; the device programs and
// the draw come with the filters' draw pass, so until then the veil draws nothing.
#pragma once
#include <app/common/gui/GuiProduct.h>

#include <cstdint>

namespace vireo::gui::filter {

class GuiNowLoadingFilter {
public:
    // The programs' constants.
    static constexpr float kScanLineAlpha = 0.5f;
    static constexpr float kScanLineWidth = 640.0f / 3.0f;
    static constexpr float kScanLineHeight = 120.0f;
    static constexpr float kGradationLine = 1.2f;

    void start(float durationMs, float alphaTo);
    // delta in seconds.
    void update(float delta);
    void draw(std::int32_t item);

    float alpha() const { return alpha_; }
    float target() const { return to_; }
    bool moving() const { return state_ == 1; }
    bool programsReady() const { return programsReady_; }

    // The full-screen quad as a fan of four {x, y, z, u, v} in clip space, offset by half a
    // pixel of a target width x height.
    static void fullScreenQuad(float out[4][5], float width, float height);
    // The veil's compiled vertex or pixel program and its size.
    static const void* programCode(bool pixel, std::uint32_t* size);

private:
    std::int32_t state_ = 0;
    bool programsReady_ = false;
    float elapsed_ = 0.0f;
    float duration_ = 0.0f;
    float from_ = 0.0f;
    float alpha_ = 0.0f;
    float to_ = 0.3f;
};

class GuiNowLoadingProduct : public GuiProduct {
public:
    explicit GuiNowLoadingProduct(GuiNowLoadingFilter* filter);
    ~GuiNowLoadingProduct() override;
    void draw(std::int32_t item) override;

private:
    GuiNowLoadingFilter* filter_;
};

}  // namespace vireo::gui::filter
