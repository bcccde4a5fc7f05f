// Queries and small updates the data sheet offers over the map's interest definitions,
// shared folders and the field objects' scene interfaces, and over the activation records:
// groups by name, automatic activations by name, the spawn record of a placed instance, the
// deactivation request of an automatic activation, the distance to its nearest enemy and
// what the first automatic activation's members do when they leave.
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceSharedFolder.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/layout/VireoLayoutInstanceObject.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace vireo::scene {
namespace {
constexpr std::uint32_t kRoleInterest = 21;
}

// Counts the users of each entry and keeps an entry in interestList once, however many users it
// has. Pair each call with releaseInterest.
DatasheetElementNpcInterestDef* SceneDataSheet::acquireInterest(std::int32_t i) {
    if (i < 0 || i >= SceneNpcTables::kInterestCount) return nullptr;
    DatasheetElementNpcInterestDef* entry = &npcTables->interests[i];
    if (interestUse[i] == 0xFF) {
        // The byte would wrap to 0 while the entry is still listed.
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleInterest,
                         "[SceneDataSheet] interest %d used 255 times", i);
        return entry;
    }
    // The test sees the count before the increment, so only the step from 0 to 1 adds the entry to
    // the list.
    if (interestUse[i]++ == 0) interestList[interestListCount++] = entry;
    return entry;
}

// Reverses acquireInterest: the entry leaves the list when its last user goes, and until then only
// the count drops.
void SceneDataSheet::releaseInterest(std::int32_t i) {
    if (i < 0 || i >= SceneNpcTables::kInterestCount) return;
    if (interestUse[i] == 0) {
        // Without this the byte wraps to 255 and the entry can never leave the list again.
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleInterest,
                         "[SceneDataSheet] interest %d released unused", i);
        return;
    }
    if (--interestUse[i] != 0) return;
    DatasheetElementNpcInterestDef* entry = &npcTables->interests[i];
    DatasheetElementNpcInterestDef** end = interestList + interestListCount;
    DatasheetElementNpcInterestDef** at = std::find(interestList, end, entry);
    if (at == end) return;
    // Closes the gap while keeping the order of the rest: releasing B from A, B, C leaves A, C and
    // a null in the third place.
    std::copy(at + 1, end, at);
    interestList[--interestListCount] = nullptr;
}

SceneDataSheet::SharedFolder* SceneDataSheet::getSharedFolderAt(std::int32_t i) const {
    return i >= 0 && i < getSharedFolderCount() ? sharedFolders[std::size_t(i)] : nullptr;
}

SceneDataSheet::SharedFolder* SceneDataSheet::getSharedFolderAtUnchecked(std::int32_t i) const {
    if (sharedFolders.empty()) return nullptr;
    // The assert is gone in builds with NDEBUG, where the empty test above is the one check left,
    // so the index must already be below getSharedFolderCount.
    assert(i >= 0 && i < getSharedFolderCount() &&
           "shared folder index past the count: the caller's loop bound");
    return sharedFolders[std::size_t(i)];
}

// A binary search, so sharedFolders must be sorted by strcmp order with a null name counted as an
// empty one. Out of order, an existing folder could be missed.
SceneDataSheet::SharedFolder* SceneDataSheet::findSharedFolder(const char* name) const {
    if (name == nullptr) return nullptr;
    auto nameOf = [](SharedFolder* folder) { return folder->GetName() != nullptr ? folder->GetName() : ""; };
    auto at = std::lower_bound(
        sharedFolders.begin(), sharedFolders.end(), name,
        [&](SharedFolder* folder, const char* key) { return std::strcmp(nameOf(folder), key) < 0; });
    // lower_bound gives the first folder not below the name, which may be a different one, hence
    // the equality test.
    return at != sharedFolders.end() && std::strcmp(nameOf(*at), name) == 0 ? *at : nullptr;
}

// Appends to a doubly linked list whose links live in the object itself. The object must not be
// listed already, since its links would be overwritten and it would be counted twice, and it must
// be unlinked before its memory goes away.
void SceneDataSheet::linkObjectSceneInterface(ObjectSceneInterface* object) {
    if (object == nullptr) return;
    object->prevInterface = lastObjectInterface;
    object->nextInterface = nullptr;
    if (lastObjectInterface != nullptr)
        lastObjectInterface->nextInterface = object;
    else
        firstObjectInterface = object;
    lastObjectInterface = object;
    ++objectInterfaceCount;
}

