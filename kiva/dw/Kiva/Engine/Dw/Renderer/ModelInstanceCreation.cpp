/*
 * Turns loaded resource trees into one drawable and predicts the arena bytes that takes. A
 * ResourceFinder walks the trees in its constructor and leaves lists of nodes by kind, which both
 * public functions read. Creation depends on its order: material instances first, then per model
 * the skeleton, lights, light groups and instances, since a step looks up by number what earlier
 * steps stored in the drawable. Sub-streams and bounds come last, once the draw tags exist. The
 * estimate repeats the same choices without building, so a change to what creation allocates needs
 * a matching change in the byte counts.
 */
#include <Kiva/Engine/Dw/Renderer/ModelInstanceCreation.h>
#include <Kiva/Engine/Dw/Renderer/TextureInstance.h>
#include <Kiva/Engine/Dw/Renderer/RendererReport.h>

#include <Kiva/Engine/Dw/Renderer/CellGridBatch.h>
#include <Kiva/Engine/Dw/Renderer/ChunkTree.h>
#include <Kiva/Engine/Dw/Renderer/DrawableObject.h>
#include <Kiva/Engine/Dw/Renderer/LightManager.h>
#include <Kiva/Engine/Dw/Renderer/LightNode.h>
#include <Kiva/Engine/Dw/Renderer/MaterialAnimation.h>
#include <Kiva/Engine/Dw/Renderer/MaterialInstance.h>
#include <Kiva/Engine/Dw/Renderer/ShaderFactory.h>
#include <Kiva/Engine/Dw/Renderer/Material.h>
#include <Kiva/Engine/Dw/Renderer/MaterialPackNode.h>
#include <Kiva/Engine/Dw/Renderer/Mesh.h>
#include <Kiva/Engine/Dw/Renderer/MeshSubStreamNode.h>
#include <Kiva/Engine/Dw/Renderer/ModelResourceNode.h>
#include <Kiva/Engine/Dw/Renderer/TextureResourceNode.h>
#include <Kiva/Engine/Dw/SceneGraph/CharacterSkeletonNode.h>
#include <Kiva/Engine/Dw/SceneGraph/ElementId/ElementIdCompositor.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/DependentResourceNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ElementIdResourceNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/SkeletonResourceNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Skeleton.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace SG = SceneGraph;
namespace Res = SceneGraph::Resource;
namespace Mem = ::Varn::Kiva::Engine::Memory;

namespace {

constexpr std::uint32_t kTypeMpm = Res::MakeTypeCode("mpm");

// Copies rather than casts, so p may have any alignment; the bytes are taken in the machine's own
// order.
std::uint32_t NativeU32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The text up to the first '.'.
bool SameStem(const char* a, const char* b) {
    // The lengths are compared first, so a prefix does not pass: "abc.x" and "abc.y" match with 3
    // and 3, while "abc.x" and "abcd.x" fail with 3 and 4. A name without a '.' counts whole, and
    // case matters.
    const std::size_t la = std::strcspn(a, "."), lb = std::strcspn(b, ".");
    return la == lb && std::strncmp(a, b, la) == 0;
}

}  // namespace

// The walks run inside the constructor, so the lists are complete when it returns. Records
// gathered from one tree stay for the next, and a null array or null entry is passed over.
ResourceFinder::ResourceFinder(Res::ResourceNode* const* trees, std::int32_t count, IResourceLookup* outer)
    : outer_(outer) {
    for (std::int32_t i = 0; i < count; ++i)
        if (trees && trees[i]) Walk(trees[i]);
}

// Traverses one tree, which sorts its nodes through Visit, then asks the outer lookup for a
// material pack per material id met on the way. The ids include those of materials that came in
// through references, since Record adds them too.
void ResourceFinder::Walk(Res::ResourceNode* tree) {
    // The id set belongs to one tree, unlike recorded_ and the lists, which span the trees.
    idSet_.clear();
    // The tree's own id takes slot 0, so the pack loop, starting at 1, leaves it out. A material
    // with the same id adds nothing, as AddId drops duplicates.
    AddId(tree->GetResourceId());
    // Must be set before the traversal: Visit ignores nodes while there is no tree and names this
    // one as their parent.
    tree_ = tree;
    SG::Traverser traverser(32);
    traverser.Traverse(tree, this);
    // Built once, on first use. The zero fill matters because the 12 copied characters bring no
    // terminator with them.
    static const FixedName kPackName = [] {
        FixedName n{};
        std::memcpy(&n, "mat_pack_mgr", 12);
        return n;
    }();
    for (std::size_t k = 1; k < idSet_.size(); ++k) {
        if (!outer_) break;
        // The pack is asked for by one fixed name; what tells the requests apart is the parent,
        // here the material's id.
        Res::ResourceNode* answer = outer_->Lookup(kPackName, kTypeMpm, idSet_[k], Res::kTypeTrb);
        // The answer is a material pack: it goes with the packs, never with the models.
        if (MaterialPackNode* pack = SG::DownCast<MaterialPackNode>(answer))
            if (!Known(pack)) {
                // Stored directly instead of through Record, so a pack found this way is not asked
                // for references of its own.
                recorded_.push_back(pack);
                materialPacks_.push_back(pack);
            }
    }
}

