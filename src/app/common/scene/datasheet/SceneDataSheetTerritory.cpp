// The player's territory folder: the first automatic activation as the field's encounter step
// refreshes, moves on and asks about it.
#include <app/common/scene/datasheet/SceneDataSheet.h>

namespace vireo::scene {
namespace {

// Both ends count as active in isTerritoryActive: states 1 to 12 pass, 0 and 13 don't.
constexpr std::int32_t kStateRequested = 1, kStateBattle = 12;

void takeDescriptor(AutoActivateInfo& r, const Layout::VireoLayoutInstanceDummySharedFolder& d) {
    // The record now agrees with the descriptor, so any move noted earlier by
    // refreshTerritoryFolder is dropped.
    r.nextKey = -1;
    for (std::int32_t i = 0; i < Layout::VireoLayoutInstanceDummySharedFolder::kDescriptorNames; ++i)
        r.dummyFolder.descriptorNames[i] = d.descriptorNames[i];
    r.dummyFolder.territoryKey = d.territoryKey;
    r.dummyFolder.extra = d.extra;
    r.weight = r.dummyFolder.weight = d.weight;
}

}  // namespace

bool SceneDataSheet::requestTerritoryFolder(const FixedName& name, const AutoActivateRequest& request,
                                            const Layout::VireoLayoutInstanceDummySharedFolder& d) {
    // Success is judged by the list having grown. Without this test a refused request would write
    // the descriptor over whatever older record is last.
    const std::int32_t before = autoCount;
    requestAutoActivate(name, request);
    if (autoCount == before || autoLast == nullptr) return false;
    takeDescriptor(*autoLast, d);
    return true;
}

void SceneDataSheet::refreshTerritoryFolder(const Layout::VireoLayoutInstanceDummySharedFolder& d) {
    AutoActivateInfo* r = autoFirst;
    if (r == nullptr) return;
    // Another territory's descriptor never overwrites the head. With the head in group 5, key 7
    // only sets nextKey to 7, and the encounter rate stays as it was. A later descriptor with key
    // 5 sets nextKey back to -1.
    if (d.territoryKey != r->groupId) {
        r->nextKey = d.territoryKey;
        return;
    }
    takeDescriptor(*r, d);
    // The pop wait of the folder at the head scales by the weight of the ground under her.
    encounterRateFactor = d.weight;
}

bool SceneDataSheet::moveTerritoryFolderOn(const FixedName& name, const AutoActivateRequest& request,
                                           const Layout::VireoLayoutInstanceDummySharedFolder& d) {
    // The head is removed before requestTerritoryFolder takes its count, so the removal can't hide
    // the new record. When the request fails, the old folder is already gone.
    if (autoFirst != nullptr) removeHeadAutoActivate();
    return requestTerritoryFolder(name, request, d);
}

void SceneDataSheet::setFollowedKey(std::int32_t key, bool keep) {
    followedKey_ = key;
    followedKeep_ = keep;
}

// Walks the whole list, since a record further back may be active while an earlier one of the same
// group isn't.
bool SceneDataSheet::isTerritoryActive(std::int32_t territory) const {
    for (const AutoActivateInfo* r = autoFirst; r != nullptr; r = r->next)
        if (r->groupId == territory && r->state >= kStateRequested && r->state <= kStateBattle) return true;
    return false;
}

// Takes the first record of the group whatever its state, so a name doesn't mean that the
// territory is active.
FixedName SceneDataSheet::territoryName(std::int32_t territory) const {
    for (const AutoActivateInfo* r = autoFirst; r != nullptr; r = r->next)
        if (r->groupId == territory) return r->dummyFolder.descriptorName(6);
    return FixedName{};
}

AutoActivateInfo* SceneDataSheet::findFolderByEntry(const FixedName& name) const {
    // Turned away first, so an empty name can't match an entry that has no name.
    if (name.isEmpty()) return nullptr;
    for (AutoActivateInfo* r = autoFirst; r != nullptr; r = r->next) {
        // memberCount may be larger than the array, so the scan is held to kMaxEntries.
        const std::int32_t n = r->memberCount < AutoActivateInfo::kMaxEntries ? r->memberCount : AutoActivateInfo::kMaxEntries;
        for (std::int32_t i = 0; i < n; ++i)
            if (r->entries[i].name == name) return r;
    }
    return nullptr;
}

}  // namespace vireo::scene
