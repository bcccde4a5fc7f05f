/*
 * Collects an effect's units into one drawable and carries it through a frame. UpdateDrawable
 * opens the frame by clearing the finished bit and refreshing visibility and bounds, QueueDraw
 * files the tag, and FinishFrame closes the frame once no queued draw data is in use. After that,
 * queueing is refused until the next UpdateDrawable. Those three share the flag byte under one
 * lock. ReleaseDrawable ends the object's life, and the destructor stops the program if it was
 * skipped.
 */
#include <Kiva/Engine/Vfx/Kax/Draw/EffectDrawable.h>

#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/DrawManager.h>
#include <Kiva/Engine/Dw/Renderer/DrawTagQueue.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlModule.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlNode.h>
#include <Kiva/Engine/Vfx/Kax/Effect/BaseUpdatableEffect.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitNode.h>

namespace Varn::Kiva::Engine::Vfx::Kax::Draw {
namespace {

// Bits of a unit's flag word. FinishFrame sets the first; the other two are only read here, to
// work out the drawable's renderer flags.
constexpr std::uint16_t kUnitDrawn = 0x8, kUnitTranslucent = 0x1000, kUnitSortClass = 0x2000;
constexpr std::uint32_t kStateHiddenDraw = 1u << 28;
constexpr std::uint32_t kLinkCategory = 98;

// A control's draw data is in use while bit 1 of its work's flags is set.
bool AnyDrawDataInUse(const Unit::UnitNode* unit) {
    for (std::uint32_t i = 0; i < unit->GetControlCount(); ++i) {
        const Control::ControlNode* node = unit->GetControlNode(i);
        if (!node || !node->GetWork()) continue;
        // The work is read as a WorkHeader whatever the control is, so a control's work has to
        // begin with that header.
        if (static_cast<const Control::WorkHeader*>(node->GetWork())->flags & 0x2) return true;
    }
    return false;
}

}  // namespace

EffectSortKey MakeEffectSortKey(std::uint8_t sortClass, std::uint8_t layer, std::uint16_t order,
                                std::uint8_t drawLayerValue) {
    if (sortClass > 3) Common::Io::StopProgram("[EffectSortKey] sort class out of range");
    if (sortClass >= 2 && layer == 0xCC) Common::Io::StopProgram("[EffectSortKey] layer 0xCC is reserved");
    if (sortClass == 3 && order == 0xCCCC) Common::Io::StopProgram("[EffectSortKey] order 0xCCCC is reserved");
    const std::uint32_t high = std::uint32_t(sortClass) << 24;
    // Class 2, layer 5, order 0x10 gives 0x02050010. Class 1 with the same order gives 0x01CC0010,
    // its layer being ignored. Because the class sits in the top byte, it outweighs layer and
    // order in any comparison of the words.
    const std::uint32_t word = sortClass >= 2 ? high | (std::uint32_t(layer) << 16) | order : high | 0xCC0000u | order;
    return EffectSortKey{{word, drawLayerValue}};
}

// One mutex serves all drawables, created on the first call. It is not recursive, so code that
// holds it must not call QueueDraw, UpdateDrawable or FinishFrame.
std::mutex& DrawLock() {
    static std::mutex lock;
    return lock;
}

BaseDrawableObject::BaseDrawableObject(const IVfxObject::DrawSettings* settings) : IDrawableObject(settings) {}

EffectDrawableObject::EffectDrawableObject(BaseUpdatableEffect* effect, const IVfxObject::DrawSettings* settings,
                                           std::uint8_t sortClass, std::uint8_t layer, std::uint16_t order)
    : BaseDrawableObject(settings),
      tag_(this),
      sortKey_(MakeEffectSortKey(sortClass, layer, order, settings ? settings->bytes[0] : 0)),
      effect_(effect),
      layer_(layer),
      order_(order),
      sortClass_(sortClass) {
    if (sortClass == 3) state_ |= kFixedOrder;
    if (effect && effect->HasSortClassFlag()) drawableFlags |= kSortClassSet;
    rendererFlags = RendererFlag::kBoundsValid;
    matrix.setIdentity();
    if (effect) camera = effect->GetTag();
}

EffectDrawableObject::~EffectDrawableObject() {
    // ReleaseDrawable sets the bit before either of its ways to deletion, so a plain delete from
    // elsewhere ends here.
    if (!(state_ & kReleased)) Common::Io::StopProgram("[EffectDrawableObject] destroyed without ReleaseDrawable");
    while (UnitLink* link = units_) {
        units_ = link->next;
        Common::Memory::Free(link);
    }
}

void EffectDrawableObject::AddUnit(Unit::UnitNode* unit, std::uint8_t priority) {
    // Tested before anything changes: the 32766th unit is still accepted, the next one is not.
    if (unitCount_ + 1 > kMaxUnits) Common::Io::StopProgram("limit over");
    void* block = Common::Memory::Malloc(sizeof(UnitLink), kLinkCategory, 16,
                                         "Varn::Kiva::Engine::Vfx::Kax::Draw::EffectDrawableObject::AddUnit");
    if (!block) Common::Io::StopProgram("[EffectDrawableObject] unit link allocation failed");
    ++unitCount_;
    // Walks the links by address, so inserting at the head needs no special case. Equal priorities
    // are passed over, which keeps them in order of arrival: adding priority 3 to 1, 3, 5 puts it
    // after the existing 3.
    UnitLink** at = &units_;
    while (*at && (*at)->priority <= priority) at = &(*at)->next;
    *at = new (block) UnitLink{unit, priority, *at};
    RefreshTranslucent();
    RefreshSortClass();
}

// Takes out only the first link to the unit; a unit added twice stays once. A unit that is not in
// a non-empty list changes neither the list nor the count.
void EffectDrawableObject::RemoveUnit(Unit::UnitNode* unit) {
    if (unitCount_ == 0) Common::Io::StopProgram("limit under.");
    for (UnitLink** at = &units_; *at; at = &(*at)->next) {
        if ((*at)->unit != unit) continue;
        UnitLink* gone = *at;
        *at = gone->next;
        Common::Memory::Free(gone);
        --unitCount_;
        break;
    }
    RefreshTranslucent();
    RefreshSortClass();
}

Unit::UnitNode* EffectDrawableObject::GetUnit(std::int32_t index) const {
    const UnitLink* link = units_;
    for (std::int32_t i = 0; link && i < index; ++i) link = link->next;
    // A negative index skips the loop and leaves link at the head, so the sign has to be tested
    // here as well.
    return index >= 0 && link ? link->unit : nullptr;
}

bool EffectDrawableObject::HasUnit(const Unit::UnitNode* unit) const {
    for (const UnitLink* l = units_; l; l = l->next)
        if (l->unit == unit) return true;
    return false;
}

// Worked out afresh from the whole list, since after a removal another unit may still need the
// flags. An empty list clears them.
void EffectDrawableObject::RefreshTranslucent() {
    bool translucent = false;
    for (const UnitLink* l = units_; l; l = l->next) translucent = translucent || (l->unit->GetFlags() & kUnitTranslucent);
    if (translucent)
        rendererFlags |= RendererFlag::kTranslucent | RendererFlag::kTranslucentPass;
    else
        rendererFlags &= ~(RendererFlag::kTranslucent | RendererFlag::kTranslucentPass);
}

void EffectDrawableObject::RefreshSortClass() {
    // The effect's own flag counts too, so the class can stay set with no units at all.
    bool sorted = effect_ && effect_->HasSortClassFlag();
    for (const UnitLink* l = units_; l; l = l->next) sorted = sorted || (l->unit->GetFlags() & kUnitSortClass);
    if (sorted) {
        drawableFlags |= kSortClassSet;
        rendererFlags |= RendererFlag::kSortClass;
    } else {
        drawableFlags &= std::uint8_t(~kSortClassSet);
        rendererFlags &= ~RendererFlag::kSortClass;
    }
}

void EffectDrawableObject::UpdateDrawable() {
    {
        // Held only for the flag, because QueueDraw and FinishFrame change the same byte. The rest
        // of the update runs without the lock.
        std::lock_guard<std::mutex> lock(DrawLock());
        drawableFlags &= std::uint8_t(~kFinished);
    }
    const bool visible = effect_ && effect_->IsVisible() && !(effect_->state & (kStateCulled | kStateHiddenDraw));
    // While visibility is forced, kVisible keeps whatever value it has. visible_ still follows the
    // effect, so IsVisible and the renderer's flag can differ.
    if (!(rendererFlags & RendererFlag::kVisibilityForced)) {
        if (visible)
            rendererFlags |= RendererFlag::kVisible;
        else
            rendererFlags &= ~RendererFlag::kVisible;
    }
    visible_ = visible;
    // A hidden drawable keeps its last bounds, camera and sort position.
    if (!visible) return;
    Math::Aabb box{};
    bool first = true;
    for (const UnitLink* l = units_; l; l = l->next) {
        Math::Aabb placed;
        Dw::Renderer::TransformAabb(l->unit->bounds.box, placed, l->unit->bounds.matrix);
        // The first box replaces the zero box instead of being merged with it, which would pull
        // the origin into the bounds: boxes spanning 5 to 6 and 8 to 9 give 5 to 9, not 0 to 9.
        if (first) {
            box = placed;
            first = false;
        } else {
            box.merge(box, placed);
        }
    }
    bounds = box;
    // The renderer's box trees cull by the node's box under its (identity) matrix.
    localBox = box;
    flags |= Dw::Renderer::CullingObject::kMoved;
    if (effect_->state & kStateCulled) return;
    rendererFlags |= RendererFlag::kBoundsValid;
    camera = effect_->GetTag();
    sortPosition = GetSortPosition();
}

Math::Vector EffectDrawableObject::GetSortPosition() const {
    return effect_ ? effect_->GetResultMatrix()[3] : Math::Vector(0, 0, 0, 1);
}

void EffectDrawableObject::QueueDraw(Dw::Renderer::DrawTagQueue* queue) {
    Math::Matrix44 view;
    view.setIdentity();
    // Outside a draw context the sort key is worked out with an identity view.
    if (const Dw::Renderer::DrawContext* context = Dw::Renderer::GetDrawContext()) view = context->view;
    QueueDraw(queue, view);
}

void EffectDrawableObject::QueueDraw(Dw::Renderer::DrawTagQueue* queue, const Math::Matrix44& view) {
    std::lock_guard<std::mutex> lock(DrawLock());
    // Tested under the lock, so a tag cannot be filed once FinishFrame has closed the frame.
    if (drawableFlags & kFinished) return;
    drawableFlags |= kQueued;
    tag_.UpdateSortKey(view);
    Dw::Renderer::DrawContext::AddTag(queue, &tag_);
}

// Takes no lock itself, because FinishFrame calls it with the lock already held and a second lock
// on the same thread would hang.
bool EffectDrawableObject::IsDrawPending() {
    if (!(drawableFlags & kQueued)) return false;
    for (const UnitLink* l = units_; l; l = l->next)
        if (AnyDrawDataInUse(l->unit)) return true;
    drawableFlags &= std::uint8_t(~kQueued);
    return false;
}

bool EffectDrawableObject::FinishFrame() {
    std::lock_guard<std::mutex> lock(DrawLock());
    if (IsDrawPending()) return false;
    // The units are tested again because a drawable that was not queued gets past IsDrawPending
    // without a look at them. A unit still in use then goes without the drawn flag.
    for (UnitLink* l = units_; l; l = l->next)
        if (!AnyDrawDataInUse(l->unit)) l->unit->SetFlags(kUnitDrawn);
    drawableFlags |= kFinished;
    return true;
}

void EffectDrawableObject::RegisterCulling() {
    if (cullingNode_) Common::Io::StopProgram("[EffectDrawableObject] culling registered twice");
    cullingNode_ = this;
    // The node is the drawable itself, so this reference keeps it alive until ReleaseDrawable
    // drops it.
    AddRef();
    // Set before listing, so that the manager receives the object with its layer in place.
    layerIndex = settings_ ? settings_->bytes[1] : 0;
    SetCullingListed(true);
}

// The world's culling list is the renderer's draw layers (none without a draw manager).
void EffectDrawableObject::SetCullingListed(bool on) {
    Dw::Renderer::DrawManager* manager = Dw::Renderer::GetDrawManager();
    // The state bit makes repeated calls harmless. It is kept even when there is no manager to
    // tell.
    if (on && !(state_ & kCullingListed)) {
        state_ |= kCullingListed;
        if (manager) manager->AddCullingObject(this);
    } else if (!on && (state_ & kCullingListed)) {
        state_ &= std::uint8_t(~kCullingListed);
        if (manager) manager->RemoveCullingObject(this);
    }
}

void EffectDrawableObject::ReleaseDrawable() {
    state_ |= kReleased;
    if (!cullingNode_) {
        delete this;
        return;
    }
    // Leaves the list while the object still exists; Release may delete it, so no member may be
    // touched afterwards.
    if (state_ & kCullingListed) SetCullingListed(false);
    cullingNode_ = nullptr;
    Release();  // the last reference deletes it
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Draw
