#include <Kiva/Engine/Fw/Graphics/ScreenFilterFrontEnd.h>

#include <Kiva/Engine/Fw/FwLocal.h>

namespace Varn::Kiva::Engine::Fw::Framework::Graphics {
namespace {

ScreenFilterFrontEnd* gFrontEnd = nullptr;
std::atomic<bool> gNoted{false};

}  // namespace

ScreenFilterFrontEnd::ScreenFilterFrontEnd() { gFrontEnd = this; }

ScreenFilterFrontEnd::~ScreenFilterFrontEnd() {
    DestroyFilterManager();
    if (gFrontEnd == this) gFrontEnd = nullptr;
}

ScreenFilterFrontEnd* GetScreenFilterFrontEnd() { return gFrontEnd; }

void* ScreenFilterFrontEnd::CreateFilterManager(::Varn::Kiva::Engine::Common::ISceneObject::IWorld* w) {
    world = w;
    Detail::LogAbsentOnce(gNoted, "[ScreenFilterFrontEnd] no screen filter manager in this build: filters stay off\n");
    filterManager = nullptr;
    return filterManager;
}

void ScreenFilterFrontEnd::DestroyFilterManager() { filterManager = nullptr; }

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
    if (!filterManager) return;
    ++chainRuns;
}

void ScreenFilterFrontEnd::UpdateTime(std::int32_t) {}

}  // namespace Varn::Kiva::Engine::Fw::Framework::Graphics
