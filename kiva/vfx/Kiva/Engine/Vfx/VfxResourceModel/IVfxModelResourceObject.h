// The base of every object of the effect resource model (shaders, materials, textures,
// buffers, models). Each records the effects memory category current at its construction
// (the category of the block it was made in) and makes its later allocations there.
#pragma once
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Common/Object.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::VfxResourceModel {

class IVfxModelResourceObject : public Common::Object {
public:
    IVfxModelResourceObject() : category_(Common::Memory::GetLastMallocCategory()) {}
    explicit IVfxModelResourceObject(std::uint8_t category) : category_(category) {}
    std::uint8_t GetCategory() const { return category_; }

protected:
    std::uint8_t category_;
};

}  // namespace Varn::Kiva::Engine::Vfx::VfxResourceModel
