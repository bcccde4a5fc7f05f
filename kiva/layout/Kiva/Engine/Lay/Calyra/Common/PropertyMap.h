// Key to value map that instances, blocks and base objects carry for data attached at run
// time. A value is pointer-sized: integer and float users take the 32-bit forms, engine code
// that stores an address takes the pointer forms of the same map. Nodes come from the layout
// memory ("Kiva.Lay.Common.STL"); running out of it stops the program. Not locked.
#pragma once
#include <Kiva/Engine/Lay/Calyra/Common/LaySTLAllocator.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayoutMemoryObject.h>

#include <cstdint>
#include <functional>
#include <map>

namespace Varn::Kiva::Engine::Lay::Calyra::Common {

// One stored value: wide enough for an address on this build.
union TPropertyData_ {
    std::uint32_t u32;
    void* pointer;
};
static_assert(sizeof(TPropertyData_) == 8);

class PropertyMap : public LayoutMemoryObject {
public:
    // Inserts the key with 0 when absent, then stores value; the stored value's address,
    // valid until the key is removed.
    std::uint32_t* Set(const std::uint32_t& key, const std::uint32_t& value);
    void** SetPointer(const std::uint32_t& key, void* value);
    // The stored value's address; null when absent.
    std::uint32_t* Find(const std::uint32_t& key);
    void** FindPointer(const std::uint32_t& key);
    void Remove(const std::uint32_t& key);  // nothing when absent
    void Clear();
    std::size_t GetCount() const { return map_.size(); }

private:
    TPropertyData_& Slot(const std::uint32_t& key);

    std::map<std::uint32_t, TPropertyData_, std::less<std::uint32_t>,
             LaySTLAllocator<std::pair<const std::uint32_t, TPropertyData_>>>
        map_;
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Common
