// A block of a layout's grid: the instances placed in one cell, each holding one reference,
// indexed by position (x, z) in a quad tree for area queries. Operations in slot order;
// LayoutBlock implements them. Layout update thread only; the guard flag only stops
// re-entry from listener callbacks.
#pragma once
#include <Kiva/Engine/Lay/Calyra/Common/DynamicArray.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayoutMemoryObject.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayoutStringList.h>
#include <Kiva/Engine/Lay/Calyra/Common/LinearQuadTree.h>
#include <Kiva/Engine/Lay/Calyra/Common/PropertyMap.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Math {
struct Aabb;
struct Vector;
}  // namespace Varn::Kiva::Engine::Math

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

class ILayoutBaseObject;
class ILayoutBlock;
class ILayoutInstanceObject;
class ILayoutManager;
class ILayoutResourceBindInfo;

// Names one block; the grid uses x and z.
struct LayoutBlockCoordinate {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t z = 0;
    // Compares y as well, so (1, 0, 2) and (1, 5, 2) are different although the grid places them
    // alike.
    bool operator==(const LayoutBlockCoordinate&) const = default;
};

class ILayoutBlockListener {
public:
    virtual ~ILayoutBlockListener() = default;
    // Called once the instance has left the block's list. The block still holds its reference
    // during the call; a listener that keeps the pointer longer must take its own.
    virtual void OnInstanceObjectRemoved(ILayoutBlock* block, ILayoutInstanceObject* instance) = 0;
};

// Picks instances in look-ups; implemented by the callers.
class ILayoutInstanceObjectPredicate {
public:
    virtual ~ILayoutInstanceObjectPredicate() = default;
    // Called in list order, and the first true ends the search.
    virtual bool Test(ILayoutInstanceObject* instance) = 0;
};

// An area query's region: its bounding box and a point test; implemented by the callers.
class ILayoutQueryRegion {
public:
    virtual ~ILayoutQueryRegion() = default;
    // Must enclose each point that Contains accepts, since instances outside the box may not be
    // tested at all. Only x and z narrow the search, so limits in y belong in Contains.
    virtual void GetBounds(Math::Aabb* out) = 0;
    virtual bool Contains(const Math::Vector& point) = 0;
};

// What callers use to fill, search and empty a block. Found or collected instances are plain
// pointers without an added reference, and the collecting calls append to the list they are given.
class ILayoutBlock {
public:
    using InstanceList = Common::TDynamicPointerArray<ILayoutInstanceObject>;
    using BaseObjectList = Common::TDynamicPointerArray<ILayoutBaseObject>;

