// ILayoutManager: one loaded layout, made by the world through the object factory. Its
// first operations are those of the reference resource it derives from (passed to the
// layout's binder); its own follow in slot order. The manager class joins this header with it.
// Records are named as everywhere in the library: a checked chunk and an offset in it
// (LayoutRecordRef); the instance and base-object indexes key them by their address.
#pragma once
#include <Kiva/Engine/Common/ISceneObject/IReferenceResource.h>
#include <Kiva/Engine/Lay/Calyra/Common/DynamicArray.h>
#include <Kiva/Engine/Lay/Calyra/Common/PointerMap.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayoutStringList.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBinary.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBlock.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutSetupListener.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Math {
struct Vector;
}
namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {
class ResourceNode;
}

namespace Varn::Kiva::Engine::Lay::Calyra::External::Dw::DrawEnv {
class ILayoutDrawEnvContainer;
}

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

class ILayoutBaseObject;
class ILayoutBlock;
class ILayoutInstanceObject;
class ILayoutInstanceSharedFolder;
class ILayoutSetupListener;
class ILayoutWorld;
class ILayoutEnvironmentInfoController;
using External::Dw::DrawEnv::ILayoutDrawEnvContainer;
class ILayoutQueryShape;
class ILayoutInstanceObjectPredicate;
class ILayoutResourceBindInfo;
struct ReleaseBlockAndRebindableInfo_;

using ILayoutStringList = Calyra::Common::ILayoutStringList;
using LayoutBinder = ::Varn::Kiva::Engine::Common::ISceneObject::IReferenceResource;
using LayoutResourceNode = Dw::SceneGraph::Resource::ResourceNode;
using LayoutInstanceList = Calyra::Common::TDynamicPointerArray<ILayoutInstanceObject>;
using LayoutBaseObjectList = Calyra::Common::TDynamicPointerArray<ILayoutBaseObject>;
using LayoutInstanceIterator = Calyra::Common::TIBinaryIterator<std::int32_t, ILayoutInstanceObject*>;

// The header words of a layout resource: five texts, then the first chunk and its size word.
struct LayoutHeaderInfo {
    const char* package = nullptr;
    const char* text = nullptr;
    const char* group = nullptr;
    const char* project = nullptr;
    const char* projectVersion = nullptr;
    const void* chunk = nullptr;
    std::uint32_t size = 0;
};

// Told by a layout what happens to it; slots 3 and 4 are not sent by the layout.
class ILayoutManagerListener {
public:
    virtual ~ILayoutManagerListener() = default;
    virtual void OnLayoutFinalize() = 0;
    virtual void OnBlockReleased(ILayoutBlock* block) = 0;
    virtual void OnNotification3() {}
    virtual void OnNotification4() {}
    virtual void OnSharedFolderRemoved(ILayoutInstanceSharedFolder* folder) = 0;
};

