// The screen filters the filter manager owns, their parameters in the order the framework's
// parameter blocks list them. Main thread only.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Dw/Renderer/CelestialSky.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/RendererMemory.h>
#include <Kiva/Engine/Dw/Renderer/ShadowFilter.h>

namespace Varn::Kiva::Engine::Dw::RenderInterface {
class Texture;
class VertexShader;
class PixelShader;
}  // namespace Varn::Kiva::Engine::Dw::RenderInterface

namespace Varn::Kiva::Engine::Dw::Renderer {

using FilterVector = ::Varn::Kiva::Engine::Math::Vector;

// The tone curve y = x / (p·x + (1 − p)·s); disabled, it is the curve of p 0.983, s 10.
class FilmicCorrectionFilter : public DwRendererMemoryObject {
public:
    static constexpr float kDefaultLatitude = 0.983f;
    static constexpr float kDefaultScale = 10.0f;
    std::uint8_t enabled = 0;
    float latitude = kDefaultLatitude;
    float scale = kDefaultScale;
    float storedValue = 1.0f;
    Float4 GetLatitudeParameter() const;         // vector A, compresses
    Float4 GetLatitudeParameterInverse() const;  // vector B, expands
};

// Colour-correction values and the 16 x 16 x 16 look-up table, kept in two volume textures
// chosen by frame parity so the processor never writes one the GPU may still read.
class ColorCorrectionFilter : public DwRendererMemoryObject {
public:
    static constexpr std::uint32_t kTableWords = 4096;
    ColorCorrectionFilter();
    ~ColorCorrectionFilter() override;
    ColorCorrectionFilter(const ColorCorrectionFilter&) = delete;
    ColorCorrectionFilter& operator=(const ColorCorrectionFilter&) = delete;

    // Copies 4,096 big-endian words when words is not null; marks both textures either way.
    void SetLookUpTable(const std::uint32_t* words);
    // Uploads the table to the current frame's texture when that one is out of date. A lock
    // that fails leaves the flag set, so the next frame of that parity tries again.
    void UpdateLookUpTableTexture();
    RenderInterface::Texture* GetLookUpTableTexture() const;
    const std::uint32_t* Table() const { return table; }

    RenderInterface::Texture* textures[2] = {};
    std::uint8_t outOfDate[2] = {1, 1};
    std::uint8_t matrixEnabled = 0;
    float saturation = 1.0f;
    float brightness = 1.0f;
    FilterVector color{1, 1, 1, 1};
    std::uint8_t lookUpTableEnabled = 0;
    float lookUpTableWeight = 1.0f;
    std::uint32_t* table = nullptr;  // identity until the first write
};

// Edge anti-aliasing over the luma the uber filter leaves in alpha; the chain's last pass.
class AntiAliasFilter : public DwRendererMemoryObject {
public:
    AntiAliasFilter();
    ~AntiAliasFilter() override;
    AntiAliasFilter(const AntiAliasFilter&) = delete;
    AntiAliasFilter& operator=(const AntiAliasFilter&) = delete;
    // The two constants of a source of w x h.
    static Float4 ReciprocalTextureNeighborhood(float w, float h);
    static Float4 NeighborhoodValue(float w, float h);
    // Draws source into destination; true (it always draws).
    bool Draw();

    RenderInterface::VertexShader* vertexShader = nullptr;
    RenderInterface::PixelShader* pixelShader = nullptr;
    std::uint32_t reciprocalHandle = 0;  // s_reciprocalTextureNeighborhood, vertex
    std::uint32_t neighborhoodHandle = 0;  // s_neighborhoodValue, pixel
    RenderInterface::Texture* destination = nullptr;
    RenderInterface::Texture* source = nullptr;
    std::uint8_t enabled = 1;
};

// ---- Filters that hold their parameters only (they draw in later builds) ----

// The sky and the air: the height-fog pass over the scene, the sky distribution table and its
// two textures (one per frame parity), fog and haze for one point, and the sky light.
class CelestialSphereFilter : public DwRendererMemoryObject {
public:
    enum Handle {
        kProjectionReciprocal, kLatitudeParameter, kLatitudeParameterInverse, kViewSpaceViewLightDirection,
        kViewWorldMatrixColumn0, kFogRay = kViewWorldMatrixColumn0 + 4, kFogInScatter, kFogOutScatter,
        kFogLightFactor, kFogDepthFactor, kFogHeightFactor, kFogHeightDatum, kScreenReciprocal, kHandleCount
    };
    static const char* const kHandleNames[kHandleCount];
    CelestialSphereFilter();
    ~CelestialSphereFilter() override;
    CelestialSphereFilter(const CelestialSphereFilter&) = delete;
    CelestialSphereFilter& operator=(const CelestialSphereFilter&) = delete;

