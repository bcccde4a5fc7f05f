// The compiled vertex and pixel shader pair of one effect material. Setup looks up, once and by
// name, every constant the pair will be fed (material parameters, lights, shadows, transforms,
// samplers) and keeps the handles in one binding block sized for what was found; each draw
// then uploads by handle only, render states going through the render-state cache. Made and
// owned by its material; used on the thread that draws effects. No lock.
#pragma once
#include <Kiva/Engine/Common/Math/Aabb.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Vfx/RenderInterface/RenderObjects.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/DataReference.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/IVfxModelResourceObject.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::VfxResourceModel {

class VfxMaterialResource;

class VfxShader : public IVfxModelResourceObject {
public:
    using EngineObject = RenderInterface::EngineObject;
    using Matrix44 = ::Varn::Kiva::Engine::Math::Matrix44;
    using Aabb = ::Varn::Kiva::Engine::Math::Aabb;

    static constexpr std::uint32_t kHeaderSize = 32;
    static constexpr std::uint8_t kNone = 255;
    static constexpr std::uint8_t kVertexSamplerBit = 0x80;
    // Vertex float registers of the transforms and the quantisation box.
    static constexpr std::uint32_t kWorldRegister = 0;
    static constexpr std::uint32_t kNormalRegister = 4;
    static constexpr std::uint32_t kWorldViewProjectionRegister = 8;
    static constexpr std::uint32_t kWorldViewRegister = 12;
    static constexpr std::uint32_t kInverseViewRegister = 16;
    static constexpr std::uint32_t kBoxScaleRegister = 169;
    static constexpr std::uint32_t kBoxOffsetRegister = 170;

    struct VertexParameterEntry {
        std::uint32_t handle;
        std::uint8_t firstVector;
        std::uint8_t slot;
        std::uint8_t matrix;  // 1: four registers
    };
    struct PixelParameterEntry {
        std::uint32_t handle;
        std::uint8_t firstVector;
        std::uint8_t slot;
    };
    struct PixelMatrixEntry {
        std::uint32_t handles[4];  // "%s[0]" .. "%s[3]"
        std::uint8_t firstVector;
        std::uint8_t slot;
    };
    struct SamplerEntry {
        EngineObject texture;  // set by the effects draw code on caller-bound entries
        const char* name;      // the caller's text
        std::uint8_t callerBound;
        std::int8_t textureSlot;  // position of the name in the material's sampler names
        std::uint8_t reg;         // bit 7: a vertex sampler; low bits the register
    };
    struct ViewProjectionBlock {
        std::uint32_t rows[4];
    };
    struct LightHandles {
        std::uint32_t colour, direction, parameters, position;
    };
    struct VertexLightBlock {
        LightHandles lights[4];
        std::uint32_t lightCount, light0bit0;
    };
    struct PixelLightBlock {
        LightHandles lights[4];
        std::uint32_t lightCount;
        std::uint32_t bits[8];  // "light0bit0", "light0bit1", .. "light3bit1": found, never written
    };
    struct LimitedLightBlock {
        std::uint32_t colour, direction;
    };
    struct LatitudeBlock {
        std::uint32_t parameter;
    };
    struct ShadowBlock {
        std::uint32_t colour, fadeParam, splitRange, offset, map, randomTexture;
        std::int32_t mapRegister, randomRegister;  // -1 none
        std::uint32_t projection[4][2];            // "shadowProjMatrix<row>[<cascade>]"
    };
    struct GraceBlock {
        std::uint32_t terms[7];
    };

    VfxShader();
    ~VfxShader() override;
    VfxShader(const VfxShader&) = delete;
    VfxShader& operator=(const VfxShader&) = delete;

    // With headers the first 32 bytes of each code are kept and the shaders are made from the
    // rest. A size below 32 with headers makes no shader.
    void CreateDeviceShaders(const void* vertexCode, std::uint32_t vertexSize, const void* pixelCode,
                             std::uint32_t pixelSize, bool withHeaders);
    // The same from code references; with headers the two given 32-byte headers are copied.
    void CreateDeviceShadersFromReferences(const IDataReference* vertex, const void* vertexHeader,
                                           const IDataReference* pixel, const void* pixelHeader,
                                           bool withHeaders);
    // False, building nothing, when either device shader is missing. samplerNames holds the
    // material's texture count of names (null names skipped); they must outlive the shader.
    bool Initialize(const VfxMaterialResource& material, const char* const* samplerNames);

