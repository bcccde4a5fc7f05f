// A group's reference to a resource that lives in another group (in practice "general"): it
// holds one reference and one link on the target, answers the target's lookups, owns no
// memory, and on destruction has the source group release its reference to that name.
#pragma once
#include <app/common/sound/Resource.h>

namespace vireo::sound {

class LinkResource final : public Resource {
public:
    class ISourceResourceReleaser {
    public:
        virtual ~ISourceResourceReleaser() = default;
        virtual void release() = 0;
    };

    // Takes the releaser; target must not be null.
    LinkResource(Resource* target, ISourceResourceReleaser* releaser);
    ~LinkResource() override;

    std::uint32_t getDataId(const FixedName& name) const override { return target_->getDataId(name); }
    SoundResourceNode* getResourceNode(const FixedName& name) const override { return target_->getResourceNode(name); }
    bool unload() override { return true; }
    FixedName getKindName() const override { return FixedName::fromText("link"); }
    SoundBlock* getMemoryHandle() const override { return nullptr; }

    Resource* target() const { return target_; }

private:
    Resource* target_;
    ISourceResourceReleaser* releaser_;
};

}  // namespace vireo::sound
