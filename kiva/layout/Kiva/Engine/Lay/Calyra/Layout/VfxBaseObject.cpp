/*
 * Ties the effect and leaf resources named in a record to a base object and runs an effect
 * manipulator for each instance. Setup requests the resources, and SetupInstance passes the effect
 * node to the property, whose SetupEffect builds the manipulator. When a node is bound later,
 * BindResources notifies the listeners and the property asks for setup again; the unbind notice
 * destroys the manipulator. The property keeps the last parent transform in parent_, so a rebuilt
 * effect can be placed without a new matrix from outside.
 */
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/External/LayExternalObjectManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/BoxShape.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObjectManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutResourceBindInfo.h>
#include <Kiva/Engine/Lay/Calyra/Layout/VfxBaseObject.h>
#include <Kiva/Engine/Memory/EngineLog.h>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

namespace {

using ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::MakeTypeCode;
// Setup requests with these codes and GetResourceTypeCode reports them, in the same order: effect
// at 0, leaf at 1.
constexpr std::uint32_t kEffectCode = MakeTypeCode("vins");
constexpr std::uint32_t kLeafCode = MakeTypeCode("leaf");

}  // namespace

VfxBaseObject::~VfxBaseObject() {
    SetEffectResource(nullptr);
    SetLeafResource(nullptr);
}

// The new node is referenced before the old one is released. If both are the same node with a
// count of 1, it goes to 2 and back to 1; the other order could free it. A null node just empties
// the slot.
void VfxBaseObject::Hold(ResourceNode*& slot, ResourceNode* node) {
    if (node) node->AddRef();
    if (slot) slot->Release();
    slot = node;
}

// The field is the offset of a pointer inside the record, not of the name itself, so one more step
// through the chunk is needed. Null without a record.
const ::FixedName* VfxBaseObject::Name(std::uint32_t field) {
    if (!core_.record) return nullptr;
    return reinterpret_cast<const ::FixedName*>(
        core_.chunk.At(core_.chunk.Pointer(core_.record + field), sizeof(::FixedName)));
}

// Returns 0 without a record, which a caller cannot tell from a stored 0.
std::uint32_t VfxBaseObject::GetEffectDataWord() {
    std::uint32_t word = 0;
    if (core_.record) core_.chunk.U32(core_.record + 40, &word);
    return word;
}

// Any index other than 0, negative ones included, gives the leaf code.
std::uint32_t VfxBaseObject::GetResourceTypeCode(std::int32_t index) { return index == 0 ? kEffectCode : kLeafCode; }

void VfxBaseObject::Setup(const LayoutSetupContext& context) {
    // Nothing can be requested without both, so resources from an earlier setup are dropped
    // instead of being left stale.
    if (!context.layout || !context.listener) {
        SetEffectResource(nullptr);
        SetLeafResource(nullptr);
        return;
    }
    // The order matters: results are read back by index, effect first and leaf second.
    const LayoutResourceKey keys[2] = {{kEffectCode, GetEffectResourceName()}, {kLeafCode, GetLeafResourceName()}};
    LayoutResourceResults results;
    RequestResources(context, keys, 2, &results);
    // The result list may be shorter than the request, so each index is checked and a missing one
    // clears its slot.
    SetEffectResource(results.GetCount() > 0 ? results[0] : nullptr);
    SetLeafResource(results.GetCount() > 1 ? results[1] : nullptr);
    results.Reset();
}

// A missing instance, a missing property, a property of another type and a failed effect setup all
// end in the same log line and false.
bool VfxBaseObject::SetupInstance(ILayoutInstanceObject* instance, const Math::Matrix44* matrix) {
    ILayoutInstanceObjectProperty* property = instance ? instance->GetProperty() : nullptr;
    auto* vfx = property && property->GetType() == kType ? static_cast<IVfxInstanceObjectProperty*>(property) : nullptr;
    // The matrix is set after SetupEffect because that call throws away the old manipulator and
    // its placement.
    if (vfx && vfx->SetupEffect(effect_)) {
        vfx->SetEffectMatrix(matrix);
        return true;
    }
    EngineLog("[Lay] VfxInstanceObjectPropertyのエフェクトセットアップに失敗\n", 2);
    return false;
}

bool VfxBaseObject::BindResources(ILayoutResourceBindInfo* info) {
    if (!info || info->GetBoundNodeCount() == 0) return false;
    // With an effect already held and nothing usable on offer, the current one stays. This counts
    // as success, and no listener is notified.
    if (effect_ && !info->IsUsable()) return true;
    ResourceNode* node = info->GetBoundNode(0);
    if (!node) return false;
    SetEffectResource(node);
    // Notify only after the node is stored, because listeners answer by running setup, which reads
    // effect_.
    core_.Notify(&ILayoutBaseObjectListener::OnBaseObjectNotify1);
    return true;
}

// Gives up the reference in one of two ways: moved into the array for its owner to release, or
// released right here.
bool VfxBaseObject::UnbindResources(LayoutResourceResults* releaseArray) {
    // The release array's owner takes this object's reference with the node.
    if (releaseArray) releaseArray->PushBack(effect_);
    else if (effect_) effect_->Release();
    // Cleared directly, since the reference is already given away and going through the setter
    // would release it a second time.
    effect_ = nullptr;
    core_.Notify(&ILayoutBaseObjectListener::OnBaseObjectNotify2);
    return true;
}

// ---- property ----

VfxBaseObject* VfxInstanceObjectProperty::Base() {
    // Null covers a missing instance, a missing base object and one of another type, so callers
    // need a single test. The type check is what makes the static_cast valid.
    ILayoutInstanceObject* instance = GetInstanceObject();
    ILayoutBaseObject* base = instance ? instance->GetBaseObject() : nullptr;
    return base && base->GetType() == VfxBaseObject::kType ? static_cast<VfxBaseObject*>(base) : nullptr;
}

