/*
 * Turns a chunked model block into mesh containers, light nodes, light index sets, a copied
 * instance table and a view of the cell grid. SetUp allocates one arena, lists the parts still to
 * be built and reads the rest. Build makes the containers and their meshes in steps bounded by the
 * resource manager's budget, either in a loop inside SetUp or, when a job is current, as a task of
 * that job. Pending parts and the grid point straight into the data block, so the handle's move
 * and release callbacks must keep them in step with it.
 */
#include <Kiva/Engine/Dw/Renderer/ModelResourceNode.h>
#include <Kiva/Engine/Dw/Renderer/RendererReport.h>

#include <Kiva/Engine/Dw/SceneGraph/ResourceAsyncManager.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/Space.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace Res = SceneGraph::Resource;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
namespace Mem = ::Varn::Kiva::Engine::Memory;
using ::Varn::Kiva::Engine::Math::Vector;

VIREO_REGISTER_NODE_TYPE(ModelResourceNode, &Res::ResourceNode::typeInfo);

namespace {

constexpr Mem::AllocTag kNodeTag = Mem::MakeTag("Kiva.Dw.Renderer");
constexpr Mem::AllocTag kArenaTag = Mem::MakeTag("Kiva.Dw.Renderer.Fixed.Mod");
constexpr Mem::AllocTag kContainerTag = Mem::MakeTag("Kiva.Dw.Renderer.MeshFac");

// The count stays 0 when nothing is read, which ArenaCapacity and SetUp both take as a model
// without parts. Only that zero test uses the value; the parts themselves are found by walking the
// MDL chunks.
std::uint32_t PartCount(const ChunkView& mdlc) {
    std::uint32_t count = 0;
    mdlc.FindChild("HEAD").ReadU32(20, &count);
    return count;
}

// The declared mesh count, at most the MESH chunks the part holds: the count sizes the
// container's arena and its build steps, so a damaged header must not ask for more.
std::uint32_t MeshCount(const ChunkView& part) {
    std::uint32_t count = 0;
    part.FindChild("HEAD").ReadU32(20, &count);
    std::uint32_t present = 0;
    // Stops once the declared count is reached: 10 declared with 3 MESH chunks gives 3, 2 declared
    // with 5 chunks gives 2.
    for (ChunkView mesh = part.FirstChild(); mesh.IsValid() && present < count; mesh = mesh.NextSibling(part))
        if (mesh.HasTag("MESH")) ++present;
    return present;
}

// Null stays null, because a null pending entry marks a part that needs no more work. The delta is
// sign-extended before the unsigned addition, so -16 moves the pointer back by 16 bytes.
const std::uint8_t* Moved(const std::uint8_t* p, std::int32_t delta) {
    return p ? reinterpret_cast<const std::uint8_t*>(reinterpret_cast<std::uintptr_t>(p) + std::uintptr_t(std::intptr_t(delta)))
             : nullptr;
}

}  // namespace

// Mirrors what Build will allocate: for each MDL part a mesh pointer array and a container, for
// each of its meshes a stream pointer array, the mesh and its stream lists. A change to what is
// built in the arena needs the same change here. A result of 0 makes SetUp go without an arena.
std::uint32_t ModelResourceNode::ArenaCapacity(const ChunkView& root) {
    const ChunkView mdlc = root.FindChild("MDLC");
    if (!mdlc.IsValid() || PartCount(mdlc) == 0) return 0;
    std::uint64_t capacity = 0;
    for (ChunkView part = mdlc.FirstChild(); part.IsValid(); part = part.NextSibling(mdlc)) {
        if (!part.HasTag("MDL")) continue;
        capacity += RoundUp16(std::uint64_t(MeshCount(part)) * kPointerBytes) + kContainerBytes;
        for (ChunkView mesh = part.FirstChild(); mesh.IsValid(); mesh = mesh.NextSibling(part)) {
            if (!mesh.HasTag("MESH")) continue;
            const std::uint8_t* head = mesh.FindChild("HEAD").Payload(2, 1);
            const std::uint32_t streams = head ? head[0] : 0;
            // One stream is not a vertex stream: 3 streams give 2 pointers and 2 stream lists. The
            // zero test keeps 0 - 1 from wrapping to a huge count.
            const std::uint32_t vertexStreams = streams ? streams - 1 : 0;
            capacity += RoundUp16(vertexStreams * kPointerBytes) + kMeshBytes;
            if (streams >= 2) capacity += vertexStreams * kStreamListBytes;
        }
    }
    // The sum is kept in 64 bits and capped at the largest multiple of 16 that fits a signed
    // 32-bit size.
    return std::uint32_t(std::min<std::uint64_t>(capacity, 0x7FFFFFF0u));
}