    // The height-fog pass over the bound target, from the colour copy and the scene depth
    // (null: the default texture); a and b are the tone-curve vectors. Stores the haze
    // view-projection (haze scale > 0) and the camera's fog state (fog intensity > 0, the
    // only case that draws); nothing at all while disabled.
    void DrawFog(const Float4& a, const Float4& b, RenderInterface::Texture* color, RenderInterface::Texture* depth,
                 const ::Varn::Kiva::Engine::Math::Matrix44& view,
                 const ::Varn::Kiva::Engine::Math::Matrix44& projection);
    // The table into the texture of the current frame parity; nothing while disabled or when the
    // texture refuses the lock.
    void UploadSkyDistributionTable();
    // The texture of the current frame parity, enabled or not.
    RenderInterface::Texture* GetSkyDistributionTexture() const;

    RenderInterface::VertexShader* vertexShader = nullptr;
    RenderInterface::PixelShader* pixelShader = nullptr;
    std::uint32_t handles[kHandleCount] = {};  // the first of the vertex program, the rest pixel
    std::int32_t colorSampler = -1;
    std::int32_t depthSampler = -1;
    RenderInterface::Texture* skyTextures[2] = {};  // 256 x 1, two 16-bit floats per texel
    std::uint8_t enabled = 0;
    std::uint8_t skyStoredFlag = 1;
    static constexpr float kDefaultSunPathBlend = 0.95f;
    float skySunPathBlend = kDefaultSunPathBlend;
    float lightSunPathBlend = kDefaultSunPathBlend;
    float sunLightIntensity = 1.3f;
    float skyStoredValue1 = 1.0f;
    float skyStoredValue2 = 0.35f;
    float nightLightLevel = 0.1f;
    float skyStoredValue3 = 0.76f;
    float skyStoredValue4 = 0.5f;
    float atmosphereRadiusRatio = 10.0f;
    float skyStoredValue5 = 4000.0f;
    FilterVector skyStoredVector1{0.1544f, 0.4139f, 1.0f, 1.0f};
    FilterVector sunExtinction{0.87768155f, 0.76714438f, 0.60543680f, 1.0f};
    FilterVector skyStoredVector2{0.1f, 0, 0, 2.5f};
    FilterVector skyStoredVector3{40.0f, 1.0f, 0.25f, 0.5f};
    FilterVector skyStoredVector4{0.01f, 0, 0, 0};
    float fogIntensity = 0.0f;
    float fogRayScale = 1.0f;
    FilterVector fogRayColor{1, 1, 1, 1};
    FilterVector fogLightDirection{0, 0, 0, 0};
    FilterVector fogInScatterColor{1, 1, 1, 1};
    FilterVector fogOutScatterColor{1, 1, 1, 1};
    float fogLightFactor = 1.0f;
    float fogDepthFactor = 1.0f;
    float fogHeightFactor = 1.0f;
    float fogHeightDatum = 0.0f;
    float skyStoredValue6 = 1.0f;
    float skyLuminanceTurbidity = 2.0f;
    float skyTurbidity = 0.0f;
    float skyAirIntensity = 0.1f;
    float skyBasisIntensity = 5.0f;
    float skyCloudReflectance = 1.0f;
    float skyCloudTurbidity = 1.0f;
    float skyStarIntensity = 1.0f;
    float hazeScale = 1.0f;
    FilterVector hazeColor{1, 1, 1, 1};
    float hazeDensity = 0.0f;
    float hazeMaxDistance = 2000.0f;
    float hazeHeight = 2000.0f;

