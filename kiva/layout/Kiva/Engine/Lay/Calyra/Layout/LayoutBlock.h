// A block of a layout's grid: the instances placed in one cell, each holding one reference,
// indexed by position for area queries. Operations in slot order; the block class joins
// this header with them (the coordinate is shared by every caller). Until then the object
// factory can make one only through a core that provides it. Layout update thread only.
#pragma once
#include <Kiva/Engine/Lay/Calyra/Common/DynamicArray.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayoutStringList.h>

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
    bool operator==(const LayoutBlockCoordinate&) const = default;
};

class ILayoutBlockListener {
public:
    virtual ~ILayoutBlockListener() = default;
    virtual void OnInstanceObjectRemoved(ILayoutBlock* block, ILayoutInstanceObject* instance) = 0;
};

// Picks instances in look-ups; implemented by the callers.
class ILayoutInstanceObjectPredicate {
public:
    virtual ~ILayoutInstanceObjectPredicate() = default;
    virtual bool Test(ILayoutInstanceObject* instance) = 0;
};

// An area query's region: its bounding box and a point test; implemented by the callers.
class ILayoutQueryRegion {
public:
    virtual ~ILayoutQueryRegion() = default;
    virtual void GetBounds(Math::Aabb* out) = 0;
    virtual bool Contains(const Math::Vector& point) = 0;
};

class ILayoutBlock {
public:
    using InstanceList = Common::TDynamicPointerArray<ILayoutInstanceObject>;
    using BaseObjectList = Common::TDynamicPointerArray<ILayoutBaseObject>;

    virtual ~ILayoutBlock() = default;
    virtual void PropagateContext(std::uintptr_t word) = 0;
    virtual const LayoutBlockCoordinate* GetPosition() = 0;
    virtual void SetPosition(const LayoutBlockCoordinate& position) = 0;
    virtual std::uint32_t GetId() = 0;  // serial number
    virtual bool AddInstanceObject(ILayoutInstanceObject* instance) = 0;
    virtual std::uint32_t CountInstanceObjectsOfType(std::int32_t type) = 0;
    virtual std::uint32_t GetInstanceObjectCount() = 0;
    virtual bool RemoveInstanceObject(ILayoutInstanceObject* instance) = 0;
    virtual void RemoveAllInstanceObjects() = 0;
    virtual const ILayoutInstanceObject* FindInstanceObject(ILayoutInstanceObjectPredicate* predicate) const = 0;
    virtual ILayoutInstanceObject* FindInstanceObject(ILayoutInstanceObjectPredicate* predicate) = 0;
    virtual ILayoutInstanceObject* FindInstanceObjectByTypeIdCrc(std::int32_t type, const char* id,
                                                                 std::uint32_t crc) = 0;
    virtual ILayoutInstanceObject* FindInstanceObjectByIdCrc(const char* id, std::uint32_t crc) = 0;
    virtual ILayoutInstanceObject* FindInstanceObjectByTypeId(std::int32_t type, const char* id) = 0;
    virtual ILayoutInstanceObject* FindInstanceObjectById(const char* id) = 0;
    virtual bool CollectInstanceObjectsInShape(ILayoutQueryRegion* region, InstanceList* list) = 0;
    virtual void CollectInstanceObjectsInBox(const Math::Aabb& box, InstanceList* list) = 0;
    virtual void CollectInstanceObjectsOfType(std::int32_t type, InstanceList* list) = 0;
    virtual void CollectInstanceObjects(InstanceList* list) = 0;
    virtual void CollectBaseObjects(BaseObjectList* list, bool all) = 0;
    // At most 100 instances a call from the cursor; true once the end is reached.
    virtual bool CollectBaseObjectsStep(BaseObjectList* list, bool all) = 0;
    virtual void ResetCollectStep() = 0;
    virtual void AddBlockListener(ILayoutBlockListener* listener) = 0;
    virtual void RemoveBlockListener(ILayoutBlockListener* listener) = 0;
    virtual void ClearBlockListeners() = 0;
    virtual std::uint32_t GetBlockListenerCount() = 0;
    virtual ILayoutBlockListener* GetBlockListener(std::uint32_t index) = 0;
    virtual const ILayoutManager* GetLayoutManager() const = 0;
    virtual ILayoutManager* GetLayoutManager() = 0;
    virtual void SetLayoutManager(ILayoutManager* manager) = 0;
    // The number of instances that had shapes.
    virtual std::uint32_t MergeInstanceBounds(Math::Aabb* box) = 0;
    virtual bool IsValidPropertyKey(const std::uint32_t* key) = 0;  // below 64
    virtual std::uint32_t* SetPropertyValue(const std::uint32_t& key, const std::uint32_t& value) = 0;
    virtual void RemovePropertyValue(const std::uint32_t& key) = 0;
    virtual void ClearPropertyValues() = 0;
    virtual const std::uint32_t* FindPropertyValue(const std::uint32_t& key) const = 0;
    virtual std::uint32_t* FindPropertyValue(const std::uint32_t& key) = 0;
    virtual void CollectBusyInstanceObjects(InstanceList* list) = 0;
    virtual void RefreshTypeSpec(std::uint32_t step, const char* text) = 0;
    virtual void ActivateInstanceObjects() = 0;
    virtual void BindResources(ILayoutResourceBindInfo* info) = 0;
    virtual void PrepareDisplay(std::uintptr_t value) = 0;  // extension point: does nothing here
    virtual void Dump(Common::ILayoutStringList* lines) = 0;
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
