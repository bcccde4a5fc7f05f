/*
 * Creates the live blocks of a layout and releases them again, binding each base object's
 * resources as its block is built. A block is built either in one call (BuildBlock) or spread over
 * several through BuildBlockStep, whose progress sits in BuildStep, BuildingLayout and
 * BuildingBlock; LoadLayoutBlocks and the queued loaders share those fields, so just one stepped
 * build can be under way at a time. RunStreaming drives the streaming states: one gathers missing
 * cells around the reference position, the next requests their packs and waits, and leaving that
 * one builds the blocks. Layouts are looked up by id through FindLayout, and a null answer means
 * the layout is gone.
 */
#include <Kiva/Engine/Lay/Default/Misc/SeamlessMap/LayToolSeamlessMapController.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/ISceneObject/IInquiryPackResource.h>
#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutSystem.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutManagerImpl.h>
#include <Kiva/Engine/Lay/Default/Misc/Resource/LayToolSimpleFindResourceBindInfo.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <plat/os/Process.h>

#include <cstdio>
#include <cstring>

namespace Varn::Kiva::Engine::Lay::Default::Misc::SeamlessMap {

namespace L = Calyra::Layout;
using ResourceManager = ::Varn::Kiva::Engine::Common::ISceneObject::IInquiryPackResource;
using ResourceNode = BindInfo::ResourceNode;

namespace {

constexpr const char* kBlockExists = "[Lay] Blockがすでに存在するので何もしません\n";
constexpr const char* kInstancesFailed = "[Lay] BlockのInstanceObject生成に失敗\n";

void Log(const char* text) {
    EngineLog(text, 2);
}

bool HasScene() {
    auto* system = Calyra::GetLayoutSystem();
    return system && system->GetScene();
}

// The address of the layout's resource node serves as the owner key for resource lookups. It is 0
// for a layout without a node, which UnloadBlock treats as fatal.
std::uintptr_t OwnerOf(L::ILayoutManager* layout) {
    return reinterpret_cast<std::uintptr_t>(layout->GetResourceNode());
}

ResourceManager* GetResourceManager() {
    auto* system = Calyra::GetLayoutSystem();
    auto* world = system ? system->GetLayoutWorld() : nullptr;
    return world ? world->GetResourceManager() : nullptr;
}

// Asynchronous loading can't go on without the manager, so it stops the program here. UnloadBlock
// uses GetResourceManager instead and merely skips the pack release when there is none.
ResourceManager* RequireResourceManager() {
    ResourceManager* manager = GetResourceManager();
    if (!manager) plat::os::fatal("[Lay] seamless map: streaming needs the resource manager");
    return manager;
}

// The block's resource is read as a zero-terminated pack name. The text belongs to the layout, so
// whoever needs it after the layout may have gone has to copy it.
const char* BlockResourceName(L::ILayoutManager* layout, const Coordinate& coordinate) {
    return static_cast<const char*>(layout->GetBlockResource(coordinate));
}

// The centre cell of the reference position in the layout that holds it; null when no
// layout holds it.
L::ILayoutManager* StreamingCentre(LayToolSeamlessMapController* owner, Math::Vector* position, Coordinate* centre) {
    // Bits 3-4 of Flags pick the mode. The default 0x0E is binary 01110, so (0x0E >> 3) & 3 = 1,
    // the main camera, while bit 0 is clear and streaming stays off until it is set.
    owner->GetReferencePosition((owner->settings.Flags >> 3) & 3, position);
    auto* system = Calyra::GetLayoutSystem();
    auto* world = system ? system->GetLayoutWorld() : nullptr;
    L::ILayoutManager* layout = world ? world->FindLayoutAt(*position) : nullptr;
    if (!layout) return nullptr;
    Math::Vector local;
    // GetBlockCoordinate is given a position in the layout's own space, so the world position is
    // converted first. The caller still gets the world position back through position.
    layout->WorldToLocal(&local, *position);
    *centre = Coordinate{};
    layout->GetBlockCoordinate(centre, local);
    return layout;
}

// Visits the 3 x 3 cells around the centre (x outer, z inner) that have data and no block.
template <class Visit>
void ForEachMissingNeighbour(L::ILayoutManager* layout, const Coordinate& centre, Visit visit) {
    for (int dx = -1; dx <= 1; ++dx)
        for (int dz = -1; dz <= 1; ++dz) {
            // The height index stays that of the centre. For a centre with x = 4 and z = 7 the
            // visit runs (3,6), (3,7), (3,8), (4,6) and so on to (5,8), the centre cell included.
            const Coordinate c{std::int16_t(centre.x + dx), centre.y, std::int16_t(centre.z + dz)};
            if (!layout->FindBlock(c) && layout->HasBlockRebuildInfo(c)) visit(c);
        }
}

// Unloads every loaded block whose cell centre lies farther than the radius horizontally.
void ReleasePass(LayToolSeamlessMapController* owner, L::ILayoutManager* layout, const Math::Vector& position) {
    const float radius = owner->settings.UnloadRadius;
    // Squared distances are compared, which avoids a square root. With the default radius 200 the
    // limit is 40000: a cell centre 120 away in x and 160 in z gives 14400 + 25600 = 40000 and
    // stays, as only a greater distance unloads.
    const float limit = radius * radius;
    for (std::int32_t i = 0; i < layout->GetLoadedBlockCount(); ++i) {
        L::ILayoutBlock* block = layout->GetLoadedBlock(i);
        if (!block) continue;
        // Copied out of the block, because UnloadBlock still needs the coordinate for the pack
        // name after the block itself has been released.
        const Coordinate coordinate = *block->GetPosition();
        Math::Vector bounds[2];
        layout->GetBlockBounds(coordinate, bounds);
        const float dx = (bounds[0].x + bounds[1].x) * 0.5f - position.x;
        const float dz = (bounds[0].z + bounds[1].z) * 0.5f - position.z;
        if (dx * dx + dz * dz > limit) owner->UnloadBlock(layout->GetLayoutId(), coordinate);
    }
}

class StateBase : public ILayToolSeamlessMapControllerState {
public:
    explicit StateBase(LayToolSeamlessMapController* owner) : owner_(owner) {}
    void OnEnter() override {}
    void OnExit() override {}
    void Update(std::uintptr_t) override {}

protected:
    LayToolSeamlessMapController* owner_;
};

// A cell waiting for its pack. The resource is a borrowed name; requested holds RequestPack's
// answer and decides whether the loading state waits for this pack.
struct PendingBlock {
    Coordinate coordinate;
    const char* resource;
    bool requested;
};
using PendingList = Calyra::Common::TDynamicArray<PendingBlock>;

// Replaces the target's content. The name pointers are copied, not the text, so both lists refer
// to the same characters until KeepNames redirects the new one.
void CopyPending(PendingList* to, const PendingList& from) {
    to->Resize(0);
    for (const PendingBlock& p : from) to->PushBack(p);
}

// Gathers and builds within the same tick, with no wait for packs. It never reports itself
// finished, so RunStreaming does not replace it.
class DefaultUpdateState : public StateBase {
public:
    explicit DefaultUpdateState(LayToolSeamlessMapController* owner)
        : StateBase(owner), loadCountdown_(owner->settings.LoadInterval), releaseCountdown_(owner->settings.ReleaseInterval) {}
    std::int32_t GetStateType() override { return 0; }
    bool IsFinished() override { return false; }
    ILayToolSeamlessMapControllerState* CreateNextState() override {
        return LayToolSeamlessMapController::CreateState(0, owner_);
    }
    void Update(std::uintptr_t) override {
        if (!(owner_->settings.Flags & 1)) return;
        Math::Vector position;
        Coordinate centre;
        L::ILayoutManager* layout = StreamingCentre(owner_, &position, &centre);
        if (!layout) return;
        // The countdown is lowered before the test, so an interval must be at least 1; with the
        // default 10 the pass runs on the tenth Update. Ticks with streaming off or no layout at
        // the reference position return earlier and don't count. A changed interval takes effect
        // at the next reload.
        if (--loadCountdown_ == 0) {
            loadCountdown_ = owner_->settings.LoadInterval;
            ForEachMissingNeighbour(layout, centre, [&](const Coordinate& c) {
                owner_->BuildBlockWithSimpleBind(layout->GetLayoutId(), c);
            });
        }
        if (--releaseCountdown_ == 0) {
            releaseCountdown_ = owner_->settings.ReleaseInterval;
            ReleasePass(owner_, layout, position);
        }
    }

private:
    std::int32_t loadCountdown_;
    std::int32_t releaseCountdown_;
};

// Only collects the missing cells and then finishes, leaving the loading to
// AsyncLoadingResourceState. The countdowns belong to the state object, so they start afresh each
// time loading returns to a new one.
class AsyncDefaultUpdateState : public StateBase {
public:
    explicit AsyncDefaultUpdateState(LayToolSeamlessMapController* owner)
        : StateBase(owner), loadCountdown_(owner->settings.LoadInterval), releaseCountdown_(owner->settings.ReleaseInterval) {}
    ~AsyncDefaultUpdateState() override { pending_.Reset(); }
    std::int32_t GetStateType() override { return 1; }
    bool IsFinished() override { return hasPending_; }
    ILayToolSeamlessMapControllerState* CreateNextState() override;
    void Update(std::uintptr_t) override {
        if (!(owner_->settings.Flags & 1)) return;
        Math::Vector position;
        Coordinate centre;
        L::ILayoutManager* layout = StreamingCentre(owner_, &position, &centre);
        if (!layout) return;
        if (--loadCountdown_ == 0) {
            loadCountdown_ = owner_->settings.LoadInterval;
            pending_.Resize(0);
            // Kept with the list because the next state looks the layout up again by id.
            pendingLayoutId_ = layout->GetLayoutId();
            ForEachMissingNeighbour(layout, centre, [&](const Coordinate& c) {
                const char* resource = BlockResourceName(layout, c);
                // ForEachMissingNeighbour passes only cells that have rebuild data, so a missing
                // name here means inconsistent layout data.
                if (!resource) plat::os::fatal("[Lay] seamless map: block data without a resource");
                pending_.PushBack(PendingBlock{c, resource, false});
            });
            // Finding cells ends this state's work, and the release countdown is not lowered on
            // that tick. With nothing found the state carries on and the release pass gets its
            // turn.
            if (!pending_.IsEmpty()) {
                hasPending_ = true;
                return;
            }
        }
        if (--releaseCountdown_ == 0) {
            releaseCountdown_ = owner_->settings.ReleaseInterval;
            ReleasePass(owner_, layout, position);
        }
    }

private:
    std::int32_t loadCountdown_;
    std::int32_t releaseCountdown_;
    bool hasPending_ = false;
    std::uint32_t pendingLayoutId_ = 0;
    PendingList pending_;
};

// Waits for the packs of the gathered cells. The outcome in loadResult_ decides what OnExit does:
// build the blocks, or give the packs back when the layout has gone.
class AsyncLoadingResourceState : public StateBase {
public:
    AsyncLoadingResourceState(LayToolSeamlessMapController* owner, std::uint32_t layoutId, const PendingList& pending)
        : StateBase(owner), pendingLayoutId_(layoutId) {
        // The list is copied because RunStreaming deletes the gathering state before this one is
        // entered. The names are copied here too, while the layout that owns them was still found
        // in the same tick.
        CopyPending(&pending_, pending);
        KeepNames();
    }
    ~AsyncLoadingResourceState() override {
        pending_.Reset();
        names_.Reset();
    }
    std::int32_t GetStateType() override { return 2; }
    bool IsFinished() override { return loadResult_ != 0; }
    ILayToolSeamlessMapControllerState* CreateNextState() override {
        return LayToolSeamlessMapController::CreateState(1, owner_);
    }
    void OnEnter() override {
        ResourceManager* manager = RequireResourceManager();
        L::ILayoutManager* layout = FindLayout(pendingLayoutId_);
        if (!layout) {
            loadResult_ = 2;
            return;
        }
        // Requests go out on entry, in the tick that gathered the cells; the first look at their
        // progress follows in the next tick's Update.
        for (PendingBlock& p : pending_) p.requested = manager->RequestPack(p.resource);
    }
    void Update(std::uintptr_t) override {
        ResourceManager* manager = RequireResourceManager();
        // Checked on every tick, ahead of the poll countdown, so a vanished layout ends the wait
        // at once rather than at the next poll.
        L::ILayoutManager* layout = FindLayout(pendingLayoutId_);
        if (!layout) {
            loadResult_ = 2;
            return;
        }
        // The countdown starts at 0, so the first Update polls straight away. After that ten
        // Updates count 10 down to 0 and the next one polls, which puts the polls on Updates 1,
        // 12, 23 and so on.
        if (pollCountdown_ != 0) {
            --pollCountdown_;
            return;
        }
        pollCountdown_ = 10;
        // One requested pack that is still loading ends the poll with the result left at 0. A pack
        // whose request was refused is not waited for, yet its block is still built in OnExit.
        for (const PendingBlock& p : pending_)
            if (p.requested && !manager->IsPackLoaded(p.resource)) return;
        loadResult_ = 1;
    }
    void OnExit() override {
        if (loadResult_ == 1) {
            // All gathered blocks are built within this one tick. BuildBlock checks again whether
            // a block exists, so a cell built by other means during the wait is logged and passed
            // over.
            for (const PendingBlock& p : pending_) {
                _LayToolFindResourceBindInfo info;
                info.LayoutId = pendingLayoutId_;
                owner_->BuildBlock(pendingLayoutId_, p.coordinate, &info);
            }
        } else if (loadResult_ == 2) {
            ResourceManager* manager = RequireResourceManager();
            for (const PendingBlock& p : pending_) manager->ReleasePack(p.resource);
        } else {
            // RunStreaming leaves a state only after IsFinished, which needs a nonzero result, so
            // coming here means OnExit was called out of turn.
            plat::os::fatal("[Lay] seamless map: resources left while still loading");
        }
    }
    std::uint32_t LoadResult() const { return loadResult_; }

private:
    // The names point into the layout's data, which goes with the layout: a layout that
    // vanishes while loading still has every request released by name, so keep copies.
    void KeepNames() {
        // Sizes the buffer for all names before taking any pointer into it, since growing it later
        // could move the text. Names of 2 and 3 characters need 3 + 4 = 7 bytes with their
        // terminators, and the second starts at offset 3.
        std::size_t total = 0;
        for (const PendingBlock& p : pending_) total += std::strlen(p.resource) + 1;
        if (total == 0 || !names_.Resize(total)) return;
        char* at = names_.GetData();
        for (PendingBlock& p : pending_) {
            const std::size_t n = std::strlen(p.resource) + 1;
            std::memcpy(at, p.resource, n);
            p.resource = at;
            at += n;
        }
    }