    // The per-draw upload: shaders, skinning flag, box registers, transforms and parameters.
    // box may be null.
    void Apply(const Matrix44& world, const VfxMaterialResource& material, const Aabb* box);
    void SetTransforms(const Matrix44& world, const VfxMaterialResource& material, bool uploadViewProjection);
    void BindParameters(const VfxMaterialResource& material);
    void BindSamplers(const VfxMaterialResource& material);

    // The first sampler entry of that kind with the name; 255 when none.
    std::uint8_t FindPixelSampler(const char* name) const;
    std::uint8_t FindVertexSampler(const char* name) const;

    EngineObject GetVertexShader() const { return vertexShader_; }
    EngineObject GetPixelShader() const { return pixelShader_; }
    bool HasLightBlocks() const { return vertexLights_ || pixelLights_ || limitedLight_; }
    const std::uint8_t* GetVertexHeader() const { return vertexHeader_; }
    // The built-in programs come without headers; their owners write them afterwards.
    void SetHeaders(const void* vertexHeader, const void* pixelHeader);
    const std::uint8_t* GetPixelHeader() const { return pixelHeader_; }

    std::uint8_t GetVertexEntryCount() const { return vertexCount_; }
    std::uint8_t GetPixelEntryCount() const { return pixelCount_; }
    std::uint8_t GetPixelMatrixEntryCount() const { return matrixCount_; }
    std::uint8_t GetSamplerEntryCount() const { return samplerCount_; }
    const VertexParameterEntry* GetVertexEntries() const { return vertexEntries_; }
    const PixelParameterEntry* GetPixelEntries() const { return pixelEntries_; }
    const PixelMatrixEntry* GetPixelMatrixEntries() const { return matrixEntries_; }
    SamplerEntry* GetSamplerEntries() { return samplerEntries_; }
    const VertexLightBlock* GetVertexLights() const { return vertexLights_; }
    const PixelLightBlock* GetPixelLights() const { return pixelLights_; }
    const ShadowBlock* GetShadow() const { return shadow_; }

    // Screen samplers (pixel "screenMap", "distortionMap", "vfxDepthMap", then the vertex ones)
    // and the masking slots: indices the effects draw code reads; 255 none.
    std::uint8_t screenSamplers[6];
    std::uint8_t maskingMatrixSlot = kNone;
    std::uint8_t maskingInvViewProjectionSlot = kNone;
    std::uint8_t boxOverride = 0;
    std::uint8_t skinning = 0;
    float overrideScale[4] = {1, 1, 1, 1};
    float overrideOffset[4] = {0, 0, 0, 0};

private:
    void Setup_(const VfxMaterialResource& material, const char* const* samplerNames);
    void BindLights_(bool pixel);
    void BindShadow_();
    void BindSampler_(const VfxMaterialResource& material, const SamplerEntry& entry);

    std::uint8_t vertexHeader_[kHeaderSize] = {};
    std::uint8_t pixelHeader_[kHeaderSize] = {};
    std::uint8_t vertexCount_ = 0, pixelCount_ = 0, matrixCount_ = 0, samplerCount_ = 0;
    std::uint32_t isSkinning_ = 0, boxScale_ = 0, boxOffset_ = 0;
    std::uint32_t vertexAmbient_ = 0, vertexAmbientLight_ = 0, pixelAmbient_ = 0, pixelAmbientLight_ = 0;
    std::uint32_t latitudeParam_ = 0;
    EngineObject vertexShader_ = nullptr;
    EngineObject pixelShader_ = nullptr;
    VertexLightBlock* vertexLights_ = nullptr;
    PixelLightBlock* pixelLights_ = nullptr;
    LimitedLightBlock* limitedLight_ = nullptr;
    LatitudeBlock* latitude_ = nullptr;
    ShadowBlock* shadow_ = nullptr;
    GraceBlock* grace_ = nullptr;
    VertexParameterEntry* vertexEntries_ = nullptr;
    PixelParameterEntry* pixelEntries_ = nullptr;
    PixelMatrixEntry* matrixEntries_ = nullptr;
    SamplerEntry* samplerEntries_ = nullptr;
    ViewProjectionBlock* viewProjection_ = nullptr;
    void* block_ = nullptr;
};

// The two shadow cascades' texture projections (cascade 0 the upper half of the shadow map):
// made on first use, never changed.
const ::Varn::Kiva::Engine::Math::Matrix44& GetShadowCascadeProjection(std::uint32_t cascade);

}  // namespace Varn::Kiva::Engine::Vfx::VfxResourceModel