    virtual ~ILayoutBlock() = default;
    virtual void PropagateContext(std::uintptr_t word) = 0;
    virtual const LayoutBlockCoordinate* GetPosition() = 0;
    // Only stores the value. Call it before SetLayoutManager, because a later change does not move
    // the quad tree's area.
    virtual void SetPosition(const LayoutBlockCoordinate& position) = 0;
    virtual std::uint32_t GetId() = 0;  // serial number
    // False for null, for an instance already here, when a list cannot grow, and while the block
    // is being emptied.
    virtual bool AddInstanceObject(ILayoutInstanceObject* instance) = 0;
    virtual std::uint32_t CountInstanceObjectsOfType(std::int32_t type) = 0;
    virtual std::uint32_t GetInstanceObjectCount() = 0;
    // Also true when the instance was not here.
    virtual bool RemoveInstanceObject(ILayoutInstanceObject* instance) = 0;
    virtual void RemoveAllInstanceObjects() = 0;
    virtual const ILayoutInstanceObject* FindInstanceObject(ILayoutInstanceObjectPredicate* predicate) const = 0;
    virtual ILayoutInstanceObject* FindInstanceObject(ILayoutInstanceObjectPredicate* predicate) = 0;
    // The crc must be NameCrc32 of id. The two forms without a crc work it out themselves and
    // accept a null id, giving null.
    virtual ILayoutInstanceObject* FindInstanceObjectByTypeIdCrc(std::int32_t type, const char* id,
                                                                 std::uint32_t crc) = 0;
    virtual ILayoutInstanceObject* FindInstanceObjectByIdCrc(const char* id, std::uint32_t crc) = 0;
    virtual ILayoutInstanceObject* FindInstanceObjectByTypeId(std::int32_t type, const char* id) = 0;
    virtual ILayoutInstanceObject* FindInstanceObjectById(const char* id) = 0;
    // False when an argument is null or the region's bounds fail the clip against the tree; the
    // list is unchanged then.
    virtual bool CollectInstanceObjectsInShape(ILayoutQueryRegion* region, InstanceList* list) = 0;
    virtual void CollectInstanceObjectsInBox(const Math::Aabb& box, InstanceList* list) = 0;
    // Here and in CollectInstanceObjects the list must not be null, unlike in the two area
    // queries.
    virtual void CollectInstanceObjectsOfType(std::int32_t type, InstanceList* list) = 0;
    virtual void CollectInstanceObjects(InstanceList* list) = 0;
    // With all false, an instance's base object is listed only if it has resources.
    virtual void CollectBaseObjects(BaseObjectList* list, bool all) = 0;
    // At most 100 instances a call from the cursor; true once the end is reached.
    virtual bool CollectBaseObjectsStep(BaseObjectList* list, bool all) = 0;
    // Needed before each new stepwise sweep, as reaching the end does not rewind the cursor.
    virtual void ResetCollectStep() = 0;
    virtual void AddBlockListener(ILayoutBlockListener* listener) = 0;
    virtual void RemoveBlockListener(ILayoutBlockListener* listener) = 0;
    virtual void ClearBlockListeners() = 0;
    virtual std::uint32_t GetBlockListenerCount() = 0;
    virtual ILayoutBlockListener* GetBlockListener(std::uint32_t index) = 0;
    virtual const ILayoutManager* GetLayoutManager() const = 0;
    virtual ILayoutManager* GetLayoutManager() = 0;
    // Rebuilds the quad tree for the block's position and registers the present instances again.
    // Null only clears the pointer.
    virtual void SetLayoutManager(ILayoutManager* manager) = 0;
    // The number of instances that had shapes.
    virtual std::uint32_t MergeInstanceBounds(Math::Aabb* box) = 0;
    virtual bool IsValidPropertyKey(const std::uint32_t* key) = 0;  // below 64
    virtual std::uint32_t* SetPropertyValue(const std::uint32_t& key, const std::uint32_t& value) = 0;
    virtual void RemovePropertyValue(const std::uint32_t& key) = 0;
    virtual void ClearPropertyValues() = 0;
    // Null when the key has no value. The result points into the map, so do not keep it across
    // changes to the properties.
    virtual const std::uint32_t* FindPropertyValue(const std::uint32_t& key) const = 0;
    virtual std::uint32_t* FindPropertyValue(const std::uint32_t& key) = 0;
    virtual void CollectBusyInstanceObjects(InstanceList* list) = 0;
    // Does nothing when text is null or empty.
    virtual void RefreshTypeSpec(std::uint32_t step, const char* text) = 0;
    virtual void ActivateInstanceObjects() = 0;
    // Looks up the resources of each base object through info and hands them to the layout
    // manager, if one is set. With a null info nothing is bound.
    virtual void BindResources(ILayoutResourceBindInfo* info) = 0;
    virtual void PrepareDisplay(std::uintptr_t value) = 0;  // extension point: does nothing here
    virtual void Dump(Common::ILayoutStringList* lines) = 0;
};

// Holds the state behind the interface. At any index, instances_ and entries_ speak of the same
// instance, so code that adds, removes or reorders in one must do the same in the other.
class LayoutBlock : public LayoutMemoryObject, public ILayoutBlock {
public:
    static constexpr std::uint32_t kPropertyKeyLimit = 64;
    // Limits the work of one CollectBaseObjectsStep call, so a large block can be spread over
    // several updates.
    static constexpr std::uint32_t kCollectStep = 100;

    LayoutBlock();  // takes the next serial number
    ~LayoutBlock() override;
    // A copy would release references it did not take and share tree entries with the first block,
    // so copying is ruled out.
    LayoutBlock(const LayoutBlock&) = delete;
    LayoutBlock& operator=(const LayoutBlock&) = delete;

