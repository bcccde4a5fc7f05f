// A loaded sound bank as the engine's resource trees hold it (kind "hxqf"): the scene graph,
// cutscenes and layouts find sounds as nodes of this kind and play them through its bank.
// Concrete nodes (the ones the loaders make) own the bank image and its driver bank.
#pragma once
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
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

// The node the resource trees make for "hxqf" entries: its own copy of the image, registered
// with the sound system for the node's whole life.
class DefaultSoundResourceNode final
    : public ::Varn::Kiva::Engine::Dw::SceneGraph::NodeTrait<DefaultSoundResourceNode, SoundResourceNode> {
public:
    static ::Varn::Kiva::Engine::Dw::SceneGraph::NodeTypeInfo typeInfo;

    // Copies size bytes of image (from CurrentSpace) and adds the copy as a bank; the bank id
    // stays 0 when the sound system has no driver, refuses the image or the copy fails.
    DefaultSoundResourceNode(const char* name, const std::uint32_t* type, const void* image, std::uint32_t size);
    // Stops the bank's sounds at once and waits, 16 ms at a time and without limit, until the
    // bank can be removed: freeing the image under a registered bank would be worse.
    ~DefaultSoundResourceNode() override;

    std::uint32_t GetBankId() const override { return bankId_; }
    const void* GetData() const override { return image_; }

private:
    void* image_ = nullptr;
    std::uint32_t bankId_ = 0;
};

class SoundResourceNodeFactory final : public ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::IResourceNodeFactory {
public:
    // out stays empty when the node cannot be allocated.
    void CreateNodeFromMemory(::Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr<
                                  ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode>& out,
                              const std::uint32_t* type, const char* name, const void* data, std::uint32_t size,
                              std::int32_t extra) override;
    bool TakesHandle() const override { return false; }
};

// The bank of node when it is a sound node, else 0.
std::uint32_t BankOf(const ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode* node);

}  // namespace Varn::Kiva::Engine::Sd::Driver