// The node only borrows the handle: ownership stays with the caller, and the destructor removes
// its listener without freeing the block.
ModelResourceNode* ModelResourceNode::CreateOnHandle(const std::uint32_t* type, const char* name, Alt::IHandle* data,
                                                     Alt::IHandle* vram) {
    if (!data) return nullptr;
    auto* node = new (kNodeTag) ModelResourceNode();
    if (node) node->SetUp(type, name, data, vram, false);
    return node;
}

// Copies the bytes into a handle the node owns, so the caller may drop its buffer on return. An
// empty input still allocates one byte.
ModelResourceNode* ModelResourceNode::CreateFromMemory(const std::uint32_t* type, const char* name, const void* data,
                                                       std::uint32_t size) {
    Alt::ISpace* space = Alt::GetResourceSeparateHeap();
    Alt::IHandle* handle = space ? space->AllocateHandle(size ? size : 1, 16, "Kiva.Dw.Renderer.Model") : nullptr;
    if (!handle) return nullptr;
    if (size) std::memcpy(handle->GetAddress(), data, size);
    auto* node = new (kNodeTag) ModelResourceNode();
    if (!node) {
        // No node exists to own the handle yet, so it has to be given back here.
        space->FreeHandle(handle);
        return nullptr;
    }
    node->SetUp(type, name, handle, nullptr, true);
    return node;
}

void ModelResourceNode::SetUp(const std::uint32_t* type, const char* name, Alt::IHandle* data, Alt::IHandle* vram,
                              bool owns) {
    data_ = data;
    vram_ = vram;
    ownsData_ = owns;
    const auto* bytes = static_cast<const std::uint8_t*>(data->GetAddress());
    const std::uint32_t size = data->GetSize();
    ChunkTree tree(bytes, size);
    capacity_ = ArenaCapacity(tree.root);
    if (capacity_) arena_ = static_cast<unsigned char*>(MemorySpace()->Allocate(capacity_, kArenaTag));
    // Without an arena the capacity is zeroed, so GetMemorySize does not count memory that was
    // never obtained.
    if (!arena_) capacity_ = 0;
    SetName(name);
    SetResourceType(type ? *type : kTypeModel);
    SceneGraph::ResourceAsyncManager* manager = SceneGraph::GetResourceAsyncManager();
    const bool inJob = manager && manager->GetCurrentJob();
    if (inJob) manager->AddTaskToCurrentJob(this);

    std::uint32_t version = 0;
    // A failed header check is only reported; set-up carries on with the version that was read.
    if (!CheckModelHeader(bytes, size, &version)) {
        const Res::ResourceFactorySet* set = Res::GetResourceFactorySet();
        char id[FixedName::kSize] = {};
        if (set) std::memcpy(id, set->GetCurrentResourceId().chars, FixedName::kMaxLength);
        Report(2, "モデルデータの互換性がありません。 ResourceID = %s, ModelName = %s\n", id, GetName());
    }
    // Keeps the low byte only: 261 would be stored as 5.
    versionByte_ = std::uint8_t(version);

    const ChunkView mdlc = tree.root.FindChild("MDLC");
    if (mdlc.IsValid()) {
        const std::uint8_t* flags = mdlc.FindChild("HEAD").Payload(24, 1);
        partFlag_ = flags && (flags[0] & 1);
        modelFlag_ = flags && (flags[0] & 2);
        if (PartCount(mdlc)) {
            dependencies_ = ReadModelDependencies(mdlc);
            for (ChunkView part = mdlc.FirstChild(); part.IsValid(); part = part.NextSibling(mdlc)) {
                if (!part.HasTag("MDL")) continue;
                // The three arrays grow together, one entry per MDL chunk in chunk order. Build
                // relies on this when it matches its own walk to the entries by index.
                containers_.push_back(nullptr);
                containerInArena_.push_back(false);
                pending_.push_back(part.Address());
            }
        }
    }
    if (tree.damaged) Report(2, "!!! Error !!! model '%s': damaged chunks are not built\n", GetName());
    if (!inJob) {
        // Outside a job the model must be complete when SetUp returns, so the budget is set to -1
        // for the loop and restored afterwards. Each Build call advances by at least one mesh, so
        // the loop ends.
        const std::int32_t budget = manager ? manager->GetBudget() : 0;
        if (manager) manager->SetBudget(-1);
        while (!Build()) {
        }
        if (manager) manager->SetBudget(budget);
    }
    const ChunkView mict = tree.root.FindChild("MICT");
    // The table is copied, so unlike the grid it needs no adjustment when the block moves.
    if (mict.IsValid()) instanceTable_.assign(mict.Address(), mict.Address() + mict.Size());
    const ChunkView ltcd = tree.root.FindChild("LTCD");
    if (ltcd.IsValid()) ReadLights(ltcd);
    grid_ = ReadModelGrid(tree.root);
    CloseFixedMemory();
    // From here on, moves and releases of the block reach this node, which the raw pointers in
    // pending_ and grid_ depend on.
    registration_ = data_->AddListener(this, 0);
}