// Keeps the set free of duplicates and within kIdSetSize. With 16 slots and one held by the tree's
// id, 15 further ids fit. The duplicate test comes first, so repeating a known id in a full set
// reports nothing.
void ResourceFinder::AddId(const FixedName& id) {
    if (std::find(idSet_.begin(), idSet_.end(), id) != idSet_.end()) return;
    if (idSet_.size() >= kIdSetSize) {
        Report(2, "!!! Error !!! more than %zu material ids in one tree: the rest ask for no material pack\n", kIdSetSize);
        return;
    }
    idSet_.push_back(id);
}

// Compares node addresses, not ids: two nodes with the same id and type count as two.
bool ResourceFinder::Known(const Res::ResourceNode* node) const {
    return std::find(recorded_.begin(), recorded_.end(), node) != recorded_.end();
}

// Nodes that are not resources are skipped. The others are recorded under their own id and type,
// with the tree, not the direct parent node, as parent.
void ResourceFinder::Visit(SG::DagNode* node) {
    Res::ResourceNode* resource = SG::DownCast<Res::ResourceNode>(node);
    if (!resource || !tree_) return;
    Record(resource, resource->GetResourceId(), resource->GetResourceType(), tree_->GetResourceId(),
           std::int32_t(tree_->GetResourceType()));
}

// Both the traversal and answered references end here. The first cast that succeeds decides the
// list, so the order of the tests counts if one node class derives from another. The id, type and
// parent arguments matter for textures alone; the other lists keep just the node.
void ResourceFinder::Record(Res::ResourceNode* node, const FixedName& id, std::uint32_t type, const FixedName& parentId,
                            std::int32_t parentType) {
    // A node is recorded once, so references that lead back to it end here.
    if (Known(node)) return;
    // Cleared for a kind that has no list; such a node is neither remembered nor asked for its
    // references.
    bool kept = true;
    if (auto* material = SG::DownCast<MaterialResourceNode>(node)) {
        materials_.push_back(material);
        AddId(material->GetResourceId());
    } else if (SG::DownCast<TextureResourceNode>(node)) {
        textures_.push_back(TextureRecord{parentId, id, parentType, type, node});
    } else if (auto* model = SG::DownCast<ModelResourceNode>(node)) {
        models_.push_back(model);
    } else if (auto* skeleton = SG::DownCast<Res::SkeletonResourceNode>(node)) {
        skeletons_.push_back(skeleton);
    } else if (auto* ids = SG::DownCast<Res::ElementIdResourceNode>(node)) {
        elementIds_.push_back(ids);
    } else if (auto* pack = SG::DownCast<MaterialPackNode>(node)) {
        materialPacks_.push_back(pack);
    } else if (auto* dependent = SG::DownCast<Res::DependentResourceNode>(node)) {
        std::uint32_t size = 0;
        // The table found last replaces an earlier one and serves the requests that follow, also
        // those from later trees.
        remap_ = dependent->GetValidList(&size);
    } else if (auto* sub = SG::DownCast<MeshSubStreamNode>(node)) {
        // As with the remap table, the node found last is the one kept.
        subStream_ = sub;
    } else {
        kept = false;
    }
    if (!kept) return;
    // Must precede RequestReferences, which can call back into OnReferenceRequest and so into
    // Record. With the node not yet known, two nodes that refer to each other would recurse
    // without end.
    recorded_.push_back(node);
    // Without an outer lookup no references are requested, and the lists hold what the trees
    // themselves contain.
    if (outer_) node->RequestReferences(this);
}

