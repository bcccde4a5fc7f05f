/*
 * Turns the record chunks of a resource node into a running layout, updates it and tears it down.
 * Setup, in one go or in slices through StepSetup, reads header and settings and then makes an
 * object for each record that asks for one. Divide-map folders are merely filed by grid
 * coordinate; RebuildBlock and RebuildBlockAsync make blocks from them later. New instances enter
 * one container keyed by record address, so blocks and folders naming the same record share one
 * instance. Update works from a cached list of busy instances that RequestUpdate discards.
 * Finalize releases everything that reads the chunks before it releases the node.
 */
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/External/Dw/DrawEnv/LayoutDrawEnv.h>
#include <Kiva/Engine/Lay/Calyra/External/LayExternalManagers.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayMemorySpace.h>
#include <Kiva/Engine/Lay/Calyra/Common/NameCrc32.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutSetupListener.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObjectManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBinary.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBlockManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutEnvironmentInfoController.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObjectProperty.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceSharedFolder.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutManagerImpl.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutObjectFactory.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutWorld.h>
#include <Kiva/Engine/Lay/Calyra/Resource/LayResourceNode.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <plat/os/Clock.h>

#include <atomic>
#include <cassert>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

namespace {

// Shared by all layouts and raised before use, so the first id is 1. A layout that is built again
// gets a new id.
std::atomic<std::uint32_t> gLayoutIdSequence{0};
// One flag for all layouts: the first Update that sees it takes it back, so a request gives one
// dump however many layouts are running.
std::atomic<bool> gPoolDumpRequested{false};

using Common::AppendLine;

// The format may use up to three %d. A line longer than 127 characters is cut by snprintf.
void Log(const char* format, int a, int b, int c) {
    char line[128];
    std::snprintf(line, sizeof line, format, a, b, c);
    EngineLog(line, 2);
}

// An instance's base object whose class path no creator takes: one line naming the path.
void ReportUncreatableClass(const LayoutRecordRef& record) {
    ILayoutObjectFactory* factory = GetLayoutObjectFactory();
    std::int32_t type = 0;
    // Stays silent when a creator for the class does exist: the base object then failed for
    // another reason, and this message would mislead.
    if (!factory || factory->GetTypeForClass(GetRecordClassCrc(record.chunk, record.offset), &type)) return;
    LayoutClassNode node;
    const bool named =
        ReadClassNode(record.chunk, GetRecordClassNode(record.chunk, record.offset), &node) && node.path != nullptr;
    // The path is cut at 256 characters. With 49 characters before it and 2 after, the longest
    // line is 307 plus the terminator, which fits.
    char line[320];
    std::snprintf(line, sizeof line, "[Lay] LayoutManager: no creator makes the class <%.256s>\n",
                  named ? node.path : "");
    EngineLog(line, 2);
}

// Unsliced work never reads the clock, so its callers may pass 0 as the start. Sliced work stops
// once more than kSliceMicroseconds have gone by since the start.
bool Expired(bool sliced, std::uint64_t start) {
    return sliced && plat::os::microseconds() - start > LayoutManager::kSliceMicroseconds;
}

std::int16_t ClampToBlock(float c) {
    // Tested as a float first: a far or non-finite value never reaches the conversion.
    if (std::isnan(c)) return INT16_MIN;
    // The limits are tested before the conversion because converting a float outside the 16-bit
    // range is undefined. 40000 gives 32767. Within the range the conversion cuts towards zero:
    // 2.9 gives 2, and both 0.9 and -0.9 give 0.
    if (c <= -32768.0f) return INT16_MIN;
    if (c >= 32767.0f) return INT16_MAX;
    return std::int16_t(c);
}

// The classified walk over the instance container's type lists.
class InstanceIterator : public LayoutMemoryObject, public LayoutInstanceIterator {
public:
    explicit InstanceIterator(const LayoutInstanceObjectContainer::TypeMap& types) : types_(types) { Rewind(); }
    void Rewind() override {
        at_ = types_.begin();
        index_ = 0;
        Settle();
    }
    // Either output may be null. At the end it returns false and leaves both as they were.
    bool Current(std::int32_t* key, ILayoutInstanceObject** value) override {
        if (IsEnd()) return false;
        if (key) *key = at_->first;
        if (value) *value = (*at_->second)[index_];
        return true;
    }
    void Next() override {
        if (IsEnd()) return;
        ++index_;
        Settle();
    }
    bool IsEnd() override { return at_ == types_.end(); }
    // The iterator was made with new and deletes itself here; it must not be used afterwards.
    void Release() override { delete this; }

private:
    // Restores the rule the other methods rely on: either at_ is the end, or index_ names an
    // existing entry of its list. With lists of 2, 0 and 1 entries, the second Next raises index_
    // to 2, skips the used-up list and the empty one, and lands on entry 0 of the third.
    void Settle() {
        while (at_ != types_.end() && (!at_->second || index_ >= at_->second->GetCount())) {
            ++at_;
            index_ = 0;
        }
    }
    // The container's own map, not a snapshot. It has to outlive the iterator, and the container
    // should not be changed during a walk.
    const LayoutInstanceObjectContainer::TypeMap& types_;
    LayoutInstanceObjectContainer::TypeMap::const_iterator at_;
    std::size_t index_ = 0;
};

}  // namespace

void LayoutManager::RequestPoolDump() {
    gPoolDumpRequested.store(true);
}

LayoutManager::LayoutManager(ILayoutWorld* world) : world_(world) {
    // Without a factory none of the three is made, which is why later methods test them before
    // use.
    if (ILayoutObjectFactory* factory = GetLayoutObjectFactory()) {
        blocks_ = factory->CreateBlockManager();
        baseObjects_ = factory->CreateBaseObjectManager();
        rootFolder_ = factory->CreateSharedFolder();
    }
    if (baseObjects_) baseObjects_->SetLayoutManager(this);
    if (External::ILayDrawManager* draw = GetLayoutDrawManager()) drawEnv_ = draw->CreateDrawEnvContainer();
    envInfo_ = new (LayTag("Kiva.Lay.Layout.EnvInfo")) LayoutEnvironmentInfoController;
}

LayoutManager::~LayoutManager() {
    // Runs first because it still needs the blocks, base objects, root folder and draw environment
    // that the lines below destroy.
    Finalize();
    delete envInfo_;
    delete drawEnv_;
    if (rootFolder_) rootFolder_->Release();
    ILayoutObjectFactory* factory = GetLayoutObjectFactory();
    if (factory) {
        factory->DestroyBaseObjectManager(baseObjects_);
        factory->DestroyBlockManager(blocks_);
    }
    ClearRebuildInfos();
    rebuildInfos_.Reset();
    LayMemorySpace::ReleaseUnusedPools();
    // Deleted last, after the objects that were built with the resources it refers to.
    delete binder_;
}

// Reference resource, through the binder.
std::int32_t LayoutManager::GetResourceCount(std::uint32_t kind) {
    // A layout has no resource references of its own. Until BeginSetup or SetupWithBinder installs
    // a binder, the queries in this group answer 0 or null and the changes do nothing.
    return binder_ ? binder_->GetResourceCount(kind) : 0;
}
std::int32_t LayoutManager::GetReferenceCount() {
    return binder_ ? binder_->GetReferenceCount() : 0;
}
LayoutManager::ResourceNode* LayoutManager::GetReference(std::int32_t index) {
    return binder_ ? binder_->GetReference(index) : nullptr;
}
LayoutManager::ResourceNode* LayoutManager::FindResource(std::uint32_t kind, const ::FixedName& name) {
    return binder_ ? binder_->FindResource(kind, name) : nullptr;
}
std::int32_t LayoutManager::GetResources(ResourceNode** out, std::int32_t max, std::uint32_t kind,
                                         std::int32_t start) {
    return binder_ ? binder_->GetResources(out, max, kind, start) : 0;
}
void LayoutManager::AddReference(ResourceNode* node, std::int32_t position) {
    if (binder_) binder_->AddReference(node, position);
}
void LayoutManager::RemoveReference(ResourceNode* node) {
    if (binder_) binder_->RemoveReference(node);
}
void LayoutManager::ClearReferences() {
    if (binder_) binder_->ClearReferences();
}
bool LayoutManager::AddListener(::Varn::Kiva::Engine::Common::ISceneObject::IReferenceResourceListener*) {
    // Refuses every listener, so a caller that gets false must not wait for notifications.
    EngineLog("[Lay] LayoutManager: reference-resource listeners are not supported by a layout\n", 2);
    return false;
}
bool LayoutManager::RemoveListener(::Varn::Kiva::Engine::Common::ISceneObject::IReferenceResourceListener*) {
    EngineLog("[Lay] LayoutManager: reference-resource listeners are not supported by a layout\n", 2);
    return false;
}

