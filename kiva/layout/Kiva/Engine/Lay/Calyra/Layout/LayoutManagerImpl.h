// LayoutManager: one loaded layout. It reads the checked chunks of a layout resource,
// creates the base objects and the always-present instances, keeps the divide-map folders
// of every block so that blocks can be built and released as the map needs them, holds the
// shared folders and the instance container, and runs the frame passes. Builds come at once
// or in time slices of 20 ms of the os clock. The game derives its own kind from it.
// Layout update thread only, apart from the override store's lock.
#pragma once
#include <Kiva/Engine/Lay/Calyra/Common/DynamicArray.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayoutMemoryObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBinary.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBlock.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObjectContainer.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutSetupListener.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

// Keeps the state of one layout between calls, so that long work can stop and go on later. A setup
// brings in a node or a binder and then goes through header and settings, records and a finishing
// step, with its place held in buildPhase_ and cursor_. The divide-map folders met on the way are
// kept as BlockRebuildInfo entries, which the block builds then look up by coordinate; block
// builds have a state and position of their own, apart from those of the layout build. Listeners,
// flags, shared folders and the instance container are shared by both kinds of build and by the
// frame passes, without a lock here.
class ILayoutBaseObjectManager;
class ILayoutBlockManager;
class ILayoutEnvironmentInfoController;

// What a released block leaves for rebinding: a base object only the layout still holds,
// its resource reference count and its id. Made by ReleaseBlockAndCollectRebindable; the
// caller deletes each entry.
struct ReleaseBlockAndRebindableInfo_ : LayoutMemoryObject {
    // Null until filled in. The struct has no destructor of its own, so deleting an entry frees
    // neither this object nor the id text; whoever takes the entry must settle the object
    // separately.
    ILayoutBaseObject* object = nullptr;  // its resource names and type codes by index
    std::int32_t resourceCount = 0;
    // Starts as an empty text and not as null, so an entry that was never given an id can still be
    // read as a string.
    const char* id = "";
};

// Two bases with the memory object first: a LayoutManager pointer and its ILayoutManager pointer
// can hold different addresses. Convert between them with a static_cast or implicitly, never
// through void*. The class is also a LayoutBinder itself, by way of ILayoutManager, while binder_
// is the separate one its reference-resource operations are passed to.
class LayoutManager : public LayoutMemoryObject, public ILayoutManager {
public:
    // Size of chunks_, so valid chunk indexes run from 0 to 15 and chunkCount_ may reach 16 but
    // not pass it.
    static constexpr std::uint32_t kChunkLimit = 16;
    // 20000 microseconds are 20 ms: a slice begun at clock value 1000000 is used up at 1020000.
    // Update steps are in another unit, 1/300000 s, in which the same span would be 6000, so the
    // two must not be compared directly.
    static constexpr std::uint64_t kSliceMicroseconds = 20000;

    // The divide-map folders of one block coordinate; more than sixteen are kept too.
    struct BlockRebuildInfo : LayoutMemoryObject {
        // Record references and not copies of the records: each names a chunk and an offset, so
        // the layout data has to stay loaded for as long as blocks may be built from this entry.
        Common::TDynamicArray<LayoutRecordRef> folders;
        LayoutBlockCoordinate coordinate;
    };

    // world_ has no default value and gets one only from here. The other plain pointers start as
    // null by their initializers.
    explicit LayoutManager(ILayoutWorld* world);
    // The body runs while the members are still alive; afterwards they go in reverse order of
    // declaration, so the folder and rebuild lists go before container_, and updateList_ goes
    // last. Virtual calls made from here reach this class's versions, not those of a derived kind,
    // whose part is already gone.
    ~LayoutManager() override;
    // A copy would share the raw pointers, among them the owned draw container and binder, and two
    // destructors would then answer for the same objects.
    LayoutManager(const LayoutManager&) = delete;
    LayoutManager& operator=(const LayoutManager&) = delete;

