/*
 * Holds together what one drawn model is made of: its skeleton, model instances, material
 * instances and lights, and passes each draw call, colour or visibility change on to the
 * instances. Arrays come from the fixed-memory arena when it is open and from the memory space
 * otherwise; storageFlags records which, because teardown must later treat the two differently.
 * UpdateSkeleton brings joint matrices up to date from the node matrix, and the attached lights,
 * joint lookups and bounds read those matrices, so it has to run before them in a frame. The
 * skeleton must also be set before PlaceLight can tie a light to a joint.
 */
#include <Kiva/Engine/Dw/Renderer/DrawableObject.h>
#include <Kiva/Engine/Dw/Renderer/DrawableNodeController.h>
#include <Kiva/Engine/Dw/Renderer/RendererReport.h>

#include <Kiva/Engine/Dw/RenderInterface/DebugDraw.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/LightNode.h>
#include <Kiva/Engine/Dw/Renderer/MaterialAnimation.h>
#include <Kiva/Engine/Dw/Renderer/MaterialInstance.h>
#include <Kiva/Engine/Dw/Renderer/MeshDrawTag.h>
#include <Kiva/Engine/Dw/Renderer/TextureInstance.h>
#include <plat/os/Clock.h>
#include <Kiva/Engine/Dw/SceneGraph/CharacterSkeletonNode.h>
#include <Kiva/Engine/Dw/SceneGraph/ElementId/ElementIdBinaryParser.h>
#include <Kiva/Engine/Dw/SceneGraph/Skeleton.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/Space.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

