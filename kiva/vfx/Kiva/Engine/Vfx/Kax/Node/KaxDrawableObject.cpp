/*
 * Draws one unit through a tag of its own. UpdateDrawable copies the unit's bounds and chooses
 * sortPosition, QueueDraw turns that position into the tag's key and files the tag, and the tag's
 * draw hands the unit to DrawUnit. DrawUnit clears the in-use bit of the works it draws, and
 * FinishFrame reads those bits to tell whether the unit is done. UpdateDrawable has to run before
 * QueueDraw, or the key is made from the previous position.
 */
#include <Kiva/Engine/Vfx/Kax/Node/KaxDrawableObject.h>

#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/DrawTagQueue.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlNode.h>
#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>
#include <Kiva/Engine/Vfx/Kax/Debug/StateManager.h>
#include <Kiva/Engine/Vfx/Kax/Effect/BaseUpdatableEffect.h>
#include <Kiva/Engine/Vfx/Kax/Node/EffectDrawTag.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitNode.h>

#include <cmath>

namespace Varn::Kiva::Engine::Vfx::Kax::Node {

namespace {

constexpr std::uint16_t kUnitDrawn = 0x8, kUnitToDraw = 0x800, kUnitTranslucent = 0x1000, kUnitSortClass = 0x2000;
constexpr std::uint32_t kStateHiddenDraw = 1u << 28;

// Gives z / |w|: a view z of 6 with w -2 gives 3, keeping the sign of z. A w of 0 returns z
// undivided.
float ViewDepth(const Math::Matrix44& view, const Math::Vector& p) {
    Math::Vector v;
    view.transformVector(v, Math::Vector(p.x, p.y, p.z, 1.0f));
    const float w = std::fabs(v.w);
    return w != 0.0f ? v.z / w : v.z;
}

// One work with bit 0x2 set is enough. A unit without controls, or whose controls have no work,
// counts as not in use.
bool InUse(const Unit::UnitNode* unit) {
    for (std::uint32_t i = 0; i < unit->GetControlCount(); ++i) {
        const Control::ControlNode* node = unit->GetControlNode(i);
        if (node && node->GetWork() && (static_cast<const Control::WorkHeader*>(node->GetWork())->flags & 0x2))
            return true;
    }
    return false;
}

// The tag keeps this pointer, so the instance must outlive the drawable.
const IVfxObject::DrawSettings* SettingsOf(const Unit::UnitNode* unit) {
    return unit->GetInstance() ? &unit->GetInstance()->GetDrawSettings() : nullptr;
}

}  // namespace

KaxDrawTag::KaxDrawTag(KaxDrawableObject* drawable, const IVfxObject::DrawSettings* settings,
                       std::uint16_t fixedOrder, std::uint16_t layer, std::uint8_t flags)
    : drawable_(drawable), settings_(settings), fixedOrder_(fixedOrder), layer_(layer), flags_(flags) {
    kind = kTranslucent;
    sortKey = -1;
    depth = 0.0f;
    // Placeholder in the base's field; the constructor's layer waits in layer_ until UpdateSortKey
    // copies it over.
    layer = -1;
    enabled = 1;
}

void KaxDrawTag::UpdateSortKey(const Math::Matrix44& view) {
    static const IVfxObject::DrawSettings kNone{};
    const std::uint8_t* bytes = (settings_ ? settings_ : &kNone)->bytes;
    layer = layer_;
    const Math::Vector p = drawable_->sortPosition;
    // Byte 6 outranks a clear byte 4 but not the flag. With the flag clear, bytes 6 and 4 at 0 and
    // order 12 give key 12 at the largest depth; byte 6 at 1 goes on to the view depth.
    if ((flags_ & kFixedOrder) || (!bytes[6] && !bytes[4])) {
        sortKey = fixedOrder_;
        depth = kFixedOrderDepth;
        return;
    }
    sortKey = -1;
    // Screen-space units are drawn with the effect's 2-D camera, so the view plays no part: a
    // position z of 2 and an effect z of 0.5 give depth 2.5.
    if (!bytes[6] && bytes[3]) {
        const BaseUpdatableEffect* effect = drawable_->GetUnit()->GetEffect();
        depth = p.z + (effect ? effect->Get2DPosition().z : 0.0f);
        return;
    }
    depth = ViewDepth(view, p);
}

void KaxDrawTag::DrawTagged() {
    Debug::DrawTimer timer;
    DrawUnit(Dw::Renderer::GetDrawContext(), drawable_->GetUnit(), settings_, this, &reported);
}

Math::Vector KaxDrawTag::GetCenter() const { return drawable_->sortPosition; }

// The tag receives this while the drawable is still being built, which works because its
// constructor only stores the pointer. A unit without an instance gets order 0, layer 0 and no
// fixed-order flag.
KaxDrawableObject::KaxDrawableObject(Unit::UnitNode* unit)
    : BaseDrawableObject(SettingsOf(unit)),
      unit_(unit),
      tag_(this, SettingsOf(unit), unit->GetInstance() ? unit->GetInstance()->GetDrawOrder() : 0,
           unit->GetInstance() ? unit->GetInstance()->Record().drawLayer : 0,
           unit->GetInstance() && unit->GetInstance()->IsFixedOrder() ? KaxDrawTag::kFixedOrder : 0) {
    matrix.setIdentity();
    bounds = Math::Aabb{};
    RefreshTranslucent((unit->GetFlags() & kUnitTranslucent) != 0);
    RefreshSortClass((unit->GetFlags() & kUnitSortClass) != 0);
}

void KaxDrawableObject::RefreshTranslucent(bool on) {
    if (on)
        rendererFlags |= Draw::RendererFlag::kTranslucent | Draw::RendererFlag::kTranslucentPass;
    else
        rendererFlags &= ~(Draw::RendererFlag::kTranslucent | Draw::RendererFlag::kTranslucentPass);
}

// As the effect drawables: the unit's flag or the effect's sets both bits.
void KaxDrawableObject::RefreshSortClass(bool on) {
    // Passing false does not clear the bits while the effect's own flag is set.
    const BaseUpdatableEffect* effect = unit_->GetEffect();
    if (on || (effect && effect->HasSortClassFlag())) {
        drawableFlags |= kSortClassSet;
        rendererFlags |= Draw::RendererFlag::kSortClass;
    } else {
        drawableFlags &= std::uint8_t(~kSortClassSet);
        rendererFlags &= ~Draw::RendererFlag::kSortClass;
    }
}

void KaxDrawableObject::UpdateDrawable() {
    BaseUpdatableEffect* effect = unit_->GetEffect();
    const bool visible = effect && effect->IsVisible() && !(effect->state & (kStateCulled | kStateHiddenDraw)) &&
                         (unit_->GetFlags() & kUnitToDraw);
    // Forced visibility leaves the renderer's bit alone, but visible_ still records the computed
    // answer, so the two can differ.
    if (!(rendererFlags & Draw::RendererFlag::kVisibilityForced)) {
        if (visible)
            rendererFlags |= Draw::RendererFlag::kVisible;
        else
            rendererFlags &= ~Draw::RendererFlag::kVisible;
    }
    visible_ = visible;
    // A missing effect makes visible false, so this return also guards the uses of effect below.
    // Matrix, bounds and sort position keep their last values.
    if (!visible || (effect->state & kStateCulled)) return;
    matrix = unit_->bounds.matrix;
    Dw::Renderer::TransformAabb(unit_->bounds.box, bounds, unit_->bounds.matrix);
    // The renderer's box trees cull by the node's box under its matrix.
    localBox = unit_->bounds.box;
    flags |= Dw::Renderer::CullingObject::kMoved;
    rendererFlags |= Draw::RendererFlag::kBoundsValid;
    camera = static_cast<std::uint32_t>(effect->GetTag());
    const std::uint8_t* bytes = settings_ ? settings_->bytes : nullptr;
    // Byte 6 takes the effect's position, byte 4 without byte 3 the centre of the world box (x
    // from 2 to 6 gives 4). Otherwise sortPosition stays as it was.
    if (bytes && bytes[6])
        sortPosition = effect->GetResultMatrix()[3];
    else if (bytes && bytes[4] && !bytes[3])
        sortPosition = Math::Vector((bounds.min.x + bounds.max.x) * 0.5f, (bounds.min.y + bounds.max.y) * 0.5f,
                                    (bounds.min.z + bounds.max.z) * 0.5f, 1.0f);
}

void KaxDrawableObject::QueueDraw(Dw::Renderer::DrawTagQueue* queue) {
    Math::Matrix44 view;
    view.setIdentity();
    // Without a draw context the identity view stays, and the depth is the position's own z.
    if (const Dw::Renderer::DrawContext* context = Dw::Renderer::GetDrawContext()) view = context->view;
    QueueDraw(queue, view);
}

// The key is set before the tag is filed, since the pass orders by it. The tag points back here,
// so the drawable must live until it has been drawn.
void KaxDrawableObject::QueueDraw(Dw::Renderer::DrawTagQueue* queue, const Math::Matrix44& view) {
    drawableFlags |= kQueued;
    tag_.UpdateSortKey(view);
    Dw::Renderer::DrawContext::AddTag(queue, &tag_);
}

// The unit's translation, not the sortPosition field that the tag's GetCenter returns.
Math::Vector KaxDrawableObject::GetSortPosition() const { return unit_->bounds.matrix[3]; }

// Clears the queued bit itself once no work is in use; a drawable that was not queued is never
// pending.
bool KaxDrawableObject::IsDrawPending() {
    if (!(drawableFlags & kQueued)) return false;
    if (InUse(unit_)) return true;
    drawableFlags &= std::uint8_t(~kQueued);
    return false;
}

bool KaxDrawableObject::FinishFrame() {
    std::lock_guard<std::mutex> lock(Draw::DrawLock());
    if (IsDrawPending()) return false;
    // Tested again because an unqueued drawable passes the check above even with works in use; it
    // then finishes without the unit being marked drawn.
    if (!InUse(unit_)) unit_->SetFlags(kUnitDrawn);
    drawableFlags |= kFinished;
    return true;
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Node
