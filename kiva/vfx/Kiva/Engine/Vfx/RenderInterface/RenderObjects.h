// The interfaces through which the effects engine works on the engine's device-side render
// objects (textures, surfaces, vertex declarations, shaders, vertex and index buffers). The
// effects engine holds each engine object as an opaque EngineObject and never looks into it;
// every operation takes the object as its first argument. One stateless implementation of
// each lives in the bridge. Render thread only.
#pragma once
#include <Kiva/Engine/Vfx/Common/Object.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::RenderInterface {

using EngineObject = void*;

// {kind, usage, pool, width, height, depth, level count, format, last word}.
struct TextureDesc {
    std::uint32_t kind, usage, pool, width, height, depth, levels, format, last;
};
// {usage, pool, width, height, levels, format, multisample}.
struct SurfaceDesc {
    std::uint32_t words[7];
};
struct VertexBufferDesc {
    std::uint32_t usage, second, size;
};
struct IndexBufferDesc {
    std::uint32_t usage, second, size, format;
};

// ---- Textures ----
namespace D3D9 {
class ID3D9Texture : public Common::Object {
public:
    virtual void* GetNativeTexture(EngineObject texture) = 0;  // null for none
};
}  // namespace D3D9
namespace Detail {
class ITextureDetail : public D3D9::ID3D9Texture {
public:
    virtual void Destroy(EngineObject texture) = 0;  // null ignored
    virtual bool IsNull(EngineObject texture) = 0;   // no native texture
    virtual std::uint32_t GetWidth(EngineObject texture) = 0;
    virtual std::uint32_t GetHeight(EngineObject texture) = 0;
    virtual void GetFormat(EngineObject texture, std::uint32_t* out) = 0;
    virtual void GetKind(EngineObject texture, std::uint32_t* out) = 0;
    virtual std::uint32_t GetLevelCount(EngineObject texture) = 0;
    virtual void GetDesc(EngineObject texture, TextureDesc* out) = 0;
    // Every face and level from an image header with big-endian level offsets into
    // [data, data + size); levels outside it are skipped. False when the image is refused.
    virtual bool LoadImage(EngineObject texture, const void* image, const void* data, std::uint32_t size) = 0;
    virtual bool LoadLevel(EngineObject texture, std::uint32_t face, std::uint32_t level, std::uint32_t format,
                           const void* data) = 0;
};
}  // namespace Detail
class IBaseTexture : public Detail::ITextureDetail {};
class ITexture : public IBaseTexture {};
class IVolumeTexture : public IBaseTexture {};
class ICubeTexture : public IBaseTexture {};

// ---- Surfaces ----
namespace D3D9 {
class ID3D9Surface : public Common::Object {
public:
    virtual void* GetNativeSurface(EngineObject surface) = 0;
};
}  // namespace D3D9
namespace Detail {
class ISurfaceDetail : public D3D9::ID3D9Surface {
public:
    virtual bool IsNull(EngineObject surface) = 0;
    virtual void GetDesc(EngineObject surface, SurfaceDesc* out) = 0;
    virtual std::uint32_t GetWidth(EngineObject surface) = 0;       // description word 3
    virtual std::uint32_t GetHeight(EngineObject surface) = 0;      // word 4
    virtual std::uint32_t GetLevels(EngineObject surface) = 0;      // word 5
    virtual void GetFormat(EngineObject surface, std::uint32_t* out) = 0;       // word 6
    virtual void GetMultisample(EngineObject surface, std::uint32_t* out) = 0;  // word 7
    // A request the engine surface may answer; false when it has none.
    virtual bool Request(EngineObject surface, std::uint32_t request) = 0;
};
}  // namespace Detail
class ISurface : public Detail::ISurfaceDetail {};

