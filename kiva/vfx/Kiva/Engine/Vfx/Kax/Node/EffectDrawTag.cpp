#include <Kiva/Engine/Vfx/Kax/Node/EffectDrawTag.h>

#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/Util/Utility.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Vfx/Common/Camera/Camera.h>
#include <Kiva/Engine/Vfx/Common/Camera/DrawCamera.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlModule.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlNode.h>
#include <Kiva/Engine/Vfx/Kax/Debug/PerformanceLog.h>
#include <Kiva/Engine/Vfx/Kax/Debug/StateManager.h>
#include <Kiva/Engine/Vfx/Kax/Draw/EffectDrawable.h>
#include <Kiva/Engine/Vfx/Kax/Draw/ScreenManager.h>
#include <Kiva/Engine/Vfx/Kax/Effect/BaseUpdatableEffect.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitNode.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Material/DataTableMap.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/RenderState/RenderStateCache.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Shader/ShaderEnvironment.h>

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

namespace {

// A unit starts drawing untinted: the parameter table's control colour at 1 (the controls that
// tint set their own in their draw).
void ApplyUnitShaderParameter() {
    namespace Mat = VfxResourceModel::Material;
    const Mat::DataTableMap* table = Mat::GetMaterialParameterTable();
    const std::uint8_t slot = Mat::GetCachedParameterSlots().controlColor;
    if (!table || slot == 255) return;
    float* value = table->GetValue(slot);
    for (int i = 0; i < 4; ++i) value[i] = 1.0f;
}

// The context camera the effect's camera index names (1 and 2: cameras 0 and 1 of the current
// screen, the dummy screen when none is current); null for 0 and for a camera that is not there.
IVfxObject::ICamera* NumberedCamera(const BaseUpdatableEffect* effect) {
    const std::uint8_t index = effect ? effect->GetCameraIndex() : 0;
    if (index == 0 || !effect->GetContext()) return nullptr;
    Draw::ScreenManager* screens = effect->GetContext()->GetScreenManager();
    if (!screens) return nullptr;
    Draw::ScreenItem* item = screens->GetCurrentScreenItem();
    if (!item) item = screens->GetDummyScreenItem();
    return item ? item->GetCamera(index - 1u) : nullptr;
}

}  // namespace

void DrawUnit(Dw::Renderer::DrawContext* context, Unit::UnitNode* unit, const IVfxObject::DrawSettings* settings,
              Dw::Renderer::DrawTag* tag, std::uint8_t* reported) {
    static const IVfxObject::DrawSettings kNone{};
    const std::uint8_t* bytes = (settings ? settings : &kNone)->bytes;
    BaseUpdatableEffect* effect = unit->GetEffect();
    EffectDrawState& state = GetEffectDrawState();
    // Other drawing between the units (the GUI, the world's tags) changes the device behind the
    // effects' state cache: it starts every unit forgetting what it passed on.
    VfxResourceModel::RenderStateCache::GetInstance().Invalidate(false);
    state.currentTag = tag;
    if (context) context->currentTag = tag;
    const bool parameterSetUp = !context || context->mode != 2;
    if (parameterSetUp) ApplyUnitShaderParameter();
    state.context = effect ? effect->GetContext() : nullptr;
    auto reportOnce = [&](std::uint8_t bit, auto&&... args) {
        if (reported && (*reported & bit)) return;
        if (reported) *reported |= bit;
        Common::Io::Printer::GetInstance()->Print(args...);
    };
    // Screen space draws through the effect's 2-D camera with an identity view; world space
    // through the context camera the effect numbers, else with the view in place.
    IVfxObject::ICamera* camera = nullptr;
    if (bytes[3]) {
        camera = effect ? effect->Get2DCamera() : nullptr;
        if (!camera) {
            reportOnce(kReportedNoCamera, 2, "[DrawUnit] screen-space unit without a 2-D camera: not drawn (%s)",
                       effect ? effect->GetDataName() : "");
            return;
        }
    } else if (effect && effect->GetCameraIndex() != 0) {
        camera = NumberedCamera(effect);
        if (!camera)
            reportOnce(kReportedNoCamera, 2, "[DrawUnit] the effect's camera %u is not in its context: drawn with the view in place (%s)",
                       unsigned(effect->GetCameraIndex()), effect->GetDataName());
    }
    Common::Camera::DrawCamera& drawCamera = Common::Camera::CurrentDrawCamera();
    const Common::Camera::DrawCamera saved = drawCamera;
    if (camera) {
        if (camera->IsDirty()) camera->Update();
        Common::Camera::SetDrawCameraMatrices(drawCamera, *camera->GetViewMatrix(), *camera->GetProjectionMatrix());
        if (context) {
            if (bytes[3]) {
                Math::Matrix44 identity;
                identity.setIdentity();
                Dw::RenderInterface::renderSetTransform(0, identity);
            }
            Dw::RenderInterface::renderSetTransform(1, *camera->GetViewMatrix());
            Dw::RenderInterface::renderSetTransform(2, *camera->GetProjectionMatrix());
        }
    }
    std::uint32_t count = 0;
    const std::uint8_t* table = effect ? effect->GetRenderStateTable(&count) : nullptr;
    static std::atomic<bool> toldAbsent{false};
    if (!table) {
        // Nothing fills one yet: the effect data carries no such table and the materials'
        // render-state bytes have no 28-byte entry form; no control reads the entry either.
        if (!toldAbsent.exchange(true))
            Common::Io::Printer::GetInstance()->Print(4, "[DrawUnit] effect render-state tables: absent");
    } else if (bytes[2] < count)
        state.renderState = table + std::size_t(bytes[2]) * BaseUpdatableEffect::kRenderStateEntrySize;
    else
        reportOnce(kReportedRenderState, 2, "[DrawUnit] render-state entry %u outside the table of %u (%s)",
                   unsigned(bytes[2]), unsigned(count), effect ? effect->GetDataName() : "");
    // The one shared word: the materials' depth test reads it.
    std::uint8_t& drawFlags = VfxResourceModel::EffectDrawFlags();
    if (bytes[5] == 0)
        drawFlags = std::uint8_t(drawFlags | VfxResourceModel::kDrawFlagNoDepthTest);
    else
        drawFlags = std::uint8_t(drawFlags & ~VfxResourceModel::kDrawFlagNoDepthTest);
    for (auto* entry = unit->GetControlList(2).Head(); entry; entry = entry->next) {
        Control::ControlNode* node = entry->owner;
        if (!node->GetModule() || !node->GetWork()) continue;
        if (auto draw = node->GetModule()->handlers.draw) draw(node->GetWork(), tag);
        static_cast<Control::WorkHeader*>(node->GetWork())->flags &= std::uint8_t(~0x2);
    }
    // The debug tools' switch 1: a white box round every drawn unit, untinted.
    const Debug::PerformanceLog* log = Debug::PerformanceLog::Find();
    if (log && log->switches[1] == 1) {
        if (parameterSetUp) ApplyUnitShaderParameter();
        if (Dw::RenderInterface::Util::Utility* utility = Dw::RenderInterface::Util::Utility::Get()) {
            static const float kWhite[4] = {1, 1, 1, 1};
            utility->DrawBox(unit->bounds.box.min, unit->bounds.box.max, &unit->bounds.matrix, kWhite, false);
        }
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
