// What every screen-filter pass shares: the render state, the target, the full-screen
// triangle, sampler binding by register and constant upload by handle. Main thread only.
#pragma once
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Dw::RenderInterface {
class Texture;
class VertexShader;
class PixelShader;
}  // namespace Varn::Kiva::Engine::Dw::RenderInterface

namespace Varn::Kiva::Engine::Dw::Renderer::FilterPass {

// Sampler address and filter indices of the state cache.
constexpr std::uint32_t kWrap = 0, kClamp = 2, kBorder = 3;
constexpr std::uint32_t kPoint = 1, kLinear = 2;

// Blending, depth, alpha and stencil tests off, all four channels written, no culling; the
// destination's level 0 as colour target 0, no other target; then BeginScene.
void Begin(RenderInterface::Texture* destination);
// The triangle over the whole destination, texel centres on pixel centres; then EndScene.
void DrawFullScreenTriangle(const RenderInterface::Texture* destination);
// The three vertices (x, y, z, u, v) for a target of w x h.
void FullScreenTriangle(float w, float h, float out[15]);
// The same triangle at z = 1 for a target of w x h, over the bound target, inside the scene
// the caller began (neither begun nor ended here).
void DrawFullScreenTriangleFar(float w, float h);
// 1/x refined by one Newton step; a zero or infinite x keeps its plain reciprocal (no NaN).
float RefinedReciprocal(float x);

// Binds texture (null: the default texture) at stage with mip level 0, anisotropy 1, the
// address modes and the filters; a stage below 0 binds nothing.
void BindSampler(std::int32_t stage, RenderInterface::Texture* texture, std::uint32_t addressU,
                 std::uint32_t addressV, std::uint32_t addressW, std::uint32_t mag, std::uint32_t min,
                 std::uint32_t mip);

// 1-based handle of a constant or sampler in a shader's table; 0 when it has none.
std::uint32_t Handle(const RenderInterface::PixelShader* shader, const char* name);
std::uint32_t Handle(const RenderInterface::VertexShader* shader, const char* name);
// The sampler stage of a name; -1 when the program has no such sampler.
std::int32_t SamplerRegister(const RenderInterface::PixelShader* shader, const char* name);
// The same by a name's hash (NameHash), for callers that hash their names once.
std::uint32_t Handle(const RenderInterface::PixelShader* shader, std::uint32_t nameHash);
std::uint32_t Handle(const RenderInterface::VertexShader* shader, std::uint32_t nameHash);
std::int32_t SamplerRegister(const RenderInterface::PixelShader* shader, std::uint32_t nameHash);
// One float4 to the register of a handle; handle 0 uploads nothing.
void Upload(const RenderInterface::PixelShader* shader, std::uint32_t handle, const Float4& value);
void Upload(const RenderInterface::VertexShader* shader, std::uint32_t handle, const Float4& value);

}  // namespace Varn::Kiva::Engine::Dw::Renderer::FilterPass
