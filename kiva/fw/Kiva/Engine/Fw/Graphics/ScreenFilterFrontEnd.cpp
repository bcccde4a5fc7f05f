#include <Kiva/Engine/Fw/Graphics/ScreenFilterFrontEnd.h>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Fw/Graphics/RenderTaskSet.h>
#include <Kiva/Engine/Memory/SaidOnce.h>

namespace Varn::Kiva::Engine::Fw::Framework::Graphics {
namespace {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace Renderer = ::Varn::Kiva::Engine::Dw::Renderer;

ScreenFilterFrontEnd* gFrontEnd = nullptr;
::Varn::Kiva::Engine::SaidOnce gNoted;

}  // namespace

ScreenFilterFrontEnd::ScreenFilterFrontEnd() { gFrontEnd = this; }

ScreenFilterFrontEnd::~ScreenFilterFrontEnd() {
    DestroyFilterManager();
    if (gFrontEnd == this) gFrontEnd = nullptr;
}

ScreenFilterFrontEnd* GetScreenFilterFrontEnd() { return gFrontEnd; }

Renderer::ScreenFilterManager* ScreenFilterFrontEnd::CreateFilterManager(
    ::Varn::Kiva::Engine::Common::ISceneObject::IWorld* w) {
    world = w;
    gNoted.Log("[ScreenFilterFrontEnd] no screen filter manager in this build: filters stay off\n", 5);
    filterManager = nullptr;
    return filterManager;
}

// Nothing here creates a filter manager yet, so there is nothing to delete.
void ScreenFilterFrontEnd::DestroyFilterManager() { filterManager = nullptr; }

void ScreenFilterFrontEnd::SetFilterEnable(ScreenFilter filter, std::int32_t value) {
    if (filterManager) filterManager->SetEnable(filter, value);
}

std::int32_t ScreenFilterFrontEnd::GetFilterEnable(ScreenFilter filter) const {
    return filterManager ? filterManager->GetEnable(filter) : 0;
}

void ScreenFilterFrontEnd::SetFilterInt(ScreenFilter filter, std::uint32_t parameter, std::int32_t value) {
    if (filterManager) filterManager->SetInt(filter, parameter, value);
}

std::int32_t ScreenFilterFrontEnd::GetFilterInt(ScreenFilter filter, std::uint32_t parameter) const {
    return filterManager ? filterManager->GetInt(filter, parameter) : 0;
}

void ScreenFilterFrontEnd::SetFilterFloat(ScreenFilter filter, std::uint32_t parameter, float value) {
    if (filterManager) filterManager->SetFloat(filter, parameter, value);
}

float ScreenFilterFrontEnd::GetFilterFloat(ScreenFilter filter, std::uint32_t parameter) const {
    return filterManager ? filterManager->GetFloat(filter, parameter) : 0.0f;
}

void ScreenFilterFrontEnd::SetFilterVector(ScreenFilter filter, std::uint32_t parameter, const float value[4]) {
    if (filterManager) filterManager->SetVector(filter, parameter, value);
}

void ScreenFilterFrontEnd::SetFilterValues(ScreenFilter filter, std::uint32_t parameter, const float* values,
                                           std::uint32_t count) {
    if (filterManager) filterManager->SetValues(filter, parameter, values, count);
}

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
    const bool anyFilter = IsAntiAliasEnabled() || IsDepthSphereEnabled() || IsDepthOfFieldEnabled() ||
                           IsDepthOfField2Enabled() || IsGlareEnabled() || IsColorCorrectionEnabled() ||
                           IsFilmicCorrectionEnabled();
    // The effects engine's screen pass is absent in this build.
    const bool effectsScreenPass = false;
    if (!anyFilter && !effectsScreenPass) return;
    RenderTaskSet* set = GetRenderTaskSet();
    if (!filterManager || !set || !set->sceneColor) return;

    Renderer::ScreenFilterTargets targets;
    targets.filterPair[0] = set->filterPair[0];
    targets.filterPair[1] = set->filterPair[1];
    // The chain: three format-4 pairs first, five more format-4 targets, then the format-7
    // pairs from full size down to 1/64.
    for (int pair = 0; pair < 3; ++pair)
        for (int i = 0; i < 2; ++i) targets.formatFourPairs[pair][i] = set->chain[pair * 2 + i];
    for (int pair = 0; pair < 7; ++pair)
        for (int i = 0; i < 2; ++i) targets.screenPairs[pair][i] = set->chain[11 + pair * 2 + i];
    targets.halfPair[0] = set->halfPair[0];
    targets.halfPair[1] = set->halfPair[1];
    targets.quarterPair[0] = set->quarterPair[0];
    targets.quarterPair[1] = set->quarterPair[1];
    targets.depthSource = set->depthCopy;
    filterManager->SetTargets(targets);

    Target* result = filterManager->Run(set->sceneColor);
    ++chainRuns;
    if (result && result != set->sceneColor) RI::CopySurface(result->levelSurface, set->sceneColor->levelSurface);
}

void ScreenFilterFrontEnd::UpdateTime(std::int32_t) {}

}  // namespace Varn::Kiva::Engine::Fw::Framework::Graphics
