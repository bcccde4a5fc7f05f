/*
 * Ties a file block, its driver data and its node together and takes them apart in a fixed order.
 * unload removes the driver data, returns the node's child block to the file block and drops the
 * node; while the sound is in use it returns false and can be tried again. The destructor accepts
 * only an unloaded object and then passes the file block to the MemoryBank.
 */
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <app/common/sound/MemoryBank.h>
#include <app/common/sound/SingleResource.h>
#include <app/common/sound/SoundLoaderHost.h>
#include <app/common/sound/driver/IBankService.h>
#include <plat/os/Process.h>

#include <cstring>

namespace vireo::sound {
namespace {

constexpr std::uint32_t kLipOffsetAt = 16;

}  // namespace

static_assert(sizeof(SingleResource) <= 160, "a pooled sound object");

SingleResource::SingleResource(const FixedName& name, std::uint32_t dataId, SoundResourceNode* node,
                               SoundBlock* memoryHandle, driver::IBankService* bankService)
    : Resource(name), dataId_(dataId), node_(node), memoryHandle_(memoryHandle), bankService_(bankService) {
    if (!node || !bankService) plat::os::fatal("vireo::sound::SingleResource [%.16s]: no node or bank service", name.chars);
}

SingleResource::~SingleResource() {
    if (dataId_ != 0 || node_.Get())
        plat::os::fatal("vireo::sound::SingleResource [%.16s]: destroyed while loaded", name_.chars);
    // Has to come before the block is released, because the registry was given that block. It does
    // nothing if unload has already unregistered it.
    unregisterLipSync();
    if (memoryHandle_) {
        const bool keep = std::strncmp(name_.chars, "bg_", 3) == 0;
        MemoryBank::getInstance()->release(memoryHandle_, keep ? name_ : FixedName{});
    }
}

bool SingleResource::canUnload() const {
    if (dataId_ == 0) return true;
    // A count of 1 is the reference held by node_ itself; a higher one means the node is still
    // held elsewhere.
    if (node_.Get() && node_->GetRefCount() != 1) return false;
    return !bankService_->isInUse(dataId_);
}

bool SingleResource::unload() {
    if (!canUnload()) return false;
    if (dataId_ == 0) return true;
    FixedName outcome{};
    // On failure no member has changed yet, so a later unload can start over.
    if (!(bankService_->removeData(&outcome, dataId_) == FixedName::fromText("success"))) return false;
    dataId_ = 0;
    if (SoundResourceNode* node = node_.Get()) {
        if (node->GetRefCount() != 1)
            plat::os::fatal("vireo::sound::SingleResource [%.16s]: node held elsewhere", name_.chars);
        if (auto* child = static_cast<SoundBlock*>(node->getSoundData())) {
            if (child == memoryHandle_)
                plat::os::fatal("vireo::sound::SingleResource [%.16s]: node data is the file block", name_.chars);
            // The child goes back before the Reset below, while the node that supplied its pointer
            // is still held.
            memoryHandle_->ReleaseSubHandle(child);
        }
        unregisterLipSync();
        node_.Reset();
    }
    return true;
}

void SingleResource::registerLipSync() {
    if (!memoryHandle_) return;
    const std::uint32_t size = memoryHandle_->GetSize();
    // The offset comes from the file: both it and the three tag bytes must lie inside.
    if (size < kLipOffsetAt + 4) return;
    const auto* base = static_cast<const std::uint8_t*>(memoryHandle_->Lock());
    bool found = false;
    if (base) {
        // Assembled byte by byte, so alignment and host byte order do not matter: 40 01 00 00
        // gives 0x140, or 320.
        const std::uint32_t offset = std::uint32_t(base[kLipOffsetAt]) | std::uint32_t(base[kLipOffsetAt + 1]) << 8 |
                                     std::uint32_t(base[kLipOffsetAt + 2]) << 16 |
                                     std::uint32_t(base[kLipOffsetAt + 3]) << 24;
        // Testing offset <= size first keeps the subtraction from wrapping. In a file of 100
        // bytes, offset 97 leaves room for the tag and 98 does not.
        found = offset <= size && size - offset >= 3 && std::memcmp(base + offset, "SRD", 3) == 0;
    }
    memoryHandle_->Unlock();
    if (!found) return;
    lipSync_ = 1;
    soundRegisterVoiceData(name_, memoryHandle_);
}

void SingleResource::unregisterLipSync() {
    if (!lipSync_) return;
    soundUnregisterVoiceData(name_);
    lipSync_ = 0;
}

}  // namespace vireo::sound