    // Held as an id and looked up on each use, so a layout removed during the wait shows up as
    // null and not as a stale pointer.
    std::uint32_t pendingLayoutId_;
    PendingList pending_;
    Calyra::Common::TDynamicArray<char> names_;
    // 0 while loading, 1 once the requested packs are loaded, 2 when the layout has vanished.
    std::uint32_t loadResult_ = 0;
    std::uint32_t pollCountdown_ = 0;
};

ILayToolSeamlessMapControllerState* AsyncDefaultUpdateState::CreateNextState() {
    if (!hasPending_) return nullptr;
    // Runs before the gathering state is deleted, so passing pending_ by reference is fine: the
    // constructor takes its own copy.
    return new (Memory::MakeTag("Kiva.Lay")) AsyncLoadingResourceState(owner_, pendingLayoutId_, pending_);
}

}  // namespace

L::ILayoutManager* FindLayout(std::uint32_t layoutId) {
    auto* system = Calyra::GetLayoutSystem();
    auto* world = system ? system->GetLayoutWorld() : nullptr;
    return world ? world->FindLayoutById(layoutId) : nullptr;
}

void BindBaseObjects(L::ILayoutManager* layout, L::ILayoutBaseObject* const* objects, std::size_t count, BindInfo* info) {
    // Without a bind info nothing is looked up or set up; the block's instances exist but their
    // resources stay unbound.
    if (!info) return;
    for (std::size_t k = 0; k < count; ++k) {
        L::ILayoutBaseObject* object = objects[k];
        if (!object || object->GetResourceCount() <= 0) continue;
        const std::uintptr_t owner = OwnerOf(layout);
        for (std::int32_t i = 0; i < object->GetResourceCount(); ++i) {
            const ::FixedName* name = object->GetResourceName(i);
            if (!name) plat::os::fatal("[Lay] base object resource %d has no name", int(i));
            // A name fills all 16 bytes when it has 16 characters; bound the text.
            char id[::FixedName::kSize + 1] = {};
            for (std::size_t c = 0; c < ::FixedName::kSize && name->chars[c]; ++c) id[c] = name->chars[c];
            const std::uint32_t type = object->GetResourceTypeCode(i);
            // A failed lookup is logged and the loop goes on, so one missing resource doesn't keep
            // the object's others from being bound.
            if (info->FindResource(id, type, owner) < 0) {
                char line[1024];
                std::snprintf(line, sizeof line, "[Lay:BindInfo] ResID:%s ResType:0x%08x -> failed.\n", id, type);
                Log(line);
            }
        }
        layout->SetupBaseObjectResources(object, info);
        // Emptied after each object so that the next object's resources are numbered from 0 again.
        // This is also why one bind info can serve a whole block.
        info->ClearResources();
    }
}

// ---- bind info of asynchronous building ----

std::int32_t _LayToolFindResourceBindInfo::AddResource(ResourceNode* node) {
    if (!Resources.PushBack(node)) return -1;
    // The index counts null entries too: adding a node, a null and another node answers 0, -1 and
    // 2, which keeps the third resource at index 2.
    return node ? std::int32_t(Resources.GetCount()) - 1 : -1;
}

std::int32_t _LayToolFindResourceBindInfo::FindResource(const char* id, std::uint32_t type, std::uintptr_t owner) {
    // A null id appends nothing, unlike a lookup that finds nothing, so it would shift the indices
    // of later resources. BindBaseObjects passes a local buffer and never null.
    if (!id) return -1;
    return AddResource(Resource::FindSceneResource(id, type, owner));
}

ResourceNode* _LayToolFindResourceBindInfo::GetBoundNode(std::uint32_t index) {
    // Null stands both for an index past the end and for a resource that was not found;
    // GetBoundNodeCount tells the two apart.
    return index < Resources.GetCount() ? Resources[index] : nullptr;
}

// ---- loaders ----

bool LayToolLayoutBlockLoader::Setup(std::uint32_t layoutId, const Coordinate& coordinate, std::uint8_t startDelay) {
    // The fields are filled before the checks, so a loader that failed still carries them;
    // AddBlockLoader deletes it in that case.
    LayoutId = layoutId;
    Coordinate_ = coordinate;
    StartDelay = startDelay;
    L::ILayoutManager* layout = FindLayout(layoutId);
    if (!layout) {
        Log("[Lay] レイアウトがありませんので、作成不可デス\n");
        return false;
    }
    if (!layout->GetBlockResource(coordinate)) {
        Log("[Lay] 作成できるブロックがありまへん\n");
        return false;
    }
    return true;
}

// ---- controller ----

LayToolSeamlessMapController::LayToolSeamlessMapController() {
    // The state's constructor reads both intervals from settings. Member initialisers have run by
    // the time this body starts, so it sees their defaults.
    CurrentState = CreateState(1, this);
    if (!CurrentState) plat::os::fatal("[Lay] seamless map: no first state");
}

// Blocks already built are left in their layouts; just the current state and the queued loaders
// are freed.
LayToolSeamlessMapController::~LayToolSeamlessMapController() {
    delete CurrentState;
    DeleteBlockLoaders();
    Loaders.Reset();
}

ILayToolSeamlessMapControllerState* LayToolSeamlessMapController::CreateState(std::int32_t type,
                                                                              LayToolSeamlessMapController* owner) {
    const Memory::AllocTag tag = Memory::MakeTag("Kiva.Lay");
    switch (type) {
        case 0: return new (tag) DefaultUpdateState(owner);
        case 1: return new (tag) AsyncDefaultUpdateState(owner);
        // Made this way the loading state has layout id 0 and an empty list. The gathering state
        // constructs its successor directly to hand over its real ones.
        case 2: return new (tag) AsyncLoadingResourceState(owner, 0, PendingList());
        default: plat::os::fatal("[Lay] seamless map: no state of type %d", int(type));
    }
}

void LayToolSeamlessMapController::GetReferencePosition(std::uint32_t mode, Math::Vector* out) {
    *out = referencePosition_;
    if (mode != 1) return;
    auto* system = Calyra::GetLayoutSystem();
    auto* scene = system ? system->GetScene() : nullptr;
    auto* cameras = scene ? scene->GetCameraContainer() : nullptr;
    auto* camera = cameras ? cameras->GetMainCamera() : nullptr;
    if (!camera) return;  // no camera yet: the last position set
    Math::Matrix44 world;
    // The view matrix takes world space to camera space, so its inverse holds the camera's world
    // position in row 3. The rigid inverse holds for rotation and translation only.
    camera->GetViewMatrix().inverseRigid(world);
    *out = Math::Vector(world[3].x, world[3].y, world[3].z, 1.0f);
}

// Returns false while there is more to do, so the caller repeats the call with the same layout and
// coordinate, and the layout must outlive the build. blockOk is written only on failure and has to
// be true beforehand. If creating the instances takes three calls and collecting two, the build
// needs 1 + 3 + 2 = 6 calls and the sixth returns true.
bool LayToolSeamlessMapController::BuildBlockStep(bool* blockOk, std::uint32_t layoutId, const Coordinate& coordinate,
                                                  BindInfo* info) {
    auto fail = [&] {
        *blockOk = false;
        BuildStep = 0;
        return true;
    };
    switch (BuildStep) {
        case 0: {
            BuildingLayout = FindLayout(layoutId);
            BuildingBlock = nullptr;
            if (!BuildingLayout || !HasScene()) return fail();
            // An existing block ends the build as a failure, so building the same cell twice
            // reports not ok and leaves the first block untouched.
            if (BuildingLayout->FindBlock(coordinate)) {
                Log(kBlockExists);
                return fail();
            }
            BuildingLayout->ResetRebuildBlockAsync();
            BuildStep = 1;
            return false;
        }
        case 1: {
            bool created = false;
            // False means the instances are still being created, and created has no meaning yet.
            if (!BuildingLayout->RebuildBlockAsync(&created, coordinate)) return false;
            if (!created) {
                Log(kInstancesFailed);
                return fail();
            }
            BuildingBlock = BuildingLayout->FindBlock(coordinate);
            if (!BuildingBlock) return fail();
            BuildingBlock->ResetCollectStep();
            BuildStep = 2;
            return false;
        }
        default: {
            L::ILayoutBlock::BaseObjectList objects;
            const bool done = BuildingBlock->CollectBaseObjectsStep(&objects, false);
            // Each call binds just the objects collected in that call. The done test comes
            // afterwards, otherwise the objects of the last call would stay unbound.
            BindBaseObjects(BuildingLayout, objects.GetData(), objects.GetCount(), info);
            objects.Reset();
            if (!done) return false;
            BuildStep = 0;
            return true;
        }
    }
}

// Does the whole build in one call without touching the stepped build's fields. True means the
// block exists and its objects were handed over for binding; resources that were not found are
// only logged.
bool LayToolSeamlessMapController::BuildBlock(std::uint32_t layoutId, const Coordinate& coordinate, BindInfo* info) {
    L::ILayoutManager* layout = FindLayout(layoutId);
    if (!layout || !HasScene()) return false;
    if (layout->FindBlock(coordinate)) {
        Log(kBlockExists);
        return false;
    }
    if (!layout->RebuildBlock(coordinate)) {
        Log(kInstancesFailed);
        return false;
    }
    L::ILayoutBlock* block = layout->FindBlock(coordinate);
    if (!block) return false;
    L::ILayoutBlock::BaseObjectList objects;
    block->CollectBaseObjects(&objects, false);
    BindBaseObjects(layout, objects.GetData(), objects.GetCount(), info);
    objects.Reset();
    return true;
}

bool LayToolSeamlessMapController::BuildBlockWithSimpleBind(std::uint32_t layoutId, const Coordinate& coordinate) {
    Resource::LayToolSimpleFindResourceBindInfo info;
    info.LayoutId = layoutId;
    const bool built = BuildBlock(layoutId, coordinate, &info);
    info.Resources.Reset();
    return built;
}

// Continues at the block BlocksDone points to and only counts it up, so a new sequence needs it at
// 0. A block's failure is reported by a call that still returns false, so the caller has to gather
// allOk over all calls. Two blocks built without failure take at least 2 x 3 calls, and one more
// returns true.
bool LayToolSeamlessMapController::LoadLayoutBlocks(bool* allOk, std::uint32_t layoutId, bool useLoaders) {
    *allOk = true;
    L::ILayoutManager* layout = FindLayout(layoutId);
    if (!layout) {
        *allOk = false;
        return true;
    }
    Calyra::Common::TDynamicArray<Coordinate> coordinates;
    // The list is fetched anew on each call and indexed by BlocksDone, which relies on the layout
    // giving the same order each time.
    layout->GetBlockCoordinates(&coordinates);
    if (useLoaders) {
        // Here true means queued, not built: RunStreaming builds the blocks later. A block that
        // already has a loader counts as not ok.
        for (const Coordinate& c : coordinates)
            if (!AddBlockLoader(layoutId, c)) *allOk = false;
        coordinates.Reset();
        return true;
    }
    if (BlocksDone >= coordinates.GetCount()) {
        coordinates.Reset();
        return true;
    }
    bool blockOk = true;
    Resource::LayToolSimpleFindResourceBindInfo info;
    info.LayoutId = layoutId;
    if (BuildBlockStep(&blockOk, layoutId, coordinates[BlocksDone], &info)) {
        ++BlocksDone;
        BuildStep = 0;
        *allOk = *allOk && blockOk;
    }
    info.Resources.Reset();
    coordinates.Reset();
    return false;
}

// False only when the layout is missing; a block the layout did not release also answers true, but
// its pack is then kept.
bool LayToolSeamlessMapController::UnloadBlock(std::uint32_t layoutId, const Coordinate& coordinate) {
    L::ILayoutManager* layout = FindLayout(layoutId);
    if (!layout) return false;
    Calyra::Common::TDynamicArray<L::ReleaseBlockAndRebindableInfo_*> infos;
    const bool released = layout->ReleaseBlockAndCollectRebindable(coordinate, &infos);
    // The collected records are owned by this call and not used further, so they are freed whether
    // or not the release succeeded.
    for (L::ReleaseBlockAndRebindableInfo_* i : infos) delete i;
    infos.Reset();
    if (!released) return true;
    Log("[Lay] Block解放成功っぽいです！\n");
    const std::uintptr_t owner = OwnerOf(layout);
    if (!owner) plat::os::fatal("[Lay] seamless map: layout without resource node");
    if (const char* name = BlockResourceName(layout, coordinate))
        if (ResourceManager* manager = GetResourceManager()) manager->ReleasePack(name);
    return true;
}

LayToolLayoutBlockLoader* LayToolSeamlessMapController::FindBlockLoader(std::uint32_t layoutId,
                                                                        const Coordinate& coordinate) {
    for (LayToolLayoutBlockLoader* loader : Loaders)
        if (loader->LayoutId == layoutId && loader->Coordinate_ == coordinate) return loader;
    return nullptr;
}

// Allows one loader per layout and coordinate. Once in Loaders the array owns it, until its build
// finishes or DeleteBlockLoaders runs; if setup or the append fails it is freed here.
bool LayToolSeamlessMapController::AddBlockLoader(std::uint32_t layoutId, const Coordinate& coordinate) {
    if (FindBlockLoader(layoutId, coordinate)) return false;
    auto* loader = new (Memory::MakeTag("Kiva.Lay")) LayToolLayoutBlockLoader();
    if (!loader) return false;
    loader->Initialize();
    // With a delay of 10 the first build step runs in the tenth RunLoaders call after this,
    // provided no other loader is being built meanwhile.
    if (!loader->Setup(layoutId, coordinate, 10) || !Loaders.PushBack(loader)) {
        delete loader;
        return false;
    }
    loader->Start();
    return true;
}

void LayToolSeamlessMapController::DeleteBlockLoaders() {
    for (LayToolLayoutBlockLoader* loader : Loaders) delete loader;
    Loaders.Resize(0);
    runningLoader_ = nullptr;
    // The running loader may have been stopped halfway, so the next stepped build has to begin at
    // step 0.
    BuildStep = 0;
}

bool LayToolSeamlessMapController::BindBaseObjectResources(std::uint32_t layoutId, L::ILayoutBaseObject* object,
                                                           std::uintptr_t userWord) {
    L::ILayoutManager* layout = FindLayout(layoutId);
    if (!layout) return false;
    Resource::LayToolSimpleFindResourceBindInfo info;
    info.LayoutId = layoutId;
    info.SetUserData(userWord);
    if (!object || object->GetResourceCount() <= 0) return false;
    // The single object is passed as an array of one. The result is true even if some of its
    // resources were not found; those are only logged.
    BindBaseObjects(layout, &object, 1, &info);
    info.Resources.Reset();
    return true;
}

bool LayToolSeamlessMapController::UnbindBaseObjectResources(std::uint32_t layoutId, L::ILayoutBaseObject* object) {
    L::ILayoutManager* layout = FindLayout(layoutId);
    if (!layout || !object || object->GetResourceCount() <= 0) return false;
    L::LayoutResourceResults nodes;
    layout->ReleaseBaseObjectResources(object, &nodes);
    // Each node comes with the reference the base object held on it.
    for (ResourceNode* node : nodes)
        if (node) node->Release();
    nodes.Reset();
    return true;
}

void LayToolSeamlessMapController::RunStreaming(std::uintptr_t argument) {
    CurrentState->Update(argument);
    if (CurrentState->IsFinished()) {
        // The successor is created first because it copies data from the current state, and OnExit
        // comes before the delete because it uses that state's list. The new state gets its first
        // Update on the next tick.
        if (ILayToolSeamlessMapControllerState* next = CurrentState->CreateNextState()) {
            CurrentState->OnExit();
            delete CurrentState;
            CurrentState = next;
            CurrentState->OnEnter();
        }
    }
    // Queued loaders advance even when streaming is switched off, since that flag is tested only
    // inside the states.
    RunLoaders();
}

void LayToolSeamlessMapController::RunLoaders() {
    if (!runningLoader_) {
        // All loaders count down before one is chosen; in a single loop the break would leave
        // later ones uncounted on that tick. While a loader is running the others stand still, and
        // one that has reached 0 stays there until its turn.
        for (LayToolLayoutBlockLoader* loader : Loaders)
            if (loader->Countdown > 0) --loader->Countdown;
        for (LayToolLayoutBlockLoader* loader : Loaders)
            if (loader->Countdown == 0) {
                runningLoader_ = loader;
                BuildStep = 0;
                break;
            }
        if (!runningLoader_) return;
    }
    bool blockOk = true;
    Resource::LayToolSimpleFindResourceBindInfo info;
    info.LayoutId = runningLoader_->LayoutId;
    const bool finished = BuildBlockStep(&blockOk, runningLoader_->LayoutId, runningLoader_->Coordinate_, &info);
    info.Resources.Reset();
    // blockOk isn't consulted: a loader whose block failed is removed like a finished one, and the
    // build is not tried again.
    if (!finished) return;
    Loaders.RemoveSwap(std::size_t(Loaders.Find(runningLoader_)));
    delete runningLoader_;
    runningLoader_ = nullptr;
}

}  // namespace Varn::Kiva::Engine::Lay::Default::Misc::SeamlessMap
