/*
 * Holds one placed part of a model: it makes a draw tag per mesh, or a single tag with a cell grid
 * batch when the model has a valid grid, and hands those tags to the drawing passes. Build needs
 * the model and link set beforehand; BindMaterials then pairs the tags with the drawable's
 * material instances. Visibility, colours and bounds are written into the tags, and the draw
 * methods read them back from there. Each block remembers whether it came from the arena or the
 * memory space, because the release methods must end it accordingly.
 */
#include <Kiva/Engine/Dw/Renderer/ModelInstanceNode.h>
#include <Kiva/Engine/Dw/Renderer/RendererReport.h>

#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/DrawTagQueue.h>
#include <Kiva/Engine/Dw/Renderer/DrawableObject.h>
#include <Kiva/Engine/Dw/Renderer/CellGridBatch.h>
#include <Kiva/Engine/Dw/Renderer/Material.h>
#include <Kiva/Engine/Dw/Renderer/ModelResourceNode.h>
#include <Kiva/Engine/Dw/Renderer/MaterialAnimation.h>
#include <Kiva/Engine/Dw/Renderer/MaterialInstance.h>
#include <Kiva/Engine/Dw/Renderer/Mesh.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/Space.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <strings.h>

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace Mem = ::Varn::Kiva::Engine::Memory;
using ::Varn::Kiva::Engine::Math::Aabb;
using ::Varn::Kiva::Engine::Math::Matrix44;
using ::Varn::Kiva::Engine::Math::Vector;

namespace {

// A material with flag 0x4000 gives its drawable culling flag 0x80000.
constexpr std::uint16_t kMaterialCullingFlag = 0x4000;
constexpr std::uint32_t kCullingFlagFromMaterial = 0x80000;

Matrix44 Identity() {
    Matrix44 m;
    m.setIdentity();
    return m;
}

}  // namespace

ModelInstanceNode::ModelInstanceNode() { name_.Clear(); }

ModelInstanceNode::~ModelInstanceNode() {
    name_.FreeCopy();
    ReleaseMeshInfos();
    ReleaseTags();
    DestroyAnimation();
    name_.FreeCopy();
}

// An arena container is destroyed but not freed. Clearing the pointer lets a later SetAttribute
// start a new one.
void ModelInstanceNode::DestroyAnimation() {
    if (!animation_) return;
    if (animationInArena_)
        animation_->~MaterialAnimationContainer();
    else
        delete animation_;
    animation_ = nullptr;
}

// Acts on the material that is current in the draw context, so it has an effect just while one is
// set up. Without a container or context nothing happens.
void ModelInstanceNode::ApplyMaterialAnimation() const {
    const DrawContext* context = GetDrawContext();
    if (animation_ && context) animation_->Apply(context->currentMaterial, true, true);
}

// Gives an empty string instead of null, so callers can print or compare it directly.
const char* ModelInstanceNode::GetName() const {
    const char* text = name_.Get();
    return text ? text : "";
}

void ModelInstanceNode::SetName(const char* text) {
    // The old copy goes first, so text must not be the pointer an earlier GetName returned.
    name_.FreeCopy();
    name_.Set(text);
}

bool ModelInstanceNode::SetAttribute(const char* name, float value) {
    // The container is made with the first attribute, so nodes without material animation carry
    // none.
    if (!animation_) {
        // Noted before the allocation, as DestroyAnimation needs to know where the container came
        // from.
        animationInArena_ = IsFixedMemoryActive();
        animation_ = new (Mem::MakeTag("Kiva.Dw.Renderer.MatAnim")) MaterialAnimationContainer(GetName());
        if (!animation_) {
            Report(2, "!!! Error !!! no memory for the material animation of '%s'\n", GetName());
            return false;
        }
    }
    animation_->SetAttribute(name, value);
    return false;
}

// Keeps the pointer, not a copy, so the group must outlive the node. Groups past kMaxLightGroups
// are dropped without a report.
void ModelInstanceNode::AddLightGroup(const LightGroup* group) {
    if (lightGroupCount_ >= kMaxLightGroups) return;
    lightGroups_[lightGroupCount_++] = group;
}

// Null until Build has been given a container.
const char* ModelInstanceNode::GetModelName() const { return container_ ? container_->name : nullptr; }

