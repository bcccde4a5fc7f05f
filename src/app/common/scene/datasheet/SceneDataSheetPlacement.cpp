// The placed characters of the map (position markers with a character spec, queued for
// creation 30 a call), the map's NPC folders handed to the field AI, and the route markers'
// effects around the player. Game update thread.
#include <app/common/scene/datasheet/SceneDataSheet.h>

#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceSharedFolder.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutManager.h>
#include <app/common/scene/layout/VireoLayoutInstanceObject.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace vireo::scene {
namespace L = ::Varn::Kiva::Engine::Lay::Calyra::Layout;
using Layout::VireoLayoutInstanceObject;

namespace {
// Spreads the creation of a map's characters over many updates and then hands named layout folders
// to the field through hooks. stepPlacement is called repeatedly until it answers 1; its progress
// lives in placementStep, placementResume and placedTotal, so a slice continues where the last one
// stopped. Once the marker subtypes are done, registerFieldNpcs passes on the folder instances.
// Separately, updateRouteMarkers compares the route markers with the player's position and
// switches their effects.
constexpr std::uint32_t kRoleField = 18;
constexpr std::int32_t kFieldScene = 100;
// Placement steps 1 to 4 take the marker subtypes in this order, one subtype per step.
constexpr std::int32_t kSubtypeOrder[4] = {3, 1, 0, 2};
// Limits, folder names and report texts share the kind as index. The texts spell out the limits,
// so a changed limit needs its text changed too.
constexpr std::int32_t kNpcLimits[3] = {100, 100, 128};
const char* const kNpcFolders[3] = {"gr_npc_0002", "gr_npc_0004", "gr_fa_0006"};
const char* const kNpcReports[3] = {"ミッションNPCの数が100を超えています。<%d>", "モブNPCの数が100を超えています。<%d>",
                                    "ObjectNPCの数が128を超えています。<%d>"};
// The position in this array is the list number given to the addMarker hook, so the order matters
// to the receiver.
const char* const kMarkerFolders[5] = {"Null_0003", "Null_0013", "Null_0005", "Null_0007", "Null_0014"};
constexpr std::int32_t kRouteWork = 64, kRouteCandidates = 12, kRouteShown = 8;

FieldNpcHooks gNpcHooks;
std::mutex gNpcHooksLock;
std::atomic<bool> gSaidNpc{false}, gSaidNullOff{false};

// The game's view of an engine instance of the loaded layout; null when it has none.
VireoLayoutInstanceObject* viewOf(const SceneDataSheet& sheet, L::ILayoutInstanceObject* instance) {
    for (const auto& owned : sheet.layoutInstances)
        if (owned->getLayoutInstance() == instance) return owned.get();
    return nullptr;
}

// Needs a non-null layoutManager. An unknown folder gives an empty list, and instances without a
// game view are left out, so the result can be shorter than the folder.
SceneDataSheet::InstanceList folderInstances(const SceneDataSheet& sheet, const char* name) {
    SceneDataSheet::InstanceList out;
    L::ILayoutInstanceSharedFolder* folder = sheet.layoutManager->FindSharedFolderByName(name);
    if (folder == nullptr) return out;
    for (std::uint32_t i = 0; i < folder->GetInstanceObjectCount(); ++i)
        if (VireoLayoutInstanceObject* view = viewOf(sheet, folder->GetInstanceObject(i))) out.push_back(view);
    return out;
}

}  // namespace

void setFieldNpcHooks(const FieldNpcHooks& hooks) {
    std::lock_guard<std::mutex> hold(gNpcHooksLock);
    gNpcHooks = hooks;
}
const FieldNpcHooks& fieldNpcHooks() { return gNpcHooks; }