    // The whole build from chunks (the first one holds the header), at once.
    bool Build(const ChunkView* chunks, std::uint32_t count, ILayoutSetupListener* listener);
    // Empties the list only; the instances that were on it are not told. It must not run while a
    // loop is still walking updateList_.
    void ClearUpdateList() { updateList_.Resize(0); }
    // Asks every layout's next Update to dump the layout memory pools.
    static void RequestPoolDump();

    // The reference-resource operations go to the binder.
    std::int32_t GetResourceCount(std::uint32_t kind) override;
    // This and the calls below work on binder_, which is null until a setup supplies one.
    std::int32_t GetReferenceCount() override;
    ResourceNode* GetReference(std::int32_t index) override;
    ResourceNode* FindResource(std::uint32_t kind, const ::FixedName& name) override;
    std::int32_t GetResources(ResourceNode** out, std::int32_t max, std::uint32_t kind, std::int32_t start) override;
    void AddReference(ResourceNode* node, std::int32_t position) override;
    void RemoveReference(ResourceNode* node) override;
    void ClearReferences() override;
    // Not supported by a layout: false, with a report.
    bool AddListener(::Varn::Kiva::Engine::Common::ISceneObject::IReferenceResourceListener* listener) override;
    // The parameter type is spelled from the global scope because a plain Common finds
    // Calyra::Common first in this namespace. The overload for ILayoutManagerListener is a
    // different list, so the static type of the argument decides which is called; a bare nullptr
    // would be ambiguous.
    bool RemoveListener(::Varn::Kiva::Engine::Common::ISceneObject::IReferenceResourceListener* listener) override;

