/*
 * Turns chunk records of background chips and parts into drawables with motions. A base object
 * reads a model name and a table of part records from its chunk and holds a counted reference to
 * the model node and one per part. BindResources fills those slots and notifies listeners;
 * SetupInstance then has an instance's property create a drawable from the model, place it and
 * copy the draw settings over. The property owns that drawable and the infos of its globally timed
 * motions, and keeps the parent matrix so that later setups and changes can be placed without a
 * new one.
 */
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/ThreadRandom.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/Display/LayoutDisplayManager.h>
#include <Kiva/Engine/Lay/Calyra/Display/LayoutDrawable.h>
#include <Kiva/Engine/Lay/Calyra/Display/MotionUtils.h>
#include <Kiva/Engine/Lay/Calyra/External/Dw/DrawEnv/LayoutDrawEnv.h>
#include <Kiva/Engine/Lay/Calyra/Layout/BGModelBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObjectManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutResourceBindInfo.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutSetupListener.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutWorld.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <cstdio>
#include <cstring>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

namespace {

using ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::MakeTypeCode;
using ResourceNode = IBGModelBaseObject::ResourceNode;

constexpr std::uint32_t kModelCode = MakeTypeCode("brt");
// Indexed by the kind byte of a part record, so the order matters: kind 1 is "bcm". A kind of 3 or
// more has no entry and must be checked before indexing.
constexpr std::uint32_t kPartCodes[3] = {MakeTypeCode("btm"), MakeTypeCode("bcm"), MakeTypeCode("bca")};
constexpr std::uint32_t kPartRecordSize = 16;
// Offsets of the base-object record and of a part record.
constexpr std::uint32_t kPartTable = 28, kPartCount = 32, kMotionPart = 36, kModelName = 40;
// Offsets inside one 16-byte part record. The word at 0, which has no constant here, is the
// pointer to the part's resource name.
constexpr std::uint32_t kPartOffset = 4, kPartWord8 = 8, kPartKind = 12, kPartFlags = 13;
constexpr std::uint8_t kPartLoopValue = 64;

// Names match on their last 15 characters, zero padded.
bool SameName(const ResourceNode& node, const ::FixedName& name) {
    const ::FixedName a = ReduceResourceName(node.GetName());
    const ::FixedName b = ReduceResourceName(name.chars, ::FixedName::kSize);
    return std::memcmp(a.chars, b.chars, ::FixedName::kSize) == 0;
}

// Puts node in slot with a counted reference; null just clears the slot. AddRef comes before
// Release so that storing the node already held cannot drop its last reference in between.
void Hold(ResourceNode*& slot, ResourceNode* node) {
    if (node) node->AddRef();
    if (slot) slot->Release();
    slot = node;
}

// True for chip and parts properties alike; SetupInstance uses it to decide whether the parent's
// id goes into the drawable's name.
bool IsModelProperty(ILayoutInstanceObjectProperty* property) {
    return property && (property->GetType() == kBGChipBaseType || property->GetType() == kBGPartsBaseType);
}

}  // namespace

// ---- base objects ----

template <class T, std::int32_t N>
std::uint32_t BGModelBaseObjectT<T, N>::Word(std::uint32_t field) {
    std::uint32_t word = 0;
    if (this->core_.record) this->core_.chunk.U32(this->core_.record + field, &word);
    return word;
}

// The stored count is believed only if the chunk yields an array of that many records: a count of
// 3 needs 48 bytes at the table's pointer. Otherwise the object reports no parts, and the loops
// and index checks built on this count stay off the table.
template <class T, std::int32_t N>
std::uint32_t BGModelBaseObjectT<T, N>::GetPartCount() {
    if (!this->core_.record) return 0;
    const ChunkView& chunk = this->core_.chunk;
    const std::uint32_t count = Word(kPartCount);
    return chunk.Array(chunk.Pointer(this->core_.record + kPartTable), count, kPartRecordSize) ? count : 0;
}

// Chunk offset of a part's record, not an address; 0 means there is no such part, which the
// getters below test for. Part 2 lies at the table's start + 32. The negative test must come
// before the unsigned cast.
template <class T, std::int32_t N>
std::uint32_t BGModelBaseObjectT<T, N>::Part(std::int32_t part) {
    if (part < 0 || std::uint32_t(part) >= GetPartCount()) return 0;
    return this->core_.chunk.Pointer(this->core_.record + kPartTable) + kPartRecordSize * std::uint32_t(part);
}

// Points at the name through the chunk rather than copying it, so the result is of use only as
// long as the chunk's data stays in place.
template <class T, std::int32_t N>
const ::FixedName* BGModelBaseObjectT<T, N>::GetModelResourceName() {
    if (!this->core_.record) return nullptr;
    const ChunkView& chunk = this->core_.chunk;
    return reinterpret_cast<const ::FixedName*>(
        chunk.At(chunk.Pointer(this->core_.record + kModelName), sizeof(::FixedName)));
}

template <class T, std::int32_t N>
const ::FixedName* BGModelBaseObjectT<T, N>::GetPartResourceName(std::int32_t part) {
    const std::uint32_t at = Part(part);
    if (!at) return nullptr;
    const ChunkView& chunk = this->core_.chunk;
    return reinterpret_cast<const ::FixedName*>(chunk.At(chunk.Pointer(at), sizeof(::FixedName)));
}

// A missing part also gives 0, which is a valid kind. Callers that must tell the two apart check
// Part first, as GetResourceTypeCode does.
template <class T, std::int32_t N>
std::uint8_t BGModelBaseObjectT<T, N>::GetPartKind(std::int32_t part) {
    std::uint8_t kind = 0;
    if (const std::uint32_t at = Part(part)) this->core_.chunk.U8(at + kPartKind, &kind);
    return kind;
}

// A missing part reads as having no flag set.
template <class T, std::int32_t N>
std::uint8_t BGModelBaseObjectT<T, N>::PartFlags(std::int32_t part) {
    std::uint8_t flags = 0;
    if (const std::uint32_t at = Part(part)) this->core_.chunk.U8(at + kPartFlags, &flags);
    return flags;
}

template <class T, std::int32_t N>
std::uint32_t BGModelBaseObjectT<T, N>::GetPartWord8(std::int32_t part) {
    std::uint32_t word = 0;
    if (const std::uint32_t at = Part(part)) this->core_.chunk.U32(at + kPartWord8, &word);
    return word;
}

// The stored word is taken as signed, so 0xFFFFFFFF means -1; 0 for a missing part.
template <class T, std::int32_t N>
std::int32_t BGModelBaseObjectT<T, N>::GetPartTimeOffset(std::int32_t part) {
    std::uint32_t word = 0;
    if (const std::uint32_t at = Part(part)) this->core_.chunk.U32(at + kPartOffset, &word);
    return std::int32_t(word);
}

// Answers -1 without a record, because the 0 that Word gives in that case would name the first
// part.
template <class T, std::int32_t N>
std::int32_t BGModelBaseObjectT<T, N>::GetMotionPart() {
    return this->core_.record ? std::int32_t(Word(kMotionPart)) : -1;
}

// Resource 0 is the model and resource n is part n - 1, so index 3 asks for part 2. The model's
// code is given even without a record; an index past the parts or an unlisted kind gives 0.
template <class T, std::int32_t N>
std::uint32_t BGModelBaseObjectT<T, N>::GetResourceTypeCode(std::int32_t index) {
    if (index == 0) return kModelCode;
    if (!Part(index - 1)) return 0;
    const std::uint8_t kind = GetPartKind(index - 1);
    return kind < 3 ? kPartCodes[kind] : 0;
}

// Looks through the nodes already held, model first and then parts in order, and returns the first
// whose type and reduced name both match. No reference is added for the caller.
template <class T, std::int32_t N>
ResourceNode* BGModelBaseObjectT<T, N>::FindBoundResource(const std::uint32_t* typeCode, const ::FixedName* name) {
    if (!typeCode || !name) return nullptr;
    auto matches = [&](ResourceNode* node) {
        return node && node->GetResourceType() == *typeCode && SameName(*node, *name);
    };
    if (matches(model_)) return model_;
    for (std::size_t i = 0; i < partNodes_.GetCount(); ++i)
        if (matches(partNodes_[i])) return partNodes_[i];
    return nullptr;
}

// The cast is unchecked: core_.userData must hold either 0 or the pointer of the base object
// manager.
template <class T, std::int32_t N>
ILayoutManager* BGModelBaseObjectT<T, N>::Layout() {
    auto* objects = reinterpret_cast<ILayoutBaseObjectManager*>(this->core_.userData);
    return objects ? objects->GetLayoutManager() : nullptr;
}

template <class T, std::int32_t N>
void BGModelBaseObjectT<T, N>::SetModelNode(ResourceNode* node) {
    Hold(model_, node);
}

// Ignores a part beyond the current slots, so Setup has to size the list first. A null node
// empties the slot.
template <class T, std::int32_t N>
void BGModelBaseObjectT<T, N>::SetPartNode(std::uint32_t part, ResourceNode* node) {
    if (part >= partNodes_.GetCount()) return;
    // A part found as a mesh model plays as a chip model when the layout has one of that name.
    if (node && node->GetResourceType() == kPartCodes[0]) {
        // Without a layout, a binder or a chip model of that name, the node passed in is kept. The
        // swap happens before Hold, so the reference is taken on the node that ends up in the
        // slot.
        ILayoutManager* layout = Layout();
        if (LayoutBinder* binder = layout ? layout->GetBinder() : nullptr)
            if (ResourceNode* chip = binder->FindResource(kPartCodes[1], ReduceResourceName(node->GetName()))) node = chip;
    }
    Hold(partNodes_[part], node);
}

// Empties the slots but keeps their number.
template <class T, std::int32_t N>
void BGModelBaseObjectT<T, N>::ReleasePartNodes() {
    for (std::size_t i = 0; i < partNodes_.GetCount(); ++i) Hold(partNodes_[i], nullptr);
}

template <class T, std::int32_t N>
void BGModelBaseObjectT<T, N>::Setup(const LayoutSetupContext& context) {
    // Must run before the slots are resized and set to null below, as that loop overwrites
    // pointers without releasing them.
    ReleasePartNodes();
    const std::uint32_t count = GetPartCount();
    if (!partNodes_.Resize(count)) partNodes_.Reset();
    for (std::size_t i = 0; i < partNodes_.GetCount(); ++i) partNodes_[i] = nullptr;
    // Comes last because parts can only be stored once their slots exist.
    ResolveBaseObjectResources(this, context.layout, context.listener);
}

// Takes the nodes that info found: entry 0 for the model and the entry at PartToResourceIndex for
// a part. When info is usable, held nodes are replaced, even by null; otherwise only empty slots
// are filled. Parts whose entry lies beyond the bound count are left alone.
template <class T, std::int32_t N>
bool BGModelBaseObjectT<T, N>::BindResources(ILayoutResourceBindInfo* info) {
    if (!info) return false;
    const std::uint32_t count = info->GetBoundNodeCount();
    const bool force = info->IsUsable();
    bool changed = false;
    if (count > 0 && (force || !model_)) {
        ResourceNode* node = info->GetBoundNode(0);
        if (node != model_) {
            SetModelNode(node);
            changed = true;
        }
    }
    for (std::size_t part = 0; part < partNodes_.GetCount(); ++part) {
        const std::uint32_t index = std::uint32_t(PartToResourceIndex(std::int32_t(part)));
        if (index >= count || (!force && partNodes_[part])) continue;
        // The slot is compared with its own earlier content, not with info's node, since
        // SetPartNode may store a chip model in its place.
        ResourceNode* before = partNodes_[part];
        SetPartNode(std::uint32_t(part), info->GetBoundNode(index));
        changed = changed || partNodes_[part] != before;
    }
    // One notice after all slots are filled, so a listener sees the complete set of nodes. The
    // property's handler of this name sets its instance up again; binding the same nodes twice
    // sends nothing.
    if (changed) this->core_.Notify(&ILayoutBaseObjectListener::OnBaseObjectNotify1);
    return true;
}

template <class T, std::int32_t N>
bool BGModelBaseObjectT<T, N>::UnbindResources(LayoutResourceResults* releaseArray) {
    // The release array's owner takes over this object's references with the nodes.
    auto drop = [&](ResourceNode*& slot) {
        // Empty slots are pushed as null, so the array receives the model's entry first and then
        // one per part, in order.
        if (releaseArray) releaseArray->PushBack(slot);
        else if (slot) slot->Release();
        slot = nullptr;
    };
    drop(model_);
    for (std::size_t i = 0; i < partNodes_.GetCount(); ++i) drop(partNodes_[i]);
    // Sent after the slots are cleared and even if nothing was held. The property's handler gives
    // up its drawable.
    this->core_.Notify(&ILayoutBaseObjectListener::OnBaseObjectNotify2);
    return true;
}

// Builds the instance's drawable. False means the property is not of this object's type or a chip
// already has a drawable; parts drop theirs and build anew. True does not promise a drawable:
// without a bound model, or when creation fails, there is just nothing to show.
template <class T, std::int32_t N>
bool BGModelBaseObjectT<T, N>::SetupInstance(ILayoutInstanceObject* instance, const Math::Matrix44* world) {
    ILayoutInstanceObjectProperty* found = instance ? instance->GetProperty() : nullptr;
    auto* property = found && found->GetType() == N ? dynamic_cast<IBGModelInstanceObjectProperty*>(found) : nullptr;
    if (!property) return false;
    // Every unit counts as enabled, so a chip in a unit is set up like any other.
    if (N == kBGPartsBaseType) property->ReleaseDrawable();
    else if (property->GetDrawable()) return false;
    if (!model_) return true;

    // Becomes "parent.child" under a chip or parts instance, else just the instance's own id.
    // Names longer than 255 characters are cut by snprintf.
    char name[256];
    ILayoutInstanceObject* parent = instance->GetParent();
    if (parent && IsModelProperty(parent->GetProperty()))
        std::snprintf(name, sizeof name, "%s.%s", parent->GetId(), instance->GetId());
    else
        std::snprintf(name, sizeof name, "%s", instance->GetId());
    // The result is not used, because CreateDrawable also answers false for a drawable that merely
    // lacks some timed motions; GetDrawable below decides instead. Only chips start with the
    // instance's visibility, parts start with true.
    property->CreateDrawable(model_, name, 2, N == kBGChipBaseType ? instance->IsVisible() : true);
    Math::Matrix44 identity;
    identity.setIdentity();
    // world is the parent's matrix; SetWorldMatrix combines it with the instance's local one.
    property->SetWorldMatrix(world ? *world : identity);

    Display::ILayoutDrawable* drawable = property->GetDrawable();
    if (!drawable) return true;
    // The key is an offset in the instance's chunk, and the container is searched by the address
    // it stands for. A failed search or an environment without a runtime is logged and setup goes
    // on without it.
    if (const std::uint32_t key = property->GetDrawEnvKey()) {
        ILayoutManager* layout = Layout();
        External::Dw::DrawEnv::ILayoutDrawEnvContainer* container = layout ? layout->GetDrawEnvContainer() : nullptr;
        External::Dw::DrawEnv::ILayoutDrawEnvObject* env =
            container ? container->FindByAddress(LayoutRecordRef{instance->GetChunk(), key}.Address()) : nullptr;
        if (!env)
            EngineLog("[Warning][Lay] DrawEnvObjectがバイナリをキーとした検索で見つかりませんでした\n", 2);
        else if (!env->GetRuntime())
            EngineLog("[Warning][Lay] LayoutDrawEnvObjectでDw用のDrawEnvがまだ初期化されていません\n", 2);
        else
            drawable->SetDrawValue(reinterpret_cast<std::uintptr_t>(env->GetRuntime()), 0, 0, 0.0f);
    }
    // The drawable is freshly made, so the property's settings have to be handed over again on
    // each setup.
    drawable->SetDrawSwitch0(property->GetDrawSwitch0());
    drawable->SetDrawSwitch1(property->GetDrawSwitch1());
    drawable->SetDrawFlagA(property->GetDrawFlagA());
    drawable->SetDrawFlagB(property->GetDrawFlagB());
    drawable->SetDrawSwitchValue(property->GetDrawSwitchValue());
    drawable->SetDrawFlagC(property->GetDrawFlagC());
    drawable->SetModelValue(property->GetModelValue());
    // The motion part is started here without an info, so it is not in the list that
    // RefreshTypeSpec keeps in step with global time.
    if (HasMotionPart())
        Display::MotionUtils::PlayMotionSimple(drawable, GetPartNode(GetMotionPart()), true, nullptr, kPartLoopValue);
    drawable->OnSetupComplete();
    return true;
}

// ---- properties ----

template <std::int32_t N>
IBGModelBaseObject* BGModelInstanceObjectPropertyT<N>::Base() {
    ILayoutInstanceObject* instance = this->GetInstanceObject();
    ILayoutBaseObject* base = instance ? instance->GetBaseObject() : nullptr;
    return base && base->GetType() == N ? dynamic_cast<IBGModelBaseObject*>(base) : nullptr;
}

// Reads one byte of the instance's user data; 0 when it has none.
template <std::int32_t N>
std::uint8_t BGModelInstanceObjectPropertyT<N>::UserByte(std::uint32_t field) {
    ILayoutInstanceObject* instance = this->GetInstanceObject();
    const std::uint32_t data = instance ? instance->GetUserDataBinary() : 0;
    std::uint8_t value = 0;
    if (data) instance->GetChunk().U8(data + field, &value);
    return value;
}

// The first word of the user data, resolved to a chunk offset; 0 means no draw environment, and
// SetupInstance then skips the search.
template <std::int32_t N>
std::uint32_t BGModelInstanceObjectPropertyT<N>::GetDrawEnvKey() {
    ILayoutInstanceObject* instance = this->GetInstanceObject();
    const std::uint32_t data = instance ? instance->GetUserDataBinary() : 0;
    return data ? instance->GetChunk().Pointer(data) : 0;
}

// Finds the "@Def@" name that a chip's user data may point to at offset 8. Parts, missing user
// data and other names give null with number 0.
template <std::int32_t N>
const char* BGModelInstanceObjectPropertyT<N>::DefaultModelName(std::uint32_t* number) {
    *number = 0;
    ILayoutInstanceObject* instance = this->GetInstanceObject();
    const std::uint32_t data = N == kBGChipBaseType && instance ? instance->GetUserDataBinary() : 0;
    if (!data) return nullptr;
    const ChunkView& chunk = instance->GetChunk();
    const char* name = chunk.Text(chunk.Pointer(data + 8));
    if (!name || std::strncmp(name, "@Def@", 5) != 0) return nullptr;
    // The last four characters, digit by digit, unchecked.
    const char* digits = name + std::strlen(name) - 4;
    // For "@Def@0120" the value runs 0, 1, 12, 120. The five-character prefix checked above
    // guarantees that stepping back four characters stays inside the string.
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = value * 10 + std::uint32_t(digits[i] - '0');
    *number = value;
    return name;
}

// Judged from the base object's part flags, not from the motions actually running, so it can be
// true before a drawable exists.
template <std::int32_t N>
bool BGModelInstanceObjectPropertyT<N>::IsTypeSpecBusy() {
    IBGModelBaseObject* base = Base();
    const std::uint32_t count = base ? base->GetPartCount() : 0;
    for (std::uint32_t i = 0; i < count; ++i)
        if (base->IsPartGlobalTimed(std::int32_t(i))) return true;
    return false;
}

// Moves each listed motion to global time, shifted by the offset CreateDrawable chose for it.
template <std::int32_t N>
void BGModelInstanceObjectPropertyT<N>::RefreshTypeSpec(std::uint32_t) {
    for (std::size_t i = 0; i < timeMotions_.GetCount(); ++i)
        Display::MotionUtils::SyncMotionToGlobalTime(drawable_, timeMotions_[i], &timeMotions_[i]->TimeOffset);
}

// Parts pass the request straight on, while holds on chips nest: hold, hold, release, release
// reaches the drawable on the first and fourth call.
template <std::int32_t N>
void BGModelInstanceObjectPropertyT<N>::HoldTypeSpec(bool hold) {
    if (N == kBGPartsBaseType) {
        if (drawable_) drawable_->SetMotionActive(hold);
        return;
    }
    // Only the first hold and the last release reach the drawable.
    if (hold) {
        // The count is changed before the drawable is tested, so holds stay balanced while there
        // is no drawable.
        if (holdCount_++ <= 0 && drawable_) drawable_->SetMotionActive(true);
    } else if (--holdCount_ <= 0 && drawable_) {
        drawable_->SetMotionActive(false);
    }
}

// matrix is the parent's, without the instance's own placement. Nothing is stored here: without a
// drawable the call has no effect.
template <std::int32_t N>
void BGModelInstanceObjectPropertyT<N>::SetWorldMatrix(const Math::Matrix44& matrix) {
    ILayoutInstanceObject* instance = this->GetInstanceObject();
    if (!drawable_ || !instance) return;
    Math::Matrix44 local, world;
    instance->GetLocalMatrix(&local);
    matrix.multiply(world, local);
    drawable_->SetWorldMatrix(world);
}

template <std::int32_t N>
void BGModelInstanceObjectPropertyT<N>::UpdateWorldMatrix(const Math::Matrix44& parent, ILayoutInstanceObject*) {
    // Kept even when there is no drawable yet, since OnChanged and later setups pass this matrix
    // on.
    parent_ = parent;
    parent_.clearLastColumn();
    SetWorldMatrix(parent_);
}

// The instance's local matrix changed but its parent's did not, so the kept parent matrix is
// enough to place the drawable again.
template <std::int32_t N>
void BGModelInstanceObjectPropertyT<N>::OnChanged(ILayoutInstanceObject* instance) {
    SetWorldMatrix(parent_);
    if (instance) instance->SetChanged(false);
}

template <std::int32_t N>
void BGModelInstanceObjectPropertyT<N>::SetUpFromBase() {
    ILayoutInstanceObject* instance = this->GetInstanceObject();
    ILayoutBaseObject* base = instance ? instance->GetBaseObject() : nullptr;
    if (base) base->OnInstanceSetup(instance, &parent_);
}

template <std::int32_t N>
void BGModelInstanceObjectPropertyT<N>::OnBaseObjectNotify0(ILayoutBaseObject*) {
    SetUpFromBase();
}

// New nodes were bound, so the instance is set up again with the kept parent matrix.
template <std::int32_t N>
void BGModelInstanceObjectPropertyT<N>::OnBaseObjectNotify1(ILayoutBaseObject* object) {
    this->base_.OnBaseObjectNotify1(object);
    SetUpFromBase();
}

// The base object's node slots are already empty at this point. Releasing the drawable also lets a
// chip be built again later, as SetupInstance refuses while one exists.
template <std::int32_t N>
void BGModelInstanceObjectPropertyT<N>::OnBaseObjectNotify2(ILayoutBaseObject* object) {
    this->base_.OnBaseObjectNotify2(object);
    ReleaseDrawable();
}

template <std::int32_t N>
bool BGModelInstanceObjectPropertyT<N>::InitializeTypeSpec() {
    ILayoutInstanceObject* instance = this->GetInstanceObject();
    ILayoutBaseObject* base = instance ? instance->GetBaseObject() : nullptr;
    return base && base->SetupInstance(instance, &parent_);
}

// Replaces any drawable with a new one and starts its globally timed motions. False means either
// that nothing was made, in which case the old drawable is gone too, or that a timed part could
// not be listed; in the latter case the drawable still exists.
template <std::int32_t N>
bool BGModelInstanceObjectPropertyT<N>::CreateDrawable(ResourceNode* model, const char* name, std::int32_t mode,
                                                       bool flag) {
    std::uint32_t number = 0;
    const char* group = DefaultModelName(&number);
    ReleaseDrawable();
    if (!model) return false;
    Display::ILayoutDisplayManager* display = GetLayoutDisplayManager();
    Display::ILayoutDrawable* made = display ? display->CreateDrawable(0) : nullptr;
    if (!made) return false;
    made->Create(model, name, mode, flag, group, number);
    // Motions stay inactive until HoldTypeSpec switches them on.
    made->SetMotionActive(false);
    drawable_ = made;

    bool complete = true;
    IBGModelBaseObject* base = Base();
    const std::uint32_t count = base ? base->GetPartCount() : 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto part = std::int32_t(i);
        if (!base->IsPartGlobalTimed(part)) continue;
        ResourceNode* node = base->GetPartNode(part);
        if (!node) {
            complete = false;
            continue;
        }
        auto* info = new (LayTag("Kiva.Lay.Disp")) GlobalTimeMotionInfo;
        if (!info) {
            complete = false;
            continue;
        }
        Display::MotionUtils::PlayMotionSimple(drawable_, node, true, info, kPartLoopValue);
        // Untimed parts are skipped, so list positions are not part numbers: if parts 0 and 2 are
        // timed, entries 0 and 1 carry PartIndex 0 and 2.
        info->PartIndex = part;
        const std::int32_t offset = base->GetPartTimeOffset(part);
        // With the random flag, a stored offset of 30 is only a bound: the value is drawn between
        // -30 and 30, so instances of one base object can differ in phase.
        info->TimeOffset = base->IsPartTimeRandom(part) ? ::Varn::Kiva::Engine::Common::RandomRangeShort(-offset, offset)
                                                        : offset;
        if (!timeMotions_.PushBack(info)) {
            delete info;
            complete = false;
        }
    }
    // Called once the drawable and its motions are in place, also when some parts are missing;
    // ReleaseDrawable calls the second hook in return.
    if (ILayoutWorld* world = GetLayoutWorld())
        world->InvokeHookFirst(reinterpret_cast<std::uintptr_t>(this->GetInstanceObject()));
    return complete;
}

// Frees the infos and the drawable, both owned by this property. Calling it again does nothing, as
// the list is empty and the pointer null by then.
template <std::int32_t N>
void BGModelInstanceObjectPropertyT<N>::ReleaseDrawable() {
    for (std::size_t i = 0; i < timeMotions_.GetCount(); ++i) {
        GlobalTimeMotionInfo* info = timeMotions_[i];
        // Motions are stopped through the drawable, so this has to happen before it is deleted.
        if (drawable_ && info->motion) drawable_->StopMotion(info->motion);
        delete info;
    }
    timeMotions_.Reset();
    if (!drawable_) return;
    delete drawable_;
    drawable_ = nullptr;
    // Reached only if a drawable was deleted, so the second hook does not fire for an instance
    // that had none.
    if (ILayoutWorld* world = GetLayoutWorld())
        world->InvokeHookSecond(reinterpret_cast<std::uintptr_t>(this->GetInstanceObject()));
}

// Does nothing without a drawable, an entry at index or a motion in that entry.
template <std::int32_t N>
void BGModelInstanceObjectPropertyT<N>::PlayTimeMotion(std::int32_t index) {
    const GlobalTimeMotionInfo* info = GetTimeMotion(index);
    if (drawable_ && info && info->motion) drawable_->PlayMotion(info->motion, 64.0f);
}

// The info stays in the list, so the motion can be started again with PlayTimeMotion.
template <std::int32_t N>
void BGModelInstanceObjectPropertyT<N>::StopTimeMotion(std::int32_t index) {
    const GlobalTimeMotionInfo* info = GetTimeMotion(index);
    if (drawable_ && info && info->motion) drawable_->StopMotion(info->motion);
}

// Prints the kept parent matrix, not the world matrix given to the drawable.
template <std::int32_t N>
void BGModelInstanceObjectPropertyT<N>::Dump(Common::ILayoutStringList* lines) {
    Common::AppendLine(lines, "Drawable: 0x%8p", static_cast<void*>(drawable_));
    Common::AppendLine(lines, "Parent Transform:");
    for (int i = 0; i < 4; ++i)
        Common::AppendLine(lines, "  %.2f, %.2f, %.2f, %.2f", double(parent_.row[i].x), double(parent_.row[i].y),
                           double(parent_.row[i].z), double(parent_.row[i].w));
}

// The templates' members are defined in this source file, so other sources can link only against
// the combinations instantiated here. A further base type needs its own pair of lines.
template class BGModelBaseObjectT<IBGChipModelBaseObject, kBGChipBaseType>;
template class BGModelBaseObjectT<IBGPartsModelBaseObject, kBGPartsBaseType>;
template class BGModelInstanceObjectPropertyT<kBGChipBaseType>;
template class BGModelInstanceObjectPropertyT<kBGPartsBaseType>;

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
