/*
 * Keeps the opened, closed, shown and two-bit state of named markers, and carries changes over to
 * the matching scene actor. Installed hooks turn a name into a row and the row's index into two
 * state words; the same name also leads to an object id and from there to a layout instance. The
 * words are written before the actor is sought, so a marker's state is kept even when no actor is
 * present. Other functions work on the object records directly, for visibility and the mission
 * flag, singly or by group.
 */
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldApiMarker.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/NameSet7.h>
#include <app/common/scene/api/SceneApi.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::field::api {
namespace {

// A two-bit field in flag word 0, bits 21 and 22, giving the mask 0x600000.
constexpr std::uint32_t kStateShift = 21, kStateMask = 3u << kStateShift;
constexpr std::uint32_t kOpened = 1u << 23;   // flag word 1
constexpr std::uint32_t kClosed = 1u << 13;   // flag word 2
constexpr std::uint32_t kShown = 1u << 15;    // flag word 2
constexpr std::uint32_t kMissionAcceptable = 1u << 22;
constexpr std::int32_t kGroupBits = 10;
constexpr std::int32_t kShowBit = 3;

FieldMarkerHooks gHooks;

// The row and its two state words; false without a row or with a state index past the table.
bool marker(const FixedName& name, FieldMarkerRow* row, std::uint32_t** words) {
    if (!gHooks.findRow || !gHooks.stateWords || !gHooks.findRow(name, row)) return false;
    // The low 11 bits of the row's word are the index: 0x1805 gives 5.
    const std::int32_t index = std::int32_t(row->word & 0x7FFu);
    if (index >= kMarkerStates) return false;
    *words = gHooks.stateWords(index);
    return *words != nullptr;
}

FieldObject* record(std::int32_t id) {
    FieldObjectManager* objects = FieldObjectManager::getInstance();
    return objects ? objects->getObject(id) : nullptr;
}

bool hasManualName(const FieldObject& object) {
    // A negative reference, or one with bit 16 or 17 set, is not looked up as a mission entry.
    if (object.entryRef < 0 || (object.entryRef & 0x30000)) return false;
    // The manager is used without a null test because the caller got this object through record(),
    // which needs the manager.
    const ai::MissionNpcEntry* entry = FieldObjectManager::getInstance()->missionNpcs().getEntry(object.entryRef);
    if (!entry || (entry->type != 998 && entry->type != 997 && entry->type != 282)) return false;
    return gHooks.hasCheckedCustomText && gHooks.hasCheckedCustomText();
}

}  // namespace

void setFieldMarkerHooks(const FieldMarkerHooks& hooks) {
    // Installed once at start-up, before the field runs (tests restore the empty set).
    gHooks = hooks;
}

std::int32_t SetMarkerObjectState(const FixedName& name, std::int32_t state) {
    FieldMarkerRow row;
    std::uint32_t* words = nullptr;
    // Replaces only the two state bits: state 2 stores 0x400000. A name without a marker row skips
    // this, but its object is still updated below.
    if (marker(name, &row, &words)) words[0] = (words[0] & ~kStateMask) | (std::uint32_t(state & 3) << kStateShift);
    const std::int32_t id = FindObjectIdByName(name);
    // -1 means no object was found; the state word may already have been changed.
    if (!record(id)) return -1;
    return std::int32_t(scene::api::SetActorNamePlateField(GetObjectLayoutInstance(id, 0), state));
}

// Returns true only for the call that opens the marker. An unknown or already opened marker gives
// false and leaves the label alone.
bool OpenTreasureMarker(const FixedName& name, std::int32_t showLabel) {
    FieldMarkerRow row;
    std::uint32_t* words = nullptr;
    if (!marker(name, &row, &words)) return false;
    if (words[0] & kOpened) return false;
    words[0] |= kOpened;
    if (!showLabel) return true;
    const std::int32_t handle = GetObjectLayoutInstance(FindObjectIdByName(name), 0);
    // A marker closed before it was opened goes straight to its second label.
    if (handle != -1) scene::api::SetActorDisplayName(handle, (words[1] & kClosed) ? row.secondLabel : row.firstLabel);
    return true;
}

