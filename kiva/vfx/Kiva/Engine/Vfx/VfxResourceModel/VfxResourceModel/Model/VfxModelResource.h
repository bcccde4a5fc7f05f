// The runtime form of one effect model file: nodes carrying primitive buffers, the materials
// they draw with, vertex and index buffers, vertex declarations and the texture table, all
// records in one block laid out by the builder. The owner builds it (VfxModelBuilder), fills
// the texture table, links, attaches animation and instance transform, then sets its
// transform and frame and draws it; the game's effect controls reach its materials, buffers
// and vertices through it. Destroying it releases everything it holds. No lock: built on a
// loader thread, then used on the thread that updates and draws its effect.
#pragma once
#include <Kiva/Engine/Common/Math/Aabb.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/IVfxModelResourceObject.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::VfxResourceModel {

class VfxAnimationResource;
class VfxMaterialResource;
class VfxMultPrimitiveBuffer;
class VfxPrimitiveBuffer;
class VfxSinglePrimitiveBuffer;
class VfxTexture;
class VfxVertexBuffer;
class VfxModelTextureReplacementInfo;
struct VfxIndexBuffer;
struct VfxModelInstanceNode;
struct VfxVertexDeclaration;

class VfxModelResource;

struct VfxModelNode {
    using Matrix44 = ::Varn::Kiva::Engine::Math::Matrix44;
    using Aabb = ::Varn::Kiva::Engine::Math::Aabb;

    Matrix44 local;
    Matrix44 world;
    VfxPrimitiveBuffer* attachment;
    std::int32_t* children;
    std::int16_t parent;           // -1 none
    std::int16_t attachmentIndex;  // -1 none
    std::uint16_t childCount;
    std::uint8_t kind;     // 0 and 4 attach a single buffer, 5 a multi buffer
    std::uint8_t visible;  // 1: draw the attachment

    void Reset();
    bool UpdateWorld(VfxModelResource& model, const Matrix44& parent);
    void DrawAttachment(VfxModelResource& model, const VfxMaterialResource* filter, const Matrix44& matrix);
    void Draw(VfxModelResource& model);
    void DrawForMaterial(VfxModelResource& model, const VfxMaterialResource* filter);
    // The attachment's bounds; (-1, -1, -1, 1) to (1, 1, 1, 1) without one.
    Aabb GetAttachmentBounds(const VfxModelResource& model) const;
};

class IVfxModelResource {
public:
    virtual ~IVfxModelResource() = default;
};

class VfxModelResource : public IVfxModelResource, public IVfxModelResourceObject {
public:
    using Matrix44 = ::Varn::Kiva::Engine::Math::Matrix44;
    using Aabb = ::Varn::Kiva::Engine::Math::Aabb;
    using Vector = ::Varn::Kiva::Engine::Math::Vector;

    // The sizes of the one block (records and lists).
    struct BlockLayout {
        std::uint32_t declarations, nodes, vertexBuffers, indexBuffers, materials, textures;
        std::uint32_t childTotal, spriteTotal, texturePairTotal;
    };

    explicit VfxModelResource(std::uint8_t category);
    ~VfxModelResource() override;
    VfxModelResource(const VfxModelResource&) = delete;
    VfxModelResource& operator=(const VfxModelResource&) = delete;

    // Releases everything and clears the model (box NaN, centre (0, 0, 0, 1)).
    void Destroy();
    void Reset();
    // One block for the layout in the model's category, zeroed, with every array pointer and
    // count set; false (nothing kept) when a block exists or cannot be had.
    bool AllocateBlock(const BlockLayout& layout);
    // The vertex data copy, owned; null when it cannot be had.
    void* AllocateVertexCopy(std::uint32_t size);