// Joins the neighbours, or moves the list's first or last pointer where there is no neighbour.
// Unlinking B from A, B, C makes A and C point at each other and takes the count from 3 to 2.
void SceneDataSheet::unlinkObjectSceneInterface(ObjectSceneInterface* object) {
    if (object == nullptr) return;
    // A null previous link means either the head or an object outside the list, and comparing with
    // the head tells them apart.
    if (object->prevInterface == nullptr && firstObjectInterface != object) return;  // not listed
    if (object->prevInterface != nullptr)
        object->prevInterface->nextInterface = object->nextInterface;
    else
        firstObjectInterface = object->nextInterface;
    if (object->nextInterface != nullptr)
        object->nextInterface->prevInterface = object->prevInterface;
    else
        lastObjectInterface = object->prevInterface;
    // With its links cleared, unlinking the object again stops at the test above instead of
    // lowering the count twice.
    object->prevInterface = object->nextInterface = nullptr;
    --objectInterfaceCount;
}

namespace {
constexpr std::uint32_t kRoleActivation = 21;
constexpr std::int32_t kStateBattle = 12;
constexpr std::int32_t kStateDeleteChara = 17;
constexpr std::int32_t kLastLiveState = 16;
}  // namespace

// Bit i of groupMask says whether groups[i] is in use, so a name left in a slot whose bit is clear
// is not found.
ActivationGroup* SceneDataSheet::findGroup(const FixedName& name) {
    for (std::int32_t i = 0; i < kGroupCount; ++i)
        if ((groupMask >> i & 1u) != 0 && groups[i].groupName == name) return &groups[i];
    return nullptr;
}

AutoActivateInfo* SceneDataSheet::findAutoActivation(const FixedName& name) const {
    // An empty name stands for the first record, which is how requestDeactivate can be called
    // without knowing a name.
    if (name.isEmpty()) return autoFirst;
    for (AutoActivateInfo* r = autoFirst; r != nullptr; r = r->next)
        if (r->folderName == name) return r;
    return nullptr;
}

// On false the output is not written. The size assertion matters because the copy reads
// kSpawnRecordSize bytes from the matrix.
bool SceneDataSheet::findSpawnRecord(const Layout::VireoLayoutInstanceObject* instance,
                                     std::uint8_t out[kSpawnRecordSize]) const {
    // Only an enabled instance that names a character has one to place.
    if (instance == nullptr || !instance->isEnabled() || instance->charaSpec.isEmpty()) return false;
    static_assert(sizeof instance->worldMatrix == kSpawnRecordSize, "a spawn record is the world matrix");
    std::memcpy(out, &instance->worldMatrix, kSpawnRecordSize);
    return true;
}

// Marks the record and leaves the removal to later processing, unless the request is immediate,
// which also moves the state on. An empty name with no records is accepted quietly, while an
// unknown name is reported.
void SceneDataSheet::requestDeactivate(const FixedName& name, std::int32_t value, const DeactivateRequest* request) {
    AutoActivateInfo* record = findAutoActivation(name);
    if (record == nullptr) {
        if (!name.isEmpty())
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleActivation,
                             "アクティベートされていない名前を破棄しようとしました<%s>\n", name.c_str());
        return;
    }
    // Only the low 8 bits are kept, so 256 would be stored as 0.
    record->deactivateValue = std::uint8_t(value);
    record->deactivateRequested = 1;
    firstPopPending = false;
    if (request != nullptr && request->immediate) {
        firstPopPending = true;
        if (request->script && !record->linkName.isEmpty())
            debugPrintf("[SceneDataSheet] the leave script of <%s> is not read: r_bt_sct_sch names no method yet\n",
                        record->linkName.c_str());
        // A live record leaves through the group's deletion, as a normal deactivation does.
        if (record->state <= kLastLiveState) record->state = kStateDeleteChara;
    } else if (record->state == kStateBattle) {
        // Without an immediate request a record in battle keeps its state and just loses its
        // battle flags. An immediate one instead moves states up to 16 to 17, and higher states
        // stay, so a deletion already under way is not set back.
        record->battleFlags = 0;
    }
}

// Returns the first record in list order with this id, or null.
AutoActivateInfo* SceneDataSheet::findFolderById(std::int32_t id) const {
    for (AutoActivateInfo* r = autoFirst; r != nullptr; r = r->next)
        if (r->folderId == id) return r;
    return nullptr;
}

