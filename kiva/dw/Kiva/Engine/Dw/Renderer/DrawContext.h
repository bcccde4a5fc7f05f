// The draw context: the one per-frame drawing state of the renderer, inside the draw manager
// and reached through a global pointer that its constructor sets and its destructor clears.
// Passes write it before they draw; drawables, draw tags and shader drivers read it while the
// pass runs. Main thread only. Also the renderer's small constant helpers.
#pragma once
#include <Kiva/Engine/Common/Math/Aabb.h>
#include <Kiva/Engine/Common/Math/Frustum.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Dw/Renderer/LightNode.h>
#include <Kiva/Engine/Dw/Renderer/RendererMemory.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Dw::RenderInterface {
class Texture;
class VertexShader;
class PixelShader;
}  // namespace Varn::Kiva::Engine::Dw::RenderInterface

namespace Varn::Kiva::Engine::Dw::Renderer {

class DrawTag;
class DrawTagQueue;
class VertexShader;
class PixelShader;
class LightSet;
class ModulatedLightSet;
class WindParameter;
class Material;

namespace Math = ::Varn::Kiva::Engine::Math;

struct Float4 {
    float v[4];
    float operator[](int i) const { return v[i]; }
};

class DrawContext {
public:
    using Texture = ::Varn::Kiva::Engine::Dw::RenderInterface::Texture;
    static constexpr int kWeatherTextureCount = 16;
    static constexpr int kEnvironmentTextureCount = 8;

    DrawContext();
    ~DrawContext();
    DrawContext(const DrawContext&) = delete;
    DrawContext& operator=(const DrawContext&) = delete;

    // Files a tag of pass (kind) 1, 2 or 3 in the list (DrawTagQueue::Insert); a tag that is
    // not enabled, of another pass, or a null list or tag is ignored.
    static void AddTag(DrawTagQueue* list, DrawTag* tag);

    // The view, its rigid inverse and that inverse's transpose.
    void SetView(const Math::Matrix44& view);
    void SetProjection(const Math::Matrix44& m) { projection = m; }
    void SetViewProjection(const Math::Matrix44& m) { viewProjection = m; }
    // Rebuilds the culling frustum from a view-projection matrix.
    void SetFrustum(const Math::Matrix44& m) { Math::BuildFrustum(frustum, m); }
    // Projection, view and an identity world to the render interface's transforms 2, 1, 0.
    void ApplyViewTransforms() const;
    // The pass reset: stencil off, cull clockwise, solid fill, less-or-equal, depth on (in that
    // order), the view transforms, the default utility shaders and a cleared draw-tag state cache.
    void ResetPass();
    // Pass start: the pixel-offset row (and inverseTargetSize for the main and layer passes)
    // from the current colour target, overrideSuppress cleared, then ResetPass.
    void StartPass(bool setInverseTargetSize);
    // The translation row of pixelOffset from a target size (no target: left as it is).
    void SetPixelOffsetFor(std::uint32_t width, std::uint32_t height);

    Float4 GetFilterVectorA() const { return filterVectorA; }
    Float4 GetFilterVectorB() const { return filterVectorB; }
    Float4 GetFilterVectorC() const { return filterVectorC; }

    // Index outside the table: null (get) or ignored (set), with a level-2 report; material
    // data hands these indices in from signed bytes.
    Texture* GetWeatherTexture(std::int32_t n) const;
    void SetWeatherTexture(std::int32_t n, Texture* texture);
    void ClearWeatherTextures();
    void ClearEnvironmentTextures();  // the override is kept
    void SetEnvironmentTexture(std::int32_t n, Texture* texture);
    // environmentOverride when set, else entry n.
    Texture* GetEnvironmentTexture(std::int32_t n) const;

    // Each stored only when it differs.
    void SetOverrideSuppress(std::int32_t value) {
        if (overrideSuppress != value) overrideSuppress = value;
    }
    void SetOverrideSuppressTarget(void* target) {
        if (overrideSuppressTarget != target) overrideSuppressTarget = target;
    }

    // The draw-tag state cache: the last material whose states were set, the current shader
    // references and the 16 texture-stage bindings.
    struct TagStateCache {
        const void* lastMaterial = nullptr;
        const VertexShader* vertexShader = nullptr;
        const PixelShader* pixelShader = nullptr;
        const void* textures[16] = {};
        const void* samplerBlocks[16] = {};  // the sampler-state block bound with each texture
    };
    void ClearTagStateCache() { tagState = TagStateCache(); }

