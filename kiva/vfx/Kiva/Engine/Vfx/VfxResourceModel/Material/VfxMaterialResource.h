// One material of an effect model: its shader pair (owned), the material parameter slots it
// uses, its texture lists (borrowed from the owning model's storage) and the render states it
// draws with. Apply makes it current before a draw; the game's effect controls call it too and
// adjust the public fields between draws. No lock: built while a model loads, applied on the
// thread that draws effects.
#pragma once
#include <Kiva/Engine/Common/Math/Aabb.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/IVfxModelResourceObject.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::VfxResourceModel {

class VfxShader;
class VfxTexture;
class IDataReference;

class IVfxMaterialResource {
public:
    virtual ~IVfxMaterialResource() = default;
};

class VfxMaterialResource : public IVfxMaterialResource, public IVfxModelResourceObject {
public:
    enum Flag : std::uint32_t {
        kEnabled = 1u << 0,
        kFileFlag = 1u << 1,  // render-state byte 1; set after every Apply
        kDepthWrite = 1u << 2,
        kClearedByApply = 1u << 3,
        kBindTextures = 1u << 4,  // else all 16 pixel textures are unbound
        kAlphaTest = 1u << 5,
        kDepthTest = 1u << 6,
        kLit = 1u << 8,
        kStencilTest = 1u << 9,
        kStencilWrite = 1u << 10,
        kColorWritesOff = 1u << 11,
    };
    static constexpr std::uint32_t kInitialFlags = 0x53;
    static constexpr std::uint32_t kAfterApply = 0x52;
    static constexpr std::uint8_t kBlendOff = 8;
    static constexpr std::uint32_t kDefaultParameterCount = 23;

    // Resets the process-wide sampler settings of all 16 texture slots.
    explicit VfxMaterialResource(std::uint8_t category);
    ~VfxMaterialResource() override;
    VfxMaterialResource(const VfxMaterialResource&) = delete;
    VfxMaterialResource& operator=(const VfxMaterialResource&) = delete;

    // Slots 0-22, then each given slot above 22 in order. False when the list cannot be
    // allocated; a slot above 255 stops the program.
    bool BuildParameterList(const std::uint32_t* slots, std::uint32_t count);
    // The five render-state bytes of the file's material record.
    void SetRenderStateBytes(const std::uint8_t bytes[5]);
    // File blend code to material blend mode: 1-5 to 0-4, 6 to 7, anything else 8 (off).
    static std::uint8_t MapBlendCode(std::uint8_t code);
    // Makes, owns and initialises the shader; the sampler names are the material's texture
    // names in slot order (texture count of them). False when a device shader is missing.
    bool CreateShader(const char* const* samplerNames, const void* vertexCode, std::uint32_t vertexSize,
                      const void* pixelCode, std::uint32_t pixelSize, bool withHeaders);
    bool CreateShaderFromReferences(const char* const* samplerNames, const IDataReference* vertex,
                                    const void* vertexHeader, const IDataReference* pixel,
                                    const void* pixelHeader, bool withHeaders);
    // Flag bit 8 from the shader's light blocks; returns the shader.
    VfxShader* UpdateLitFlag();
    void BindTextures();
    // Nothing without a shader.
    void Apply(const ::Varn::Kiva::Engine::Math::Matrix44& world,
               const ::Varn::Kiva::Engine::Math::Aabb* box);
    // For a material whose file carries no program: the render interface's default program pair
    // (world, then view x projection; the vertex colour is the colour; no texture) with the world
    // transform at world and the material's render states. The caller puts the world back after
    // its draw.
    void ApplyWithoutProgram(const ::Varn::Kiva::Engine::Math::Matrix44& world);

    VfxShader* GetShader() const { return shader; }
    const std::uint8_t* GetParameterList() const { return parameterList; }
    std::uint8_t GetParameterCount() const { return parameterCount; }
    std::uint8_t GetTextureCount() const { return textureCount; }
    VfxTexture* const* GetTextures() const { return currentTextures; }

    struct StencilFace {
        std::int8_t function;
        std::uint8_t reference, pass;
    };

    VfxShader* shader = nullptr;
    VfxTexture** baseTextures = nullptr;
    VfxTexture** currentTextures = nullptr;  // draws use these
    std::uint32_t flags = kInitialFlags;
    float alphaReference = 0.0f;
    float depthBias = 0.0f;  // the render core divides it by 16777215
    float slopeScaleDepthBias = 0.0f;
    std::uint8_t* parameterList = nullptr;
    std::uint8_t cullMode = 0;
    std::uint8_t blendMode = kBlendOff;
    std::uint8_t depthComparison = 3;
    std::uint8_t textureCount = 0;
    std::uint8_t parameterCount = 0;
    StencilFace stencilFront{0, 0, 0}, stencilBack{0, 0, 0};

private:
    void ApplyRenderStates_();
};

}  // namespace Varn::Kiva::Engine::Vfx::VfxResourceModel
