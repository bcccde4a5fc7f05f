/*
 * Ties a link's life to its target: construction takes a reference and a link, destruction drops
 * the link before the releaser can give up the reference that keeps the target alive.
 */
#include <app/common/sound/LinkResource.h>
#include <plat/os/Process.h>

namespace vireo::sound {

static_assert(sizeof(LinkResource) <= 160, "a pooled sound object");

LinkResource::LinkResource(Resource* target, ISourceResourceReleaser* releaser)
    : Resource(target ? target->getName() : FixedName{}), target_(target), releaser_(releaser) {
    if (!target) plat::os::fatal("vireo::sound::LinkResource: no target");
    target_->addRef();
    target_->addLink();
}

LinkResource::~LinkResource() {
    target_->removeLink();
    if (releaser_) releaser_->release();
    delete releaser_;
}

}  // namespace vireo::sound