namespace Varn::Kiva::Engine::Dw::Renderer {

VIREO_REGISTER_NODE_TYPE(DrawableObject, &DrawableNode::typeInfo);

namespace Mem = ::Varn::Kiva::Engine::Memory;
using ::Varn::Kiva::Engine::Math::Aabb;
using ::Varn::Kiva::Engine::Math::Matrix44;
using ::Varn::Kiva::Engine::Math::Vector;

namespace {

// NaN in every corner marks a box with no extent: ordered comparisons against it are false, so it
// cannot pass for a real box at the origin.
Aabb EmptyBox() {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Aabb box;
    box.set(Vector(nan, nan, nan, nan), Vector(nan, nan, nan, nan));
    return box;
}

// The instance array is prefixed by its count so a space-held array can be ended alone.
constexpr std::size_t kArrayPrefix = 16;

}  // namespace

DrawableObject::DrawableObject() {
    flags |= kNodeFlag;
    baseMatrix.setIdentity();
    localBounds = EmptyBox();
    if (IsFixedMemoryActive()) storageFlags |= kSkeletonInArena;
}

DrawableObject::~DrawableObject() {
    // Lights go first: one that another holder keeps alive may still point at an attachment record
    // in this object, and ReleaseLights cuts that link.
    ReleaseLights();
    SceneGraph::CharacterSkeletonNode::Destroy(skeleton_);
    skeleton_ = nullptr;
    DestroyInstances();
    DestroyMaterialInstances();
}

// Takes ownership of the skeleton. Setting the one already held is harmless, as it is destroyed
// only when replaced by another pointer.
void DrawableObject::SetSkeleton(SceneGraph::CharacterSkeletonNode* skeleton) {
    if (skeleton_ != skeleton) SceneGraph::CharacterSkeletonNode::Destroy(skeleton_);
    skeleton_ = skeleton;
}

// The rest of the field is zero, but a text that fills it leaves no terminating zero, so readers
// must stop at the size of the field.
void DrawableObject::SetCode(const char* text) {
    std::memset(code_, 0, sizeof code_);
    if (!text) return;
    for (std::size_t i = 0; i < sizeof code_ && text[i]; ++i) code_[i] = text[i];
}

// Existing instances are ended first, so on failure the drawable has none. A count of zero or less
// succeeds and also leaves none.
bool DrawableObject::CreateInstances(std::int32_t count) {
    DestroyInstances();
    if (count <= 0) return true;
    // The instances start kArrayPrefix bytes into the block, and DestroyInstances steps back by
    // the same amount to free it. As the prefix is 16 bytes, it keeps the 16-byte alignment asked
    // of the arena.
    const std::size_t bytes = kArrayPrefix + sizeof(ModelInstanceNode) * std::size_t(count);
    const bool arena = IsFixedMemoryActive();
    void* raw = arena ? AllocateFromFixedMemory(bytes, 16)
                      : MemorySpace()->Allocate(bytes, Mem::MakeTag("Kiva.Dw.Renderer.ModIns"));
    if (!raw) {
        Report(2, "!!! Error !!! no memory for %d model instances\n", count);
        return false;
    }
    // Recorded now because the arena may be closed by the time the array is destroyed.
    if (arena)
        storageFlags |= kInstancesInArena;
    else
        storageFlags &= std::uint8_t(~kInstancesInArena);
    instances_ = reinterpret_cast<ModelInstanceNode*>(static_cast<unsigned char*>(raw) + kArrayPrefix);
    for (std::int32_t i = 0; i < count; ++i) ::new (static_cast<void*>(instances_ + i)) ModelInstanceNode();
    instanceCount_ = count;
    return true;
}

// Destructors are called by hand because the instances were built in place. Arena memory is not
// freed here; it goes with the arena. With the pointer null and the count zero, a second call does
// nothing.
void DrawableObject::DestroyInstances() {
    for (std::int32_t i = 0; i < instanceCount_; ++i) instances_[i].~ModelInstanceNode();
    if (instances_ && !(storageFlags & kInstancesInArena))
        Mem::FreeBlock(reinterpret_cast<unsigned char*>(instances_) - kArrayPrefix);
    instances_ = nullptr;
    instanceCount_ = 0;
}

bool DrawableObject::CreateMaterialInstances(std::int32_t count, MaterialResourceNode* const* resources,
                                             const TextureCandidate* textures, std::int32_t textureCount) {
    DestroyMaterialInstances();
    if (count <= 0) return true;
    const bool arena = IsFixedMemoryActive();
    const std::size_t bytes = sizeof(MaterialInstanceNode*) * std::size_t(count);
    void* raw = arena ? AllocateFromFixedMemory(bytes, 16) : MemorySpace()->Allocate(bytes, Mem::MakeTag("Kiva.Dw.Renderer"));
    if (!raw) {
        // The drawable then has no material instances and none of its tags draws.
        Report(2, "!!! Error !!! no memory for %d material instances\n", count);
        return false;
    }
    if (arena)
        storageFlags |= kMaterialsInArena;
    else
        storageFlags &= std::uint8_t(~kMaterialsInArena);
    materialInstances_ = static_cast<MaterialInstanceNode**>(raw);
    for (std::int32_t i = 0; i < count; ++i) {
        MaterialResourceNode* resource = resources ? resources[i] : nullptr;
        MaterialInstanceNode* instance =
            resource ? new (Mem::MakeTag("Kiva.Dw.Renderer")) MaterialInstanceNode(resource) : nullptr;
        // A null resource or a failed allocation leaves a null entry rather than closing the gap,
        // so instance i still belongs to resource i. Code that walks the array has to skip nulls.
        materialInstances_[i] = instance;
        if (!instance) continue;
        // Each material gets its animation, its textures bound from the trees, its
        // parameter indices and its texture instances.
        auto* animation = new (Mem::MakeTag("Kiva.Dw.Renderer")) MaterialAnimationContainer(instance->GetName());
        if (animation) instance->SetAnimation(animation, true, arena);
        BindMaterialTextures(instance->GetMaterial(), textures, textureCount);
        instance->Build();
        if (instance->GetMaterial()) {
            auto* container = new (Mem::MakeTag("Kiva.Dw.Renderer.TexInsCon")) TextureInstanceContainer(instance->GetMaterial());
            if (container) instance->SetTextures(container, !arena);
        }
    }
    materialInstanceCount_ = count;
    return true;
}

void DrawableObject::DestroyMaterialInstances() {
    const bool arena = storageFlags & kMaterialsInArena;
    for (std::int32_t i = 0; i < materialInstanceCount_; ++i) {
        MaterialInstanceNode* m = materialInstances_[i];
        if (!m) continue;
        // Arena instances only have their destructor run, since their memory is not given back
        // singly; the others are deleted. The pointer array follows the same rule below.
        if (arena)
            m->~MaterialInstanceNode();
        else
            delete m;
    }
    if (materialInstances_ && !arena) Mem::FreeBlock(materialInstances_);
    materialInstances_ = nullptr;
    materialInstanceCount_ = 0;
}

void DrawableObject::ReleaseLights() {
    const bool arena = storageFlags & kLightsInArena;
    for (std::size_t k = 0; k < lights_.size(); ++k) {
        LightNode* light = lights_[k];
        if (!light) continue;
        // The attachment record goes with the drawable.
        if (k < lightAttachments_.size() && light->attached == &lightAttachments_[k]) light->attached = nullptr;
        // A light outside the arena may be gone after this call, so its count must not be read;
        // testing arena first in the next condition sees to that.
        light->Release();
        // Arena lights never delete themselves; the last holder ends them.
        if (arena && light->GetRefCount() == 0) light->~LightNode();
    }
    lights_.clear();
    lightJoints_.clear();
    lightAttachments_.clear();
    lightCount_ = 0;
    storageFlags &= std::uint8_t(~kLightsInArena);
}

// Shares the lights by adding a reference to each, and ties none to a joint: the joint numbers
// start at -1, which UpdateSkeleton passes over.
void DrawableObject::SetLights(LightNode* const* lights, std::int32_t count) {
    ReleaseLights();
    lights_.assign(lights, lights + (count > 0 ? count : 0));
    for (LightNode* light : lights_)
        if (light) light->AddRef();
    lightCount_ = std::int32_t(lights_.size());
    lightJoints_.assign(lights_.size(), -1);
    lightAttachments_.resize(lights_.size());
}

// Makes empty places for PlaceLight to fill, so it has to come first. A negative count gives no
// places.
void DrawableObject::ResizeLights(std::int32_t count) {
    ReleaseLights();
    lightGroups_.clear();  // they list the lights just released
    const std::size_t n = std::size_t(count > 0 ? count : 0);
    lights_.assign(n, nullptr);
    lightJoints_.assign(n, -1);
    // Sized once here, because placed lights keep pointers to these records; growing the vector
    // later could move them.
    lightAttachments_.resize(n);
    lightCount_ = std::int32_t(n);
}

// Fails for a number out of range, a null light or a place already taken, and then changes
// nothing. The arena flag covers the whole drawable, so its lights must either all lie in the
// arena or all lie outside it.
bool DrawableObject::PlaceLight(std::int32_t number, LightNode* light, std::int32_t joint, bool inArena) {
    if (number < 0 || number >= lightCount_ || !light || lights_[std::size_t(number)]) return false;
    if (inArena) storageFlags |= kLightsInArena;
    light->AddRef();
    lights_[std::size_t(number)] = light;
    const SceneGraph::Skeleton* s = skeleton_ ? skeleton_->GetSkeleton() : nullptr;
    // A light without a usable joint is still placed and counts as a success; it simply gets no
    // attachment.
    if (s && joint >= 0 && joint < s->GetJointCount()) {
        lightJoints_[std::size_t(number)] = joint;
        LightAttachment& a = lightAttachments_[std::size_t(number)];
        a.name = s->GetJoint(joint)->GetName();
        a.Current() = s->GetJointWorldMatrix(joint);
        light->attached = &a;
        light->attachedOwner = nullptr;  // joint matrices are world matrices already
    }
    return true;
}

// The drawing entry points call this before their instances draw. Enqueue does not, because its
// tags draw later, when the queue's RenderList publishes the light selection itself.
void DrawableObject::Publish() {
    if (DrawContext* context = GetDrawContext()) {
        context->currentLights = lightSelection;
        context->currentSH = &sh;
    }
}

// Gives the last gathering time in microseconds, rounded down, and 0 if the drawable was never
// gathered. At 10,000,000 ticks a second, stamp 25,000,005 gives 2,000,000 for the whole seconds
// plus 500,000 for the rest, 2,500,000 in all.
std::uint64_t DrawableObject::GetLastDrawTick() const {
    const std::uint64_t stamp = GetLastDrawStamp(), frequency = plat::os::performanceFrequency();
    if (frequency == 0) return 0;
    // Whole seconds and the rest apart: a counter of many days times a million would overflow.
    return stamp / frequency * 1000000u + stamp % frequency * 1000000u / frequency;
}

void DrawableObject::Draw() {
    Publish();
    for (std::int32_t i = 0; i < instanceCount_; ++i) instances_[i].Draw();
}

void DrawableObject::DrawShadow() {
    Publish();
    for (std::int32_t i = 0; i < instanceCount_; ++i) instances_[i].DrawShadow();
}

void DrawableObject::DrawPrepass() {
    Publish();
    for (std::int32_t i = 0; i < instanceCount_; ++i) instances_[i].DrawPrepass();
}

void DrawableObject::PrepareBatches() {
    for (std::int32_t i = 0; i < instanceCount_; ++i) instances_[i].PrepareBatches();
}

void DrawableObject::Enqueue(DrawTagQueue* queue) {
    for (std::int32_t i = 0; i < instanceCount_; ++i) instances_[i].Enqueue(queue);
}

// The order matters: the root matrix feeds the joint matrices, and the light attachments copy
// those last. Moving the drawable therefore reaches joints and attached lights only through this
// call.
void DrawableObject::UpdateSkeleton() {
    SceneGraph::Skeleton* s = skeleton_ ? skeleton_->GetSkeleton() : nullptr;
    if (!s) return;
    s->SetRootMatrix(matrix);
    s->UpdateAllMatrices();
    for (std::size_t k = 0; k < lightJoints_.size(); ++k)
        if (lightJoints_[k] >= 0 && lightJoints_[k] < s->GetJointCount())
            lightAttachments_[k].Current() = s->GetJointWorldMatrix(lightJoints_[k]);
}

// Like ResetSkeletonUndriven, this does not refresh the light attachments; the next UpdateSkeleton
// does.
void DrawableObject::ResetSkeletonAll() {
    SceneGraph::Skeleton* s = skeleton_ ? skeleton_->GetSkeleton() : nullptr;
    if (!s) return;
    s->SetRootMatrix(matrix);
    s->ResetAllJoints();
}

void DrawableObject::ResetSkeletonUndriven() {
    SceneGraph::Skeleton* s = skeleton_ ? skeleton_->GetSkeleton() : nullptr;
    if (!s) return;
    s->SetRootMatrix(matrix);
    s->ResetUndrivenJoints();
}

void DrawableObject::RunOperators() {
    if (SceneGraph::Skeleton* s = skeleton_ ? skeleton_->GetSkeleton() : nullptr) s->RunOperators();
}

// An attachment hides a joint of the same name. The added bit tells the two tables apart:
// attachment 2 comes back as 0x1000002, joint 2 as plain 2. Without a skeleton the result is -1,
// even for a name the attachment table holds.
std::int32_t DrawableObject::FindJointExact(const char* name) const {
    const SceneGraph::Skeleton* s = skeleton_ ? skeleton_->GetSkeleton() : nullptr;
    if (!name || !s) return -1;
    if (nodeController) {
        const std::int32_t attachment = nodeController->FindAttachment(name);
        if (attachment >= 0) return attachment | DrawableNodeController::kAttachmentBit;
    }
    return s->FindJointIndex(name);
}

std::int32_t DrawableObject::FindJoint(const char* name) const {
    const std::int32_t found = FindJointExact(name);
    if (found >= 0 || !name || !nodeController || !skeleton_ || !skeleton_->GetSkeleton()) return found;
    const std::int32_t fallback = nodeController->FindAttachment("KivaDefault");
    return fallback >= 0 ? fallback | DrawableNodeController::kAttachmentBit : -1;
}

// Falls back on the drawable's own matrix for an index it cannot resolve. That includes the -1 of
// a failed lookup: all its bits are set, so it takes the attachment branch, stays negative once
// the bit is removed, and finds no entry.
Matrix44 DrawableObject::GetMatrix(std::int32_t index) const {
    if (index & DrawableNodeController::kAttachmentBit) {
        const Matrix44* m =
            nodeController ? nodeController->GetAttachmentMatrix(index & ~DrawableNodeController::kAttachmentBit) : nullptr;
        return m ? *m : matrix;
    }
    const SceneGraph::Skeleton* s = skeleton_ ? skeleton_->GetSkeleton() : nullptr;
    return s && index >= 0 && index < s->GetJointCount() ? s->GetJointWorldMatrix(index) : Matrix44(matrix);
}

// Tries the joint named sh_ref_point, then shJoint, then the drawable's own translation. Every
// path returns w = 1, so the result is a position.
Vector DrawableObject::GetReferencePoint() const {
    const SceneGraph::Skeleton* s = skeleton_ ? skeleton_->GetSkeleton() : nullptr;
    if (s) {
        std::int32_t j = s->FindJointIndex("sh_ref_point");
        if (j < 0) j = shJoint;
        if (j >= 0 && j < s->GetJointCount()) {
            const Vector p = s->GetJointWorldMatrix(j)[3];
            return Vector(p.x, p.y, p.z, 1.0f);
        }
    }
    return Vector(matrix[3].x, matrix[3].y, matrix[3].z, 1.0f);
}

void DrawableObject::DrawSkeletonDebug() {
    const SceneGraph::Skeleton* s = skeleton_ ? skeleton_->GetSkeleton() : nullptr;
    if (!s) return;
    static const float kColour[4] = {64.0f / 255.0f, 32.0f / 255.0f, 16.0f / 255.0f, 1.0f};
    for (int j = 0; j < s->GetJointCount(); ++j) {
        const int parent = s->GetPose(j)->parent;
        // A joint without a valid parent has no bone to draw, so roots are left out.
        if (parent < 0 || parent >= s->GetJointCount()) continue;
        const Vector a = s->GetJointWorldMatrix(parent)[3];
        const Vector b = s->GetJointWorldMatrix(j)[3];
        const float pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z};
        RenderInterface::DebugLine(pa, pb, kColour, 0);
    }
}

