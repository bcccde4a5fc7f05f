// The drawable pieces of an effect model: a single primitive buffer draws one vertex buffer
// with one index buffer; a multi (sprite) primitive buffer holds several four-vertex vertex
// buffers of which the current one is drawn (-1: none). The common part (bounds, declaration,
// own index, vertex count, stride) is what the vertex buffers ask for their layout. Draws go
// through the material's Apply and the render-state cache; the thread that draws effects.
#pragma once
#include <Kiva/Engine/Common/Math/Aabb.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/IVfxModelResourceObject.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::VfxResourceModel {

struct VfxVertexDeclaration;
class VfxModelResource;
class VfxMaterialResource;

class IVfxPrimitiveBuffer {
public:
    virtual ~IVfxPrimitiveBuffer() = default;
};

class VfxPrimitiveBuffer : public IVfxPrimitiveBuffer, public IVfxModelResourceObject {
public:
    using Aabb = ::Varn::Kiva::Engine::Math::Aabb;
    using Matrix44 = ::Varn::Kiva::Engine::Math::Matrix44;

    // filter: draw only with this material (null: any).
    virtual void Draw(VfxModelResource& model, const VfxMaterialResource* filter, const Matrix44& world) = 0;
    virtual bool SetCurrentSubBuffer(std::int32_t) { return false; }
    virtual std::int32_t GetCurrentSubBuffer() const { return 0; }
    virtual std::int32_t GetVertexBufferIndex(std::uint32_t k) const = 0;
    virtual bool SetVertexBufferIndex(std::int32_t value, std::uint32_t k) = 0;
    virtual std::uint32_t GetSubBufferCount() const { return 1; }
    virtual std::uint32_t QueryOne() const { return 1; }
    virtual void SetQuantisationBox(const Aabb*) {}
    // The box the positions are quantised in (its maximum's w a scale); null for none.
    virtual const Aabb* GetQuantisationBox() const { return nullptr; }
    virtual void SetVertexCount(std::uint16_t) {}
    virtual std::uint16_t GetVertexCount() const { return vertexCount; }

    Aabb bounds{};
    const VfxVertexDeclaration* declaration = nullptr;
    std::uint16_t ownIndex = 0;
    std::uint16_t vertexCount = 0;
    std::uint8_t stride = 0;
};

class VfxSinglePrimitiveBuffer final : public VfxPrimitiveBuffer {
public:
    void Draw(VfxModelResource& model, const VfxMaterialResource* filter, const Matrix44& world) override;
    std::int32_t GetVertexBufferIndex(std::uint32_t) const override { return vertexBufferIndex; }
    bool SetVertexBufferIndex(std::int32_t value, std::uint32_t) override {
        vertexBufferIndex = value;
        return true;
    }
    void SetQuantisationBox(const Aabb* box) override { quantisationBox = box; }
    const Aabb* GetQuantisationBox() const override { return quantisationBox; }
    void SetVertexCount(std::uint16_t n) override { vertexCount = n; }

    const Aabb* quantisationBox = nullptr;  // the model's
    std::int32_t vertexBufferIndex = 0;
};

class VfxMultPrimitiveBuffer final : public VfxPrimitiveBuffer {
public:
    VfxMultPrimitiveBuffer() { vertexCount = 4; }
    void Draw(VfxModelResource& model, const VfxMaterialResource* filter, const Matrix44& world) override;
    bool SetCurrentSubBuffer(std::int32_t i) override {
        current = i;
        return true;
    }
    std::int32_t GetCurrentSubBuffer() const override { return current; }
    // -1 for k past the sub-buffers.
    std::int32_t GetVertexBufferIndex(std::uint32_t k) const override {
        return k < subBufferCount && list ? list[k] : -1;
    }
    bool SetVertexBufferIndex(std::int32_t value, std::uint32_t k) override {
        if (k >= subBufferCount || !list) return false;
        list[k] = value;
        return true;
    }
    std::uint32_t GetSubBufferCount() const override { return subBufferCount; }
    std::uint16_t GetVertexCount() const override { return 4; }
    void SetSubBufferCount(std::uint32_t n) { subBufferCount = n; }

    std::int32_t current = 0;
    std::uint32_t subBufferCount = 0;
    std::int32_t* list = nullptr;  // in the model's sprite index lists
};

}  // namespace Varn::Kiva::Engine::Vfx::VfxResourceModel
