// The draw tag of an effect drawable: filed in the renderer's translucent pass (pass 3) by
// layer and depth, or at the largest depth in its fixed order; drawing it draws the units of
// a visible effect that are to be drawn (unit flag 0x800). Drawn on the renderer's thread.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Dw/Renderer/DrawTag.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Kax {
namespace Draw {
class EffectDrawableObject;
}
namespace Unit {
class UnitNode;
}
}  // namespace Varn::Kiva::Engine::Vfx::Kax

namespace Varn::Kiva::Engine::Vfx::Kax::Node {

constexpr float kFixedOrderDepth = 3.4028235e38f;

class EffectDrawTag final : public Dw::Renderer::DrawTag {
public:
    explicit EffectDrawTag(Draw::EffectDrawableObject* drawable);
    // Layer from the drawable; a fixed order keeps its order at the largest depth, otherwise
    // the depth is z / |w| of the sort position under the view and the order -1.
    void UpdateSortKey(const Math::Matrix44& view);
    void Draw() override { DrawTagged(); }
    void DrawTagged();
    Math::Vector GetCenter() const override;
    // How many units the last DrawTagged drew (for the frame's accounting and tests).
    std::int32_t lastDrawnUnits = 0;

private:
    Draw::EffectDrawableObject* drawable_;
};

// Draws one unit: each control whose module has a draw function is called with its work and
// the tag, and the work's in-use bit (flag bit 1) is cleared.
void DrawUnit(Unit::UnitNode* unit, const void* drawSettings, Dw::Renderer::DrawTag* tag);

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Node
