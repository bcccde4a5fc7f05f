/*
 * Answers queries over the layouts of the layout world and supplies the resource-rebinding, motion
 * and shape methods of LayoutInstanceObject. The free functions reach the world through the layout
 * system and end quietly when a manager is absent: a name look-up, a raycast that accepts only
 * hits on attribute objects, and a sound blend found at a point and then applied. The blend
 * travels in an SEBlendResult, filled by the find step and consumed by the apply step. Rebinding
 * runs the other way, from an instance to its owning layout, whose binder finds nodes for the
 * references not bound yet. The motion methods only pack options and forward to MotionUtils.
 */
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObjectUtils.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/ISceneObject/IReferenceResource.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutSystem.h>
#include <Kiva/Engine/Lay/Calyra/Display/MotionUtils.h>
#include <Kiva/Engine/Lay/Calyra/Common/DynamicArray.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayoutMemoryObject.h>
#include <Kiva/Engine/Lay/Calyra/External/LayExternalManagers.h>
#include <Kiva/Engine/Lay/Calyra/External/LayExternalObjectManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObjectManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutResourceBindInfo.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutSetupListener.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutWorld.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace Varn::Kiva::Engine::Lay::Calyra {

namespace {

using Layout::ILayoutInstanceObject;
using Layout::ILayoutManager;
using Layout::ILayoutWorld;
using RigidBodyHandle = External::Kinet::ILayRigidBodyManipulator;

// Selects the per-type instance list that the blend query walks.
constexpr std::int32_t kSoundEffectType = 6;
// A raycast hit must carry this number on both its base object and its property.
constexpr std::int32_t kAttributeType = 11;
constexpr std::uint8_t kBlendBoxPlayMode = 10;
// Sound-effect record fields read by the blend query.
constexpr std::uint32_t kSEBlendBlockField = 36;
// Read as a single byte, while the block field at 36 is read as a 32-bit offset into the same
// chunk.
constexpr std::uint32_t kSEPlayModeField = 40;

// Null while no layout system exists; each caller treats that as nothing found.
ILayoutWorld* World() {
    auto* system = GetLayoutSystem();
    return system ? system->GetLayoutWorld() : nullptr;
}

// Null when either the external object manager or its physics manager is absent; the raycast then
// reports no hit.
External::ILayPhysicsManager* PhysicsManager() {
    External::ILayExternalObjectManager* external = GetLayExternalObjectManager();
    return external ? external->GetPhysicsManager() : nullptr;
}

// The layout's resource name: the id of the node it was set up from; null without one.
const char* LayoutResourceName(ILayoutManager* layout) {
    Layout::LayoutResourceNode* node = layout->GetResourceNode();
    return node ? node->GetResourceId().chars : nullptr;
}

// One blend box found: entry names follow the mode byte and a spare byte, each ending inside
// the chunk. False for a block that cannot be read or a mode other than 0 and 1.
bool ReadBlendBlock(ILayoutManager* layout, const Layout::ChunkView& chunk, std::uint32_t block, float weight0,
                    SEBlendResult* out) {
    // The output is written only after every read has succeeded, so a refused block leaves the
    // result as it was and the search can go on to the next box.
    std::uint8_t mode = 0;
    // Offset 0 means the record has no blend block.
    if (block == 0 || !chunk.U8(block, &mode) || mode > 1) return false;
    if (mode == 0) {
        const char* first = chunk.Text(block + 2);
        if (!first) return false;
        // The second name starts after the first one's terminating zero: with block 100 and a
        // first name of 2 characters, the names are at 102 and 105.
        const char* second = chunk.Text(block + 2 + std::uint32_t(std::strlen(first)) + 1);
        if (!second) return false;
        out->entry[0].instance = layout->FindInstanceObjectByName(first);
        out->entry[1].instance = layout->FindInstanceObjectByName(second);
    } else {
        // Mode 1 holds two one-byte presets at the place where mode 0 starts its first name.
        std::uint8_t preset0 = 0, preset1 = 0;
        if (!chunk.U8(block + 2, &preset0) || !chunk.U8(block + 3, &preset1)) return false;
        out->entry[0].preset = preset0;
        out->entry[1].preset = preset1;
    }
    out->mode = mode;
    out->entry[0].weight = weight0;
    // The two weights add up to 1: a weight0 of 0.75 leaves 0.25 for the second entry.
    out->entry[1].weight = 1.0f - weight0;
    out->found = 1;
    return true;
}

// A bind info over the layout's binder. Every look-up takes the next index, a failed one
// included, so entry i always answers reference i.
class SimpleFindResourceBindInfo : public Layout::ILayoutResourceBindInfo {
public:
    explicit SimpleFindResourceBindInfo(Layout::LayoutBinder* finder) : finder_(finder) {}
    std::int32_t AddResource(ResourceNode* node) override {
        // Null nodes are stored like any other, since they hold the place of a reference. The only
        // failure is an append that finds no room, and then no index is used up.
        if (!nodes_.PushBack(node)) return -1;
        return std::int32_t(nodes_.GetCount()) - 1;
    }
    std::int32_t FindResource(const char* id, std::uint32_t type, std::uintptr_t) override {
        // A null id returns before anything is appended, so the caller must add a placeholder
        // itself to keep the numbering in step.
        if (!id) return -1;
        // A name the binder can't find still appends its null answer and returns a valid index; -1
        // therefore doesn't tell whether a node was found.
        return AddResource(finder_->FindResource(type, Layout::ReduceResourceName(id)));
    }
    std::uint32_t GetBoundNodeCount() override { return std::uint32_t(nodes_.GetCount()); }
    ResourceNode* GetBoundNode(std::uint32_t index) override {
        // Null stands for an index past the end as well as for a placeholder.
        return index < nodes_.GetCount() ? nodes_[index] : nullptr;
    }
    ResourceNode* GetBoundNodeAt(std::uint32_t index) override { return GetBoundNode(index); }
    // Numbering starts again at 0 after this.
    void ClearResources() override { nodes_.Resize(0); }
    bool IsUsable() override { return true; }

private:
    // Borrowed from the layout and not released here, so it must outlive this object.
    Layout::LayoutBinder* finder_;
    Common::TDynamicPointerArray<ResourceNode> nodes_;
};

}  // namespace

