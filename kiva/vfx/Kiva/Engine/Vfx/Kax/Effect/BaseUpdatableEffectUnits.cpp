// The effect's unit process lists and the calc dependencies between its units.
#include <Kiva/Engine/Dw/Renderer/DrawManager.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlCommands.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlModule.h>
#include <Kiva/Engine/Vfx/Kax/Data/Leaf.h>
#include <Kiva/Engine/Vfx/Kax/Data/Effect.h>
#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>
#include <Kiva/Engine/Vfx/Kax/Draw/EffectDrawable.h>
#include <Kiva/Engine/Vfx/Kax/Effect/BaseUpdatableEffect.h>
#include <Kiva/Engine/Vfx/Kax/Node/KaxDrawableObject.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitNode.h>

#include <cstring>

namespace Varn::Kiva::Engine::Vfx::Kax {

namespace {

using UnitTag = List::Tag<Unit::UnitNode>;

// True when the unit's data asks for second-kind graphs; such a unit joins list 4 along with list
// 3. The data pointer is read without a null check, so the unit must have unit data.
bool WantsAfterCalc(const Unit::UnitNode* unit) {
    return (unit->GetUnitData()->GetFlags() & Control::kModuleFlagSecondKindGraphs) != 0;
}

// Right after the nearest ancestor in the list, at the end when none is, at the front for a
// unit without a parent.
void PlaceUnderAncestor(BaseUpdatableEffect::UnitProcessList& list, std::uint32_t index, Unit::UnitNode* unit) {
    // Each unit has one tag per process list, so it can stand in several lists at once but just
    // once in each.
    UnitTag* tag = &unit->processTags[index];
    if (!unit->GetParent()) return list.PushFront(tag);
    // The walk may pass over ancestors that are not in this list. With A > B > C and just A
    // listed, C goes right after A, so an ancestor that is already listed still comes before its
    // descendants.
    for (Unit::UnitNode* ancestor = unit->GetParent(); ancestor; ancestor = ancestor->GetParent())
        if (ancestor->processTags[index].IsListed()) return list.InsertAfter(&ancestor->processTags[index], tag);
    list.PushBack(tag);
}

}  // namespace

// Puts a unit into one of the process lists. List 3 is the stepping list and also links the unit
// to its parent as a calc dependent; list 7 queues work for PreDraw_; the others just place the
// unit by ancestry.
void BaseUpdatableEffect::AddUnitProcess(std::uint32_t index, Unit::UnitNode* unit) {
    // Lists 4 and 5 cannot be asked for directly. List 4 is filled below as a side effect of
    // joining list 3. The code after these checks relies on StopProgram not returning.
    if (index >= kUnitProcessLists || index == 4 || index == 5) Common::Io::StopProgram("error.");
    UnitProcessList& list = unitProcess_[index];
    if (index == 7) {
        // The effect enters the context's pre-draw list once, however many of its units queue up
        // in list 7.
        if (context_ && !context_->IsInList(kListPreDrawRequest, this)) context_->InsertIntoList(kListPreDrawRequest, this);
        list.PushFront(&unit->processTags[7]);
        return;
    }
    if (index != 3) return PlaceUnderAncestor(list, index, unit);

    Unit::UnitNode* parent = unit->GetParent();
    // The root unit may not join list 3: it has no parent to depend on, and Effect::UpdateTime_
    // advances it separately.
    if (!parent) Common::Io::StopProgram("BaseUpdatableEffect::AddUnitProcess() add root.");
    // Tested before the increment, so a parent can hold 65535 dependents and the next one stops
    // the program instead of wrapping the count to zero.
    if (parent->dependentCount_ == 0xFFFF) Common::Io::StopProgram("over");
    unit->calcParent_ = parent;
    // Both flags start out equal because the calc parent is the tree parent here.
    // RemoveUnitProcess may later hand the unit to the root, and then it clears kCalcParentNotRoot
    // alone.
    if (parent->GetParent()) unit->flags_ |= Unit::UnitNode::kTreeParentNotRoot | Unit::UnitNode::kCalcParentNotRoot;
    parent->dependents_.PushBack(&unit->dependentTag);
    ++parent->dependentCount_;
    AddCalcUnitCount();
    // Parents step before the units that depend on them.
    if (!parent->GetParent())
        list.PushFront(&unit->processTags[3]);
    else if (parent->processTags[3].IsListed())
        list.InsertAfter(&parent->processTags[3], &unit->processTags[3]);
    else
        list.PushBack(&unit->processTags[3]);
    // Membership of list 4 follows list 3: RemoveUnitProcess takes the unit out of both when it is
    // called with index 3.
    if (WantsAfterCalc(unit)) PlaceUnderAncestor(unitProcess_[4], 4, unit);
}

// Takes a unit out of a process list. For index 3 it first unhooks the unit from its calc parent
// and passes its dependents on, so that no unit keeps a calcParent_ pointing at one that has left.
void BaseUpdatableEffect::RemoveUnitProcess(std::uint32_t index, Unit::UnitNode* unit) {
    if (index >= kUnitProcessLists) Common::Io::StopProgram("error.");
    if (index == 3) {
        Unit::UnitNode* calcParent = unit->calcParent_;
        if (calcParent) {
            bool found = false;
            // The parent's list is searched before the removal because taking a tag out of a list
            // that does not hold it would damage the links and the count.
            for (UnitTag* tag = calcParent->dependents_.Head(); tag && !found; tag = tag->next)
                found = tag == &unit->dependentTag;
            if (!found) Common::Io::StopProgram("remove depended calc list error.");
            calcParent->dependents_.Remove(&unit->dependentTag);
            --calcParent->dependentCount_;
        }
        // The dependents now wait for the unit this one waited for; a unit without one hands
        // them to the root unit.
        Unit::UnitNode* heir = calcParent ? calcParent : GetRootUnit();
        // When the root itself is removed it cannot inherit from itself. Its dependents are then
        // popped and left with a null calcParent_ and no list.
        if (heir == unit) heir = nullptr;
        // A dependent has a single dependentTag, so it must be popped from this list before it is
        // pushed to the heir's. If B waits for A and C waits for B, removing B leaves C waiting
        // for A; C's place in list 3 does not change.
        while (UnitTag* tag = unit->dependents_.PopFront()) {
            Unit::UnitNode* dependent = tag->owner;
            --unit->dependentCount_;
            dependent->calcParent_ = heir;
            if (!heir) continue;
            if (heir->dependentCount_ == 0xFFFF) Common::Io::StopProgram("over");
            heir->dependents_.PushBack(tag);
            ++heir->dependentCount_;
            if (!heir->GetParent()) dependent->flags_ &= static_cast<std::uint16_t>(~Unit::UnitNode::kCalcParentNotRoot);
        }
        unit->calcParent_ = nullptr;
        RemoveCalcUnitCount();
        if (unit->processTags[4].IsListed()) unitProcess_[4].Remove(&unit->processTags[4]);
    }
    // For lists other than 3, removing a unit that is not listed does nothing.
    if (unit->processTags[index].IsListed()) unitProcess_[index].Remove(&unit->processTags[index]);
}

// Keeps drawTagUnits_ sorted by rising draw order. The comparison is strict, so equal orders stay
// in the order of insertion: with 1, 3, 3 listed, a new 3 goes last and a new 2 goes before the
// first 3.
void BaseUpdatableEffect::InsertDrawTagUnit(Unit::UnitNode* unit) {
    for (List::BothTag<Unit::UnitNode>* tag = drawTagUnits_.Head(); tag; tag = tag->next)
        if (tag->owner->GetDrawOrder() > unit->GetDrawOrder()) return drawTagUnits_.InsertBefore(tag, &unit->drawTag);
    drawTagUnits_.PushBack(&unit->drawTag);
}

void BaseUpdatableEffect::RemoveDrawTagUnit(Unit::UnitNode* unit) {
    if (unit->drawTag.IsListed()) drawTagUnits_.Remove(&unit->drawTag);
}

// Bit 0 of a draw state means drawing is off, so enabling clears it. The other bits of both
// entries are kept, and an effect that is no longer alive is left as it is.
void BaseUpdatableEffect::SetDrawEnabled(bool on) {
    if (!IsAlive()) return;
    for (std::uint32_t i = 0; i < 2; ++i)
        drawState[i] = static_cast<std::uint8_t>(on ? drawState[i] & ~1u : drawState[i] | 1u);
}

void BaseUpdatableEffect::BroadcastEvent(std::uint32_t type) {
    if (root_) Control::BroadcastEffectEvent(root_, type);
}

const char* BaseUpdatableEffect::GetSecondaryName(std::uint32_t index) const {
    const Data::IdInfo* info = leaf_ ? leaf_->GetSecondaryIdInfo(index) : nullptr;
    return info ? info->name : nullptr;
}

namespace {

// Depth first from unit: calls visit(unit) until it answers true; true when one did.
template <class Visit>
bool WalkUnits(const Unit::UnitNode* unit, Visit& visit) {
    if (!unit) return false;
    if (visit(unit)) return true;
    for (const Unit::UnitNode::Tag* child = unit->GetChildren().Head(); child; child = child->next)
        if (WalkUnits(child->owner, visit)) return true;
    return false;
}

}  // namespace

std::uint32_t BaseUpdatableEffect::CountUnits() const {
    std::uint32_t count = 0;
    auto visit = [&count](const Unit::UnitNode*) { return ++count, false; };
    WalkUnits(root_, visit);
    return count;
}

// Units are numbered depth first from the root at 0: a root with children A and C, where A has
// child B, gives A 1, B 2 and C 3. An index past the last unit gives null. The number shifts when
// units are added or removed, so don't store it.
Unit::UnitNode* BaseUpdatableEffect::GetUnitAt(std::uint32_t index) const {
    const Unit::UnitNode* found = nullptr;
    std::uint32_t n = 0;
    auto visit = [&](const Unit::UnitNode* unit) { return n++ == index ? (found = unit, true) : false; };
    WalkUnits(root_, visit);
    return const_cast<Unit::UnitNode*>(found);
}

// The inverse of GetUnitAt, with the same numbering. A null unit or one outside this tree gives
// -1.
std::int32_t BaseUpdatableEffect::GetUnitIndex(const Unit::UnitNode* unit) const {
    std::int32_t n = 0;
    auto visit = [&](const Unit::UnitNode* u) { return u == unit ? true : (++n, false); };
    return unit && WalkUnits(root_, visit) ? n : -1;
}

// The base effect object plus the data block of each unit. A block used by two units is counted
// twice, and the unit nodes and drawables are not included.
std::uint32_t BaseUpdatableEffect::GetMemorySize() const {
    std::uint32_t size = sizeof(BaseUpdatableEffect);
    auto visit = [&size](const Unit::UnitNode* unit) {
        if (const Data::UnitData* data = unit->GetUnitData()) size += data->GetBlockSize();
        return false;
    };
    WalkUnits(root_, visit);
    return size;
}

bool BaseUpdatableEffect::HasSortClassFlag() const { return data_ && data_->HasSortClassFlag(); }

bool BaseUpdatableEffect::IsServedByEffectDrawable_(const Unit::UnitNode* unit) const {
    const Data::UnitInstance* instance = unit ? unit->GetInstance() : nullptr;
    return instance && instance->Record().SharesEffectDrawable();
}

// Puts the unit into a drawable shared by units that draw alike, making one if none matches. The
// unit must have an instance, which IsServedByEffectDrawable_ checks. Returns 0 when the drawable
// cannot be allocated, otherwise 1.
std::int32_t BaseUpdatableEffect::AttachToEffectDrawable_(Unit::UnitNode* unit) {
    const Data::UnitInstance* instance = unit->GetInstance();
    const Data::UnitInstanceRecord& record = instance->Record();
    const IVfxObject::DrawSettings& settings = instance->GetDrawSettings();
    // The key takes in just the first draw-settings byte. The search therefore also compares all
    // the settings bytes, or units with different settings could end up in one drawable.
    const Draw::EffectSortKey key =
        Draw::MakeEffectSortKey(record.orderingType, record.drawLayer, instance->GetDrawOrder(), settings.bytes[0]);
    Draw::EffectDrawableObject* drawable = drawables_;
    for (; drawable; drawable = drawable->nextInEffect) {
        const Draw::EffectSortKey& k = drawable->GetSortKey();
        if (k.words[0] == key.words[0] && k.words[1] == key.words[1] &&
            std::memcmp(drawable->GetDrawSettings()->bytes, settings.bytes, sizeof settings.bytes) == 0)
            break;
    }
    if (!drawable) {
        drawable = new (::Varn::Kiva::Engine::Memory::MakeTag("Kiva.Vfx.Kax.EffectDrawable"))
            Draw::EffectDrawableObject(this, &settings, record.orderingType, record.drawLayer, instance->GetDrawOrder());
        if (!drawable) return 0;
        // Appending at the tail keeps the drawables in order of creation, which is the order the
        // draw object listings report.
        Draw::EffectDrawableObject** at = &drawables_;
        while (*at) at = &(*at)->nextInEffect;
        *at = drawable;
        drawable->RegisterCulling();
    }
    // The draw priority is not part of the match, so units with different priorities can share a
    // drawable; it is handed over with the unit.
    drawable->AddUnit(unit, record.drawPriority);
    return 1;
}

void BaseUpdatableEffect::DetachFromEffectDrawable_(Unit::UnitNode* unit) {
    // The loop holds the address of the link rather than the drawable, so unlinking the first one
    // needs no special case. It stops at the first drawable that has the unit.
    for (Draw::EffectDrawableObject** at = &drawables_; *at; at = &(*at)->nextInEffect) {
        Draw::EffectDrawableObject* drawable = *at;
        if (!drawable->HasUnit(unit)) continue;
        drawable->RemoveUnit(unit);
        if (drawable->GetUnitCount() == 0) {
            *at = drawable->nextInEffect;
            // The drawable is taken out of the chain before it is released, since its next pointer
            // must not be read afterwards.
            drawable->nextInEffect = nullptr;
            drawable->ReleaseDrawable();
        }
        return;
    }
}

std::int32_t BaseUpdatableEffect::CreateUnitDrawable_(Unit::UnitNode* unit) {
    auto* drawable = new (::Varn::Kiva::Engine::Memory::MakeTag("Kiva.Vfx.Kax.KaxDrawable")) Node::KaxDrawableObject(unit);
    if (!drawable) return 0;
    // The effect deletes it; the renderer's lists only borrow it.
    drawable->SetAutoDelete(false);
    const IVfxObject::DrawSettings* settings = drawable->GetDrawSettings();
    drawable->layerIndex = settings ? settings->bytes[1] : 0;
    unit->drawable = drawable;
    // The unit's drawable has to be set before this call, which reads it. RegisterUnitDrawable_
    // leaves the flag alone, so the caller sets it once registration succeeded.
    if (HasState(kStateDrawRegistered) && RegisterUnitDrawable_(unit, true))
        unit->SetFlags(Unit::UnitNode::kDrawRegistered);
    return 1;
}

void BaseUpdatableEffect::ReleaseUnitDrawable_(Unit::UnitNode* unit) {
    auto* drawable = static_cast<Node::KaxDrawableObject*>(unit->drawable);
    // The renderer's list borrows the drawable, so it must come out of there before the delete.
    if (drawable && (unit->GetFlags() & Unit::UnitNode::kDrawRegistered)) RegisterUnitDrawable_(unit, false);
    delete drawable;
    unit->drawable = nullptr;
}

// The renderer's draw layer of draw-settings byte 1 lists the unit's drawable while it is
// registered (no draw manager: nothing to list in).
bool BaseUpdatableEffect::RegisterUnitDrawable_(Unit::UnitNode* unit, bool on) {
    if (!unit || !unit->drawable) return false;
    auto* drawable = static_cast<Node::KaxDrawableObject*>(unit->drawable);
    // The unit's flag, not the renderer, tells whether the drawable is listed. Change the flag
    // after this call, not before, or the call sees nothing to do.
    const bool listed = (unit->GetFlags() & Unit::UnitNode::kDrawRegistered) != 0;
    if (on == listed) return true;
    if (Dw::Renderer::DrawManager* manager = Dw::Renderer::GetDrawManager()) {
        if (on)
            manager->AddCullingObject(drawable);
        else
            manager->RemoveCullingObject(drawable);
    }
    return true;
}

std::uint32_t BaseUpdatableEffect::CountEffectDrawables() const {
    std::uint32_t n = 0;
    for (const Draw::EffectDrawableObject* d = drawables_; d; d = d->nextInEffect) ++n;
    return n;
}

void BaseUpdatableEffect::ReleaseEffectDrawables_() {
    while (Draw::EffectDrawableObject* drawable = drawables_) {
        drawables_ = drawable->nextInEffect;
        drawable->nextInEffect = nullptr;
        drawable->ReleaseDrawable();
    }
}

void BaseUpdatableEffect::DetachDraw_() {
    if (!HasState(kStateDrawRegistered)) return;
    ClearBoth(kStateDrawRegistered);
    // Its owner draws it now: out of the renderer's lists.
    for (Draw::EffectDrawableObject* d = drawables_; d; d = d->nextInEffect) d->SetCullingListed(false);
    if (root_) root_->SetDrawRegistered(false, true);
}

// The counterpart of DetachDraw_. While the state is set the renderer's lists hold the drawables
// and the GetDrawObjects_ calls return 0; while it is clear the owner fetches them there. A
// repeated call does nothing.
void BaseUpdatableEffect::AttachDraw_() {
    if (HasState(kStateDrawRegistered)) return;
    SetBoth(kStateDrawRegistered);
    for (Draw::EffectDrawableObject* d = drawables_; d; d = d->nextInEffect) d->SetCullingListed(true);
    if (root_) root_->SetDrawRegistered(true, true);
}

namespace {

// The effect drawables, counted against skip like the units' drawables.
std::int32_t ListEffectDrawables(Draw::EffectDrawableObject* d, void** out, std::int32_t capacity, std::int32_t& skip) {
    std::int32_t written = 0;
    for (; d && written < capacity; d = d->nextInEffect) {
        if (skip > 0) {
            --skip;
            continue;
        }
        out[written++] = d;
    }
    return written;
}

template <class Next>
std::int32_t ListDrawObjects(const List::BothTag<Unit::UnitNode>* tag, Next next, void** out, std::int32_t capacity,
                             std::int32_t& skip) {
    std::int32_t written = 0;
    for (; tag && written < capacity; tag = next(tag)) {
        // A unit without a drawable of its own is passed over and does not use up skip.
        if (!tag->owner->drawable) continue;
        if (skip > 0) {
            --skip;
            continue;
        }
        out[written++] = tag->owner->drawable;
    }
    return written;
}

}  // namespace

std::int32_t BaseUpdatableEffect::GetDrawObjects_(void** out, std::int32_t capacity, std::int32_t skip) const {
    if (HasState(kStateDrawRegistered) || !out || capacity <= 0) return 0;
    // Whatever remains of skip carries over to the units. With two effect drawables, three unit
    // drawables and skip 3, this writes nothing and leaves skip at 1, and the next call writes the
    // last two units.
    const std::int32_t first = ListEffectDrawables(drawables_, out, capacity, skip);
    return first + ListDrawObjects(
                       drawTagUnits_.Head(), [](const List::BothTag<Unit::UnitNode>* t) { return t->next; },
                       out + first, capacity - first, skip);
}

// The pointer carries no type, so the effect drawables are compared first. It must come from one
// of this effect's listings, because the fallback casts it unchecked.
Dw::Renderer::DrawTag* BaseUpdatableEffect::GetDrawObjectTag_(void* drawObject) {
    if (!drawObject) return nullptr;
    for (Draw::EffectDrawableObject* d = drawables_; d; d = d->nextInEffect)
        if (d == drawObject) return &d->GetDrawTag();
    // Anything else listed is a unit's own drawable, made by CreateUnitDrawable_.
    return &static_cast<Node::KaxDrawableObject*>(drawObject)->GetDrawTag();
}

std::int32_t BaseUpdatableEffect::GetDrawObjectsUnitsFirst_(void** out, std::int32_t capacity,
                                                           std::int32_t skip) const {
    if (HasState(kStateDrawRegistered) || !out || capacity <= 0) return 0;
    // Walks the units from the last tag back, so the highest draw order comes first. The effect
    // drawables keep their forward order.
    const std::int32_t first = ListDrawObjects(
        drawTagUnits_.Last(), [](const List::BothTag<Unit::UnitNode>* t) { return t->previous; }, out, capacity,
        skip);
    return first + ListEffectDrawables(drawables_, out + first, capacity - first, skip);
}

void BaseUpdatableEffect::CalcUnits_(std::int32_t) {
    for (const auto* tag = GetUnitProcessList(3).Head(); tag; tag = tag->next) {
        Unit::UnitNode* unit = tag->owner;
        // The graphs are computed for the unit's time plus the current step: time 400 and lastStep
        // 100 give 500. The step is lastStep as UpdateTime_ scaled it, not the argument.
        unit->CalcGraphs(lastStep, false, lastStep + unit->GetTime());
    }
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax
