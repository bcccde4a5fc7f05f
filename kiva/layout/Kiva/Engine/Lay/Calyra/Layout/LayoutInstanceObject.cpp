/*
 * Ties a layout instance to its record in a chunk, to a reference-counted base object and to a
 * property object chosen by that object's type. Type-specific work goes on to the property, and
 * work for nested units to the unit info. Initialize drops what was held, binds anew and ends with
 * a world matrix pass; Release undoes this when the last reference goes. Translation, rotation and
 * scale come from the record unless an override handle leads to values in the owning layout, which
 * is found through the base object.
 */
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/Common/NameCrc32.h>
#include <Kiva/Engine/Lay/Calyra/Display/LayoutDrawable.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutSetupListener.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObjectManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObjectProperty.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutObjectFactory.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutUnitInfo.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

namespace {

// Base object type whose instances get a unit info of their own in Initialize.
constexpr std::int32_t kUnitTreeType = 18;

// Works in turn with LayoutInstanceObject::ReleaseTree: this one walks child units and members,
// and each member walks its own children and unit, so nesting of any depth is covered. Null
// entries are skipped.
void ReleaseUnitTree(ILayoutUnitInfo* unit) {
    for (std::uint32_t i = 0; i < unit->GetChildUnitCount(); ++i)
        if (ILayoutUnitInfo* child = unit->GetChildUnit(i)) ReleaseUnitTree(child);
    for (std::uint32_t i = 0; i < unit->GetMemberCount(); ++i)
        if (ILayoutInstanceObject* member = unit->GetMember(i)) LayoutInstanceObject::ReleaseTree(member);
}

using Common::AppendLine;

}  // namespace

LayoutInstanceObject::LayoutInstanceObject() = default;

// Only drops references and does not walk the tree. After Release has run Terminate the fields are
// already null, and the second pass finds nothing to do.
LayoutInstanceObject::~LayoutInstanceObject() {
    ReleaseReferences();
}

// Takes ownership of the property. The held one is destroyed before the new one is stored, so pass
// a different object, or null to leave the instance without one.
void LayoutInstanceObject::SetInstanceProperty(ILayoutInstanceObjectProperty* property) {
    if (property_) {
        if (ILayoutObjectFactory* factory = GetLayoutObjectFactory()) factory->DestroyInstanceObjectProperty(property_);
    }
    property_ = property;
    if (property_) property_->SetInstanceObject(this);
}

// Can be called again on a live instance, since Terminate clears the earlier binding first.
// Returns true on every path, also without a base object or a unit info.
bool LayoutInstanceObject::Initialize(const LayoutInstanceObjectCreateInfo& info) {
    Terminate();
    SetChunk(info.binary.chunk);
    SetBinary(info.binary.offset);
    // Offset 0 stands for no record, so the field offset is added only to a real one; otherwise
    // the sum would look like a valid reference.
    SetTypeDataRef(binary_ ? binary_ + kInstanceTypeDataRef : 0);
    // Comes before the flags: SetVisible finds the layout through the base object and could not
    // request a post-update pass without it.
    SetBaseObject(info.baseObject);
    const std::uint8_t typeFlags = TypeDataFlags();
    SetVisible((typeFlags & kTypeDataVisible) != 0);
    SetInitTypeSpecOnResBound((typeFlags & kTypeDataInitOnResBound) != 0);
    // A unit tree builds its content from the definition record, and the other types are set up by
    // their base object. The two branches exclude each other, so a unit-tree base object gets no
    // OnInstanceSetup call from here.
    if (baseObject_ && baseObject_->GetType() == kUnitTreeType) {
        // The unit-tree base object's record is the unit definition.
        const LayoutRecordRef definition{baseObject_->GetChunk(), baseObject_->GetData()};
        CreateUnitInfo();
        // The instance is the root of its own unit, so unitRoot_ and unitInfo_ are the same object
        // here; DestroyUnitInfo relies on comparing the two.
        SetUnitRoot(GetUnitInfo());
        if (unitRoot_) unitRoot_->Initialize(definition, this, info.layout, info.creationWord);
    } else if (baseObject_) {
        baseObject_->OnInstanceSetup(this, info.parentMatrix);
    }
    Math::Matrix44 parent;
    if (info.parentMatrix) parent = *info.parentMatrix;
    else parent.setIdentity();
    // Last, because it passes the matrix on to the property and the unit info, which must exist by
    // now. Without a parent matrix the instance is placed relative to the identity.
    UpdateWorldMatrix(parent);
    return true;
}

