// A registered stream in "general": its driver stream bank, bound to one of the bank service's
// stream readers, and its node. It goes only when nobody else holds the node and the bank may
// be removed.
#pragma once
#include <Kiva/Engine/Dw/SceneGraph/ReferenceObject.h>
#include <app/common/sound/Resource.h>
#include <app/common/sound/SoundResourceNode.h>

namespace vireo::sound {

namespace driver {
class IBankService;
}

class StreamResource final : public Resource {
public:
    // node and bankService must not be null.
    StreamResource(const FixedName& name, std::uint32_t dataId, SoundResourceNode* node,
                   driver::IBankService* bankService);
    // Must be unloaded.
    ~StreamResource() override;

    std::uint32_t getDataId(const FixedName& name) const override { return name == name_ ? dataId_ : 0; }
    SoundResourceNode* getResourceNode(const FixedName& name) const override {
        return name == name_ ? node_.Get() : nullptr;
    }
    bool unload() override;
    FixedName getKindName() const override { return FixedName::fromText("stream"); }
    // The buffer of the reader that serves the bank, or null.
    SoundBlock* getMemoryHandle() const override;

private:
    std::uint32_t dataId_;
    Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr<SoundResourceNode> node_;
    driver::IBankService* bankService_;
};

}  // namespace vireo::sound