    bool DestroySelf() override;
    bool BuildFromChunk(const ChunkView& chunk, ILayoutSetupListener* listener) override;
    bool SetupFromNode(LayoutResourceNode* node, ILayoutSetupListener* listener) override;
    // Ownership of the binder passes over with the call, so the caller must not delete it or hand
    // the same one to a second layout.
    bool SetupWithBinder(LayoutResourceNode* node, LayoutBinder* binder, ILayoutSetupListener* listener) override;
    void Finalize() override;
    ILayoutBaseObject* CreateBaseObject(const LayoutRecordRef& record, ILayoutSetupListener* listener) override;
    bool RegisterBaseObject(const LayoutRecordRef& record, ILayoutBaseObject* object) override;
    void ReleaseAllBaseObjects() override;
    std::int32_t GetBaseObjectCount(std::int32_t type) override;
    std::int32_t GetAllBaseObjectCount() override;
    std::int32_t GetBaseObjects(std::int32_t type, LayoutBaseObjectList* out) override;
    std::int32_t GetAllBaseObjects(LayoutBaseObjectList* out) override;
    ILayoutBaseObject* FindBaseObjectByRecord(const LayoutRecordRef& record) override;
    ILayoutBaseObject* FindBaseObjectById(const char* id) override;
    ILayoutBaseObject* FindBaseObjectByIdAndHash(const char* id, std::uint32_t hash) override;
    ILayoutBaseObject* FindBaseObjectByTypeAndId(std::int32_t type, const char* id) override;
    bool SetupBaseObjectResources(ILayoutBaseObject* object, ILayoutResourceBindInfo* info) override;
    bool SetupBaseObjectResourcesById(const char* id, ILayoutResourceBindInfo* info) override;
    bool ReleaseBaseObjectResources(ILayoutBaseObject* object, LayoutResourceResults* releaseArray) override;
    bool ReleaseBaseObjectResourcesById(const char* id, LayoutResourceResults* releaseArray) override;
    void GetGridOrigin(Math::Vector* out) override;
    float GetBlockSize(std::int32_t axis) override;
    std::int32_t GetBlockCount(std::int32_t axis) override;
    // Clamped into 16 bits per axis; a NaN component gives -32768 (no block).
    void GetBlockCoordinate(LayoutBlockCoordinate* out, const Math::Vector& position) override;
    void BlockCoordinateToPosition(Math::Vector* out, const LayoutBlockCoordinate& coordinate) override;
    bool PositionToBlock(const Math::Vector& position, Math::Vector* out) override;
    // True from construction on, since flags_ starts with this bit set; only a change of the bit,
    // as by SetGrid2D, alters the answer.
    bool IsGrid2D() override { return (flags_ & kFlagGrid2D) != 0; }
    void SetGrid2D(bool on) override;
    void GetBlockMinimum(const LayoutBlockCoordinate& coordinate, Math::Vector* out) override;
    void GetBlockBounds(const LayoutBlockCoordinate& coordinate, Math::Vector* out) override;
    ILayoutBlock* CreateBlock(const LayoutBlockCoordinate& coordinate) override;
    bool ReleaseBlock(ILayoutBlock* block) override;
    void ReleaseAllBlocks() override;
    ILayoutBlock* FindBlock(const LayoutBlockCoordinate& coordinate) override;
    const ILayoutBlock* FindBlock(const LayoutBlockCoordinate& coordinate) const override;
    void CollectBlocksInRange(const LayoutBlockCoordinate& minimum, const LayoutBlockCoordinate& maximum,
                              Common::TDynamicPointerArray<ILayoutBlock>* out) override;
    ILayoutBlock* FindBlockBySerial(std::uint32_t serial) override;
    std::int32_t GetLoadedBlockCount() override;
    ILayoutBlock* GetLoadedBlock(std::int32_t index) override;
    const ILayoutBlock* GetLoadedBlock(std::int32_t index) const override;
    bool ReleaseBlockAndCollectRebindable(const LayoutBlockCoordinate& coordinate,
                                          Common::TDynamicArray<ReleaseBlockAndRebindableInfo_*>* out) override;
    bool RebuildBlock(const LayoutBlockCoordinate& coordinate) override;
    bool RebuildBlockAsync(bool* success, const LayoutBlockCoordinate& coordinate) override;
    // Puts back the state number alone. blockInfo_, buildingBlock_ and the step counters keep
    // their values, and a block already created is not released by this call.
    void ResetRebuildBlockAsync() override { rebuildState_ = 0; }
    bool BuildTimeSliced() override;
    // The return value and *success answer different questions: false means call again, true means
    // finished, and only then does *success say whether the layout stands.
    bool StepSetup(LayoutResourceNode* node, ILayoutSetupListener* listener, bool* success) override;
    void BeginSetup(LayoutBinder* binder) override;
    bool HasBlockRebuildInfo(const LayoutBlockCoordinate& coordinate) override;
    void GetBlockCoordinates(Common::TDynamicArray<LayoutBlockCoordinate>* out) override;
    const void* GetBlockResource(const LayoutBlockCoordinate& coordinate) override;
    ILayoutInstanceObject* FindInstanceObject(ILayoutInstanceObjectPredicate* predicate) override;
    ILayoutInstanceObject* FindInstanceObjectByTypeAndName(std::int32_t type, const char* name) override;
    ILayoutInstanceObject* FindInstanceObjectByHashAndName(std::uint32_t hash, const char* name) override;
    ILayoutInstanceObject* FindInstanceObjectByName(const char* name) override;
    ILayoutInstanceObject* FindInstanceObjectByKey(TLayAddress_ key) override;
    void QueryBlocksWithShape(ILayoutQueryShape* shape, std::uintptr_t value) override;
    void QueryBlocksWithBounds(ILayoutQueryShape* shape, std::uintptr_t value) override;
    const ILayoutInstanceObject* FindInstanceObjectByKey(TLayAddress_ key) const override;
    LayoutInstanceList* GetInstanceObjectsOfType(std::int32_t type) override;
    std::uint32_t SumBaseObjectValue(std::int32_t which) override;
    std::int32_t GetInstanceCount() override;
    void CallEachBaseObject(std::uintptr_t first, std::uintptr_t second) override;
    void CollectInstances(LayoutInstanceList* out) override;
    const LayoutInstanceList* GetInstanceObjectsOfType(std::int32_t type) const override;
    const ILayoutInstanceObject* FindInstanceObjectByName(const char* name) const override;
    LayoutInstanceIterator* CreateInstanceIterator() override;
    // The kind numbers do not follow the order of the accessors below: the scale pair comes second
    // but is kind 2, the rotation pair third but kind 1. An index belongs to its kind, so one
    // allocated with kind 2 is used with GetScaleOverride and given back with
    // ReleaseTransformOverride(2, index).
    std::int32_t AllocateTransformOverride(std::int32_t kind) override;
    bool ReleaseTransformOverride(std::int32_t kind, std::int32_t index) override;
    float* GetTranslationOverride(std::int32_t index) override;
    void SetTranslationOverride(std::int32_t index, const float* value) override;
    float* GetScaleOverride(std::int32_t index) override;
    void SetScaleOverride(std::int32_t index, const float* value) override;
    float* GetRotationOverride(std::int32_t index) override;
    void SetRotationOverride(std::int32_t index, const float* value) override;
    ILayoutInstanceSharedFolder* CreateSharedFolder() override;
    void DestroySharedFolder(ILayoutInstanceSharedFolder* folder) override;
    void DestroyAllSharedFolders() override;
    std::int32_t GetSharedFolderCount() override { return std::int32_t(folders_.GetCount()); }
    ILayoutInstanceSharedFolder* GetSharedFolder(std::int32_t index) override;
    const ILayoutInstanceSharedFolder* GetSharedFolder(std::int32_t index) const override;
    ILayoutInstanceSharedFolder* FindSharedFolderByName(const char* name) override;
    const ILayoutInstanceSharedFolder* FindSharedFolderByName(const char* name) const override;
    // Hands out the stored pointer, null as long as no root folder has been set.
    ILayoutInstanceSharedFolder* GetRootSharedFolder() override { return rootFolder_; }
    const ILayoutInstanceSharedFolder* GetRootSharedFolder() const override { return rootFolder_; }
    void CollectRootFolderInstances(LayoutInstanceList* out) override;
    // Never null, as it is the address of a member, and valid only while the layout lives. Before
    // a header has been read its texts and chunk are null and its size is 0, so callers must test
    // the fields and not the pointer.
    const LayoutHeaderInfo* GetHeaderInfo() override { return &header_; }
    // No reference is added for the caller; one who keeps the node beyond the layout's hold on it
    // must take a reference of their own.
    LayoutResourceNode* GetResourceNode() override { return node_; }
    std::uint32_t GetLayoutId() override { return layoutId_; }
    ILayoutWorld* GetWorld() override { return world_; }
    void GetLayoutOffset(Math::Vector* out) override;
    bool ContainsPosition(const Math::Vector& position) override;
    void WorldToLocal(Math::Vector* out, const Math::Vector& position) override;
    void LocalToWorld(Math::Vector* out, const Math::Vector& position) override;
    void GetGridBounds(Math::Vector* out) override;
    // Read from settings_, whereas the count comes from settingsTable_. The two are separate
    // records, so this value says nothing about whether the key-value table has entries.
    std::uint32_t GetSettingsValue() override { return settings_.environmentValue; }
    std::int32_t GetInstanceBounds(Math::Vector* out) override;
    // Upper bound for the index of GetSettingsKey and GetSettingsEntryValue: a count of 3 allows 0
    // to 2.
    std::int32_t GetSettingsCount() override { return std::int32_t(settingsTable_.tableCount); }
    std::uint32_t GetSettingsKey(std::int32_t index) override;
    std::uint32_t GetSettingsEntryValue(std::int32_t index) override;
    std::uint32_t FindSettingsValue(std::uint32_t key) override;
    // From the draw bridge at construction; null without one.
    ILayoutDrawEnvContainer* GetDrawEnvContainer() override { return drawEnv_; }
    const ILayoutDrawEnvContainer* GetDrawEnvContainer() const override { return drawEnv_; }
    ILayoutEnvironmentInfoController* GetEnvironmentInfoController() override { return envInfo_; }
    const ILayoutEnvironmentInfoController* GetEnvironmentInfoController() const override { return envInfo_; }
    // Appends without looking for the same listener first, so adding one twice gives it two
    // entries. The pointer is borrowed: a listener has to be removed before it dies.
    void AddListener(ILayoutManagerListener* listener) override { listeners_.PushBack(listener); }
    bool RemoveListener(ILayoutManagerListener* listener) override;
    void RemoveAllListeners() override { listeners_.Reset(); }
    std::int32_t GetListenerCount() override { return std::int32_t(listeners_.GetCount()); }
    ILayoutManagerListener* GetListener(std::int32_t index) override;
    LayoutBinder* GetBinder() override { return binder_; }
    const LayoutBinder* GetBinder() const override { return binder_; }
    // The step is in 1/300000 s: a frame at 60 Hz passes 5000, one at 30 Hz passes 10000.
    void Update(const std::uint32_t* step) override;
    void PostUpdate() override;
    // Only sets a bit, so several requests in a row count as one. The change is a plain read and
    // write of the shared flag byte, which is why it belongs on the update thread.
    void RequestPostUpdate() override { flags_ |= kFlagPostUpdate; }
    void RequestUpdate() override;
    void BroadcastToInstances(std::uintptr_t value) override;
    ILayoutInstanceObject* CreateInstanceObject(const LayoutRecordRef& record, ILayoutSetupListener* listener) override;
    void PrepareDisplay() override;
    void Dump(ILayoutStringList* lines) override;