    // Written by the fog pass; zero vectors and identity before the first one.
    FilterVector cameraPosition{0, 0, 0, 0};
    FilterVector storedFogLightDirection{0, 0, 0, 0};
    FilterVector storedFogRayColor{0, 0, 0, 0};
    ::Varn::Kiva::Engine::Math::Matrix44 hazeViewProjection = Identity();
    // Zero until the first rebuild.
    std::uint32_t skyDistributionTable[kSkyTableSize] = {};

    // Refills the sky distribution table for time t; nothing while disabled.
    void RebuildSkyDistributionTable(float t);
    // F(theta, gamma) / F(0, theta_s) of direction v for the sun of (t, blend); 0 while disabled.
    float ComputePerezRatio(float t, float blend, float turbidity, const FilterVector& v) const;
    // Sky light 45 degrees above the horizon across the sun's azimuth, from the context's time of
    // day and sky tables; (0, 0, 0, 0) while disabled or without both tables.
    FilterVector ComputeSkyLight(const DrawContext& context) const;
    // A colour c seen at world point p through the air becomes c * multiplicative + additive.
    void ComputeFogForPoint(const FilterVector& p, FilterVector& additive,
                            FilterVector& multiplicative) const;

private:
    static ::Varn::Kiva::Engine::Math::Matrix44 Identity() {
        ::Varn::Kiva::Engine::Math::Matrix44 m;
        m.setIdentity();
        return m;
    }
};

// A sphere in view space drawn over the scene from the depth buffer: a glowing line on its
// shell inside a band around an axis, and a colour grading that differs inside and outside.
// Three programs (division, line, both) so each sphere pays only for what it shows. Values
// without a default start at zero.
class DepthSphereFilter : public DwRendererMemoryObject {
public:
    static constexpr std::int32_t kPermutationCount = 4;
    enum Handle {
        kProjectionReciprocalVertex, kViewSpacePosition, kViewSpaceDirection, kProjectionReciprocal,
        kScreenReciprocal, kLineRadius, kLineWidthReciprocal, kLineInnerColor, kLineOuterColor, kDivisionRadius,
        kDivisionWidthReciprocal, kDivisionInnerColorMatrix0, kDivisionOuterColorMatrix0 = kDivisionInnerColorMatrix0 + 4,
        kHandleCount = kDivisionOuterColorMatrix0 + 4
    };
    static const char* const kHandleNames[kHandleCount];
    struct Permutation {
        RenderInterface::VertexShader* vertexShader = nullptr;
        RenderInterface::PixelShader* pixelShader = nullptr;
        std::uint32_t handles[kHandleCount] = {};  // the first of the vertex program, the rest pixel
        std::int32_t colorSampler = -1;
        std::int32_t depthSampler = -1;
    };
    // Every constant of a draw, in handle order.
    struct Constants {
        Float4 values[kHandleCount];
    };

    DepthSphereFilter();
    ~DepthSphereFilter() override;
    DepthSphereFilter(const DepthSphereFilter&) = delete;
    DepthSphereFilter& operator=(const DepthSphereFilter&) = delete;

    bool LineActive() const;
    bool DivisionActive() const;
    // 2 x line active + division active; 0 draws nothing.
    std::int32_t PermutationIndex() const;
    // Y · T(0, cb, cr) · Y⁻ · H(hue) · S(saturation) · T(offset) · K(1 + gain) · C(contrast), applied
    // left to right to a row vector (r, g, b, 1).
    static void DivisionMatrix(::Varn::Kiva::Engine::Math::Matrix44& out, const FilterVector& grade, float gain,
                               float contrast, float chromaBlue, float chromaRed);
    // The constants for a view, a projection and a depth texture of width x height.
    Constants ComputeConstants(const ::Varn::Kiva::Engine::Math::Matrix44& view,
                               const ::Varn::Kiva::Engine::Math::Matrix44& projection, std::uint32_t width,
                               std::uint32_t height) const;

    void SetSource(RenderInterface::Texture* color, RenderInterface::Texture* depth) {
        colorSource = color;
        depthTexture = depth;
    }
    void SetDestination(RenderInterface::Texture* target) { destination = target; }
    // One full-screen draw into the destination; false (nothing drawn) for permutation 0.
    bool Draw();

