// The shine filter: the bright parts of the finished frame streamed out of a light source on
// the screen as shafts and added to the frame. The GUI never switches it on: the effect system
// enables it while a shine control plays and writes its parameters. Those writes come from the
// effect system's thread without the GUI lock, so every parameter and the enabled flag is one
// atomic word (relaxed): a draw sees each value whole, perhaps from two different writes.
//
// The draw leases the framework's render targets 2, 3 and 4 and the scene copy, creates
// nothing per frame and ping-pongs between targets 3 and 4. It draws nothing without its
// programs, the lease or the GUI's texture factory.
#pragma once
#include <atomic>
#include <cstdint>

#include <Kiva/Engine/Dw/RenderInterface/Resources.h>

namespace Varn::Kiva::Engine::Dw::RenderInterface {
class Texture;
}

namespace vireo::gui::filter {

class GuiShineProduct;

struct GuiShineParameters {
    float lightX = 0.5f, lightY = 0.5f;  // texture coordinates of the frame, origin top left
    float brightR = 1.0f, brightG = 1.0f, brightB = 1.0f;
    float intensity = 1.0f;
    float addBrightness = -1.0f;  // with it the bright pass gives black: an unset filter adds nothing
    float baseline = 0.5f;
    float coefficient = 0.0f;
    float radialMaxScale = 0.65f;
    float gaussianStep = 0.2f;  // 0 or less: no gaussian pass
    std::uint32_t radialIterations = 7;
    float shineAlpha = 1.0f;
    float backAlpha = 0.0f;
    float compositeDecay = 1.0f;
    float compositeBlurScale = 0.25f;
    float blurAlpha = 0.0f;
};

// The compiled programs (vertex and pixel programs version 3.0).
enum class GuiShineProgram {
    kBrightVertex,
    kBrightPixel,
    kRadialVertex,
    kRadialPixel,
    kGaussianVertex,
    kGaussianPixel,
    kCompositeVertex,
    kCompositePixel,
    kCompositeSharpVertex,  // the composite without the frame's blur
    kCompositeSharpPixel,
};
constexpr int kShineProgramCount = 10;
const void* shineProgramCode(GuiShineProgram program, std::uint32_t* size);

// One radial pass's values.
struct GuiShineRadialStep {
    float scale, decay, alpha;
};

class GuiShineFilter {
public:
    using Texture = ::Varn::Kiva::Engine::Dw::RenderInterface::Texture;
    using TargetLookup = Texture* (*)(std::int32_t kind);  // framework render targets 1-4
    using SceneCopyLookup = Texture* (*)();

    static constexpr int kRadialTaps = 24;
    static constexpr int kCompositeTaps = 16;
    static constexpr float kRadialDecay = 0.85f;

    GuiShineFilter();
    ~GuiShineFilter();
    GuiShineFilter(const GuiShineFilter&) = delete;
    GuiShineFilter& operator=(const GuiShineFilter&) = delete;

    // Where the framework's targets and the scene copy come from (tests hand their own; null
    // goes back to the framework's).
    static void setTargetLookup(TargetLookup targets, SceneCopyLookup sceneCopy);

    // The programs and their constant registers, made at the first call with a device; false
    // without them, said once. A program that fails leaves the render interface's default in
    // its place.
    bool makePrograms();
    bool programsReady() const { return programsReady_; }

    // Any thread, no lock.
    void setEnabled(bool on);
    bool enabled() const { return enabled_.load(std::memory_order_relaxed) != 0; }
    void setParameters(const GuiShineParameters& p);
    GuiShineParameters parameters() const;
    // Draws since the last switch-on.
    std::uint32_t drawCount() const { return drawCount_.load(std::memory_order_relaxed); }

    // The GUI's render-target step: the lease follows enabled and programs ready, changed
    // only while the GUI's texture factory is registered.
    void updateLease(bool factoryRegistered);
    bool holdsLease() const { return lease_; }
    // The frame delta; the filter has no time of its own.
    void update(float) {}
    // At the GUI's termination: the programs and the lease go.
    void release();

    GuiShineProduct* screen() const { return screen_; }
    void setScreen(GuiShineProduct* screen) { screen_ = screen; }

    // The whole filter over the current colour target; see the file comment.
    void draw();
    // Asked at each draw: true while a layer drawn later replaces the whole frame, so the
    // filter's passes would be drawn over unseen (null: never).
    using CoverQuery = bool (*)(const void* user);
    void setCoverQuery(CoverQuery covered, const void* user) { covered_ = covered, coverUser_ = user; }

    // Weights w[k] = t^(k+1) / (t + ... + t^n), powers by repeated single-precision
    // multiplication. A sum of 0 (t = 0) gives the limit of the weights: w[0] = 1, the rest 0.
    static void decayWeights(float t, int n, float* out);
    // Pass o of n: scale (o + 1) / n of the maximum, decay 0.85^(n - o), alpha (n - o) / 2n.
    static GuiShineRadialStep radialStep(std::uint32_t o, std::uint32_t n, float maxScale);
    // Preset 0 {1, 0.6, 0.3, 0.2, 0} or 1 {1, 0.8, 0.4, 0.3, 0}, divided by w0 + 2 (w1 + ... + w4).
    static void gaussianPreset(int preset, float out[5]);

private:
    enum Constant : int {
        kBrightColorScale,
        kBaseline,
        kCoefficient,
        kAddBrightness,
        kRadialLightSource,
        kRadialBlurScale,
        kRadialAlpha,
        kRadialWeight,
        kTexelIncrement,
        kWvpMatrix,
        kBlendFactor,
        kCompositeLightSource,
        kCompositeBlurScale,
        kBlurAlpha,
        kBackAlpha,
        kShineAlpha,
        kCompositeWeight,
        kSharpBackAlpha,
        kSharpShineAlpha,
        kConstantCount,
    };
    void lookUpRegisters();
    void setConstant(Constant c, const float* values, std::uint32_t registers);
    void setScalar(Constant c, float value);
    void bindPrograms(GuiShineProgram vertex, GuiShineProgram pixel);
    void fullScreenPass();
    void radialPass(Texture* from, Texture* to, const GuiShineParameters& p, const GuiShineRadialStep& step);
    void gaussian(Texture* image, Texture* spare, float step, int preset);
    void resync();

    // Parameters in the order of GuiShineParameters; iterations stored as its bits.
    static constexpr int kParameterWords = 18;
    std::atomic<std::uint32_t> words_[kParameterWords];
    std::atomic<std::int32_t> enabled_{0};
    std::atomic<std::uint32_t> drawCount_{0};

    bool lease_ = false;
    bool programsReady_ = false;
    bool programsTried_ = false;
    bool factoryRegistered_ = false;
    GuiShineProduct* screen_ = nullptr;
    CoverQuery covered_ = nullptr;
    const void* coverUser_ = nullptr;
    ::Varn::Kiva::Engine::Dw::RenderInterface::OwnedPtr<::Varn::Kiva::Engine::Dw::RenderInterface::VertexShader>
        vertex_[kShineProgramCount / 2];
    ::Varn::Kiva::Engine::Dw::RenderInterface::OwnedPtr<::Varn::Kiva::Engine::Dw::RenderInterface::PixelShader>
        pixel_[kShineProgramCount / 2];
    std::int32_t registers_[kConstantCount] = {};  // -1: the constant is absent, not set
};

}  // namespace vireo::gui::filter
