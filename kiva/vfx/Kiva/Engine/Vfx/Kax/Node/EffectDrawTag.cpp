#include <Kiva/Engine/Vfx/Kax/Node/EffectDrawTag.h>

#include <Kiva/Engine/Vfx/Kax/Control/ControlModule.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlNode.h>
#include <Kiva/Engine/Vfx/Kax/Draw/EffectDrawable.h>
#include <Kiva/Engine/Vfx/Kax/Effect/BaseUpdatableEffect.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitNode.h>

#include <cmath>

namespace Varn::Kiva::Engine::Vfx::Kax::Node {

EffectDrawTag::EffectDrawTag(Draw::EffectDrawableObject* drawable) : drawable_(drawable) {
    kind = kTranslucent;  // the renderer's third pass, by layer and depth
    sortKey = -1;
    depth = 0.0f;
    layer = -1;
    enabled = 1;
}

void EffectDrawTag::UpdateSortKey(const Math::Matrix44& view) {
    layer = drawable_->GetLayer();
    if (drawable_->GetState() & Draw::EffectDrawableObject::kFixedOrder) {
        sortKey = drawable_->GetOrder();
        depth = kFixedOrderDepth;
        return;
    }
    const Math::Vector p = drawable_->GetSortPosition();
    Math::Vector v;
    view.transformVector(v, Math::Vector(p.x, p.y, p.z, 1.0f));
    const float w = std::fabs(v.w);
    depth = w != 0.0f ? v.z / w : v.z;
    sortKey = -1;
}

void EffectDrawTag::DrawTagged() {
    lastDrawnUnits = 0;
    BaseUpdatableEffect* effect = drawable_->GetEffect();
    if (!effect || !effect->IsVisible()) return;
    for (std::int32_t i = 0; i < drawable_->GetUnitCount(); ++i) {
        Unit::UnitNode* unit = drawable_->GetUnit(i);
        if (!(unit->GetFlags() & 0x800)) continue;
        DrawUnit(unit, drawable_->GetDrawSettings(), this);
        ++lastDrawnUnits;
    }
}

Math::Vector EffectDrawTag::GetCenter() const { return drawable_->GetSortPosition(); }

void DrawUnit(Unit::UnitNode* unit, const void*, Dw::Renderer::DrawTag* tag) {
    for (std::uint32_t i = 0; i < unit->GetControlCount(); ++i) {
        Control::ControlNode* node = unit->GetControlNode(i);
        if (!node || !node->GetModule() || !node->GetWork()) continue;
        if (auto draw = node->GetModule()->handlers.draw) draw(node->GetWork(), tag);
        static_cast<Control::WorkHeader*>(node->GetWork())->flags &= std::uint8_t(~0x2);
    }
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Node
