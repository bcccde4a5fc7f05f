// Model objects of "vmdl" resources. KaxDummyModel is the red unit cube drawn when a model is
// missing or cannot be made: 24 vertices of 36 bytes (position, normal, a colour word in the
// point-size place, two unwritten floats), six quads facing -x, +x, -y, +y, -z, +z.
#pragma once
#include <Kiva/Engine/Vfx/Kax/Resource/BaseResource.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Texture/VfxTexture.h>

namespace Varn::Kiva::Engine::Vfx::Kax::Resource {

class KaxDummyModel : public BaseModel {
public:
    struct Vertex {
        float position[3];
        float normal[3];
        std::uint32_t colour;
        float unused[2];
    };
    static_assert(sizeof(Vertex) == 36);
    static constexpr std::uint32_t kVertexCount = 24;
    static constexpr std::uint32_t kPrimitiveQuads = 7;
    static constexpr std::uint32_t kVertexFlags = 306;  // position, normal, point size, one set
    static constexpr std::uint8_t kFaces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                                  {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};

    explicit KaxDummyModel(std::uint8_t category);

    std::uint32_t GetMemorySize() const override { return memorySize_ + std::uint32_t(sizeof(*this)); }
    void OnDataMoved(std::int32_t, bool) override {}
    void OnEndedGC() override {}
    // The world matrix from the stored matrix, the 24 vertices as quads, the world back to
    // identity.
    void Draw() override;
    void SetControlColor(const float*) override {}
    std::uint32_t GetMeshCount() const override { return 1; }
    bool HasLitMaterial() const override { return false; }
    void PrepareParameters() override {}
    void ResetMeshTextures() override {}
    void SetWorldMatrix(const Matrix44&) override {}
    const Aabb* GetBoundingBox() const override { return &box_; }
    const Matrix44* GetMatrix() const override { return &matrix_; }
    void GetBoundingSphere(Vector* out) const override { *out = Vector(0, 0, 0, 1); }
    std::uint32_t GetModelKind() const override { return 3; }
    bool HasModelFlag() const override { return false; }
    // Kept for the next Draw.
    void SetTransform(const Matrix44& matrix) { matrix_ = matrix; }

    const Vertex* GetVertices() const { return vertices_; }

private:
    Aabb box_;
    Matrix44 matrix_;
    Vertex vertices_[kVertexCount] = {};
};

// The effect texture a model's texture-list entry {type, id} binds, found through finder: a
// missing resource, and one without a texture object (another kind of resource, or a texture
// resource left without one), give the dummy texture's with a level-2 line; null only when
// there is no dummy either.
VfxResourceModel::VfxTexture* FindModelTexture(IVfxObject::IResourceReference* finder, std::uint32_t type,
                                               const std::uint8_t* id);

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Resource