// Returns true when the reference is met, either by a node recorded earlier or by one the outer
// lookup gives, which is then recorded and asked for its own references. A missing id or type, or
// an empty id, is refused; a missing parent counts as an empty one of type 0.
bool ResourceFinder::OnReferenceRequest(const FixedName* idIn, const std::uint32_t* typeIn, const FixedName* parentIdIn,
                                        const std::uint32_t* parentTypeIn) {
    if (!idIn || !typeIn || idIn->isEmpty()) return false;
    // Local copies, because the remap step below may rewrite either name.
    FixedName id = *idIn, parentId = parentIdIn ? *parentIdIn : FixedName{};
    const std::uint32_t type = *typeIn, parentType = parentTypeIn ? *parentTypeIn : 0;
    // Parents are compared when both sides name one. A texture recorded under parent A meets a
    // request from A or from an empty parent, but a request from B goes on to the outer lookup.
    if (type == kTypeDds || type == kTypeTxb) {
        for (const TextureRecord& r : textures_)
            if (r.id == id && r.type == type &&
                (r.parentId.isEmpty() || parentId.isEmpty() ||
                 (r.parentId == parentId && std::uint32_t(r.parentType) == parentType)))
                return true;
    }
    // Materials match on id and type; the parent plays no part.
    if (type == kTypeMaterial) {
        for (const MaterialResourceNode* m : materials_)
            if (m->GetResourceId() == id && m->GetResourceType() == kTypeMaterial) return true;
    }
    if (!outer_) return false;
    Res::ResourceNode* answer = outer_->Lookup(id, type, parentId, parentType);
    if (!answer) {
        // Second chance after a failed lookup. The id is remapped if the table knows it, and the
        // parent is tried just when the id is not there, so one name at most changes. If neither
        // is in the table, a repeat would ask the same question, so it ends here.
        if (!remap_) return false;
        const bool idMapped = Res::DependentResourceNode::Remap(remap_, &id);
        if (!idMapped && !Res::DependentResourceNode::Remap(remap_, &parentId)) return false;
        answer = outer_->Lookup(id, type, parentId, parentType);
        if (!answer) return false;
    }
    // Recorded under the names that led to the answer: after a remap a texture carries the mapped
    // id or parent, not the requested one.
    Record(answer, id, type, parentId, std::int32_t(parentType));
    return true;
}

