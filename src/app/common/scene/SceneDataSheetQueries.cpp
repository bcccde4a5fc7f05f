// Queries and small updates the data sheet offers over the map's interest definitions,
// shared folders and the field objects' scene interfaces.
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceSharedFolder.h>
#include <app/common/scene/SceneDataSheet.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cassert>
#include <cstring>

namespace vireo::scene {
namespace {
constexpr std::uint32_t kRoleInterest = 21;
}

// Hands out entry i and counts the use in a byte per entry, which releaseInterest counts down
// again. An index outside the table gives null and changes nothing.
DatasheetElementNpcInterestDef* SceneDataSheet::acquireInterest(std::int32_t i) {
    if (i < 0 || i >= SceneNpcTables::kInterestCount) return nullptr;
    DatasheetElementNpcInterestDef* entry = &npcTables->interests[i];
    if (interestUse[i] == 0xFF) {
        // The byte would wrap to 0 while the entry is still listed.
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleInterest,
                         "[SceneDataSheet] interest %d used 255 times", i);
        return entry;
    }
    // Only the step from 0 to 1 appends to interestList, so an entry stands there once however
    // many users it has.
    if (interestUse[i]++ == 0) interestList[interestListCount++] = entry;
    return entry;
}

void SceneDataSheet::releaseInterest(std::int32_t i) {
    if (i < 0 || i >= SceneNpcTables::kInterestCount) return;
    if (interestUse[i] == 0) {
        // Without this the byte wraps to 255 and the entry can never leave the list again.
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleInterest,
                         "[SceneDataSheet] interest %d released unused", i);
        return;
    }
    // The entry stays listed until its last use goes: after two acquires the first release takes
    // the byte from 2 to 1 and stops here.
    if (--interestUse[i] != 0) return;
    DatasheetElementNpcInterestDef* entry = &npcTables->interests[i];
    DatasheetElementNpcInterestDef** end = interestList + interestListCount;
    DatasheetElementNpcInterestDef** at = std::find(interestList, end, entry);
    if (at == end) return;
    // Closing the gap keeps the remaining entries in order: removing A from {A, B, C} moves B and
    // C down, then the last slot is cleared and the count becomes 2.
    std::copy(at + 1, end, at);
    interestList[--interestListCount] = nullptr;
}

SceneDataSheet::SharedFolder* SceneDataSheet::getSharedFolderAt(std::int32_t i) const {
    return i >= 0 && i < getSharedFolderCount() ? sharedFolders[std::size_t(i)] : nullptr;
}

// Only an empty folder list gives null here. Any other index is checked by the assert alone, so
// with NDEBUG the caller's own bound is all there is; getSharedFolderAt is the checked form.
SceneDataSheet::SharedFolder* SceneDataSheet::getSharedFolderAtUnchecked(std::int32_t i) const {
    if (sharedFolders.empty()) return nullptr;
    assert(i >= 0 && i < getSharedFolderCount() &&
           "shared folder index past the count: the caller's loop bound");
    return sharedFolders[std::size_t(i)];
}

// Binary search, so sharedFolders must be sorted by strcmp order of the names. A folder without a
// name compares as the empty string and therefore belongs at the front.
SceneDataSheet::SharedFolder* SceneDataSheet::findSharedFolder(const char* name) const {
    if (name == nullptr) return nullptr;
    auto nameOf = [](SharedFolder* folder) { return folder->GetName() != nullptr ? folder->GetName() : ""; };
    auto at = std::lower_bound(
        sharedFolders.begin(), sharedFolders.end(), name,
        [&](SharedFolder* folder, const char* key) { return std::strcmp(nameOf(folder), key) < 0; });
    // lower_bound stops at the first folder not below the name, which may be a different one,
    // hence the second comparison. Of several equal names the first is returned.
    return at != sharedFolders.end() && std::strcmp(nameOf(*at), name) == 0 ? *at : nullptr;
}

// Appends at the tail. The object must not be listed already, because both its links are
// overwritten.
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

void SceneDataSheet::unlinkObjectSceneInterface(ObjectSceneInterface* object) {
    if (object == nullptr) return;
    // A listed object without a predecessor must be the first one. Since unlinking clears both
    // links, a second call for the same object ends here and leaves the count alone.
    if (object->prevInterface == nullptr && firstObjectInterface != object) return;  // not listed
    if (object->prevInterface != nullptr)
        object->prevInterface->nextInterface = object->nextInterface;
    else
        firstObjectInterface = object->nextInterface;
    if (object->nextInterface != nullptr)
        object->nextInterface->prevInterface = object->prevInterface;
    else
        lastObjectInterface = object->prevInterface;
    object->prevInterface = object->nextInterface = nullptr;
    --objectInterfaceCount;
}

}  // namespace vireo::scene
