#include <Kiva/Engine/Dw/Renderer/MeshDrawTag.h>

#include <Kiva/Engine/Dw/Renderer/Mesh.h>

namespace Varn::Kiva::Engine::Dw::Renderer {

using ::Varn::Kiva::Engine::Math::Vector;

bool MeshDrawTag::IsOutsideFrustum(const ::Varn::Kiva::Engine::Math::Frustum& frustum) const {
    if (!rigid) return false;
    const Vector centre((worldBox.min.x + worldBox.max.x) * 0.5f, (worldBox.min.y + worldBox.max.y) * 0.5f,
                        (worldBox.min.z + worldBox.max.z) * 0.5f, 1.0f);
    const Vector half((worldBox.max.x - worldBox.min.x) * 0.5f, (worldBox.max.y - worldBox.min.y) * 0.5f,
                      (worldBox.max.z - worldBox.min.z) * 0.5f, 0.0f);
    return ::Varn::Kiva::Engine::Math::FrustumIntersectsBox(frustum, centre, half) == 0;
}

void MeshDrawTag::Draw() {
    if (mesh) mesh->Draw();
}

void MeshDrawTag::DrawShadow() {
    if (mesh) mesh->Draw();
}

void MeshDrawTag::DrawPrepass() {
    if (mesh) mesh->Draw();
}

Vector MeshDrawTag::GetCenter() const {
    return Vector((worldBox.min.x + worldBox.max.x) * 0.5f, (worldBox.min.y + worldBox.max.y) * 0.5f,
                  (worldBox.min.z + worldBox.max.z) * 0.5f, 1.0f);
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