// The tree walk goes first because it needs the property and the unit info, which
// ReleaseReferences destroys.
void LayoutInstanceObject::Terminate() {
    ReleaseTree(this);
    ReleaseReferences();
}

// Goes depth first: children, then the unit's content, then the instance itself. It only ends the
// type-specific state and drops no reference, so the objects stay valid during the walk.
void LayoutInstanceObject::ReleaseTree(ILayoutInstanceObject* instance) {
    for (std::uint32_t i = 0; i < instance->GetChildCount(); ++i)
        if (ILayoutInstanceObject* child = instance->GetChild(i)) ReleaseTree(child);
    if (ILayoutUnitInfo* unit = instance->GetUnitInfo()) ReleaseUnitTree(unit);
    instance->TerminateTypeSpec();
}

void LayoutInstanceObject::ReleaseReferences() {
    listeners_.Reset();
    if (baseObject_) {
        ILayoutBaseObject* old = baseObject_;
        // The field is cleared before the calls, so code they reach that looks at this instance
        // sees no base object instead of one on its way out.
        baseObject_ = nullptr;
        old->RemoveListener(this);
        old->Release();
    }
    SetInstanceProperty(nullptr);
    DestroyUnitInfo();
}

// Returns the number of direct child slots, not the size of the tree: two children with three
// children each give 2. The result of the nested calls is discarded.
std::uint32_t LayoutInstanceObject::PropagateContext(ILayoutBlock* block, std::uintptr_t word) {
    if (property_) property_->PropagateContext(word, block, this);
    if (unitInfo_) unitInfo_->PropagateContext(word, block);
    const std::uint32_t children = GetChildCount();
    for (std::uint32_t i = 0; i < children; ++i)
        if (ILayoutInstanceObject* child = GetChild(i)) child->PropagateContext(block, word);
    return children;
}

// The instance's own record wins over the unit member record. Callers get an empty string, not
// null, when there is no record or no name.
const char* LayoutInstanceObject::GetId() {
    const std::uint32_t record = binary_ ? binary_ : unitMemberBinary_;
    const char* id = record ? GetRecordName(chunk_, record) : nullptr;
    return id ? id : "";
}

// Gives 0 without a record, so 0 can mean that there is no id to compare.
std::uint32_t LayoutInstanceObject::GetIdCrc() {
    // Computed from the text, also when the record's stored value differs.
    return binary_ || unitMemberBinary_ ? NameCrc32(GetId()) : 0;
}

// The type data reference leads to two chunk pointers, user data at +0 and base type data at +4,
// followed by the flag byte at +8. All three readers answer 0 when the reference is 0.
std::uint32_t LayoutInstanceObject::GetUserDataBinary() {
    return typeDataRef_ ? chunk_.Pointer(typeDataRef_) : 0;
}

std::uint32_t LayoutInstanceObject::GetBaseTypeDataBinary() {
    return typeDataRef_ ? chunk_.Pointer(typeDataRef_ + 4) : 0;
}

std::uint8_t LayoutInstanceObject::TypeDataFlags() {
    std::uint8_t flags = 0;
    if (typeDataRef_) chunk_.U8(typeDataRef_ + 8, &flags);
    return flags;
}

bool LayoutInstanceObject::GetBinaryFlag1() {
    return (TypeDataFlags() & kTypeDataFlag1) != 0;
}

void LayoutInstanceObject::SetBaseObject(ILayoutBaseObject* object) {
    // The new reference is taken before the old one goes, so setting the base object it
    // already has cannot destroy it on the way.
    if (object) object->AddRef();
    if (baseObject_) {
        baseObject_->RemoveListener(this);
        baseObject_->Release();
    }
    baseObject_ = object;
    // Registration is what brings the OnBaseObjectNotify calls here; it has to be undone on the
    // old object before its reference is released, as above.
    if (baseObject_) baseObject_->AddListener(this);
    RebuildInstanceProperty();
}

