// The framework's front end to the renderer's screen filters: it creates the filter manager
// once the world exists, forwards the filter parameters and, once per frame, hands the
// filter chain the render targets and runs it when any filter is on. The renderer's filter
// manager does not exist in this build: creation answers null (once noted in the log),
// every filter reads as off and the per-frame step leaves the scene untouched.
// One instance, published while it exists. Main thread only.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Memory/Object.h>

namespace Varn::Kiva::Engine::Common::ISceneObject {
class IWorld;
}

namespace Varn::Kiva::Engine::Fw::Framework::Graphics {

class ScreenFilterFrontEnd : public ::Varn::Kiva::Engine::Memory::Object {
public:
    ScreenFilterFrontEnd();
    ~ScreenFilterFrontEnd() override;

    // Stores the world and creates the filter manager; null when it cannot be made.
    void* CreateFilterManager(::Varn::Kiva::Engine::Common::ISceneObject::IWorld* world);
    void DestroyFilterManager();

    // Filter switches as the filter manager reports them (all off without one).
    bool IsCelestialSphereEnabled() const { return false; }
    bool IsDepthSphereEnabled() const { return false; }
    bool IsDepthOfFieldEnabled() const { return false; }
    bool IsDepthOfField2Enabled() const { return false; }
    bool IsChromaticAberrationEnabled() const { return false; }
    bool IsGlareEnabled() const { return false; }
    bool IsFilmicCorrectionEnabled() const { return false; }
    bool IsColorCorrectionEnabled() const { return false; }
    bool IsAntiAliasEnabled() const { return false; }

    // enabled and (depth sphere or depth of field or depth of field 2).
    bool IsAnyFilterActive() const;
    // The per-frame step: nothing while disabled or while no filter and no effects screen
    // pass is on; otherwise the chain runs on sceneColor and its result lands there.
    void ApplyScreenFilters();
    // The parameter blocks' time update with the frame step.
    void UpdateTime(std::int32_t step);

    ::Varn::Kiva::Engine::Common::ISceneObject::IWorld* world = nullptr;
    void* filterManager = nullptr;
    std::uint8_t enabled = 1;
    std::uint32_t chainRuns = 0;  // times the chain ran
};

ScreenFilterFrontEnd* GetScreenFilterFrontEnd();

}  // namespace Varn::Kiva::Engine::Fw::Framework::Graphics
