// Control-module descriptors as a context resolves effect data against them: a module's name,
// versions, the end of its parameter table and its base module; family entries name modules
// by a former name. The context's map finds a module by its name (32-bit FNV-1 hash).
#pragma once
#include <Kiva/Engine/Vfx/Common/Map.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Kax::Control {

struct ControlVersion {
    std::uint8_t bytes[4] = {};
    std::uint16_t version = 0;
    bool operator==(const ControlVersion& other) const {
        for (int i = 0; i < 4; ++i)
            if (bytes[i] != other.bytes[i]) return false;
        return version == other.version;
    }
};

struct ControlModule {
    const char* name = nullptr;
    const char* baseName = nullptr;  // null: no base module
    ControlVersion version;
    std::uint32_t parameterTableEnd = 0;  // the largest parameter-table offset
    std::int32_t index = -1;               // in the context's module array, set when installed
    const ControlModule* base = nullptr;   // resolved from baseName when installed
};

struct FamilyControlInfo {
    ControlVersion version;
    std::uint16_t flags = 0;
    const char* formerName = nullptr;
    const char* moduleName = nullptr;
    const ControlModule* resolved = nullptr;  // set when installed
};

struct ControlModuleTable {
    ControlModule* modules = nullptr;  // written: each gets its index and base
    std::uint32_t moduleCount = 0;
    const FamilyControlInfo* family = nullptr;
    std::uint32_t familyCount = 0;
};

// What effect data names: versions and a module name.
struct ControlReference {
    ControlVersion version;
    const char* name = nullptr;
};

// 32-bit FNV-1, offset basis 0, prime 16777619.
std::uint32_t HashControlName(const char* name);

// Name hash to module; values are module addresses.
class ControlModuleMap : public Common::Map::UsIntMap {
public:
    explicit ControlModuleMap(std::uint32_t capacity) : UsIntMap(capacity, false) {}
    const ControlModule* FindModule(const char* name) const;
};

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Control
