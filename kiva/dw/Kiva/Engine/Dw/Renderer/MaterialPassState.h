// The states a material sets before a mesh draws: blend and cull, the single-texture pass,
// the choice of shader permutations by the drawable's lights; and the small pieces beside
// them: the shadow projection constants of the shadow-map driver, the filmic correction
// filter's tone-curve parameters and the light container. Drawing thread only.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>

#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Dw::RenderInterface {
class Texture;
class VertexShader;
class PixelShader;
}  // namespace Varn::Kiva::Engine::Dw::RenderInterface

namespace Varn::Kiva::Engine::Dw::Renderer {

class LightNode;
class ModulatedLightSet;
class VertexShader;
class PixelShader;

// Material flags: the first 16 bits of a material's parameter block.
constexpr std::uint16_t kMaterialBlended = 0x1;
constexpr std::uint16_t kMaterialCutOut = 0x4;
constexpr std::uint16_t kMaterialBackFaceCull = 0x8;
inline std::uint32_t BlendModeOf(std::uint16_t flags) { return (flags >> 8) & 3u; }

// What the pass states read of the material being drawn.
struct MaterialPassInput {
    const void* material = nullptr;  // identity for the "same as last" check
    std::uint16_t flags = 0;
    float diffuseAlpha = 1.0f;
    // The single-texture pass: the marked sampler's record (bytes +14 index and +15 mode,
    // signed) or null, the texture its holder has bound (null: unbound) and the float at +4
    // of the parameter block.
    const std::uint8_t* markedSampler = nullptr;
    RenderInterface::Texture* markedTexture = nullptr;
    float parameterFloat = 0.0f;
};

// The alpha of colourA x colourB x the drawable's colour.
float TagFade(const float colourA[4], const float colourB[4], const float drawableColour[4]);

// Blend and cull state; skipped when the material was the last applied and fade is at least
// 1. Then the drivers of the context's current vertex and pixel shader handles run.
void ApplyBlendAndCull(DrawContext& context, const MaterialPassInput& material, float fade, bool hasCellGridBatch);
// Cull state, the marked sampler's texture on stage 0 with its record in the context (or
// zeros), the material's alpha; then the current pixel shader handle's drivers run.
void ApplySingleTexturePass(DrawContext& context, const MaterialPassInput& material);

// The light-count key of one light group: bits 0-3, 4-7 and 8-11 hold (1 << n) - 1 for the
// counts of kinds 0, 1 and 2 (kind 3 counted nowhere), other bits kept; byte 5 the given byte.
struct LightCountKey {
    std::uint32_t word = 0;
    std::uint8_t bytes[4] = {};  // bytes 4-7; byte 5 is bytes[1]
};
void MakeLightCountKey(LightCountKey& key, LightNode* const* lights, std::int32_t count, std::uint8_t lightValue);

// A material's shader permutations by light key: the handle whose render-interface shader
// draws (its drivers run before the draw).
class IShaderPermutationSet {
public:
    virtual ~IShaderPermutationSet() = default;
    virtual VertexShader* FindVertexPermutation(const LightCountKey& key) = 0;
    virtual PixelShader* FindPixelPermutation(const LightCountKey& key) = 0;
};
struct ShaderChoice {
    VertexShader* vertexShader = nullptr;
    PixelShader* pixelShader = nullptr;
};
// Both context overrides when both are set; otherwise each missing one from the set by the
// key of group 0 (vertex) or group 1 (pixel) of the context's current light selection (zero
// keys without one). A null set leaves what the overrides give.
ShaderChoice ChooseShadersByLights(const DrawContext& context, IShaderPermutationSet* set, std::uint8_t lightValue);

// Texture matrices of the two halves of the shadow atlas: A maps clip x, y in [-1, 1] to
// texture [0, 1] x [0, 0.5], B to [0, 1] x [0.5, 1].
const ::Varn::Kiva::Engine::Math::Matrix44& ShadowTextureMatrixA();
const ::Varn::Kiva::Engine::Math::Matrix44& ShadowTextureMatrixB();
// Uploads the shadow-map driver's constants: 15 handles (0 = not used; else a 1-based index
// into the pixel shader's constant table) and the driver's value record read as floats.
// Without handle 10 nothing after handle 9 is sent.
void UploadShadowConstants(const RenderInterface::PixelShader* shader, const std::uint32_t handles[15],
                           const float* values);

// A light count and the light at an index.
class ILightContainer {
public:
    virtual ~ILightContainer() = default;
    virtual std::int32_t Count() const = 0;
    virtual LightNode* LightAt(std::int32_t index) const = 0;  // null outside 0 .. Count() - 1
};
class LightContainer : public ILightContainer {
public:
    std::int32_t Count() const override { return std::int32_t(lights.size()); }
    LightNode* LightAt(std::int32_t index) const override {
        return index >= 0 && std::size_t(index) < lights.size() ? lights[std::size_t(index)] : nullptr;
    }
    std::vector<LightNode*> lights;
};

}  // namespace Varn::Kiva::Engine::Dw::Renderer