    Permutation permutations[kPermutationCount];
    RenderInterface::Texture* destination = nullptr;
    RenderInterface::Texture* colorSource = nullptr;
    RenderInterface::Texture* depthTexture = nullptr;
    std::uint8_t enabled = 0;
    FilterVector position{0, 0, 0, 0};
    FilterVector direction{0, 0, 0, 0};
    float lineRadius = 1.0f;
    float lineWidth = 0.05f;
    FilterVector lineInnerColor{1, 1, 1, 1};
    FilterVector lineOuterColor{1, 1, 1, 1};
    float divisionRadius = 1.0f;
    float divisionWidth = 0.05f;
    FilterVector innerGrade{0, 0, 0, 0};
    float innerGain = 0.0f;
    float innerContrast = 0.0f;
    float innerChromaBlue = 0.0f;
    float innerChromaRed = 0.0f;
    FilterVector outerGrade{0, 0, 0, 0};
    float outerGain = 0.0f;
    float outerContrast = 0.0f;
    float outerChromaBlue = 0.0f;
    float outerChromaRed = 0.0f;
};

// One pass's programs; either may be null (the pass then uses the default utility program).
struct FilterProgramPair {
    RenderInterface::VertexShader* vertexShader = nullptr;
    RenderInterface::PixelShader* pixelShader = nullptr;
};

// Ramps are (scale, offset, strength, 0): the value at view depth z is
// saturate(z × scale + offset) × strength.
class DepthOfFieldFilter : public DwRendererMemoryObject {
public:
    // reduce, five-tap blur, near reduction, near spread, composite
    static constexpr int kPairCount = 5;
    enum Handle { kReduceContext, kBlurSize, kNearFactor, kNearSize, kSpreadSize, kFarFactor, kHandleCount };
    enum Stage { kReduceColor, kBlurColor, kNearColor, kNearDepth, kSpreadColor, kCompositeColor, kCompositeDepth,
                 kCompositeLow, kCompositeHigh, kStageCount };
    DepthOfFieldFilter();
    ~DepthOfFieldFilter() override;
    DepthOfFieldFilter(const DepthOfFieldFilter&) = delete;
    DepthOfFieldFilter& operator=(const DepthOfFieldFilter&) = delete;
    // s_reduceContext from an input of wi x hi to a target of wo x ho.
    static Float4 ReduceContext(float k, float wi, float hi, float wo, float ho);
    // The standard drawing's seven passes into destination; true.
    bool Apply(RenderInterface::Texture* destination, RenderInterface::Texture* source,
               RenderInterface::Texture* sceneDepth, RenderInterface::Texture* const work1[2],
               RenderInterface::Texture* const blur[2], RenderInterface::Texture* const work4[2], const Float4& nearRamp,
               const Float4& farRamp);
    FilterProgramPair pairs[kPairCount];
    std::uint32_t handles[kHandleCount] = {};
    std::int32_t stages[kStageCount] = {};
    // Near: 1 in front of the near blur end, 0 from the near sharp limit; far: 0 up to the far
    // sharp limit, 1 from the far blur end. Widths never go below 0.01.
    void ComputeRamps(Float4& nearRamp, Float4& farRamp) const;
    std::uint8_t enabled = 0;
    float focusDistance = 20.0f;
    float nearRange = 5.0f;
    float farRange = 5.0f;
    float nearTransition = 8.0f;
    float farTransition = 170.0f;
    float nearBlur = 1.0f;
    float farBlur = 1.0f;
};

// The advanced depth of field: a signed circle of confusion per pixel and a gather blur whose
// radius follows it, over an expanded (high dynamic range) copy of the image.
class DepthOfFieldAdvancedFilter : public DwRendererMemoryObject {
public:
    // reduce, circle-of-confusion encode, expand, compress, gather, composite
    static constexpr int kPairCount = 6;
    enum Handle { kReduceContext, kNearFactor, kFarFactor, kGatherSize, kHandleCount };
    enum Stage { kReduceColor, kEncodeDepth, kExpandColor, kCompressColor, kGatherColor, kGatherCoc,
                 kCompositeColor, kCompositeCoc, kCompositeBlur, kStageCount };
    DepthOfFieldAdvancedFilter();
    ~DepthOfFieldAdvancedFilter() override;
    DepthOfFieldAdvancedFilter(const DepthOfFieldAdvancedFilter&) = delete;
    DepthOfFieldAdvancedFilter& operator=(const DepthOfFieldAdvancedFilter&) = delete;
    // The advanced drawing's nine passes into destination; true.
    bool Apply(RenderInterface::Texture* destination, RenderInterface::Texture* source,
               RenderInterface::Texture* sceneDepth, RenderInterface::Texture* cocImage,
               RenderInterface::Texture* const work1[2], RenderInterface::Texture* const glare1[2],
               const Float4& nearRamp, const Float4& farRamp);
    FilterProgramPair pairs[kPairCount];
    std::uint32_t handles[kHandleCount] = {};
    std::int32_t stages[kStageCount] = {};
};

class DepthOfField2Filter : public DwRendererMemoryObject {
public:
    // The ramps of a thin lens for a target of width x height pixels: sharp where the circle
    // of confusion is one pixel, fully blurred (strength 0.8) at eight. A focus of 0 or less
    // has no blur; a focus at or beyond F / 8p, where the far limit goes to infinity, has no
    // far blur: those ramps are (0, 0, 0.8, 0), said once.
    void ComputeRamps(std::uint32_t width, std::uint32_t height, Float4& nearRamp, Float4& farRamp) const;
    std::uint8_t enabled = 0;
    float fieldOfView = 1.143f;
    float fNumber = 2.6f;
    float focusDistance = 1.0f;
    float sensorWidth = 0.024892f;
    float sensorHeight = 0.014003f;
};

// Splits the colour channels radially at half size and blends the fringe over the image where
// the displacement is large.
class ChromaticAberrationFilter : public DwRendererMemoryObject {
public:
    enum Handle { kAspect, kRefraction, kShear, kAspectReciprocal, kScreenSize, kHandleCount };
    ChromaticAberrationFilter();
    ~ChromaticAberrationFilter() override;
    ChromaticAberrationFilter(const ChromaticAberrationFilter&) = delete;
    ChromaticAberrationFilter& operator=(const ChromaticAberrationFilter&) = delete;
    // Copy into work A, aberration into work B, compose into the destination; true.
    bool Draw();

