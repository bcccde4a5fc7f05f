// One loaded sound file registered as one driver bank, with its node. A file holding an "SRD"
// block is also registered with the lip-sync registry while loaded. When it goes, its block
// is kept in the memory bank under its name for "bg_" files and freed for the others.
#pragma once
#include <Kiva/Engine/Dw/SceneGraph/ReferenceObject.h>
#include <app/common/sound/Resource.h>
#include <app/common/sound/SoundResourceNode.h>

namespace vireo::sound {

namespace driver {
class IBankService;
}

class SingleResource final : public Resource {
public:
    // node and bankService must not be null.
    SingleResource(const FixedName& name, std::uint32_t dataId, SoundResourceNode* node, SoundBlock* memoryHandle,
                   driver::IBankService* bankService);
    // Must be unloaded.
    ~SingleResource() override;

    std::uint32_t getDataId(const FixedName& name) const override { return name == name_ ? dataId_ : 0; }
    SoundResourceNode* getResourceNode(const FixedName& name) const override {
        return name == name_ ? node_.Get() : nullptr;
    }
    bool unload() override;
    FixedName getKindName() const override { return FixedName::fromText("single"); }
    SoundBlock* getMemoryHandle() const override { return memoryHandle_; }

    // Registers the file with the lip-sync registry when it holds an "SRD" block at the offset
    // its bytes 16-19 give (little-endian), wholly inside the file.
    void registerLipSync();
    void unregisterLipSync();
    bool isLipSyncRegistered() const { return lipSync_ != 0; }

private:
    bool canUnload() const;

    std::uint32_t dataId_;
    std::int32_t lipSync_ = 0;
    Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr<SoundResourceNode> node_;
    SoundBlock* memoryHandle_;
    driver::IBankService* bankService_;
};

}  // namespace vireo::sound
