// The menus' lighting for their 3-D models: one directional light and a fixed
// spherical-harmonics ambient. While applied, the renderer's default light set (the lights a
// drawable gets when it names no set of its own) holds the GUI's light instead of the scene's,
// and every probe lookup answers the GUI's ambient. Main thread, from the GUI's update (the
// frame draws on the same thread after it).
#pragma once
#include <app/common/gui/core/GuiMemoryAllocator.h>

#include <Kiva/Engine/Dw/Renderer/LightNode.h>
#include <Kiva/Engine/Dw/Renderer/SHCoefficients.h>

#include <vector>

namespace Varn::Kiva::Engine::Dw::Renderer {
class LightManager;
class SHManager;
}  // namespace Varn::Kiva::Engine::Dw::Renderer

namespace vireo::gui {

class GuiDrawEnv : public GuiObject {
public:
    using LightManager = Varn::Kiva::Engine::Dw::Renderer::LightManager;
    using SHManager = Varn::Kiva::Engine::Dw::Renderer::SHManager;
    using LightNode = Varn::Kiva::Engine::Dw::Renderer::LightNode;
    using SHCoefficients = Varn::Kiva::Engine::Dw::Renderer::SHCoefficients;

    GuiDrawEnv();
    // Restores when applied.
    ~GuiDrawEnv();
    GuiDrawEnv(const GuiDrawEnv&) = delete;
    GuiDrawEnv& operator=(const GuiDrawEnv&) = delete;

    // The draw manager's light and probe managers; without a draw manager nothing changes.
    void apply();
    void apply(LightManager* lights, SHManager* probes);
    // Only when applied: the saved list back, the ambient override cleared.
    void restore();

    bool isApplied() const { return applied_; }
    const LightNode& light() const { return light_; }
    const std::vector<LightNode*>& lights() const { return list_; }

private:
    LightNode light_;
    std::vector<LightNode*> list_;
    SHCoefficients ambient_{};
    bool applied_ = false;
    LightManager* lightManager_ = nullptr;
    SHManager* probeManager_ = nullptr;
    std::vector<LightNode*>* saved_ = nullptr;
};

}  // namespace vireo::gui
