// The instances of one layout: keyed by the address of their record, in eight name buckets
// and in lists by base-object type, each holding one reference; and the layout's
// transform-override store (translation, rotation, scale entries of three floats), the
// only part that locks. Layout update thread otherwise.
#pragma once
#include <Kiva/Engine/Lay/Calyra/Common/DynamicArray.h>
#include <Kiva/Engine/Lay/Calyra/Common/LaySTLAllocator.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayoutMemoryObject.h>
#include <Kiva/Engine/Lay/Calyra/Common/PointerMap.h>

#include <cstdint>
#include <functional>
#include <map>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

class ILayoutInstanceObject;
class ILayoutInstanceObjectPredicate;

class LayoutInstanceObjectContainer : public LayoutMemoryObject {
public:
    using InstanceList = Common::TDynamicPointerArray<ILayoutInstanceObject>;
    using TypeMap = std::map<std::int32_t, InstanceList*, std::less<std::int32_t>,
                             LaySTLAllocator<std::pair<const std::int32_t, InstanceList*>>>;
    static constexpr std::uint32_t kFreeMark = 0x7F810101u;

    LayoutInstanceObjectContainer();
    ~LayoutInstanceObjectContainer() override;
    LayoutInstanceObjectContainer(const LayoutInstanceObjectContainer&) = delete;
    LayoutInstanceObjectContainer& operator=(const LayoutInstanceObjectContainer&) = delete;

    // Takes a reference; false while clearing (reported), for key 0 or a key held already.
    bool Add(TLayAddress_ key, ILayoutInstanceObject* instance);
    // Drops the instance and its reference; false while clearing or when absent.
    bool Remove(TLayAddress_ key);
    void Clear();         // every instance out, each released once
    void DropReleased();  // the instances only the container still holds
    std::size_t GetCount() const { return map_.GetUsed(); }

    ILayoutInstanceObject* FindByKey(TLayAddress_ key) const { return map_.FindValue(key); }
    ILayoutInstanceObject* Find(ILayoutInstanceObjectPredicate* predicate) const;
    ILayoutInstanceObject* FindByHashAndName(std::uint32_t hash, const char* name) const;
    ILayoutInstanceObject* FindByName(const char* name) const;
    ILayoutInstanceObject* FindByTypeAndName(std::int32_t type, const char* name) const;
    InstanceList* GetList(std::int32_t type) const;  // null when none
    void CollectAll(InstanceList* out) const;
    const TypeMap& GetTypes() const { return types_; }

    // Transform overrides, kinds 0 translation, 1 rotation, 2 scale. Allocate answers the
    // entry's index (-1 for another kind or without memory); a freed entry holds kFreeMark.
    std::int32_t AllocateOverride(std::int32_t kind);
    bool ReleaseOverride(std::int32_t kind, std::int32_t index);
    float* GetOverride(std::int32_t kind, std::int32_t index);  // null for a bad index
    void SetOverride(std::int32_t kind, std::int32_t index, const float* value);

private:
    struct OverrideEntry {
        float v[3];
    };
    struct Lock;
    using Bucket = std::multimap<std::uint32_t, ILayoutInstanceObject*, std::less<std::uint32_t>,
                                 LaySTLAllocator<std::pair<const std::uint32_t, ILayoutInstanceObject*>>>;

    void Unfile(ILayoutInstanceObject* instance);

    Lock* lock_;
    Common::TPointerMap<ILayoutInstanceObject> map_;
    Bucket buckets_[8];
    TypeMap types_;
    Common::TDynamicArray<OverrideEntry> overrides_[3];
    std::int32_t hints_[3] = {-1, -1, -1};
    bool clearing_ = false;
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
