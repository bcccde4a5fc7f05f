// The drawable pieces of an effect model: the common part of its single and multi primitive
// buffers (bounds, declaration, own index, vertex count, stride), which the vertex buffers ask
// for their layout and quantisation box.
#pragma once
#include <Kiva/Engine/Common/Math/Aabb.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/IVfxModelResourceObject.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::VfxResourceModel {

struct VfxVertexDeclaration;

class IVfxPrimitiveBuffer {
public:
    virtual ~IVfxPrimitiveBuffer() = default;
};

class VfxPrimitiveBuffer : public IVfxPrimitiveBuffer, public IVfxModelResourceObject {
public:
    using Aabb = ::Varn::Kiva::Engine::Math::Aabb;

    // The box the positions are quantised in (its maximum's w a scale); null for none.
    virtual const Aabb* GetQuantisationBox() const { return nullptr; }

    Aabb bounds{};
    const VfxVertexDeclaration* declaration = nullptr;
    std::uint16_t ownIndex = 0;
    std::uint16_t vertexCount = 0;
    std::uint8_t stride = 0;
};

}  // namespace Varn::Kiva::Engine::Vfx::VfxResourceModel