// Returns a negative id unchanged when the name has no object, and 0 when the record, marker or
// actor is missing.
std::int32_t RefreshTreasureMarkerLabel(const FixedName& name) {
    const std::int32_t id = FindObjectIdByName(name);
    if (id < 0) return id;
    const FieldObject* object = record(id);
    if (!object) return 0;
    FixedName label;
    // Tested first, so such an object gets its label without needing a marker row.
    if (hasManualName(*object)) {
        label = FixedName::fromText("manual_name");
    } else {
        FieldMarkerRow row;
        std::uint32_t* words = nullptr;
        if (!marker(name, &row, &words)) return 0;
        label = (words[1] & kClosed) ? row.secondLabel : row.firstLabel;
    }
    const std::int32_t handle = GetObjectLayoutInstance(id, 0);
    return handle == -1 ? 0 : std::int32_t(scene::api::SetActorDisplayName(handle, label));
}

void CloseTreasureMarker(const FixedName& name) {
    FieldMarkerRow row;
    std::uint32_t* words = nullptr;
    if (!marker(name, &row, &words) || (words[1] & kClosed)) return;
    words[1] |= kClosed;
    // An unopened marker is recorded as closed but keeps its present label; OpenTreasureMarker
    // picks the second one later.
    if (!(words[0] & kOpened)) return;
    const std::int32_t handle = GetObjectLayoutInstance(FindObjectIdByName(name), 0);
    if (handle != -1) scene::api::SetActorDisplayName(handle, row.secondLabel);
}

std::int32_t SetMarkerShown(const FixedName& name, std::int32_t on) {
    FieldMarkerRow row;
    std::uint32_t* words = nullptr;
    if (!marker(name, &row, &words)) return 0;
    const bool want = on != 0;
    // No change means no actor call. Past this point the bit is known to differ, so the
    // exclusive-or below sets it to the wanted value.
    if (((words[1] & kShown) != 0) == want) return want ? 1 : 0;
    words[1] ^= kShown;
    const std::int32_t handle = GetObjectLayoutInstance(FindObjectIdByName(name), 0);
    if (handle != -1) scene::api::SetActorNamePlateB(handle, want ? 1 : 0);
    return want ? 1 : 0;
}

// On success returns the whole updated flag word, not just the mission bit.
std::int32_t SetMissionAcceptable(const FixedName& name, std::int32_t flag) {
    const std::int32_t id = FindObjectIdByName(name);
    if (id < 0) return id;
    debugPrintf("Mission acceptable <%.15s> <flag %d>\n", name.c_str(), flag);
    FieldObject* object = record(id);
    if (!object) return -1;
    object->flagsA = flag ? object->flagsA | kMissionAcceptable : object->flagsA & ~kMissionAcceptable;
    return std::int32_t(object->flagsA);
}

std::int32_t ShowObject(std::int32_t id) {
    FieldObject* object = record(id);
    if (!object) return 0;
    // Stored in the record even when there is no scene object to show.
    object->visible = true;
    if (object->sceneHandle != -1) scene::api::SetObjectVisible(object->sceneHandle, true);
    return 1;
}

std::int32_t HideObject(std::int32_t id) {
    FieldObject* object = record(id);
    if (!object) return 0;
    object->visible = false;
    if (object->sceneHandle != -1) scene::api::SetObjectVisible(object->sceneHandle, false);
    return 1;
}

void SetObjectGroupsVisible(std::int32_t show, std::uint32_t mask) {
    NameSet7 names;
    if (gHooks.groupNames) {
        for (std::int32_t bit = 0; bit < kGroupBits; ++bit) {
            // Mask 0x5 picks groups 0 and 2; bits from 10 up are ignored.
            if (!(mask & (1u << bit))) continue;
            FixedName found[64];
            const std::int32_t n = gHooks.groupNames(bit, found, 64);
            // The second limit keeps the reads inside the array if the hook reports more than 64
            // names.
            for (std::int32_t i = 0; i < n && i < 64; ++i) names.add(found[i]);
        }
    }
    for (std::int32_t slot = 0; slot < names.count(); ++slot) {
        const std::int32_t id = FindObjectIdByName(names.name(slot));
        // Names with no object at present are skipped.
        if (id < 0) continue;
        if (show)
            ShowObject(id);
        else
            HideObject(id);
        // Besides its visibility, the actor gets bit 3 set to 1 when shown and 0 when hidden.
        const std::int32_t handle = GetObjectLayoutInstance(id, 0);
        if (handle != -1) scene::api::SetActorStopAndDisableBit(handle, kShowBit, show ? 1 : 0);
    }
}

}  // namespace vireo::field::api