void ModelResourceNode::ReadLights(const ChunkView& ltcd) {
    const ChunkView head = ltcd.FindChild("HEAD");
    std::uint32_t lightCount = 0, setCount = 0;
    head.ReadU32(0, &lightCount);
    head.ReadU32(4, &setCount);
    for (std::uint32_t i = 0; i < lightCount; ++i) {
        const ChunkView light = ltcd.FindChild("LIGT", i);
        if (!light.IsValid()) break;  // counts past the chunks read nothing more
        SceneGraph::ReferencePtr<LightNode> node(new (kNodeTag) LightNode());
        if (!node) break;
        char name[64] = {};
        const ChunkView nameChunk = light.FindChild("NAME");
        if (nameChunk.ReadText(0, name, sizeof name)) node->SetName(name);
        const ChunkView data = light.FindChild("DATA");
        std::uint32_t kind = 0;
        if (data.ReadU32(0, &kind)) {
            static constexpr std::int32_t kKinds[] = {-1, LightNode::kDirectional, LightNode::kSpot, LightNode::kPoint,
                                                      LightNode::kAmbient};
            // Kinds 1 to 4 map to directional, spot, point and ambient; any other value leaves the
            // node's initial kind in place.
            if (kind >= 1 && kind <= 4) node->kind = kKinds[kind];
        }
        for (std::uint32_t c = 0; c < 4; ++c) data.ReadF32(4 + 4 * c, &node->colour[c]);
        data.ReadF32(20, &node->intensity);
        data.ReadF32(24, &node->drValue);
        data.ReadF32(28, &node->coneAngle);
        data.ReadF32(32, &node->penumbraAngle);
        data.ReadF32(36, &node->range);
        data.ReadU32(40, &node->tag);
        if (const std::uint8_t* marker = data.Payload(44, 1)) node->marker = marker[0] & 1;
        node->mode = 1;
        node->index = -1;
        node->conditional = 0;
        node->enabled = 1;
        node->SetPosition(Vector(0, 0, 0, 0));
        node->SetDirection(Vector(0, 0, 0, 1));
        lights_.push_back(node);
    }
    for (std::uint32_t n = 0; n < setCount; ++n) {
        const ChunkView set = ltcd.FindChild("LSET", n);
        if (!set.IsValid()) break;
        std::uint32_t members = 0, offset = 0;
        set.ReadU32(0, &members);
        set.ReadU32(16, &offset);
        std::vector<std::uint32_t> list;
        // The 64-bit test must come first: 0x40000001 members times 4 wraps to 4 in 32 bits and
        // would pass the payload test alone.
        if (members && (std::uint64_t(members) * 4 > set.PayloadSize() || !set.Payload(offset, members * 4))) {
            Report(2, "!!! Error !!! model '%s': light set %u runs past its chunk\n", GetName(), n);
        } else {
            list.resize(members);
            for (std::uint32_t m = 0; m < members; ++m) set.ReadU32(offset + 4 * m, &list[m]);
        }
        // A set that fails the test is still added, as an empty list, so the sets after it keep
        // their index.
        lightSets_.push_back(std::move(list));
    }
}

