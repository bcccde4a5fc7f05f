/*
 * Runs a filter pass as one full-screen draw in a fixed order. Begin sets the shared device state
 * and opens the scene, BindSampler and Upload supply the inputs, and DrawFullScreenTriangle draws
 * and closes the scene. Names become 1-based handles into a shader's constant table, with 0 for
 * absent, so Upload and SamplerRegister subtract one to reach the entry. Nothing is kept here
 * between calls; the state lives on the device.
 */
#include <Kiva/Engine/Dw/Renderer/ScreenFilterPass.h>

#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>
#include <plat/gpu/Gpu.h>

#include <cmath>

namespace Varn::Kiva::Engine::Dw::Renderer::FilterPass {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;

void Begin(RI::Texture* destination) {
    RI::SetAlphaBlendEnable(false);
    RI::SetDepthEnable(false);
    RI::SetAlphaTestEnable(false);
    RI::setStencilEnable(false);
    RI::SetColorWriteMask(0xF);
    RI::setZWriteEnable(false);
    RI::SetCullMode(0);
    RI::SetColorTarget(0, destination ? destination->levelSurface : nullptr);
    // Targets 1 to 3 are cleared too, since one left bound by an earlier draw would stay attached
    // to this pass.
    for (std::uint32_t i = 1; i < 4; ++i) RI::SetColorTarget(i, nullptr);
    RI::SetDepthTarget(nullptr);
    RI::BeginScene();
}

// The corners are (-1, 1), (-1, -3) and (3, 1) before the shift, and u and v run to 2 so that they
// reach 1 at the target's far edges. A pixel is 2 / w wide in clip space, so dx moves the triangle
// left by half a pixel and dy moves it up by half; for w = 4, dx is 0.25.
void FullScreenTriangle(float w, float h, float out[15]) {
    const float dx = 1.0f / w, dy = 1.0f / h;
    const float v[15] = {-1.0f - dx, 1.0f + dy,  0.0f, 0.0f, 0.0f,  //
                         -1.0f - dx, dy - 3.0f,  0.0f, 0.0f, 2.0f,  //
                         3.0f - dx,  1.0f + dy,  0.0f, 2.0f, 0.0f};
    for (int i = 0; i < 15; ++i) out[i] = v[i];
}

void DrawFullScreenTriangle(const RI::Texture* destination) {
    // A null destination or a zero size counts as 1, which keeps the divisions in
    // FullScreenTriangle finite.
    const float w = destination && destination->width ? float(destination->width) : 1.0f;
    const float h = destination && destination->height ? float(destination->height) : 1.0f;
    float vertices[15];
    FullScreenTriangle(w, h, vertices);
    RI::DrawPrimitiveUP(RI::kPrimitiveTriangles, 3, RI::kVertexPosition | RI::VertexTexCoords(1), 20, vertices);
    RI::EndScene();
}

void DrawFullScreenTriangleFar(float w, float h) {
    float vertices[15];
    FullScreenTriangle(w > 0.0f ? w : 1.0f, h > 0.0f ? h : 1.0f, vertices);
    // With five floats (20 bytes) per vertex, z sits at indices 2, 7 and 12.
    for (int i = 0; i < 3; ++i) vertices[i * 5 + 2] = 1.0f;
    RI::DrawPrimitiveUP(RI::kPrimitiveTriangles, 3, RI::kVertexPosition | RI::VertexTexCoords(1), 20, vertices);
}

float RefinedReciprocal(float x) {
    const float r = 1.0f / x;
    // For x = 0 the step would multiply 0 by infinity and turn the result into NaN.
    return std::isfinite(r) && r != 0.0f ? r + r * (1.0f - x * r) : r;
}

void BindSampler(std::int32_t stage, RI::Texture* texture, std::uint32_t addressU, std::uint32_t addressV,
                 std::uint32_t addressW, std::uint32_t mag, std::uint32_t min, std::uint32_t mip) {
    // SamplerRegister returns -1 for a missing sampler, so its result can be passed here
    // unchecked.
    if (stage < 0) return;
    const auto s = std::uint32_t(stage);
    RI::renderSetTexture(s, texture);
    RI::setSamplerLimits(s, 0, 0, 1);
    RI::setSamplerAddress(s, addressU, addressV, addressW, 0);
    RI::setSamplerFilter(s, mag, min, mip, 0);
}

std::uint32_t Handle(const RI::PixelShader* shader, const char* name) {
    return shader ? RI::FnvNameIndex::find(shader->constants, name) : 0;
}

std::uint32_t Handle(const RI::VertexShader* shader, const char* name) {
    return shader ? RI::FnvNameIndex::find(shader->constants, name) : 0;
}

std::int32_t SamplerRegister(const RI::PixelShader* shader, const char* name) {
    const std::uint32_t handle = Handle(shader, name);
    // A non-zero handle implies a non-null shader, so the dereference needs no test of its own.
    return handle ? std::int32_t(shader->constants.entries[handle - 1].registerIndex) : -1;
}

std::uint32_t Handle(const RI::PixelShader* shader, std::uint32_t nameHash) {
    return shader ? RI::FnvNameIndex::find(shader->constants, nameHash) : 0;
}

std::uint32_t Handle(const RI::VertexShader* shader, std::uint32_t nameHash) {
    return shader ? RI::FnvNameIndex::find(shader->constants, nameHash) : 0;
}

std::int32_t SamplerRegister(const RI::PixelShader* shader, std::uint32_t nameHash) {
    const std::uint32_t handle = Handle(shader, nameHash);
    return handle ? std::int32_t(shader->constants.entries[handle - 1].registerIndex) : -1;
}

void Upload(const RI::PixelShader* shader, std::uint32_t handle, const Float4& value) {
    // The upper bound rejects a handle past the end of this shader's table; with 3 entries, handle
    // 3 passes and reads entries[2].
    if (!shader || handle == 0 || handle > shader->constants.count) return;
    if (::plat::gpu::Device* device = RI::GetDevice())
        device->SetPixelShaderConstantF(shader->constants.entries[handle - 1].registerIndex, value.v, 1);
}

void Upload(const RI::VertexShader* shader, std::uint32_t handle, const Float4& value) {
    if (!shader || handle == 0 || handle > shader->constants.count) return;
    if (::plat::gpu::Device* device = RI::GetDevice())
        device->SetVertexShaderConstantF(shader->constants.entries[handle - 1].registerIndex, value.v, 1);
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer::FilterPass