namespace {

// One MINS record: HEAD and NAME. False when its HEAD is too short for its fields.
struct InstanceRecord {
    // For both joint fields a negative number means no joint; BuildInstances also drops numbers
    // past the skeleton's joint count.
    std::int32_t parentJoint = -1;
    std::uint32_t part = 0;
    // valueB takes the place of passMask when that is 0. lightSetCount says how many entries of
    // lightSets count.
    std::uint8_t valueA = 0, valueB = 0, group = 0, lightSetCount = 0;
    std::uint8_t lightSets[4] = {};
    float shadowOffset = 0.0f;
    std::uint32_t passMask = 0;
    std::int32_t secondJoint = -1;
    char name[64] = {};
};

// The last field read starts at byte 32 and takes 4, so 36 bytes cover every offset used by
// ReadInstance.
constexpr std::uint32_t kHeadBytes = 36;

bool ReadInstance(const ChunkView& mins, InstanceRecord* out) {
    const ChunkView head = mins.FindChild("HEAD");
    // This one request for 36 bytes is the check behind all direct reads through p below. A
    // shorter HEAD ends the function before out is touched, so it keeps its defaults.
    const std::uint8_t* p = head.Payload(0, kHeadBytes);
    if (!p) return false;
    std::uint32_t word = 0;
    head.ReadU32(0, &word);
    out->parentJoint = std::int32_t(word);
    head.ReadU32(4, &out->part);
    out->valueA = p[8];
    out->valueB = p[9];
    out->group = p[10];
    // At most four light-set numbers fit before the float at 16.
    out->lightSetCount = std::min<std::uint8_t>(p[11], 4);
    // Copies all four numbers whatever the count says; readers stop at lightSetCount.
    std::memcpy(out->lightSets, p + 12, 4);
    std::memcpy(&out->shadowOffset, p + 16, 4);
    // The bytes from 20 to 27 are passed over. This word and the next are copied in machine order,
    // without going through the chunk view.
    out->passMask = NativeU32(p + 28);
    out->secondJoint = std::int32_t(NativeU32(p + 32));
    mins.FindChild("NAME").ReadText(0, out->name, sizeof out->name);
    return true;
}

// Fills the drawable's instances from the model's instance table, record i going to instance i. It
// expects the skeleton, light groups and material instances to be in the drawable already, because
// the records name joints and light sets by number and the tags are bound to materials here.
void BuildInstances(DrawableObject& drawable, const ModelResourceNode& model) {
    const std::vector<std::uint8_t>& table = model.GetInstanceTable();
    if (table.empty()) return;
    const ChunkView mict = ChunkView::Root(table.data(), std::uint32_t(table.size()), 0);
    // n is the count the table states and may differ from the records present; the smaller one
    // rules. With n = 5 and 3 records, 3 instances are made; with n = 3 and 5 records, 3 are made
    // and 2 are reported as ignored.
    std::uint32_t n = 0;
    if (!mict.IsValid() || !mict.ReadU32(0, &n)) return;
    const std::uint32_t records = mict.CountChildren("MINS");
    if (records > n)
        Report(2, "!!! Error !!! model '%s': %u instance records past its %u instances are ignored\n", model.GetName(),
               records - n, n);
    if (!drawable.CreateInstances(std::int32_t(std::min(n, records)))) return;
    const SG::Skeleton* skeleton = drawable.GetSkeleton() ? drawable.GetSkeleton()->GetSkeleton() : nullptr;
    // Stays 0 without a skeleton, so both joint tests below fail and no matrix is read through a
    // null pointer.
    const std::int32_t joints = skeleton ? skeleton->GetJointCount() : 0;
    const std::vector<MeshContainer*>& parts = model.GetContainers();
    for (std::uint32_t i = 0; i < std::min(n, records); ++i) {
        InstanceRecord r;
        if (!ReadInstance(mict.FindChild("MINS", i), &r)) {
            Report(2, "!!! Error !!! model '%s': instance record %u is too short\n", model.GetName(), i);
            // The instance stays in its place, unnamed and unbuilt by this loop, so later records
            // keep their numbers.
            continue;
        }
        ModelInstanceNode* instance = drawable.GetInstance(std::int32_t(i));
        instance->SetName(r.name);
        // A record with an unknown part still gets its name and light groups, but no meshes.
        if (r.part < parts.size() && parts[r.part]) {
            instance->recordValue = r.valueA;
            // Example: passMask 0 and valueB 3 give a mask of 3; a nonzero passMask is taken as it
            // is.
            instance->passMask = r.passMask ? r.passMask : r.valueB;
            instance->instanceGroup = r.group;
            instance->shadowDepthOffset = r.shadowOffset;
            // Joints past the skeleton are none.
            if (r.parentJoint >= 0 && r.parentJoint < joints)
                instance->SetLink(&skeleton->GetMatrixRecord(r.parentJoint)->model);
            if (r.secondJoint >= 0 && r.secondJoint < joints)
                instance->SetAuxiliaryNode(skeleton->GetMatrixRecord(r.secondJoint));
            // Needed before Build, which looks at the model's grid to choose between one batch tag
            // and a tag per mesh. The link is set earlier for the same reason: Build places the
            // first world boxes with it.
            instance->SetModelResource(&model);
            instance->Build(parts[r.part], &drawable);
            // Binds the tags Build has just made. With no material instances it is skipped, which
            // avoids a report per tag.
            if (drawable.GetMaterialInstanceCount() > 0) instance->BindMaterials(&drawable);
        }
        // Set numbers index the groups BuildLightGroups added; a number without a group is
        // skipped.
        for (std::uint8_t k = 0; k < r.lightSetCount; ++k)
            if (const LightGroup* group = drawable.GetLightGroup(r.lightSets[k])) instance->AddLightGroup(group);
    }
}

// The model's lights that joints of kind 4 name (light number = the joint word >> 15),
// each made once, following its first joint.
void BuildLights(DrawableObject& drawable, const ModelResourceNode& model) {
    const SG::Skeleton* skeleton = drawable.GetSkeleton() ? drawable.GetSkeleton()->GetSkeleton() : nullptr;
    const auto& modelLights = model.GetLights();
    // One slot per light of the model, filled or not, so a slot's number stays the model's light
    // number, which the light sets use.
    drawable.ResizeLights(std::int32_t(modelLights.size()));
    if (!skeleton) return;
    for (int j = 0; j < skeleton->GetJointCount(); ++j) {
        const SG::Detail::Joint* joint = skeleton->GetJoint(j);
        if (joint->GetKind() != 4) continue;
        const std::uint32_t number = joint->GetDataValue();
        // Skips numbers past the model's lights and slots already filled. If joints 3 and 7 both
        // name light 1, the light follows joint 3.
        if (number >= modelLights.size() || drawable.GetLight(std::int32_t(number))) continue;
        const LightNode* from = modelLights[number].Get();
        if (!from) continue;
        // Kept for PlaceLight, so that the drawable knows which kind of memory the light lives in.
        const bool arena = IsFixedMemoryActive();
        LightNode* light = nullptr;
        if (arena) {
            if (void* raw = AllocateFromFixedMemory(sizeof(LightNode), 16)) {
                light = ::new (raw) LightNode();
                // Arena memory is not given back object by object, so the light must not be
                // deleted on its own.
                light->SetAutoDelete(false);
            }
        } else {
            light = new (Mem::MakeTag("Kiva.Dw.Renderer.InsCre")) LightNode();
        }
        if (!light) {
            Report(2, "!!! Error !!! no memory for light %u of model '%s'\n", number, model.GetName());
            continue;
        }
        // The drawable gets its own copy of the settings, because the light is tied to a joint of
        // this drawable while the model's light serves as the pattern.
        light->SetName(from->GetName());
        light->kind = from->kind;
        light->mode = from->mode;
        std::memcpy(light->colour, from->colour, sizeof light->colour);
        light->intensity = from->intensity;
        light->drValue = from->drValue;
        light->coneAngle = from->coneAngle;
        light->penumbraAngle = from->penumbraAngle;
        light->range = from->range;
        light->tag = from->tag;
        light->index = from->index;
        light->marker = from->marker;
        light->conditional = from->conditional;
        drawable.PlaceLight(std::int32_t(number), light, j, arena);
    }
}

// Lets the light manager find lights by number in the drawable being built. It holds a reference,
// so it must not outlive the drawable; BuildLightGroups keeps it on the stack.
class DrawableLights final : public ILightLookup {
public:
    explicit DrawableLights(const DrawableObject& d) : drawable_(d) {}
    LightNode* FindLight(std::int32_t index) override { return drawable_.GetLight(index); }

private:
    const DrawableObject& drawable_;
};

// Must run after BuildLights, whose lights the groups point to, and before BuildInstances, which
// picks groups by number. One group is added per light set, in order and even when it ends up
// empty, so group number and set number agree.
void BuildLightGroups(DrawableObject& drawable, const ModelResourceNode& model) {
    DrawableLights lookup(drawable);
    const LightManager* manager = GetLightManager();
    for (const std::vector<std::uint32_t>& set : model.GetLightSets()) {
        const std::vector<std::int32_t> members(set.begin(), set.end());
        if (manager) {
            drawable.AddLightGroup(manager->BuildLightGroup(members, lookup));
        } else {
            // Without a manager the group is simply the lights that exist, in set order: for the
            // set 0, 2, 5 with slot 2 unfilled it holds lights 0 and 5.
            LightGroup group;
            for (std::int32_t m : members)
                if (LightNode* light = lookup.FindLight(m)) group.push_back(light);
            drawable.AddLightGroup(group);
        }
    }
}

// Streams whose tag a sub-stream of the trees carries draw from the sub-stream's buffer;
// then every tag chooses its transform shaders.
void ApplySubStreams(DrawableObject& drawable, const MeshSubStreamNode* sub) {
    for (std::int32_t i = 0; i < drawable.GetInstanceCount(); ++i) {
        ModelInstanceNode* instance = drawable.GetInstance(i);
        for (std::uint32_t t = 0; t < instance->GetDrawTagCount(); ++t) {
            MeshDrawTag* tag = instance->GetDrawTag(t);
            const Mesh* mesh = tag->mesh;
            // Tags that draw a cell grid batch keep their streams.
            if (sub && mesh && !tag->batch) {
                for (const DataStreamSetContainer::Entry& e : mesh->streams.entries) {
                    // A list is matched by its tag, so one whose low 16 bits are zero takes no
                    // part: 0x00030000 is skipped, 0x00030001 is not. An empty list has no element
                    // to name its stream.
                    if (!e.list || e.list->elements.empty() || (e.list->tag & 0xFFFFu) == 0) continue;
                    for (std::int32_t k = 0; k < sub->GetStreamCount(); ++k)
                        if (sub->GetTag(k) == e.list->tag && sub->GetBuffer(k)) {
                            // The first element's stream number stands for the whole list. The
                            // first sub-stream with an equal tag and a buffer is used, and the
                            // search ends there even if the tag refuses it.
                            if (!tag->SetStreamHandle(std::uint32_t(e.list->elements[0].stream), sub->GetBuffer(k)))
                                Report(2, "!!! Error !!! mesh '%s': stream %d cannot take a sub-stream\n",
                                       mesh->name.c_str(), e.list->elements[0].stream);
                            break;
                        }
                }
            }
            // Runs with or without a sub-stream node and after the streams are settled. Tags that
            // found no material are left out.
            if (tag->material) tag->SelectShaders();
        }
    }
}

}  // namespace

