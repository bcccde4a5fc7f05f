// A model's list of sound resources, from which it plays sounds by index.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {
class ResourceNode;
}

namespace Varn::Kiva::Engine::Common::ISceneObject {

class ISoundController {
public:
    using ResourceNode = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;

    virtual ~ISoundController() = default;
    // Holds one reference on node; returns its index.
    virtual std::int32_t AddSoundResource(ResourceNode* node) = 0;
    virtual void ClearSoundResources() = 0;
    // The sound's id; 0 without a sound driver or for an index not in the list.
    virtual std::int32_t PlaySound(std::int32_t label, std::int32_t index, float volume,
                                   std::int32_t value) = 0;
    // The resource's bank; 0 for an index not in the list or a node holding no bank.
    virtual std::uint32_t GetSoundBank(std::int32_t index) = 0;
    virtual std::int32_t GetSoundResourceCount() = 0;
};

}  // namespace Varn::Kiva::Engine::Common::ISceneObject
