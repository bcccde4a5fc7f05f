/*
 * Keeps an array of named groups and shares loaded sounds between them through "general". An add
 * first tries to link a resource already in "general"; failing that, it adds it there, links it
 * and drops the reference the add took, so that the link keeps it alive. The public methods that
 * touch the groups run under lock_, exclusive for changes and shared for lookups, while the
 * private helpers rely on their caller holding it. Releases end with dropEmptyGroups, which
 * deletes groups and moves others within the array, so a group pointer must not be used after it.
 */
#include <app/common/sound/ResourceStorage.h>
#include <app/common/sound/SoundReport.h>
#include <app/common/sound/driver/IBankService.h>
#include <plat/os/Process.h>
#include <util/lib_sys/GameHeapService.h>

#include <cstring>

namespace vireo::sound {

using Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr;

namespace {

// Used for the allocation and for the free, which must give the same size. With 8-byte pointers it
// is 32 * 8 = 256 bytes.
constexpr std::uint32_t kGroupsBytes = sizeof(ResourceGroup*) * ResourceStorage::kGroupCapacity;
// Integer arithmetic makes 32 * 8 / 10 equal 25, so the warning first comes with the 26th group.
constexpr std::int32_t kGroupWarnCount = ResourceStorage::kGroupCapacity * 8 / 10;

// Releases of missing groups with these names are expected (scripts and events free blindly).
bool isExemptGroup(const FixedName& group) {
    // The two-letter tests go by prefix and by case: "ev01" and "event" are both exempt, "EV01" is
    // not.
    return group == kBgmScriptGroup || group == kScriptGroup || std::strncmp(group.chars, "ev", 2) == 0 ||
           std::strncmp(group.chars, "ac", 2) == 0;
}

}  // namespace

ResourceStorage::ResourceStorage(driver::IBankService* bankService) : bankService_(bankService) {
    // The array is not initialised. Slots below groupCount_ are the valid ones, which is why the
    // loops over groups_ stop there.
    GameHeapService* service = getGameHeapService();
    void* block = service ? service->soundHeap().allocate(kGroupsBytes) : nullptr;
    if (!block) plat::os::fatal("vireo::sound::ResourceStorage: no sound heap room for its groups");
    groups_ = static_cast<ResourceGroup**>(block);
}

ResourceStorage::~ResourceStorage() {
    for (std::int32_t i = 0; i < groupCount_; ++i) delete groups_[i];
    if (GameHeapService* service = getGameHeapService()) service->soundHeap().free(groups_, kGroupsBytes);
}

ResourceGroup* ResourceStorage::findGroup(const FixedName& name) const {
    for (std::int32_t i = 0; i < groupCount_; ++i)
        if (groups_[i]->getName() == name) return groups_[i];
    return nullptr;
}

// A group made here takes one of the 32 slots even while it is empty, until dropEmptyGroups runs.
ResourceGroup* ResourceStorage::getOrCreateGroup(const FixedName& name) {
    if (ResourceGroup* group = findGroup(name)) return group;
    if (groupCount_ >= kGroupCapacity) {
        VIREO_SOUND_REPORT(kRoleSoundProgrammer,
                           "vireo::sound::ResourceStorage::getOrCreateGroup():  no room for group [%.16s] (%d/%d)",
                           name.chars, groupCount_, kGroupCapacity);
        return nullptr;
    }
    auto* group = new ResourceGroup(name);
    groups_[groupCount_++] = group;
    if (groupCount_ > kGroupWarnCount)
        VIREO_SOUND_REPORT(kRoleSoundPlanner, "サウンド: リンース読み込みのグループの数が大杉 (%d/%d)", groupCount_,
                           kGroupCapacity);
    return group;
}

void ResourceStorage::dropEmptyGroups() {
    // Compacts in place and keeps the order; out never passes i, so no slot is overwritten before
    // it is read. With A, an empty B and C, B is deleted, C moves to slot 1 and the count becomes
    // 2.
    std::int32_t out = 0;
    for (std::int32_t i = 0; i < groupCount_; ++i) {
        if (groups_[i]->isEmpty())
            delete groups_[i];
        else
            groups_[out++] = groups_[i];
    }
    groupCount_ = out;
}

template <class Add>
bool ResourceStorage::addThroughGeneral(const FixedName& group, const FixedName& name, Add add) {
    ResourceGroup* general = getOrCreateGroup(kGeneralGroup);
    if (!general) return false;
    // "general" needs no link to itself, so the reference made by add is the one the caller keeps.
    if (group == kGeneralGroup) return add(general);
    ResourceGroup* target = getOrCreateGroup(group);
    if (!target) {
        // "general" may have been created a moment ago and still be empty.
        dropEmptyGroups();
        return false;
    }
    // Succeeds when "general" already has the resource; add is then not run and no second copy is
    // registered.
    if (target->addLinkResource(general, name)) return true;
    // A full group could not take the link: refuse before the data goes into "general".
    if (target->isFull()) {
        target->reportFull("vireo::sound::ResourceGroup::addLinkResource", name);
        dropEmptyGroups();
        return false;
    }
    if (!add(general)) {
        dropEmptyGroups();
        return false;
    }
    // The order matters: add left one reference in "general", and dropping it before the link
    // exists would leave the resource without a holder.
    target->addLinkResource(general, name);
    general->release(name);
    return true;
}

bool ResourceStorage::addSingleResource(const FixedName& group, const FixedName& name, SoundBlock* memoryHandle,
                                        SoundBlock* data, bool* refused) {
    // Held over the whole add, so two threads adding the same file cannot both miss the link and
    // register it twice.
    thread::ExclusiveLock hold(lock_);
    return addThroughGeneral(group, name, [&](ResourceGroup* general) {
        return general->addSingleResource(name, memoryHandle, data, bankService_, refused);
    });
}

bool ResourceStorage::addPackedResource(const FixedName& group, const FixedName& name, SoundBlock* memoryHandle,
                                        PackedResource::PackItem* items, std::int32_t count) {
    thread::ExclusiveLock hold(lock_);
    return addThroughGeneral(group, name, [&](ResourceGroup* general) {
        return general->addPackedResource(name, memoryHandle, items, count, bankService_);
    });
}

bool ResourceStorage::addStreamResource(const FixedName& group, const FixedName& name, bool streamFlag) {
    thread::ExclusiveLock hold(lock_);
    return addThroughGeneral(group, name, [&](ResourceGroup* general) {
        return general->addStreamResource(name, bankService_, streamFlag);
    });
}

bool ResourceStorage::appendPackedItem(const FixedName& packName, const PackedResource::PackItem& item,
                                       bool* refused) {
    thread::ExclusiveLock hold(lock_);
    // Packs live in "general", so the item is added there once. findGroup is used because a
    // missing group means there is no pack to extend, and creating one would not help.
    ResourceGroup* general = findGroup(kGeneralGroup);
    return general && general->appendPackedResource(packName, item, bankService_, refused);
}

ReferencePtr<SoundResourceNode> ResourceStorage::getResourceNode(const FixedName& group, const FixedName& name) {
    thread::SharedLock hold(lock_);
    ResourceGroup* found = findGroup(group);
    // The reference is taken before hold is released, so a writer cannot unload the node in
    // between. While the caller keeps it, SingleResource::canUnload refuses.
    return ReferencePtr<SoundResourceNode>(found ? found->getResourceNode(name) : nullptr);
}

bool ResourceStorage::acquireResource(const FixedName& group, const FixedName& name) {
    thread::ExclusiveLock hold(lock_);
    ResourceGroup* target = getOrCreateGroup(group);
    if (!target) return false;
    // A resource the group already has gains a reference; otherwise it is linked from "general".
    // Nothing is loaded here, so a name found in neither gives false, and a group created for the
    // call is dropped again.
    bool held = target->findAndAddRef(name);
    if (!held && group != kGeneralGroup)
        if (ResourceGroup* general = findGroup(kGeneralGroup)) held = target->addLinkResource(general, name);
    if (!held) dropEmptyGroups();
    return held;
}

bool ResourceStorage::releaseResource(const FixedName& group, const FixedName& name) {
    thread::ExclusiveLock hold(lock_);
    ResourceGroup* found = findGroup(group);
    if (!found) {
        if (!isExemptGroup(group))
            VIREO_SOUND_REPORT(kRoleSoundPlanner | kRoleSecondColour,
                               "サウンド: 音資源[%.16s]をグループ[%.16s]から解放しようとしたが、未登録のため削除出来ない。恐らく"
                               "読み込みと開放の回数の同期がとれていません。必要なResourceまで開放してしまっている危険性があ"
                               "ります",
                               name.chars, group.chars);
        return false;
    }
    // The result is saved first, because dropEmptyGroups may delete found.
    const bool released = found->release(name);
    dropEmptyGroups();
    return released;
}

std::uint32_t ResourceStorage::getDataId(const FixedName& group, const FixedName& name) {
    thread::SharedLock hold(lock_);
    ResourceGroup* found = findGroup(group);
    return found ? found->getDataId(name) : 0;
}

std::int32_t ResourceStorage::getResourceNames(const FixedName& group, FixedName* out, std::int32_t capacity) {
    thread::SharedLock hold(lock_);
    ResourceGroup* found = findGroup(group);
    return found ? found->getResourceNames(out, capacity) : 0;
}

FixedName ResourceStorage::findNameByDataId(std::uint32_t dataId) {
    thread::SharedLock hold(lock_);
    // Resources live in "general" whichever group asked for them, so this one search is enough.
    ResourceGroup* general = findGroup(kGeneralGroup);
    return general ? general->findName(dataId) : FixedName{};
}

void ResourceStorage::collectDebugInfo(IDebugInfoCollector* collector) {
    thread::SharedLock hold(lock_);
    for (std::int32_t i = 0; i < groupCount_; ++i) groups_[i]->collectDebugInfo(collector);
}

bool ResourceStorage::collectReleased() {
    thread::ExclusiveLock hold(lock_);
    // Groups that still hold something survive the drop, so the caller can repeat the call until
    // it returns true.
    for (std::int32_t i = 0; i < groupCount_; ++i) groups_[i]->processPendingReleases();
    dropEmptyGroups();
    return groupCount_ == 0;
}

// Takes no lock of its own, since collectReleased takes the writer side.
void ResourceStorage::collectReleasedQuiet() { collectReleased(); }

void ResourceStorage::releaseGroup(const FixedName& group) {
    thread::ExclusiveLock hold(lock_);
    if (ResourceGroup* found = findGroup(group)) found->releaseAll();
    dropEmptyGroups();
}

void ResourceStorage::releaseAllExceptResident() {
    thread::ExclusiveLock hold(lock_);
    // "general" is skipped along with "resident" because it holds the resources that the resident
    // links refer to.
    for (std::int32_t i = 0; i < groupCount_; ++i)
        if (groups_[i]->getName() != kResidentGroup && groups_[i]->getName() != kGeneralGroup) groups_[i]->releaseAll();
    dropEmptyGroups();
}

void ResourceStorage::releaseAll() {
    thread::ExclusiveLock hold(lock_);
    for (std::int32_t i = 0; i < groupCount_; ++i) groups_[i]->releaseAll();
    dropEmptyGroups();
}

std::int32_t ResourceStorage::groupCount() {
    thread::SharedLock hold(lock_);
    return groupCount_;
}

DebugInfoCollector::DebugInfoCollector(char* buffer, std::int32_t size, const FixedName& kind)
    : end_(buffer), room_(size - 1), kind_(kind) {
    // One byte is set aside for the terminator. A size of 0 gives a room of -1, so the buffer
    // stays untouched and append refuses even an empty text.
    if (size > 0) buffer[0] = '\0';
}

void DebugInfoCollector::append(const char* text) {
    const auto length = std::int32_t(std::strlen(text));
    if (length > room_) return;
    // The terminator is copied too, and the next append overwrites it. With 2 characters of room
    // left, "abc" is skipped whole, but a later "ab" still fits.
    std::memcpy(end_, text, std::size_t(length) + 1);
    end_ += length;
    room_ -= length;
}

}  // namespace vireo::sound
