// What every effect draw of a context shares: the material parameter table's defaults, three
// built-in vertex layouts for generated primitives, two built-in materials with their own
// programs, 96 effect textures, the sampler settings defaults and the radial-blur post pass
// (published as post pass 6). Built and destroyed on the main thread; the draw helpers run
// where drawing runs.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Vfx/Common/Object.h>
#include <Kiva/Engine/Vfx/Kax/Resource/Shader/RadialBlurShader.h>
#include <Kiva/Engine/Vfx/RenderInterface/RenderObjects.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Kax {
class Context;
}

namespace Varn::Kiva::Engine::Vfx::Kax::Resource::Shader {

struct VertexLayout {
    static constexpr std::uint32_t kMaxElements = 4;
    std::uint32_t elementCount;
    std::uint8_t elements[8 * (kMaxElements + 1)];  // device elements, then the end element
    RenderInterface::EngineObject declaration;
    std::uint32_t stride;
};

class ShaderManager : public Common::Object {
public:
    static constexpr std::uint32_t kLayouts = 3;
    static constexpr std::uint32_t kMaterials = 2;
    static constexpr std::uint32_t kTextures = 96;
    static constexpr std::uint32_t kRadialBlurPostPass = 6;

    explicit ShaderManager(Context* context);
    ~ShaderManager() override;
    ShaderManager(const ShaderManager&) = delete;
    ShaderManager& operator=(const ShaderManager&) = delete;

    const VertexLayout& GetLayout(std::uint32_t i) const { return layouts_[i < kLayouts ? i : 0]; }
    VfxResourceModel::VfxMaterialResource* GetMaterial(std::uint32_t i) const;
    VfxResourceModel::VfxTexture* GetTexture(std::uint32_t i) const;
    RadialBlurShader& GetRadialBlur() { return radialBlur_; }
    Context* GetContext() const { return context_; }

    // The matrix into the slot's four vectors of the parameter table (a slot whose vectors
    // would run past the value area is left alone).
    static void SetParameterMatrix(std::uint8_t slot, const ::Varn::Kiva::Engine::Math::Matrix44& matrix);
    // Units 0 .. count - 1 (at most 4): "uvofs"n (0, 0, 1, 1), "textureMatrix"n the identity.
    static void ResetTextureTransforms(std::uint32_t count);
    // The 16 records of the sampler settings table to their defaults.
    static void ResetSamplerSettings();
    // The published radial-blur pass is enabled with a strength above 0.
    static bool IsRadialBlurActive();
    // The radial-blur pass between saved and neutral render states; nothing unless active.
    void DrawRadialBlur(RenderInterface::EngineObject destination, RenderInterface::EngineObject source);

private:
    void BuildLayout_(std::uint32_t index, const std::uint8_t (*elements)[3], std::uint32_t count);

    Context* context_;
    VertexLayout layouts_[kLayouts] = {};
    VfxResourceModel::VfxMaterialResource* materials_[kMaterials] = {};
    void* words_[2] = {};
    VfxResourceModel::VfxTexture* textures_ = nullptr;
    std::uint8_t block_[16] = {};
    RadialBlurShader radialBlur_;
    bool ownsTable_ = false;
};

// The process-wide post passes (8 entries, null when not published).
void* GetPostPass(std::uint32_t index);
void SetPostPass(std::uint32_t index, void* pass);

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Resource::Shader