    FilterProgramPair copy, aberration, compose;
    std::uint32_t handles[kHandleCount] = {};  // s_aspect of the vertex program, the rest pixel
    RenderInterface::Texture* destination = nullptr;
    RenderInterface::Texture* source = nullptr;
    RenderInterface::Texture* workA = nullptr;
    RenderInterface::Texture* workB = nullptr;
    std::uint8_t enabled = 0;
    float refraction = 0.2f;
    float shear = 0.02f;
};

// The standard glare: bright parts of the scene, blurred at 1/8 to 1/64 size and summed by the
// level weights, left in glare 1/4 B. It also owns the glare parameters.
class GlareFilter : public DwRendererMemoryObject {
public:
    static constexpr int kPairCount = 6;  // copy, inverse-curve reduction, curve, blur, composite, box
    static constexpr int kHandleCount = 24;
    static const char* const kHandleNames[kHandleCount];
    static const int kHandlePair[kHandleCount];
    GlareFilter();
    ~GlareFilter() override;
    GlareFilter(const GlareFilter&) = delete;
    GlareFilter& operator=(const GlareFilter&) = delete;

    // curve = (s, 1/s, exponent, 0) with s = 1 / (B.x + B.y); brightness = weights x intensity.
    void ComputeCurveAndBrightness(const Float4& filterVectorB, Float4& curve, Float4& brightness) const;
    // n(0)..n(4) of the 9-tap blur.
    static void BlurWeights(float out[5]);
    // Passes into glare 1/4 B (the destination); false: the current image is unchanged.
    bool Apply(RenderInterface::Texture* destination, RenderInterface::Texture* source,
               RenderInterface::Texture* work1A, RenderInterface::Texture* const glare2[2],
               RenderInterface::Texture* const glare4[2], RenderInterface::Texture* const glare8[2],
               RenderInterface::Texture* const glare16[2], RenderInterface::Texture* const glare32[2],
               RenderInterface::Texture* const glare64[2], const Float4& curve, const Float4& brightness);