// Containers go first, while their data and arena still exist. Those placed in the arena are only
// destroyed, since their memory goes back with the arena block at the end. The listener is removed
// before an owned handle is freed, so the release cannot call back into a node being destroyed.
ModelResourceNode::~ModelResourceNode() {
    for (std::size_t i = 0; i < containers_.size(); ++i) {
        if (!containers_[i]) continue;
        if (containerInArena_[i])
            containers_[i]->~MeshContainer();
        else
            delete containers_[i];
    }
    if (data_ && registration_) data_->RemoveListener(registration_);
    if (data_ && ownsData_)
        if (Alt::ISpace* space = data_->GetSpace()) space->FreeHandle(data_);
    data_ = nullptr;
    if (arena_) Mem::FreeBlock(arena_);
}

// One build step; returns true once the model is complete, and at once on later calls. State
// carried between steps is used_ for the arena, pending_ for unfinished parts and progress_ for
// the meshes done in the current part. With 5 meshes and a budget spent after 2, progress_ stays 2
// and the next step finds the container already made and resumes at mesh 2.
bool ModelResourceNode::Build() {
    if (built_) return true;
    if (arena_) OpenFixedMemory(arena_, &used_, capacity_);
    SceneGraph::ResourceAsyncManager* manager = SceneGraph::GetResourceAsyncManager();
    const auto spent = [manager] { return manager && !manager->IsWithinBudget(); };
    bool walked = true;
    if (data_) {
        // Views are made anew each step: the data may have moved since the last one.
        ChunkTree tree(static_cast<const std::uint8_t*>(data_->GetAddress()), data_->GetSize());
        const ChunkView mdlc = tree.root.FindChild("MDLC");
        std::uint32_t index = 0;
        for (ChunkView part = mdlc.FirstChild(); part.IsValid() && index < pending_.size();
             part = part.NextSibling(mdlc)) {
            if (!part.HasTag("MDL")) continue;
            // The index advances for finished parts too, or later parts would be matched to the
            // wrong entry.
            const std::size_t i = index++;
            if (!pending_[i]) continue;
            const std::int32_t meshes = std::int32_t(MeshCount(part));
            if (!containers_[i]) {
                if (manager) manager->BeginTiming();
                // Recorded before the allocation, because the destructor needs it to choose
                // between a plain destructor call and delete.
                containerInArena_[i] = IsFixedMemoryActive();
                containers_[i] = new (kContainerTag) MeshContainer(part, meshes);
                if (manager) manager->EndTiming();
                if (!containers_[i]) {
                    Report(2, "!!! Error !!! model '%s': part %zu cannot be made\n", GetName(), i);
                    // A part whose container cannot be made is given up, not retried; its
                    // containers_ entry stays null, which later loops skip.
                    pending_[i] = nullptr;
                    continue;
                }
                containers_[i]->versionA = containers_[i]->versionB = versionByte_;
                containers_[i]->partFlag = partFlag_;
            }
            // At least one mesh a step, so a budget spent on the container cannot stall the build.
            for (bool first = true; progress_ < meshes && (first || !spent()); first = false) {
                if (manager) manager->BeginTiming();
                BuildMesh(*containers_[i], part, std::uint32_t(progress_), data_, vram_);
                if (manager) manager->EndTiming();
                ++progress_;
            }
            if (progress_ >= meshes) {
                pending_[i] = nullptr;
                progress_ = 0;
            }
            // Stops early only while some part is pending. If the budget runs out on the very last
            // mesh, the step still goes on to finish the model.
            if (spent() && std::any_of(pending_.begin(), pending_.end(), [](const std::uint8_t* p) { return p; })) {
                walked = false;
                break;
            }
        }
        // Parts the walk could not reach (a damaged chain) are not built.
        if (walked)
            for (const std::uint8_t*& p : pending_) p = nullptr;
    }
    if (walked) {
        MeshContainer* first = nullptr;
        ::Varn::Kiva::Engine::Math::Aabb box{};
        for (MeshContainer* c : containers_) {
            if (!c) continue;
            // The first part's box replaces the initial value, which would otherwise leak into the
            // result: parts spanning 5 to 6 and 8 to 9 give 5 to 9.
            if (!first) {
                first = c;
                box = c->partBox;
            }
            box.merge(box, c->partBox);
        }
        for (MeshContainer* c : containers_)
            if (c) c->modelBox = box;
        // Copies the full size of modelName_, so the container's name array must be at least that
        // large; the last byte is then forced to zero.
        if (first) std::memcpy(modelName_, first->name, sizeof modelName_);
        modelName_[sizeof modelName_ - 1] = 0;
        built_ = true;
    }
    // Closed after unfinished steps as well, so that allocations made between steps do not land in
    // this model's arena.
    CloseFixedMemory();
    return built_;
}

