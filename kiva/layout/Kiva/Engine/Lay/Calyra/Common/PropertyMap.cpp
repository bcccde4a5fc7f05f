/*
 * Stores integers and addresses in one ordered map of pointer-sized words. Both setters go through
 * Slot, and the finders never insert; returned addresses stay usable while other keys come and go,
 * because map nodes do not move.
 */
#include <Kiva/Engine/Lay/Calyra/Common/PropertyMap.h>

namespace Varn::Kiva::Engine::Lay::Calyra::Common {

TPropertyData_& PropertyMap::Slot(const std::uint32_t& key) {
    TPropertyData_ zero{};
    zero.pointer = nullptr;  // the whole word is zero, whichever form reads it
    // An existing value is left alone; zero is used only for a new key.
    return map_.try_emplace(key, zero).first->second;
}

std::uint32_t* PropertyMap::Set(const std::uint32_t& key, const std::uint32_t& value) {
    TPropertyData_& slot = Slot(key);
    // Clears the upper half, which would otherwise keep part of an earlier address.
    slot.pointer = nullptr;
    slot.u32 = value;
    return &slot.u32;
}

void** PropertyMap::SetPointer(const std::uint32_t& key, void* value) {
    TPropertyData_& slot = Slot(key);
    slot.pointer = value;
    return &slot.pointer;
}

std::uint32_t* PropertyMap::Find(const std::uint32_t& key) {
    auto it = map_.find(key);
    return it == map_.end() ? nullptr : &it->second.u32;
}

void** PropertyMap::FindPointer(const std::uint32_t& key) {
    auto it = map_.find(key);
    return it == map_.end() ? nullptr : &it->second.pointer;
}

void PropertyMap::Remove(const std::uint32_t& key) {
    map_.erase(key);
}

void PropertyMap::Clear() {
    map_.clear();
}

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Common