bool LayoutManager::DestroySelf() {
    return world_ ? world_->DestroyLayout(this) : false;
}

// Takes no node, so nothing here keeps the chunk's memory alive: the caller must hold it for as
// long as the layout reads its records.
bool LayoutManager::BuildFromChunk(const ChunkView& chunk, ILayoutSetupListener* listener) {
    return Build(&chunk, 1, listener);
}

bool LayoutManager::IsLayoutNode(LayoutResourceNode* node) {
    return node && Dw::SceneGraph::DownCast<Resource::LayResourceNode>(node) &&
           node->GetResourceType() == Resource::GetLayoutResourceTypeCode();
}

// Takes a reference on the node and opens its chunks (refused ones are left out).
bool LayoutManager::TakeNode(LayoutResourceNode* node) {
    if (!IsLayoutNode(node)) return false;
    // What the previous data built reads that data: it goes before the node does.
    if (node_ && node_ != node) Finalize();
    // The new reference is taken before the old one is dropped. When the same node is set up again
    // with a count of 1, the other order would destroy it in between.
    node->AddRef();
    ReleaseNode();
    node_ = node;
    auto* lyb = static_cast<Resource::LayResourceNode*>(node);
    chunkCount_ = 0;
    assert(lyb->GetDataCount() <= int(kChunkLimit) && "a layout node holds at most eight blocks");
    // A refused block leaves no gap: if the second of three is refused, chunks_ holds the first
    // and third at 0 and 1 and chunkCount_ is 2.
    for (int i = 0; i < lyb->GetDataCount() && chunkCount_ < kChunkLimit; ++i) {
        const ChunkView chunk = OpenLayoutChunk(lyb->GetData(i), lyb->GetDataSize(i), node->GetName());
        if (!chunk.IsEmpty()) chunks_[chunkCount_++] = chunk;
    }
    return true;
}

void LayoutManager::ReleaseNode() {
    if (!node_) return;
    LayoutResourceNode* node = node_;
    // Cleared before Release, so that code run by the node's destruction no longer finds it
    // through this layout.
    node_ = nullptr;
    node->Release();
}

bool LayoutManager::SetupFromNode(LayoutResourceNode* node, ILayoutSetupListener* listener) {
    if (!IsLayoutNode(node)) return false;
    TakeNode(node);
    // A node whose blocks were all refused leaves chunkCount_ at 0, and Build then returns false.
    // Without a caller's listener the default one stands in, since Build refuses null.
    return Build(chunks_, chunkCount_, listener ? listener : &defaultListener_);
}

// Takes ownership of the binder, also on failure: with a null node it is deleted, unless it is the
// one already installed. In the other cases it stays installed whether or not the build succeeds,
// so the caller must not delete it.
bool LayoutManager::SetupWithBinder(LayoutResourceNode* node, LayoutBinder* binder, ILayoutSetupListener* listener) {
    if (!binder) return false;
    if (!node) {
        if (binder != binder_) delete binder;
        return false;
    }
    binder->AddReference(node, 0);
    if (binder != binder_) {
        delete binder_;
        binder_ = binder;
    }
    return SetupFromNode(node, listener);
}

bool LayoutManager::Build(const ChunkView* chunks, std::uint32_t count, ILayoutSetupListener* listener) {
    if (!chunks || count == 0 || chunks[0].IsEmpty() || !listener) return false;
    // SetupFromNode passes chunks_ itself, already filled. Chunks from elsewhere are copied in, up
    // to kChunkLimit, because the later steps read chunks_ and not the argument.
    if (chunks != chunks_) {
        chunkCount_ = 0;
        for (std::uint32_t i = 0; i < count && i < kChunkLimit; ++i) chunks_[chunkCount_++] = chunks[i];
    }
    BeginBuild(listener);
    if (!BuildHeaderAndSettings()) return false;
    BuildRecords(false, 0);
    return FinishBuild();
}

// Puts the record cursor and the phase back to the start. Without this a build after an abandoned
// sliced one would carry on from the old record.
void LayoutManager::BeginBuild(ILayoutSetupListener* listener) {
    buildListener_ = listener;
    buildPhase_ = 0;
    cursor_ = BuildCursor{};
    sawDivideMap_ = false;
    buildSuccess_ = false;
}

// The header texts come from the first chunk alone, while settings records are looked for in all
// chunks. Returns false when there is no chunk or no listener, so BeginBuild has to run first.
bool LayoutManager::BuildHeaderAndSettings() {
    if (chunkCount_ == 0 || chunks_[0].IsEmpty() || !buildListener_) return false;
    layoutId_ = ++gLayoutIdSequence;
    LayoutHeaderObject object;
    header_ = LayoutHeaderInfo{};
    if (ReadHeaderObject(chunks_[0], &object)) {
        header_.package = object.package;
        header_.text = object.text;
        header_.group = object.group;
        header_.project = object.project;
        header_.projectVersion = object.projectVersion;
    }
    // The first settings record found of each kind: "_BG" in its name marks the background one.
    LayoutRecordRef main, background;
    for (std::uint32_t c = 0; c < chunkCount_; ++c) {
        LayoutHeaderObject h;
        if (!ReadHeaderObject(chunks_[c], &h)) continue;
        for (std::uint32_t i = 0; i < h.recordCount; ++i) {
            const std::uint32_t record = GetRecord(chunks_[c], h, i);
            if (!record || !RecordIsOfClass(chunks_[c], record, kClassSettings)) continue;
            const char* name = GetRecordName(chunks_[c], record);
            // "Sky_BG01" goes to the background slot; a record without the mark or without a name
            // goes to the main one. The IsNull test keeps the first of each kind.
            LayoutRecordRef& slot = name && std::strstr(name, "_BG") ? background : main;
            if (slot.IsNull()) slot = {chunks_[c], record};
        }
    }
    settings_ = LayoutSettingsRecord{};
    // settings_ gives the grid and the offset, settingsTable_ the key table. The table may come
    // from the background record, so settingsChunk_ must change together with it: its entries are
    // read from that chunk.
    settingsTable_ = LayoutSettingsRecord{};
    settingsChunk_ = ChunkView{};
    if (!main.IsNull()) {
        ReadSettingsRecord(main.chunk, main.offset, &settings_);
        settingsTable_ = settings_;
        settingsChunk_ = main.chunk;
    }
    if (!main.IsNull() && !background.IsNull()) {
        LayoutSettingsRecord bg;
        ReadSettingsRecord(background.chunk, background.offset, &bg);
        // The background table stands in when the main record has none. Grid and offset still come
        // from the main record.
        if (settings_.tableCount == 0) {
            settingsTable_ = bg;
            settingsChunk_ = background.chunk;
        }
        buildListener_->OnSettings(settings_.environmentValue, bg.environmentValue);
    }
    if (!main.IsNull() && blocks_) {
        // Cut to 16 bits by limiting, not wrapping: 70000 gives 65535, where a bare cast would
        // give 4464. The grid takes the counts of x and z; y has no part in it.
        auto side = [](std::uint32_t n) { return std::uint16_t(n > 0xFFFF ? 0xFFFF : n); };
        blocks_->InitializeGrid(side(settings_.blockCount[0]), side(settings_.blockCount[2]));
    }
    return true;
}

// Returns true once all chunks are done, and false when the slice ran out. The place is kept in
// cursor_, so the next call goes on from there; record goes back to 0 only when the chunk
// advances.
bool LayoutManager::BuildRecords(bool sliced, std::uint64_t start) {
    for (; cursor_.chunk < chunkCount_; ++cursor_.chunk, cursor_.record = 0) {
        const ChunkView& chunk = chunks_[cursor_.chunk];
        LayoutHeaderObject h;
        if (!ReadHeaderObject(chunk, &h)) continue;
        for (; cursor_.record < h.recordCount; ++cursor_.record) {
            // Tested before the record is built, so the cursor still names an unbuilt record and
            // nothing is skipped or built twice.
            if (Expired(sliced, start)) return false;
            const std::uint32_t record = GetRecord(chunk, h, cursor_.record);
            if (record) BuildRecord(chunk, record);
        }
    }
    return true;
}