LayoutRaycastHit::~LayoutRaycastHit() {
    // Gives up the reference held on the last body hit.
    SetCollisionObject(nullptr);
}

void LayoutRaycastHit::SetCollisionObject(RigidBodyHandle* object) {
    // The new body is referenced before the old one is released. When both are the same object,
    // the opposite order could drop its last reference and leave a dangling pointer.
    if (object) object->AddRef();
    if (collisionObject_) collisionObject_->Release();
    collisionObject_ = object;
}

ILayoutInstanceObject* FindInstanceObject(const char* layoutName, const char* instanceName) {
    ILayoutWorld* world = World();
    if (!instanceName || !layoutName || !world) return nullptr;
    for (std::int32_t i = 0; i < world->GetLayoutCount(); ++i) {
        ILayoutManager* layout = world->GetLayout(i);
        const char* name = layout ? LayoutResourceName(layout) : nullptr;
        // The comparison is bounded by the name's size because a full-length resource name has no
        // terminating zero. The first layout that matches decides the answer, even if it doesn't
        // hold the instance and a later layout of the same name does.
        if (name && std::strncmp(name, layoutName, sizeof(::FixedName)) == 0)
            return layout->FindInstanceObjectByName(instanceName);
    }
    return nullptr;
}

bool RaycastCollision(const LayoutRaycastQuery& query, LayoutRaycastHit& hit, std::uint32_t option) {
    ILayoutWorld* world = World();
    ILayoutManager* layout = world ? world->FindLayoutById(query.layoutId) : nullptr;
    if (!layout) return false;
    const Math::Vector d(query.end.x - query.start.x, query.end.y - query.start.y, query.end.z - query.start.z,
                         query.end.w - query.start.w);
    const float squared3 = d.x * d.x + d.y * d.y + d.z * d.z;
    // Rejects a ray without spatial length before the division below; written as a negated test so
    // that NaN is refused too.
    if (!(squared3 > 0.0f)) return false;
    External::ILayPhysicsManager* physics = PhysicsManager();
    if (!physics) return false;
    // The direction is normalised over x, y and z alone, while the length also counts the w
    // difference. For a difference of (3, 4, 0, 0) the length is 5 and the direction (0.6, 0.8,
    // 0); with equal w at both ends the two measures agree.
    const float length = std::sqrt(squared3 + d.w * d.w);
    const float inverse = 1.0f / std::sqrt(squared3);
    External::ILayPhysicsManager::RaycastQuery ray{{query.start.x, query.start.y, query.start.z, query.start.w},
                                                   {d.x * inverse, d.y * inverse, d.z * inverse, 0.0f},
                                                   length,
                                                   query.filter};
    External::ILayPhysicsManager::RaycastResult result;
    if (!physics->Raycast(ray, result, std::int32_t(option))) return false;

    hit.position = Math::Vector(result.position[0], result.position[1], result.position[2], result.position[3]);
    hit.normal = Math::Vector(result.normal[0], result.normal[1], result.normal[2], result.normal[3]);
    hit.attributeIndex = result.triangle;
    // Takes a reference on the new body and releases the one from an earlier cast, so one hit
    // object can serve several casts.
    hit.SetCollisionObject(result.GetHitBody());
    hit.hitShape = result.shape;

    RigidBodyHandle* body = hit.GetCollisionObject();
    ILayoutInstanceObject* owner = body ? body->GetLayoutOwner() : nullptr;
    Layout::ILayoutBaseObject* base = owner ? owner->GetBaseObject() : nullptr;
    // A ray that strikes something other than an attribute object answers false, yet position,
    // normal, triangle, shape and collision object are already written. Callers must go by the
    // return value, not by whether those fields changed.
    if (!base || base->GetType() != kAttributeType) return false;
    Layout::ILayoutInstanceObjectProperty* property = owner->GetProperty();
    if (!property || property->GetType() != kAttributeType) return false;
    // Written only once both type checks have passed; on a false answer it keeps its former value.
    hit.hitInstance = owner;
    Layout::IAttributeBaseObject* attributes = Layout::AsAttributeBaseObject(base);
    if (attributes && query.wantDrawEnv) {
        // The column names the layout's draw environment; the value is kept once the layout
        // has a draw-environment container to look it up in.
        (void)attributes->FindColumn("DrawEnv");
    }
    if (attributes && query.wantShadowId) {
        const std::int32_t column = attributes->FindColumn("ShadowID");
        // The triangle index serves as the row of the attribute table. Without a "ShadowID" column
        // the hit's shadowId is left untouched.
        if (column >= 0) hit.shadowId = attributes->GetValue(column, hit.attributeIndex);
    }
    return true;
}