// ---- Vertex declarations ----
namespace D3D9 {
class ID3D9VertexDeclaration : public Common::Object {
public:
    virtual void* GetNativeDeclaration(EngineObject declaration) = 0;
};
}  // namespace D3D9
namespace Detail {
class IVertexDeclaraionDetail : public D3D9::ID3D9VertexDeclaration {
public:
    virtual const void* GetElements(EngineObject declaration) = 0;
    virtual std::uint32_t GetElementCount(EngineObject declaration) = 0;
    virtual void Destroy(EngineObject declaration) = 0;
    virtual bool IsNull(EngineObject declaration) = 0;
};
}  // namespace Detail
class IVertexDeclaration : public Detail::IVertexDeclaraionDetail {};

// ---- Shaders ----
// Constant handles are 1-based entries of the shader's constant table; 0 is a constant the
// shader lacks, and every setter ignores it.
namespace D3D9 {
class ID3D9HlslShader : public Common::Object {};
}  // namespace D3D9
namespace Detail {
template <class Base>
class IShaderDetail : public Base {
public:
    virtual void Destroy(EngineObject shader) = 0;
    // Folded for the engine's shaders: false, null, 0, 0, nothing.
    virtual bool HasSource(EngineObject shader) = 0;
    virtual const void* GetSource(EngineObject shader) = 0;
    virtual void GetSourceSize(EngineObject shader, std::uint32_t* out) = 0;
    virtual void GetProfile(EngineObject shader, std::uint32_t* out) = 0;
    // -1 for handle 0 or a handle past the table.
    virtual std::int32_t GetConstantRegister(EngineObject shader, std::uint32_t handle) = 0;
    virtual void Touch(EngineObject shader) = 0;
    virtual std::uint32_t GetSamplerCount(EngineObject shader) = 0;
    virtual std::uint32_t FindConstant(EngineObject shader, const char* name) = 0;  // 0 when absent
    // (count + 3) / 4 registers.
    virtual void SetFloats(EngineObject shader, std::uint32_t handle, const float* floats, std::uint32_t count) = 0;
    virtual void SetVector(EngineObject shader, std::uint32_t handle, const float* four) = 0;
    virtual void SetVectors(EngineObject shader, std::uint32_t handle, const float* data,
                            std::uint32_t registers) = 0;
    virtual void SetMatrix(EngineObject shader, std::uint32_t handle, const float* sixteen) = 0;
};
}  // namespace Detail
class IVertexShader : public Detail::IShaderDetail<D3D9::ID3D9HlslShader> {};
class IPixelShader : public Detail::IShaderDetail<D3D9::ID3D9HlslShader> {};

// ---- Buffers ----
namespace D3D9 {
template <class Desc>
class ID3D9Buffer : public Common::Object {
public:
    virtual void* GetNativeBuffer(EngineObject buffer) = 0;  // this frame's device buffer
};
}  // namespace D3D9
namespace Detail {
template <class Base, class Desc>
class IBufferDetail : public Base {
public:
    virtual void Destroy(EngineObject buffer) = 0;
    virtual bool IsLost(EngineObject buffer) = 0;  // always false
    virtual std::uint32_t GetSize(EngineObject buffer) = 0;
    // size 0: to the end. Null when the lock fails or the range lies past the end.
    virtual void* Lock(EngineObject buffer, std::uint32_t offset, std::uint32_t size) = 0;
    virtual void Unlock(EngineObject buffer) = 0;
    virtual bool Write(EngineObject buffer, std::uint32_t offset, std::uint32_t size, const void* source) = 0;
    virtual void GetDesc(EngineObject buffer, Desc* out) = 0;
};
}  // namespace Detail
class IVertexBuffer : public Detail::IBufferDetail<D3D9::ID3D9Buffer<VertexBufferDesc>, VertexBufferDesc> {};
class IIndexBuffer : public Detail::IBufferDetail<D3D9::ID3D9Buffer<IndexBufferDesc>, IndexBufferDesc> {
public:
    virtual void GetFormat(EngineObject buffer, std::uint32_t* out) = 0;  // 0 16-bit, 1 32-bit
    virtual std::uint32_t GetBytesPerIndex(EngineObject buffer) = 0;      // 2, 4, or 0
    virtual std::uint32_t GetIndexCount(EngineObject buffer) = 0;
};

}  // namespace Varn::Kiva::Engine::Vfx::RenderInterface