void LayoutManager::BuildRecord(const ChunkView& chunk, std::uint32_t record) {
    const LayoutRecordRef ref{chunk, record};
    if (RecordIsOfClass(chunk, record, kClassInstance)) {
        LayoutInstanceRecord r;
        // Instances without the create-on-build flag are left for the block or shared folder that
        // lists them.
        if (!ReadInstanceRecord(chunk, record, &r) || !(r.flags & kInstanceCreateOnBuild)) return;
        if (ILayoutInstanceObject* instance = CreateInstanceObject(ref, buildListener_, 0)) {
            if (rootFolder_) rootFolder_->AddInstanceObject(instance);
            // Drops the creation reference. The root folder and the container hold their own.
            instance->Release();
        }
    } else if (RecordIsOfClass(chunk, record, kClassDivideMapFolder)) {
        AddDivideMapFolder(chunk, record);
    } else if (RecordIsOfClass(chunk, record, kClassSharedFolder)) {
        MakeSharedFolder(chunk, record);
    } else if (RecordIsOfClass(chunk, record, kClassDrawEnv)) {
        if (!drawEnv_ || !drawEnv_->CreateDrawEnvObject(ref))
            EngineLog("[Lay:LayoutManager] Failed to Create DrawEnvObject\n", 2);
    } else if (!FindBaseObjectByRecord(ref)) {
        // Reached when the record has no base object yet. An instance handled earlier may already
        // have made it, and a second one for the same record would split its instances between two
        // objects.
        CreateBaseObject(ref, buildListener_);
    }
}

// Makes nothing in the world: it notes the record under its coordinate for a later block build.
// Several folders with the same coordinate share one entry and keep their record order, which
// GetBlockResource depends on.
void LayoutManager::AddDivideMapFolder(const ChunkView& chunk, std::uint32_t record) {
    std::int16_t c[3];
    if (!ReadDivideMapCoordinate(chunk, record, c)) return;
    sawDivideMap_ = true;
    const LayoutBlockCoordinate coordinate{c[0], c[1], c[2]};
    BlockRebuildInfo* info = nullptr;
    for (BlockRebuildInfo* i : rebuildInfos_)
        if (i->coordinate == coordinate) info = i;
    if (!info) {
        info = new (LayTag("Kiva.Lay.Layout.etc")) BlockRebuildInfo;
        if (!info) return;
        info->coordinate = coordinate;
        if (!rebuildInfos_.PushBack(info)) {
            // The list did not take the entry, so nothing else would ever free it.
            delete info;
            return;
        }
    }
    info->folders.PushBack(LayoutRecordRef{chunk, record});
}

// Fills the folder from its record's children. The creation reference passes to folders_, which is
// why the folder is released here only when that insertion fails.
void LayoutManager::MakeSharedFolder(const ChunkView& chunk, std::uint32_t record) {
    ILayoutObjectFactory* factory = GetLayoutObjectFactory();
    ILayoutInstanceSharedFolder* folder = factory ? factory->CreateSharedFolder() : nullptr;
    if (!folder) return;
    if (!folders_.PushBack(folder)) {
        folder->Release();
        return;
    }
    folder->SetBinary({chunk, record});
    const char* name = GetRecordName(chunk, record);
    // The name is not copied; it points into the chunk. Finalize destroys the folders before it
    // releases the node for this reason.
    folder->SetName(name ? name : "");
    const std::uint32_t count = GetFolderChildCount(chunk, record);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t child = GetFolderChild(chunk, record, i);
        if (!child || !RecordIsOfClass(chunk, child, kClassInstance)) continue;
        const LayoutRecordRef ref{chunk, child};
        // The record's address is the key, so an instance listed by two folders is made once and
        // shared.
        if (ILayoutInstanceObject* existing = container_.FindByKey(ref.Address())) {
            // Mode 2 lets instances with a folder link through; mode 0 would refuse them.
            folder->AddInstanceObject(existing);
        } else if (ILayoutInstanceObject* made = CreateInstanceObject(ref, buildListener_, 2)) {
            folder->AddInstanceObject(made);
            made->Release();
        }
    }
}

bool LayoutManager::FinishBuild() {
    // Without a divide-map folder no block can be built later. The log says so, but the build
    // still counts as a success.
    if (!sawDivideMap_) {
        EngineLog("/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/\n", 2);
        EngineLog("/_/ Blockがないので何も描画されません /_/\n", 2);
        EngineLog("/_/ LayoutToolでブロック分割してね    /_/\n", 2);
        EngineLog("/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/\n", 2);
    }
    header_.chunk = chunks_[0].Base();
    // The size is read from byte 4 of the first chunk and stays 0 when it cannot be read.
    std::uint32_t size = 0;
    chunks_[0].U32(4, &size);
    header_.size = size;
    LayoutBaseObjectList all;
    GetAllBaseObjects(&all);
    // Comes after all records, so that an object can find the others. The walk is over a copied
    // list, which stays intact if a call makes further base objects.
    for (ILayoutBaseObject* object : all) object->OnLayoutBuilt(this);
    if (drawEnv_) drawEnv_->ForEachLayoutInitialized(this);
    buildSuccess_ = true;
    return true;
}

// Returns true when the build is over, with the result in buildSuccess_. Phase 0 reads header and
// settings, phase 1 makes objects in slices, and the last phase finishes. Each has its own call,
// so a successful build takes at least three.
bool LayoutManager::BuildTimeSliced() {
    const std::uint64_t start = plat::os::microseconds();
    switch (buildPhase_) {
        case 0:
            if (!BuildHeaderAndSettings()) {
                buildSuccess_ = false;
                return true;
            }
            buildPhase_ = 1;
            return false;
        case 1:
            if (BuildRecords(true, start)) buildPhase_ = 2;
            return false;
        default:
            buildSuccess_ = FinishBuild();
            buildPhase_ = 0;
            return true;
    }
}

// Call again until it returns true; success is written only then. The first call takes the node
// and the listener, and later calls ignore both arguments, so that listener must live until the
// end. With the three build phases a successful setup needs at least four calls.
bool LayoutManager::StepSetup(LayoutResourceNode* node, ILayoutSetupListener* listener, bool* success) {
    bool ignored = false;
    if (!success) success = &ignored;
    if (setupState_ == 0) {
        // BeginSetup must have installed a binder, since the node is entered there first.
        if (!binder_ || !node) {
            *success = false;
            return true;
        }
        binder_->AddReference(node, 0);
        if (!IsLayoutNode(node)) {
            *success = false;
            return true;
        }
        TakeNode(node);
        BeginBuild(listener ? listener : &defaultListener_);
        setupState_ = 1;
        return false;
    }
    if (!BuildTimeSliced()) return false;
    *success = buildSuccess_;
    setupState_ = 0;
    return true;
}

// Takes ownership of the binder and deletes the previous one if it differs. Both state counters go
// back to 0, so a setup left halfway starts anew at the next StepSetup.
void LayoutManager::BeginSetup(LayoutBinder* binder) {
    if (binder != binder_) {
        delete binder_;
        binder_ = binder;
    }
    setupState_ = 0;
    buildPhase_ = 0;
}

// The order matters. Folders and blocks go first and tell the listeners, so the listener list is
// emptied after them. The container and the base objects follow, and the node goes only when
// nothing that reads its memory is left. The layout can be set up again afterwards, but its
// listeners must register again.
void LayoutManager::Finalize() {
    for (std::size_t i = 0; i < listeners_.GetCount(); ++i) listeners_[i]->OnLayoutFinalize();
    DestroyAllSharedFolders();
    ReleaseBlocksForFinalize();
    // Comes after folders and blocks have given up their references, so that instances they alone
    // used can go before the base objects do.
    container_.DropReleased();
    ReleaseAllBaseObjects();
    listeners_.Reset();
    if (rootFolder_) rootFolder_->Reset();
    // The root folder's instances were held by it and the container: nothing else may keep
    // them now that the layout is gone.
    container_.Clear();
    header_.chunk = nullptr;
    header_.size = 0;
    // The folder and draw-environment records live in the node's memory: nothing may be
    // built or read from them again.
    ClearRebuildInfos();
    if (drawEnv_) drawEnv_->DestroyAll();
    rebuildState_ = 0;
    // Drops the memory behind the chunks, so it has to follow every step that may still read a
    // record.
    ReleaseNode();
    chunkCount_ = 0;
    updateList_.Reset();
}

