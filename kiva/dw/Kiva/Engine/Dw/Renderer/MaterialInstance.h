// A model's use of one material: the material resource it draws with and, resolved once when
// built, which shader constant register each material parameter goes to (per vertex and
// pixel program) and which sampler register each texture parameter goes to, so that drawing
// only walks small index arrays. Names the engine sets itself are never bound from the
// material. Tags bind to an instance by the mesh's material id or, for a mesh without one,
// by name. Built on the creating thread, applied on the drawing thread.
#pragma once
#include <Kiva/Engine/Dw/Renderer/MaterialPassState.h>
#include <Kiva/Engine/Dw/Renderer/RendererMemory.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Dw::RenderInterface {
class Texture;
}

namespace Varn::Kiva::Engine::Dw::Renderer {

class Material;
class MaterialResourceNode;
class MaterialAnimationContainer;
class TextureInstanceContainer;
class VertexShader;
class PixelShader;

// The reserved-name tables: the FNV-1 hashes of the 33 vertex and 140 pixel names the engine
// sets itself, sorted once.
bool IsReservedVertexName(std::uint32_t hash);
bool IsReservedPixelName(std::uint32_t hash);
std::int32_t ReservedNameCount(int kind);
// The sorted hashes of one table (0 vertex, 1 pixel), ReservedNameCount of them.
const std::uint32_t* ReservedNameHashes(int kind);

class MaterialInstanceNode : public DwRendererFixedMemoryObject {
public:
    // One per program of a stage. Constants: one u16 per constant parameter, 0 = not set from
    // the material, n = entry n - 1 of the program's constant table. Samplers: one byte per
    // texture parameter, its sampler register or 255.
    struct ConstantParameterContext {
        const void* program = nullptr;  // the material's shader handle of the program
        std::int32_t count = 0;
        std::uint16_t* entries = nullptr;
        bool owns = false;
    };
    struct SamplerIndexContext {
        const void* program = nullptr;
        std::int32_t count = 0;
        std::uint8_t* entries = nullptr;
        bool owns = false;
    };
    static constexpr std::uint8_t kNoSampler = 255;

    MaterialInstanceNode(MaterialResourceNode* resource, MaterialAnimationContainer* animation = nullptr);
    ~MaterialInstanceNode() override;
    MaterialInstanceNode(const MaterialInstanceNode&) = delete;
    MaterialInstanceNode& operator=(const MaterialInstanceNode&) = delete;

    // Resolves the contexts of every program of the material (arrays from the open arena or
    // the renderer space). False, reported, when an array cannot be had: the instance then
    // sets no material constants.
    bool Build();

    // The resource node's name; "" without a resource.
    const char* GetName() const;
    MaterialResourceNode* GetResource() const { return resource_; }
    Material* GetMaterial() const;
    MaterialAnimationContainer* GetAnimation() const { return animation_; }
    // owned: destroyed with the instance (deleted unless it lies in an arena).
    void SetAnimation(MaterialAnimationContainer* animation, bool owned, bool inArena);
    TextureInstanceContainer* GetTextures() const { return textures_; }
    void SetTextures(TextureInstanceContainer* textures, bool owned);

    std::int32_t GetVertexProgramCount() const { return vertexCount_; }
    std::int32_t GetPixelProgramCount() const { return pixelCount_; }
    const ConstantParameterContext* GetVertexContext(std::int32_t i) const;
    const ConstantParameterContext* GetPixelContext(std::int32_t i) const;
    const SamplerIndexContext* GetSamplerContext(std::int32_t i) const;

    // Vertex or pixel constants of the program the draw context has current for that stage;
    // nothing with an override shader of that stage or no current program.
    void ApplyConstants(bool pixel) const;
    // The engine's textures of the draw environment (flag 0x80 samplers by their source
    // byte), then the texture container on the current pixel program's sampler registers;
    // nothing with an override pixel shader or no current pixel program.
    void ApplyTextures() const;
    // The texture of one draw-environment sampler record: source 0 weather slot n, 2 the
    // environment table (or its override), others the clear default texture; an empty or
    // out-of-range slot gives the black cube.
    static RenderInterface::Texture* EnvironmentTexture(std::uint8_t source, std::int8_t index);

    // The colour pass: vertex and pixel constants, the context's current material, textures,
    // the material's blend and cull states (fade: the tag's alpha) and the animation on both
    // stages.
    void ApplyColourPass(float fade, bool batched) const;
    // The depth-only draws: vertex constants, the single-texture pass and the animation on
    // the vertex stage.
    void ApplyVertexOnly() const;
    // What the pass states read of the material: flags, diffuse alpha, the marked sampler and
    // the texture its holder has bound.
    MaterialPassInput PassInput() const;

    // Record bytes of a texture parameter filled from the draw environment: flag 0x80, the
    // source at +13 and the signed index at +14.
    static constexpr std::uint8_t kEnvironmentFlag = 0x80;
    static constexpr std::uint32_t kSourceByte = 13;
    static constexpr std::uint32_t kIndexByte = 14;

private:
    void DestroyContexts();
    const ConstantParameterContext* FindContext(const ConstantParameterContext* list, std::int32_t count,
                                                const void* handle) const;

    bool ownsMemory_ = true;
    MaterialAnimationContainer* animation_ = nullptr;
    bool ownsAnimation_ = false;
    bool animationInArena_ = false;
    std::int32_t vertexCount_ = 0;
    ConstantParameterContext* vertexContexts_ = nullptr;
    std::int32_t pixelCount_ = 0;
    ConstantParameterContext* pixelContexts_ = nullptr;
    SamplerIndexContext* samplerContexts_ = nullptr;
    TextureInstanceContainer* textures_ = nullptr;
    bool texturesOwned_ = false;
    MaterialResourceNode* resource_;
};

}  // namespace Varn::Kiva::Engine::Dw::Renderer
