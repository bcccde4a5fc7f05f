// The renderer's post-process chain: owns every screen filter, holds their parameters behind
// one flat set of accessors and runs the chain over the finished scene once a frame. One
// instance at a time, published while it lives. The framework fills the target table every
// frame before Apply. Main thread only; no lock.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Dw/Renderer/ScreenFilters.h>

namespace Varn::Kiva::Engine::Dw::Renderer {

// A forward declaration is enough, since this header only passes references to it.
class DrawContext;

// Parameters live in the filters, not here: a setter writes straight into the filter's field and
// runs nothing, so a value set before Apply counts in that same frame. The accessors dereference
// the filter pointers without a test, which holds because the constructor does not return without
// all of them.
class ScreenFilterManager : public DwRendererMemoryObject {
public:
    using Texture = RenderInterface::Texture;

    // The borrowed targets, filled by the framework every frame.
    struct Targets {
        // Apply works on a copy of this pointer and swaps the copy, so the entry still names the
        // same texture afterwards, whichever texture holds the image.
        Texture* spare = nullptr;
        // Read only by the advanced depth of field; the standard one takes the blur pair and work4
        // instead.
        Texture* advancedBlur = nullptr;
        // The first is handed to the chromatic aberration filter as workA, the second as workB.
        Texture* aberration[2] = {};
        Texture* blur[2] = {};
        // Used twice in a frame: first as work space of the advanced depth of field, then by the
        // advanced glare, whose result lands in the second texture. Glare must stay after depth of
        // field, or its image would be overwritten before the uber filter reads it.
        Texture* glare1[2] = {};
        Texture* glare2[2] = {};
        // The second texture receives the standard glare result that the uber filter reads. The
        // advanced glare takes the pair as one of its levels.
        Texture* glare4[2] = {};
        Texture* glare8[2] = {};
        Texture* glare16[2] = {};
        Texture* glare32[2] = {};
        Texture* glare64[2] = {};
        // Input of the depth sphere and of both depths of field; Apply passes it only as a source.
        Texture* sceneDepth = nullptr;
        // Shared work space: both depth of field variants take the pair, and the standard glare
        // takes the first texture. The first one's size also feeds the ramps of the second depth
        // of field.
        Texture* work1[2] = {};
        Texture* work2[2] = {};
        Texture* work4[2] = {};
    };

    // Makes the thirteen filters; a filter that cannot be allocated stops the program,
    // naming it, since every later operation relies on all of them.
    ScreenFilterManager();
    // Deletes the filters but none of the targets, which are borrowed.
    ~ScreenFilterManager() override;
    // A copy would hold the same filter pointers and delete them a second time.
    ScreenFilterManager(const ScreenFilterManager&) = delete;
    ScreenFilterManager& operator=(const ScreenFilterManager&) = delete;

    // The target setters only store the pointer. Nothing is retained or released, so a texture
    // must outlive every Apply that can still use it.
    void SetSpareTarget(Texture* t) { targets.spare = t; }
    void SetAdvancedBlurTarget(Texture* t) { targets.advancedBlur = t; }
    // Order matters in the pair setters: a becomes element 0 and b element 1, and Apply tells them
    // apart, for example when it reads the glare image from element 1.
    void SetAberrationTargets(Texture* a, Texture* b) { Pair(targets.aberration, a, b); }
    void SetBlurTargets(Texture* a, Texture* b) { Pair(targets.blur, a, b); }
    void SetGlareTargets1(Texture* a, Texture* b) { Pair(targets.glare1, a, b); }
    void SetGlareTargets2(Texture* a, Texture* b) { Pair(targets.glare2, a, b); }
    void SetGlareTargets4(Texture* a, Texture* b) { Pair(targets.glare4, a, b); }
    void SetGlareTargets8(Texture* a, Texture* b) { Pair(targets.glare8, a, b); }
    void SetGlareTargets16(Texture* a, Texture* b) { Pair(targets.glare16, a, b); }
    void SetGlareTargets32(Texture* a, Texture* b) { Pair(targets.glare32, a, b); }
    void SetGlareTargets64(Texture* a, Texture* b) { Pair(targets.glare64, a, b); }
    void SetSceneDepthTarget(Texture* t) { targets.sceneDepth = t; }
    void SetWorkTargets1(Texture* a, Texture* b) { Pair(targets.work1, a, b); }
    void SetWorkTargets2(Texture* a, Texture* b) { Pair(targets.work2, a, b); }
    void SetWorkTargets4(Texture* a, Texture* b) { Pair(targets.work4, a, b); }
    // A reference to the live table, so later setter calls show through it.
    const Targets& GetTargets() const { return targets; }