AutoActivateInfo* SceneDataSheet::findFolderByGroup(std::int32_t group) const {
    for (AutoActivateInfo* r = autoFirst; r != nullptr; r = r->next)
        if (r->groupId == group) return r;
    return nullptr;
}

FixedName SceneDataSheet::makeAutoName(const FixedName& name) {
    char text[32];
    // The prefix takes 5 of the 15 characters, which leaves 10 for the name: chest_room_12 and
    // chest_room_13 both become auto_chest_room. Names of members need to differ within their
    // first 10 characters to stay apart.
    std::snprintf(text, sizeof text, "auto_%s", name.c_str());
    return FixedName::fromText(text);  // cut to 15 characters
}

FixedName SceneDataSheet::getMemberAutoName(const AutoActivateInfo& record, std::int32_t i) {
    // memberCount may exceed what the entries array holds, so the bound is the smaller of the two.
    // An index outside it gives an empty name.
    const std::int32_t n = std::min(record.memberCount, AutoActivateInfo::kMaxEntries);
    return i >= 0 && i < n ? makeAutoName(record.entries[i].name) : FixedName{};
}

// Expects the name in the form makeAutoName gives, not the member's plain name. Where shortened
// names coincide, the first record in the list wins.
AutoActivateInfo* SceneDataSheet::findFolderByMember(const FixedName& name) const {
    for (AutoActivateInfo* r = autoFirst; r != nullptr; r = r->next) {
        const std::int32_t n = std::min(r->memberCount, AutoActivateInfo::kMaxEntries);
        for (std::int32_t i = 0; i < n; ++i)
            if (makeAutoName(r->entries[i].name) == name) return r;
    }
    return nullptr;
}

// True for a name that belongs to no automatic record, and otherwise just while its record is in
// the battle state.
bool SceneDataSheet::isMemberFreeOrInBattle(const FixedName& name) const {
    const AutoActivateInfo* record = findFolderByMember(name);
    return record == nullptr || record->state == kStateBattle;
}

std::int32_t SceneDataSheet::getGroupMembers(const FixedName& name, std::int32_t* out, std::int32_t max) {
    // Comes before the map and null checks, so too large a request is fatal even when no map is
    // loaded.
    if (max >= ActivationGroup::kSlots + 1)
        plat::os::fatal("[SceneDataSheet] getGroupMembers: at most 127 members, %d asked", max);
    if (!isMapLoaded() || out == nullptr || max <= 0) return 0;
    const ActivationGroup* group = findGroup(name);
    if (group == nullptr) return 0;
    std::int32_t count = 0;
    // The mask is split into 64-bit words: slot 70 is bit 6 of word 1. Ids come out in slot order,
    // and a result equal to max does not tell whether more members remain.
    for (std::int32_t slot = 0; slot < ActivationGroup::kSlots && count < max; ++slot)
        if ((group->slotMask[slot / 64] >> (slot % 64) & 1u) != 0) out[count++] = group->slots[slot];
    return count;
}

std::int32_t SceneDataSheet::getGroupValue(const FixedName& name) {
    const ActivationGroup* group = findGroup(name);
    // An absent group gives 0, so a result of 0 alone does not prove that the group exists.
    return group != nullptr ? group->groupValue() : 0;
}

void SceneDataSheet::removeGroupMember(const FixedName& name, std::int32_t id) {
    ActivationGroup* group = findGroup(name);
    if (group == nullptr) return;
    for (std::int32_t slot = 0; slot < ActivationGroup::kSlots; ++slot) {
        std::uint64_t& word = group->slotMask[slot / 64];
        // The 1 is widened before the shift because the bit number goes up to 63.
        const std::uint64_t bit = std::uint64_t(1) << (slot % 64);
        // The mask is tested before the id, since a removed member's id stays behind in its slot.
        if ((word & bit) == 0 || group->slots[slot] != id) continue;
        word &= ~bit;
        --group->memberTotal;
        return;
    }
}