    Math::Matrix44 view, viewInverse, viewInverseTranspose, projection, linkMatrix, viewProjection, pixelOffset;
    std::uint8_t linkIsIdentity = 1;
    Math::Frustum frustum{};
    DrawTag* currentTag = nullptr;
    std::int32_t lastStateGroup = 0;
    void* skinCollector = nullptr;
    std::uint32_t passMask = 128, passValue = 128;
    Float4 filterVectorA{{0.0f, 1.0f, 0.983f, 0.1700002f}};
    Float4 filterVectorB{{-5.782346f, 5.882346f, 0.0f, 1.0f}};
    Float4 filterVectorC{{0.0f, 1.0f, 0.983f, 0.1700002f}};
    Float4 ambientColour{{0, 0, 0, 0}};
    void* currentSH = nullptr;
    Texture* mainColour = nullptr;
    Texture* mainDepthStencil = nullptr;
    std::int32_t (*filterHook)() = nullptr;
    void (*bucket3Hook)(std::int32_t) = nullptr;
    Texture* depthPassTextures[2] = {};
    void (*secondPassCallback)(bool) = nullptr;
    // Shaders that replace the material's; handles, so that their drivers run.
    VertexShader* overrideVertexShader = nullptr;
    PixelShader* overridePixelShader = nullptr;
    std::int32_t cascadeCount = 1;
    Texture* shadowAtlas = nullptr;
    Texture* cascadeColour[2] = {};
    Texture* cascadeDepth[2] = {};
    Math::Matrix44 shadowMatrices[2]{};
    Float4 screenShadowParams{{10.0f, 25.0f, 0.0f, 0.99f}};
    Float4 shadowDepthBias{{4500.0f, 6000.0f, 800.0f, 800.0f}};
    float shadowDepthSlope = 40000.0f;
    float shadowDepthRange[2] = {1000.0f, 1000.0f};
    // The sun's shadow inputs: the direction towards the light, the fit mode (0 trapezoid,
    // 1 view-aligned box, 2 stable box, 3 light-space perspective) and each cascade's focus.
    Math::Vector shadowLightVector{0.0f, 1.0f, 0.0f, 0.0f};
    std::int32_t shadowFitMode = 0;
    float shadowFocus[2] = {0.2f, 0.2f};
    std::uint8_t blobShadowEnabled = 0;  // the shadow filter stamps the blob-shadow list
    // The screen-shadow filter's settings, and the reduced kernel it leaves for the shadow-map
    // driver ("shadowRandomizeRatio", "shadowRandomizeOffset0" to 3).
    float shadowRingSpacing = 0.7f;
    std::uint32_t shadowBlurCount = 1;
    float shadowBlurEdge = 20.0f;
    float blobShadeFactor = 0.5f;
    Float4 shadowRandomizeRatio{};
    Float4 shadowRandomizeOffset[4]{};
    Texture* screenShadowTexture = nullptr;
    float shadowDepthValue = 0.0f;
    // The effect shaders' shadow inputs: the switch (the map they sample is shadowAtlas, the
    // cascades' matrices shadowMatrices), the colour level, the split start and length and the
    // fade factor.
    std::uint8_t shadowsOn = 0;
    float shadowColorLevel = 0.0f;
    float shadowSplitStart = 0.0f;
    float shadowSplitLength = 0.0f;
    float shadowFadeFactor = 1.0f;
    std::uint8_t filterEnabled = 0;
    float filterParam = 0.5f;
    std::uint8_t multisampleActive = 0;
    std::uint8_t cullingEnabled = 1;
    std::uint8_t fadeTest = 0;
    ModulatedLightSet* currentLights = nullptr;  // of the drawable being drawn
    std::int32_t alphaTexture = 0;
    std::int32_t alphaTextureBytes[2] = {0, 0};
    std::uint32_t alphaTextureWord = 0;
    float materialAlpha = 1.0f;  // diffuse alpha of the material last bound
    const Material* currentMaterial = nullptr;  // of the tag being drawn; the animation reads it
    // The shadow-map and depth drivers' inputs: the bound material's alpha-test reference and
    // the diffuse texture channel its alpha comes from (0 red .. 3 alpha), the depth fade
    // (1 up to end x ratio, 0 at the end) and the dither texture in use.
    float alphaTestReference = 0.0f;
    std::int32_t alphaChannel = 3;
    float fadeEndDistance = 80.0f;
    float fadeStartRatio = 0.8f;
    std::uint8_t largeDither = 0;
    void* passCollector = nullptr;
    std::int32_t shadowTargetHeight = 0;
    std::int32_t filterResult = 0;
    Float4 filterVectorD{{0, 0, 0, 0}};
    // The window menu's "Advanced" graphics options: colour correction, depth of field, glare.
    std::uint8_t colorCorrectionAdvanced = 0;
    std::uint8_t depthOfFieldAdvanced = 0;
    std::uint8_t glareAdvanced = 0;
    // The sky: time of day (fraction of a day, 0.5 noon); the background's chroma, polarisation
    // and solar tables (null while none is loaded); this frame's sky distribution texture; the
    // sky light colour stored each frame.
    float timeOfDay = 0.0f;
    Texture* skyChromaTexture = nullptr;
    Texture* skyPolarisationTexture = nullptr;
    Texture* skySolarTexture = nullptr;
    Texture* skyDistributionTexture = nullptr;
    Math::Vector skySolarDirection{0.0f, 1.0f, 0.0f, 1.0f};  // towards the sun, world space
    Float4 skyLightColor{{0, 0, 0, 0}};
    // The celestial pass: the flag and the callback are set by the framework while it draws
    // the main scene; the callback copies the scene colour into fogColorTexture and binds the
    // scene targets again. The fog pass reads fogColorTexture and the view-space depth.
    std::uint8_t celestialFlag = 0;
    void (*celestialPassCallback)() = nullptr;
    Texture* fogColorTexture = nullptr;
    Texture* fogDepthTexture = nullptr;
    // The lit-material drivers' inputs: the two modulate colours (multiplied), the night
    // light (value, day ratio, schedule texture), alpha-to-dither, the depth fade (distance,
    // ratio), the spherical-harmonics, light and baked-light scales, the environment
    // foundation colour and the light-debug switches and value.
    Float4 modulateColours[2] = {{{1, 1, 1, 1}}, {{1, 1, 1, 1}}};
    float nightLightValue = 0.0f;
    float nightLightDayRatio = 0.0f;
    Texture* nightLightScheduleTexture = nullptr;
    std::uint8_t alphaToDither = 0;
    float depthFadeDistance = 0.0f;
    float depthFadeRatio = 0.0f;
    float shScale = 1.0f;
    float lightScale = 1.0f;
    float bakedLightScale = 1.0f;
    Float4 environmentFoundationColor{{0, 0, 0, 0}};
    std::uint8_t lightDebug[2] = {0, 0};
    float lightDebugValue = 0.0f;
    // Light capture, a debugging aid: while the flag is set the light drivers copy what they
    // sent for each slot and the light count.
    struct LightCaptureRecord {
        float colour[4] = {0, 0, 0, 0};
        float direction[4] = {0, 0, 0, 0};
        float position[4] = {0, 0, 0, 0};
        float params[4] = {0, 0, 0, 0};
        std::int32_t kind = -1;
        std::uint8_t present = 0;
    };
    std::uint8_t lightCapture = 0;
    LightCaptureRecord lightCaptureRecords[4];
    std::int32_t lightCaptureCount = 0;
    std::uint8_t debugDrawEnabled = 1;
    // The pass's mode word: 2 draws effects without their per-unit shader parameter set-up.
    std::int32_t mode = 0;
    std::int32_t overrideSuppress = 0;
    void* overrideSuppressTarget = nullptr;
    void* materialOverride[2] = {};
    Float4 groupColour{{1, 1, 1, 1}};
    Float4 groupValue{{1, 1, 1, 1}};
    LightSet* groupLights = nullptr;  // the light manager's default when the group names none
    WindParameter* currentWind = nullptr;  // of the group's light set
    float timeScale = 1.0f;
    std::uint8_t propagationEnabled = 1;
    float propagationDistance = 80.0f;
    float propagationFactor = 0.8f;
    Float4 inverseTargetSize{{0, 0, 0, 0}};
    std::int32_t cascadeIndex = 0;
    std::int32_t modelFlag = 8;
    Float4 directionVector{{90.0f, 1.0f, 120.0f, 0.0f}};
    Float4 directionOrigin{{0, 0, 0, 0}};
    float timePhase = 0.0f;
    float timePhaseSpeed = 1.0f;
    float conditionValues[7] = {1, 1, 1, 1, 1, 1, 1};
    Texture* weatherTextures[kWeatherTextureCount] = {};
    Texture* environmentTextures[kEnvironmentTextureCount] = {};
    Texture* environmentOverride = nullptr;
    LightNode defaultLight;
    std::int32_t drawCount = 0;
    std::int32_t frameCounters[2] = {0, 0};
    std::int64_t frameTimestamp = 0;
    TagStateCache tagState;
    // What each sampler stage last got from a shader driver; every pass start marks them stale
    // so the first draw of a pass binds again.
    struct StageTextureRecord {
        const Texture* texture = nullptr;
        std::uint8_t stale = 1;
    };
    StageTextureRecord stageTextures[16];
    // Copies of the screen's colour and depth, read by the water driver.
    Texture* screenColorCopy = nullptr;
    Texture* screenDepthCopy = nullptr;
};

// The published context, or null.
DrawContext* GetDrawContext();

// Four floats as IEEE halves, v[0] in bits 48-63 down to v[3] in bits 0-15. Sign kept; the
// mantissa is truncated (no rounding); too large gives infinity, too small a signed zero.
std::uint64_t ToHalf4(const float v[4]);
// (0, 1, a, (1 - a) x).
Float4 MakeFadeConstants(float a, float x);
// (a / (b (a - 1)), 1 / (b (1 - a)), 0, 1).
Float4 MakeRangeConstants(float a, float b);
// Any of the six bound components (min and max x, y, z) is NaN.
bool IsBoxInvalid(const Math::Aabb& box);
// The entry of a per-buffer array that the frame now being built uses.
std::uint32_t CurrentBufferIndex();
template <class T>
T GetBufferedEntry(T const (&entries)[2]) {
    return entries[CurrentBufferIndex()];
}

// The box around the eight corners of box transformed by m (Aabb::transform).
inline void TransformAabb(const Math::Aabb& box, Math::Aabb& out, const Math::Matrix44& m) { box.transform(out, m); }

}  // namespace Varn::Kiva::Engine::Dw::Renderer