    FilterProgramPair pairs[kPairCount];
    std::uint32_t handles[kHandleCount] = {};
    std::uint8_t enabled = 0;
    std::uint8_t flag = 0;
    float exponent = 0.8f;
    float intensity = 0.2f;
    float levelWeights[4] = {0.3f, 0.2f, 0.1f, 0.5f};
};

// The advanced glare: a gamma-weighted bright pass, the same four blurred levels, and the sum
// carried back up to full size in glare 1/1 B. Uses the GlareFilter's parameters.
class GlareAdvancedFilter : public DwRendererMemoryObject {
public:
    // copy, inverse-curve gamma, 13-tap reduction, gamma curve, blur, composite, box
    static constexpr int kPairCount = 7;
    static constexpr int kHandleCount = 24;
    static const char* const kHandleNames[kHandleCount];
    static const int kHandlePair[kHandleCount];
    GlareAdvancedFilter();
    ~GlareAdvancedFilter() override;
    GlareAdvancedFilter(const GlareAdvancedFilter&) = delete;
    GlareAdvancedFilter& operator=(const GlareAdvancedFilter&) = delete;

    // Passes into glare 1/1 B (the destination); false: the current image is unchanged.
    bool Apply(RenderInterface::Texture* destination, RenderInterface::Texture* source,
               RenderInterface::Texture* const glare1[2], RenderInterface::Texture* const glare2[2],
               RenderInterface::Texture* const glare4[2], RenderInterface::Texture* const glare8[2],
               RenderInterface::Texture* const glare16[2], RenderInterface::Texture* const glare32[2],
               RenderInterface::Texture* const glare64[2], const Float4& curve, const Float4& brightness);

    FilterProgramPair pairs[kPairCount];
    std::uint32_t handles[kHandleCount] = {};
};

// The colour pass: decompress, glare, saturation and brightness, tone or display curve,
// look-up table, advanced grading, dithered 8-bit quantisation and luma in alpha, in one
// full-screen draw whose program is chosen from five switches.
class UberFilter : public DwRendererMemoryObject {
public:
    static constexpr std::int32_t kPermutationCount = 32;
    enum Bit : std::uint32_t { kFilmic = 1, kGlare = 2, kMatrix = 4, kTable = 8, kAdvanced = 16 };
    enum Constant { kLatitude, kLatitudeInverse, kBrightness, kSaturation, kLutWeight, kConstantCount };
    enum Sampler { kColor, kGlareImage, kLut, kAdvancedTable, kDither, kSamplerCount };
    static const char* const kConstantNames[kConstantCount];
    static const char* const kSamplerNames[kSamplerCount];

    struct Permutation {
        RenderInterface::VertexShader* vertexShader = nullptr;
        RenderInterface::PixelShader* pixelShader = nullptr;
        std::uint32_t constants[kConstantCount] = {};  // 0: the program lacks it
        std::int32_t samplers[kSamplerCount] = {-1, -1, -1, -1, -1};
    };

    UberFilter();
    ~UberFilter() override;
    UberFilter(const UberFilter&) = delete;
    UberFilter& operator=(const UberFilter&) = delete;

    static std::uint32_t PermutationIndex(bool filmic, bool glare, bool matrix, bool table, bool advanced);
    static bool IsNeeded(bool glareEnabled, bool filmicEnabled, bool colorCorrectionActive, bool antiAliasEnabled,
                         bool colorCorrectionAdvanced);
    // ColorCorrectionColor x ColorCorrectionBrightness, per component.
    static Float4 Brightness(const ColorCorrectionFilter& colorCorrection);
    // The advanced grading table, 4,096 A8R8G8B8 words indexed b·256 + g·16 + r.
    static const std::uint32_t* GradingTable();

    // One full-screen draw of source (and the glare image) into destination; true.
    bool Draw(RenderInterface::Texture* destination, RenderInterface::Texture* source,
              RenderInterface::Texture* glareImage, const FilmicCorrectionFilter& filmic, const GlareFilter& glare,
              const ColorCorrectionFilter& colorCorrection, bool colorCorrectionAdvanced);

    Permutation permutations[kPermutationCount];
    RenderInterface::Texture* advancedTexture = nullptr;  // null when the device refused it
    std::uint32_t lastPermutation = 0;                    // of the last draw
};

}  // namespace Varn::Kiva::Engine::Dw::Renderer