void DrawableObject::SetDrawableFlag(std::uint8_t flag) {
    for (std::int32_t i = 0; i < instanceCount_; ++i) instances_[i].drawableFlag = flag;
}

void DrawableObject::SetMeshAnimated(bool on) {
    for (std::int32_t i = 0; i < instanceCount_; ++i)
        for (std::uint32_t t = 0; t < instances_[i].GetDrawTagCount(); ++t)
            if (MeshDrawTag* tag = instances_[i].GetDrawTag(t)) tag->animated = on ? 1 : 0;
}

void DrawableObject::SetMeshGroupVisibility(std::uint32_t mask) {
    for (std::int32_t i = 0; i < instanceCount_; ++i) instances_[i].SetGroupVisible(mask);
}

// An instance adds its group's bit only when it is wholly visible, and one such instance is enough
// for a group that several share. Groups 0 and 3 give 1 + 8 = 9; groups from 32 on have no bit.
std::uint32_t DrawableObject::GetMeshGroupVisibility() const {
    std::uint32_t mask = 0;
    for (std::int32_t i = 0; i < instanceCount_; ++i)
        if (instances_[i].instanceGroup < 32 && instances_[i].IsAllVisible()) mask |= 1u << instances_[i].instanceGroup;
    return mask;
}

namespace {
void sayMeshValuesAbsent() {
    static std::atomic<bool> said{false};
    // exchange returns the old value, so only the first caller sees false and logs, even if
    // several threads arrive together.
    if (!said.exchange(true))
        ::Varn::Kiva::Engine::EngineLog("[Dw] per-mesh material values are not kept yet: mesh value setters do nothing\n", 2);
}
}  // namespace