    // Runs the chain on the scene colour; the target holding the final image (input or the
    // spare target). The caller copies it into input when they differ.
    Texture* Apply(Texture* input);
    // The filmic filter's vectors A and B into the draw context's filter vectors.
    void UpdateLatitudeParameters(DrawContext& context) const;
    // The celestial filter's sky light into the draw context's sky light colour.
    void UpdateSkyLight(DrawContext& context) const;
    // The celestial forwards.
    void ComputeFogForPoint(const FilterVector& point, FilterVector& additive, FilterVector& multiplicative) const {
        // Not part of Apply: the chain never runs the celestial filter, so its work happens only
        // through these forwards and UpdateSkyLight.
        celestial->ComputeFogForPoint(point, additive, multiplicative);
    }
    Texture* GetSkyDistributionTexture() const { return celestial->GetSkyDistributionTexture(); }
    // Rebuilding and uploading are separate calls, and neither forward triggers the other.
    void RebuildSkyDistributionTable(float t) { celestial->RebuildSkyDistributionTable(t); }
    void UploadSkyDistributionTable() { celestial->UploadSkyDistributionTable(); }
    // Returns the value without storing it; UpdateSkyLight makes the same call and writes the
    // result into the context.
    FilterVector ComputeSkyLight(const DrawContext& context) const { return celestial->ComputeSkyLight(context); }
    // The draw manager's celestial pass: the fog pass and this frame's sky table.
    void DrawFog(const Float4& a, const Float4& b, Texture* color, Texture* depth, const Math::Matrix44& view,
                 const Math::Matrix44& projection) {
        // Draws with the caller's own textures and matrices, not those of the target table, and
        // takes no part in the swaps of Apply. The enabled flag is not tested in this forward.
        celestial->DrawFog(a, b, color, depth, view, projection);
    }
    // Either flag is enough. Apply asks twice: to decide whether the table texture is updated and
    // whether the uber filter is needed. With the matrix on and the table off, the answer is still
    // true.
    bool IsColorCorrectionActive() const {
        return colorCorrection->matrixEnabled || colorCorrection->lookUpTableEnabled;
    }

// The accessor generators: Name forms the method name, filter is the member pointer and field the
// filter's own field. They are undefined again below, so they do not leak into files that include
// this header. Flags are stored as exactly 1 or 0.
#define VIREO_FILTER_FLAG(Name, filter, field) \
    void Set##Name(bool value) { filter->field = value ? 1 : 0; }
// The _G forms add a getter to the setter. This one compares with 0, so any other stored value
// reads as true.
#define VIREO_FILTER_FLAG_G(Name, filter, field) \
    VIREO_FILTER_FLAG(Name, filter, field)       \
    bool Get##Name() const { return filter->field != 0; }
// Stores the value as given, with no clamp or range check. A setter that needs a limit is written
// out by hand, as the depth of field ranges are.
#define VIREO_FILTER_VALUE(Name, Type, filter, field) \
    void Set##Name(Type value) { filter->field = value; }
// The getter returns Type itself, which suits plain values such as float; a reference type here
// would make it hand out a reference into the filter.
#define VIREO_FILTER_VALUE_G(Name, Type, filter, field) \
    VIREO_FILTER_VALUE(Name, Type, filter, field)       \
    Type Get##Name() const { return filter->field; }
// Fixes the type to float, leaving three arguments in the long list below.
#define VIREO_FILTER_FLOAT(Name, filter, field) VIREO_FILTER_VALUE(Name, float, filter, field)
#define VIREO_FILTER_FLOAT_G(Name, filter, field) VIREO_FILTER_VALUE_G(Name, float, filter, field)
// Takes the vector by reference and copies it into the field, so the caller's vector need not live
// on.
#define VIREO_FILTER_VECTOR(Name, filter, field) VIREO_FILTER_VALUE(Name, const FilterVector&, filter, field)
// Has its own getter instead of using the value form with one: it returns a copy, which later
// setter calls do not change.
#define VIREO_FILTER_VECTOR_G(Name, filter, field)      \
    VIREO_FILTER_VALUE(Name, const FilterVector&, filter, field) \
    FilterVector Get##Name() const { return filter->field; }