    // Creation modes: 0 leaves records with a folder link to their folder; 1 and 2 make them.
    // The instance comes with its creation reference (the container holds one of its own).
    ILayoutInstanceObject* CreateInstanceObject(const LayoutRecordRef& record, ILayoutSetupListener* listener,
                                                int mode);
    std::int32_t GetRebuildBlockState() const { return rebuildState_; }
    std::int32_t GetBuildPhase() const { return buildPhase_; }
    const LayoutInstanceObjectContainer& GetInstanceContainer() const { return container_; }
    std::uint32_t GetRebuildInfoCount() const { return std::uint32_t(rebuildInfos_.GetCount()); }
    // Null for an index past the end: with three entries, 0 to 2 give an entry and 3 gives null.
    // The index is unsigned, so a -1 passed in becomes 4294967295 and gives null as well. The
    // entry stays the layout's and ends when the rebuild infos are cleared.
    const BlockRebuildInfo* GetRebuildInfo(std::uint32_t index) const {
        return index < rebuildInfos_.GetCount() ? rebuildInfos_[index] : nullptr;
    }

private:
    // These are single bits of the one-byte flags_; a new flag needs a free bit, the next being
    // 0x10.
    static constexpr std::uint8_t kFlagGrid2D = 0x1;
    static constexpr std::uint8_t kFlagDestroyingFolders = 0x2;
    static constexpr std::uint8_t kFlagPostUpdate = 0x4;
    static constexpr std::uint8_t kFlagUpdate = 0x8;