void DrawableObject::SetMeshLayerVector(const float*, std::uint32_t) { sayMeshValuesAbsent(); }
void DrawableObject::SetMeshGroupVector(const float*, std::uint32_t) { sayMeshValuesAbsent(); }
void DrawableObject::SetMeshLayerScalar(float, std::uint32_t) { sayMeshValuesAbsent(); }
void DrawableObject::SetMeshGroupScalar(float, std::uint32_t) { sayMeshValuesAbsent(); }

void DrawableObject::SetGroupColour(const float colour[4], std::uint32_t mask) {
    for (std::int32_t i = 0; i < instanceCount_; ++i) instances_[i].SetColorGroupColor(colour, mask);
}

void DrawableObject::SetGroupAlpha(float value, std::uint32_t mask) {
    for (std::int32_t i = 0; i < instanceCount_; ++i) instances_[i].SetColorGroupAlpha(value, mask);
}

void DrawableObject::SetInstanceGroupColour(const float colour[4], std::uint32_t mask) {
    for (std::int32_t i = 0; i < instanceCount_; ++i) instances_[i].SetInstanceColor(colour, mask);
}

void DrawableObject::SetInstanceGroupAlpha(float value, std::uint32_t mask) {
    for (std::int32_t i = 0; i < instanceCount_; ++i) instances_[i].SetInstanceAlpha(value, mask);
}

