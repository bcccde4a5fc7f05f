/*
 * Turns numbered filter parameters into calls on the screen filter manager and runs the manager's
 * filter chain over the scene colour. Constant tables of member-function pointers, indexed by
 * filter and then by parameter number, choose the accessor, so the enable, integer, float and
 * vector setters share one lookup. The manager has to be created before settings are sent, because
 * values that arrive without one are dropped and not kept for later. The frame step reads the
 * switches back through the same tables, lends the manager the render-task set's targets and
 * brings the result back to the scene colour. The fog query finds the front end through the
 * published pointer; the celestial callback works on the render-task set alone.
 */
#include <Kiva/Engine/Fw/Graphics/ScreenFilterFrontEnd.h>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Fw/Graphics/RenderTaskSet.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Vfx/Kax/Draw/ScreenManager.h>
#include <Kiva/Engine/Vfx/Kax/Manager.h>

namespace Varn::Kiva::Engine::Fw::Framework::Graphics {
namespace {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace Renderer = ::Varn::Kiva::Engine::Dw::Renderer;

// Null until a front end is constructed and again once the published one is destroyed, so callers
// test it before use.
ScreenFilterFrontEnd* gFrontEnd = nullptr;
constexpr ::Varn::Kiva::Engine::Memory::AllocTag kTag = ::Varn::Kiva::Engine::Memory::MakeTag("Kiva.Dw.Renderer");

using Manager = Renderer::ScreenFilterManager;
using Vector = Renderer::FilterVector;

// One numbered parameter of a block: a flag (taken from an integer), a float or a vector.
struct Param {
    // One of the three pointers is set in each table entry and the others stay null. The typed
    // setters test their own pointer, which is how a float sent to a vector parameter is ignored.
    void (Manager::*flag)(bool) = nullptr;
    void (Manager::*real)(float) = nullptr;
    void (Manager::*vector)(const Vector&) = nullptr;
};
// The builders differ by setter signature, so listing a setter under the wrong kind does not
// compile.
constexpr Param F(void (Manager::*s)(float)) { return Param{nullptr, s, nullptr}; }
constexpr Param V(void (Manager::*s)(const Vector&)) { return Param{nullptr, nullptr, s}; }
constexpr Param B(void (Manager::*s)(bool)) { return Param{s, nullptr, nullptr}; }

// In block order, which is the order of the manager's parameter tables.
constexpr Param kCelestial[] = {
    B(&Manager::SetSkyStoredFlag),         F(&Manager::SetSkySunPathBlend),
    F(&Manager::SetLightSunPathBlend),     F(&Manager::SetSunLightIntensity),
    F(&Manager::SetSkyStoredValue1),       F(&Manager::SetSkyStoredValue2),
    F(&Manager::SetNightLightLevel),       F(&Manager::SetSkyStoredValue3),
    F(&Manager::SetSkyStoredValue4),       F(&Manager::SetAtmosphereRadiusRatio),
    F(&Manager::SetSkyStoredValue5),       V(&Manager::SetSkyStoredVector1),
    V(&Manager::SetSunExtinction),         V(&Manager::SetSkyStoredVector2),
    V(&Manager::SetSkyStoredVector3),      V(&Manager::SetSkyStoredVector4),
    F(&Manager::SetFogIntensity),          F(&Manager::SetFogRayScale),
    V(&Manager::SetFogRayColor),           V(&Manager::SetFogLightDirection),
    V(&Manager::SetFogInScatterColor),     V(&Manager::SetFogOutScatterColor),
    F(&Manager::SetFogLightFactor),        F(&Manager::SetFogDepthFactor),
    F(&Manager::SetFogHeightFactor),       F(&Manager::SetFogHeightDatum),
    F(&Manager::SetSkyStoredValue6),       F(&Manager::SetSkyLuminanceTurbidity),
    F(&Manager::SetSkyTurbidity),          F(&Manager::SetSkyAirIntensity),
    F(&Manager::SetSkyBasisIntensity),     F(&Manager::SetSkyCloudReflectance),
    F(&Manager::SetSkyCloudTurbidity),     F(&Manager::SetSkyStarIntensity),
    F(&Manager::SetHazeScale),             V(&Manager::SetHazeColor),
    F(&Manager::SetHazeDensity),           F(&Manager::SetHazeMaxDistance),
    F(&Manager::SetHazeHeight),
};
// The inner grading values (8 to 12) and the outer ones (13 to 17) run in the same order, five
// apart: gain is 9 and 14, contrast 10 and 15.
constexpr Param kDepthSphere[] = {
    V(&Manager::SetDepthSpherePosition),         V(&Manager::SetDepthSphereDirection),
    F(&Manager::SetDepthSphereLineRadius),       F(&Manager::SetDepthSphereLineWidth),
    V(&Manager::SetDepthSphereLineInnerColor),   V(&Manager::SetDepthSphereLineOuterColor),
    F(&Manager::SetDepthSphereDivisionRadius),   F(&Manager::SetDepthSphereDivisionWidth),
    V(&Manager::SetDepthSphereInnerGrade),       F(&Manager::SetDepthSphereInnerGain),
    F(&Manager::SetDepthSphereInnerContrast),    F(&Manager::SetDepthSphereInnerChromaBlue),
    F(&Manager::SetDepthSphereInnerChromaRed),   V(&Manager::SetDepthSphereOuterGrade),
    F(&Manager::SetDepthSphereOuterGain),        F(&Manager::SetDepthSphereOuterContrast),
    F(&Manager::SetDepthSphereOuterChromaBlue),  F(&Manager::SetDepthSphereOuterChromaRed),
};
constexpr Param kDepthOfField[] = {
    F(&Manager::SetDepthOfFieldFocusDistance),  F(&Manager::SetDepthOfFieldNearRange),
    F(&Manager::SetDepthOfFieldFarRange),       F(&Manager::SetDepthOfFieldNearTransition),
    F(&Manager::SetDepthOfFieldFarTransition),  F(&Manager::SetDepthOfFieldNearBlur),
    F(&Manager::SetDepthOfFieldFarBlur),
};
constexpr Param kDepthOfField2[] = {
    F(&Manager::SetDepthOfField2FieldOfView),    F(&Manager::SetDepthOfField2FNumber),
    F(&Manager::SetDepthOfField2FocusDistance),  F(&Manager::SetDepthOfField2SensorWidth),
    F(&Manager::SetDepthOfField2SensorHeight),
};
constexpr Param kChromaticAberration[] = {
    F(&Manager::SetChromaticAberrationRefraction),
    F(&Manager::SetChromaticAberrationShear),
};
// Parameter 0 is the only flag, reached through SetFilterInt; the level weights start at 3, so
// SetFilterFloat with parameter 5 sets level weight 2.
constexpr Param kGlare[] = {
    B(&Manager::SetGlareFlag),          F(&Manager::SetGlareExponent),      F(&Manager::SetGlareIntensity),
    F(&Manager::SetGlareLevelWeight0),  F(&Manager::SetGlareLevelWeight1),  F(&Manager::SetGlareLevelWeight2),
    F(&Manager::SetGlareLevelWeight3),
};
constexpr Param kFilmic[] = {
    F(&Manager::SetFilmicLatitude),
    F(&Manager::SetFilmicScale),
    F(&Manager::SetFilmicStoredValue),
};
constexpr Param kColorCorrection[] = {
    F(&Manager::SetColorCorrectionSaturation),
    F(&Manager::SetColorCorrectionBrightness),
    V(&Manager::SetColorCorrectionColor),
};
constexpr Param kColorCorrection2[] = {
    F(&Manager::SetColorCorrectionLookUpTableWeight),
};

// One row per filter. setEnable may be null and is tested before the call; getEnable is called
// untested, so each row must supply it.
struct Group {
    const Param* params;
    std::uint32_t count;
    void (Manager::*setEnable)(bool);
    bool (Manager::*getEnable)() const;
};

// The array is taken by reference so that its length is deduced: an entry added to a parameter
// table raises the group's count by itself.
template <std::size_t N>
constexpr Group G(const Param (&p)[N], void (Manager::*s)(bool), bool (Manager::*g)() const) {
    return Group{p, std::uint32_t(N), s, g};
}

// The anti-alias switch has a getter only.
constexpr Group kGroups[] = {
    G(kCelestial, &Manager::SetCelestialSphereEnabled, &Manager::GetCelestialSphereEnabled),
    G(kDepthSphere, &Manager::SetDepthSphereEnabled, &Manager::GetDepthSphereEnabled),
    G(kDepthOfField, &Manager::SetDepthOfFieldEnabled, &Manager::GetDepthOfFieldEnabled),
    G(kDepthOfField2, &Manager::SetDepthOfField2Enabled, &Manager::GetDepthOfField2Enabled),
    G(kChromaticAberration, &Manager::SetChromaticAberrationEnabled, &Manager::GetChromaticAberrationEnabled),
    G(kGlare, &Manager::SetGlareEnabled, &Manager::GetGlareEnabled),
    G(kFilmic, &Manager::SetFilmicCorrectionEnabled, &Manager::GetFilmicCorrectionEnabled),
    G(kColorCorrection, &Manager::SetColorCorrectionMatrixEnabled, &Manager::GetColorCorrectionMatrixEnabled),
    G(kColorCorrection2, &Manager::SetColorCorrectionLookUpTableEnabled,
      &Manager::GetColorCorrectionLookUpTableEnabled),
    Group{nullptr, 0, nullptr, &Manager::GetAntiAliasEnabled},
};
// Only the number of rows is checked here. Their order must follow ScreenFilter as well, because
// the enum value is the row index.
static_assert(sizeof kGroups / sizeof kGroups[0] == std::size_t(ScreenFilter::kCount));

// Gives null for a filter or parameter out of range. FilmicCorrection has three parameters, so 2
// is found and 3 is not; AntiAlias has a count of 0, so its null params pointer is never indexed.
const Param* Find(ScreenFilter filter, std::uint32_t parameter) {
    if (std::uint32_t(filter) >= std::uint32_t(ScreenFilter::kCount)) return nullptr;
    const Group& group = kGroups[std::uint32_t(filter)];
    return parameter < group.count ? &group.params[parameter] : nullptr;
}

}  // namespace

// The newest front end takes over the published pointer.
ScreenFilterFrontEnd::ScreenFilterFrontEnd() { gFrontEnd = this; }

ScreenFilterFrontEnd::~ScreenFilterFrontEnd() {
    DestroyFilterManager();
    // The pointer is cleared only if it still names this object, so destroying an older front end
    // leaves a newer one published.
    if (gFrontEnd == this) gFrontEnd = nullptr;
}

ScreenFilterFrontEnd* GetScreenFilterFrontEnd() { return gFrontEnd; }

// A repeated call replaces the stored world but returns the existing manager with its settings
// intact.
Renderer::ScreenFilterManager* ScreenFilterFrontEnd::CreateFilterManager(
    ::Varn::Kiva::Engine::Common::ISceneObject::IWorld* w) {
    world = w;
    if (!filterManager) filterManager = new (kTag) Manager();
    return filterManager;
}

void ScreenFilterFrontEnd::DestroyFilterManager() {
    delete filterManager;
    // Clearing the pointer makes later setters fall through, makes a second call harmless and lets
    // CreateFilterManager build a new manager.
    filterManager = nullptr;
}

void ScreenFilterFrontEnd::SetFilterEnable(ScreenFilter filter, std::int32_t value) {
    if (!filterManager || std::uint32_t(filter) >= std::uint32_t(ScreenFilter::kCount)) return;
    const Group& group = kGroups[std::uint32_t(filter)];
    // Any non-zero value switches the filter on. For AntiAlias there is no setter, so the request
    // is ignored.
    if (group.setEnable) (filterManager->*group.setEnable)(value != 0);
}

std::int32_t ScreenFilterFrontEnd::GetFilterEnable(ScreenFilter filter) const {
    if (!filterManager || std::uint32_t(filter) >= std::uint32_t(ScreenFilter::kCount)) return 0;
    return (filterManager->*kGroups[std::uint32_t(filter)].getEnable)() ? 1 : 0;
}

void ScreenFilterFrontEnd::SetFilterInt(ScreenFilter filter, std::uint32_t parameter, std::int32_t value) {
    const Param* p = Find(filter, parameter);
    if (filterManager && p && p->flag) (filterManager->*p->flag)(value != 0);
}

void ScreenFilterFrontEnd::SetFilterFloat(ScreenFilter filter, std::uint32_t parameter, float value) {
    const Param* p = Find(filter, parameter);
    if (filterManager && p && p->real) (filterManager->*p->real)(value);
}

void ScreenFilterFrontEnd::SetFilterVector(ScreenFilter filter, std::uint32_t parameter, const float value[4]) {
    const Param* p = Find(filter, parameter);
    // All four floats are read, so a non-null value must point to at least four.
    if (filterManager && p && p->vector && value) (filterManager->*p->vector)(Vector(value[0], value[1], value[2], value[3]));
}

// The look-up table block's array has no parameter of the manager to go to: the table is
// 4,096 words, set through SetColorCorrectionLookUpTable.
void ScreenFilterFrontEnd::SetFilterValues(ScreenFilter, std::uint32_t, const float*, std::uint32_t) {}

void ScreenFilterFrontEnd::SetRendererParameters(std::uint32_t switchWord, float first, float second) {
    rendererSwitch = switchWord;
    rendererValues[0] = first;
    rendererValues[1] = second;
}

bool ScreenFilterFrontEnd::IsAnyFilterActive() const {
    return enabled && (IsDepthSphereEnabled() || IsDepthOfFieldEnabled() || IsDepthOfField2Enabled());
}

void ScreenFilterFrontEnd::ApplyScreenFilters() {
    if (!enabled) return;
    // The celestial sphere and chromatic aberration switches are not among these, so neither
    // starts the chain on its own.
    const bool anyFilter = IsAntiAliasEnabled() || IsDepthSphereEnabled() || IsDepthOfFieldEnabled() ||
                           IsDepthOfField2Enabled() || IsGlareEnabled() || IsColorCorrectionEnabled() ||
                           IsFilmicCorrectionEnabled();
    auto* effects = ::Varn::Kiva::Engine::Vfx::Kax::Manager::GetInstance();
    auto* screens = effects ? effects->GetScreenManager() : nullptr;
    const bool effectsScreenPass = screens && screens->HasScreenPass();
    if (!anyFilter && !effectsScreenPass) return;
    RenderTaskSet* set = GetRenderTaskSet();
    // Without a manager every switch reads 0, but an effects screen pass can still lead here; the
    // pass is then not drawn either.
    if (!filterManager || !set || !set->sceneColor) return;

    // The chain's targets: scene-size ones from the render set, post-size ones from the
    // screen chain (format 4: work 1/1, 1/2, 1/4 pairs first; format 7: glare pairs 1/1 to 1/64).
    Manager& m = *filterManager;
    // The render-task set can release and re-create its targets, so the pointers are handed over
    // afresh on each run rather than once at creation.
    m.SetSpareTarget(set->spareTarget);
    m.SetAdvancedBlurTarget(set->filterPair[1]);
    m.SetAberrationTargets(set->halfPair[0], set->halfPair[1]);
    m.SetBlurTargets(set->quarterPair[0], set->quarterPair[1]);
    m.SetWorkTargets1(set->chain[0], set->chain[1]);
    m.SetWorkTargets2(set->chain[2], set->chain[3]);
    m.SetWorkTargets4(set->chain[4], set->chain[5]);
    // Entries 6 to 10 are passed over because they are the draw manager's. From 11 on, the pair
    // for reduction 2^n starts at 11 + 2n: 1/16 is n = 4, hence 19 and 20.
    m.SetGlareTargets1(set->chain[11], set->chain[12]);
    m.SetGlareTargets2(set->chain[13], set->chain[14]);
    m.SetGlareTargets4(set->chain[15], set->chain[16]);
    m.SetGlareTargets8(set->chain[17], set->chain[18]);
    m.SetGlareTargets16(set->chain[19], set->chain[20]);
    m.SetGlareTargets32(set->chain[21], set->chain[22]);
    m.SetGlareTargets64(set->chain[23], set->chain[24]);
    m.SetSceneDepthTarget(set->depthCopy);

    // The chain may hand back the scene colour itself or another target, and the steps below
    // handle both. It also runs when only the effects pass is on.
    Target* result = m.Apply(set->sceneColor);
    ++chainRuns;
    // The effects' pass draws over a second target from the chain's result, so the result is
    // never both read and written.
    Target* second = result != set->sceneColor ? set->sceneColor : set->filterPair[0];
    // If the chain ended in another target, the pass draws into the scene colour and no copy
    // follows. If it ended in the scene colour, the pass draws into filterPair[0], which is then
    // copied back.
    if (effectsScreenPass && result && second) {
        screens->DrawScreenPass(second, result);
        result = second;
    }
    if (result && result != set->sceneColor) RI::CopySurface(result->levelSurface, set->sceneColor->levelSurface);
}

void ScreenFilterFrontEnd::UpdateTime(std::int32_t) {}

// The front end is looked up on each call, so a forwarder holds no pointer that could outlive it.
// Both outputs are written on either path; the fallback leaves a colour unchanged, as 0.5 x 1 + 0
// = 0.5.
void FogForwarder::ComputeFogForPoint(const Vector& point, Vector& additive, Vector& multiplicative) const {
    const ScreenFilterFrontEnd* frontEnd = GetScreenFilterFrontEnd();
    if (frontEnd && frontEnd->filterManager) {
        frontEnd->filterManager->ComputeFogForPoint(point, additive, multiplicative);
        return;
    }
    additive = Vector(0, 0, 0, 0);
    multiplicative = Vector(1, 1, 1, 1);
}

void MainSceneCelestialCallback() {
    RenderTaskSet* set = GetRenderTaskSet();
    // This test comes before EndScene so that an early return leaves the caller's scene open and
    // its targets bound.
    if (!set || !set->sceneColor || !set->sceneColor->levelSurface) return;
    RI::EndScene();
    // This is filterPair[0], which ApplyScreenFilters may later draw the effects pass into, so the
    // copy should not be relied on after that step.
    Target* copy = set->SceneTexture();
    // A missing copy texture skips only the copy. The targets are still bound and BeginScene still
    // follows, keeping the scene calls paired.
    if (copy && copy->levelSurface) RI::CopySurface(set->sceneColor->levelSurface, copy->levelSurface);
    RI::SetColorTarget(0, set->sceneColor->levelSurface);
    RI::SetDepthTarget(set->sceneDepth ? set->sceneDepth->levelSurface : nullptr);
    RI::BeginScene();
}

}  // namespace Varn::Kiva::Engine::Fw::Framework::Graphics