void LayoutManager::ClearRebuildInfos() {
    for (BlockRebuildInfo* info : rebuildInfos_) delete info;
    rebuildInfos_.Resize(0);
    // It may point to one of the entries just deleted. Null also makes a running asynchronous
    // rebuild give up.
    blockInfo_ = nullptr;
}

void LayoutManager::ReleaseBlocksForFinalize() {
    if (!blocks_) return;
    for (std::uint32_t b = 0; b < blocks_->GetBlockCount(); ++b) {
        ILayoutBlock* block = blocks_->GetBlock(b);
        // Listeners are told while the block still exists. The manager's callback is then taken
        // off, so that the release below is not reported back here.
        for (std::size_t i = 0; i < listeners_.GetCount(); ++i) listeners_[i]->OnBlockReleased(block);
        block->RemoveBlockListener(&blockCallback_);
    }
    blocks_->ReleaseAllBlocks();
    // An unfinished block build sees the null in its next slice and reports failure.
    buildingBlock_ = nullptr;
}

// Returns null when no creator takes the class. The pointer is borrowed: the base-object manager
// keeps the object, and the caller must not release it.
ILayoutBaseObject* LayoutManager::CreateBaseObject(const LayoutRecordRef& record, ILayoutSetupListener* listener) {
    ILayoutObjectFactory* factory = GetLayoutObjectFactory();
    std::int32_t type = 0;
    if (!factory || !baseObjects_ || record.IsNull() ||
        !factory->GetTypeForClass(GetRecordClassCrc(record.chunk, record.offset), &type))
        return nullptr;
    ILayoutBaseObject* object = baseObjects_->CreateBaseObject(type);
    if (!object) return nullptr;
    object->SetData(record.chunk, record.offset);
    // The registry takes its own reference; the manager's array keeps the creation one.
    RegisterBaseObject(record, object);
    object->Release();
    // Comes after registration, so a lookup of the same record during Setup finds this object and
    // does not make a second one.
    object->Setup(LayoutSetupContext{this, listener});
    return object;
}

bool LayoutManager::RegisterBaseObject(const LayoutRecordRef& record, ILayoutBaseObject* object) {
    if (record.IsNull() || !object || !baseObjects_) return false;
    baseObjects_->RegisterBaseObject(record.Address(), object);
    return true;
}

void LayoutManager::ReleaseAllBaseObjects() {
    if (baseObjects_) baseObjects_->DestroyAllBaseObjects();
}

std::int32_t LayoutManager::GetBaseObjectCount(std::int32_t type) {
    const LayoutBaseObjectArray* list = baseObjects_ ? baseObjects_->GetBaseObjectsOfType(type) : nullptr;
    return list ? std::int32_t(list->GetCount()) : 0;
}

std::int32_t LayoutManager::GetAllBaseObjectCount() {
    return baseObjects_ ? std::int32_t(baseObjects_->GetBaseObjectCount()) : 0;
}

// Appends, and returns how many objects of the type there are, not the length of the list. With 5
// entries already in out and 3 of the type, out ends with 8 and the result is 3.
std::int32_t LayoutManager::GetBaseObjects(std::int32_t type, LayoutBaseObjectList* out) {
    const LayoutBaseObjectArray* list = baseObjects_ ? baseObjects_->GetBaseObjectsOfType(type) : nullptr;
    if (!out || !list) return 0;
    for (ILayoutBaseObject* object : *list) out->PushBack(object);
    return std::int32_t(list->GetCount());
}

std::int32_t LayoutManager::GetAllBaseObjects(LayoutBaseObjectList* out) {
    if (!out || !baseObjects_) return 0;
    // The list may already have entries, so the number added is the difference between the two
    // counts.
    const std::size_t before = out->GetCount();
    baseObjects_->CollectBaseObjects(out);
    return std::int32_t(out->GetCount() - before);
}

ILayoutBaseObject* LayoutManager::FindBaseObjectByRecord(const LayoutRecordRef& record) {
    return baseObjects_ && !record.IsNull() ? baseObjects_->FindBaseObjectByAddress(record.Address()) : nullptr;
}
ILayoutBaseObject* LayoutManager::FindBaseObjectById(const char* id) {
    return baseObjects_ && id ? baseObjects_->FindBaseObjectById(id) : nullptr;
}
ILayoutBaseObject* LayoutManager::FindBaseObjectByIdAndHash(const char* id, std::uint32_t hash) {
    // The caller's hash is passed on as the CRC of id, which spares computing it. The two must
    // belong together, or an existing object is not found.
    return baseObjects_ && id ? baseObjects_->FindBaseObjectByIdCrc(hash, id) : nullptr;
}
ILayoutBaseObject* LayoutManager::FindBaseObjectByTypeAndId(std::int32_t type, const char* id) {
    return baseObjects_ && id ? baseObjects_->FindBaseObjectOfTypeById(type, id) : nullptr;
}

bool LayoutManager::SetupBaseObjectResources(ILayoutBaseObject* object, ILayoutResourceBindInfo* info) {
    return object ? object->BindResources(info) : false;
}
bool LayoutManager::SetupBaseObjectResourcesById(const char* id, ILayoutResourceBindInfo* info) {
    // An unknown id gives a null object, which the called method turns into false.
    return SetupBaseObjectResources(FindBaseObjectById(id), info);
}
bool LayoutManager::ReleaseBaseObjectResources(ILayoutBaseObject* object, LayoutResourceResults* releaseArray) {
    return object ? object->UnbindResources(releaseArray) : false;
}
bool LayoutManager::ReleaseBaseObjectResourcesById(const char* id, LayoutResourceResults* releaseArray) {
    return ReleaseBaseObjectResources(FindBaseObjectById(id), releaseArray);
}

void LayoutManager::GetGridOrigin(Math::Vector* out) {
    *out = Math::Vector(settings_.gridOrigin[0], settings_.gridOrigin[1], settings_.gridOrigin[2], 1.0f);
}
float LayoutManager::GetBlockSize(std::int32_t axis) {
    // Axes are 0, 1 and 2 for x, y and z; another number gives 0 and does not read past the array.
    return axis >= 0 && axis < 3 ? settings_.blockSize[axis] : 0.0f;
}
std::int32_t LayoutManager::GetBlockCount(std::int32_t axis) {
    return axis >= 0 && axis < 3 ? std::int32_t(settings_.blockCount[axis]) : 0;
}

// Takes a position in layout space, as the layout offset is not removed here. With origin 100 and
// block size 50, x = 260 gives 3.2 and so block 3. The inside test's result is ignored: a position
// outside the grid still gets a coordinate, held to the 16-bit range.
void LayoutManager::GetBlockCoordinate(LayoutBlockCoordinate* out, const Math::Vector& position) {
    Math::Vector c;
    PositionToBlock(position, &c);
    out->x = ClampToBlock(c.x);
    out->y = ClampToBlock(c.y);
    out->z = ClampToBlock(c.z);
}

// Gives the low corner of the block, not its centre: with origin 100 and block size 50, coordinate
// 3 gives 250.
void LayoutManager::BlockCoordinateToPosition(Math::Vector* out, const LayoutBlockCoordinate& c) {
    *out = Math::Vector(settings_.gridOrigin[0] + settings_.blockSize[0] * float(c.x),
                        settings_.gridOrigin[1] + settings_.blockSize[1] * float(c.y),
                        settings_.gridOrigin[2] + settings_.blockSize[2] * float(c.z), 1.0f);
}

