/*
 * Keeps a group's loaded resources in one array and those whose unload was refused in a second
 * one. Each add call first looks for the name and takes another reference if it is held; otherwise
 * it checks the room, registers the data with the driver and appends a new resource. A release
 * deletes the resource once nothing references it, or notes it as pending for
 * processPendingReleases() to retry. Links join groups: deleting a link releases the name in its
 * source group. Both arrays hold plain pointers, so a resource has to leave both before it is
 * deleted.
 */
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <app/common/sound/ResourceGroup.h>
#include <app/common/sound/SingleResource.h>
#include <app/common/sound/StreamResource.h>
#include <app/common/sound/SoundReport.h>
#include <app/common/sound/SoundResourceNode.h>
#include <app/common/sound/driver/IBankService.h>
#include <plat/os/Process.h>
#include <util/lib_sys/GameHeapService.h>

#include <algorithm>
#include <functional>

namespace vireo::sound {

using Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr;

// The two arrays are separate heap blocks, so kCapacity does not count towards this size.
static_assert(sizeof(ResourceGroup) <= 160, "a pooled sound object");

namespace {

// Allocation and freeing must use the same size, so both take it from here.
constexpr std::uint32_t kArrayBytes = sizeof(Resource*) * ResourceGroup::kCapacity;
// Integer arithmetic gives 204, so the warning starts with the 205th resource.
constexpr std::int32_t kWarnCount = ResourceGroup::kCapacity * 8 / 10;

Resource** allocateArray(const FixedName& name) {
    GameHeapService* service = getGameHeapService();
    void* block = service ? service->soundHeap().allocate(kArrayBytes) : nullptr;
    if (!block) plat::os::fatal("vireo::sound::ResourceGroup [%.16s]: no sound heap room for its arrays", name.chars);
    return static_cast<Resource**>(block);
}

void freeArray(Resource** array) {
    if (GameHeapService* service = getGameHeapService()) service->soundHeap().free(array, kArrayBytes);
}

// A node with one reference, held by the returned pointer.
ReferencePtr<SoundResourceNode> createNode(const FixedName& name, std::uint32_t dataId, SoundBlock* data) {
    return ReferencePtr<SoundResourceNode>(
        new (Varn::Kiva::Engine::Memory::MakeTag(kSoundResourceNodeLabel)) SoundResourceNode(name, dataId, data));
}

// The driver call needs a place for its outcome, which nobody here reads.
void removeData(driver::IBankService* bankService, std::uint32_t dataId) {
    FixedName outcome;
    bankService->removeData(&outcome, dataId);
}

void destroy(Resource* resource) { delete resource; }

}  // namespace

// The source must still hold the name for as long as the link exists. tryRelease drops nothing
// while references equal links, so the link count has to be lowered before this call for the
// reference to go.
void ResourceGroup::SourceResourceReleaser::release() {
    if (!source_->find(name_))
        plat::os::fatal("vireo::sound::ResourceGroup [%.16s]: linked resource [%.16s] is gone", source_->name_.chars,
                        name_.chars);
    source_->release(name_);
}

ResourceGroup::ResourceGroup(const FixedName& name)
    : name_(name), resources_(allocateArray(name)), pending_(allocateArray(name)) {}

ResourceGroup::~ResourceGroup() {
    // The owner releases and collects before; what the driver never let go is left to it.
    freeArray(resources_);
    freeArray(pending_);
}

// Compares the resources' own names only; names of items inside a pack are reached through
// getDataId and getResourceNode. Entries must not be null here, so releaseAll closes its gaps
// before it returns.
Resource* ResourceGroup::find(const FixedName& name) const {
    for (std::int32_t i = 0; i < count_; ++i)
        if (resources_[i]->getName() == name) return resources_[i];
    return nullptr;
}

// A repeated add becomes one more reference, which needs a release of its own.
bool ResourceGroup::findAndAddRef(const FixedName& name) {
    Resource* resource = find(name);
    if (resource) resource->addRef();
    return resource != nullptr;
}

void ResourceGroup::reportFull(const char* function, const FixedName& name) const {
    VIREO_SOUND_REPORT(kRoleSoundProgrammer, "%s():  group [%.16s] is full (%d/%d): [%.16s] is not added", function,
                       name_.chars, count_, kCapacity, name.chars);
}

// A refused resource is neither kept nor deleted. The add functions therefore check the room
// before they create one, and can ignore the result.
bool ResourceGroup::append(Resource* resource, const char* function) {
    if (count_ >= kCapacity) {
        reportFull(function, resource->getName());
        return false;
    }
    resources_[count_++] = resource;
    if (count_ > kWarnCount)
        VIREO_SOUND_REPORT(kRolePlanner,
                           "サウンド: 音資源の読み込み個数が MAX を越えつつあります。余分な音資源を読み込んでいないかチェッ"
                           "ク後プログラマに連絡してください。 (%d/%d)",
                           count_, kCapacity);
    return true;
}

// Closes the gap and keeps the insertion order. A resource that is not held changes nothing, and
// null removes the entries releaseAll has cleared.
void ResourceGroup::removeResource(Resource* resource) {
    std::int32_t out = 0;
    for (std::int32_t i = 0; i < count_; ++i)
        if (resources_[i] != resource) resources_[out++] = resources_[i];
    count_ = out;
}

void ResourceGroup::removePending(Resource* resource) {
    std::int32_t out = 0;
    for (std::int32_t i = 0; i < pendingCount_; ++i)
        if (pending_[i] != resource) pending_[out++] = pending_[i];
    pendingCount_ = out;
}

// One entry per resource is enough: tryRelease refuses only at the last reference, so repeated
// refusals concern that same reference.
void ResourceGroup::addPending(Resource* resource) {
    // Every pending resource is also one of the group's, so the array never holds more than
    // the group does once each is there only once.
    for (std::int32_t i = 0; i < pendingCount_; ++i)
        if (pending_[i] == resource) return;
    pending_[pendingCount_++] = resource;
}

bool ResourceGroup::addSingleResource(const FixedName& name, SoundBlock* memoryHandle, SoundBlock* data,
                                      driver::IBankService* bankService, bool* refused) {
    static constexpr char kFunction[] = "vireo::sound::ResourceGroup::addSingleResource";
    if (findAndAddRef(name)) {
        VIREO_SOUND_REPORT(kRoleSoundProgrammer, "%s():  ここに来るケースはあるのか", kFunction);
        return true;
    }
    // Checked before the driver is called, so a full group leaves no registered data to take back.
    if (count_ >= kCapacity) {
        reportFull(kFunction, name);
        return false;
    }
    std::uint32_t dataId = 0;
    // Either a zero result or a zero id counts as refusal, since 0 stands for "not held" in all
    // the id lookups.
    if (bankService->addData(&dataId, data) == 0 || dataId == 0) {
        VIREO_SOUND_REPORT(kRoleSoundProgrammer, "%s():  SoundSystem::AddData() failed. [%.16s]", kFunction, name.chars);
        // Lets the caller tell a refusal by the driver from a full group, as both return false.
        if (refused) *refused = true;
        return false;
    }
    ReferencePtr<SoundResourceNode> node = createNode(name, dataId, data);
    auto* resource = new SingleResource(name, dataId, node.Get(), memoryHandle, bankService);
    append(resource, kFunction);
    resource->registerLipSync();
    return true;
}

// The pack is added even if some or all of its items fail, so true does not mean that every item
// can be played. Items without a child block are skipped silently.
bool ResourceGroup::addPackedResource(const FixedName& name, SoundBlock* memoryHandle, PackedResource::PackItem* items,
                                      std::int32_t count, driver::IBankService* bankService) {
    static constexpr char kFunction[] = "vireo::sound::ResourceGroup::addPackedResource";
    if (findAndAddRef(name)) {
        VIREO_SOUND_REPORT(kRoleSoundProgrammer, "%s():  ここに来るケースはあるのか", kFunction);
        return true;
    }
    if (count_ >= kCapacity) {
        reportFull(kFunction, name);
        return false;
    }
    auto* pack = new PackedResource(name, memoryHandle, bankService);
    for (std::int32_t i = 0; i < count; ++i) {
        PackedResource::PackItem& item = items[i];
        if (!item.child) continue;
        std::uint32_t dataId = 0;
        if (bankService->addData(&dataId, item.child) == 0 || dataId == 0) {
            VIREO_SOUND_REPORT(kRoleSoundProgrammer, "%s():  [%.16s] can't register sound resource. [adr=0x%x]", kFunction,
                               item.name.chars, unsigned(reinterpret_cast<std::uintptr_t>(item.child)));
            // The child belongs to the pack's block, so it is released through that handle.
            // Clearing the pointer keeps the caller's array from naming a released block.
            if (memoryHandle) memoryHandle->ReleaseSubHandle(item.child);
            item.child = nullptr;
            continue;
        }
        ReferencePtr<SoundResourceNode> node = createNode(item.name, dataId, item.child);
        // A pack that does not take the item leaves nobody to unregister its id later, so the data
        // is taken out of the driver at once.
        if (!pack->addItem(item.name, dataId, node.Get())) removeData(bankService, dataId);
    }
    append(pack, kFunction);
    return true;
}

bool ResourceGroup::appendPackedResource(const FixedName& packName, const PackedResource::PackItem& item,
                                         driver::IBankService* bankService, bool* refused) {
    static constexpr char kFunction[] = "vireo::sound::ResourceGroup::appendPackedResource";
    // The cast gives null both for a name not held and for a resource that is no pack. Either way
    // the result is false without a report, and *refused stays as it was.
    auto* pack = dynamic_cast<PackedResource*>(find(packName));
    if (!pack) return false;
    std::uint32_t dataId = 0;
    if (bankService->addData(&dataId, item.child) == 0 || dataId == 0) {
        VIREO_SOUND_REPORT(kRoleSoundProgrammer, "%s():  [%.16s] can't register sound resource. [adr=0x%x]", kFunction,
                           item.name.chars, unsigned(reinterpret_cast<std::uintptr_t>(item.child)));
        if (refused) *refused = true;
        return false;
    }
    ReferencePtr<SoundResourceNode> node = createNode(item.name, dataId, item.child);
    if (pack->addItem(item.name, dataId, node.Get())) return true;
    removeData(bankService, dataId);
    return false;
}

// Unlike the other add functions, this one takes a further reference to a held stream without a
// report.
bool ResourceGroup::addStreamResource(const FixedName& name, driver::IBankService* bankService, bool streamFlag) {
    static constexpr char kFunction[] = "vireo::sound::ResourceGroup::addStreamResource";
    if (findAndAddRef(name)) return true;
    if (count_ >= kCapacity) {
        reportFull(kFunction, name);
        return false;
    }
    std::uint32_t dataId = 0;
    if (bankService->createStreamBank(&dataId, name, streamFlag) == 0 || dataId == 0) {
        VIREO_SOUND_REPORT(kRoleSoundSide, "addStreamData(): ストリーム音[%.16s]が登録出来ない。読み込みが出来ているかチェック",
                           name.chars);
        return false;
    }
    // A stream's node has no data block; the driver's bank was created from the name alone.
    ReferencePtr<SoundResourceNode> node = createNode(name, dataId, nullptr);
    append(new StreamResource(name, dataId, node.Get(), bankService), kFunction);
    return true;
}

bool ResourceGroup::addLinkResource(ResourceGroup* source, const FixedName& name) {
    static constexpr char kFunction[] = "vireo::sound::ResourceGroup::addLinkResource";
    // releaseAll relies on this: deleting a link while it walks the array must not change that
    // same array.
    if (source == this) plat::os::fatal("vireo::sound::ResourceGroup [%.16s]: a link into itself", name_.chars);
    if (findAndAddRef(name)) {
        VIREO_SOUND_REPORT(kRoleSoundProgrammer, "%s():  ここに来るケースはあるのか", kFunction);
        return false;
    }
    // A name the source does not hold gives false without a report.
    Resource* target = source->find(name);
    if (!target) return false;
    if (count_ >= kCapacity) {
        reportFull(kFunction, name);
        return false;
    }
    // The releaser keeps a plain pointer to the source group, which must therefore outlive the
    // link.
    auto* link = new LinkResource(target, new SourceResourceReleaser(source, name));
    append(link, kFunction);
    return true;
}

// False means either that the name is unknown or that the unload was refused and is now pending.
// True can also leave the resource in place, held by other references or links.
bool ResourceGroup::release(const FixedName& name) {
    Resource* resource = find(name);
    if (!resource) return false;
    if (!resource->tryRelease()) {
        addPending(resource);
        return false;
    }
    if (resource->isReferenced()) return true;
    // An earlier refused release may have left the resource in the pending array, where its
    // pointer would dangle after the deletion.
    removePending(resource);
    removeResource(resource);
    destroy(resource);
    return true;
}

// Resources still linked from elsewhere stay although their direct references are gone, and
// refused unloads become pending; in both cases the answer is false.
bool ResourceGroup::releaseAll() {
    // A link's deletion may release in another group, never in this one (no link into itself).
    for (std::int32_t i = 0; i < count_; ++i) {
        Resource* resource = resources_[i];
        if (!resource->forceRelease()) {
            addPending(resource);
        } else if (!resource->isReferenced()) {
            removePending(resource);
            // The slot is cleared rather than closed, so the index keeps pointing at the right
            // entry. The gaps go in one pass after the loop.
            resources_[i] = nullptr;
            destroy(resource);
        }
    }
    removeResource(nullptr);
    return count_ == 0;
}

void ResourceGroup::processPendingReleases() {
    // std::unique drops only neighbouring duplicates, so equal pointers must be sorted together
    // first. std::less gives an order even for pointers to unrelated objects.
    std::sort(pending_, pending_ + pendingCount_, std::less<Resource*>());
    pendingCount_ = std::int32_t(std::unique(pending_, pending_ + pendingCount_) - pending_);
    for (std::int32_t i = 0; i < pendingCount_; ++i) {
        Resource* resource = pending_[i];
        // A refused resource keeps its entry for the next call. If the name was added again
        // meanwhile, the count is 2: this drops it to 1, the entry goes and the resource lives on.
        if (!resource->tryRelease()) continue;
        if (!resource->isReferenced()) {
            // Checked before the deletion: a pending resource the group no longer holds means the
            // two arrays disagree.
            if (!find(resource->getName()))
                plat::os::fatal("vireo::sound::ResourceGroup [%.16s]: pending resource not held", name_.chars);
            removeResource(resource);
            destroy(resource);
        }
        // Also cleared when the resource is still referenced, because the owed release has been
        // settled. The gaps are closed after the loop, so the indices stay valid during it.
        pending_[i] = nullptr;
    }
    removePending(nullptr);
}

// Returns the full count even when fewer were written: with 12 resources and room for 10, it
// writes 10 and returns 12.
std::int32_t ResourceGroup::getResourceNames(FixedName* out, std::int32_t capacity) const {
    for (std::int32_t i = 0; i < count_ && i < capacity; ++i) out[i] = resources_[i]->getName();
    return count_;
}

// The first non-zero answer in insertion order wins, so of two resources holding the same name the
// one added earlier is used.
std::uint32_t ResourceGroup::getDataId(const FixedName& name) const {
    for (std::int32_t i = 0; i < count_; ++i)
        if (std::uint32_t id = resources_[i]->getDataId(name)) return id;
    return 0;
}

// Searches in the same order as getDataId, with null as the answer for a name not held.
SoundResourceNode* ResourceGroup::getResourceNode(const FixedName& name) const {
    for (std::int32_t i = 0; i < count_; ++i)
        if (SoundResourceNode* node = resources_[i]->getResourceNode(name)) return node;
    return nullptr;
}

// An empty name from a resource means it does not hold the id, so the search goes on; an empty
// result means no resource here does.
FixedName ResourceGroup::findName(std::uint32_t dataId) const {
    for (std::int32_t i = 0; i < count_; ++i) {
        FixedName name = resources_[i]->findName(dataId);
        if (!name.isEmpty()) return name;
    }
    return {};
}

// For the "attribute" view the group's name comes first, as a heading over the lines of its
// resources.
void ResourceGroup::collectDebugInfo(IDebugInfoCollector* collector) const {
    if (collector->getKindName() == FixedName::fromText("attribute")) collector->append(name_.chars);
    for (std::int32_t i = 0; i < count_; ++i) resources_[i]->collectDebugInfo(collector);
}

}  // namespace vireo::sound