bool RaycastCollision(const Math::Vector& start, const Math::Vector& end, std::uint32_t filter,
                      std::uint32_t layoutId, LayoutRaycastHit& hit, std::uint32_t option) {
    // The draw-environment and shadow-id wishes aren't parameters of this form, so they keep the
    // query's own defaults.
    LayoutRaycastQuery query;
    query.start = start;
    query.end = end;
    query.filter = filter;
    query.layoutId = layoutId;
    return RaycastCollision(query, hit, option);
}

void FindSEBlendAtPosition(const Math::Vector& point, SEBlendResult* out) {
    if (!out) return;
    *out = SEBlendResult{};
    ILayoutWorld* world = World();
    if (!world) return;
    // Layouts and their effects are searched in list order and the first usable box wins;
    // overlapping boxes are not mixed.
    for (std::int32_t i = 0; i < world->GetLayoutCount(); ++i) {
        ILayoutManager* layout = world->GetLayout(i);
        const Layout::LayoutInstanceList* effects = layout ? layout->GetInstanceObjectsOfType(kSoundEffectType) : nullptr;
        if (!effects) continue;
        for (std::uint32_t k = 0; k < effects->GetCount(); ++k) {
            ILayoutInstanceObject* instance = (*effects)[k];
            Layout::ILayoutBaseObject* base = instance ? instance->GetBaseObject() : nullptr;
            if (!base || !instance->IsVisible()) continue;
            const Layout::ChunkView& chunk = base->GetChunk();
            const std::uint32_t record = base->GetData();
            std::uint8_t playMode = 0;
            // Only records whose play mode marks them as blend boxes take part; a record that
            // can't be read is passed over.
            if (record == 0 || !chunk.U8(record + kSEPlayModeField, &playMode) || playMode != kBlendBoxPlayMode)
                continue;
            Math::Matrix44 local, inverse;
            instance->GetLocalMatrix(&local);
            // The box is a unit cube centred on the origin of the instance's own space. Moving the
            // point into that space lets one fixed test of -0.5 to 0.5 cover any position,
            // rotation or scale.
            local.inverseAffine(inverse);
            Math::Vector p;
            inverse.transformPoint(p, point);
            // Written so that NaN (a flat box) is outside.
            const bool inside = p.x >= -0.5f && p.x <= 0.5f && p.y >= -0.5f && p.y <= 0.5f && p.z >= -0.5f &&
                                p.z <= 0.5f;
            if (!inside) continue;
            std::uint32_t block = 0;
            if (!chunk.U32(record + kSEBlendBlockField, &block)) continue;
            // The depth along the box's z axis becomes the first entry's weight: -0.5 gives 0,
            // 0.25 gives 0.75 and 0.5 gives 1. An unreadable block doesn't end the search.
            if (ReadBlendBlock(layout, chunk, block, p.z + 0.5f, out)) return;
        }
    }
}

