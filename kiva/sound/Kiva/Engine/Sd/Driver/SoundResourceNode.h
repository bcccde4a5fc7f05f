// A loaded sound bank as the engine's resource trees hold it (kind "hxqf"): the scene graph,
// cutscenes and layouts find sounds as nodes of this kind and play them through its bank.
// Concrete nodes (the ones the loaders make) own the bank image and its driver bank.
#pragma once
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Driver {

inline constexpr std::uint32_t kSoundResourceType =
    ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::MakeTypeCode("hxqf");

class SoundResourceNode
    : public ::Varn::Kiva::Engine::Dw::SceneGraph::NodeTrait<
          SoundResourceNode, ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode> {
public:
    static ::Varn::Kiva::Engine::Dw::SceneGraph::NodeTypeInfo typeInfo;

    // Named, of kind "hxqf", its id the key of the name (its last 15 characters).
    explicit SoundResourceNode(const char* name);
    ~SoundResourceNode() override;

    // The driver's bank of this node; 0 while it has none.
    virtual std::uint32_t GetBankId() const = 0;
    // The bank image.
    virtual const void* GetData() const = 0;
};

// The bank of node when it is a sound node, else 0.
std::uint32_t BankOf(const ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode* node);

}  // namespace Varn::Kiva::Engine::Sd::Driver
