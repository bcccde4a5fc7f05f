#include <Kiva/Engine/Vfx/Kax/Node/EffectDrawTag.h>

#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Vfx/Common/Camera/Camera.h>
#include <Kiva/Engine/Vfx/Common/Camera/DrawCamera.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlModule.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlNode.h>
#include <Kiva/Engine/Vfx/Kax/Debug/StateManager.h>
#include <Kiva/Engine/Vfx/Kax/Draw/EffectDrawable.h>
#include <Kiva/Engine/Vfx/Kax/Effect/BaseUpdatableEffect.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitNode.h>

#include <atomic>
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
    Debug::DrawTimer timer;
    lastDrawnUnits = 0;
    BaseUpdatableEffect* effect = drawable_->GetEffect();
    if (!effect || !effect->IsVisible()) return;
    for (std::int32_t i = 0; i < drawable_->GetUnitCount(); ++i) {
        Unit::UnitNode* unit = drawable_->GetUnit(i);
        if (!(unit->GetFlags() & 0x800)) continue;
        DrawUnit(Dw::Renderer::GetDrawContext(), unit, drawable_->GetDrawSettings(), this, &reported);
        ++lastDrawnUnits;
    }
}

Math::Vector EffectDrawTag::GetCenter() const { return drawable_->GetSortPosition(); }

EffectDrawState& GetEffectDrawState() {
    static EffectDrawState state;
    return state;
}

void DrawUnit(Dw::Renderer::DrawContext* context, Unit::UnitNode* unit, const IVfxObject::DrawSettings* settings,
              Dw::Renderer::DrawTag* tag, std::uint8_t* reported) {
    static const IVfxObject::DrawSettings kNone{};
    const std::uint8_t* bytes = (settings ? settings : &kNone)->bytes;
    BaseUpdatableEffect* effect = unit->GetEffect();
    EffectDrawState& state = GetEffectDrawState();
    state.currentTag = tag;
    if (context) context->currentTag = tag;
    auto reportOnce = [&](std::uint8_t bit, auto&&... args) {
        if (reported && (*reported & bit)) return;
        if (reported) *reported |= bit;
        Common::Io::Printer::GetInstance()->Print(args...);
    };
    // Screen space draws through the effect's 2-D camera with an identity view; world space
    // keeps the screen's camera (the effects number no other cameras).
    IVfxObject::ICamera* camera = nullptr;
    if (bytes[3]) {
        camera = effect ? effect->Get2DCamera() : nullptr;
        if (!camera) {
            reportOnce(kReportedNoCamera, 2, "[DrawUnit] screen-space unit without a 2-D camera: not drawn (%s)",
                       effect ? effect->GetDataName() : "");
            return;
        }
    }
    Common::Camera::DrawCamera& drawCamera = Common::Camera::CurrentDrawCamera();
    const Common::Camera::DrawCamera saved = drawCamera;
    if (camera) {
        if (camera->IsDirty()) camera->Update();
        Common::Camera::SetDrawCameraMatrices(drawCamera, *camera->GetViewMatrix(), *camera->GetProjectionMatrix());
        if (context) {
            Math::Matrix44 identity;
            identity.setIdentity();
            Dw::RenderInterface::renderSetTransform(0, identity);
            Dw::RenderInterface::renderSetTransform(1, *camera->GetViewMatrix());
            Dw::RenderInterface::renderSetTransform(2, *camera->GetProjectionMatrix());
        }
    }
    std::uint32_t count = 0;
    const std::uint8_t* table = effect ? effect->GetRenderStateTable(&count) : nullptr;
    static std::atomic<bool> toldAbsent{false};
    if (!table) {
        // Filled by the effects' materials, which are not built yet.
        if (!toldAbsent.exchange(true))
            Common::Io::Printer::GetInstance()->Print(4, "[DrawUnit] effect render-state tables: absent");
    } else if (bytes[2] < count)
        state.renderState = table + std::size_t(bytes[2]) * BaseUpdatableEffect::kRenderStateEntrySize;
    else
        reportOnce(kReportedRenderState, 2, "[DrawUnit] render-state entry %u outside the table of %u (%s)",
                   unsigned(bytes[2]), unsigned(count), effect ? effect->GetDataName() : "");
    if (bytes[5] == 0)
        state.renderFlags |= EffectDrawState::kRenderFlag;
    else
        state.renderFlags &= ~EffectDrawState::kRenderFlag;
    for (auto* entry = unit->GetControlList(2).Head(); entry; entry = entry->next) {
        Control::ControlNode* node = entry->owner;
        if (!node->GetModule() || !node->GetWork()) continue;
        if (auto draw = node->GetModule()->handlers.draw) draw(node->GetWork(), tag);
        static_cast<Control::WorkHeader*>(node->GetWork())->flags &= std::uint8_t(~0x2);
    }
    if (camera) {
        // The world's main camera again.
        drawCamera = saved;
        drawCamera.dirty = 0xFFFFFFFFu;
        if (context) {
            Dw::RenderInterface::renderSetTransform(1, context->view);
            Dw::RenderInterface::renderSetTransform(2, context->projection);
        }
    }
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Node
