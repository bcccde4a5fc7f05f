// The draw tag of an effect drawable: filed in the renderer's translucent pass (pass 3) by
// layer and depth, or at the largest depth in its fixed order; drawing it draws the units of
// a visible effect that are to be drawn (unit flag 0x800). Drawn on the renderer's thread.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Dw/Renderer/DrawTag.h>
#include <Kiva/Engine/Vfx/IVfxObject/IDrawableObject.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Dw::Renderer {
class DrawContext;
}

namespace Varn::Kiva::Engine::Vfx::Kax {
class Context;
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
    std::uint8_t reported = 0;  // DrawUnit's once-only reports for this drawable

private:
    Draw::EffectDrawableObject* drawable_;
};

// What the controls' draw functions read while a unit draws: its tag, the effects context it
// draws for and the 16 bytes of its render-state entry (null before any). The shared render
// flags are the effect draw flags the materials read (VfxResourceModel::EffectDrawFlags; bit
// 0x40 while a unit of render flag 0 draws). The renderer's thread.
struct EffectDrawState {
    Dw::Renderer::DrawTag* currentTag = nullptr;
    Context* context = nullptr;
    const std::uint8_t* renderState = nullptr;
};
EffectDrawState& GetEffectDrawState();

// Once-per-drawable reports of DrawUnit (the caller keeps the byte).
constexpr std::uint8_t kReportedRenderState = 0x1, kReportedNoCamera = 0x2;

// Draws one unit: the effects' render-state cache forgets what it passed on (other drawing may
// have changed the device); the context's current tag; unless the draw context's mode word is 2 the
// parameter table's control colour at 1; the effect's context becomes the drawing one. With
// draw-settings byte 3 the effect's 2-D camera becomes the current camera with an identity
// world (an effect without one skips the unit, reported once); otherwise the context camera of
// the effect's camera index, when it has one (one missing is reported once and the view in
// place kept); the world's main camera comes back after the unit. Then the render-state entry
// of byte 2 from the effect's table (an entry outside it keeps the previous state, reported
// once; an effect without a table keeps it too) and the render flag of byte 5; every control
// of the unit's draw list is drawn and its work's in-use bit (flag bit 1) cleared; with the
// performance log's switch 1 at 1 the unit's bounds are drawn as a white debug box. Without a
// draw context the tag and views are left alone.
void DrawUnit(Dw::Renderer::DrawContext* context, Unit::UnitNode* unit, const IVfxObject::DrawSettings* settings,
              Dw::Renderer::DrawTag* tag, std::uint8_t* reported);

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Node