DrawableObject* CreateModelInstance(Res::ResourceNode* const* trees, std::int32_t count, const char* name,
                                    IResourceLookup* outer) {
    // Lives for the whole function; the lists read below belong to it.
    ResourceFinder finder(trees, count, outer);
    // Tested before anything is allocated, so trees without a model cost no memory.
    if (finder.GetModels().empty()) return nullptr;
    // Recorded next to the allocation it describes: DestroyModelInstance later reads placedInArena
    // to decide how the object ends.
    const bool arena = IsFixedMemoryActive();
    void* raw = AllocateFixedObject(sizeof(DrawableObject), Mem::MakeTag("Kiva.Dw.Renderer.InsCre"));
    if (!raw) return nullptr;
    auto* drawable = ::new (raw) DrawableObject();
    drawable->placedInArena = arena;
    if (arena) drawable->SetAutoDelete(false);
    drawable->resourceRoot = count > 0 ? trees[0] : nullptr;
    drawable->matrix.setIdentity();
    drawable->flags |= 0x400;
    drawable->words[4] = 1;
    if (!arena) drawable->storageFlags |= DrawableObject::kFreeMaterialPacks;
    const auto& materials = finder.GetMaterials();
    std::vector<TextureCandidate> textures;
    for (const ResourceFinder::TextureRecord& r : finder.GetTextures())
        textures.push_back(TextureCandidate{r.parentId, r.id, r.parentType, r.type, r.node});
    // Comes before the model loop, because BuildInstances binds its tags to these material
    // instances.
    drawable->CreateMaterialInstances(std::int32_t(materials.size()), materials.data(), textures.data(),
                                      std::int32_t(textures.size()));
    drawable->SetMaterialPacks(finder.GetMaterialPacks());

    for (ModelResourceNode* model : finder.GetModels()) {
        const char* modelName = model->GetName();
        // Takes up to four characters before the first '.', and the zero-filled fifth byte ends
        // the text: "abcdef.x" gives "abcd", "ab.x" gives "ab".
        char code[5] = {};
        std::strncpy(code, modelName, std::min<std::size_t>(4, std::strcspn(modelName, ".")));
        drawable->SetCode(code);
        const Res::SkeletonResourceNode* chosen = nullptr;
        const auto& skeletons = finder.GetSkeletons();
        // A sole skeleton is taken whatever its name. With several, the first whose stem equals
        // the model's is used, and with none or no match chosen stays null.
        if (skeletons.size() == 1) {
            chosen = skeletons[0];
        } else {
            for (const Res::SkeletonResourceNode* s : skeletons)
                if (SameStem(s->GetName(), modelName)) {
                    chosen = s;
                    break;
                }
        }
        SG::ElementId::ElementIdCompositor* compositor = nullptr;
        const auto& ids = finder.GetElementIds();
        if (!ids.empty()) {
            // From the space, never the arena: the skeleton node ends it with delete.
            compositor = new (Mem::MakeTag("Kiva.Dw.Renderer.InsCre")) SG::ElementId::ElementIdCompositor();
            // Added in reverse, from the resource found last to the one found first; nodes without
            // a parser are left out.
            if (compositor)
                for (auto it = ids.rbegin(); it != ids.rend(); ++it)
                    if ((*it)->GetParser()) compositor->Add((*it)->GetParser());
        }
        // A model without a skeleton contributes no lights or instances. The compositor has no
        // owner yet at this point, so it is deleted here.
        if (!chosen) {
            delete compositor;
            continue;
        }
        // The node owns the compositor from here, also when it cannot be made.
        drawable->SetSkeleton(SG::CharacterSkeletonNode::Create(chosen, compositor, true));
        // The order is fixed: groups point to the lights, and instances take groups and joints
        // from the drawable.
        BuildLights(*drawable, *model);
        BuildLightGroups(*drawable, *model);
        BuildInstances(*drawable, *model);
        const SG::Skeleton* skeleton = drawable->GetSkeleton() ? drawable->GetSkeleton()->GetSkeleton() : nullptr;
        drawable->shJoint = skeleton ? skeleton->FindJointIndex("sk") : -1;
    }
    // Runs once after the loop, when the tags are those of the last model built. The bounds
    // follow, as they are taken from the finished instances.
    ApplySubStreams(*drawable, finder.GetSubStreamNode());
    drawable->UpdateBounds();
    drawable->SetName(name);
    return drawable;
}

