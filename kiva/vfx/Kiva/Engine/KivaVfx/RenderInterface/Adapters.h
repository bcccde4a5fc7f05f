// The bridge's adapters of the effects engine's render-object interfaces over the engine's
// render interface: each holds nothing but its table, takes the engine object (a
// Dw::RenderInterface texture, surface, declaration, shader or buffer) as its first argument
// and forwards to the engine or to the device. Render thread only.
#pragma once
#include <Kiva/Engine/Vfx/RenderInterface/RenderObjects.h>

namespace Varn::Kiva::Engine::KivaVfx::RenderInterface {

namespace VRI = ::Varn::Kiva::Engine::Vfx::RenderInterface;
using VRI::EngineObject;

// One body for every texture interface.
template <class Interface>
class TextureAdapter : public Interface {
public:
    void* GetNativeTexture(EngineObject texture) override;
    void Destroy(EngineObject texture) override;
    bool IsNull(EngineObject texture) override;
    std::uint32_t GetWidth(EngineObject texture) override;
    std::uint32_t GetHeight(EngineObject texture) override;
    void GetFormat(EngineObject texture, std::uint32_t* out) override;
    void GetKind(EngineObject texture, std::uint32_t* out) override;
    std::uint32_t GetLevelCount(EngineObject texture) override;
    void GetDesc(EngineObject texture, VRI::TextureDesc* out) override;
    // The image is a GTEX header (TextureLoad.h) whose level table lies within it; levels of
    // [data, data + size) only. False for a header that is not one.
    bool LoadImage(EngineObject texture, const void* image, const void* data, std::uint32_t size) override;
    bool LoadLevel(EngineObject texture, std::uint32_t face, std::uint32_t level, std::uint32_t format,
                   const void* data) override;
};
class BaseTexture final : public TextureAdapter<VRI::IBaseTexture> {};
class Texture final : public TextureAdapter<VRI::ITexture> {};
class VolumeTexture final : public TextureAdapter<VRI::IVolumeTexture> {};
class CubeTexture final : public TextureAdapter<VRI::ICubeTexture> {};

class Surface final : public VRI::ISurface {
public:
    void* GetNativeSurface(EngineObject surface) override;
    bool IsNull(EngineObject surface) override;
    void GetDesc(EngineObject surface, VRI::SurfaceDesc* out) override;
    std::uint32_t GetWidth(EngineObject surface) override;
    std::uint32_t GetHeight(EngineObject surface) override;
    std::uint32_t GetLevels(EngineObject surface) override;
    void GetFormat(EngineObject surface, std::uint32_t* out) override;
    void GetMultisample(EngineObject surface, std::uint32_t* out) override;
    bool Request(EngineObject surface, std::uint32_t request) override;  // the engine has none: false
};

class VertexDeclaration final : public VRI::IVertexDeclaration {
public:
    void* GetNativeDeclaration(EngineObject declaration) override;
    const void* GetElements(EngineObject declaration) override;
    std::uint32_t GetElementCount(EngineObject declaration) override;
    void Destroy(EngineObject declaration) override;
    bool IsNull(EngineObject declaration) override;
};

// Pixel selects the engine pixel shader and the device's pixel constants.
template <class Interface, bool Pixel>
class ShaderAdapter : public Interface {
public:
    void Destroy(EngineObject shader) override;
    bool HasSource(EngineObject) override { return false; }
    const void* GetSource(EngineObject) override { return nullptr; }
    void GetSourceSize(EngineObject, std::uint32_t* out) override;
    void GetProfile(EngineObject, std::uint32_t* out) override;
    std::int32_t GetConstantRegister(EngineObject shader, std::uint32_t handle) override;
    void Touch(EngineObject) override {}
    std::uint32_t GetSamplerCount(EngineObject) override { return 0; }
    std::uint32_t FindConstant(EngineObject shader, const char* name) override;
    // Floats that do not fill the last register are padded with zeros, never read past.
    void SetFloats(EngineObject shader, std::uint32_t handle, const float* floats, std::uint32_t count) override;
    void SetVector(EngineObject shader, std::uint32_t handle, const float* four) override;
    void SetVectors(EngineObject shader, std::uint32_t handle, const float* data, std::uint32_t registers) override;
    void SetMatrix(EngineObject shader, std::uint32_t handle, const float* sixteen) override;
};
class VertexShader final : public ShaderAdapter<VRI::IVertexShader, false> {};
class PixelShader final : public ShaderAdapter<VRI::IPixelShader, true> {};

template <class Interface, class Desc, bool Index>
class BufferAdapter : public Interface {
public:
    void* GetNativeBuffer(EngineObject buffer) override;
    void Destroy(EngineObject buffer) override;
    bool IsLost(EngineObject) override { return false; }
    std::uint32_t GetSize(EngineObject buffer) override;
    // No-overwrite (0x1000) while the engine locks so (the Ex device) and the buffer is
    // double (lacks usage bit 0x400).
    void* Lock(EngineObject buffer, std::uint32_t offset, std::uint32_t size) override;
    void Unlock(EngineObject buffer) override;
    bool Write(EngineObject buffer, std::uint32_t offset, std::uint32_t size, const void* source) override;
    void GetDesc(EngineObject buffer, Desc* out) override;
};
class VertexBuffer final : public BufferAdapter<VRI::IVertexBuffer, VRI::VertexBufferDesc, false> {};
class IndexBuffer final : public BufferAdapter<VRI::IIndexBuffer, VRI::IndexBufferDesc, true> {
public:
    void GetFormat(EngineObject buffer, std::uint32_t* out) override;
    std::uint32_t GetBytesPerIndex(EngineObject buffer) override;
    std::uint32_t GetIndexCount(EngineObject buffer) override;
};

}  // namespace Varn::Kiva::Engine::KivaVfx::RenderInterface