void ApplySEBlend(const SEBlendResult& result) {
    External::ILayExternalObjectManager* external = GetLayExternalObjectManager();
    External::ILaySoundManager* sound = external ? external->GetSoundManager() : nullptr;
    if (!result.found) {
        // Outside every box the manager's presets and weights are zeroed, which ends a preset
        // blend set by an earlier call.
        if (sound) sound->SetManagerParameters(0, 0, 0.0f, 0.0f);
        return;
    }
    if (result.mode == 1) {
        if (sound)
            sound->SetManagerParameters(result.entry[0].preset, result.entry[1].preset, result.entry[0].weight,
                                  result.entry[1].weight);
        return;
    }
    // Mode 0 goes to the two named instances instead of the manager, each getting its own weight.
    for (const SEBlendEntry& e : result.entry) {
        if (!e.instance) continue;
        // The cast yields null for a missing property or one of another type, and that entry is
        // skipped.
        if (auto* property = dynamic_cast<Layout::ISEInstanceObjectProperty*>(e.instance->GetProperty()))
            property->SendSoundValue(e.weight);
    }
}

void UpdateSEBlendAtPosition(const Math::Vector& point) {
    SEBlendResult result;
    // Must also be called once the point has left a box, because the not-found result is what
    // resets the manager.
    FindSEBlendAtPosition(point, &result);
    ApplySEBlend(result);
}

namespace Layout {

void LayoutInstanceObject::RebindResources(const char* resourceId) {
    // An empty id skips the binding and only initialises the type-specific part; null or any other
    // text binds first. The text itself isn't used to choose resources.
    if (!resourceId || *resourceId != '\0') BindMissingResources();
    InitializeTypeSpec();
}

// Looks up the base object's unbound references in the layout's binder and hands the layout one
// bind-info entry per reference, in reference order. Does nothing without a binder or a base
// object.
void LayoutInstanceObject::BindMissingResources() {
    ILayoutManager* layout = OwningLayout();
    LayoutBinder* finder = layout ? layout->GetBinder() : nullptr;
    ILayoutBaseObject* base = baseObject_;
    if (!finder || !base) return;
    // A reference's id as text: a 16-byte name need not end in a zero.
    struct Id {
        // One byte longer than the name and zero-filled, so the text ends properly even when all
        // 16 bytes are in use.
        char text[sizeof(::FixedName) + 1] = {};
        bool present = false;
    };
    auto idOf = [base](std::int32_t i) {
        Id id;
        if (const ::FixedName* name = base->GetResourceName(i)) {
            std::memcpy(id.text, name->chars, sizeof name->chars);
            id.present = true;
        }
        return id;
    };
    auto isBound = [base, &idOf](std::int32_t i) {
        const Id id = idOf(i);
        // A reference without a name counts as unbound, so it always leads to the full pass below.
        if (!id.present) return false;
        // The bound check reduces the name just as the binder look-up does; if the two differed, a
        // bound resource would be taken for a missing one.
        const ::FixedName key = ReduceResourceName(id.text);
        const std::uint32_t type = base->GetResourceTypeCode(i);
        return base->FindBoundResource(&type, &key) != nullptr;
    };
    const std::int32_t count = base->GetResourceCount();
    std::int32_t first = 0;
    while (first < count && isBound(first)) ++first;
    // With every reference bound, the layout isn't asked to set the base object up again.
    if (first >= count) return;

    SimpleFindResourceBindInfo info(finder);
    const auto owner = reinterpret_cast<std::uintptr_t>(layout->GetHeaderInfo());
    // Starts at 0 rather than at the first gap, since entries are matched to references by index.
    // With references bound, missing, bound, the list becomes null, node, null.
    for (std::int32_t i = 0; i < count; ++i) {
        if (isBound(i)) {
            info.AddResource(nullptr);
            continue;
        }
        const Id id = idOf(i);
        const std::uint32_t type = base->GetResourceTypeCode(i);
        // Negative for a reference without an id or when the append failed; a name unknown to the
        // binder isn't reported here.
        if (info.FindResource(id.present ? id.text : nullptr, type, owner) < 0) {
            char line[160];
            std::snprintf(line, sizeof line, "[Lay:InstObjUtil:BindInfo] ResID:%s ResType:0x%08x -> failed.\n",
                          id.present ? id.text : "(null)", type);
            EngineLog(line, 2);
            // The reference keeps its index so the ones after it stay in place.
            info.AddResource(nullptr);
        }
    }
    layout->SetupBaseObjectResources(base, &info);
}

}  // namespace Layout

