// The draw tag of one mesh of a model instance: the mesh, the material instance it draws
// with, its world box, visibility, two colours and position-decoding constants, and the
// vertex-shader constants each draw sets. A tag without a material instance is never drawn
// or queued.
#pragma once
#include <Kiva/Engine/Common/Math/Aabb.h>
#include <Kiva/Engine/Common/Math/Frustum.h>
#include <Kiva/Engine/Dw/Renderer/DrawTag.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Dw::RenderInterface {
class VertexBuffer;
}

namespace Varn::Kiva::Engine::Dw::Renderer {

class Mesh;
class ModelInstanceNode;
class MaterialInstanceNode;
class CellGridBatch;
class VertexShader;
class PixelShader;

class MeshDrawTag : public DrawTag {
public:
    MeshDrawTag() { stateGroup = 1; }
    ~MeshDrawTag() override = default;

    void SetMesh(const Mesh* m) { mesh = m; }
    static constexpr std::uint32_t kMaxStreams = 8;
    // Draws stream number stream from buffer instead of the mesh's own buffer (null: the
    // mesh's again). False for a stream number of kMaxStreams or more.
    bool SetStreamHandle(std::uint32_t stream, RenderInterface::VertexBuffer* buffer);
    RenderInterface::VertexBuffer* GetStreamHandle(std::uint32_t stream) const {
        return stream < kMaxStreams ? streamHandles_[stream] : nullptr;
    }
    // Stores both and computes the position-decoding constants from the owner's container.
    void Attach(ModelInstanceNode* owner, std::int32_t meshIndex);
    // Stores m and takes from its material: the sort key (serial number, +256 when the owner's
    // part flag is 0), the layer and colour group (parameter bytes 2 and 3, 255 none) and the
    // kind (translucent bit 0, else bit 11, else bit 10).
    void SetMaterial(MaterialInstanceNode* m);
    // The transform shaders of the colour and shadow passes for the mesh, the material's flags
    // and its baked-light map; called once the material is bound.
    void SelectShaders();
    // The transform-shader permutation of pass 0 (colour) or 1 (shadow): batched 15/16 (pass 1:
    // 34/35), else direction 17/18 (36/37), else the baked mode's place (0 none, mode + 1 for
    // modes 0-3) in the block of five of plain, wind or skinned meshes, pass 1 adding 19. A
    // skinned mesh with wind takes the skinned entries (reported once).
    static std::int32_t PermutationId(std::int32_t pass, bool skinned, bool wind, bool direction, bool batched,
                                      bool baked, std::int32_t bakedMode);
    // Whether the material has a baked-light map (its marked sampler's index byte is not
    // negative), and that map's mode byte.
    bool IsBaked(std::int32_t* mode = nullptr) const;
    bool IsDrawable() const { return enabled && visible && material; }
    // Skinned tags are never culled: their box does not follow the joints.
    bool IsOutsideFrustum(const ::Varn::Kiva::Engine::Math::Frustum& frustum) const;

    // Vertex-shader constant registers the transform shaders read.
    enum Register : std::uint32_t {
        kWorld = 0,
        kWorldInverseTranspose = 4,
        kWorldViewProjection = 8,
        kWorldView = 12,
        kViewInverseTranspose = 16,
        kDirectionVector = 166,
        kDirectionOrigin = 167,
        kPositionScale = 169,
        kPositionOffset = 170,
        kDirectionJoint = 172,
        kWind = 176,
    };
    static constexpr std::uint16_t kDirectionFlag = 0x8000;
    static constexpr std::uint16_t kWindFlag = 0x40;
    static constexpr std::uint16_t kAlphaTestFlag = 0x2;  // odd pixel-table entries
    static constexpr std::uint16_t kCutOutFlag = 0x4;
    static constexpr std::uint16_t kSecondDrawFlag = 0x2000;
    static constexpr std::uint32_t kDitherStage = 15;

