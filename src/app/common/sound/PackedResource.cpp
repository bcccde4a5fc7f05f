/*
 * Holds a pack's items in hashed buckets and takes their data out of the driver again. A dataId of
 * 0 marks an item whose data is already removed, so an unload that failed part-way can be called
 * again and goes on with the rest. unload checks the items, removes their data and then deletes
 * them. The destructor asks nothing of the driver, so unload has to succeed before it.
 */
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <app/common/sound/MemoryBank.h>
#include <app/common/sound/PackedResource.h>
#include <app/common/sound/SoundReport.h>
#include <app/common/sound/driver/IBankService.h>
#include <plat/os/Process.h>

namespace vireo::sound {

static_assert(sizeof(PackedResource) <= 160, "a pooled sound object");
static_assert(sizeof(PackedResource::ResourceItem) <= 160, "a pooled sound object");

PackedResource::PackedResource(const FixedName& name, SoundBlock* memoryHandle, driver::IBankService* bankService)
    : Resource(name), memoryHandle_(memoryHandle), bankService_(bankService) {
    if (!bankService) plat::os::fatal("vireo::sound::PackedResource [%.16s]: no bank service", name.chars);
}

PackedResource::~PackedResource() {
    // Items go first, because their nodes stand over child blocks of memoryHandle_, which the bank
    // may free at once.
    clearItems();
    if (memoryHandle_) MemoryBank::getInstance()->release(memoryHandle_, name_);
}

PackedResource::ResourceItem* PackedResource::find(const FixedName& name) const {
    // Names given to addItem must share the pack's first letter, or a lookup by name does not
    // reach them.
    if (name.chars[0] != name_.chars[0]) return nullptr;
    for (ResourceItem* item = bucketOf(name).first; item; item = item->next)
        if (item->name == name) return item;
    return nullptr;
}

std::uint32_t PackedResource::getDataId(const FixedName& name) const {
    const ResourceItem* item = find(name);
    // 0 also comes back for an item whose data an earlier unload removed.
    return item ? item->dataId : 0;
}

SoundResourceNode* PackedResource::getResourceNode(const FixedName& name) const {
    const ResourceItem* item = find(name);
    return item ? item->node.Get() : nullptr;
}

FixedName PackedResource::findName(std::uint32_t dataId) const {
    // The buckets are hashed by name, so finding an id means walking them all.
    for (const Bucket& bucket : buckets_)
        for (const ResourceItem* item = bucket.first; item; item = item->next)
            if (item->dataId == dataId) return item->name;
    return FixedName{};
}

std::int32_t PackedResource::itemCount() const {
    std::int32_t count = 0;
    for (const Bucket& bucket : buckets_) count += bucket.count;
    return count;
}

bool PackedResource::addItem(const FixedName& name, std::uint32_t dataId, SoundResourceNode* node) {
    if (!node || dataId == 0)
        plat::os::fatal("vireo::sound::PackedResource [%.16s]: item [%.16s] without node or data", name_.chars,
                        name.chars);
    if (getResourceNode(name)) {
        VIREO_SOUND_REPORT(kRoleSoundEditor, "サウンド: パック[%.16s] に同名の Resource [%.16s] が存在する", name_.chars,
                           name.chars);
        return false;
    }
    auto* item = new ResourceItem;
    item->name = name;
    item->dataId = dataId;
    item->node = node;
    Bucket& bucket = bucketOf(name);
    item->previous = bucket.last;
    (bucket.last ? bucket.last->next : bucket.first) = item;
    bucket.last = item;
    ++bucket.count;
    return true;
}

bool PackedResource::canUnload() const {
    for (const Bucket& bucket : buckets_)
        for (const ResourceItem* item = bucket.first; item; item = item->next) {
            if (item->dataId == 0) continue;  // done by an earlier, partial unload
            // A count of 1 is the item's own reference; a higher one means that the node is still
            // held elsewhere.
            if (item->node.Get() && item->node->GetRefCount() != 1) return false;
            if (bankService_->isInUse(item->dataId)) return false;
        }
    return true;
}

bool PackedResource::unloadItem(ResourceItem* item) {
    if (item->dataId == 0) return true;
    FixedName outcome{};
    // Any answer but "success" leaves the item as it was, ready for another attempt.
    if (!(bankService_->removeData(&outcome, item->dataId) == FixedName::fromText("success"))) return false;
    item->dataId = 0;
    if (SoundResourceNode* node = item->node.Get()) {
        // The child block is reached through the node, so it is released before Reset gives the
        // node up.
        if (auto* child = static_cast<SoundBlock*>(node->getSoundData())) {
            if (memoryHandle_) memoryHandle_->ReleaseSubHandle(child);
        }
        item->node.Reset();
    }
    return true;
}

bool PackedResource::unload() {
    // Checking the whole pack first means that one sound in use leaves the other items untouched.
    if (!canUnload()) return false;
    for (Bucket& bucket : buckets_)
        for (ResourceItem* item = bucket.first; item; item = item->next)
            if (!unloadItem(item)) return false;
    clearItems();
    return true;
}

void PackedResource::clearItems() {
    for (Bucket& bucket : buckets_) {
        while (ResourceItem* item = bucket.first) {
            bucket.first = item->next;
            delete item;
        }
        // The loop moved only first; this clears the dangling last pointer and the count, so the
        // bucket can be filled again.
        bucket = Bucket{};
    }
}

}  // namespace vireo::sound