// Unlike SetInstanceGroupAlpha this takes no mask and writes the alpha of all instances.
void DrawableObject::SetInstanceAlpha(float value) {
    for (std::int32_t i = 0; i < instanceCount_; ++i) instances_[i].alpha = value;
}

void DrawableObject::SetInstanceValues(std::uint32_t groupMask, const InstanceValues& values) {
    for (std::int32_t i = 0; i < instanceCount_; ++i) {
        ModelInstanceNode& instance = instances_[i];
        // Groups from 32 on have no mask bit, and testing them first keeps the shift defined. Mask
        // 5 reaches the instances of groups 0 and 2.
        if (instance.instanceGroup >= 32 || ((groupMask >> instance.instanceGroup) & 1u) == 0) continue;
        std::memcpy(instance.colourCorrection, values.colour, sizeof instance.colourCorrection);
        instance.colourCorrectionAlpha = values.values[0];
        instance.colourCorrectionLuminance = values.values[1];
    }
}

// Only the first instance of that name is tried, and its answer is returned even when it lacks the
// attribute.
bool DrawableObject::SetAttributeOfInstance(const char* name, const char* attribute, float value) {
    if (!name) return false;
    for (std::int32_t i = 0; i < instanceCount_; ++i)
        if (std::strcmp(instances_[i].GetName(), name) == 0) return instances_[i].SetAttribute(attribute, value);
    return false;
}