namespace {

// Rounds a size up to the next multiple of 16, the alignment this code asks of the arena: 1 gives
// 16, 16 stays 16, 33 gives 48.
std::uint64_t Round16(std::uint64_t n) { return (n + 15) & ~std::uint64_t{15}; }

// What one material's instance takes: the node, its animation container, its texture
// instances and the constant and sampler index contexts of each program.
std::uint64_t MaterialBytes(const MaterialResourceNode* resource) {
    // The node and the animation container are counted even for a resource without a material,
    // which then adds nothing more.
    std::uint64_t total = Round16(sizeof(MaterialInstanceNode)) + Round16(sizeof(MaterialAnimationContainer));
    const Material* material = resource ? resource->GetMaterial() : nullptr;
    if (!material) return total;
    const ParameterBlock block = material->GetParameterBlock();
    // An invalid block counts as no parameters, and a negative count is raised to 0 before the
    // cast, which would otherwise make it huge.
    const std::uint64_t constants = block.IsValid() ? std::uint64_t(std::max(0, block.Count(0))) : 0;
    const std::uint64_t samplers = block.IsValid() ? std::uint64_t(std::max(0, block.Count(1))) : 0;
    total += Round16(sizeof(TextureInstanceContainer)) +
             Round16(sizeof(TextureInstanceContainer::Instance) * samplers);
    if (const MaterialShaderList* list = material->GetShaderList()) {
        const std::uint64_t v = list->vertexPairs.size(), p = list->pixelPairs.size();
        total += Round16(sizeof(MaterialInstanceNode::ConstantParameterContext) * v) +
                 Round16(sizeof(MaterialInstanceNode::ConstantParameterContext) * p) +
                 Round16(sizeof(MaterialInstanceNode::SamplerIndexContext) * p);
        // Two bytes per constant for each program, and one per sampler for each pixel program.
        // With 5 constants, 3 samplers, 2 vertex and 1 pixel programs: 2 * 16 + (16 + 16) = 64
        // bytes.
        total += v * Round16(2 * constants) + p * (Round16(2 * constants) + Round16(samplers));
    }
    return total;
}

// One placed part: its tag arrays (or one tag and the grid batch), mesh records and each
// skinned mesh's two collector arrays.
std::uint64_t PartBytes(const MeshContainer& part, bool batched) {
    const std::uint64_t meshes = part.meshes.size();
    if (meshes == 0) return 0;
    // Mesh records are counted per mesh in the batched case too, as
    // ModelInstanceNode::BuildMeshInfos makes them before it matters whether the part is batched.
    std::uint64_t total = Round16(sizeof(ModelInstanceNode::MeshInfo) * meshes);
    if (batched)
        total += Round16(sizeof(MeshDrawTag*)) + Round16(sizeof(MeshDrawTag)) + Round16(sizeof(CellGridBatch));
    else
        total += Round16(sizeof(MeshDrawTag*) * meshes) + Round16(sizeof(MeshDrawTag) * meshes);
    for (const Mesh* mesh : part.meshes) {
        // A mesh without envelopes is not skinned and needs no arrays. With 3 envelopes and 8-byte
        // pointers the two arrays take 32 + 16 bytes.
        const std::uint64_t n = mesh ? mesh->envelopes.size() : 0;
        if (n) total += Round16(sizeof(void*) * n) + Round16(sizeof(std::int16_t) * n);
    }
    return total;
}

// Reads the instance table as BuildInstances does, with the same limits, but adds up sizes instead
// of building.
std::uint64_t InstanceBytes(const ModelResourceNode& model) {
    const std::vector<std::uint8_t>& table = model.GetInstanceTable();
    if (table.empty()) return 0;
    const ChunkView mict = ChunkView::Root(table.data(), std::uint32_t(table.size()), 0);
    std::uint32_t n = 0;
    if (!mict.IsValid() || !mict.ReadU32(0, &n)) return 0;
    // The same smaller-of-two rule as in BuildInstances; the two must stay alike or the estimate
    // drifts from the build.
    const std::uint32_t records = std::min(n, mict.CountChildren("MINS"));
    if (records == 0) return 0;
    // The instance nodes are counted as one block with 16 bytes on top of the array itself.
    std::uint64_t total = Round16(16 + std::uint64_t{sizeof(ModelInstanceNode)} * records);
    const std::vector<MeshContainer*>& parts = model.GetContainers();
    const bool batched = model.GetGrid().valid;
    for (std::uint32_t i = 0; i < records; ++i) {
        InstanceRecord r;
        // The node of a too short record is already in the total; it has no part to add.
        if (!ReadInstance(mict.FindChild("MINS", i), &r)) continue;
        if (r.part < parts.size() && parts[r.part]) total += PartBytes(*parts[r.part], batched);
    }
    return total;
}

}  // namespace