// Reads through the link at the time of the call, so the result follows the joint as it moves; an
// unlinked node gets the identity.
Matrix44 ModelInstanceNode::GetLinkMatrix() const { return link_ ? *link_ : Identity(); }

// Copies the part's name and values, makes the mesh records and then the draw tags. The tags live
// in two arrays: tagStorage_ holds the objects and tags_ the pointers to them. If either cannot be
// had, the node is left with no tags and the other methods find nothing to loop over.
void ModelInstanceNode::Build(const MeshContainer* container, DrawableObject* drawable) {
    container_ = container;
    drawable_ = drawable;
    if (!container) return;
    // At most 31 characters, always terminated.
    const std::size_t length = strnlen(container->name, kPartNameCapacity - 1);
    std::memcpy(partName_, container->name, length);
    partName_[length] = 0;
    // After the name is copied, because its error report prints partName_.
    BuildMeshInfos();
    containerValueA_ = std::uint16_t(container->versionA);
    containerValueB_ = std::uint16_t(container->versionB);
    partFlag_ = container->partFlag;

    const bool batched = IsBatchInstance();
    // A part with 5 meshes gets 5 tags, or 1 when the model is batched.
    const std::uint32_t count = batched ? 1u : std::uint32_t(container->meshes.size());
    if (count == 0) return;
    if (IsFixedMemoryActive()) {
        // ReleaseTags frees the two arrays just when this is true; arena blocks stay with the
        // arena.
        storageOwned_ = false;
        tags_ = static_cast<MeshDrawTag**>(AllocateFromFixedMemory(sizeof(MeshDrawTag*) * count, 16));
        tagStorage_ = tags_ ? static_cast<MeshDrawTag*>(AllocateFromFixedMemory(sizeof(MeshDrawTag) * count, 16))
                            : nullptr;
    } else {
        storageOwned_ = true;
        const Mem::AllocTag tag = Mem::MakeTag("Kiva.Dw.Renderer.MemoryObject");
        tags_ = static_cast<MeshDrawTag**>(MemorySpace()->Allocate(sizeof(MeshDrawTag*) * count, tag));
        tagStorage_ = tags_ ? static_cast<MeshDrawTag*>(MemorySpace()->Allocate(sizeof(MeshDrawTag) * count, tag))
                            : nullptr;
    }
    if (!tags_ || !tagStorage_) {
        // An instance without tags draws nothing; never write through a failed allocation.
        Report(2, "!!! Error !!! no memory for the %u draw tags of part '%s'\n", count, partName_);
        if (storageOwned_) {
            Mem::FreeBlock(tags_);
            Mem::FreeBlock(tagStorage_);
        }
        tags_ = nullptr;
        tagStorage_ = nullptr;
        return;
    }
    // The link alone, without the drawable's own matrix; UpdateBounds later places the boxes with
    // both.
    const Matrix44 bounds = GetLinkMatrix();
    if (batched) {
        MeshDrawTag* t = ::new (static_cast<void*>(tagStorage_)) MeshDrawTag();
        tags_[0] = t;
        // One entry per container, null for a missing or empty one, so that an entry's index
        // remains the container's number.
        std::vector<const Mesh*> firstMeshes;
        for (const MeshContainer* part : model_->GetContainers())
            firstMeshes.push_back(part && !part->meshes.empty() ? part->meshes[0] : nullptr);
        batchInArena_ = IsFixedMemoryActive();
        batch_ = new (Mem::MakeTag("Kiva.Dw.Renderer.ModIns"))
            CellGridBatch(model_->GetGrid(), firstMeshes.data(), std::int32_t(firstMeshes.size()));
        if (!batch_) Report(2, "!!! Error !!! no memory for the cell grid batch of part '%s'\n", partName_);
        t->SetMesh(container->meshes.empty() ? nullptr : container->meshes[0]);
        t->batch = batch_;
        t->Attach(this, 0);
        // The box of the whole grid, since this one tag stands for all its cells. UpdateBounds
        // leaves it alone.
        t->worldBox = GetBounds();
        t->rigid = 0;
        if (partFlag_ == 0) t->sortKey += 256;
        tagCount_ = 1;
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        MeshDrawTag* t = ::new (static_cast<void*>(tagStorage_ + i)) MeshDrawTag();
        tags_[i] = t;
        const Mesh* mesh = container->meshes[i];
        t->SetMesh(mesh);
        t->Attach(this, std::int32_t(i));
        if (mesh) mesh->box.transform(t->worldBox, bounds);
        // Meshes without envelopes move with the link alone, so UpdateBounds can place their boxes
        // by matrix. Skinned ones are marked not rigid and passed over there.
        t->rigid = !mesh || mesh->envelopes.empty();
        if (partFlag_ == 0) t->sortKey += 256;
    }
    // Set once every tag is constructed, so the loops and ReleaseTags do not meet raw memory.
    tagCount_ = count;
}

