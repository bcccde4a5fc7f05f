/*
 * Draws a full-screen scan-line veil whose alpha moves linearly from its present value to a
 * target. A start call sets up the move, update advances the alpha each frame, and draw makes the
 * two shader programs when they are first needed and sends one quad straight to the render
 * interface. Since that bypasses the GUI context, the context is flushed before and forgets its
 * cached state afterwards. The product class just forwards its draw call to a filter it does not
 * own.
 */
#include <app/common/gui/filter/GuiNowLoadingProduct.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/render/GuiTextureManager.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>
#include <Kiva/Engine/Memory/Alternative/StaticHandle.h>
#include <plat/gpu/Gpu.h>

#include <algorithm>

namespace vireo::gui::filter {

// The compiled programs (shaders/GuiNowLoading.hlsl, built by vireo-shaders).
namespace NowLoadingCode {
using Varn::Kiva::Engine::Memory::Alternative::IHandle;
IHandle& NowLoadingVS();
IHandle& NowLoadingPS();
}  // namespace NowLoadingCode

const void* GuiNowLoadingFilter::programCode(bool pixel, std::uint32_t* size) {
    auto& handle = pixel ? NowLoadingCode::NowLoadingPS() : NowLoadingCode::NowLoadingVS();
    if (size) *size = std::uint32_t(handle.GetSize());
    return handle.GetAddress();
}

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;

GuiNowLoadingFilter::GuiNowLoadingFilter() = default;
GuiNowLoadingFilter::~GuiNowLoadingFilter() = default;

bool GuiNowLoadingFilter::makePrograms() {
    if (programsReady_) return true;
    // Made once there is a device to make them on; a device that refuses them is not asked again.
    if (programsTried_ || !RI::GetDevice()) return false;
    programsTried_ = true;
    std::uint32_t vertexSize = 0, pixelSize = 0;
    const void* vertexCode = programCode(false, &vertexSize);
    const void* pixelCode = programCode(true, &pixelSize);
    RI::OwnedPtr<RI::VertexShader> vertex;
    RI::OwnedPtr<RI::PixelShader> pixel;
    if (vertexCode && vertexSize) RI::CreateVertexShader(vertex, vertexCode, vertexSize);
    if (pixelCode && pixelSize) RI::CreatePixelShader(pixel, pixelCode, pixelSize);
    // Both programs stay in local pointers until both exist, so the members never hold half a
    // pair.
    if (!vertex || !pixel) {
        debugPrintf("[guifilter]now-loading programs could not be made: the veil is not drawn\n");
        return false;
    }
    vertexShader_ = std::move(vertex);
    pixelShader_ = std::move(pixel);
    programsReady_ = true;
    return true;
}

void GuiNowLoadingFilter::start(float durationMs, float alphaTo) {
    elapsed_ = 0.0f;
    // Starting from the present alpha lets a new start interrupt a running move without a visible
    // jump.
    from_ = alpha_;
    duration_ = durationMs;
    state_ = 1;
    to_ = alphaTo;
}

void GuiNowLoadingFilter::update(float delta) {
    elapsed_ += delta * 1000.0f;
    if (state_ == 1) {
        // At or past the duration first, so a zero duration never divides.
        if (elapsed_ >= duration_) {
            alpha_ = to_;
            state_ = 0;
        } else {
            // From 0 to 0.3 over 600 ms, an elapsed time of 200 ms gives an alpha of 0.1.
            alpha_ = from_ + (to_ - from_) * elapsed_ / duration_;
        }
    }
    // Just the alpha is limited; the target keeps the value it was given. Moving from 0 to 1.5
    // over 300 ms, the veil is fully opaque at 200 ms and stays so.
    alpha_ = std::clamp(alpha_, 0.0f, 1.0f);
}

void GuiNowLoadingFilter::draw(std::int32_t item) {
    // The alpha is tested before the programs, so they are not made until the veil first becomes
    // visible.
    if (item != 0 || !(alpha_ > 0.0f) || !makePrograms()) return;
    GuiTextureManager* textures = GuiTextureManager::getInstance();
    GuiTextureManager::TextureInfo* scanLines = textures ? textures->getTexture("scline") : nullptr;
    RI::Texture* texture = scanLines ? scanLines->drawTexture() : nullptr;
    ::plat::gpu::Device* device = RI::GetDevice();
    // Whatever can be absent is checked ahead of the flush and the state changes, so an early
    // return leaves the device state as it was.
    if (!texture || !device) return;
    GuiManager* manager = getGuiManager();
    if (manager) manager->getRenderContext().flush();

    constexpr std::uint32_t kSourceAlpha = 6, kInverseSourceAlpha = 7, kAdd = 0;
    constexpr std::uint32_t kWrap = 0, kLinear = 2, kNoMip = 0;
    RI::SetDepthEnable(false);
    RI::SetAlphaTestEnable(false);
    RI::SetAlphaBlendEnable(true);
    RI::SetBlendOp(kAdd);
    // The veil's colour is weighted by its own alpha and the frame by the rest: a source alpha of
    // 0.3 keeps 70 percent of the frame.
    RI::SetBlendFactors(kSourceAlpha, kInverseSourceAlpha, kSourceAlpha, kInverseSourceAlpha);
    RI::renderSetTexture(0, texture);  // "srcSCLineSampler" is register s0
    // Wrapping repeats the scan-line texture across the screen.
    RI::setSamplerAddress(0, kWrap, kWrap, kWrap, 0);
    RI::setSamplerFilter(0, kLinear, kLinear, kNoMip, 0);
    RI::renderSetVertexShader(vertexShader_.get());
    RI::renderSetPixelShader(pixelShader_.get());
    const struct {
        const char* name;
        float value;
    } constants[] = {{"scLineWidth", kScanLineWidth}, {"scLineHeight", kScanLineHeight},
                     {"scLineAlpha", kScanLineAlpha}, {"baseAlpha", alpha_},
                     {"gradationLine", kGradationLine}, {"animationUV", 0.0f}};
    for (const auto& c : constants) {
        const std::int32_t reg = RI::ConstantRegister(pixelShader_.get(), c.name);
        const float value[4] = {c.value, 0.0f, 0.0f, 0.0f};
        // Each constant fills the first component of a four-float register; one whose lookup gives
        // a negative register is skipped.
        if (reg >= 0) device->SetPixelShaderConstantF(std::uint32_t(reg), value, 1);
    }
    float width = 1280.0f, height = 720.0f;
    if (RI::Surface* target = RI::GetColorTarget(0)) {
        // At least one pixel each way, because fullScreenQuad divides by both sizes.
        width = float(std::max(1u, target->desc.width));
        height = float(std::max(1u, target->desc.height));
    }
    float quad[4][5];
    fullScreenQuad(quad, width, height);
    RI::DrawPrimitiveUP(RI::kPrimitiveTriangleFan, 4, RI::kVertexPosition | RI::VertexTexCoords(1), sizeof quad[0],
                        quad);
    // The veil's programs are unbound again so that later draws do not run with them.
    RI::renderSetVertexShader(nullptr);
    RI::renderSetPixelShader(nullptr);
    if (manager) manager->getRenderContext().forgetDrawStates();
}

void GuiNowLoadingFilter::fullScreenQuad(float out[4][5], float width, float height) {
    // Clip space is 2 units wide, so 1 / width is half a pixel. For 1280 x 720 the left edge moves
    // from -1 to about -1.00078 and the top edge from 1 to about 1.00139.
    const float dx = 1.0f / width, dy = 1.0f / height;
    const float quad[4][5] = {{-1.0f - dx, 1.0f + dy, 0.0f, 0.0f, 0.0f},
                              {1.0f - dx, 1.0f + dy, 0.0f, 1.0f, 0.0f},
                              {1.0f - dx, -1.0f + dy, 0.0f, 1.0f, 1.0f},
                              {-1.0f - dx, -1.0f + dy, 0.0f, 0.0f, 1.0f}};
    for (int v = 0; v < 4; ++v)
        for (int c = 0; c < 5; ++c) out[v][c] = quad[v][c];
}

GuiNowLoadingProduct::GuiNowLoadingProduct(GuiNowLoadingFilter* filter)
    : GuiProduct("#GuiNowLoading"), filter_(filter) {
    setDrawLayer(4);
}

GuiNowLoadingProduct::~GuiNowLoadingProduct() = default;

void GuiNowLoadingProduct::draw(std::int32_t item) {
    if (filter_) filter_->draw(item);
}

}  // namespace vireo::gui::filter