// Follows the pointer stored 4 bytes into the type data. Null if the instance, the data or the
// entry is missing. Only one byte is asked of the chunk, so the reader must know how far the entry
// extends.
const void* VfxInstanceObjectProperty::GetEffectEntry() {
    ILayoutInstanceObject* instance = GetInstanceObject();
    if (!instance) return nullptr;
    const std::uint32_t data = instance->GetBaseTypeDataBinary();
    if (!data) return nullptr;
    const ChunkView& chunk = instance->GetChunk();
    const std::uint32_t entry = chunk.Pointer(data + 4);
    return entry ? chunk.At(entry, 1) : nullptr;
}

void VfxInstanceObjectProperty::GetParentMatrix(Math::Matrix44* out) { ParentRowsToMatrix(parent_, out); }

// Can be called repeatedly: deleting null does nothing, and the reset pointer also tells
// InitializeTypeSpec that no effect exists.
void VfxInstanceObjectProperty::DestroyEffectManipulator() {
    delete manipulator_;
    manipulator_ = nullptr;
}

bool VfxInstanceObjectProperty::SetupEffect(ResourceNode* node) {
    // The old effect goes first, so a null node works as a clear and an early failure leaves no
    // outdated effect running.
    DestroyEffectManipulator();
    if (!node) return false;
    External::ILayExternalObjectManager* external = GetLayExternalObjectManager();
    External::ILayEffectManager* effects = external ? external->GetEffectManager() : nullptr;
    External::ILayEffectManipulator* made = effects ? effects->CreateManipulator() : nullptr;
    if (!made) return false;
    VfxBaseObject* base = Base();
    // The user data is a bare value cast back to the manager, so whoever sets it must store
    // exactly that pointer type.
    auto* objects = base ? reinterpret_cast<ILayoutBaseObjectManager*>(base->GetUserData()) : nullptr;
    const External::EffectBindRequest request{node, 0, objects ? objects->GetLayoutManager() : nullptr};
    if (!made->Setup(request)) {
        EngineLog("[Lay:Vfx] EffectManipulatorの初期化に失敗しました\n", 2);
        // Not yet stored in manipulator_, so it has to be deleted here, and the property stays
        // without an effect.
        delete made;  // never used again
        return false;
    }
    manipulator_ = made;
    ILayoutInstanceObject* instance = GetInstanceObject();
    // Without an instance the effect is created hidden. The manipulator is already stored, so it
    // stays in place even when Create returns false.
    return manipulator_->Create(instance && instance->IsVisible(), GetEffectEntry());
}

// The matrix goes through the stored rows and back, so the effect gets exactly what a later
// OnChanged or rebuild will produce from parent_.
void VfxInstanceObjectProperty::UpdateWorldMatrix(const Math::Matrix44& parent, ILayoutInstanceObject*) {
    MatrixToParentRows(parent, parent_);
    Math::Matrix44 matrix;
    ParentRowsToMatrix(parent_, &matrix);
    SetEffectMatrix(&matrix);
}

void VfxInstanceObjectProperty::OnChanged(ILayoutInstanceObject* instance) {
    Math::Matrix44 matrix;
    ParentRowsToMatrix(parent_, &matrix);
    SetEffectMatrix(&matrix);
    // The flag is cleared once the matrix has been passed on, marking the change as handled.
    if (instance) instance->SetChanged(false);
}

// Needs both the instance and a base object of the right type; otherwise the request is silently
// dropped.
void VfxInstanceObjectProperty::SetUpOnBinding() {
    ILayoutInstanceObject* instance = GetInstanceObject();
    VfxBaseObject* base = Base();
    if (!instance || !base) return;
    Math::Matrix44 parent;
    ParentRowsToMatrix(parent_, &parent);
    base->OnInstanceSetup(instance, &parent);
}

void VfxInstanceObjectProperty::OnBaseObjectNotify0(ILayoutBaseObject*) { SetUpOnBinding(); }

// BindResources has stored the new node by now, so the setup started here can build from it.
void VfxInstanceObjectProperty::OnBaseObjectNotify1(ILayoutBaseObject* object) {
    base_.OnBaseObjectNotify1(object);
    SetUpOnBinding();
}

// UnbindResources has already emptied effect_, so the manipulator built from that node goes too.
void VfxInstanceObjectProperty::OnBaseObjectNotify2(ILayoutBaseObject* object) {
    base_.OnBaseObjectNotify2(object);
    DestroyEffectManipulator();
}

// False only when an effect already exists, which keeps a second call from restarting it. A failed
// SetupInstance still returns true, as the resource may be bound later and OnBaseObjectNotify1
// then tries again.
bool VfxInstanceObjectProperty::InitializeTypeSpec() {
    if (manipulator_) return false;
    if (VfxBaseObject* base = Base()) {
        Math::Matrix44 parent;
        ParentRowsToMatrix(parent_, &parent);
        base->SetupInstance(GetInstanceObject(), &parent);
    }
    return true;
}

void VfxInstanceObjectProperty::Dump(Common::ILayoutStringList* lines) {
    Common::AppendLine(lines, "Parent Transform:");
    Math::Matrix44 parent;
    // Prints the expanded matrix, so the fourth column that parent_ does not store appears as
    // well.
    ParentRowsToMatrix(parent_, &parent);
    for (int i = 0; i < 4; ++i)
        Common::AppendLine(lines, "  %.2f, %.2f, %.2f, %.2f", double(parent.row[i].x), double(parent.row[i].y),
                           double(parent.row[i].z), double(parent.row[i].w));
}

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