bool LayoutManager::PositionToBlock(const Math::Vector& position, Math::Vector* out) {
    Math::Vector c;
    // The result is in blocks, with fractions. A block size of 0 gives infinity or NaN, and the
    // range test turns both down.
    for (int i = 0; i < 3; ++i) c[i] = (position[i] - settings_.gridOrigin[i]) / settings_.blockSize[i];
    c.w = 0.0f;
    // Written before the test, so the caller gets the coordinate even when the result is false.
    if (out) *out = c;
    // Written so that NaN fails too.
    auto inside = [&](int axis) { return c[axis] >= 0.0f && c[axis] <= float(settings_.blockCount[axis]); };
    // Both ends count as inside: with 4 blocks of 50 from origin 100, x = 300 gives exactly 4.0
    // and passes, 300.1 does not. On a 2D grid the height is not tested.
    if (!inside(0) || !inside(2)) return false;
    return IsGrid2D() || inside(1);
}

void LayoutManager::SetGrid2D(bool on) {
    if (on) flags_ |= kFlagGrid2D;
    else flags_ &= std::uint8_t(~kFlagGrid2D);
}

void LayoutManager::GetBlockMinimum(const LayoutBlockCoordinate& coordinate, Math::Vector* out) {
    BlockCoordinateToPosition(out, coordinate);
}

// Needs room for two vectors: out[0] gets the low corner and out[1] the high one.
void LayoutManager::GetBlockBounds(const LayoutBlockCoordinate& coordinate, Math::Vector* out) {
    BlockCoordinateToPosition(&out[0], coordinate);
    out[1] = Math::Vector(out[0].x + settings_.blockSize[0], out[0].y + settings_.blockSize[1],
                          out[0].z + settings_.blockSize[2], 1.0f);
}

ILayoutBlock* LayoutManager::CreateBlock(const LayoutBlockCoordinate& coordinate) {
    ILayoutBlock* block = blocks_ ? blocks_->CreateBlock(coordinate) : nullptr;
    if (!block) return nullptr;
    block->SetLayoutManager(this);
    // The block now points back to this manager, so each way of releasing it has to take the
    // callback off first.
    block->AddBlockListener(&blockCallback_);
    // The cached busy list was gathered without this block, so the next Update has to gather it
    // again.
    RequestUpdate();
    return block;
}

bool LayoutManager::ReleaseBlock(ILayoutBlock* block) {
    // Accepts a block only if the manager holds that very block at its position; one from another
    // layout is refused. The pointer itself has to be valid, since its position is read.
    if (!block || !blocks_ || blocks_->GetBlockAt(*block->GetPosition()) != block) return false;
    for (std::size_t i = 0; i < listeners_.GetCount(); ++i) listeners_[i]->OnBlockReleased(block);
    block->RemoveBlockListener(&blockCallback_);
    // If the block is being filled by a sliced build, that build must not go on writing to it.
    if (block == buildingBlock_) buildingBlock_ = nullptr;
    blocks_->ReleaseBlock(block);
    // Follows the block's release, because until then the block still holds references on its
    // instances.
    container_.DropReleased();
    RequestUpdate();
    return true;
}

void LayoutManager::ReleaseAllBlocks() {
    ReleaseBlocksForFinalize();
    container_.DropReleased();
    RequestUpdate();
}

ILayoutBlock* LayoutManager::FindBlock(const LayoutBlockCoordinate& coordinate) {
    return blocks_ ? blocks_->GetBlockAt(coordinate) : nullptr;
}
const ILayoutBlock* LayoutManager::FindBlock(const LayoutBlockCoordinate& coordinate) const {
    return blocks_ ? static_cast<const ILayoutBlockManager*>(blocks_)->GetBlockAt(coordinate) : nullptr;
}

// Both limits are included and the height is ignored: x from 2 to 4 takes blocks 2, 3 and 4. The
// blocks are appended to out without references.
void LayoutManager::CollectBlocksInRange(const LayoutBlockCoordinate& minimum, const LayoutBlockCoordinate& maximum,
                                         Common::TDynamicPointerArray<ILayoutBlock>* out) {
    if (!blocks_ || !out) return;
    for (std::uint32_t i = 0; i < blocks_->GetBlockCount(); ++i) {
        ILayoutBlock* block = blocks_->GetBlock(i);
        const LayoutBlockCoordinate* p = block->GetPosition();
        if (p->x >= minimum.x && p->x <= maximum.x && p->z >= minimum.z && p->z <= maximum.z) out->PushBack(block);
    }
}

ILayoutBlock* LayoutManager::FindBlockBySerial(std::uint32_t serial) {
    return blocks_ ? blocks_->FindBlockById(serial) : nullptr;
}
std::int32_t LayoutManager::GetLoadedBlockCount() {
    return blocks_ ? std::int32_t(blocks_->GetBlockCount()) : 0;
}
ILayoutBlock* LayoutManager::GetLoadedBlock(std::int32_t index) {
    // A negative index is caught here because the cast would turn it into a huge unsigned number.
    return blocks_ && index >= 0 ? blocks_->GetBlock(std::uint32_t(index)) : nullptr;
}
const ILayoutBlock* LayoutManager::GetLoadedBlock(std::int32_t index) const {
    return blocks_ && index >= 0 ? static_cast<const ILayoutBlockManager*>(blocks_)->GetBlock(std::uint32_t(index))
                                 : nullptr;
}

bool LayoutManager::ReleaseBlockAndCollectRebindable(const LayoutBlockCoordinate& coordinate,
                                                     Common::TDynamicArray<ReleaseBlockAndRebindableInfo_*>* out) {
    ILayoutBlock* block = FindBlock(coordinate);
    if (!block) return false;
    RequestUpdate();
    LayoutBaseObjectList bases;
    // Collected before the release, since the block can no longer be asked for its objects
    // afterwards.
    block->CollectBaseObjects(&bases, true);
    ReleaseBlock(block);
    for (ILayoutBaseObject* object : bases) {
        // A count of 1 after the release means that only the base-object manager still holds the
        // object, so its resources can be bound anew. Objects with other holders are left out. A
        // null out still releases the block.
        if (object->GetRefCount() != 1 || !out) continue;
        auto* info = new (LayTag("Kiva.Lay.Layout.etc")) ReleaseBlockAndRebindableInfo_;
        if (!info) continue;
        info->object = object;
        info->resourceCount = object->GetResourceCount();
        info->id = object->GetId();
        // Entries that get into the list belong to the caller, who has to delete them.
        if (!out->PushBack(info)) delete info;
    }
    return true;
}

// Compares x and z only, because blocks are built at height 0 whatever height the folder record
// gives.
LayoutManager::BlockRebuildInfo* LayoutManager::FindRebuildInfo(const LayoutBlockCoordinate& coordinate) {
    for (BlockRebuildInfo* info : rebuildInfos_)
        if (info->coordinate.x == coordinate.x && info->coordinate.z == coordinate.z) return info;
    return nullptr;
}

// Returns true when the block is complete or has failed, false when it wants another call.
// blockInfo_ must be set and blockStep_ be 0 for a new block. Folder and child positions are
// members, so a later slice goes on at the child where the last one stopped.
bool LayoutManager::StepBlockBuild(bool sliced, std::uint64_t start, bool* failed) {
    *failed = false;
    if (blockStep_ == 0) {
        const LayoutBlockCoordinate at{blockInfo_->coordinate.x, 0, blockInfo_->coordinate.z};
        Log("BlockPos(%d,%d,%d)\n", at.x, 0, at.z);
        buildingBlock_ = CreateBlock(at);
        if (!buildingBlock_) {
            EngineLog("[Lay] Blockのメモリ確保に失敗したようです\n", 2);
            *failed = true;
            return true;
        }
        blockStep_ = 1;
        blockFolder_ = blockChild_ = 0;
        // A sliced build ends its first call after creating the block and starts on the instances
        // in the next.
        if (sliced) return false;
    }
    if (!buildingBlock_) {  // released while it was being built
        *failed = true;
        return true;
    }
    for (; blockFolder_ < blockInfo_->folders.GetCount(); ++blockFolder_, blockChild_ = 0) {
        const LayoutRecordRef& folder = blockInfo_->folders[blockFolder_];
        const std::uint32_t count = GetFolderChildCount(folder.chunk, folder.offset);
        for (; blockChild_ < count; ++blockChild_) {
            if (Expired(sliced, start)) return false;
            const std::uint32_t child = GetFolderChild(folder.chunk, folder.offset, blockChild_);
            if (!child || !RecordIsOfClass(folder.chunk, child, kClassInstance)) continue;
            LayoutInstanceRecord r;
            // Instances linked to a folder are left out here, as they are made with their shared
            // folder.
            if (!ReadInstanceRecord(folder.chunk, child, &r) || r.folderLink) continue;
            const LayoutRecordRef ref{folder.chunk, child};
            // An instance that another block or a folder already made from this record is shared,
            // not made again.
            if (ILayoutInstanceObject* existing = container_.FindByKey(ref.Address())) {
                buildingBlock_->AddInstanceObject(existing);
            } else if (ILayoutInstanceObject* made = CreateInstanceObject(ref, &defaultListener_, 0)) {
                buildingBlock_->AddInstanceObject(made);
                // The block keeps its own reference, so the creation one is dropped.
                made->Release();
            }
        }
    }
    buildingBlock_->SetLayoutManager(this);
    // The block passes itself to its instances before their resources are bound: a placed
    // sound opens the block's sound page here, and plays into it once its bank is bound.
    buildingBlock_->PropagateContext(0);
    LayoutBaseObjectList all;
    GetAllBaseObjects(&all);
    // Told once all instances are in and know their block, so a base object sees the block
    // complete.
    for (ILayoutBaseObject* object : all) object->OnBlockBuilt(buildingBlock_, this);
    return true;
}