void ModelInstanceNode::BuildMeshInfos() {
    // Ends the records of an earlier call before the pointer and the ownership flag are
    // overwritten.
    ReleaseMeshInfos();
    const std::uint32_t count = container_ ? std::uint32_t(container_->meshes.size()) : 0;
    if (count == 0) return;
    if (IsFixedMemoryActive()) {
        meshInfosOwned_ = false;
        meshInfos_ = static_cast<MeshInfo*>(AllocateFromFixedMemory(sizeof(MeshInfo) * count, 16));
    } else {
        meshInfosOwned_ = true;
        meshInfos_ = static_cast<MeshInfo*>(MemorySpace()->Allocate(sizeof(MeshInfo) * count, Mem::MakeTag("Kiva.Dw.Renderer.ModIns")));
    }
    if (!meshInfos_) {
        // The meshes then draw without skinning matrices.
        Report(2, "!!! Error !!! no memory for the %u mesh records of part '%s'\n", count, partName_);
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        MeshInfo* info = ::new (static_cast<void*>(meshInfos_ + i)) MeshInfo();
        // Done for each mesh, skinned or not, so that records and meshes share one index.
        info->collector.Initialize(container_->meshes[i], drawable_);
    }
    meshInfoCount_ = count;
}

// Runs the destructors by hand because the records were placed in raw memory, then frees the block
// if it came from the space. The fields return to their starting state, so a second call has
// nothing to destroy.
void ModelInstanceNode::ReleaseMeshInfos() {
    for (std::uint32_t i = 0; i < meshInfoCount_; ++i) meshInfos_[i].~MeshInfo();
    if (meshInfosOwned_) Mem::FreeBlock(meshInfos_);
    meshInfos_ = nullptr;
    meshInfoCount_ = 0;
    meshInfosOwned_ = true;
}

// Null means the mesh is drawn without skinning matrices: the index is out of range, the records
// could not be allocated, or the mesh is missing or has no envelopes.
const MatrixCollector* ModelInstanceNode::GetSkinMatrices(std::int32_t meshIndex) const {
    if (meshIndex < 0 || std::uint32_t(meshIndex) >= meshInfoCount_) return nullptr;
    const Mesh* mesh = container_->meshes[std::size_t(meshIndex)];
    if (!mesh || mesh->envelopes.empty()) return nullptr;
    return &meshInfos_[meshIndex].collector;
}

// Decided by the model's grid, so instances of one model are either all batched or all not.
bool ModelInstanceNode::IsBatchInstance() const { return model_ && model_->GetGrid().valid; }

// Collects for batches whose tag is both enabled and visible; hidden ones cost nothing.
void ModelInstanceNode::PrepareBatches() {
    for (std::uint32_t i = 0; i < tagCount_; ++i)
        if (tags_[i]->batch && tags_[i]->enabled && tags_[i]->visible) tags_[i]->batch->Collect();
}

void ModelInstanceNode::ReleaseTags() {
    // The tags end before the batch they point to, and before tags_, through which they are
    // reached, is freed.
    for (std::uint32_t i = 0; i < tagCount_; ++i) tags_[i]->~MeshDrawTag();
    if (batch_) {
        if (batchInArena_)
            batch_->~CellGridBatch();
        else
            delete batch_;
        batch_ = nullptr;
    }
    if (storageOwned_) {
        Mem::FreeBlock(tagStorage_);
        Mem::FreeBlock(tags_);
    }
    tags_ = nullptr;
    tagStorage_ = nullptr;
    tagCount_ = 0;
}

