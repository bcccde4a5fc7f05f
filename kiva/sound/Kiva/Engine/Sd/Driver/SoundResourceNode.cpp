#include <Kiva/Engine/Sd/Driver/SoundResourceNode.h>

namespace Varn::Kiva::Engine::Sd::Driver {

namespace Resource = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;

VIREO_REGISTER_NODE_TYPE(SoundResourceNode, &Resource::ResourceNode::typeInfo);

SoundResourceNode::SoundResourceNode(const char* name) {
    SetName(name);
    SetResourceType(kSoundResourceType);
    SetResourceId(Resource::NameKey(name));
}

SoundResourceNode::~SoundResourceNode() = default;

std::uint32_t BankOf(const Resource::ResourceNode* node) {
    const auto* sound = ::Varn::Kiva::Engine::Dw::SceneGraph::DownCast<SoundResourceNode>(node);
    return sound ? sound->GetBankId() : 0;
}

}  // namespace Varn::Kiva::Engine::Sd::Driver
