// A model's use of one material: the material resource it draws with. Tags bind to it by the
// mesh's material id or, for a mesh without one, by name.
#pragma once
#include <Kiva/Engine/Dw/Renderer/RendererMemory.h>

namespace Varn::Kiva::Engine::Dw::Renderer {

class Material;
class MaterialResourceNode;

class MaterialInstanceNode : public DwRendererFixedMemoryObject {
public:
    explicit MaterialInstanceNode(MaterialResourceNode* resource) : resource_(resource) {}
    ~MaterialInstanceNode() override = default;

    // The resource node's name; "" without a resource.
    const char* GetName() const;
    MaterialResourceNode* GetResource() const { return resource_; }
    Material* GetMaterial() const;

private:
    MaterialResourceNode* resource_;
};

}  // namespace Varn::Kiva::Engine::Dw::Renderer