// Rebuilds in one go. When no folder was filed for the coordinate it returns false before it
// touches the existing block.
bool LayoutManager::RebuildBlock(const LayoutBlockCoordinate& coordinate) {
    BlockRebuildInfo* info = FindRebuildInfo(coordinate);
    if (!info) return false;
    if (ILayoutBlock* old = FindBlock({coordinate.x, 0, coordinate.z})) ReleaseBlock(old);
    // An asynchronous rebuild may be halfway through and uses the same members, so they are saved
    // and put back. This must follow the release above: if the old block was the one being built,
    // buildingBlock_ is null by now, and saving it earlier would bring back a pointer to a
    // released block.
    BlockRebuildInfo* savedInfo = blockInfo_;
    ILayoutBlock* savedBlock = buildingBlock_;
    const std::uint32_t savedStep = blockStep_, savedFolder = blockFolder_, savedChild = blockChild_;
    blockInfo_ = info;
    blockStep_ = 0;
    bool failed = false;
    StepBlockBuild(false, 0, &failed);
    blockInfo_ = savedInfo;
    buildingBlock_ = savedBlock;
    blockStep_ = savedStep;
    blockFolder_ = savedFolder;
    blockChild_ = savedChild;
    RequestUpdate();
    return !failed;
}

// Call until it returns true; success is written only then. The coordinate is read in state 0
// alone, so a different one passed halfway has no effect on the block being built.
bool LayoutManager::RebuildBlockAsync(bool* success, const LayoutBlockCoordinate& coordinate) {
    bool ignored = false;
    if (!success) success = &ignored;
    const std::uint64_t start = plat::os::microseconds();
    switch (rebuildState_) {
        case 0: {
            if (ILayoutBlock* old = FindBlock({coordinate.x, 0, coordinate.z})) ReleaseBlock(old);
            blockInfo_ = FindRebuildInfo(coordinate);
            if (!blockInfo_) {
                *success = false;
                return true;
            }
            blockStep_ = 0;
            // Step 0 of the block build sets this. Clearing it here keeps a block from an earlier
            // build out of the way.
            buildingBlock_ = nullptr;
            rebuildState_ = 1;
            return false;
        }
        case 1: {
            if (!blockInfo_) {  // the layout was finalised meanwhile
                rebuildState_ = 0;
                *success = false;
                return true;
            }
            bool failed = false;
            if (!StepBlockBuild(true, start, &failed)) return false;
            if (failed) {
                rebuildState_ = 0;
                *success = false;
                return true;
            }
            rebuildState_ = 2;
            return false;
        }
        default:
            RequestUpdate();
            *success = true;
            return true;
    }
}

bool LayoutManager::HasBlockRebuildInfo(const LayoutBlockCoordinate& coordinate) {
    return FindRebuildInfo(coordinate) != nullptr;
}

void LayoutManager::GetBlockCoordinates(Common::TDynamicArray<LayoutBlockCoordinate>* out) {
    // Replaces the contents of out, one coordinate for each filed entry, whether or not its block
    // is loaded at the moment.
    if (!out || !out->Resize(rebuildInfos_.GetCount())) return;
    for (std::size_t i = 0; i < rebuildInfos_.GetCount(); ++i) (*out)[i] = rebuildInfos_[i]->coordinate;
}

const void* LayoutManager::GetBlockResource(const LayoutBlockCoordinate& coordinate) {
    BlockRebuildInfo* info = FindRebuildInfo(coordinate);
    // The fourth folder filed for the coordinate is the one wanted, so three or fewer give null.
    // The result points into the node's memory and is valid until Finalize.
    if (!info || info->folders.GetCount() <= 3) return nullptr;
    const LayoutRecordRef& r = info->folders[3];
    return r.chunk.At(r.offset, kLayoutRecordPrefixSize);
}

ILayoutInstanceObject* LayoutManager::FindInstanceObject(ILayoutInstanceObjectPredicate* predicate) {
    // The container covers the instances of blocks, shared folders and the root folder alike, so
    // these lookups need no walk over the blocks. The pointers returned carry no new reference.
    return container_.Find(predicate);
}
ILayoutInstanceObject* LayoutManager::FindInstanceObjectByTypeAndName(std::int32_t type, const char* name) {
    return container_.FindByTypeAndName(type, name);
}
ILayoutInstanceObject* LayoutManager::FindInstanceObjectByHashAndName(std::uint32_t hash, const char* name) {
    return container_.FindByHashAndName(hash, name);
}
ILayoutInstanceObject* LayoutManager::FindInstanceObjectByName(const char* name) {
    return container_.FindByName(name);
}
ILayoutInstanceObject* LayoutManager::FindInstanceObjectByKey(TLayAddress_ key) {
    // The key is the address of the instance's record, the same value the instance was added
    // under.
    return container_.FindByKey(key);
}
const ILayoutInstanceObject* LayoutManager::FindInstanceObjectByKey(TLayAddress_ key) const {
    return container_.FindByKey(key);
}
const ILayoutInstanceObject* LayoutManager::FindInstanceObjectByName(const char* name) const {
    return container_.FindByName(name);
}
LayoutInstanceList* LayoutManager::GetInstanceObjectsOfType(std::int32_t type) {
    // This is the container's own list, not a copy: it changes as instances come and go, and
    // callers should not edit it.
    return container_.GetList(type);
}
const LayoutInstanceList* LayoutManager::GetInstanceObjectsOfType(std::int32_t type) const {
    return container_.GetList(type);
}

// The query shape's operations join with the collision bridge; until then nothing is asked.
void LayoutManager::QueryBlocksWithShape(ILayoutQueryShape*, std::uintptr_t) {}
void LayoutManager::QueryBlocksWithBounds(ILayoutQueryShape*, std::uintptr_t) {}

// No base-object operation of this build gives a value to sum or takes the two words.
std::uint32_t LayoutManager::SumBaseObjectValue(std::int32_t) {
    return 0;
}
void LayoutManager::CallEachBaseObject(std::uintptr_t, std::uintptr_t) {}

// Counts by asking every base object for its instances, so it costs a full walk and a temporary
// list. Dump prints the container's own count instead.
std::int32_t LayoutManager::GetInstanceCount() {
    LayoutInstanceList all;
    CollectInstances(&all);
    return std::int32_t(all.GetCount());
}

void LayoutManager::CollectInstances(LayoutInstanceList* out) {
    if (!out) return;
    LayoutBaseObjectList bases;
    GetAllBaseObjects(&bases);
    for (ILayoutBaseObject* object : bases) object->CollectInstanceObjects(out);
}

LayoutInstanceIterator* LayoutManager::CreateInstanceIterator() {
    // The caller gives the iterator back through its Release.
    return new (LayTag("Kiva.Lay.Common.Iter")) InstanceIterator(container_.GetTypes());
}