// Compares the model's name, not the instance name that SetAttributeOfInstance uses; instances
// without a model name are skipped.
ModelInstanceNode* DrawableObject::FindInstanceByModelName(const char* name) const {
    if (!name) return nullptr;
    for (std::int32_t i = 0; i < instanceCount_; ++i) {
        const char* part = instances_[i].GetModelName();
        if (part && std::strcmp(part, name) == 0) return instances_ + i;
    }
    return nullptr;
}

void DrawableObject::SetMatrix(const Matrix44& m) {
    matrix = m;
    flags |= kMoved;
}

// Not a pure query: it also marks the drawable as moved. Merging starts from the first instance's
// box, so the NaN corners of EmptyBox never enter it.
Aabb DrawableObject::GetBounds() {
    flags |= kMoved;
    if (instanceCount_ == 0) return EmptyBox();
    Aabb box = instances_[0].GetBounds();
    for (std::int32_t i = 1; i < instanceCount_; ++i) box.merge(box, instances_[i].GetBounds());
    return box;
}

bool DrawableObject::SkeletonDrivesBounds() const {
    const SceneGraph::Skeleton* s = skeleton_ ? skeleton_->GetSkeleton() : nullptr;
    return s && (s->GetFlags() & SceneGraph::Skeleton::kBuilt) && rootJoint < s->GetJointCount();
}

// The root joint relative to the drawable: the layer trees read the culling box in the
// drawable's space, while joint matrices are world matrices.
Matrix44 DrawableObject::RootJointRelative() const {
    // Call this only after SkeletonDrivesBounds has returned true, as the skeleton is used
    // unchecked. For a drawable at x = 10 whose root joint stands at x = 12 in the world, and no
    // rotation, the result is a shift of 2.
    Matrix44 inverse, out;
    matrix.inverseAffine(inverse);
    inverse.multiply(out, skeleton_->GetSkeleton()->GetJointWorldMatrix(rootJoint));
    return out;
}

