// The bridge's draw-time adapters: engine shaders as bound objects, the shader patch (one
// program-wide current patched pixel shader, an engine pixel shader) and the render-state and
// render-texture adapters, which answer absent: the engine has neither kind of object. Render
// thread only.
#pragma once
#include <Kiva/Engine/Vfx/Renderer/RendererObjects.h>

namespace Varn::Kiva::Engine::KivaVfx::Renderer {

namespace VR = ::Varn::Kiva::Engine::Vfx::Renderer;
using VR::EngineObject;

class VertexShader final : public VR::IVertexShader {
public:
    void* GetNativeShader(EngineObject shader) override;
};
class PixelShader final : public VR::IPixelShader {
public:
    void* GetNativeShader(EngineObject shader) override;
    void Touch(EngineObject) override {}
};

class ShaderPatch final : public VR::IShaderPatch {
public:
    bool IsAvailable() override { return true; }
    void Reset() override {}
    bool Begin() override { return true; }
    bool End() override { return true; }
    EngineObject GetPatch() override;
    bool SetPatch(EngineObject pixelShader) override;
    bool Apply() override;
    bool SetConstant(std::uint32_t handle, const float* four) override;
    bool Commit() override { return true; }
    bool Flush() override { return true; }
};

// 0 for every field, said once.
class RenderState final : public VR::IRenderState {
public:
    std::uint32_t GetStateWord(EngineObject block) override;
    std::uint32_t GetValueWord(EngineObject block) override;
};
class RenderTexture final : public VR::IRenderTexture {
public:
    void Release(EngineObject target) override;
    std::uint32_t GetTexture(EngineObject target) override;
    void GetSurfaceFlags(EngineObject target, std::uint32_t* out) override;
    std::uint32_t GetWidth(EngineObject target) override;
    std::uint32_t GetHeight(EngineObject target) override;
    std::uint32_t GetProperty(EngineObject target) override;
    std::uint32_t GetFormat(EngineObject target) override;
};

}  // namespace Varn::Kiva::Engine::KivaVfx::Renderer