// The kinds are 0 for translation, 1 for rotation and 2 for scale. An index is good only for the
// kind it was allocated with, and the getters and setters below pass that number for the caller.
std::int32_t LayoutManager::AllocateTransformOverride(std::int32_t kind) {
    return container_.AllocateOverride(kind);
}
bool LayoutManager::ReleaseTransformOverride(std::int32_t kind, std::int32_t index) {
    return container_.ReleaseOverride(kind, index);
}
float* LayoutManager::GetTranslationOverride(std::int32_t index) {
    return container_.GetOverride(0, index);
}
void LayoutManager::SetTranslationOverride(std::int32_t index, const float* value) {
    container_.SetOverride(0, index, value);
}
float* LayoutManager::GetScaleOverride(std::int32_t index) {
    return container_.GetOverride(2, index);
}
void LayoutManager::SetScaleOverride(std::int32_t index, const float* value) {
    container_.SetOverride(2, index, value);
}
float* LayoutManager::GetRotationOverride(std::int32_t index) {
    return container_.GetOverride(1, index);
}
void LayoutManager::SetRotationOverride(std::int32_t index, const float* value) {
    container_.SetOverride(1, index, value);
}

// The creation reference stays with folders_, so the returned pointer is borrowed. It is given up
// through DestroySharedFolder and not by the caller's own Release.
ILayoutInstanceSharedFolder* LayoutManager::CreateSharedFolder() {
    if (flags_ & kFlagDestroyingFolders) {
        EngineLog("[Lay] LayoutManagerでSharedFolder全削除中にSharedFolder生成を呼び出しましたがスキップ\n", 2);
        return nullptr;
    }
    ILayoutObjectFactory* factory = GetLayoutObjectFactory();
    ILayoutInstanceSharedFolder* folder = factory ? factory->CreateSharedFolder() : nullptr;
    if (!folder) return nullptr;
    if (!folders_.PushBack(folder)) {
        folder->Release();
        return nullptr;
    }
    RequestUpdate();
    return folder;
}

void LayoutManager::DestroySharedFolder(ILayoutInstanceSharedFolder* folder) {
    // While all folders are being destroyed, that walk releases each one itself. A listener's call
    // from inside it has to do nothing, or the folder would lose two references.
    if ((flags_ & kFlagDestroyingFolders) || !folder) return;
    const std::ptrdiff_t at = folders_.Find(folder);
    if (at < 0) return;
    // Listeners hear of it while the folder is still listed and alive; the manager's reference
    // goes last.
    for (std::size_t i = 0; i < listeners_.GetCount(); ++i) listeners_[i]->OnSharedFolderRemoved(folder);
    folders_.RemoveSwap(std::size_t(at));
    folder->Release();
}

void LayoutManager::DestroyAllSharedFolders() {
    if (flags_ & kFlagDestroyingFolders) return;
    // Listeners are called during the walk and may come back here. The flag makes creation, single
    // destruction and a nested call of this method return at once.
    flags_ |= kFlagDestroyingFolders;
    Common::TDynamicPointerArray<ILayoutInstanceSharedFolder> copy;
    for (ILayoutInstanceSharedFolder* folder : folders_) copy.PushBack(folder);
    // The walk uses the copy, so lookups made by a listener find no folder that is already
    // released.
    folders_.Reset();
    for (ILayoutInstanceSharedFolder* folder : copy) {
        for (std::size_t i = 0; i < listeners_.GetCount(); ++i) listeners_[i]->OnSharedFolderRemoved(folder);
        folder->Release();
    }
    flags_ &= std::uint8_t(~kFlagDestroyingFolders);
}

ILayoutInstanceSharedFolder* LayoutManager::GetSharedFolder(std::int32_t index) {
    return index >= 0 && std::size_t(index) < folders_.GetCount() ? folders_[std::size_t(index)] : nullptr;
}
const ILayoutInstanceSharedFolder* LayoutManager::GetSharedFolder(std::int32_t index) const {
    return index >= 0 && std::size_t(index) < folders_.GetCount() ? folders_[std::size_t(index)] : nullptr;
}

ILayoutInstanceSharedFolder* LayoutManager::FindSharedFolderByName(const char* name) {
    if (!name) return nullptr;
    const std::uint32_t hash = NameCrc32(name);
    for (ILayoutInstanceSharedFolder* folder : folders_) {
        const char* own = folder->GetName();
        // Folder names are not stored with a CRC, so each search computes one per folder; strcmp
        // then decides. The first folder of that name wins.
        if (own && NameCrc32(own) == hash && std::strcmp(own, name) == 0) return folder;
    }
    return nullptr;
}
const ILayoutInstanceSharedFolder* LayoutManager::FindSharedFolderByName(const char* name) const {
    return const_cast<LayoutManager*>(this)->FindSharedFolderByName(name);
}

// Goes down through the child folders and enters an instance held by several of them once. The
// folders must form a tree: a folder reachable from itself would never let the recursion end.
void LayoutManager::CollectFolder(ILayoutInstanceSharedFolder* folder, LayoutInstanceList* out) {
    for (std::uint32_t i = 0; i < folder->GetInstanceObjectCount(); ++i) {
        ILayoutInstanceObject* instance = folder->GetInstanceObject(i);
        if (!out->Contains(instance)) out->PushBack(instance);
    }
    for (std::uint32_t i = 0; i < folder->GetChildFolderCount(); ++i) CollectFolder(folder->GetChildFolder(i), out);
}

void LayoutManager::CollectRootFolderInstances(LayoutInstanceList* out) {
    if (rootFolder_ && out) CollectFolder(rootFolder_, out);
}

void LayoutManager::GetLayoutOffset(Math::Vector* out) {
    *out = Math::Vector(settings_.offset[0], settings_.offset[1], settings_.offset[2], 1.0f);
}

bool LayoutManager::ContainsPosition(const Math::Vector& position) {
    Math::Vector local;
    // Grid tests work in layout space, so the offset is taken off first. With an offset of 10 and
    // a grid starting at 0, world x = 5 becomes -5 and lies outside.
    WorldToLocal(&local, position);
    return PositionToBlock(local, nullptr);
}

void LayoutManager::WorldToLocal(Math::Vector* out, const Math::Vector& p) {
    *out = Math::Vector(p.x - settings_.offset[0], p.y - settings_.offset[1], p.z - settings_.offset[2], p.w);
}

void LayoutManager::LocalToWorld(Math::Vector* out, const Math::Vector& p) {
    *out = Math::Vector(p.x + settings_.offset[0], p.y + settings_.offset[1], p.z + settings_.offset[2], p.w);
}

// Two corners in layout space, without the layout offset. Origin 100 with 4 blocks of 50 gives 100
// to 300.
void LayoutManager::GetGridBounds(Math::Vector* out) {
    GetGridOrigin(&out[0]);
    out[1] = Math::Vector(out[0].x + float(settings_.blockCount[0]) * settings_.blockSize[0],
                          out[0].y + float(settings_.blockCount[1]) * settings_.blockSize[1],
                          out[0].z + float(settings_.blockCount[2]) * settings_.blockSize[2], 1.0f);
}

std::int32_t LayoutManager::GetInstanceBounds(Math::Vector* out) {
    // Starts as an inside-out box of the largest floats, so the first bounds merged replace it on
    // every axis. If the result is 0, no instance had bounds and the box is still inside out, so
    // callers have to check the count.
    out[0] = Math::Vector(3.4028235e38f, 3.4028235e38f, 3.4028235e38f, 1.0f);
    out[1] = Math::Vector(-3.4028235e38f, -3.4028235e38f, -3.4028235e38f, 1.0f);
    LayoutInstanceList all;
    CollectInstances(&all);
    std::int32_t n = 0;
    for (ILayoutInstanceObject* instance : all)
        if (MergeShapeBounds(instance, out)) ++n;
    return n;
}

// Gives 0 for a negative or missing index, which looks the same as a stored key of 0.
std::uint32_t LayoutManager::GetSettingsKey(std::int32_t index) {
    std::uint32_t key = 0, value = 0;
    if (index >= 0) GetSettingsEntry(settingsChunk_, settingsTable_, std::uint32_t(index), &key, &value);
    return key;
}

std::uint32_t LayoutManager::GetSettingsEntryValue(std::int32_t index) {
    std::uint32_t key = 0, value = 0;
    if (index >= 0) GetSettingsEntry(settingsChunk_, settingsTable_, std::uint32_t(index), &key, &value);
    return value;
}