// The property depends on the base object's type, so it is made afresh at each change of base
// object. Without a base object or a factory the instance is left with none.
void LayoutInstanceObject::RebuildInstanceProperty() {
    SetInstanceProperty(nullptr);
    if (!baseObject_) return;
    if (ILayoutObjectFactory* factory = GetLayoutObjectFactory())
        SetInstanceProperty(factory->CreateInstanceObjectProperty(baseObject_->GetType()));
}

bool LayoutInstanceObject::IsBaseObjectType(std::uint32_t type) {
    return baseObject_ && std::uint32_t(baseObject_->GetType()) == type;
}

// The base object's user data word is read as a pointer to its manager, so whoever sets that word
// must store an ILayoutBaseObjectManager pointer or 0. Null means no layout can be reached, and
// callers then do without overrides and post-update requests.
ILayoutManager* LayoutInstanceObject::OwningLayout() {
    if (!baseObject_) return nullptr;
    auto* manager = reinterpret_cast<ILayoutBaseObjectManager*>(baseObject_->GetUserData());
    return manager ? manager->GetLayoutManager() : nullptr;
}

// Reads three consecutive floats at field, +4 and +8; w comes from the caller, not the record.
// Without a record x, y and z are 0, for scale as well.
void LayoutInstanceObject::ReadBinaryVector(std::uint32_t field, float w, Math::Vector* out) {
    *out = Math::Vector(0.0f, 0.0f, 0.0f, w);
    if (!binary_) return;
    chunk_.F32(binary_ + field, &out->x);
    chunk_.F32(binary_ + field + 4, &out->y);
    chunk_.F32(binary_ + field + 8, &out->z);
}

// The kind indexes overrideHandle_ without a check, so it must be one of the three override kinds.
// A missing layout or a null value from the store falls back to the record.
void LayoutInstanceObject::GetOverridden(std::int32_t kind, std::uint32_t field, Math::Vector* out) {
    if (overrideHandle_[kind] >= 0) {
        if (ILayoutManager* layout = OwningLayout()) {
            const std::int32_t handle = overrideHandle_[kind];
            const float* value = kind == kOverrideTranslation ? layout->GetTranslationOverride(handle)
                                 : kind == kOverrideRotation  ? layout->GetRotationOverride(handle)
                                                              : layout->GetScaleOverride(handle);
            if (value) {
                *out = Math::Vector(value[0], value[1], value[2], 1.0f);
                return;
            }
        }
    }
    ReadBinaryVector(field, 1.0f, out);
}

// The first write of a kind allocates a slot in the layout's store, and later writes reuse its
// handle. The record is not touched, so the GetBinary getters still give the authored values.
void LayoutInstanceObject::SetOverride(std::int32_t kind, const Math::Vector& value) {
    ILayoutManager* layout = OwningLayout();
    if (!layout) return;  // no store to write to
    if (overrideHandle_[kind] < 0) {
        const std::int32_t handle = layout->AllocateTransformOverride(kind);
        // Handles are kept in 16 bits with negative meaning none: 32767 fits, while 32768 would
        // turn into -32768 and read as no override.
        if (handle < 0 || handle > INT16_MAX) return;
        overrideHandle_[kind] = std::int16_t(handle);
    }
    const float xyz[3] = {value.x, value.y, value.z};
    const std::int32_t handle = overrideHandle_[kind];
    if (kind == kOverrideTranslation) layout->SetTranslationOverride(handle, xyz);
    else if (kind == kOverrideRotation) layout->SetRotationOverride(handle, xyz);
    else layout->SetScaleOverride(handle, xyz);
    // Reached only after a write to the store; the early returns leave the changed flag as it was.
    SetChanged(true);
}

