#include <Kiva/Engine/Dw/Renderer/MaterialInstance.h>

#include <Kiva/Engine/Dw/Renderer/Material.h>

namespace Varn::Kiva::Engine::Dw::Renderer {

const char* MaterialInstanceNode::GetName() const { return resource_ ? resource_->GetName() : ""; }

Material* MaterialInstanceNode::GetMaterial() const { return resource_ ? resource_->GetMaterial() : nullptr; }

}  // namespace Varn::Kiva::Engine::Dw::Renderer