// The first entry with the key wins. An absent key gives 0, so it cannot be told from a stored
// value of 0.
std::uint32_t LayoutManager::FindSettingsValue(std::uint32_t wanted) {
    for (std::uint32_t i = 0; i < settingsTable_.tableCount; ++i) {
        std::uint32_t key = 0, value = 0;
        if (GetSettingsEntry(settingsChunk_, settingsTable_, i, &key, &value) && key == wanted) return value;
    }
    return 0;
}

bool LayoutManager::RemoveListener(ILayoutManagerListener* listener) {
    const std::ptrdiff_t at = listeners_.Find(listener);
    if (at < 0) return false;
    listeners_.RemoveSwap(std::size_t(at));
    return true;
}

ILayoutManagerListener* LayoutManager::GetListener(std::int32_t index) {
    return index >= 0 && std::size_t(index) < listeners_.GetCount() ? listeners_[std::size_t(index)] : nullptr;
}

void LayoutManager::AppendBusy(ILayoutInstanceSharedFolder* folder) {
    folder->CollectBusyInstanceObjects(&updateList_);
}

// The step is handed on unchanged, and null counts as 0. Blocks are refreshed before the busy list
// is gathered, so the list reflects their new state.
void LayoutManager::Update(const std::uint32_t* step) {
    // Reads and clears the flag in one operation, so a request made on another thread is neither
    // lost nor answered twice.
    if (gPoolDumpRequested.exchange(false)) LayMemorySpace::DumpPools();
    const std::uint32_t dt = step ? *step : 0;
    if (drawEnv_) {
        const auto ticks = std::int32_t(dt);
        drawEnv_->ForEachUpdateWind(&ticks);
    }
    for (std::uint32_t i = 0; blocks_ && i < blocks_->GetBlockCount(); ++i) blocks_->GetBlock(i)->RefreshTypeSpec(dt, "");
    // Asking every instance whether it is busy costs a full walk, so it is done only after a
    // request; otherwise the list of the last walk is used again.
    if (flags_ & kFlagUpdate) {
        updateList_.Resize(0);
        for (std::uint32_t i = 0; blocks_ && i < blocks_->GetBlockCount(); ++i)
            blocks_->GetBlock(i)->CollectBusyInstanceObjects(&updateList_);
        if (rootFolder_) AppendBusy(rootFolder_);
        for (ILayoutInstanceSharedFolder* folder : folders_) AppendBusy(folder);
        // Cleared before the refresh below, so a request made by one of the instances stays set
        // for the next Update.
        flags_ &= std::uint8_t(~kFlagUpdate);
    }
    // The count is read again on each turn because RequestUpdate empties this list. If the third
    // instance triggers it, the loop ends there, and the others wait for the list gathered in the
    // next Update.
    for (std::size_t i = 0; i < updateList_.GetCount(); ++i) updateList_[i]->RefreshTypeSpec(dt);
}

void LayoutManager::ActivateFolder(ILayoutInstanceSharedFolder* folder) {
    for (std::uint32_t i = 0; i < folder->GetInstanceObjectCount(); ++i) folder->GetInstanceObject(i)->SetActive(true);
    for (std::uint32_t i = 0; i < folder->GetChildFolderCount(); ++i) ActivateFolder(folder->GetChildFolder(i));
}

void LayoutManager::PostUpdate() {
    // Works once per request: the flag is cleared after blocks, root folder and shared folders
    // have been activated.
    if (!(flags_ & kFlagPostUpdate)) return;
    for (std::uint32_t i = 0; blocks_ && i < blocks_->GetBlockCount(); ++i) blocks_->GetBlock(i)->ActivateInstanceObjects();
    if (rootFolder_) ActivateFolder(rootFolder_);
    for (ILayoutInstanceSharedFolder* folder : folders_) ActivateFolder(folder);
    flags_ &= std::uint8_t(~kFlagPostUpdate);
}

void LayoutManager::RequestUpdate() {
    flags_ |= kFlagUpdate;
    // The list holds plain pointers. Emptying it at once, and not only at the next Update, keeps
    // it from pointing to instances that the caller has just released.
    updateList_.Resize(0);
}

// The property operation that takes the broadcast value joins with the type properties.
void LayoutManager::BroadcastToInstances(std::uintptr_t) {}

ILayoutInstanceObject* LayoutManager::CreateInstanceObject(const LayoutRecordRef& record,
                                                           ILayoutSetupListener* listener) {
    return CreateInstanceObject(record, listener, 1);
}

// Returns the instance with its creation reference, which the caller must release once it has
// stored the instance. Of the modes only 0 changes anything here: it refuses records with a folder
// link, and the others accept them.
ILayoutInstanceObject* LayoutManager::CreateInstanceObject(const LayoutRecordRef& record,
                                                           ILayoutSetupListener* listener, int mode) {
    LayoutInstanceRecord r;
    if (record.IsNull() || !ReadInstanceRecord(record.chunk, record.offset, &r)) return nullptr;
    if (mode == 0 && r.folderLink) return nullptr;
    ILayoutObjectFactory* factory = GetLayoutObjectFactory();
    ILayoutInstanceObject* instance = factory ? factory->CreateInstanceObject(record) : nullptr;
    if (!instance) return nullptr;
    // The base object's record is named by an offset in the same chunk. Its address is the key, so
    // instances with the same base record share one base object.
    const LayoutRecordRef baseRecord{record.chunk, r.baseObject};
    ILayoutBaseObject* base = FindBaseObjectByRecord(baseRecord);
    if (!base) base = CreateBaseObject(baseRecord, listener);
    // A record that names no base object fails without a message; the report is for a class that
    // nothing can make.
    if (!base && !baseRecord.IsNull()) ReportUncreatableClass(baseRecord);
    if (!base) {
        instance->Release();
        return nullptr;
    }
    Math::Matrix44 offset;
    offset.setIdentity();
    // The layout offset becomes the parent matrix, so an instance placed at x = 5 in a layout
    // offset by 10 stands at 15 in the world.
    offset.setTranslation(Math::Vector(settings_.offset[0], settings_.offset[1], settings_.offset[2], 1.0f));
    LayoutInstanceObjectCreateInfo info;
    info.binary = record;
    info.baseObject = base;
    // Points to a local matrix, so Initialize has to take what it needs during the call.
    info.parentMatrix = &offset;
    info.layout = this;
    info.creationWord = reinterpret_cast<std::uintptr_t>(listener);
    // An instance the container does not accept is given up, since no lookup would find it and the
    // same record could then be instanced twice.
    if (!instance->Initialize(info) || !container_.Add(record.Address(), instance)) {
        instance->Release();
        return nullptr;
    }
    return instance;
}

void LayoutManager::PrepareDisplay() {
    for (std::uint32_t i = 0; blocks_ && i < blocks_->GetBlockCount(); ++i) blocks_->GetBlock(i)->PrepareDisplay(1);
}

void LayoutManager::Dump(ILayoutStringList* lines) {
    if (!lines) return;
    auto address = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p); };
    AppendLine(lines, "Layout Addr: 0x%08" PRIxPTR, address(this));
    AppendLine(lines, "Layout ID: 0x%08x", layoutId_);
    AppendLine(lines, "Resource Node Addr: 0x%08" PRIxPTR, address(node_));
    if (node_) AppendLine(lines, "Resource Node RefCount: %u", node_->GetRefCount());
    const std::pair<const char*, const char*> texts[] = {{"Package: %s", header_.package},
                                                         {"Text: %s", header_.text},
                                                         {"Group: %s", header_.group},
                                                         {"Project: %s", header_.project},
                                                         {"Project Version: %s", header_.projectVersion}};
    // Texts the header lacks are left out. The text itself is the format's argument, so a percent
    // sign in a name is printed as it is.
    for (const auto& [format, text] : texts)
        if (text) AppendLine(lines, format, text);
    AppendLine(lines, "Bin Addr: 0x%08" PRIxPTR, address(header_.chunk));
    // The kilobytes are cut, not rounded: 2050 bytes print as 2 KB.
    AppendLine(lines, "File Size: %u(%u KB)", header_.size, header_.size / 1024);
    AppendLine(lines, "BaseObject: %u", unsigned(GetAllBaseObjectCount()));
    AppendLine(lines, "InstanceObject: %u", unsigned(container_.GetCount()));
    AppendLine(lines, "SharedFolder: %u", unsigned(folders_.GetCount()));
}

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