void LayoutInstanceObject::GetLocalTranslation(Math::Vector* out) {
    GetOverridden(kOverrideTranslation, kInstanceTranslation, out);
}
void LayoutInstanceObject::SetLocalTranslation(const Math::Vector& value) {
    SetOverride(kOverrideTranslation, value);
}
void LayoutInstanceObject::GetBinaryLocalTranslation(Math::Vector* out) {
    ReadBinaryVector(kInstanceTranslation, 1.0f, out);
}
void LayoutInstanceObject::GetLocalRotation(Math::Vector* out) {
    GetOverridden(kOverrideRotation, kInstanceRotation, out);
}
void LayoutInstanceObject::SetLocalRotation(const Math::Vector& value) {
    SetOverride(kOverrideRotation, value);
}
void LayoutInstanceObject::GetBinaryLocalRotation(Math::Vector* out) {
    ReadBinaryVector(kInstanceRotation, 1.0f, out);
}
void LayoutInstanceObject::GetLocalScale(Math::Vector* out) {
    GetOverridden(kOverrideScale, kInstanceScale, out);
}
void LayoutInstanceObject::SetLocalScale(const Math::Vector& value) {
    SetOverride(kOverrideScale, value);
}
void LayoutInstanceObject::GetBinaryLocalScale(Math::Vector* out) {
    ReadBinaryVector(kInstanceScale, 1.0f, out);
}

void LayoutInstanceObject::GetLocalRotationTranslationMatrix(Math::Matrix44* out) {
    Math::Vector rotation, translation;
    GetLocalRotation(&rotation);
    GetLocalTranslation(&translation);
    out->makeRotationEuler(rotation.x, rotation.y, rotation.z);
    out->setTranslation(translation);
}

void LayoutInstanceObject::GetLocalMatrix(Math::Matrix44* out) {
    // S . R . T with row vectors: each rotation row scaled by its axis, translation in row 3.
    Math::Vector scale;
    GetLocalScale(&scale);
    GetLocalRotationTranslationMatrix(out);
    // Row 3 is left out so that scale does not move the instance. With scale (2, 1, 1) a rotation
    // row 0 of (1, 0, 0, 0) becomes (2, 0, 0, 0), and the translation stays.
    for (int row = 0; row < 3; ++row) {
        const float s = scale[row];
        for (int c = 0; c < 4; ++c) (*out)[row][c] *= s;
    }
}

// The property is told at each call with true, even if the flag was already set; clearing the flag
// is silent.
void LayoutInstanceObject::SetChanged(bool changed) {
    if (changed) flags_ |= kFlagChanged;
    else flags_ &= std::uint8_t(~kFlagChanged);
    if (changed && property_) property_->OnChanged(this);
}

// Accepts any integer, unlike GetOverridden: a kind outside the range counts as not overridden.
bool LayoutInstanceObject::HasTransformOverride(std::int32_t kind) {
    return kind >= 0 && kind < kOverrideKindCount && overrideHandle_[kind] >= 0;
}

std::int16_t LayoutInstanceObject::GetTransformOverrideHandle(std::int32_t kind) {
    return kind >= 0 && kind < kOverrideKindCount ? overrideHandle_[kind] : std::int16_t(-1);
}

void LayoutInstanceObject::SetVisible(bool visible) {
    // Setting the same state again costs no post-update pass.
    if (visible == IsVisible()) return;
    SetVisibleFlag(visible);
    // The layout applies visibility on its next post-update pass.
    if (ILayoutManager* layout = OwningLayout()) layout->RequestPostUpdate();
}

// Changes the bit alone, without the post-update request that SetVisible makes.
void LayoutInstanceObject::SetVisibleFlag(bool visible) {
    if (visible) flags_ |= kFlagVisible;
    else flags_ &= std::uint8_t(~kFlagVisible);
}

void LayoutInstanceObject::SetInitTypeSpecOnResBound(bool on) {
    if (on) flags_ |= kFlagInitOnResBound;
    else flags_ &= std::uint8_t(~kFlagInitOnResBound);
}

// More than a query: a type other than 1, 2 or 14 also writes a report, so call it only where a
// shape is really expected. A missing base object is reported as type 0.
bool LayoutInstanceObject::IsModelType() {
    const std::int32_t type = baseObject_ ? baseObject_->GetType() : 0;
    if (type == 1 || type == 2 || type == 14) return true;
    char line[160];
    std::snprintf(line, sizeof line, "[Lay][InstObj] Shapeを持っていないタイプ(Base:%d)のInstanceにSetNodeVisible発行\n",
                  int(type));
    EngineLog(line, 2);
    return false;
}

