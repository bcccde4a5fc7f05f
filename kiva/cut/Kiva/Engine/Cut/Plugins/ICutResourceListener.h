// The game's first say in finding a schedule's resources: asked before the schedule's
// reference resource. Not owned by its users.
#pragma once
#include <cstdint>

struct FixedName;

namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {
class ResourceNode;
}

namespace Varn::Kiva::Engine::Cut::Plugins {

class ICutResourceListener {
public:
    // The node of (type code, name), or null to let the schedule look it up.
    virtual ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode* FindResource(std::uint32_t typeCode,
                                                                                      const ::FixedName& name) = 0;
    virtual ~ICutResourceListener() = default;
};

}  // namespace Varn::Kiva::Engine::Cut::Plugins