// Gives each tag the first material instance that matches its mesh. A mesh with a material id is
// matched on id and type; one without is matched by name, ignoring case. Build must have run, as
// the tags come from there.
void ModelInstanceNode::BindMaterials(DrawableObject* drawable) {
    if (!drawable) return;
    for (std::uint32_t t = 0; t < tagCount_; ++t) {
        MeshDrawTag* tag = tags_[t];
        const Mesh* mesh = tag->mesh;
        MaterialInstanceNode* ended = nullptr;  // where the search stopped
        for (std::int32_t m = 0; m < drawable->GetMaterialInstanceCount(); ++m) {
            MaterialInstanceNode* instance = drawable->GetMaterialInstance(m);
            // After the loop this is the matching instance, or with no match the last one looked
            // at, which may be null.
            ended = instance;
            if (!instance) continue;
            bool match = false;
            if (!mesh) {
                match = false;
            } else if (mesh->materialId.isEmpty()) {
                match = strcasecmp(mesh->name.c_str(), instance->GetName()) == 0;
            } else if (const MaterialResourceNode* resource = instance->GetResource()) {
                match = resource->GetResourceId() == mesh->materialId && resource->GetResourceType() == mesh->materialType;
            }
            if (match) {
                tag->SetMaterial(instance);
                tag->SelectShaders();
                break;
            }
        }
        if (!tag->material)
            Report(2, "!!! Error !!! mesh '%s' of part '%s' matched no material and is not drawn\n",
                   mesh ? mesh->name.c_str() : "", partName_);
        // The culling flag is added to the drawable and not cleared here, so one such material is
        // enough to set it for the whole drawable.
        if (MeshDrawTag::MaterialFlagsOf(ended) & kMaterialCullingFlag) drawable->flags |= kCullingFlagFromMaterial;
    }
}

// A batch returns the grid's box as stored, without the link. Otherwise the part's box is moved by
// the link, if there is one. The drawable's matrix is not applied, and without a container the box
// is the default one.
Aabb ModelInstanceNode::GetBounds() const {
    Aabb box{};
    if (IsBatchInstance()) {
        const ModelGrid& grid = model_->GetGrid();
        box.min = Vector(grid.boxMin[0], grid.boxMin[1], grid.boxMin[2], 1.0f);
        box.max = Vector(grid.boxMax[0], grid.boxMax[1], grid.boxMax[2], 1.0f);
        return box;
    }
    if (!container_) return box;
    box = container_->partBox;
    if (link_) box.transform(box, *link_);
    return box;
}

// Places the boxes of rigid tags with the drawable's matrix combined with the link. It is to be
// called again after either of them changes; skinned tags and batches keep the boxes they have.
void ModelInstanceNode::UpdateBounds() {
    if (!drawable_ || batch_) return;
    Matrix44 m = drawable_->matrix;
    if (link_) drawable_->matrix.multiply(m, *link_);
    for (std::uint32_t i = 0; i < tagCount_; ++i)
        if (tags_[i]->rigid && tags_[i]->mesh) tags_[i]->mesh->box.transform(tags_[i]->worldBox, m);
}

void ModelInstanceNode::SetGroupVisible(std::uint32_t mask) {
    // Bit number instanceGroup of the mask decides: group 3 with mask 0x8 is shown, with 0x7
    // hidden. Groups from 32 up are hidden, since shifting a 32-bit value that far is undefined.
    const std::uint8_t visible = instanceGroup < 32 ? std::uint8_t((mask >> instanceGroup) & 1u) : 0;
    for (std::uint32_t i = 0; i < tagCount_; ++i) tags_[i]->visible = visible;
}

// The index of the first hidden tag goes to firstHidden, or -1 if there is none. A node without
// tags counts as all visible.
bool ModelInstanceNode::IsAllVisible(std::int32_t* firstHidden) const {
    for (std::uint32_t i = 0; i < tagCount_; ++i) {
        if (!tags_[i]->visible) {
            if (firstHidden) *firstHidden = std::int32_t(i);
            return false;
        }
    }
    if (firstHidden) *firstHidden = -1;
    return true;
}

namespace {
// The range test comes before the shift, which is undefined from 32 up; such a group belongs to no
// mask.
bool HasBit(std::uint32_t mask, std::uint32_t bit) { return bit < 32 && (mask >> bit) & 1u; }
}  // namespace

// Works per tag, by the tag's own colour group. Three floats are copied, so the alpha in
// colourA[3] keeps the value SetColorGroupAlpha gave it.
void ModelInstanceNode::SetColorGroupColor(const float colour[4], std::uint32_t mask) {
    for (std::uint32_t i = 0; i < tagCount_; ++i)
        if (HasBit(mask, tags_[i]->colourGroup)) std::memcpy(tags_[i]->colourA, colour, 3 * sizeof(float));
}