// Does one slice of work per call and answers 1 on the call that finishes, 0 before that. Step 0
// resets the counters, steps 1 to 4 each place a subtype over as many calls as it takes, and the
// last step registers the NPCs.
std::int32_t SceneDataSheet::stepPlacement() {
    if (placementStep == 0) {
        placedTotal = 0;
        placementResume = 0;
        placementStep = 1;
        return 0;
    }
    if (placementStep >= 1 && placementStep <= 4) {
        std::int32_t done = 0;
        placedTotal += placeMarkerCharacters(kSubtypeOrder[placementStep - 1], &done);
        if (done) ++placementStep;
        return 0;
    }
    registerFieldNpcs(mapId);
    // Exceeding the limit is only reported; the characters have already been queued by then.
    if (placedTotal >= kFieldObjectLimit)
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleField,
                         "フィールドオブジェクトが多すぎます。許容範囲[%d]体を超えました。[%d]体", kFieldObjectLimit,
                         placedTotal);
    // Back to step 0, so a further call would start a whole new placement.
    placementStep = 0;
    return 1;
}

// Queues creation commands for one subtype, from placementResume on, and answers how many it
// queued. With a slice of 30, 70 usable markers take three calls of 30, 30 and 10, and only the
// third sets done.
std::int32_t SceneDataSheet::placeMarkerCharacters(std::int32_t subtype, std::int32_t* done) {
    *done = 0;
    const InstanceList* cell = getMapInstance(3, subtype);
    const std::int32_t count = cell != nullptr ? std::int32_t(cell->size()) : 0;
    std::int32_t queued = 0;
    std::int32_t i = placementResume;
    for (; i < count; ++i) {
        // Tested before the marker is handled, so marker i is still untouched and is the right
        // place to resume. Skipped markers don't count towards the slice.
        if (queued >= kPlacementSlice) {
            placementResume = i;
            return queued;
        }
        VireoLayoutInstanceObject* marker = (*cell)[std::size_t(i)];
        if (marker->charaSpec.isEmpty()) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleField,
                             "インスタンスオブジェクト%sからキャラスペックが見つかりませんでした。",
                             marker->getInstanceName());
            continue;
        }
        if (marker->paramName.isEmpty()) continue;
        FixedName id;
        marker->getId(&id);
        ++queued;
        commandRing.pushCreateFromSpec(id, marker->charaSpec);
        placedCharacters.push_back(id);
    }
    *done = 1;
    // The next subtype has its own list and must start from its first marker.
    placementResume = 0;
    return queued;
}

// Hands instances to the field until the kind's limit is reached, and answers how many were added.
// kind must be 0 to 2, as it indexes the limit and report tables.
std::int32_t SceneDataSheet::registerNpcFolder(std::int32_t kind, const InstanceList& instances) {
    const FieldNpcHooks& hooks = fieldNpcHooks();
    if (hooks.npcCount == nullptr || hooks.addNpc == nullptr) {
        if (!gSaidNpc.exchange(true)) debugPrintf("[SceneDataSheet] no field takes the map's NPC folders: no NPC registered\n");
        return 0;
    }
    std::int32_t added = 0;
    for (VireoLayoutInstanceObject* instance : instances) {
        if (instance == nullptr) continue;
        // Asked anew for each instance, because the count serves both as the limit test and as the
        // number given to the new NPC. NPCs registered earlier therefore use up the limit too.
        const std::int32_t number = hooks.npcCount(kind);
        if (number >= kNpcLimits[kind]) {
            // The reported number is the size of the whole folder list, not the count that was
            // reached.
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleField, kNpcReports[kind], std::int32_t(instances.size()));
            return added;
        }
        hooks.addNpc(kind, instance, number);
        ++added;
    }
    return added;
}

void SceneDataSheet::registerFieldNpcs(std::int32_t map) {
    const FieldNpcHooks& hooks = fieldNpcHooks();
    // Runs before the scene test, so the hook hears of maps in other scenes as well.
    if (hooks.prepareMap != nullptr) hooks.prepareMap(map);
    if (layoutManager == nullptr || sceneNo != kFieldScene) return;
    std::int32_t added[3];
    for (std::int32_t kind = 0; kind < 3; ++kind) added[kind] = registerNpcFolder(kind, folderInstances(*this, kNpcFolders[kind]));
    if (added[0] + added[1] + added[2] > 0)
        debugPrintf("[SceneDataSheet] map %d: the layout registers %d mission, %d mob and %d object NPCs\n", map, added[0],
                    added[1], added[2]);
    for (std::int32_t list = 0; list < 5; ++list)
        for (VireoLayoutInstanceObject* instance : folderInstances(*this, kMarkerFolders[list])) {
            FixedName id;
            instance->getId(&id);
            if (hooks.addMarker != nullptr) hooks.addMarker(list, id);
        }
    for (VireoLayoutInstanceObject* instance : folderInstances(*this, "Null_0015"))
        if (hooks.setSafeAction != nullptr) hooks.setSafeAction(instance);
    if (!gSaidNullOff.exchange(true))
        debugPrintf("[SceneDataSheet] switching the marker folders' instances off is not built yet\n");
}

