/*
 * Adds a glow of light rays to the frame. A draw copies the frame, extracts its bright parts into
 * an offscreen image, optionally smooths that, smears it away from the light in radial passes
 * between two images, and composites the result with the frame copy onto the original target.
 * Settings are held in atomics and read once per draw. Drawing needs the programs made first and
 * then a lease from updateLease. The passes change device state directly, so the GUI context is
 * flushed before them and brought back in step after them.
 */
#include <app/common/gui/filter/GuiShineFilter.h>

#include <app/common/gui/filter/GuiFilterTextures.h>
#include <app/common/gui/filter/GuiNowLoadingProduct.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/render/GuiRenderContext.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>
#include <Kiva/Engine/Fw/Draw/FrameworkDrawManager.h>
#include <Kiva/Engine/Memory/Alternative/StaticHandle.h>
#include <plat/gpu/Gpu.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace vireo::gui::filter {

// shaders/GuiShine.hlsl, built by vireo-shaders.
namespace ShineCode {
using Varn::Kiva::Engine::Memory::Alternative::IHandle;
IHandle& BrightVS();
IHandle& BrightPS();
IHandle& RadialVS();
IHandle& RadialPS();
IHandle& GaussVS();
IHandle& GaussPS();
IHandle& CompositeVS();
IHandle& CompositePS();
IHandle& CompositeSharpVS();
IHandle& CompositeSharpPS();
}  // namespace ShineCode