// A negative group number takes every group in use. Unless folders are skipped, the folder name of
// the first automatic record with this group number is added too, if there is room.
std::int32_t SceneDataSheet::collectGroupNames(std::int32_t groupNo, FixedName* out, std::int32_t max,
                                               bool skipFolders) {
    if (!isMapLoaded() || out == nullptr || max <= 0) return 0;
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < kGroupCount && count < max; ++i) {
        if ((groupMask >> i & 1u) == 0) continue;
        if (groupNo < 0 || groups[i].groupNo == groupNo) out[count++] = groups[i].groupName;
    }
    if (skipFolders || count >= max) return count;
    if (const AutoActivateInfo* record = findFolderByGroup(groupNo)) {
        // The folder may share its name with a group already collected, so the part written so far
        // is searched to avoid listing it twice.
        if (std::find(out, out + count, record->folderName) == out + count) out[count++] = record->folderName;
    }
    return count;
}

// Looks at the groups alone. A number held just by an automatic record counts as unused here.
bool SceneDataSheet::isGroupNoUsed(std::int32_t groupNo) const {
    if (!isMapLoaded()) return false;
    for (std::int32_t i = 0; i < kGroupCount; ++i)
        if ((groupMask >> i & 1u) != 0 && groups[i].groupNo == groupNo) return true;
    return false;
}

bool SceneDataSheet::isGroupName(const FixedName& name) const {
    if (!isMapLoaded()) return false;
    for (std::int32_t i = 0; i < kGroupCount; ++i)
        if ((groupMask >> i & 1u) != 0 && groups[i].groupName == name) return true;
    return false;
}

Layout::VireoLayoutInstanceSharedFolder* SceneDataSheet::findSharedFolderById(std::int32_t id) const {
    for (Layout::VireoLayoutInstanceSharedFolder* folder : activationFolders)
        if (folder->getKey() == id) return folder;
    return nullptr;
}

// Acts on the first automatic record only: its members are addressed by their auto names, and then
// its running effects are finished.
void SceneDataSheet::hideFirstFolderMembers() {
    AutoActivateInfo* record = autoFirst;
    if (record == nullptr) return;
    ISceneActivationServices& field = activationServices();
    const std::int32_t n = std::min(record->memberCount, AutoActivateInfo::kMaxEntries);
    for (std::int32_t i = 0; i < n; ++i) field.clearFieldObjectActiveBit(getMemberAutoName(*record, i));
    // Taken by reference so that each finished id becomes -1, the mark of an empty place. A second
    // call then finishes nothing twice.
    for (std::int32_t& id : record->effectIds) {
        if (id == -1) continue;
        field.finishEffect(id);
        id = -1;
    }
}

void SceneDataSheet::resetFirstFolderMembers() {
    const AutoActivateInfo* record = autoFirst;
    if (record == nullptr) return;
    constexpr std::int32_t kHiMoveKeyReset = 66;
    ISceneActivationServices& field = activationServices();
    const std::int32_t n = std::min(record->memberCount, AutoActivateInfo::kMaxEntries);
    for (std::int32_t i = 0; i < n; ++i) {
        // A result of -1 means that there is no scene object under the name, and that member is
        // skipped.
        const std::int32_t object = field.characterSceneObject(getMemberAutoName(*record, i));
        if (object != -1) api::SetObjectHiMoveParam(object, 0, kHiMoveKeyReset, SceneValue16{});
    }
}

float SceneDataSheet::getNearestMemberDistance(const AutoActivateInfo* record) const {
    if (record == nullptr) return 0.0f;
    ISceneActivationServices& field = activationServices();
    float player[16];
    field.getPlayerMatrix(player);
    // Also the answer when no member has a placement, and the upper limit for members farther
    // away. A null record gives 0 instead, the same as a member right at the player.
    float nearest = 100000.0f;
    const std::int32_t n = record->memberCount < AutoActivateInfo::kMaxEntries ? record->memberCount
                                                                                : AutoActivateInfo::kMaxEntries;
    for (std::int32_t i = 0; i < n; ++i) {
        float at[3], size = 0.0f;
        // Asks with the member's plain name, not the auto name that the hide and reset methods
        // use.
        if (!field.getCharacterPlacement(record->entries[i].name, at, &size)) continue;
        const float dx = at[0] - player[12], dy = at[1] - player[13], dz = at[2] - player[14];
        // Measures to the member's edge rather than its centre: 10 units away with a size of 2
        // gives 8, and with a size of 12 the result is raised to 0.
        float d = std::sqrt(dx * dx + dy * dy + dz * dz) - size;
        if (d < 0.0f) d = 0.0f;
        if (d < nearest) nearest = d;
    }
    return nearest;
}

}  // namespace vireo::scene