// Filters in two stages: a box around the player picks up to 64 active markers, then a distance
// ring per route kind picks up to 12 candidates. Both keep the order of routeMarkers, so an
// overflow drops later markers, not farther ones.
void SceneDataSheet::updateRouteMarkers() {
    if (!isMapLoaded()) return;
    float maxOf[3], minOf[3];
    for (std::int32_t k = 0; k < 3; ++k) {
        // Constants come in pairs per kind, the maximum at 2k and the minimum at 2k + 1.
        maxOf[k] = routeMarkerConstant(2 * k);
        minOf[k] = routeMarkerConstant(2 * k + 1);
    }
    // The box uses the largest of the three maxima, so it can't reject a marker horizontally that
    // its own kind would still accept.
    const float r = std::max(maxOf[0], std::max(maxOf[1], maxOf[2]));
    const float* p = playerPosition;
    VireoLayoutInstanceObject* work[kRouteWork];
    std::int32_t inside = 0, worked = 0;
    for (VireoLayoutInstanceObject* marker : routeMarkers) {
        if (!marker->isActive()) continue;
        float at[3];
        marker->getPosition(at);
        bool in = true;
        // Height counts only in this test: with r = 50, a marker 60 above the player is out,
        // however near it is on the ground.
        for (int axis = 0; axis < 3; ++axis) in = in && at[axis] >= p[axis] - r && at[axis] <= p[axis] + r;
        if (!in) continue;
        // Counting goes on past the work array's size, so the report can give the full number.
        ++inside;
        if (worked < kRouteWork) work[worked++] = marker;
    }
    if (inside > kRouteWork)
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleField, "フィールドルートマーカーが多すぎです(%d/%d)！！！！",
                         inside, kRouteWork);
    VireoLayoutInstanceObject* candidates[kRouteCandidates];
    std::int32_t count = 0;
    bool tooMany = false;
    for (std::int32_t i = 0; i < worked; ++i) {
        float at[3];
        work[i]->getPosition(at);
        const float dx = at[0] - p[0], dz = at[2] - p[2];
        const float d2 = dx * dx + dz * dz;
        // The clamp keeps an unexpected route kind inside the three-entry tables.
        const std::int32_t kind = std::clamp(work[i]->routeKind(), 0, 2);
        // Squares are compared, which avoids a square root. With limits 5 and 40, a marker at dx =
        // 3, dz = 4 has d2 = 25 and just passes.
        if (d2 < minOf[kind] * minOf[kind] || d2 > maxOf[kind] * maxOf[kind]) continue;
        if (count < kRouteCandidates) candidates[count++] = work[i];
        else tooMany = true;
    }
    if (tooMany) reportDebugError(nullptr, __FILE__, __LINE__, kRoleField, "フィールドルートマーカーおおすぎ");
    for (std::int32_t i = 0; i < shownRouteMarkerCount; ++i) {
        // These pointers were stored by an earlier call, so the list must be emptied before the
        // instances it names are destroyed.
        VireoLayoutInstanceObject* shown = shownRouteMarkers[i];
        if (std::find(candidates, candidates + count, shown) == candidates + count) shown->hideEffect();
    }
    for (std::int32_t i = 0; i < count; ++i) {
        VireoLayoutInstanceObject* c = candidates[i];
        // The effect id is checked along with the flag, so a marker already in the wanted state is
        // left alone instead of being switched on every update.
        if (c->displayFlag() && c->effectId() < 0) c->showEffect();
        else if (!c->displayFlag() && c->effectId() >= 0) c->hideEffect();
    }
    shownRouteMarkerCount = std::min(count, kRouteShown);
    for (std::int32_t i = 0; i < shownRouteMarkerCount; ++i) shownRouteMarkers[i] = candidates[i];
}

}  // namespace vireo::scene
