// Maps keyed for resources. ResourceMap: {16-byte resource name, 32-bit id} -> resource
// pointer; ResourceIdMap: 16-byte resource id -> resource pointer. Keys sort with every 32-bit
// word read big-endian (byte-swapped), words 0-1 as one unsigned 64-bit number with word 1
// high, then words 2-3 with word 3 high, then (ResourceMap) the id word. Storage as BaseMap.
#pragma once
#include <Kiva/Engine/Vfx/Common/Map.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Common::Map {

inline constexpr std::uint32_t kResourceNameSize = 16;

class ResourceMap : public BaseMap {
public:
    using Value = void*;
    // Name, id and a zero word that keeps the pointer values 8-byte aligned (not compared).
    static constexpr std::uint32_t kKeySize = kResourceNameSize + 8;

    ResourceMap(std::uint32_t capacity, bool inPlace);

    // kAdded, kFull (nothing stored) or kKeyPresent (the held value kept).
    std::int32_t Insert(const void* name, std::uint32_t id, Value value);
    bool Remove(const void* name, std::uint32_t id);
    Value* Find(const void* name, std::uint32_t id) const;  // the stored value, or null
    bool Get(const void* name, std::uint32_t id, Value* out) const;
    void* FindByValue(Value value) const;  // the entry holding value, or null

    std::int32_t Compare(const void* key, const void* entryKey) const override;
};

class ResourceIdMap : public BaseMap {
public:
    using Value = void*;

    ResourceIdMap(std::uint32_t capacity, bool inPlace);

    std::int32_t Insert(const void* id, Value value);  // as ResourceMap::Insert
    bool Remove(const void* id);
    Value* Find(const void* id) const;

    std::int32_t Compare(const void* key, const void* entryKey) const override;
};

}  // namespace Varn::Kiva::Engine::Vfx::Common::Map