    // Passes the blocks' removal notices on; nothing of the manager's listener interface
    // takes them in this build.
    class BlockLocalCallbackListener : public ILayoutBlockListener {
    public:
        // Takes the notice and does nothing, so removing an instance from a block reaches no
        // ILayoutManagerListener by this way.
        void OnInstanceObjectRemoved(ILayoutBlock*, ILayoutInstanceObject*) override {}
    };

    // Place of the next record to build: chunk 2, record 5 means that chunks 0 and 1 are done and
    // so are records 0 to 4 of chunk 2. Record numbers start again in each chunk, so both parts
    // have to move together.
    struct BuildCursor {
        std::uint32_t chunk = 0;
        std::uint32_t record = 0;
    };

    bool TakeNode(LayoutResourceNode* node);
    static bool IsLayoutNode(LayoutResourceNode* node);
    void BeginBuild(ILayoutSetupListener* listener);
    bool BuildHeaderAndSettings();
    // Records from the cursor on; false when the slice ran out first.
    bool BuildRecords(bool sliced, std::uint64_t start);
    void BuildRecord(const ChunkView& chunk, std::uint32_t record);
    bool FinishBuild();
    void AddDivideMapFolder(const ChunkView& chunk, std::uint32_t record);
    void MakeSharedFolder(const ChunkView& chunk, std::uint32_t record);
    BlockRebuildInfo* FindRebuildInfo(const LayoutBlockCoordinate& coordinate);
    // Block build steps: 0 creates the block, later steps add instances; true when complete.
    bool StepBlockBuild(bool sliced, std::uint64_t start, bool* failed);
    void ReleaseBlocksForFinalize();
    void ReleaseNode();
    void ClearRebuildInfos();
    void AppendBusy(ILayoutInstanceSharedFolder* folder);
    void ActivateFolder(ILayoutInstanceSharedFolder* folder);
    void CollectFolder(ILayoutInstanceSharedFolder* folder, LayoutInstanceList* out);