    // Celestial sphere.
    VIREO_FILTER_FLAG_G(CelestialSphereEnabled, celestial, enabled)
    VIREO_FILTER_FLAG(SkyStoredFlag, celestial, skyStoredFlag)
    VIREO_FILTER_FLOAT_G(SkySunPathBlend, celestial, skySunPathBlend)
    VIREO_FILTER_FLOAT_G(LightSunPathBlend, celestial, lightSunPathBlend)
    VIREO_FILTER_FLOAT_G(SunLightIntensity, celestial, sunLightIntensity)
    VIREO_FILTER_FLOAT(SkyStoredValue1, celestial, skyStoredValue1)
    VIREO_FILTER_FLOAT(SkyStoredValue2, celestial, skyStoredValue2)
    VIREO_FILTER_FLOAT_G(NightLightLevel, celestial, nightLightLevel)
    VIREO_FILTER_FLOAT_G(SkyStoredValue3, celestial, skyStoredValue3)
    VIREO_FILTER_FLOAT(SkyStoredValue4, celestial, skyStoredValue4)
    VIREO_FILTER_FLOAT_G(AtmosphereRadiusRatio, celestial, atmosphereRadiusRatio)
    VIREO_FILTER_FLOAT(SkyStoredValue5, celestial, skyStoredValue5)
    VIREO_FILTER_VECTOR_G(SkyStoredVector1, celestial, skyStoredVector1)
    VIREO_FILTER_VECTOR_G(SunExtinction, celestial, sunExtinction)
    VIREO_FILTER_VECTOR(SkyStoredVector2, celestial, skyStoredVector2)
    VIREO_FILTER_VECTOR(SkyStoredVector3, celestial, skyStoredVector3)
    VIREO_FILTER_VECTOR(SkyStoredVector4, celestial, skyStoredVector4)
    VIREO_FILTER_FLOAT(FogIntensity, celestial, fogIntensity)
    VIREO_FILTER_FLOAT(FogRayScale, celestial, fogRayScale)
    VIREO_FILTER_VECTOR(FogRayColor, celestial, fogRayColor)
    VIREO_FILTER_VECTOR(FogLightDirection, celestial, fogLightDirection)
    VIREO_FILTER_VECTOR(FogInScatterColor, celestial, fogInScatterColor)
    VIREO_FILTER_VECTOR(FogOutScatterColor, celestial, fogOutScatterColor)
    VIREO_FILTER_FLOAT(FogLightFactor, celestial, fogLightFactor)
    VIREO_FILTER_FLOAT(FogDepthFactor, celestial, fogDepthFactor)
    VIREO_FILTER_FLOAT(FogHeightFactor, celestial, fogHeightFactor)
    VIREO_FILTER_FLOAT(FogHeightDatum, celestial, fogHeightDatum)
    VIREO_FILTER_FLOAT(SkyStoredValue6, celestial, skyStoredValue6)
    VIREO_FILTER_FLOAT_G(SkyLuminanceTurbidity, celestial, skyLuminanceTurbidity)
    VIREO_FILTER_FLOAT_G(SkyTurbidity, celestial, skyTurbidity)
    VIREO_FILTER_FLOAT_G(SkyAirIntensity, celestial, skyAirIntensity)
    VIREO_FILTER_FLOAT_G(SkyBasisIntensity, celestial, skyBasisIntensity)
    VIREO_FILTER_FLOAT_G(SkyCloudReflectance, celestial, skyCloudReflectance)
    VIREO_FILTER_FLOAT_G(SkyCloudTurbidity, celestial, skyCloudTurbidity)
    VIREO_FILTER_FLOAT_G(SkyStarIntensity, celestial, skyStarIntensity)
    VIREO_FILTER_FLOAT_G(HazeScale, celestial, hazeScale)
    VIREO_FILTER_VECTOR_G(HazeColor, celestial, hazeColor)
    VIREO_FILTER_FLOAT_G(HazeDensity, celestial, hazeDensity)
    VIREO_FILTER_FLOAT_G(HazeMaxDistance, celestial, hazeMaxDistance)
    VIREO_FILTER_FLOAT_G(HazeHeight, celestial, hazeHeight)

