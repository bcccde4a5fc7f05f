/*
 * Hashes module names to 32-bit keys and looks descriptors up by them, comparing the full name
 * where a descriptor is returned.
 */
#include <Kiva/Engine/Vfx/Kax/Control/ControlModule.h>

#include <cstring>

namespace Varn::Kiva::Engine::Vfx::Kax::Control {

std::uint32_t HashControlName(const char* name) {
    std::uint32_t hash = 0;
    if (!name) return hash;
    // Bytes are read unsigned so characters above 127 do not sign-extend. "A" gives 65 and "AB"
    // gives (65 * 16777619) ^ 66 = 0x41006611.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) hash = (hash * kFnvPrime) ^ *p;
    return hash;
}

ControlModuleMap::ControlModuleMap(std::uint32_t category, std::uint32_t capacity, std::uint32_t hashMode)
    : UsIntMap(capacity, false), category_(category), hashMode_(hashMode) {}

std::uint32_t ControlModuleMap::Hash(const char* name) const {
    if (!name || !*name) return 0;
    if (hashMode_ != 1) return HashControlName(name);
    std::uint32_t hash = 0;
    // "AB" gives 65 * 71 + 66 = 4681, and modulo 1021 that is key 597.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) hash = hash * 71u + *p;
    return hash % 1021u;
}

std::int32_t ControlModuleMap::Add(const char* name, const ControlModule* module) {
    return UsIntMap::Add(Hash(name), reinterpret_cast<Value>(module));
}

void* ControlModuleMap::Find(const char* name) const { return UsIntMap::Find(Hash(name)); }

const ControlModule* ControlModuleMap::FindModule(const char* name) const {
    if (!name) return nullptr;
    Value value = 0;
    if (!Get(Hash(name), &value)) return nullptr;
    const auto* module = reinterpret_cast<const ControlModule*>(value);
    // Different names can share a key, so the stored name decides.
    return module && module->name && std::strcmp(module->name, name) == 0 ? module : nullptr;
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Control
