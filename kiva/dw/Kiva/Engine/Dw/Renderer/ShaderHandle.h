// The renderer's shader handles: a render-interface shader (owned), its identity (a 16-byte
// id and the capability mask and tag) and the drivers attached to it, which upload their
// constants before each draw. A handle is a LinkTag: it lives in the ring of its identical-
// shader set (ShaderFactory.h). Drawing thread only.
#pragma once
#include <Kiva/Engine/Dw/Renderer/LinkTag.h>
#include <Kiva/Engine/Dw/Renderer/RendererMemory.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Dw::RenderInterface {
class VertexShader;
class PixelShader;
}  // namespace Varn::Kiva::Engine::Dw::RenderInterface

namespace Varn::Kiva::Engine::Dw::Renderer {

template <class Handle>
class IdenticalShaderSet;

namespace shaderDriver {
// A driver attached to one shader: Attach runs once with the shader's program (resolve the
// registers there), Apply before every draw with that shader bound.
template <class RIShader>
class IShaderDriver {
public:
    virtual ~IShaderDriver() = default;
    virtual void Attach(RIShader* shader) = 0;
    virtual void Apply() = 0;
};
}  // namespace shaderDriver

// The identity two handles share when they run the same program for the same capabilities.
struct ShaderIdentity {
    std::uint32_t id[4] = {0, 0, 0, 0};
    std::uint32_t capabilityMask = 0;
    std::uint32_t capabilityTag = 0;
    bool operator==(const ShaderIdentity& o) const {
        return id[0] == o.id[0] && id[1] == o.id[1] && id[2] == o.id[2] && id[3] == o.id[3] &&
               capabilityMask == o.capabilityMask && capabilityTag == o.capabilityTag;
    }
    bool operator!=(const ShaderIdentity& o) const { return !(*this == o); }
};

template <class RIShader>
class ShaderHandle : public LinkTag {
public:
    using Driver = shaderDriver::IShaderDriver<RIShader>;

    // key: the 16-byte id or null (zero). Takes the program over. The driver table (room for
    // capacity drivers) comes from the open arena when inArena is set, else from the renderer
    // space; a table that cannot be had leaves the capacity 0.
    ShaderHandle(const std::uint32_t* key, RIShader* shader, std::uint32_t capacity, bool inArena);
    // Destroys every driver (freeing it only outside an arena), the table, the program; then
    // leaves its set, and a set left empty is destroyed with it.
    ~ShaderHandle() override;
    ShaderHandle(const ShaderHandle&) = delete;
    ShaderHandle& operator=(const ShaderHandle&) = delete;

    // Stores the driver and attaches it to the program. A driver beyond the capacity, or one
    // whose memory kind (arena or not) differs from the handle's, stops the program: the
    // loaders size the table from the program's own flags.
    void AddDriver(Driver* driver);
    // Apply of every driver in table order.
    void ApplyDrivers() const;

    RIShader* shader = nullptr;
    ShaderIdentity identity;
    std::uint8_t inArena = 0;
    Driver** drivers = nullptr;
    std::uint32_t driverCount = 0;
    std::uint32_t driverCapacity = 0;
    // The set whose ring holds this handle, or null before registration.
    IdenticalShaderSet<ShaderHandle>* set = nullptr;
};

class VertexShader : public ShaderHandle<RenderInterface::VertexShader>, public DwRendererFixedMemoryObject {
public:
    using ShaderHandle::ShaderHandle;
};

class PixelShader : public ShaderHandle<RenderInterface::PixelShader>, public DwRendererFixedMemoryObject {
public:
    struct SamplerEntry {
        std::int32_t stage = -1;  // -1: the program has no such sampler
        std::uint32_t hash = 0;
    };
    using ShaderHandle::ShaderHandle;
    ~PixelShader() override;

    // Rebuilds the sampler map: one entry per sampler name (null: no name), the stage being
    // the register of the program's constant of that name. False (the map empty) when the
    // table cannot be allocated.
    bool BindSamplers(const char* const* names, std::int32_t count);

    std::int32_t samplerCount = 0;
    SamplerEntry* samplers = nullptr;
};

// Destroys a handle made by the factory or a loader: its destructor runs, and its memory is
// freed unless it lies in an arena.
void DestroyShader(VertexShader* handle);
void DestroyShader(PixelShader* handle);

}  // namespace Varn::Kiva::Engine::Dw::Renderer