// ---- motion and shape adapters ----

namespace {

namespace MU = Display::MotionUtils;

// (flag, value, pause, from end, start time) as a form passes them; null options pass zeros.
MU::PlayMotionOptions Passed(const MU::PlayMotionOptions* options, bool withStart, bool fromEnd) {
    // Without options the struct's own defaults are passed on unchanged.
    MU::PlayMotionOptions passed;
    if (!options) return passed;
    passed.optionFlag = options->optionFlag;
    passed.option = options->option;
    passed.atEnd = fromEnd ? 1 : 0;
    passed.startTime = withStart ? options->startTime : 0;
    return passed;
}

// Stands in for caller options in the two Default forms, with flag, value and pause all set to 1;
// the end marker and start time keep the struct's defaults.
MU::PlayMotionOptions DefaultOptions() {
    MU::PlayMotionOptions passed;
    passed.optionFlag = 1;
    passed.option = 1;
    passed.pause = 1;
    return passed;
}

}  // namespace

bool Layout::LayoutInstanceObject::PlayMotion(std::int32_t key, const PlayMotionOptions* options) {
    const MU::PlayMotionOptions passed = Passed(options, true, false);
    return MU::PlayInstanceMotion(this, key, &passed, 0);
}
bool Layout::LayoutInstanceObject::PlayMotionResource(ResourceNode* resource, const PlayMotionOptions* options) {
    const MU::PlayMotionOptions passed = Passed(options, true, false);
    return MU::PlayInstanceMotionResource(this, resource, &passed, 0);
}
bool Layout::LayoutInstanceObject::PlayMotionDefault(std::int32_t key) {
    const MU::PlayMotionOptions passed = DefaultOptions();
    return MU::PlayInstanceMotion(this, key, &passed, 0);
}
bool Layout::LayoutInstanceObject::PlayMotionResourceDefault(ResourceNode* resource) {
    const MU::PlayMotionOptions passed = DefaultOptions();
    return MU::PlayInstanceMotionResource(this, resource, &passed, 0);
}
bool Layout::LayoutInstanceObject::PlayMotionFromEnd(std::int32_t key, const PlayMotionOptions* options) {
    // Playing from the end ignores the start time in the caller's options and passes 0 for it.
    const MU::PlayMotionOptions passed = Passed(options, false, true);
    return MU::PlayInstanceMotion(this, key, &passed, 0);
}
bool Layout::LayoutInstanceObject::PlayMotionResourceFromEnd(ResourceNode* resource, const PlayMotionOptions* options) {
    const MU::PlayMotionOptions passed = Passed(options, false, true);
    return MU::PlayInstanceMotionResource(this, resource, &passed, 0);
}
bool Layout::LayoutInstanceObject::StopMotion(std::int32_t key) { return MU::StopInstanceMotion(this, key, 0); }
bool Layout::LayoutInstanceObject::StopMotionResource(ResourceNode* resource) {
    return MU::StopInstanceMotionResource(this, resource, 0);
}
bool Layout::LayoutInstanceObject::IsPlayingMotion(std::int32_t key) { return MU::IsInstanceMotionPlaying(this, key, 0); }
bool Layout::LayoutInstanceObject::IsPlayingMotionResource(ResourceNode* resource) {
    return MU::IsInstanceMotionResourcePlaying(this, resource, 0);
}
bool Layout::LayoutInstanceObject::SetShapeNodeVisible(std::uintptr_t data, std::uintptr_t a) {
    return MU::SetInstanceNodeVisible(this, data, a, 0);
}
std::int32_t Layout::LayoutInstanceObject::SetShapeMaskBit(std::uint32_t index) {
    // The index wraps at 32, because shifting a 32-bit value by 32 or more is undefined: index 33
    // passes the value 2, the same as index 1. The call's success is answered as 1 or 0.
    return MU::SetInstanceModelValue(this, 1u << (index % 32), 0) ? 1 : 0;
}

}  // namespace Varn::Kiva::Engine::Lay::Calyra