class ILayoutManager : public LayoutBinder {
public:
    // Of the reference-resource operations a layout supports all but the listener pair.
    // The world's DestroyLayout with this layout.
    virtual bool DestroySelf() = 0;
    virtual bool BuildFromChunk(const ChunkView& chunk, ILayoutSetupListener* listener) = 0;
    // Sets the layout up at once from a loaded layout resource; false when it cannot.
    virtual bool SetupFromNode(LayoutResourceNode* node, ILayoutSetupListener* listener) = 0;
    // Takes the binder (owned from now on, deleted when no node is given) and sets up.
    virtual bool SetupWithBinder(LayoutResourceNode* node, LayoutBinder* binder, ILayoutSetupListener* listener) = 0;
    virtual void Finalize() = 0;
    virtual ILayoutBaseObject* CreateBaseObject(const LayoutRecordRef& record, ILayoutSetupListener* listener) = 0;
    virtual bool RegisterBaseObject(const LayoutRecordRef& record, ILayoutBaseObject* object) = 0;
    virtual void ReleaseAllBaseObjects() = 0;
    // Base-object queries, answered by the base-object manager.
    virtual std::int32_t GetBaseObjectCount(std::int32_t type) = 0;
    virtual std::int32_t GetAllBaseObjectCount() = 0;
    virtual std::int32_t GetBaseObjects(std::int32_t type, LayoutBaseObjectList* out) = 0;
    virtual std::int32_t GetAllBaseObjects(LayoutBaseObjectList* out) = 0;
    virtual ILayoutBaseObject* FindBaseObjectByRecord(const LayoutRecordRef& record) = 0;
    virtual ILayoutBaseObject* FindBaseObjectById(const char* id) = 0;
    virtual ILayoutBaseObject* FindBaseObjectByIdAndHash(const char* id, std::uint32_t hash) = 0;
    virtual ILayoutBaseObject* FindBaseObjectByTypeAndId(std::int32_t type, const char* id) = 0;
    // Resource binding of a base object, or of the one found by its id.
    virtual bool SetupBaseObjectResources(ILayoutBaseObject* object, ILayoutResourceBindInfo* info) = 0;
    virtual bool SetupBaseObjectResourcesById(const char* id, ILayoutResourceBindInfo* info) = 0;
    virtual bool ReleaseBaseObjectResources(ILayoutBaseObject* object, LayoutResourceResults* releaseArray) = 0;
    virtual bool ReleaseBaseObjectResourcesById(const char* id, LayoutResourceResults* releaseArray) = 0;
    // The block grid.
    virtual void GetGridOrigin(Math::Vector* out) = 0;
    virtual float GetBlockSize(std::int32_t axis) = 0;
    virtual std::int32_t GetBlockCount(std::int32_t axis) = 0;
    virtual void GetBlockCoordinate(LayoutBlockCoordinate* out, const Math::Vector& position) = 0;
    virtual void BlockCoordinateToPosition(Math::Vector* out, const LayoutBlockCoordinate& coordinate) = 0;
    virtual bool PositionToBlock(const Math::Vector& position, Math::Vector* out) = 0;
    virtual bool IsGrid2D() = 0;
    virtual void SetGrid2D(bool on) = 0;
    virtual void GetBlockMinimum(const LayoutBlockCoordinate& coordinate, Math::Vector* out) = 0;
    virtual void GetBlockBounds(const LayoutBlockCoordinate& coordinate, Math::Vector* out) = 0;
    // Blocks.
    virtual ILayoutBlock* CreateBlock(const LayoutBlockCoordinate& coordinate) = 0;
    virtual bool ReleaseBlock(ILayoutBlock* block) = 0;
    virtual void ReleaseAllBlocks() = 0;
    virtual ILayoutBlock* FindBlock(const LayoutBlockCoordinate& coordinate) = 0;
    virtual const ILayoutBlock* FindBlock(const LayoutBlockCoordinate& coordinate) const = 0;
    virtual void CollectBlocksInRange(const LayoutBlockCoordinate& minimum, const LayoutBlockCoordinate& maximum,
                                      Calyra::Common::TDynamicPointerArray<ILayoutBlock>* out) = 0;
    virtual ILayoutBlock* FindBlockBySerial(std::uint32_t serial) = 0;
    virtual std::int32_t GetLoadedBlockCount() = 0;
    virtual ILayoutBlock* GetLoadedBlock(std::int32_t index) = 0;
    virtual const ILayoutBlock* GetLoadedBlock(std::int32_t index) const = 0;
    virtual bool ReleaseBlockAndCollectRebindable(
        const LayoutBlockCoordinate& coordinate,
        Calyra::Common::TDynamicArray<ReleaseBlockAndRebindableInfo_*>* out) = 0;
    // Releases the block at the coordinate and builds it again at once; false without its data.
    virtual bool RebuildBlock(const LayoutBlockCoordinate& coordinate) = 0;
    virtual bool RebuildBlockAsync(bool* success, const LayoutBlockCoordinate& coordinate) = 0;
    virtual void ResetRebuildBlockAsync() = 0;
    // Setup.
    virtual bool BuildTimeSliced() = 0;
    // One time-sliced setup step. True when finished, with *success telling how.
    virtual bool StepSetup(LayoutResourceNode* node, ILayoutSetupListener* listener, bool* success) = 0;
    // Starts a stepped setup with this binder (owned from now on).
    virtual void BeginSetup(LayoutBinder* binder) = 0;
    virtual bool HasBlockRebuildInfo(const LayoutBlockCoordinate& coordinate) = 0;
    // Every block coordinate the layout has data for.
    virtual void GetBlockCoordinates(Calyra::Common::TDynamicArray<LayoutBlockCoordinate>* out) = 0;
    virtual const void* GetBlockResource(const LayoutBlockCoordinate& coordinate) = 0;
    // Instance queries, answered by the instance container.
    virtual ILayoutInstanceObject* FindInstanceObject(ILayoutInstanceObjectPredicate* predicate) = 0;
    virtual ILayoutInstanceObject* FindInstanceObjectByTypeAndName(std::int32_t type, const char* name) = 0;
    virtual ILayoutInstanceObject* FindInstanceObjectByHashAndName(std::uint32_t hash, const char* name) = 0;
    virtual ILayoutInstanceObject* FindInstanceObjectByName(const char* name) = 0;
    virtual ILayoutInstanceObject* FindInstanceObjectByKey(TLayAddress_ key) = 0;
    virtual void QueryBlocksWithShape(ILayoutQueryShape* shape, std::uintptr_t value) = 0;
    virtual void QueryBlocksWithBounds(ILayoutQueryShape* shape, std::uintptr_t value) = 0;
    virtual const ILayoutInstanceObject* FindInstanceObjectByKey(TLayAddress_ key) const = 0;
    virtual LayoutInstanceList* GetInstanceObjectsOfType(std::int32_t type) = 0;  // null when none
    // Base-object sweeps.
    virtual std::uint32_t SumBaseObjectValue(std::int32_t which) = 0;
    virtual std::int32_t GetInstanceCount() = 0;
    virtual void CallEachBaseObject(std::uintptr_t first, std::uintptr_t second) = 0;
    virtual void CollectInstances(LayoutInstanceList* out) = 0;
    virtual const LayoutInstanceList* GetInstanceObjectsOfType(std::int32_t type) const = 0;
    virtual const ILayoutInstanceObject* FindInstanceObjectByName(const char* name) const = 0;
    // A new walker over the instances by type; the caller ends it with Release.
    virtual LayoutInstanceIterator* CreateInstanceIterator() = 0;
    // Transform overrides: kind 0 translation, 1 rotation, 2 scale; entries of three floats.
    virtual std::int32_t AllocateTransformOverride(std::int32_t kind) = 0;
    virtual bool ReleaseTransformOverride(std::int32_t kind, std::int32_t index) = 0;
    virtual float* GetTranslationOverride(std::int32_t index) = 0;
    virtual void SetTranslationOverride(std::int32_t index, const float* value) = 0;
    virtual float* GetScaleOverride(std::int32_t index) = 0;
    virtual void SetScaleOverride(std::int32_t index, const float* value) = 0;
    virtual float* GetRotationOverride(std::int32_t index) = 0;
    virtual void SetRotationOverride(std::int32_t index, const float* value) = 0;
    // Shared folders.
    virtual ILayoutInstanceSharedFolder* CreateSharedFolder() = 0;
    virtual void DestroySharedFolder(ILayoutInstanceSharedFolder* folder) = 0;
    virtual void DestroyAllSharedFolders() = 0;
    virtual std::int32_t GetSharedFolderCount() = 0;
    virtual ILayoutInstanceSharedFolder* GetSharedFolder(std::int32_t index) = 0;
    virtual const ILayoutInstanceSharedFolder* GetSharedFolder(std::int32_t index) const = 0;
    virtual ILayoutInstanceSharedFolder* FindSharedFolderByName(const char* name) = 0;
    virtual const ILayoutInstanceSharedFolder* FindSharedFolderByName(const char* name) const = 0;
    virtual ILayoutInstanceSharedFolder* GetRootSharedFolder() = 0;
    virtual const ILayoutInstanceSharedFolder* GetRootSharedFolder() const = 0;
    virtual void CollectRootFolderInstances(LayoutInstanceList* out) = 0;
    // The layout itself.
    virtual const LayoutHeaderInfo* GetHeaderInfo() = 0;
    virtual LayoutResourceNode* GetResourceNode() = 0;
    virtual std::uint32_t GetLayoutId() = 0;
    virtual ILayoutWorld* GetWorld() = 0;
    virtual void GetLayoutOffset(Math::Vector* out) = 0;
    virtual bool ContainsPosition(const Math::Vector& position) = 0;
    virtual void WorldToLocal(Math::Vector* out, const Math::Vector& position) = 0;
    virtual void LocalToWorld(Math::Vector* out, const Math::Vector& position) = 0;
    virtual void GetGridBounds(Math::Vector* out) = 0;  // two vectors: minimum, maximum
    virtual std::uint32_t GetSettingsValue() = 0;
    // Two vectors, minimum and maximum; the number of instances that had shapes.
    virtual std::int32_t GetInstanceBounds(Math::Vector* out) = 0;
    virtual std::int32_t GetSettingsCount() = 0;
    virtual std::uint32_t GetSettingsKey(std::int32_t index) = 0;
    virtual std::uint32_t GetSettingsEntryValue(std::int32_t index) = 0;
    virtual std::uint32_t FindSettingsValue(std::uint32_t key) = 0;
    virtual ILayoutDrawEnvContainer* GetDrawEnvContainer() = 0;
    virtual const ILayoutDrawEnvContainer* GetDrawEnvContainer() const = 0;
    virtual ILayoutEnvironmentInfoController* GetEnvironmentInfoController() = 0;
    virtual const ILayoutEnvironmentInfoController* GetEnvironmentInfoController() const = 0;
    // Listeners. The reference resource's listener pair stays visible beside these.
    using LayoutBinder::AddListener;
    using LayoutBinder::RemoveListener;
    virtual void AddListener(ILayoutManagerListener* listener) = 0;
    virtual bool RemoveListener(ILayoutManagerListener* listener) = 0;
    virtual void RemoveAllListeners() = 0;
    virtual std::int32_t GetListenerCount() = 0;
    virtual ILayoutManagerListener* GetListener(std::int32_t index) = 0;
    virtual LayoutBinder* GetBinder() = 0;
    virtual const LayoutBinder* GetBinder() const = 0;
    // Frame passes. Time steps are 32-bit values in 1/300000 s, passed by address.
    virtual void Update(const std::uint32_t* step) = 0;
    virtual void PostUpdate() = 0;
    virtual void RequestPostUpdate() = 0;
    virtual void RequestUpdate() = 0;
    virtual void BroadcastToInstances(std::uintptr_t value) = 0;
    virtual ILayoutInstanceObject* CreateInstanceObject(const LayoutRecordRef& record, ILayoutSetupListener* listener) = 0;
    virtual void PrepareDisplay() = 0;
    virtual void Dump(ILayoutStringList* lines) = 0;
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