void ModelInstanceNode::SetColorGroupAlpha(float value, std::uint32_t mask) {
    for (std::uint32_t i = 0; i < tagCount_; ++i)
        if (HasBit(mask, tags_[i]->colourGroup)) tags_[i]->colourA[3] = value;
}

// The first tag of the group answers for it, which holds as long as SetColorGroupAlpha writes the
// same value to the whole group. A group without tags gives 1.
float ModelInstanceNode::GetColorGroupAlpha(std::uint32_t group) const {
    for (std::uint32_t i = 0; i < tagCount_; ++i)
        if (tags_[i]->colourGroup == group) return tags_[i]->colourA[3];
    return 1.0f;
}

// Unlike the colour group methods, this tests the node's instance group once and then writes to
// all its tags. It uses colourB, so the two colours do not overwrite each other.
void ModelInstanceNode::SetInstanceColor(const float colour[4], std::uint32_t mask) {
    if (!HasBit(mask, instanceGroup)) return;
    for (std::uint32_t i = 0; i < tagCount_; ++i) std::memcpy(tags_[i]->colourB, colour, 3 * sizeof(float));
}

void ModelInstanceNode::SetInstanceAlpha(float value, std::uint32_t mask) {
    if (!HasBit(mask, instanceGroup)) return;
    for (std::uint32_t i = 0; i < tagCount_; ++i) tags_[i]->colourB[3] = value;
}

float ModelInstanceNode::GetInstanceAlpha(std::uint32_t mask) const {
    // A node outside the mask or without tags answers 1. Otherwise tag 0 speaks for the rest, as
    // SetInstanceAlpha writes one value to them all.
    if (!HasBit(mask, instanceGroup) || tagCount_ == 0) return 1.0f;
    return tags_[0]->colourB[3];
}

// The bits shared by the context's mask and the node's must equal the context's pass value. With a
// context mask of 6 and a node mask of 2 the result is 2, so the node draws when the pass value is
// 2 and not when it is 4. Without a context it is false, and the draw methods rely on this before
// they read the context.
bool ModelInstanceNode::PassTakesPart() const {
    const DrawContext* context = GetDrawContext();
    return context && (context->passMask & passMask) == context->passValue;
}

// Draws at once, in tag order, whereas Enqueue leaves the drawing to a queue. Tags outside the
// context's frustum are skipped by their world box, so UpdateBounds should have run for the
// current matrices.
void ModelInstanceNode::Draw() {
    if (!PassTakesPart()) return;
    const DrawContext* context = GetDrawContext();
    for (std::uint32_t i = 0; i < tagCount_; ++i) {
        MeshDrawTag* t = tags_[i];
        if (t->IsDrawable() && !t->IsOutsideFrustum(context->frustum)) t->Draw();
    }
}

void ModelInstanceNode::DrawShadow() {
    if (!PassTakesPart()) return;
    const DrawContext* context = GetDrawContext();
    for (std::uint32_t i = 0; i < tagCount_; ++i) {
        MeshDrawTag* t = tags_[i];
        // Batched tags are left out of the shadow pass; the other tests are those of Draw.
        if (!t->batch && t->IsDrawable() && !t->IsOutsideFrustum(context->frustum)) t->DrawShadow();
    }
}

void ModelInstanceNode::DrawPrepass() {
    if (!PassTakesPart()) return;
    const DrawContext* context = GetDrawContext();
    for (std::uint32_t i = 0; i < tagCount_; ++i) {
        MeshDrawTag* t = tags_[i];
        // The tag itself has a say through TakesPrepass, on top of the tests made in Draw.
        if (t->IsDrawable() && t->TakesPrepass() && !t->IsOutsideFrustum(context->frustum)) t->DrawPrepass();
    }
}

void ModelInstanceNode::Enqueue(DrawTagQueue* queue) {
    if (!queue || !PassTakesPart()) return;
    const DrawContext* context = GetDrawContext();
    for (std::uint32_t i = 0; i < tagCount_; ++i) {
        MeshDrawTag* t = tags_[i];
        // Written before Insert, so the queue receives the tag with the drawable's current view
        // depth. A node without a drawable leaves the depth as it was.
        if (drawable_) t->depth = drawable_->viewDepth;
        if (t->IsDrawable() && !t->IsOutsideFrustum(context->frustum)) queue->Insert(t);
    }
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