// Runs its own ResourceFinder, so the same outer lookup must give the same answers here and at
// creation for the result to fit. Sizes are summed in 64 bits and narrowed at the end.
std::uint32_t EstimateModelInstanceArenaSize(Res::ResourceNode* const* trees, std::int32_t count,
                                             IResourceLookup* outer) {
    ResourceFinder finder(trees, count, outer);
    std::uint64_t total = Round16(sizeof(DrawableObject)) + kArenaMargin;
    const auto& materials = finder.GetMaterials();
    total += Round16(sizeof(MaterialInstanceNode*) * materials.size());
    for (const MaterialResourceNode* m : materials) total += MaterialBytes(m);
    // Material packs are listed, not copied: a pointer each.
    total += Round16(sizeof(MaterialPackNode*) * finder.GetMaterialPacks().size());
    std::uint64_t elements = 0;
    std::size_t containers = 0;
    // Counts elements for no more parsers than the compositor has slots.
    for (const Res::ElementIdResourceNode* ids : finder.GetElementIds())
        if (ids->GetParser() && containers < std::size_t(SG::ElementId::ElementIdCompositor::kSlots)) {
            elements += ids->GetParser()->GetElementCount();
            ++containers;
        }
    elements = std::min<std::uint64_t>(elements, 0xFFFF);
    // A model with a skeleton adds its full share even if a later one replaces its results.
    for (const ModelResourceNode* model : finder.GetModels()) {
        const Res::SkeletonResourceNode* chosen = nullptr;
        const auto& skeletons = finder.GetSkeletons();
        // The same choice of skeleton as in CreateModelInstance.
        if (skeletons.size() == 1) {
            chosen = skeletons[0];
        } else {
            for (const Res::SkeletonResourceNode* s : skeletons)
                if (SameStem(s->GetName(), model->GetName())) {
                    chosen = s;
                    break;
                }
        }
        // The prototype is measured in place of the copy that creation would make from it.
        const SG::Skeleton* prototype = chosen ? chosen->GetPrototype() : nullptr;
        if (!prototype) continue;
        total += Round16(sizeof(SG::CharacterSkeletonNode)) + prototype->CloneArenaBytes();
        // Two tables, of 2 and 8 bytes per element. For 100 elements that is 208 + 800 bytes.
        if (elements) total += Round16(2 * elements) + Round16(8 * elements);
        const std::size_t lights = model->GetLights().size();
        // Plays the part of the filled light slots in BuildLights: a light named by several joints
        // is counted once.
        std::vector<bool> made(lights, false);
        for (int j = 0; j < prototype->GetJointCount(); ++j) {
            const SG::Detail::Joint* joint = prototype->GetJoint(j);
            if (joint->GetKind() != 4 || joint->GetDataValue() >= lights || made[joint->GetDataValue()]) continue;
            made[joint->GetDataValue()] = true;
            total += Round16(sizeof(LightNode));
        }
        total += InstanceBytes(*model);
    }
    // Saturates instead of wrapping, so a total past 32 bits does not turn into a small one.
    return std::uint32_t(std::min<std::uint64_t>(total, 0xFFFFFFFFu));
}

// An arena object just has its destructor run, as its memory stays with the arena; the other kind
// is deleted. Null is accepted.
void DestroyModelInstance(DrawableObject* drawable) {
    if (!drawable) return;
    if (drawable->placedInArena)
        drawable->~DrawableObject();
    else
        delete drawable;
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
