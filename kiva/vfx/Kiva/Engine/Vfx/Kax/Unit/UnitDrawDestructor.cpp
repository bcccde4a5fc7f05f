/*
 * Saves the work data of draw-destruct controls so that it outlives their units.
 * BuildUnitDrawDestructor walks the effect's unit tree and packs one block per marked unit into a
 * caller's buffer, whose size MeasureUnitDrawData can supply. CopyDrawDestructor then gives each
 * block its own heap allocation and rebuilds the links inside it. The heap set must pass through
 * ExecuteDrawDestructor before DestroyDrawDestructor will free it.
 */
#include <Kiva/Engine/Vfx/Kax/Unit/UnitDrawDestructor.h>

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlModule.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlNode.h>
#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>
#include <Kiva/Engine/Vfx/Kax/Effect/BaseUpdatableEffect.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitNode.h>

#include <cstring>
#include <new>

namespace Varn::Kiva::Engine::Vfx::Kax::Control {

namespace {

// Decides whether a control takes up space in a block. BuildTree repeats the same test when it
// writes, and the two must agree, or the sets would not fill exactly the size reserved.
bool KeepsDrawData(const ControlNode* node) {
    return node && node->GetModule() && node->GetModule()->handlers.drawDestruct && node->GetWork();
}

}  // namespace

// Work sizes of 20 and 64 give 32 + (32 + 32) + (32 + 64) = 192 bytes. Every term is a multiple of
// 16, so blocks laid end to end stay aligned.
std::uint32_t DrawDestructorSize(const Unit::UnitNode* unit) {
    std::uint32_t size = sizeof(DrawDestructor);
    for (std::uint32_t i = 0; i < unit->GetControlCount(); ++i) {
        const ControlNode* node = unit->GetControlNode(i);
        if (KeepsDrawData(node)) size += ControlDrawDataSet::SizeFor(node->GetModule()->workSize);
    }
    return size;
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Control

namespace Varn::Kiva::Engine::Vfx::Kax::Unit {

namespace {

// Counts every unit, marked or not, while BuildTree leaves unmarked subtrees out; the result is
// therefore an upper bound for the buffer.
std::uint32_t MeasureTree(const UnitNode* unit) {
    std::uint32_t size = Control::DrawDestructorSize(unit);
    for (const UnitNode::Tag* t = unit->GetChildren().Head(); t; t = t->next) size += MeasureTree(t->owner);
    return size;
}

bool MarkedForDrawDestruction(const UnitNode* unit) {
    return (unit->GetFlags() & UnitNode::kMayDrop) && unit->GetUnitData() &&
           (unit->GetUnitData()->GetFlags() & Control::kModuleFlagDrawDestruct);
}

// False when the capacity runs out.
bool BuildTree(UnitDrawDestructor* set, UnitNode* unit, Control::DrawDestructor**& tail) {
    // An unmarked unit is not a failure: true lets the walk go on with its siblings.
    if (!MarkedForDrawDestruction(unit)) return true;
    const std::uint32_t size = Control::DrawDestructorSize(unit);
    // Checked before anything is written, so a unit that does not fit leaves the list and used as
    // they were.
    if (set->capacity < set->used + size) return false;
    std::uint8_t* at = reinterpret_cast<std::uint8_t*>(set) + set->used;
    auto* destructor = new (at) Control::DrawDestructor{nullptr, nullptr, unit, 0, size};
    std::uint32_t offset = sizeof(Control::DrawDestructor);
    Control::ControlDrawDataSet** setTail = &destructor->sets;
    for (std::uint32_t i = 0; i < unit->GetControlCount(); ++i) {
        Control::ControlNode* node = unit->GetControlNode(i);
        if (!node || !node->GetModule() || !node->GetModule()->handlers.drawDestruct || !node->GetWork()) continue;
        const std::uint32_t length = node->GetModule()->workSize;
        auto* data = new (at + offset)
            Control::ControlDrawDataSet{nullptr, node, 0, Control::ControlDrawDataSet::SizeFor(length)};
        std::memcpy(data->Data(), node->GetWork(), length);
        // The stored size includes the header and the padding, so the next set starts 16-aligned.
        offset += data->size;
        *setTail = data;
        setTail = &data->next;
    }
    set->used += size;
    ++set->unitCount;
    *tail = destructor;
    // tail is a reference shared by the whole recursion, so children and later siblings extend one
    // flat list, parent before child.
    tail = &destructor->next;
    for (UnitNode::Tag* t = unit->GetChildren().Head(); t; t = t->next)
        if (!BuildTree(set, t->owner, tail)) return false;
    return true;
}

}  // namespace

std::uint32_t MeasureUnitDrawData(const BaseUpdatableEffect* effect) {
    std::uint32_t size = UnitDrawDestructor::kHeaderSize;
    const UnitNode* root = effect ? effect->GetRootUnit() : nullptr;
    if (!root) return size;
    for (const UnitNode::Tag* t = root->GetChildren().Head(); t; t = t->next) size += MeasureTree(t->owner);
    return size;
}

UnitDrawDestructor* BuildUnitDrawDestructor(void* place, BaseUpdatableEffect* effect, std::uint32_t capacity) {
    if (!place || capacity < UnitDrawDestructor::kHeaderSize) return nullptr;
    // used starts at 32, past the header, so the first block lands right behind it.
    auto* set = new (place) UnitDrawDestructor{0, 0, effect, capacity, UnitDrawDestructor::kHeaderSize, nullptr};
    Control::DrawDestructor** tail = &set->first;
    UnitNode* root = effect ? effect->GetRootUnit() : nullptr;
    bool fits = true;
    // The root itself is not recorded. An effect without a root gives an empty set that is still
    // valid.
    if (root)
        for (UnitNode::Tag* t = root->GetChildren().Head(); t && fits; t = t->next) fits = BuildTree(set, t->owner, tail);
    if (fits) set->flags |= UnitDrawDestructor::kValid;
    return set;
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Unit

namespace Varn::Kiva::Engine::Vfx::Kax::Control {

namespace {

void FreeOwned(DrawDestructor* d) {
    while (d) {
        // Read before the block is freed, since the link lies inside it.
        DrawDestructor* next = d->next;
        if (d->flags & kFlagOwned) Common::Memory::Free(d);
        d = next;
    }
}

}  // namespace

EffectDrawDestructor* CopyDrawDestructor(std::uint32_t category, const Unit::UnitDrawDestructor* built) {
    if (!built || !(built->flags & Unit::UnitDrawDestructor::kValid)) return nullptr;
    void* block = Common::Memory::Malloc(sizeof(EffectDrawDestructor), category, 16,
                                         "Varn::Kiva::Engine::Vfx::Kax::Control::CopyDrawDestructor");
    if (!block) return nullptr;
    auto* set = new (block) EffectDrawDestructor{0, 0, nullptr};
    DrawDestructor** tail = &set->first;
    for (const DrawDestructor* from = built->first; from; from = from->next) {
        void* copy = Common::Memory::Malloc(from->size, category, 16,
                                            "Varn::Kiva::Engine::Vfx::Kax::Control::CopyDrawDestructor");
        // Every earlier copy is already linked from set->first with a null end, so one walk frees
        // them all.
        if (!copy) {
            FreeOwned(set->first);
            Common::Memory::Free(set);
            return nullptr;
        }
        // Takes the header and all data sets in one piece, but the copied pointers still lead into
        // the source buffer and have to be replaced below.
        std::memcpy(copy, from, from->size);
        auto* d = static_cast<DrawDestructor*>(copy);
        d->next = nullptr;
        d->flags |= kFlagOwned;
        // The sets follow their destructor in the same order: relink them inside the copy.
        const std::uint8_t* base = reinterpret_cast<const std::uint8_t*>(from);
        ControlDrawDataSet** link = &d->sets;
        for (const ControlDrawDataSet* s = from->sets; s; s = s->next) {
            // Keeps each set's distance from its block: one at offset 32 in the source is at
            // offset 32 in the copy. The sets are part of this allocation and are not freed
            // separately.
            auto* moved = reinterpret_cast<ControlDrawDataSet*>(static_cast<std::uint8_t*>(copy) +
                                                                (reinterpret_cast<const std::uint8_t*>(s) - base));
            *link = moved;
            link = &moved->next;
        }
        *link = nullptr;
        *tail = d;
        tail = &d->next;
        ++set->count;
    }
    set->flags |= 0x1;
    return set;
}

void ExecuteDrawDestructor(EffectDrawDestructor* set) {
    // A null or already executed set is left alone, so repeated calls have no further effect.
    if (!set || (set->flags & kFlagExecuted)) return;
    for (DrawDestructor* d = set->first; d; d = d->next) d->flags |= kFlagExecuted;
    set->flags |= kFlagExecuted;
}

void DestroyDrawDestructor(EffectDrawDestructor* set) {
    if (!set) return;
    // The executed flag is the proof that the set went through ExecuteDrawDestructor; only null
    // may skip that step.
    if (!(set->flags & kFlagExecuted)) Common::Io::StopProgram("[DestroyDrawDestructor] not executed.");
    FreeOwned(set->first);
    Common::Memory::Free(set);
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Control