    // Depth sphere.
    VIREO_FILTER_FLAG_G(DepthSphereEnabled, depthSphere, enabled)
    VIREO_FILTER_VECTOR(DepthSpherePosition, depthSphere, position)
    VIREO_FILTER_VECTOR(DepthSphereDirection, depthSphere, direction)
    VIREO_FILTER_FLOAT(DepthSphereLineRadius, depthSphere, lineRadius)
    VIREO_FILTER_FLOAT(DepthSphereLineWidth, depthSphere, lineWidth)
    VIREO_FILTER_VECTOR(DepthSphereLineInnerColor, depthSphere, lineInnerColor)
    VIREO_FILTER_VECTOR(DepthSphereLineOuterColor, depthSphere, lineOuterColor)
    VIREO_FILTER_FLOAT(DepthSphereDivisionRadius, depthSphere, divisionRadius)
    VIREO_FILTER_FLOAT(DepthSphereDivisionWidth, depthSphere, divisionWidth)
    VIREO_FILTER_VECTOR(DepthSphereInnerGrade, depthSphere, innerGrade)
    VIREO_FILTER_FLOAT(DepthSphereInnerGain, depthSphere, innerGain)
    VIREO_FILTER_FLOAT(DepthSphereInnerContrast, depthSphere, innerContrast)
    VIREO_FILTER_FLOAT(DepthSphereInnerChromaBlue, depthSphere, innerChromaBlue)
    VIREO_FILTER_FLOAT(DepthSphereInnerChromaRed, depthSphere, innerChromaRed)
    VIREO_FILTER_VECTOR(DepthSphereOuterGrade, depthSphere, outerGrade)
    VIREO_FILTER_FLOAT(DepthSphereOuterGain, depthSphere, outerGain)
    VIREO_FILTER_FLOAT(DepthSphereOuterContrast, depthSphere, outerContrast)
    VIREO_FILTER_FLOAT(DepthSphereOuterChromaBlue, depthSphere, outerChromaBlue)
    VIREO_FILTER_FLOAT(DepthSphereOuterChromaRed, depthSphere, outerChromaRed)

    // Depth of field; the two ranges never go below 0.
    VIREO_FILTER_FLAG_G(DepthOfFieldEnabled, depthOfField, enabled)
    VIREO_FILTER_FLOAT(DepthOfFieldFocusDistance, depthOfField, focusDistance)
    void SetDepthOfFieldNearRange(float value) { depthOfField->nearRange = value > 0.0f ? value : 0.0f; }
    // The comparison is written so that a NaN fails it and becomes 0 as well. Example: -2.5 is
    // stored as 0, 12 as 12.
    void SetDepthOfFieldFarRange(float value) { depthOfField->farRange = value > 0.0f ? value : 0.0f; }
    // Unlike the two ranges, transitions, blurs and the focus distance are stored unclamped.
    VIREO_FILTER_FLOAT(DepthOfFieldNearTransition, depthOfField, nearTransition)
    VIREO_FILTER_FLOAT(DepthOfFieldFarTransition, depthOfField, farTransition)
    VIREO_FILTER_FLOAT(DepthOfFieldNearBlur, depthOfField, nearBlur)
    VIREO_FILTER_FLOAT(DepthOfFieldFarBlur, depthOfField, farBlur)

    // Second depth of field.
    VIREO_FILTER_FLAG_G(DepthOfField2Enabled, depthOfField2, enabled)
    VIREO_FILTER_FLOAT(DepthOfField2FieldOfView, depthOfField2, fieldOfView)
    VIREO_FILTER_FLOAT(DepthOfField2FNumber, depthOfField2, fNumber)
    VIREO_FILTER_FLOAT(DepthOfField2FocusDistance, depthOfField2, focusDistance)
    VIREO_FILTER_FLOAT(DepthOfField2SensorWidth, depthOfField2, sensorWidth)
    VIREO_FILTER_FLOAT(DepthOfField2SensorHeight, depthOfField2, sensorHeight)

    // Chromatic aberration.
    VIREO_FILTER_FLAG_G(ChromaticAberrationEnabled, chromaticAberration, enabled)
    VIREO_FILTER_FLOAT(ChromaticAberrationRefraction, chromaticAberration, refraction)
    VIREO_FILTER_FLOAT(ChromaticAberrationShear, chromaticAberration, shear)

    // Glare.
    VIREO_FILTER_FLAG_G(GlareEnabled, glare, enabled)
    VIREO_FILTER_FLAG(GlareFlag, glare, flag)
    VIREO_FILTER_FLOAT(GlareExponent, glare, exponent)
    VIREO_FILTER_FLOAT(GlareIntensity, glare, intensity)
    VIREO_FILTER_FLOAT(GlareLevelWeight0, glare, levelWeights[0])
    VIREO_FILTER_FLOAT(GlareLevelWeight1, glare, levelWeights[1])
    VIREO_FILTER_FLOAT(GlareLevelWeight2, glare, levelWeights[2])
    VIREO_FILTER_FLOAT(GlareLevelWeight3, glare, levelWeights[3])

    // Filmic correction, colour correction and anti-alias.
    VIREO_FILTER_FLAG_G(FilmicCorrectionEnabled, filmic, enabled)
    VIREO_FILTER_FLOAT(FilmicLatitude, filmic, latitude)
    VIREO_FILTER_FLOAT(FilmicScale, filmic, scale)
    VIREO_FILTER_FLOAT(FilmicStoredValue, filmic, storedValue)
    VIREO_FILTER_FLAG_G(ColorCorrectionMatrixEnabled, colorCorrection, matrixEnabled)
    VIREO_FILTER_FLOAT_G(ColorCorrectionSaturation, colorCorrection, saturation)
    VIREO_FILTER_FLOAT_G(ColorCorrectionBrightness, colorCorrection, brightness)
    VIREO_FILTER_VECTOR_G(ColorCorrectionColor, colorCorrection, color)
    VIREO_FILTER_FLAG_G(ColorCorrectionLookUpTableEnabled, colorCorrection, lookUpTableEnabled)
    VIREO_FILTER_FLOAT_G(ColorCorrectionLookUpTableWeight, colorCorrection, lookUpTableWeight)
    void SetColorCorrectionLookUpTable(const std::uint32_t* words) { colorCorrection->SetLookUpTable(words); }
    // There is a getter only; the flag is changed through the reference that AntiAlias() returns.
    bool GetAntiAliasEnabled() const { return antiAlias->enabled != 0; }

#undef VIREO_FILTER_FLAG
#undef VIREO_FILTER_FLAG_G
#undef VIREO_FILTER_VALUE
#undef VIREO_FILTER_VALUE_G
#undef VIREO_FILTER_FLOAT
#undef VIREO_FILTER_FLOAT_G
#undef VIREO_FILTER_VECTOR
#undef VIREO_FILTER_VECTOR_G

    // The filters, for the passes and drivers that read them.
    const CelestialSphereFilter& Celestial() const { return *celestial; }
    // These accessors return const references, so parameters are changed through the setters. The
    // references are valid only while the manager lives.
    const DepthSphereFilter& DepthSphere() const { return *depthSphere; }
    const DepthOfFieldFilter& DepthOfField() const { return *depthOfField; }
    const DepthOfField2Filter& DepthOfField2() const { return *depthOfField2; }
    const ChromaticAberrationFilter& ChromaticAberration() const { return *chromaticAberration; }
    const GlareFilter& Glare() const { return *glare; }
    const GlareAdvancedFilter& GlareAdvanced() const { return *glareAdvanced; }
    const FilmicCorrectionFilter& Filmic() const { return *filmic; }
    const UberFilter& Uber() const { return *uber; }
    // Not const, because its users may change the filter. It cannot be called through a const
    // manager.
    ColorCorrectionFilter& ColorCorrection() { return *colorCorrection; }
    // Mutable like ColorCorrection(). Apply overwrites the source and destination set here
    // whenever the filter is enabled.
    AntiAliasFilter& AntiAlias() { return *antiAlias; }

private:
    // Taking the slot as a reference to an array of two makes the compiler reject any other size,
    // which a plain pointer parameter would let through.
    static void Pair(Texture* (&slot)[2], Texture* a, Texture* b) {
        slot[0] = a;
        slot[1] = b;
    }

    // The manager owns all the filters from here to antiAlias: made in the constructor, deleted in
    // the destructor and never replaced between.
    ShadowFilter* shadow = nullptr;
    CelestialSphereFilter* celestial = nullptr;
    DepthSphereFilter* depthSphere = nullptr;
    DepthOfFieldFilter* depthOfField = nullptr;
    // Has no ramps of its own in the chain: it receives those computed by depthOfField or
    // depthOfField2, whichever step is running.
    DepthOfFieldAdvancedFilter* depthOfFieldAdvanced = nullptr;
    // Supplies only its enabled flag and its ramps; the drawing is done by the standard or
    // advanced filter above.
    DepthOfField2Filter* depthOfField2 = nullptr;
    ChromaticAberrationFilter* chromaticAberration = nullptr;
    GlareFilter* glare = nullptr;
    // Draws with the curve and brightness computed by glare, whose enabled flag also decides
    // whether it runs.
    GlareAdvancedFilter* glareAdvanced = nullptr;
    // Besides its part in the uber filter, it provides the latitude vectors that the context and
    // the glare curve use.
    FilmicCorrectionFilter* filmic = nullptr;
    ColorCorrectionFilter* colorCorrection = nullptr;
    // Has no enabled flag tested by the chain; IsNeeded decides from the state of the other
    // filters.
    UberFilter* uber = nullptr;
    AntiAliasFilter* antiAlias = nullptr;
    // Entries keep their last value until set again, so one that is not refilled for a frame still
    // points to the earlier texture.
    Targets targets;
};

// The live manager, or null.
ScreenFilterManager* GetScreenFilterManager();

}  // namespace Varn::Kiva::Engine::Dw::Renderer