// False when the type has no shapes, there is no property, or the index yields no shape; nothing
// is changed in these cases.
bool LayoutInstanceObject::SetNodeVisibleOnShape(std::uintptr_t a, std::uintptr_t b, float c,
                                                 std::int32_t shapeIndex) {
    if (!IsModelType() || !property_) return false;
    Display::ILayoutDrawable* shape = property_->GetShape(shapeIndex);
    if (!shape) return false;
    shape->SetNodeVisible(a, b, c);
    return true;
}

void LayoutInstanceObject::SetNodeVisible(std::uintptr_t a, std::uintptr_t b, float c) {
    SetNodeVisibleOnShape(a, b, c, 0);
}

bool LayoutInstanceObject::InitializeTypeSpec() {
    return property_ ? property_->InitializeTypeSpec() : false;
}

void LayoutInstanceObject::TerminateTypeSpec() {
    if (property_) property_->TerminateTypeSpec();
}

// Any earlier unit info is destroyed first. The instance table is made at once, so Initialize
// receives a unit that already has it; without a factory unitInfo_ stays null.
void LayoutInstanceObject::CreateUnitInfo() {
    DestroyUnitInfo();
    ILayoutObjectFactory* factory = GetLayoutObjectFactory();
    unitInfo_ = factory ? factory->CreateUnitInfo() : nullptr;
    if (unitInfo_) unitInfo_->CreateInstanceTable();
}

void LayoutInstanceObject::DestroyUnitInfo() {
    if (!unitInfo_) return;
    ILayoutUnitInfo* unit = unitInfo_;
    // Cleared before the notification and the destroy call, so a nested DestroyUnitInfo returns at
    // once and cannot destroy the unit twice.
    unitInfo_ = nullptr;
    // A root instance's unit root is its own unit: not kept past it.
    if (unitRoot_ == unit) unitRoot_ = nullptr;
    unit->NotifyReleased();
    if (ILayoutObjectFactory* factory = GetLayoutObjectFactory()) factory->DestroyUnitInfo(unit);
}

// The property gets the parent's matrix together with the instance, while the unit info gets the
// finished world matrix, since its members are placed relative to this instance.
void LayoutInstanceObject::UpdateWorldMatrix(const Math::Matrix44& parent) {
    if (property_) property_->UpdateWorldMatrix(parent, this);
    Math::Matrix44 local, world;
    GetLocalMatrix(&local);
    parent.multiply(world, local);  // local first
    if (unitInfo_) unitInfo_->UpdateWorldMatrix(world);
}

// Follows GetParent, whereas GetTopOwner follows GetOwner. Both return the instance itself when
// the first link is null, and both need a chain without cycles to end.
ILayoutInstanceObject* LayoutInstanceObject::GetRoot() {
    ILayoutInstanceObject* at = this;
    while (ILayoutInstanceObject* parent = at->GetParent()) at = parent;
    return at;
}

ILayoutInstanceObject* LayoutInstanceObject::GetTopOwner() {
    ILayoutInstanceObject* at = this;
    while (ILayoutInstanceObject* owner = at->GetOwner()) at = owner;
    return at;
}

void LayoutInstanceObject::AddListener(ILayoutInstanceObjectListener* listener) {
    if (listener) listeners_.PushBack(listener);
}

void LayoutInstanceObject::RemoveListener(ILayoutInstanceObjectListener* listener) {
    if (!listener) return;
    const std::ptrdiff_t at = listeners_.Find(listener);
    if (at >= 0) listeners_.RemoveSwap(std::size_t(at));
}

// Busy if either part is: a unit still at work keeps the instance busy after its own property is
// done.
bool LayoutInstanceObject::IsTypeSpecBusy() {
    return (property_ && property_->IsTypeSpecBusy()) || (unitInfo_ && unitInfo_->IsTypeSpecBusy());
}

void LayoutInstanceObject::RefreshTypeSpec(std::uint32_t step) {
    if (unitInfo_) unitInfo_->RefreshTypeSpec(step);
    if (property_) property_->RefreshTypeSpec(step);
}

// A hidden instance is passed on as inactive even when on is true. SetVisible does not call this,
// so a change of visibility takes effect here only at the next call.
void LayoutInstanceObject::SetActive(bool on) {
    const bool active = on && IsVisible();
    if (property_) property_->SetTypeSpecActive(active);
    if (unitInfo_) unitInfo_->SetActive(0, active);
}