    LayoutInstanceList updateList_;
    ILayoutWorld* world_;
    ILayoutBaseObjectManager* baseObjects_ = nullptr;
    ILayoutBlockManager* blocks_ = nullptr;
    LayoutInstanceObjectContainer container_;
    LayoutResourceNode* node_ = nullptr;
    LayoutHeaderInfo header_;
    std::uint32_t layoutId_ = 0;
    LayoutSettingsRecord settings_;
    // Goes with settingsTable_: the table can only be read against the chunk it came from, so the
    // two must be set together.
    ChunkView settingsChunk_;         // the chunk of the key-value table in use
    LayoutSettingsRecord settingsTable_;
    Common::TDynamicPointerArray<ILayoutInstanceSharedFolder> folders_;
    Common::TDynamicPointerArray<ILayoutManagerListener> listeners_;
    BlockLocalCallbackListener blockCallback_;
    Common::TDynamicPointerArray<BlockRebuildInfo> rebuildInfos_;
    ILayoutInstanceSharedFolder* rootFolder_ = nullptr;
    LayoutBinder* binder_ = nullptr;
    ILayoutEnvironmentInfoController* envInfo_ = nullptr;
    ILayoutDrawEnvContainer* drawEnv_ = nullptr;  // owned
    // Starts as 0x1 + 0x4 + 0x8 = 0xD: a flat grid with both passes requested, so the first frame
    // does its work without a request. The folder-destroying bit starts clear.
    std::uint8_t flags_ = kFlagGrid2D | kFlagPostUpdate | kFlagUpdate;
    // A member and not a local, so a pointer to it stays good between the calls of a sliced build.
    DefaultSetupListenerWithReferenceResource defaultListener_;

    // Set-up and build state.
    std::int32_t setupState_ = 0;
    // Held by value, so the views are still there when a sliced build goes on in a later call.
    // Entries from chunkCount_ on are not part of the build.
    ChunkView chunks_[kChunkLimit];
    std::uint32_t chunkCount_ = 0;
    std::int32_t buildPhase_ = 0;
    BuildCursor cursor_;
    // Borrowed and kept from one slice to the next, so the listener must live until the build has
    // finished, not just until the first call returns.
    ILayoutSetupListener* buildListener_ = nullptr;
    // Has to outlast a slice: a divide map met in one call must still be known when a later call
    // finishes the build.
    bool sawDivideMap_ = false;
    bool buildSuccess_ = false;
    // Block builds.
    std::int32_t rebuildState_ = 0;
    // A plain pointer to an entry, not a copy; clearing the rebuild infos during a block build
    // would leave it pointing at freed memory.
    BlockRebuildInfo* blockInfo_ = nullptr;
    ILayoutBlock* buildingBlock_ = nullptr;
    // With blockFolder_ and blockChild_ this is the resume point of a block build. Step 0 creates
    // the block, so going back to 0 while buildingBlock_ is still in progress would create it
    // again.
    std::uint32_t blockStep_ = 0;
    std::uint32_t blockFolder_ = 0;
    std::uint32_t blockChild_ = 0;
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
