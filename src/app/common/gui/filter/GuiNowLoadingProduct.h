// The now-loading veil: a tiled scan-line texture under a diagonal alpha ramp, faded between
// alphas over a duration. Its screen "#GuiNowLoading" (own item, layer 4) draws only while the
// veil's programs exist on the device (made at the first draw that has one), the texture
// "scline" is found and its alpha is above 0.
#pragma once
#include <app/common/gui/core/GuiProduct.h>

#include <cstdint>
#include <memory>

namespace Varn::Kiva::Engine::Dw::RenderInterface {
class VertexShader;
class PixelShader;
}  // namespace Varn::Kiva::Engine::Dw::RenderInterface

namespace vireo::gui::filter {

class GuiNowLoadingFilter {
public:
    GuiNowLoadingFilter();
    ~GuiNowLoadingFilter();  // releases the programs
    GuiNowLoadingFilter(const GuiNowLoadingFilter&) = delete;
    GuiNowLoadingFilter& operator=(const GuiNowLoadingFilter&) = delete;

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
    bool makePrograms();

    std::unique_ptr<::Varn::Kiva::Engine::Dw::RenderInterface::VertexShader> vertexShader_;
    std::unique_ptr<::Varn::Kiva::Engine::Dw::RenderInterface::PixelShader> pixelShader_;
    bool programsTried_ = false;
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