void LayoutInstanceObject::Release() {
    // The test for 0 keeps an extra call from wrapping the count, and also stops a nested Release
    // during the teardown below, when the count is already 0.
    if (refCount_ == 0 || --refCount_ != 0) return;
    // Listeners hear of the release while the base object, property and unit are still in place;
    // Terminate then empties the listener list.
    for (std::size_t i = 0; i < listeners_.GetCount(); ++i) listeners_[i]->OnInstanceObjectReleased(this);
    Terminate();
    if (ILayoutObjectFactory* factory = GetLayoutObjectFactory()) factory->DestroyInstanceObject(this);
    else delete this;
}

// The three notifications arrive through the listener registration made in SetBaseObject and go on
// to the property. The owner pointer is followed without a test, so it must not be null when a
// property exists.
void LayoutInstanceObject::OnBaseObjectNotify0(ILayoutBaseObject** owner) {
    if (property_) property_->OnBaseObjectNotify0(*owner);
}
void LayoutInstanceObject::OnBaseObjectNotify1(ILayoutBaseObject** owner) {
    if (property_) property_->OnBaseObjectNotify1(*owner);
}
void LayoutInstanceObject::OnBaseObjectNotify2(ILayoutBaseObject** owner) {
    if (property_) property_->OnBaseObjectNotify2(*owner);
}

void LayoutInstanceObject::Dump(Common::ILayoutStringList* lines) {
    if (!lines) return;
    // Offsets are turned into addresses only when they are not 0; otherwise the chunk's base
    // address would be printed as if it were a record.
    const void* bin = binary_ ? chunk_.Base() + binary_ : nullptr;
    const std::uint32_t userData = GetUserDataBinary(), typeData = GetBaseTypeDataBinary();
    AppendLine(lines, "Instance Object Addr: 0x%8p", static_cast<void*>(this));
    AppendLine(lines, "Instance Object ID: %s", GetId());
    AppendLine(lines, "InstObj Bin: 0x%8p", bin);
    AppendLine(lines, "InstObj UserData Bin: 0x%8p", userData ? static_cast<const void*>(chunk_.Base() + userData) : nullptr);
    AppendLine(lines, "BaseTypeData Bin: 0x%8p", typeData ? static_cast<const void*>(chunk_.Base() + typeData) : nullptr);
    AppendLine(lines, "BaseObject: 0x%8p", static_cast<void*>(baseObject_));
    if (baseObject_) {
        AppendLine(lines, "BaseObject Type: %u", unsigned(baseObject_->GetType()));
        AppendLine(lines, "BaseObject ID: %s", baseObject_->GetId());
    } else {
        AppendLine(lines, "BaseObject Type: --");
        AppendLine(lines, "BaseObject ID: ----");
    }
    AppendLine(lines, "UnitInfo: 0x%8p", static_cast<void*>(unitInfo_));
    AppendLine(lines, "UnitRoot: 0x%8p", static_cast<void*>(unitRoot_));
    AppendLine(lines, "UnitMember Bin: 0x%8p",
         unitMemberBinary_ ? static_cast<const void*>(chunk_.Base() + unitMemberBinary_) : nullptr);
    Math::Vector v;
    // These getters include overrides, so the dump shows the values in effect, which can differ
    // from those in the record.
    GetLocalTranslation(&v);
    AppendLine(lines, "Local Trans: %.2f, %.2f %.2f", double(v.x), double(v.y), double(v.z));
    GetLocalRotation(&v);
    AppendLine(lines, "Local Rot: %.2f, %.2f %.2f", double(v.x), double(v.y), double(v.z));
    GetLocalScale(&v);
    AppendLine(lines, "Local Scale: %.2f, %.2f %.2f", double(v.x), double(v.y), double(v.z));
    AppendLine(lines, "Visible: %s", IsVisible() ? "o" : "x");
    AppendLine(lines, "InitTypeSpecOnResBound: %s", IsInitTypeSpecOnResBound() ? "o" : "x");
    AppendLine(lines, "RefCount: %d", int(refCount_));
    if (property_) {
        lines->Append("-- Type Specific --");
        property_->Dump(lines);
    }
}

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
