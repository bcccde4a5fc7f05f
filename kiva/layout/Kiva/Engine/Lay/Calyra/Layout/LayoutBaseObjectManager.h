// The base-object manager of one layout: creates the layout's base objects through the
// object factory, keeps them by type number, and indexes them by record address and by id
// (eight buckets keyed by the id's CRC-32). Base objects keep their manager in their user
// word. A creation during DestroyAllBaseObjects is refused with a report. Layout update
// thread only; nothing locks.
#pragma once
#include <Kiva/Engine/Lay/Calyra/Common/DynamicArray.h>
#include <Kiva/Engine/Lay/Calyra/Common/LaySTLAllocator.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayoutMemoryObject.h>
#include <Kiva/Engine/Lay/Calyra/Common/PointerMap.h>

#include <cstdint>
#include <functional>
#include <map>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

class ILayoutBaseObject;
class ILayoutManager;

using LayoutBaseObjectArray = Common::TDynamicPointerArray<ILayoutBaseObject>;

// The record address a base object is registered under: its chunk's base plus its record
// offset; 0 without record.
TLayAddress_ GetBaseObjectAddress(ILayoutBaseObject* object);

class ILayoutBaseObjectManager {
public:
    virtual ~ILayoutBaseObjectManager() = default;
    virtual ILayoutBaseObject* CreateBaseObject(std::int32_t type) = 0;  // null when refused or failed
    virtual void DestroyBaseObject(ILayoutBaseObject* object) = 0;
    virtual void DestroyAllBaseObjects() = 0;
    virtual std::uint32_t GetBaseObjectCount() = 0;
    virtual void CollectBaseObjects(LayoutBaseObjectArray* out) = 0;  // ascending type, array order
    // Null when the type never had an array; empty once all of it was destroyed.
    virtual const LayoutBaseObjectArray* GetBaseObjectsOfType(std::int32_t type) const = 0;
    virtual LayoutBaseObjectArray* GetBaseObjectsOfType(std::int32_t type) = 0;
    // Maps address to object (adding a reference) and indexes its id; the object registered
    // there before, or null.
    virtual ILayoutBaseObject* RegisterBaseObject(TLayAddress_ address, ILayoutBaseObject* object) = 0;
    virtual void UnregisterBaseObject(TLayAddress_ address, ILayoutBaseObject* object) = 0;
    virtual void ClearRegistry() = 0;  // drops no reference
    virtual const ILayoutBaseObject* FindBaseObjectByAddress(TLayAddress_ address) const = 0;
    virtual ILayoutBaseObject* FindBaseObjectByAddress(TLayAddress_ address) = 0;
    // The first registered object with this CRC whose id equals id byte for byte.
    virtual const ILayoutBaseObject* FindBaseObjectByIdCrc(std::uint32_t crc, const char* id) const = 0;
    virtual ILayoutBaseObject* FindBaseObjectByIdCrc(std::uint32_t crc, const char* id) = 0;
    virtual const ILayoutBaseObject* FindBaseObjectById(const char* id) const = 0;
    virtual ILayoutBaseObject* FindBaseObjectById(const char* id) = 0;
    virtual const ILayoutBaseObject* FindBaseObjectOfTypeById(std::int32_t type, const char* id) const = 0;
    virtual ILayoutBaseObject* FindBaseObjectOfTypeById(std::int32_t type, const char* id) = 0;
    virtual void SetLayoutManager(ILayoutManager* manager) = 0;
    virtual const ILayoutManager* GetLayoutManager() const = 0;
    virtual ILayoutManager* GetLayoutManager() = 0;
};

class LayoutBaseObjectManager : public LayoutMemoryObject, public ILayoutBaseObjectManager {
public:
    static constexpr int kBucketCount = 8;

    LayoutBaseObjectManager() = default;
    ~LayoutBaseObjectManager() override;  // destroys every base object
    LayoutBaseObjectManager(const LayoutBaseObjectManager&) = delete;
    LayoutBaseObjectManager& operator=(const LayoutBaseObjectManager&) = delete;

    ILayoutBaseObject* CreateBaseObject(std::int32_t type) override;
    void DestroyBaseObject(ILayoutBaseObject* object) override;
    void DestroyAllBaseObjects() override;
    std::uint32_t GetBaseObjectCount() override;
    void CollectBaseObjects(LayoutBaseObjectArray* out) override;
    const LayoutBaseObjectArray* GetBaseObjectsOfType(std::int32_t type) const override {
        return Mutable()->GetBaseObjectsOfType(type);
    }
    LayoutBaseObjectArray* GetBaseObjectsOfType(std::int32_t type) override;
    ILayoutBaseObject* RegisterBaseObject(TLayAddress_ address, ILayoutBaseObject* object) override;
    void UnregisterBaseObject(TLayAddress_ address, ILayoutBaseObject* object) override;
    void ClearRegistry() override;
    const ILayoutBaseObject* FindBaseObjectByAddress(TLayAddress_ address) const override {
        return Mutable()->FindBaseObjectByAddress(address);
    }
    ILayoutBaseObject* FindBaseObjectByAddress(TLayAddress_ address) override;
    const ILayoutBaseObject* FindBaseObjectByIdCrc(std::uint32_t crc, const char* id) const override {
        return Mutable()->FindBaseObjectByIdCrc(crc, id);
    }
    ILayoutBaseObject* FindBaseObjectByIdCrc(std::uint32_t crc, const char* id) override;
    const ILayoutBaseObject* FindBaseObjectById(const char* id) const override { return Mutable()->FindBaseObjectById(id); }
    ILayoutBaseObject* FindBaseObjectById(const char* id) override;
    const ILayoutBaseObject* FindBaseObjectOfTypeById(std::int32_t type, const char* id) const override {
        return Mutable()->FindBaseObjectOfTypeById(type, id);
    }
    ILayoutBaseObject* FindBaseObjectOfTypeById(std::int32_t type, const char* id) override;
    void SetLayoutManager(ILayoutManager* manager) override { layoutManager_ = manager; }
    const ILayoutManager* GetLayoutManager() const override { return layoutManager_; }
    ILayoutManager* GetLayoutManager() override { return layoutManager_; }

private:
    // The look-ups change nothing; their const forms share the same bodies.
    LayoutBaseObjectManager* Mutable() const { return const_cast<LayoutBaseObjectManager*>(this); }
    using Bucket = std::multimap<std::uint32_t, ILayoutBaseObject*, std::less<std::uint32_t>,
                                 LaySTLAllocator<std::pair<const std::uint32_t, ILayoutBaseObject*>>>;
    using Classified = std::map<std::int32_t, LayoutBaseObjectArray*, std::less<std::int32_t>,
                                LaySTLAllocator<std::pair<const std::int32_t, LayoutBaseObjectArray*>>>;

    void EraseFromBucket(ILayoutBaseObject* object);
    bool RemoveClassified(ILayoutBaseObject* object);

    Common::TPointerMap<ILayoutBaseObject> addressMap_;
    Bucket buckets_[kBucketCount];
    ILayoutManager* layoutManager_ = nullptr;
    Classified classified_;
    bool destroyingAll_ = false;
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
