// Draw-time interfaces of the effects engine: engine shaders as bound objects, the patched
// pixel shader, render-state blocks and render textures. One stateless implementation of each
// lives in the bridge (the shader patch keeps one program-wide current shader). Render thread
// only.
#pragma once
#include <Kiva/Engine/Vfx/RenderInterface/RenderObjects.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Renderer {

using RenderInterface::EngineObject;

class IVertexShader : public Common::Object {
public:
    virtual void* GetNativeShader(EngineObject shader) = 0;
};
class IPixelShader : public Common::Object {
public:
    virtual void* GetNativeShader(EngineObject shader) = 0;
    virtual void Touch(EngineObject shader) = 0;
};

class IShaderPatch : public Common::Object {
public:
    virtual bool IsAvailable() = 0;  // true
    virtual void Reset() = 0;        // nothing
    virtual bool Begin() = 0;        // true
    virtual bool End() = 0;          // true
    virtual EngineObject GetPatch() = 0;
    virtual bool SetPatch(EngineObject pixelShader) = 0;
    // Makes the patch the engine's current pixel shader; no patch: the engine's own again.
    virtual bool Apply() = 0;
    // One register of the patch's constant table; nothing for handle 0.
    virtual bool SetConstant(std::uint32_t handle, const float* four) = 0;
    virtual bool Commit() = 0;  // true
    virtual bool Flush() = 0;   // true
};

class IRenderState : public Common::Object {
public:
    virtual std::uint32_t GetStateWord(EngineObject block) = 0;
    virtual std::uint32_t GetValueWord(EngineObject block) = 0;
};

class IRenderTexture : public Common::Object {
public:
    virtual void Release(EngineObject target) = 0;
    virtual std::uint32_t GetTexture(EngineObject target) = 0;
    virtual void GetSurfaceFlags(EngineObject target, std::uint32_t* out) = 0;
    virtual std::uint32_t GetWidth(EngineObject target) = 0;
    virtual std::uint32_t GetHeight(EngineObject target) = 0;
    virtual std::uint32_t GetProperty(EngineObject target) = 0;
    virtual std::uint32_t GetFormat(EngineObject target) = 0;
};

}  // namespace Varn::Kiva::Engine::Vfx::Renderer