namespace {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;

// Indices passed to the target lookup. The copy target feeds the bright pass; the two images take
// turns as source and destination of the blur passes.
constexpr std::int32_t kCopyTarget = 2, kImageA = 3, kImageB = 4;
constexpr std::uint32_t kWrap = 0, kClamp = 2, kLinear = 2;
constexpr std::uint32_t kPointCopy = 0, kLinearCopy = 1;
// Positions in vertex_ and pixel_. They must agree with the row order of kPairs in makePrograms
// and with the halved enumerators in bindPrograms.
constexpr int kBright = 0, kRadial = 1, kGauss = 2, kComposite = 3, kSharp = 4;

RI::Texture* frameworkSceneCopy() {
    namespace Draw = ::Varn::Kiva::Engine::Fw::Framework::Draw;
    const Draw::FrameworkDrawManager* manager = Draw::GetFrameworkDrawManager();
    // Null while there is no draw manager; draw then returns without touching the frame.
    return manager ? manager->GetSceneCopyTarget() : nullptr;
}

GuiShineFilter::TargetLookup gTargets = &getFrameworkRenderTarget;
GuiShineFilter::SceneCopyLookup gSceneCopy = &frameworkSceneCopy;

// Every sampled stage of every pass alike.
void bindSampler(std::uint32_t stage, RI::Texture* texture) {
    RI::renderSetTexture(stage, texture);
    RI::setSamplerLimits(stage, 0, 0, 1);
    RI::setSamplerFilter(stage, kLinear, kLinear, kLinear, 0);
    RI::setSamplerAddress(stage, kClamp, kClamp, kWrap, 0);
}

// The scene is ended around a change of target, as the framework's targets want.
void switchTarget(RI::Surface* colour, RI::Surface* depth) {
    if (RI::InScene()) RI::EndScene();
    RI::SetColorTarget(0, colour);
    RI::SetDepthTarget(depth);
    // A scene is open after each switch, even if there was none before. At its end draw closes it
    // again when the caller had none.
    RI::BeginScene();
}

// Keeps the exact bit pattern, so a float can pass through an integer atomic and come back
// unchanged through floatOf. Copying the bytes avoids reading one type through a pointer to
// another.
std::uint32_t bitsOf(float f) {
    std::uint32_t u = 0;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

float floatOf(std::uint32_t u) {
    float f = 0.0f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

GuiRenderContext* renderContext() {
    GuiManager* manager = getGuiManager();
    return manager ? &manager->getRenderContext() : nullptr;
}

}  // namespace

const void* shineProgramCode(GuiShineProgram program, std::uint32_t* size) {
    using namespace ShineCode;
    // A value outside the cases leaves the handle null, which gives a null address and size 0;
    // makePrograms then skips that program.
    IHandle* handle = nullptr;
    switch (program) {
    case GuiShineProgram::kBrightVertex: handle = &BrightVS(); break;
    case GuiShineProgram::kBrightPixel: handle = &BrightPS(); break;
    case GuiShineProgram::kRadialVertex: handle = &RadialVS(); break;
    case GuiShineProgram::kRadialPixel: handle = &RadialPS(); break;
    case GuiShineProgram::kGaussianVertex: handle = &GaussVS(); break;
    case GuiShineProgram::kGaussianPixel: handle = &GaussPS(); break;
    case GuiShineProgram::kCompositeVertex: handle = &CompositeVS(); break;
    case GuiShineProgram::kCompositePixel: handle = &CompositePS(); break;
    case GuiShineProgram::kCompositeSharpVertex: handle = &CompositeSharpVS(); break;
    case GuiShineProgram::kCompositeSharpPixel: handle = &CompositeSharpPS(); break;
    }
    if (size) *size = handle ? std::uint32_t(handle->GetSize()) : 0;
    return handle ? handle->GetAddress() : nullptr;
}

GuiShineFilter::GuiShineFilter() {
    setParameters(GuiShineParameters{});
    // A register of -1 marks a constant with nowhere to go, and setConstant ignores it. Nothing is
    // uploaded before lookUpRegisters has run.
    std::fill(std::begin(registers_), std::end(registers_), -1);
}

GuiShineFilter::~GuiShineFilter() = default;

// Each lookup is set on its own, and a null one puts the framework's lookup back.
void GuiShineFilter::setTargetLookup(TargetLookup targets, SceneCopyLookup sceneCopy) {
    gTargets = targets ? targets : &getFrameworkRenderTarget;
    gSceneCopy = sceneCopy ? sceneCopy : &frameworkSceneCopy;
}

void GuiShineFilter::setEnabled(bool on) {
    // The count restarts on the change from off to on; enabling a filter that is already on keeps
    // it.
    if (on && !enabled()) drawCount_.store(0, std::memory_order_relaxed);
    enabled_.store(on ? 1 : 0, std::memory_order_relaxed);
}

void GuiShineFilter::setParameters(const GuiShineParameters& p) {
    // The order is shared with parameters(), which reads the same positions back, so a new value
    // has to be added to both. Word 11 is a plain integer and is stored without bitsOf; the last
    // word is filler that is never read back.
    const std::uint32_t words[kParameterWords] = {
        bitsOf(p.lightX),         bitsOf(p.lightY),     bitsOf(p.brightR),        bitsOf(p.brightG),
        bitsOf(p.brightB),        bitsOf(p.intensity),  bitsOf(p.addBrightness),  bitsOf(p.baseline),
        bitsOf(p.coefficient),    bitsOf(p.radialMaxScale), bitsOf(p.gaussianStep), p.radialIterations,
        bitsOf(p.shineAlpha),     bitsOf(p.backAlpha),  bitsOf(p.compositeDecay), bitsOf(p.compositeBlurScale),
        bitsOf(p.blurAlpha),      0u};
    // Relaxed stores keep each word whole on its own, with no order between the words.
    for (int i = 0; i < kParameterWords; ++i) words_[i].store(words[i], std::memory_order_relaxed);
}

GuiShineParameters GuiShineFilter::parameters() const {
    std::uint32_t w[kParameterWords];
    for (int i = 0; i < kParameterWords; ++i) w[i] = words_[i].load(std::memory_order_relaxed);
    GuiShineParameters p;
    p.lightX = floatOf(w[0]);
    p.lightY = floatOf(w[1]);
    p.brightR = floatOf(w[2]);
    p.brightG = floatOf(w[3]);
    p.brightB = floatOf(w[4]);
    p.intensity = floatOf(w[5]);
    p.addBrightness = floatOf(w[6]);
    p.baseline = floatOf(w[7]);
    p.coefficient = floatOf(w[8]);
    p.radialMaxScale = floatOf(w[9]);
    p.gaussianStep = floatOf(w[10]);
    p.radialIterations = w[11];
    p.shineAlpha = floatOf(w[12]);
    p.backAlpha = floatOf(w[13]);
    p.compositeDecay = floatOf(w[14]);
    p.compositeBlurScale = floatOf(w[15]);
    p.blurAlpha = floatOf(w[16]);
    return p;
}

bool GuiShineFilter::makePrograms() {
    if (programsReady_) return true;
    // The attempt is marked as tried once a device exists, so a call made too early costs nothing,
    // while a later failure is not repeated until release clears the mark.
    if (programsTried_ || !RI::GetDevice()) return false;
    programsTried_ = true;
    static const GuiShineProgram kPairs[kShineProgramCount / 2][2] = {
        {GuiShineProgram::kBrightVertex, GuiShineProgram::kBrightPixel},
        {GuiShineProgram::kRadialVertex, GuiShineProgram::kRadialPixel},
        {GuiShineProgram::kGaussianVertex, GuiShineProgram::kGaussianPixel},
        {GuiShineProgram::kCompositeVertex, GuiShineProgram::kCompositePixel},
        {GuiShineProgram::kCompositeSharpVertex, GuiShineProgram::kCompositeSharpPixel},
    };
    int missing = 0;
    for (int i = 0; i < kShineProgramCount / 2; ++i) {
        std::uint32_t size = 0;
        const void* code = shineProgramCode(kPairs[i][0], &size);
        if (code && size) RI::CreateVertexShader(vertex_[i], code, size);
        code = shineProgramCode(kPairs[i][1], &size);
        if (code && size) RI::CreatePixelShader(pixel_[i], code, size);
        // Counts each absent half: a pair with neither program adds 2, a pair without its pixel
        // program adds 1.
        missing += !vertex_[i].get() + !pixel_[i].get();
    }
    // A missing program draws with the render interface's default in its place.
    if (missing) debugPrintf("[guifilter]%d shine programs could not be made: the defaults stand in\n", missing);
    // Must follow the creation, since the registers are asked of the programs just made.
    lookUpRegisters();
    programsReady_ = true;
    return true;
}

// Finds the register of each constant in the program that uses it. The same name can sit in
// different registers of two programs, as lightSource and blurScale do for the radial and the
// composite pass, so each use has its own entry. The vertex column must match the test in
// setConstant: a new vertex constant has to be added in both places.
void GuiShineFilter::lookUpRegisters() {
    const struct {
        Constant constant;
        int program;
        bool vertex;
        const char* name;
    } table[] = {
        {kBrightColorScale, kBright, false, "brightColorScale"},
        {kBaseline, kBright, false, "baseline"},
        {kCoefficient, kBright, false, "coefficient"},
        {kAddBrightness, kBright, false, "addBrightness"},
        {kRadialLightSource, kRadial, false, "lightSource"},
        {kRadialBlurScale, kRadial, false, "blurScale"},
        {kRadialAlpha, kRadial, false, "alpha"},
        {kRadialWeight, kRadial, false, "weight[0]"},
        {kTexelIncrement, kGauss, true, "texelIncrement"},
        {kWvpMatrix, kGauss, true, "wvpMatrix"},
        {kBlendFactor, kGauss, false, "blendFactor[0]"},
        {kCompositeLightSource, kComposite, false, "lightSource"},
        {kCompositeBlurScale, kComposite, false, "blurScale"},
        {kBlurAlpha, kComposite, false, "blurAlpha"},
        {kBackAlpha, kComposite, false, "backAlpha"},
        {kShineAlpha, kComposite, false, "shineAlpha"},
        {kCompositeWeight, kComposite, false, "weight[0]"},
        {kSharpBackAlpha, kSharp, false, "backAlpha"},
        {kSharpShineAlpha, kSharp, false, "shineAlpha"},
    };
    // An array's elements are consecutive registers from its first: one upload sets them all.
    for (const auto& row : table)
        registers_[row.constant] = row.vertex ? RI::ConstantRegister(vertex_[row.program].get(), row.name)
                                              : RI::ConstantRegister(pixel_[row.program].get(), row.name);
}

void GuiShineFilter::updateLease(bool factoryRegistered) {
    factoryRegistered_ = factoryRegistered;
    // Without the factory the lease keeps its old value, but draw refuses on factoryRegistered_.
    // The lease is worked out afresh at the next call with the factory present.
    if (!factoryRegistered) return;
    // Programs that become ready later in the frame are first used after the next call.
    lease_ = enabled() && programsReady_;
}

void GuiShineFilter::release() {
    lease_ = false;
    programsReady_ = false;
    // Clearing this lets makePrograms try again, for example on a new device.
    programsTried_ = false;
    for (auto& v : vertex_) v = {};
    for (auto& p : pixel_) p = {};
    // The registers belonged to the programs just released and mean nothing for the next ones.
    std::fill(std::begin(registers_), std::end(registers_), -1);
}

// Gives tap k the weight t to the power k + 1, then divides by the sum so that the weights add up
// to 1 and the blur keeps the overall brightness. For t = 0.5 and n = 3 the powers 0.5, 0.25 and
// 0.125 sum to 0.875, giving about 0.571, 0.286 and 0.143. With t = 1 the taps share equally.
void GuiShineFilter::decayWeights(float t, int n, float* out) {
    float sum = 0.0f, power = 1.0f;
    for (int k = 0; k < n; ++k) {
        power *= t;
        out[k] = power;
        sum += power;
    }
    // Also keeps the division below from being 0 / 0.
    if (sum == 0.0f) {
        // All powers 0: the weights' limit as t falls to 0.
        for (int k = 0; k < n; ++k) out[k] = k == 0 ? 1.0f : 0.0f;
        return;
    }
    for (int k = 0; k < n; ++k) out[k] /= sum;
}

// Settings of radial pass o out of n. With n = 4 and a maximum scale of 1, pass 0 has scale 0.25,
// alpha 0.5 and kRadialDecay to the fourth power; pass 3 has scale 1, alpha 0.125 and kRadialDecay
// itself. Later passes thus reach further with less alpha. The pass number must be below n,
// because n - o is unsigned and would wrap round.
GuiShineRadialStep GuiShineFilter::radialStep(std::uint32_t o, std::uint32_t n, float maxScale) {
    GuiShineRadialStep s{};
    if (n == 0) return s;
    s.scale = float(o + 1) / float(n) * maxScale;
    s.decay = 1.0f;
    for (std::uint32_t i = 0; i < n - o; ++i) s.decay *= kRadialDecay;
    s.alpha = float(n - o) * 0.5f / float(n);
    return s;
}

void GuiShineFilter::gaussianPreset(int preset, float out[5]) {
    static const float kRows[2][5] = {{1.0f, 0.6f, 0.3f, 0.2f, 0.0f}, {1.0f, 0.8f, 0.4f, 0.3f, 0.0f}};
    // Any preset other than 1 takes the first row.
    const float* row = kRows[preset == 1 ? 1 : 0];
    // The centre tap counts once and the other four twice, once for each side. Row 0 sums to 3.2,
    // so its centre weight becomes 0.3125; row 1 sums to 4.0 and gets 0.25, a flatter and softer
    // blur.
    const float sum = row[0] + 2.0f * (row[1] + row[2] + row[3] + row[4]);
    for (int i = 0; i < 5; ++i) out[i] = row[i] / sum;
}

// The count is in registers of four floats each, so values must hold four times that many. A
// constant without a register, or a call without a device, is passed over.
void GuiShineFilter::setConstant(Constant c, const float* values, std::uint32_t registers) {
    const std::int32_t reg = registers_[c];
    ::plat::gpu::Device* device = RI::GetDevice();
    if (reg < 0 || !device) return;
    if (c == kTexelIncrement || c == kWvpMatrix)
        device->SetVertexShaderConstantF(std::uint32_t(reg), values, registers);
    else
        device->SetPixelShaderConstantF(std::uint32_t(reg), values, registers);
}

void GuiShineFilter::setScalar(Constant c, float value) {
    const float v[4] = {value, 0.0f, 0.0f, 0.0f};
    setConstant(c, v, 1);
}

void GuiShineFilter::bindPrograms(GuiShineProgram vertex, GuiShineProgram pixel) {
    // Halving an enumerator gives the pair number, which holds only while vertex and pixel
    // programs alternate in the enumeration.
    const int v = int(vertex) / 2, p = int(pixel) / 2;
    // Each side falls back by itself, so one missing program still leaves the other in use.
    if (vertex_[v].get())
        RI::renderSetVertexShader(vertex_[v].get());
    else
        RI::ApplyDefaultVertexShader();
    if (pixel_[p].get())
        RI::renderSetPixelShader(pixel_[p].get());
    else
        RI::ApplyDefaultPixelShader();
}

void GuiShineFilter::fullScreenPass() {
    float width = 1280.0f, height = 720.0f;
    // The size comes from the target bound at this moment, so switchTarget has to run first; the
    // half-pixel offset then fits the small images as well as the frame.
    if (RI::Surface* target = RI::GetColorTarget(0)) {
        width = float(std::max(1u, target->desc.width));
        height = float(std::max(1u, target->desc.height));
    }
    float quad[4][5];
    GuiNowLoadingFilter::fullScreenQuad(quad, width, height);
    RI::DrawPrimitiveUP(RI::kPrimitiveTriangleFan, 4, RI::kVertexPosition | RI::VertexTexCoords(1), sizeof quad[0],
                        quad);
}

// Smears one image along the lines to the light and writes the result to the other. The two
// textures must differ, as one is sampled while the other is the colour target.
void GuiShineFilter::radialPass(Texture* from, Texture* to, const GuiShineParameters& p,
                                const GuiShineRadialStep& step) {
    float weights[kRadialTaps];
    decayWeights(step.decay, kRadialTaps, weights);
    switchTarget(surfaceOf(to), nullptr);
    // Without blending the pass replaces whatever the target held, so the images need no clearing.
    RI::SetAlphaBlendEnable(false);
    bindSampler(0, from);
    bindPrograms(GuiShineProgram::kRadialVertex, GuiShineProgram::kRadialPixel);
    const float light[4] = {p.lightX, p.lightY, 0.0f, 0.0f};
    setConstant(kRadialLightSource, light, 1);
    // The pass's reach is split evenly over its taps.
    setScalar(kRadialBlurScale, step.scale / float(kRadialTaps));
    setScalar(kRadialAlpha, step.alpha);
    float w[kRadialTaps][4] = {};
    // Shader array elements take a full register each, so every weight goes into the first
    // component of its own four floats.
    for (int k = 0; k < kRadialTaps; ++k) w[k][0] = weights[k];
    setConstant(kRadialWeight, &w[0][0], kRadialTaps);
    fullScreenPass();
}

// Blurs across into the spare image and then down back into the first, so the result ends where it
// began and the caller does not swap. Two passes of one direction each need far fewer taps than a
// square blur. The spare image's content is lost.
void GuiShineFilter::gaussian(Texture* image, Texture* spare, float step, int preset) {
    float weights[5];
    gaussianPreset(preset, weights);
    float w[5][4] = {};
    for (int i = 0; i < 5; ++i) w[i][0] = weights[i];
    // The quad is in clip space already: the matrix leaves it where it is.
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The step is in pixels of the image and is turned into texture coordinates: a step of 2 on an
    // image 320 wide is 0.00625.
    const float across[4] = {step / widthOf(image), 0.0f, 0.0f, 0.0f};
    const float down[4] = {0.0f, step / heightOf(image), 0.0f, 0.0f};
    const struct {
        Texture* from;
        Texture* to;
        const float* increment;
    } passes[2] = {{image, spare, across}, {spare, image, down}};
    for (const auto& pass : passes) {
        switchTarget(surfaceOf(pass.to), nullptr);
        RI::SetAlphaBlendEnable(false);
        bindSampler(0, pass.from);
        bindPrograms(GuiShineProgram::kGaussianVertex, GuiShineProgram::kGaussianPixel);
        setConstant(kWvpMatrix, kIdentity, 4);
        setConstant(kTexelIncrement, pass.increment, 1);
        setConstant(kBlendFactor, &w[0][0], 5);
        fullScreenPass();
    }
}

void GuiShineFilter::draw() {
    // The enabled flag is tested beside the lease, so switching the filter off works at once and
    // not just after the next updateLease.
    if (!lease_ || !enabled() || !factoryRegistered_ || !programsReady_ || !RI::GetDevice()) return;
    // Under a background that replaces the frame the passes show nothing; on the software
    // device each is a finished scene, most of a paused frame.
    if (covered_ && covered_(coverUser_)) return;
    Texture* copyTarget = gTargets(kCopyTarget);
    Texture* image = gTargets(kImageB);
    Texture* spare = gTargets(kImageA);
    Texture* sceneCopy = gSceneCopy();
    RI::Surface* colour = RI::GetColorTarget(0);
    // All targets are checked before the flush and the copies, so a missing one leaves the frame
    // as it was.
    if (!surfaceOf(copyTarget) || !surfaceOf(image) || !surfaceOf(spare) || !surfaceOf(sceneCopy) || !colour) return;
    // One copy serves the whole draw; a change made meanwhile shows in the next one.
    const GuiShineParameters p = parameters();
    GuiRenderContext* context = renderContext();
    // Sends out what the GUI has batched so far, so that it is in the frame before the frame is
    // copied.
    if (context) context->flush();
    RI::Surface* depth = RI::GetDepthTarget();
    const bool inScene = RI::InScene();

    if (inScene) RI::EndScene();
    // The frame cannot be sampled while it is being drawn to, so the composite reads this
    // unfiltered copy. The second copy is filtered, which suits a target of another size, and goes
    // to the bright pass.
    RI::StretchRect(colour, nullptr, surfaceOf(sceneCopy), nullptr, kPointCopy);
    RI::StretchRect(colour, nullptr, surfaceOf(copyTarget), nullptr, kLinearCopy);
    RI::BeginScene();

    // Bright pass into B.
    switchTarget(surfaceOf(image), nullptr);
    RI::SetAlphaBlendEnable(false);
    bindSampler(0, copyTarget);
    bindPrograms(GuiShineProgram::kBrightVertex, GuiShineProgram::kBrightPixel);
    // The intensity scales each colour part and also stands alone in the fourth component.
    const float scale[4] = {p.intensity * p.brightR, p.intensity * p.brightG, p.intensity * p.brightB, p.intensity};
    setConstant(kBrightColorScale, scale, 1);
    setScalar(kBaseline, p.baseline);
    setScalar(kCoefficient, p.coefficient);
    setScalar(kAddBrightness, p.addBrightness);
    fullScreenPass();

    // The softer preset runs before the radial passes and the tighter one after them. A step of 0,
    // a negative one or one that is not a number skips both.
    if (p.gaussianStep > 0.0f) gaussian(image, spare, p.gaussianStep, 1);
    for (std::uint32_t o = 0; o < p.radialIterations; ++o) {
        radialPass(image, spare, p, radialStep(o, p.radialIterations, p.radialMaxScale));
        // After the swap image again names the newest result, whichever texture holds it, and the
        // later steps rely on that. With no iterations the bright image goes on unsmeared.
        std::swap(image, spare);
    }
    if (p.gaussianStep > 0.0f) gaussian(image, spare, p.gaussianStep, 0);

    // The composite replaces the frame (blending off). While the frame's blur has no share
    // (its alpha 0 or below, or not a number) the sharp composite draws the same picture
    // without the blur's taps, the costliest pixels of the filter.
    switchTarget(colour, depth);
    RI::SetAlphaBlendEnable(false);
    // The frame copy sits on the first two stages and the glow on the third, for both composites
    // alike.
    bindSampler(0, sceneCopy);
    bindSampler(1, sceneCopy);
    bindSampler(2, image);
    if (p.blurAlpha > 0.0f) {
        float weights[kCompositeTaps];
        decayWeights(p.compositeDecay, kCompositeTaps, weights);
        bindPrograms(GuiShineProgram::kCompositeVertex, GuiShineProgram::kCompositePixel);
        const float light[4] = {p.lightX, p.lightY, 0.0f, 0.0f};
        setConstant(kCompositeLightSource, light, 1);
        setScalar(kCompositeBlurScale, p.compositeBlurScale * 0.0625f);
        setScalar(kBlurAlpha, p.blurAlpha);
        setScalar(kBackAlpha, p.backAlpha);
        setScalar(kShineAlpha, p.shineAlpha);
        float w[kCompositeTaps][4] = {};
        for (int k = 0; k < kCompositeTaps; ++k) w[k][0] = weights[k];
        setConstant(kCompositeWeight, &w[0][0], kCompositeTaps);
    } else {
        bindPrograms(GuiShineProgram::kCompositeSharpVertex, GuiShineProgram::kCompositeSharpPixel);
        setScalar(kSharpBackAlpha, p.backAlpha);
        setScalar(kSharpShineAlpha, p.shineAlpha);
    }
    fullScreenPass();
    RI::renderSetVertexShader(nullptr);
    RI::renderSetPixelShader(nullptr);
    // The switches left a scene open; closing it when the caller had none returns the device as it
    // was found.
    if (!inScene) RI::EndScene();
    resync();
    // Counts completed draws; the early returns above do not reach it.
    drawCount_.fetch_add(1, std::memory_order_relaxed);
}

// The GUI's context cached what it last sent; the passes changed it behind its back.
void GuiShineFilter::resync() {
    GuiRenderContext* context = renderContext();
    if (!context) return;
    // The modes are brought back to their plain values first, then the cached draw states are
    // dropped.
    if (context->getVertexShaderMode() != 0) context->setVertexShaderMode(0);
    if (context->getPixelShaderMode() != 0) context->setPixelShaderMode(0);
    if (context->getBlendMode() != -1) context->setBlendMode(-1);
    context->forgetDrawStates();
    // Covers the three stages the composite bound, giving each the texture the context has on
    // record, so that its record and the device agree again.
    for (std::uint32_t stage = 0; stage < 3; ++stage) {
        RI::renderSetTexture(stage, context->getTexture(stage));
        RI::setSamplerFilter(stage, kLinear, kLinear, kLinear, 0);
    }
}

}  // namespace vireo::gui::filter