    // The first word of the bound material's parameter block; 0 without one.
    std::uint16_t GetMaterialFlags() const;
    // The same word of any material instance; 0 for null or an instance without material data.
    static std::uint16_t MaterialFlagsOf(const MaterialInstanceNode* instance);
    // Pre-pass meshes: material flag 0x10 set and 0x400 clear.
    static constexpr std::uint16_t kPrepassFlag = 0x10;
    static constexpr std::uint16_t kNoPrepassFlag = 0x400;
    bool TakesPrepass() const {
        const std::uint16_t flags = GetMaterialFlags();
        return (flags & kPrepassFlag) != 0 && (flags & kNoPrepassFlag) == 0;
    }
    // Registers 16-18: rows 0-2 of the context's viewInverseTranspose.
    static void ApplyViewConstants();
    // Once per run of tags of one state group: the tag-state cache cleared, registers 16-18,
    // the dither texture on stage 15 with its sampler states and, for the colour pass, the
    // cull, depth, stencil and colour-write states.
    void ApplyCommonState(bool colourPass);
    // The context's skin collector (this mesh's, when skinned) and its link matrix.
    void ApplySkinSourceAndLink() const;
    // Registers 0-15 from the world matrix; the skin palette from register 21 when the
    // context holds a collector.
    void ApplyTransforms() const;
    // Registers 169 and 170.
    void ApplyPositionDecoding() const;
    // Registers 166, 167 and 172-175 from the "muki" and "trans" joints and the context.
    void ApplyDirectionConstants() const;
    // Registers 176-179: the current wind's rows (in model space unless batched) and powers;
    // zero without a wind that holds a power set.
    void ApplyWind() const;
    // The material's vertex and pixel shader handles for the drawable's lights, or the
    // context's overrides, recorded in the tag-state cache; the last material is forgotten when
    // either differs from the device's.
    void ChooseShaders() const;
    // Each recorded shader set on the device only when it differs from the current one (null:
    // the render interface's default).
    static void SetShaders();
    // The shadow pass's depth value from the context's slope, bias and range and the owner's
    // shadow depth offset.
    void ApplyShadowDepthValue() const;
    // The pixel shaders of the three depth-only draws: the shadow-map family's members
    // 1, 3, .., 15 (shadow), the depth family's 0-15 (pre-pass) and its odd ones (second
    // draw). Null when the family does not exist.
    PixelShader* ShadowPixelShader() const;
    PixelShader* PrepassPixelShader(float combinedAlpha) const;
    PixelShader* SecondDrawPixelShader() const;
    // The world matrix the transforms use; the identity for a skinned mesh over a skeleton,
    // whose palette places it in the world.
    ::Varn::Kiva::Engine::Math::Matrix44 GetWorldMatrix() const;

    // The colour pass: common state, constants, one indexed draw of the mesh.
    void Draw() override;
    void DrawShadow();
    void DrawPrepass();

private:
    // Shared by the passes: context tag fields, transforms, decoding, direction constants.
    void ApplyDrawConstants();
    void ApplyDirectionAndWind() const;
    void DrawGeometry() const;
    void FinishDraw();
    void DrawSecondPass();

public:
    ::Varn::Kiva::Engine::Math::Vector GetCenter() const override;

    const Mesh* mesh = nullptr;
    ModelInstanceNode* instance = nullptr;
    std::int32_t index = 0;
    MaterialInstanceNode* material = nullptr;
    CellGridBatch* batch = nullptr;
    float positionScale[4] = {1, 1, 1, 1};
    float positionOffset[4] = {0, 0, 0, 0};
    ::Varn::Kiva::Engine::Math::Aabb worldBox{};
    float colourA[4] = {1, 1, 1, 1};  // colour groups
    float colourB[4] = {1, 1, 1, 1};  // instance groups
    std::uint8_t colourGroup = 0;  // 255: none
    VertexShader* colourPassShader = nullptr;
    VertexShader* shadowPassShader = nullptr;
    std::int32_t permutation[2] = {-1, -1};
    std::uint8_t visible = 1;
    std::uint8_t highlight = 0;  // 1: the debug windows' marked mesh
    std::uint8_t rigid = 0;
    // 1 while the model's motion plays; its drawable writes it each time the skeleton is
    // updated. The passes here do not read it.
    std::uint8_t animated = 0;

private:
    RenderInterface::VertexBuffer* streamHandles_[kMaxStreams] = {};
    bool overridden_ = false;
};

}  // namespace Varn::Kiva::Engine::Dw::Renderer
