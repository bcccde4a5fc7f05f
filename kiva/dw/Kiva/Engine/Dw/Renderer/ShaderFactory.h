// The renderer's registry of shader handles: two hash tables (vertex and pixel) of 1,024
// buckets that group handles of equal identity into identical-shader sets, so materials that
// use the same program share one. A set's representative, the member that registration
// compares against and that drawing uses, is its most recently registered member (the front
// of its ring). A set lives while it has members: the last member's destruction destroys
// it, so no set is ever compared while its ring is empty. The factory is the base of the
// draw manager, published through a global pointer. Drawing or loading thread, one at a time.
#pragma once
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <Kiva/Engine/Dw/Renderer/LinkTag.h>
#include <Kiva/Engine/Dw/Renderer/RendererMemory.h>
#include <Kiva/Engine/Dw/Renderer/ShaderHandle.h>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Dw::Renderer {

// Its own link sits in a bucket ring; `members` heads the ring of identical handles.
template <class Handle>
class IdenticalShaderSet : public LinkTag, public DwRendererMemoryObject {
public:
    IdenticalShaderSet() = default;
    // Leaves the members' ring and the bucket ring; the members stay alive (unset).
    ~IdenticalShaderSet() override;
    void* GetObject() override { return this; }

    // The most recently registered member; null when the ring is empty.
    Handle* Front() const { return members.IsAlone() ? nullptr : static_cast<Handle*>(members.next); }
    std::uint32_t Count() const;

    LinkTag members;
};

template <class Handle>
class ShaderManager : public DwRendererMemoryObject {
public:
    static constexpr std::uint32_t kBucketCount = 1024;
    static std::uint32_t BucketOf(const ShaderIdentity& identity) { return identity.id[0] & (kBucketCount - 1); }

    ShaderManager() = default;
    ~ShaderManager() override = default;  // the heads leave their rings; sets and handles stay
    ShaderManager(const ShaderManager&) = delete;
    ShaderManager& operator=(const ShaderManager&) = delete;

    // Puts the handle at the front of the set whose representative has its identity, or of
    // a new set appended to the bucket. Null (the handle left unregistered) when a new set
    // cannot be allocated, or for a null handle. A handle already in a set leaves it first.
    IdenticalShaderSet<Handle>* Register(Handle* handle);
    const LinkTag& Bucket(std::uint32_t index) const { return buckets[index]; }

private:
    LinkTag buckets[kBucketCount];
};

// The shader programs of one material, made by the shader drivers; owned by its material.
class MaterialShaderSet : public DwRendererFixedMemoryObject {
public:
    ~MaterialShaderSet() override = default;
};

// What a material asks its shader set for: its parameter block, its data's top-level chunks
// (the root chunk's address and size), the data's handle and format version.
struct MaterialShaderSetRequest {
    const std::uint8_t* parameters = nullptr;
    std::uint32_t parameterSize = 0;
    const std::uint8_t* root = nullptr;
    std::uint32_t rootSize = 0;
    ::Varn::Kiva::Engine::Memory::Alternative::IHandle* data = nullptr;
    std::uint32_t version = 0;
};

// Makes material shader sets: the shader drivers install one (tests install their own).
class IMaterialShaderSetMaker {
public:
    virtual ~IMaterialShaderSetMaker() = default;
    virtual MaterialShaderSet* Make(const MaterialShaderSetRequest& request) = 0;
};

class ShaderFactory : public DwRendererMemoryObject {
public:
    using VertexShaderSet = IdenticalShaderSet<ShaderHandle<RenderInterface::VertexShader>>;
    using PixelShaderSet = IdenticalShaderSet<ShaderHandle<RenderInterface::PixelShader>>;

    ShaderFactory();
    ~ShaderFactory() override;
    ShaderFactory(const ShaderFactory&) = delete;
    ShaderFactory& operator=(const ShaderFactory&) = delete;

    // Take the program over (the holder is emptied) and wrap it in a heap handle with a zero
    // identity and room for one driver. Null (the holder keeps the program) when the handle
    // cannot be allocated or the holder is empty.
    VertexShader* CreateVertexShader(RenderInterface::OwnedPtr<RenderInterface::VertexShader>& program);
    PixelShader* CreatePixelShader(RenderInterface::OwnedPtr<RenderInterface::PixelShader>& program);

    // The installed maker's set for a material; null while no maker is installed (this build
    // has no shader drivers) or when it makes none.
    MaterialShaderSet* CreateShaderSet(const MaterialShaderSetRequest& request);
    // Null removes the maker; the caller keeps ownership.
    void SetShaderSetMaker(IMaterialShaderSetMaker* maker) { shaderSetMaker_ = maker; }

    ShaderManager<ShaderHandle<RenderInterface::VertexShader>> vertexShaders;
    ShaderManager<ShaderHandle<RenderInterface::PixelShader>> pixelShaders;

private:
    IMaterialShaderSetMaker* shaderSetMaker_ = nullptr;
};

// The published factory, or null.
ShaderFactory* GetShaderFactory();

}  // namespace Varn::Kiva::Engine::Dw::Renderer
