#include <app/common/gui/filter/GuiBlurRenderer.h>

#include <app/common/gui/filter/GuiBlurFilters.h>
#include <app/common/gui/filter/GuiFilterTextures.h>
#include <app/common/gui/filter/GuiSnapManager.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/render/GuiRenderContext.h>
#include <app/common/gui/render/GuiTextureManager.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>
#include <plat/gpu/Gpu.h>

#include <algorithm>
#include <utility>

namespace vireo::gui::filter {
namespace {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;

constexpr std::int32_t kBlurTarget = 2, kSpareTarget = 3;
constexpr std::uint32_t kWrap = 0, kClamp = 2, kLinear = 2, kNoMip = 0;
constexpr std::uint32_t kBlendZero = 0, kBlendOne = 1, kSourceAlpha = 6, kInverseSourceAlpha = 7, kBlendFactor = 11,
                        kInverseBlendFactor = 12, kAdd = 0;
constexpr std::uint32_t kCopyFilter = 2;  // linear: the snapshot and the targets may differ in size
const float kWeights[5] = {0.3125f, 0.1875f, 0.09375f, 0.0625f, 0.0f};

GuiBlurRenderer::TargetLookup gLookup = &getFrameworkRenderTarget;

GuiRenderContext* renderContext() {
    GuiManager* manager = getGuiManager();
    return manager ? &manager->getRenderContext() : nullptr;
}

void drawFan(const float quad[4][5]) {
    RI::DrawPrimitiveUP(RI::kPrimitiveTriangleFan, 4, RI::kVertexPosition | RI::VertexTexCoords(1), sizeof quad[0],
                        quad);
}

void bindSampler(std::uint32_t stage, RI::Texture* texture, std::uint32_t address) {
    RI::renderSetTexture(stage, texture);
    RI::setSamplerLimits(stage, 0, 0, 1);
    RI::setSamplerFilter(stage, kLinear, kLinear, kNoMip, 0);
    RI::setSamplerAddress(stage, address, address, address, 0);
}

// The GUI's current target, whose size places the block's quad.
void targetSize(float* width, float* height) {
    *width = 1280.0f;
    *height = 720.0f;
    if (RI::Surface* target = RI::GetColorTarget(0)) {
        *width = float(std::max(1u, target->desc.width));
        *height = float(std::max(1u, target->desc.height));
    }
}

}  // namespace

GuiBlurRenderer::GuiBlurRenderer() = default;
GuiBlurRenderer::~GuiBlurRenderer() = default;

void GuiBlurRenderer::setTargetLookup(TargetLookup lookup) { gLookup = lookup ? lookup : &getFrameworkRenderTarget; }

bool GuiBlurRenderer::makePrograms() {
    if (programsReady_) return true;
    if (programsTried_ || !RI::GetDevice()) return false;
    programsTried_ = true;
    auto vertex = [](GuiBlurProgram program, RI::OwnedPtr<RI::VertexShader>& out) {
        std::uint32_t size = 0;
        const void* code = blurProgramCode(program, &size);
        if (code && size) RI::CreateVertexShader(out, code, size);
        return out.get() != nullptr;
    };
    auto pixel = [](GuiBlurProgram program, RI::OwnedPtr<RI::PixelShader>& out) {
        std::uint32_t size = 0;
        const void* code = blurProgramCode(program, &size);
        if (code && size) RI::CreatePixelShader(out, code, size);
        return out.get() != nullptr;
    };
    // Any one missing leaves the renderer without programs: it never draws with some.
    int made = 1;
    made &= int(vertex(GuiBlurProgram::kBlurVertex, blurVertex_));
    made &= int(vertex(GuiBlurProgram::kCopyVertex, copyVertex_));
    made &= int(pixel(GuiBlurProgram::kBlurPixel, blurPixel_));
    made &= int(pixel(GuiBlurProgram::kEffectPixel, effectPixel_));
    made &= int(pixel(GuiBlurProgram::kCopyPixel, copyPixel_));
    if (!made) {
        debugPrintf("[guifilter]blur programs could not be made: the pause and result backgrounds are not drawn\n");
        return false;
    }
    programsReady_ = true;
    return true;
}

void GuiBlurRenderer::updateLease(bool factoryRegistered) {
    factoryRegistered_ = factoryRegistered;
    if (!factoryRegistered) return;
    lease_ = wanted_;
}

void GuiBlurRenderer::release() {
    lease_ = false;
    programsReady_ = false;
    programsTried_ = false;
    blurVertex_ = {};
    copyVertex_ = {};
    blurPixel_ = {};
    effectPixel_ = {};
    copyPixel_ = {};
}

GuiBlurRenderer::Texture* GuiBlurRenderer::source(const GuiBlurBlock& block) const {
    if (block.source != 0) return gLookup(block.source);
    GuiSnapManager* snaps = GuiSnapManager::getInstance();
    return snaps ? snaps->getSnapTexture() : nullptr;
}

GuiBlurRenderer::Texture* GuiBlurRenderer::scanLines() const {
    GuiTextureManager* textures = GuiTextureManager::getInstance();
    GuiTextureManager::TextureInfo* info = textures ? textures->getTexture("scline") : nullptr;
    return info ? info->drawTexture() : nullptr;
}

bool GuiBlurRenderer::canDraw(const GuiBlurBlock& block) const {
    return programsReady_ && lease_ && factoryRegistered_ && scanLines() && surfaceOf(source(block)) &&
           surfaceOf(gLookup(kBlurTarget)) && surfaceOf(gLookup(kSpareTarget)) && RI::GetDevice();
}

bool GuiBlurRenderer::replacesFrame(const GuiBlurBlock& block) const {
    // The frame keeps (1 - background) x (1 - base alpha) of itself: the background pass, then
    // the effect pass blended by the base alpha.
    return (block.background >= 1.0f || block.baseAlpha >= 1.0f) && block.halfWidth >= 1.0f && block.halfHeight >= 1.0f && block.centreX == 0.0f &&
           block.centreY == 0.0f && (block.flags >> 8 & 0xFFu) == 0 && canDraw(block);
}

bool GuiBlurRenderer::readyToDraw() const {
    return programsReady_ && lease_ && factoryRegistered_ && surfaceOf(gLookup(kBlurTarget)) &&
           surfaceOf(gLookup(kSpareTarget));
}

void GuiBlurRenderer::setPixelConstant(const char* name, float value) {
    const std::int32_t reg = RI::ConstantRegister(effectPixel_.get(), name);
    const float v[4] = {value, 0.0f, 0.0f, 0.0f};
    if (reg >= 0) RI::GetDevice()->SetPixelShaderConstantF(std::uint32_t(reg), v, 1);
}

// The blur vertex program with its step, and the weights of the pixel program in use.
void GuiBlurRenderer::setBlur(float incrementU, float incrementV, bool effect) {
    ::plat::gpu::Device* device = RI::GetDevice();
    RI::PixelShader* pixel = effect ? effectPixel_.get() : blurPixel_.get();
    RI::renderSetVertexShader(blurVertex_.get());
    RI::renderSetPixelShader(pixel);
    const std::int32_t step = RI::ConstantRegister(blurVertex_.get(), "texelIncrement");
    const float increment[4] = {incrementU, incrementV, 0.0f, 0.0f};
    if (step >= 0) device->SetVertexShaderConstantF(std::uint32_t(step), increment, 1);
    // The array is named by its elements; they take consecutive registers from the first.
    const std::int32_t weights = RI::ConstantRegister(pixel, "blendFactor[0]");
    float w[5][4] = {};
    for (int i = 0; i < 5; ++i) w[i][0] = kWeights[i];
    if (weights >= 0) device->SetPixelShaderConstantF(std::uint32_t(weights), &w[0][0], 5);
}

void GuiBlurRenderer::horizontalPass(const GuiBlurBlock& block) {
    if (!canDraw(block)) return;
    Texture* from = source(block);
    Texture* blur = gLookup(kBlurTarget);
    Texture* spare = gLookup(kSpareTarget);
    GuiRenderContext* context = renderContext();
    RI::Surface* colour = RI::GetColorTarget(0);
    RI::Surface* depth = RI::GetDepthTarget();
    const bool inScene = RI::InScene();
    if (inScene) {
        if (context) {
            context->flush();
            context->forgetDrawStates();
        }
        RI::EndScene();
    }
    RI::StretchRect(surfaceOf(from), nullptr, surfaceOf(blur), nullptr, kCopyFilter);
    RI::StretchRect(surfaceOf(blur), nullptr, surfaceOf(spare), nullptr, kCopyFilter);
    RI::SetColorTarget(0, surfaceOf(blur));
    RI::SetDepthTarget(nullptr);
    RI::BeginScene();
    RI::SetDepthEnable(false);
    RI::SetAlphaTestEnable(false);
    RI::SetAlphaBlendEnable(false);
    bindSampler(0, spare, kClamp);
    setBlur(block.blurStep / widthOf(from), 0.0f, false);
    float quad[4][5];
    GuiBlurBlock full;
    blockQuad(full, widthOf(blur), heightOf(blur), quad);
    drawFan(quad);
    RI::renderSetVertexShader(nullptr);
    RI::renderSetPixelShader(nullptr);
    RI::EndScene();
    RI::SetColorTarget(0, colour);
    RI::SetDepthTarget(depth);
    if (inScene) RI::BeginScene();
    if (context) context->forgetDrawStates();
}

void GuiBlurRenderer::composite(const GuiBlurBlock& block) {
    if (!canDraw(block)) return;
    Texture* from = source(block);
    GuiRenderContext* context = renderContext();
    if (context) {
        context->flush();
        context->forgetDrawStates();
    }
    RI::SetDepthEnable((block.flags >> 8 & 0xFFu) != 0);
    RI::SetAlphaTestEnable(false);
    float width = 0.0f, height = 0.0f;
    targetSize(&width, &height);
    float quad[4][5];
    blockQuad(block, width, height, quad);

    // The source over the frame by the background value.
    bindSampler(0, from, kClamp);
    RI::SetAlphaBlendEnable(true);
    RI::SetBlendOp(kAdd);
    RI::SetBlendFactors(kBlendFactor, kInverseBlendFactor, kBlendOne, kBlendZero);
    const auto b = std::uint32_t(std::clamp(block.background, 0.0f, 1.0f) * 255.0f + 0.5f);
    RI::SetBlendFactorColor(b | b << 8 | b << 16 | b << 24);
    RI::renderSetVertexShader(copyVertex_.get());
    RI::renderSetPixelShader(copyPixel_.get());
    drawFan(quad);

    // The horizontal result blurred vertically, desaturated and scan-lined.
    RI::SetBlendFactors(kSourceAlpha, kInverseSourceAlpha, kSourceAlpha, kInverseSourceAlpha);
    setBlur(0.0f, block.blurStep / heightOf(from), true);
    setPixelConstant("scLineWidth", kScanLineWidth);
    setPixelConstant("scLineHeight", kScanLineHeight);
    setPixelConstant("coefficient", block.desaturation);
    setPixelConstant("baseAlpha", block.baseAlpha);
    setPixelConstant("scLineAlpha", block.scanLineAlpha);
    setPixelConstant("baseColorScale", block.baseColourScale);
    setPixelConstant("postColorScale", block.postColourScale);
    bindSampler(0, gLookup(kBlurTarget), kClamp);
    bindSampler(1, scanLines(), kWrap);
    drawFan(quad);
    RI::renderSetVertexShader(nullptr);
    RI::renderSetPixelShader(nullptr);
    RI::renderSetTexture(1, nullptr);
    RI::SetDepthEnable(false);
    if (context) context->forgetDrawStates();
}

void GuiBlurRenderer::blockQuad(const GuiBlurBlock& block, float width, float height, float out[4][5]) {
    const float dx = 1.0f / width, dy = 1.0f / height;
    const float cx = block.centreX, cy = block.centreY, hw = block.halfWidth, hh = block.halfHeight;
    const float quad[4][5] = {{cx - hw - dx, cy + hh + dy, 1.0f, 0.0f, 0.0f},
                              {cx + hw - dx, cy + hh + dy, 1.0f, 1.0f, 0.0f},
                              {cx + hw - dx, cy - hh + dy, 1.0f, 1.0f, 1.0f},
                              {cx - hw - dx, cy - hh + dy, 1.0f, 0.0f, 1.0f}};
    std::copy(&quad[0][0], &quad[0][0] + 20, &out[0][0]);
}

}  // namespace vireo::gui::filter