// With a driving skeleton, localBounds is kept relative to the root joint, so that
// UpdateWorldBounds can carry it along with the animation. If the box spans x = 1 to 3 and the
// joint stands at 2, localBounds spans -1 to 1; the joint matrices must be current at this point.
void DrawableObject::UpdateBounds() {
    localBounds = GetBounds();
    localBox = localBounds;
    if (SkeletonDrivesBounds()) {
        Matrix44 inverse;
        RootJointRelative().inverseAffine(inverse);
        localBounds.transform(localBounds, inverse);
    }
}

void DrawableObject::UpdateWorldBounds() {
    if (SkeletonDrivesBounds()) {
        // Rebuilds the culling box from the stored one and the joint's present place: a stored
        // span of -1 to 1 with the joint now at x = 5 gives 4 to 6. Starting from localBounds each
        // time keeps the box from growing frame by frame.
        localBounds.transform(localBox, RootJointRelative());
        flags |= kMoved;
    }
    for (std::int32_t i = 0; i < instanceCount_; ++i) instances_[i].UpdateBounds();
}

// Lists joints, material animations, lights and instances in that order, leaving out missing ones,
// so a position in the list is no fixed number. The pointers are borrowed and must be gathered
// again once any of these parts is replaced.
std::vector<SceneGraph::IAttributeAccessor*> DrawableObject::GetAttributeTargets() const {
    std::vector<SceneGraph::IAttributeAccessor*> targets;
    if (const SceneGraph::Skeleton* s = skeleton_ ? skeleton_->GetSkeleton() : nullptr)
        for (int j = 0; j < s->GetJointCount(); ++j) targets.push_back(s->GetJoint(j));
    for (std::int32_t i = 0; i < materialInstanceCount_; ++i)
        if (MaterialInstanceNode* m = materialInstances_[i])
            if (MaterialAnimationContainer* a = m->GetAnimation()) targets.push_back(a);
    for (LightNode* light : lights_)
        if (light) targets.push_back(light);
    for (std::int32_t i = 0; i < instanceCount_; ++i) targets.push_back(instances_ + i);
    return targets;
}

namespace {
// One switch for all drawables in the process, not one per object.
bool gElementFilter = false;
}  // namespace

void DrawableObject::SetElementFilter(bool on) { gElementFilter = on; }
bool DrawableObject::IsElementFilterOn() { return gElementFilter; }

std::int32_t DrawableObject::GetElementIdCount() const {
    const auto* ids = skeleton_ ? skeleton_->GetElementIds() : nullptr;
    return ids ? std::int32_t(ids->GetElementCount()) : 0;
}

const char* DrawableObject::GetElementIdName(std::int32_t i) const {
    if (i < 0 || i >= GetElementIdCount()) return nullptr;
    // Needs no null checks: the count is 0 without a skeleton or its ids, so the range test above
    // has already returned.
    return skeleton_->GetElementIds()->GetElementName(i);
}

std::int32_t DrawableObject::FindElementNumber(const char* name) const {
    return skeleton_ && name ? skeleton_->FindElement(name) : -1;
}

// Here and in the two methods below, group is the index of an instance, not the instanceGroup
// number that the masks use.
const char* DrawableObject::GetMeshGroupName(std::int32_t group) const {
    const ModelInstanceNode* instance = GetInstance(group);
    return instance ? instance->GetName() : nullptr;
}

std::int32_t DrawableObject::GetMeshCount(std::int32_t group) const {
    const ModelInstanceNode* instance = GetInstance(group);
    return instance ? std::int32_t(instance->GetDrawTagCount()) : 0;
}

MeshDrawTag* DrawableObject::GetMesh(std::int32_t group, std::int32_t mesh) const {
    const ModelInstanceNode* instance = GetInstance(group);
    // Negative numbers are refused before the cast, which would turn -1 into 4294967295.
    return instance && mesh >= 0 ? instance->GetDrawTag(std::uint32_t(mesh)) : nullptr;
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
