/*
 * Ties a driver stream bank to its scene node for as long as the stream is registered. The
 * constructor insists on a node and a bank service, unload removes the bank and drops the node,
 * and destruction before that stops the program.
 */
#include <app/common/sound/StreamReader.h>
#include <app/common/sound/StreamResource.h>
#include <app/common/sound/driver/IBankService.h>
#include <plat/os/Process.h>

namespace vireo::sound {

static_assert(sizeof(StreamResource) <= 160, "a pooled sound object");

StreamResource::StreamResource(const FixedName& name, std::uint32_t dataId, SoundResourceNode* node,
                               driver::IBankService* bankService)
    : Resource(name), dataId_(dataId), node_(node), bankService_(bankService) {
    if (!node || !bankService) plat::os::fatal("vireo::sound::StreamResource [%.16s]: no node or bank service", name.chars);
}

StreamResource::~StreamResource() {
    if (dataId_ != 0 || node_.Get())
        plat::os::fatal("vireo::sound::StreamResource [%.16s]: destroyed while registered", name_.chars);
}

// The bank service answers "success" or "fail", as for the other kinds.
bool StreamResource::unload() {
    if (dataId_ == 0) return true;
    // A count of 1 is this object's own reference; a higher one means somebody still uses the
    // node.
    if (node_.Get() && node_->GetRefCount() != 1) return false;
    if (bankService_->isInUse(dataId_)) return false;
    FixedName outcome{};
    if (!(bankService_->removeData(&outcome, dataId_) == FixedName::fromText("success"))) return false;
    // Cleared only after the service succeeds, so a refused unload leaves everything registered
    // and can be retried.
    dataId_ = 0;
    if (node_.Get() && node_->GetRefCount() != 1)
        plat::os::fatal("vireo::sound::StreamResource [%.16s]: node held elsewhere", name_.chars);
    node_.Reset();
    return true;
}

// The block still belongs to the reader; callers must not release it.
SoundBlock* StreamResource::getMemoryHandle() const {
    StreamReader* reader = dataId_ ? bankService_->findReader(dataId_) : nullptr;
    return reader ? reader->buffer() : nullptr;
}

}  // namespace vireo::sound
