// The full-screen radial-blur post pass: the scene sampled along the line from each pixel
// towards a centre, the length per pixel from a 4 x 4 parameter texture, averaged over 2 to 32
// samples (quality 0-4) and blended over the target. The shader manager owns one, initialises
// it and runs Draw in its radial-blur pass; the game's effect controls set the public fields
// and re-enable it for every frame it should draw. Render thread; no lock.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Vfx/RenderInterface/RenderObjects.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::VfxResourceModel {
class VfxMaterialResource;
class VfxTexture;
}  // namespace Varn::Kiva::Engine::Vfx::VfxResourceModel

namespace Varn::Kiva::Engine::Vfx::Kax::Resource::Shader {

class ShaderManager;

class RadialBlurShader {
public:
    using EngineObject = RenderInterface::EngineObject;
    static constexpr std::uint32_t kQualities = 5;
    static constexpr std::uint32_t kStride = 36;
    static constexpr std::uint32_t kMeshVertices = 128;
    static constexpr std::uint32_t kMeshIndices = 256;

    RadialBlurShader();
    ~RadialBlurShader();
    RadialBlurShader(const RadialBlurShader&) = delete;
    RadialBlurShader& operator=(const RadialBlurShader&) = delete;

    // Materials, shaders, the parameter texture and the three buffers; a part that cannot be
    // made stops the program naming it (at start-up).
    void Initialize();
    // Releases everything Initialize made; null parts are skipped.
    void Release();
    // destination and source: render-target textures of the engine's render interface.
    // manager: for the declaration of its second layout.
    void Draw(const ShaderManager& manager, EngineObject destination, EngineObject source);

    VfxResourceModel::VfxMaterialResource* GetMaterial(std::uint32_t quality) const;
    VfxResourceModel::VfxTexture* GetParameterTexture() const { return parameterTexture_; }
    EngineObject GetFillBuffer() const { return fill_; }
    EngineObject GetMeshVertexBuffer() const { return meshVertices_; }
    EngineObject GetMeshIndexBuffer() const { return meshIndices_; }
    std::int8_t GetBlurSamplerRegister(std::uint32_t quality) const { return samplerRegisters_[quality][0]; }
    std::int8_t GetParameterSamplerRegister(std::uint32_t quality) const {
        return samplerRegisters_[quality][1];
    }

    ::Varn::Kiva::Engine::Math::Matrix44 textureMatrix;
    float blurParam[4] = {0, 0, 0, 0};
    float textureScaleParam[4] = {1, 1, 1, 1};
    float colour[4] = {1, 1, 1, 1};  // w: the strength; nothing is drawn at 0 or below
    EngineObject ownSource = nullptr;
    VfxResourceModel::VfxTexture* parameterOverride = nullptr;  // its device texture replaces ours
    std::uint32_t quality = 0;
    std::int32_t blendMode = 0;
    std::uint8_t parameterAddress = 0;
    std::uint8_t drawMesh = 0;
    std::uint8_t enabled = 0;
    std::uint8_t secondFlag = 0;
    std::uint8_t useOwnSource = 0;
    std::uint32_t meshMaxVertex = 0;
    std::uint32_t meshIndexCount = 0;

private:
    VfxResourceModel::VfxMaterialResource* materials_ = nullptr;
    VfxResourceModel::VfxTexture* textureWords_[kQualities][2] = {};
    VfxResourceModel::VfxTexture* parameterTexture_ = nullptr;
    EngineObject fill_ = nullptr, meshVertices_ = nullptr, meshIndices_ = nullptr;
    // Per quality: pixel "vBlurParam", "vTextureScaleParam"; vertex "vColor", "vBlurParam", "mTextureMatrix".
    std::uint32_t handles_[kQualities][5] = {};
    std::int8_t samplerRegisters_[kQualities][2] = {};
};

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Resource::Shader