// The listener gets pointers into dependencies_, valid only as long as that list is unchanged.
void ModelResourceNode::RequestReferences(Res::IReferenceRequestListener* listener) {
    if (!listener) return;
    for (const ModelDependency& d : dependencies_) listener->OnReferenceRequest(&d.id, &d.type, &d.parentId, &d.parentType);
}

// Counts the whole arena, used or not, but neither the data block nor the lights.
std::int32_t ModelResourceNode::GetMemorySize() const {
    return std::int32_t(sizeof(ModelResourceNode) + capacity_ + instanceTable_.size());
}

void ModelResourceNode::OnHandleMoved(Alt::IHandle*, std::uint32_t, std::int32_t delta) {
    for (const std::uint8_t*& p : pending_) p = Moved(p, delta);
    grid_.header = Moved(grid_.header, delta);
    grid_.cells = Moved(grid_.cells, delta);
    grid_.elements = Moved(grid_.elements, delta);
}

// With data_ null, a later Build completes with the containers made so far, and the destructor
// neither removes the listener nor frees the handle.
void ModelResourceNode::OnHandleReleased(Alt::IHandle*, std::uint32_t) {
    Report(3, "OnRelease ModelResourceNode\n");
    data_ = nullptr;
    registration_ = nullptr;
    ownsData_ = false;
    // Nothing may read the released block: pending parts and the grid go with it.
    std::fill(pending_.begin(), pending_.end(), nullptr);
    grid_ = ModelGrid{};
}

// The node works on its own copy of the data, whereas CreateNode below works on the caller's
// handle.
void ModelResourceNodeFactory::CreateNodeFromMemory(SceneGraph::ReferencePtr<Res::ResourceNode>& out,
                                                    const std::uint32_t* type, const char* name, const void* data,
                                                    std::uint32_t size, std::int32_t) {
    out = ModelResourceNode::CreateFromMemory(type, name, data, size);
}

Res::ResourceNode* ModelResourceNodeFactory::CreateNode(const std::uint32_t* type, const char* name,
                                                        Alt::IHandle* handle, std::int32_t) {
    return ModelResourceNode::CreateOnHandle(type, name, handle, nullptr);
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
