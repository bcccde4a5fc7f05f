#include <Kiva/Engine/Vfx/Kax/Control/ControlModule.h>

#include <cstring>

namespace Varn::Kiva::Engine::Vfx::Kax::Control {

std::uint32_t HashControlName(const char* name) {
    std::uint32_t hash = 0;
    if (!name) return hash;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) hash = (hash * 16777619u) ^ *p;
    return hash;
}

const ControlModule* ControlModuleMap::FindModule(const char* name) const {
    if (!name) return nullptr;
    Value value = 0;
    if (!Get(HashControlName(name), &value)) return nullptr;
    const auto* module = reinterpret_cast<const ControlModule*>(value);
    return module && module->name && std::strcmp(module->name, name) == 0 ? module : nullptr;
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Control