    VfxModelNode* GetNode(std::uint32_t i);
    const VfxModelNode* GetNode(std::uint32_t i) const;
    VfxModelResource* CreateEmpty() const;  // free with DestroyEmpty
    static void DestroyEmpty(VfxModelResource* model);
    // A different record only: stored, then the bounds recomputed.
    void SetInstanceTransform(const VfxModelInstanceNode* record);
    const VfxModelInstanceNode* GetInstanceTransform() const { return instance_; }
    std::uint32_t GetMaterialCount() const { return materialCount32_; }
    VfxMaterialResource* GetMaterial(std::uint32_t i) const;
    // False when they exist or n is 0 (singles) / when they exist (multis), or without memory.
    bool CreateSinglePrimitiveBuffers(std::uint32_t n);
    bool CreateMultPrimitiveBuffers(std::uint32_t n);
    // Without the array the program stops ("不正アクセス"); null out of range.
    VfxSinglePrimitiveBuffer* GetSinglePrimitiveBuffer(std::uint32_t i) const;
    VfxMultPrimitiveBuffer* GetMultPrimitiveBuffer(std::uint32_t i) const;
    std::uint32_t GetMultPrimitiveBufferCount() const { return multCount_; }
    std::uint32_t GetSinglePrimitiveBufferCount() const { return singleCount_; }
    // Null out of range (the builder stores only indices it checked).
    VfxVertexBuffer* GetVertexBufferAt(std::uint32_t i) const { return GetVertexBuffer(i); }
    VfxVertexBuffer* GetVertexBuffer(std::uint32_t i) const;
    VfxIndexBuffer* GetIndexBuffer(std::uint32_t i) const;
    VfxVertexDeclaration* GetDeclaration(std::uint32_t i) const;
    bool SetAnimationResource(VfxAnimationResource* animation);
    VfxAnimationResource* GetAnimationResource() const { return animation_; }
    // Targets whose index names nothing get a null address.
    bool ResolveAnimationTargets();
    std::uint32_t GetNodeCount() const { return nodeCount_; }
    void UpdateNodeMatrices(const Matrix44& matrix);
    void SetAnimationFrame(float frame);
    void DrawNodes();
    void DrawNodesForMaterial(std::uint32_t material);
    // -1: node 0; past the nodes: the identity.
    const Matrix44& GetNodeWorldMatrix(std::int32_t i) const;
    VfxMaterialResource* GetMaterialPointer(std::uint32_t i) const;
    void ComputeCentroid(Vector& out) const;
    const Aabb* GetQuantisationBoxAddress() const { return &quantisationBox_; }
    Aabb& QuantisationBox() { return quantisationBox_; }
    bool CreateMaterials(std::uint32_t n);
    std::uint32_t GetVertexBufferCount() const { return vertexBufferCount_; }
    std::uint32_t GetIndexBufferCount() const { return indexBufferCount_; }
    std::uint16_t GetMaterialCount16() const { return materialCount_; }
    std::uint32_t GetDeclarationCount() const { return declarationCount_; }
    std::uint32_t GetTextureCount() const { return textureCount_; }
    void ComputeBoundingBox(const Matrix44& root);
    void RecomputeBoundingBox();
    void AccumulateNodeBounds(Aabb& box, const Matrix44& parent, const VfxModelNode& node,
                              std::uint32_t depth = 0);
    const Aabb* GetBoundingBoxAddress() const { return &boundingBox_; }
    void ResetMaterialTextures(std::uint32_t i);
    VfxModelTextureReplacementInfo* CreateTextureReplacementInfo(std::uintptr_t word) const;
    static void DestroyTextureReplacementInfo(VfxModelTextureReplacementInfo* info);
    void ReplaceTexture(const VfxModelTextureReplacementInfo* info, VfxTexture* texture);
    void GetCenter(Vector& out) const;
    std::uint32_t SetMaterialTextureAll(std::uint32_t k, VfxTexture* texture);

    void SetTextureAddressing(std::uint8_t u, std::uint8_t v);
    bool HasTexture(const VfxTexture* texture) const;
    void UpdateLitFlag();
    // The root of an input matrix through the instance transform.
    void RootMatrix(Matrix44& out, const Matrix44& input) const;

    // The texture table (filled by the owner), the material pointers, the lists in the block.
    VfxTexture** GetTextureTable() const { return textures_; }
    VfxMaterialResource** GetMaterialPointerTable() const { return materialPointers_; }
    std::int32_t* GetChildLists() const { return childLists_; }
    std::int32_t* GetSpriteLists() const { return spriteLists_; }
    VfxTexture** GetBaseTextureLists() const { return baseTextureLists_; }
    VfxTexture** GetCurrentTextureLists() const { return currentTextureLists_; }
    std::uint8_t GetFlags() const { return flags_; }
    void* GetVertexCopy() const { return vertexCopy_; }

    // Deeper child chains than this are cut: the builder refuses cycles, this bounds the walk.
    static constexpr std::uint32_t kMaxNodeDepth = 256;

private:
    Aabb quantisationBox_{};
    Aabb boundingBox_{};
    Vector centre_{0, 0, 0, 1};
    void* block_ = nullptr;
    void* vertexCopy_ = nullptr;
    const VfxModelInstanceNode* instance_ = nullptr;
    VfxSinglePrimitiveBuffer* singles_ = nullptr;
    VfxMultPrimitiveBuffer* multis_ = nullptr;
    VfxAnimationResource* animation_ = nullptr;
    VfxMaterialResource* materials_ = nullptr;
    VfxIndexBuffer* indexBuffers_ = nullptr;
    VfxVertexBuffer* vertexBuffers_ = nullptr;
    VfxModelNode* nodes_ = nullptr;
    VfxVertexDeclaration* declarations_ = nullptr;
    VfxTexture** textures_ = nullptr;
    VfxMaterialResource** materialPointers_ = nullptr;
    std::int32_t* childLists_ = nullptr;
    std::int32_t* spriteLists_ = nullptr;
    VfxTexture** baseTextureLists_ = nullptr;
    VfxTexture** currentTextureLists_ = nullptr;
    std::uint16_t nodeCount_ = 0, singleCount_ = 0, multCount_ = 0, declarationCount_ = 0;
    std::uint16_t indexBufferCount_ = 0, vertexBufferCount_ = 0, materialCount_ = 0;
    std::uint32_t materialCount32_ = 0;
    std::uint16_t textureCount_ = 0;
    std::uint8_t flags_ = 0;
};

}  // namespace Varn::Kiva::Engine::Vfx::VfxResourceModel
