// The draw tag of one mesh of a model instance: the mesh, the material instance it draws
// with, its world box, visibility and two colours. A tag without a material instance is
// never drawn or queued.
#pragma once
#include <Kiva/Engine/Common/Math/Aabb.h>
#include <Kiva/Engine/Common/Math/Frustum.h>
#include <Kiva/Engine/Dw/Renderer/DrawTag.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Dw::Renderer {

class Mesh;
class ModelInstanceNode;
class MaterialInstanceNode;
class CellGridBatch;

class MeshDrawTag : public DrawTag {
public:
    MeshDrawTag() = default;
    ~MeshDrawTag() override = default;

    void SetMesh(const Mesh* m) { mesh = m; }
    void Attach(ModelInstanceNode* owner, std::int32_t meshIndex) {
        instance = owner;
        index = meshIndex;
    }
    void SetMaterial(MaterialInstanceNode* m) { material = m; }
    bool IsDrawable() const { return enabled && visible && material; }
    // Skinned tags are never culled: their box does not follow the joints.
    bool IsOutsideFrustum(const ::Varn::Kiva::Engine::Math::Frustum& frustum) const;

    // One indexed draw of the mesh.
    void Draw() override;
    void DrawShadow();
    void DrawPrepass();
    ::Varn::Kiva::Engine::Math::Vector GetCenter() const override;

    const Mesh* mesh = nullptr;
    ModelInstanceNode* instance = nullptr;
    std::int32_t index = 0;
    MaterialInstanceNode* material = nullptr;
    CellGridBatch* batch = nullptr;
    ::Varn::Kiva::Engine::Math::Aabb worldBox{};
    float colourA[4] = {1, 1, 1, 1};  // colour groups
    float colourB[4] = {1, 1, 1, 1};  // instance groups
    std::uint8_t colourGroup = 0;
    std::uint8_t visible = 1;
    std::uint8_t rigid = 0;
};

}  // namespace Varn::Kiva::Engine::Dw::Renderer
