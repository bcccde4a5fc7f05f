/*
 * Builds leaf instances under a parent leaf and groups them for joint playback. An instance
 * compares its control modules with the parent's once, in its constructor, and that result decides
 * whether GetUnitInstance answers with an instance of its own or asks up the chain; the effect
 * data always comes from above. CreateEffect, on an instance or a group, checks validity first and
 * then hands over to the context's effect factory. A parent must outlive its instances, because
 * lookups and the destructor go through it.
 */
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Data/Effect.h>
#include <Kiva/Engine/Vfx/Kax/Data/Leafins.h>
#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>
#include <Kiva/Engine/Vfx/Kax/EffectFactory.h>

#include <cinttypes>
#include <cstring>

namespace Varn::Kiva::Engine::Vfx::Kax::Data {

bool LeafinsGroupAllocError = false;

namespace {

Common::Io::Printer* Out() { return Common::Io::Printer::GetInstance(); }
std::uintptr_t Address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

}  // namespace

Leafins::Leafins(std::uint8_t category, BaseLeaf* parent, const KivaVfx::Resource::ChunkView& image,
                 std::uint32_t controlTables, std::uint32_t leafData)
    : BaseLeaf(category, nullptr, image, controlTables, leafData, parent) {
    // The base constructor clears the flag and sets it again on bad tables, so the control lists
    // are compared only after a good read. This early return leaves the unit instance null and the
    // frame time 0.
    if (LeafConstructError) return;
    if (!SameModulesAsParent_()) {
        // Without a parent there is no effect data, so a parentless instance ends in the error
        // below.
        Effect* data = GetEffectData();
        unitInstance_ = data ? data->CreateUnitInstance(*this) : nullptr;
        if (!unitInstance_) {
            Out()->Print(1, "[Data::Leafins] construct error. the effect data gives no unit instance.");
            LeafConstructError = true;
            return;
        }
        AddAllocated_(std::int32_t(sizeof(UnitInstance)) + 40);
    }
    frameTime_ = parent ? parent->GetFrameTime() : 0;
}

// Order counts: lists {A, B} and {B, A} hold the same modules but do not match, so the instance
// then needs its own unit instance. Two leaves with empty lists do match.
bool Leafins::SameModulesAsParent_() const {
    const BaseLeaf* parent = GetParent();
    if (!parent || GetControlCount() != parent->GetControlCount() ||
        GetSecondControlCount() != parent->GetSecondControlCount())
        return false;
    // First list then second list, pointer by pointer.
    const std::uint32_t n = std::uint32_t(GetControlCount() + GetSecondControlCount());
    for (std::uint32_t i = 0; i < n; ++i)
        if (GetControlModule(i) != parent->GetControlModule(i)) return false;
    return true;
}

Leafins::~Leafins() {
    // Live effects go first, since they were started from the unit instance freed below. That one
    // goes back to the effect data that made it, which is reached through the parent.
    if (Context* context = GetContext()) context->DestroyEffectsOfLeaf(this);
    if (unitInstance_) {
        if (Effect* data = GetEffectData()) data->FreeUnitInstance(unitInstance_);
        unitInstance_ = nullptr;
    }
}

Effect* Leafins::GetEffectData() const { return GetParent() ? GetParent()->GetEffectData() : nullptr; }

const UnitInstance* Leafins::GetUnitInstance() const {
    if (unitInstance_) return unitInstance_;
    return GetParent() ? GetParent()->GetUnitInstance() : nullptr;
}

BaseUpdatableEffect* Leafins::CreateEffect(std::uint32_t callerWord, Kax::Leaf* resolver) const {
    Out()->Print(4, "[Data::Leafins(x%08" PRIxPTR ")] CreateEffect", Address(this));
    if (!IsValidChain()) {
        Out()->Print(3, "[Data::Leafins(x%08" PRIxPTR ")] invalid", Address(this));
        return nullptr;
    }
    Context* context = GetContext();
    const Effect* data = GetEffectData();
    if (!context || !data) return nullptr;
    std::uint32_t kind = EffectFactory::kKindEffect;
    if (!data->IsConformable()) {
        Out()->Print(3, "[Data::Leafins(x%08" PRIxPTR ")] ... created UnconformableEffect", Address(this));
        kind = EffectFactory::kKindUnconformable;
    }
    return context->GetEffectFactory()->Create(kind, this, resolver, callerWord);
}

LeafinsGroup::LeafinsGroup(std::uint32_t category, Context* context, std::int32_t capacity)
    : context_(context), capacity_(capacity), category_(category) {
    LeafinsGroupAllocError = false;
    if (capacity <= 0) Common::Io::StopProgram("[vfx] LeafinsGroup construct:\t\tzero で初期化しようとした");
    const std::size_t bytes = sizeof(Leafins*) * std::size_t(capacity);
    members_ = static_cast<Leafins**>(Common::Memory::Malloc(
        bytes, category, 16, "Varn::Kiva::Engine::Vfx::Kax::Data::LeafinsGroup", __FILE__, __LINE__));
    // After a failure capacity_ keeps its value, but the null array makes AddDataLeafins refuse
    // every member, and memberBytes_ stays 0.
    if (!members_) {
        LeafinsGroupAllocError = true;
        return;
    }
    std::memset(members_, 0, bytes);
    memberBytes_ = std::int32_t(bytes);
}

// Frees the pointer array only, not the instances in it. With the count at 0 IsMember finds
// nothing, and the null array makes later additions fail although capacity_ is unchanged.
void LeafinsGroup::Release() {
    Common::Memory::Free(members_);
    members_ = nullptr;
    count_ = 0;
}

bool LeafinsGroup::AddDataLeafins(Leafins* member) {
    if (!members_ || count_ >= capacity_) {
        Out()->Print(1, "[vfx][Data::LeafinsGroup::AddDataLeafins] 確保数を超える登録");
        return false;
    }
    members_[count_++] = member;
    return true;
}

bool LeafinsGroup::IsMember(const Leafins* member) const {
    for (std::int32_t i = 0; i < count_; ++i)
        if (members_[i] == member) return true;
    return false;
}

BaseUpdatableEffect* LeafinsGroup::CreateEffect(std::uint32_t callerWord, Kax::Leaf* resolver) const {
    Out()->Print(4, "[vfx][Data::LeafinsGroup(x%08" PRIxPTR ")] CreateEffect", Address(this));
    if (!IsEnabled()) {
        Out()->Print(3, "[vfx][Data::LeafinsGroup(x%08" PRIxPTR ")] invalid", Address(this));
        return nullptr;
    }
    if (!context_) return nullptr;
    // Passes the filled part of the array (count_, not capacity_). The validity of single members
    // is not checked here.
    return context_->GetEffectFactory()->CreateGroup(EffectFactory::kKindGroup, members_, count_, resolver,
                                                     callerWord);
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Data