    void PropagateContext(std::uintptr_t word) override;
    const LayoutBlockCoordinate* GetPosition() override { return &position_; }
    void SetPosition(const LayoutBlockCoordinate& position) override { position_ = position; }
    std::uint32_t GetId() override { return id_; }
    bool AddInstanceObject(ILayoutInstanceObject* instance) override;
    std::uint32_t CountInstanceObjectsOfType(std::int32_t type) override;
    std::uint32_t GetInstanceObjectCount() override { return std::uint32_t(instances_.GetCount()); }
    bool RemoveInstanceObject(ILayoutInstanceObject* instance) override;
    void RemoveAllInstanceObjects() override;
    const ILayoutInstanceObject* FindInstanceObject(ILayoutInstanceObjectPredicate* predicate) const override;
    ILayoutInstanceObject* FindInstanceObject(ILayoutInstanceObjectPredicate* predicate) override;
    ILayoutInstanceObject* FindInstanceObjectByTypeIdCrc(std::int32_t type, const char* id, std::uint32_t crc) override;
    ILayoutInstanceObject* FindInstanceObjectByIdCrc(const char* id, std::uint32_t crc) override;
    ILayoutInstanceObject* FindInstanceObjectByTypeId(std::int32_t type, const char* id) override;
    ILayoutInstanceObject* FindInstanceObjectById(const char* id) override;
    bool CollectInstanceObjectsInShape(ILayoutQueryRegion* region, InstanceList* list) override;
    void CollectInstanceObjectsInBox(const Math::Aabb& box, InstanceList* list) override;
    void CollectInstanceObjectsOfType(std::int32_t type, InstanceList* list) override;
    void CollectInstanceObjects(InstanceList* list) override;
    void CollectBaseObjects(BaseObjectList* list, bool all) override;
    bool CollectBaseObjectsStep(BaseObjectList* list, bool all) override;
    void ResetCollectStep() override { collectCursor_ = 0; }
    // There is no check for duplicates: a listener added twice is called twice for each removal,
    // and RemoveBlockListener takes out one registration at a time.
    void AddBlockListener(ILayoutBlockListener* listener) override { listeners_.PushBack(listener); }
    void RemoveBlockListener(ILayoutBlockListener* listener) override;
    void ClearBlockListeners() override { listeners_.Resize(0); }
    std::uint32_t GetBlockListenerCount() override { return std::uint32_t(listeners_.GetCount()); }
    // An index past the end gives null.
    ILayoutBlockListener* GetBlockListener(std::uint32_t index) override {
        return index < listeners_.GetCount() ? listeners_[index] : nullptr;
    }
    const ILayoutManager* GetLayoutManager() const override { return layout_; }
    ILayoutManager* GetLayoutManager() override { return layout_; }
    void SetLayoutManager(ILayoutManager* manager) override;
    std::uint32_t MergeInstanceBounds(Math::Aabb* box) override;
    // Reads through the pointer without a test, so key must not be null. Keys 0 to 63 pass.
    bool IsValidPropertyKey(const std::uint32_t* key) override { return *key < kPropertyKeyLimit; }
    std::uint32_t* SetPropertyValue(const std::uint32_t& key, const std::uint32_t& value) override {
        return properties_.Set(key, value);
    }
    void RemovePropertyValue(const std::uint32_t& key) override { properties_.Remove(key); }
    void ClearPropertyValues() override { properties_.Clear(); }
    const std::uint32_t* FindPropertyValue(const std::uint32_t& key) const override {
        // Find is called on a non-const map, so const is cast away for the look-up; the caller
        // gets a const pointer back.
        return const_cast<Common::PropertyMap&>(properties_).Find(key);
    }
    std::uint32_t* FindPropertyValue(const std::uint32_t& key) override { return properties_.Find(key); }
    void CollectBusyInstanceObjects(InstanceList* list) override;
    void RefreshTypeSpec(std::uint32_t step, const char* text) override;
    void ActivateInstanceObjects() override;
    void BindResources(ILayoutResourceBindInfo* info) override;
    void PrepareDisplay(std::uintptr_t) override {}
    void Dump(Common::ILayoutStringList* lines) override;

    // Read-only view of the index; entries are changed through the block, which keeps entries_ in
    // step.
    const Common::LinearQuadTree& GetQuadTree() const { return quadTree_; }

private:
    // Set for the length of RemoveAllInstanceObjects. Adding and removing test it first and return
    // false.
    static constexpr std::uint8_t kFlagRemovingAll = 0x1;

    LayoutBlockCoordinate position_;
    std::uint32_t id_;
    // Not owned: the block does not delete it. Null until SetLayoutManager, and BindResources
    // allows for that.
    ILayoutManager* layout_ = nullptr;
    // One reference is held per element, taken in AddInstanceObject and given back on removal. An
    // instance appears at most once.
    InstanceList instances_;
    // The quad-tree entry of each instance, at the instance's index. The instance keeps it
    // under its property key 0 too, but an instance may sit in two blocks, and the block
    // must remove its own entry, never the other block's.
    Common::TDynamicPointerArray<Common::LinearQuadTreeObject> entries_;
    // The payload of an entry is the instance pointer itself, which the area queries cast back.
    Common::LinearQuadTree quadTree_;
    // Not owned: clearing the list leaves the listeners alive, so each must remove itself before
    // it goes away.
    Common::TDynamicPointerArray<ILayoutBlockListener> listeners_;
    // Key 0 is reserved for the sound page number, which the destructor reads and deletes in the
    // sound manager. Another value under that key would be treated as a page.
    Common::PropertyMap properties_;
    // Index of the first instance that the next CollectBaseObjectsStep call will visit.
    std::uint32_t collectCursor_ = 0;
    std::uint8_t flags_ = 0;
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
