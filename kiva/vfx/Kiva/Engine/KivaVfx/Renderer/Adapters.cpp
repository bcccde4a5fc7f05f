/*
 * Turns opaque engine objects into native shaders and keeps one pixel shader as the current patch.
 * SetPatch stores the pointer, Apply binds it, and SetConstant writes to whichever patch is stored
 * at that moment, so a patch must be set before its constants. The render-state and render-texture
 * queries all end in Absent, which yields 0.
 */
#include <Kiva/Engine/KivaVfx/Renderer/Adapters.h>

#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

namespace Varn::Kiva::Engine::KivaVfx::Renderer {
namespace {

namespace Dw = ::Varn::Kiva::Engine::Dw::RenderInterface;

// Returned by reference, so SetPatch assigns through the same call the others read. The pointer is
// borrowed: replacing it frees nothing, and the shader must outlive its time as the patch.
Dw::PixelShader*& CurrentPatch() {
    static Dw::PixelShader* patch = nullptr;
    return patch;
}

// One flag serves all callers, so only the first call prints, whichever kind of object it names.
std::uint32_t Absent(const char* what) {
    static bool said = false;
    if (!said) Vfx::Common::Io::Printer::GetInstance()->Print(2, "[Renderer] %s: absent", what);
    said = true;
    return 0;
}

}  // namespace

// The cast is unchecked: the caller must pass the matching shader kind, or null.
void* VertexShader::GetNativeShader(EngineObject s) { return s ? static_cast<Dw::VertexShader*>(s)->shader : nullptr; }
void* PixelShader::GetNativeShader(EngineObject s) { return s ? static_cast<Dw::PixelShader*>(s)->shader : nullptr; }

EngineObject ShaderPatch::GetPatch() { return CurrentPatch(); }
bool ShaderPatch::SetPatch(EngineObject pixelShader) {
    CurrentPatch() = static_cast<Dw::PixelShader*>(pixelShader);
    return true;
}
bool ShaderPatch::Apply() {
    // Null goes back to the engine's own pixel shader.
    Dw::renderSetPixelShader(CurrentPatch());
    return true;
}
bool ShaderPatch::SetConstant(std::uint32_t handle, const float* four) {
    // Without a patch or values nothing is written, yet the call still reports true.
    if (CurrentPatch() && four) Dw::setShaderConstantByHandle(CurrentPatch(), handle, four);
    return true;
}

std::uint32_t RenderState::GetStateWord(EngineObject) { return Absent("engine render-state blocks"); }
std::uint32_t RenderState::GetValueWord(EngineObject) { return Absent("engine render-state blocks"); }
void RenderTexture::Release(EngineObject) { Absent("engine render textures"); }
std::uint32_t RenderTexture::GetTexture(EngineObject) { return Absent("engine render textures"); }
void RenderTexture::GetSurfaceFlags(EngineObject, std::uint32_t* out) { *out = Absent("engine render textures"); }
std::uint32_t RenderTexture::GetWidth(EngineObject) { return Absent("engine render textures"); }
std::uint32_t RenderTexture::GetHeight(EngineObject) { return Absent("engine render textures"); }
std::uint32_t RenderTexture::GetProperty(EngineObject) { return Absent("engine render textures"); }
std::uint32_t RenderTexture::GetFormat(EngineObject) { return Absent("engine render textures"); }

}  // namespace Varn::Kiva::Engine::KivaVfx::Renderer
