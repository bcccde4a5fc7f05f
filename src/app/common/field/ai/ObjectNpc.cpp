// The object NPC: its can-activate rules, binding and release, its step, the pose parameter,
// the lifetime test and the cinema sizes of its style row.
#include <app/common/ds/Datasheet.h>
#include <app/common/field/ai/FieldAiUtility.h>
#include <app/common/field/ai/MissionNpcManager.h>
#include <util/lib_gf/WorldTime.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>

namespace vireo::field::ai {

namespace {
constexpr std::uint32_t kDataCode = 19;
constexpr std::uint32_t kItemFirst = 0x10000u, kItemSecond = 0x20000u;

// Joins whole units and tenths, so 2 and 5 give 2.5. Only when both are zero is the sum exactly
// 0.0, which means unset and selects the fallback.
float sizeOf(std::uint32_t units, std::uint32_t tenths, float fallback) {
    const float size = float(units) + float(tenths) * 0.1f;
    return size == 0.0f ? fallback : size;
}

// Compares the whole text, so a name with a look suffix does not match its bare spec.
bool isSpec(const FixedName& spec, const char* text) { return std::strcmp(spec.c_str(), text) == 0; }
}  // namespace

// Look 0 keeps the bare name; any other look is appended with at least two digits, so "f066" with
// look 3 becomes "f06603".
FixedName ObjectNpc::lookSpecName(const FixedName& spec, std::int32_t look) {
    return look != 0 ? formName("%s%02d", spec.c_str(), look) : spec;
}

// The suspend mode is tested first and overrides the spec rules: mode 2 gives 6 and higher modes
// keep the current value. For "f066", poses 0 to 4 pass through, 5 becomes 12, and larger ones
// keep the current value. Specs without a rule give 0.
std::int32_t ObjectNpc::poseParameter24(std::int32_t suspendMode, const FixedName& spec, std::uint32_t pose,
                                        std::uint32_t itemFlags, std::int32_t current) {
    if (suspendMode > 1) return suspendMode == 2 ? 6 : current;
    if (isSpec(spec, "f066")) {
        if (pose <= 4) return std::int32_t(pose);
        return pose == 5 ? 12 : current;
    }
    if (isSpec(spec, "f800")) {
        // The first item flag wins when both are set.
        if (itemFlags & kItemFirst) return 9;
        if (itemFlags & kItemSecond) return 11;
        return 5;
    }
    return 0;
}

// Compares whole elapsed minutes with the limit, and the limit itself is still alive: with 1 hour
// 30 minutes, 90 elapsed minutes return false and 91 return true. A start time later than now is
// never over.
bool ObjectNpc::isLifetimeOver(std::uint32_t hours, std::uint32_t minutes, std::int64_t startTicks,
                               std::int64_t nowTicks) {
    const std::int64_t elapsed = (nowTicks - startTicks) / Gf::WorldTime::kTicksPerMinute;
    return elapsed > std::int64_t(hours) * 60 + std::int64_t(minutes);
}

// Decodes one of the two sizes in a style row, each made of a shape bit and two pairs of units and
// tenths. A null row returns the default size. The raw digits go into bytes so that callers can
// detect a change without comparing floats.
ObjectCinemaSize ObjectNpc::cinemaSize(const std::uint8_t* styleRow, bool callBack) {
    ObjectCinemaSize out;
    if (styleRow == nullptr) return out;
    std::uint32_t u1, t1, u2, t2;
    if (callBack) {
        out.box = readPackedField(styleRow, {14, 31, 1}) != 0;
        // Here the tenths are eight bits wide, not four as in the other branch. The last field
        // opens word 16 because only four bits are left in word 15.
        u1 = readPackedField(styleRow, {15, 4, 8});
        t1 = readPackedField(styleRow, {15, 12, 8});
        u2 = readPackedField(styleRow, {15, 20, 8});
        t2 = readPackedField(styleRow, {16, 0, 8});
    } else {
        out.box = readPackedField(styleRow, {14, 10, 1}) != 0;
        u1 = readPackedField(styleRow, {14, 11, 8});
        t1 = readPackedField(styleRow, {14, 19, 4});
        u2 = readPackedField(styleRow, {14, 23, 8});
        t2 = readPackedField(styleRow, {15, 0, 4});
    }
    out.first = sizeOf(u1, t1, 3.0f);
    // The fallback for the second measure depends on the shape, so box must be decoded before
    // this. A cylinder with digits 1, 5, 0, 0 becomes 1.5 and 2.0, while its bytes keep the zeros.
    out.second = sizeOf(u2, t2, out.box ? 3.0f : 2.0f);
    out.bytes[0] = std::uint8_t(u1);
    out.bytes[1] = std::uint8_t(t1);
    out.bytes[2] = std::uint8_t(u2);
    out.bytes[3] = std::uint8_t(t2);
    return out;
}

// Refuses in order: a blocked NPC, one with neither a placement nor a lost item, a retired one, a
// lost item no longer kept, a look that differs from the row, a running timer, and a missing spec
// or suspend mode 1. It is not a pure query, since it can set kRetire.
bool ObjectNpc::canActivate(const MissionNpcManager& manager, IMissionNpcWorld& world) {
    if (getNpcBlock() != 0) return false;
    if (!placed && lostItem == nullptr) return false;
    if (flags & kRetire) return false;
    if (lostItem != nullptr && !manager.isLostItemKept(lostItem)) {
        // Only an object that was on show is reported. Setting kRetire makes the earlier test
        // return on later calls, so the message comes once.
        if (flags & kShown) {
            reportDebugError(nullptr, __FILE__, __LINE__, kDataCode,
                             "落し物が配置されて古い落し物が消えました。配置しすぎてはいませんよね？");
            flags |= kRetire;
        }
        return false;
    }
    const std::int32_t row = std::int32_t(objectWord & kRowMask);
    // followLook() brings the stored look up to date while the object is hidden, after which this
    // test can pass again.
    if (world.objectRowLook(row) != look()) return false;
    // Kinds 0 and 1 ignore the timer. While it runs, kinds 2 and 3 are refused outright, and kind
    // 4 is refused without a field object or when its actor is in one of three chara kinds.
    if (kind() > 1 && world.isObjectTimerRunning(row, lostItem)) {
        if (kind() == 2 || kind() == 3) return false;
        if (kind() == 4) {
            if (fieldObject < 0) return false;
            const std::int32_t chara = world.actorCharaKind(world.sceneHandleOf(fieldObject));
            if (chara == 36868 || chara == 36872 || chara == 36876) return false;
        }
    }
    return (flags & kHasSpec) != 0 && suspendMode() != 1;
}

// Finds the field object by name, prepares it if there is one, and registers the activation in
// either case. update() keeps the returned task and waits for it to end.
std::int32_t ObjectNpc::activate(IMissionNpcWorld& world) {
    fieldObject = world.findFieldObjectSlot(name);
    const std::int32_t row = std::int32_t(objectWord & kRowMask);
    if (fieldObject >= 0) {
        // The tag 2 sits above the index, so index 5 gives 131077. An index that needs more than
        // 16 bits would run into the tag.
        world.setFieldObjectState(fieldObject, std::int32_t((2u << 16) | std::uint32_t(index)));
        world.setFieldObjectFlag20(fieldObject, true);
        if (world.isObjectTalkable(row)) world.setFieldObjectTalkable(fieldObject, true);
        if (world.specHasItemListener(specRecord)) world.setItemListener(fieldObject, true);
    }
    return world.registerObjectActivation(name, (objectWord & kF801) != 0);
}

void ObjectNpc::deactivate(MissionNpcManager& manager, IMissionNpcWorld& world) {
    if (fieldObject >= 0) world.setItemListener(fieldObject, false);
    if (soundEmitter >= 0) world.releaseNpcSoundEmitter(soundEmitter);
    soundEmitter = -1;
    // refreshStyle() requests an emitter only when the id changes. Keeping the old id here would
    // leave the object silent after it is shown again with the same sound.
    soundId = 0;
    // The box bits in objectWord record which pool each cinema came from, and the pointer alone
    // does not tell. They must still match the held cinemas when this runs.
    manager.releaseCinema((objectWord & kActionBox) ? NpcCinemaKind::ActionBox : NpcCinemaKind::Action, actionCinema);
    manager.releaseCinema(NpcCinemaKind::Treasure, treasureCinema);
    manager.releaseCinema((objectWord & kCallBackBox) ? NpcCinemaKind::CallBackBox : NpcCinemaKind::CallBack,
                          callBackCinema);
    actionCinema = treasureCinema = callBackCinema = nullptr;
    // Emptied so that the next style refresh registers them again.
    manager.setNpcInterestPoint(name, false, FixedName{});
    manager.setNpcInterestPoint(name, true, FixedName{});
    interestNames[0] = interestNames[1] = FixedName{};
    if (motionTask >= 0) world.endScriptTask(motionTask);
    motionTask = activationTask = -1;
    BaseNpc::deactivate(world);
    flags &= ~(kShown | kTimedMotion | kStateMask);
    world.unregisterActivation(name);
}

// States 1 and 2 both settle the position, 3 activates, and 4 waits for the task before returning
// to 0. Unlike the mob there is no path search, because the position comes from the lost item or
// the placement.
void ObjectNpc::update(IMissionNpcWorld& world, bool frozen) {
    switch (state()) {
    case 1:
    case 2:
        if (lostItem != nullptr) {
            // A lost item supplies only a position, so the rotation left from an earlier placement
            // has to be wiped first.
            matrix.setIdentity();
            matrix[3] = {lostItem->position.x, lostItem->position.y, lostItem->position.z, 1.0f};
        } else {
            world.placementMatrix(*this, &matrix);
        }
        setState(3);
        break;
    case 3:
        activationTask = activate(world);
        setState(4);
        break;
    case 4:
        // Leaves only the switch; the timed motion is still watched below while the task runs.
        if (world.isScriptTaskValid(activationTask)) break;
        if (motionTask >= 0) world.endScriptTask(motionTask);
        motionTask = activationTask = -1;
        endStart(world);
        flags |= kShown;
        setState(0);
        // Kinds 1 to 4 map to consecutive motions, so kind 3 plays kEntryMotion + 2. Other kinds
        // play nothing.
        if (motionKind >= 1 && motionKind <= 4)
            world.playActorMotion(world.sceneHandleOf(fieldObject), kEntryMotion + motionKind - 1);
        break;
    default:
        break;
    }
    watchTimedMotion(world, frozen);
    if ((flags & kShown) != 0 && fieldObject >= 0) world.fieldObjectMatrix(fieldObject, &matrix);
}

// Stops the timer of an object whose lifetime has run out. Only kind 4 also moves to the destroyed
// style row, and true is returned only when that change is made.
bool ObjectNpc::refreshLifetime(IMissionNpcWorld& world) {
    const std::int32_t k = kind();
    if (k != 1 && k != 3 && k != 4) return false;
    const std::int32_t row = std::int32_t(objectWord & kRowMask);
    std::uint32_t hours = 0, minutes = 0;
    std::int64_t start = 0;
    if (!world.objectLifetime(row, &hours, &minutes, &start)) return false;
    if (!isLifetimeOver(hours, minutes, start, world.worldTimeTicks())) return false;
    world.stopObjectTimer(row);
    const FixedName destroyed = FixedName::fromText("fsh_destruction");
    // The name test keeps the schedule from being taken again for an object that is already
    // destroyed.
    if (k != 4 || rowName == destroyed) return false;
    rowName = destroyed;
    world.takeStyleSchedule(*this, destroyed);
    return true;
}

namespace {
// The widths of three, three and five bits must agree with the masks applied to the values written
// in setUp(), followLook() and refreshStyleWindow().
constexpr std::uint32_t kSuspendBits = 7u << ObjectNpc::kSuspendShift, kKindBits = 7u << ObjectNpc::kKindShift,
                        kLookBits = 31u << ObjectNpc::kLookShift;
constexpr std::uint32_t kCheckScriptWord = 2;
}  // namespace

// Binds the object to a new name and loads its definition. It clears lostItem, so a caller binding
// a lost item has to set that afterwards. On failure the new name stays in place, the style data
// is emptied and the row becomes 0.
bool ObjectNpc::setUp(IMissionNpcWorld& world, const FixedName& newName) {
    lostItem = nullptr;
    debugPrintf("A-ObjectNpc      : %s - %s\n", name.c_str(), newName.c_str());
    // Must come before the member is overwritten, because the rename needs the old name as well as
    // the new one.
    world.renameFieldObject(name, newName);
    name = newName;
    objectWord &= ~kF801;
    ObjectDefinition def;
    if (!world.findObjectDefinition(newName, &def)) {
        reportDebugError(nullptr, __FILE__, __LINE__, kDataCode, "ObjDefに登録がないですよ[%s]", newName.c_str());
        styleName = scriptArg = FixedName{};
        styleRow = styleSchedule = nullptr;
        objectWord &= ~(kRowMask | kSuspendBits | kKindBits | kQuickSuspend | kLookBits);
        runScriptHook(world);
        return false;
    }
    // Each value is masked to its field width, so an oversized one cannot spill into its
    // neighbours: look 33 would be stored as 1.
    objectWord = (objectWord & ~(kRowMask | kLookBits | kKindBits)) | (std::uint32_t(def.row) & kRowMask) |
                 (std::uint32_t(def.look) & 31u) << kLookShift | (std::uint32_t(def.kind) & 7u) << kKindShift;
    // The spec is kept without its look suffix so that followLook() can build the name again for
    // another look.
    baseSpec = def.spec;
    const FixedName spec = lookSpecName(def.spec, def.look);
    if (isSpec(spec, "f801")) objectWord |= kF801;
    setSpec(world, spec);
    styleSchedule = def.styleSchedule;
    rowName = def.rowName;
    // Forgetting the registered names makes the next refreshStyle() register the non-empty ones
    // again.
    interestNames[0] = interestNames[1] = FixedName{};
    // Without a schedule the default style is fixed here; with one, refreshStyleWindow() selects
    // the style by the current window.
    if (styleSchedule == nullptr) {
        styleName = def.defaultStyle;
        styleRow = world.findStyleRow(styleName);
    }
    runScriptHook(world);
    refreshStyleWindow(world);
    return true;
}

// Builds the object's name from the item's slot, so slot 7 gives "pm_faoF99_1007". The item is
// bound even when no definition is found, and the return value reports only the lookup.
bool ObjectNpc::placeLostItem(IMissionNpcWorld& world, DropItem* node) {
    if (node == nullptr) return false;
    const bool found = setUp(world, formName("pm_faoF99_100%d", node->slot()));
    // Has to follow setUp(), which clears this pointer.
    lostItem = node;
    world.stopObjectTimer(std::int32_t(objectWord & kRowMask));
    objectWord &= ~(kSuspendBits | kQuickSuspend);
    return found;
}

void ObjectNpc::reset(IMissionNpcWorld& world) {
    placed = false;
    lostItem = nullptr;
    // Goes back to the name in appliedName, with the field object renamed along with it. Equal
    // names skip the rename.
    if (!(appliedName == name)) {
        debugPrintf("D-ObjectNpc      : %s - %s\n", name.c_str(), appliedName.c_str());
        world.renameFieldObject(name, appliedName);
        name = appliedName;
    }
    flags &= ~(0x3fu | kTimedMotion | kAltSearch | kModeB);
    endStart(world);
    motionTask = activationTask = -1;
}

// Reloads the definition under the current binding. Both interest points are emptied first, while
// the name they were registered under is still at hand. A placement takes precedence over a lost
// item; with neither, only the points are cleared.
void ObjectNpc::rebind(MissionNpcManager& manager, IMissionNpcWorld& world) {
    manager.setNpcInterestPoint(name, false, FixedName{});
    manager.setNpcInterestPoint(name, true, FixedName{});
    if (placed)
        setUp(world, name);
    else if (lostItem != nullptr)
        placeLostItem(world, lostItem);
}

// Calls the check script named in the schedule. Row 0 is reported but does not itself end the
// call; the schedule test after it does that for a failed setUp(), which has emptied the schedule.
void ObjectNpc::runScriptHook(IMissionNpcWorld& world) {
    const std::int32_t row = std::int32_t(objectWord & kRowMask);
    if (row == 0)
        reportDebugError(nullptr, __FILE__, __LINE__, kDataCode, "ObjDefに登録がないですよ そろそろ消しましょう[%s]",
                         name.c_str());
    if (styleSchedule == nullptr) return;
    const FixedName method = copyNameColumn(styleSchedule, kCheckScriptWord);
    // A call that meets one of these conditions is dropped, not queued for later.
    if (method.isEmpty() || world.isObjectRowUnderOperation(row) || world.areScriptsBlocked()) return;
    world.callEntryScript(name, method, scriptArg);
}

bool ObjectNpc::isObjectNameFree(IMissionNpcWorld& world, const FixedName& name) {
    const bool used = world.isObjectNameUsed(name);
    debugPrintf(used ? "ObjectNpc sReady NG [%s]\n" : "ObjectNpc IsReady OK [%s]\n", name.c_str());
    return !used;
}

bool ObjectNpc::isLostItemNameFree(IMissionNpcWorld& world, std::int32_t slot) {
    // The format must stay the same as in placeLostItem(), or the test would look at a name that
    // is never bound.
    const FixedName name = formName("pm_faoF99_100%d", slot);
    const bool used = world.isObjectNameUsed(name);
    debugPrintf(used ? "ObjectNpc-drop sReady NG [%s]\n" : "ObjectNpc-drop IsReady OK [%s]\n", name.c_str());
    return !used;
}

// Reads the default columns, then replaces all four values together if a time window applies.
// Suspend bits and script argument are stored on each call, but the style row is looked up only
// when the style name changes.
void ObjectNpc::refreshStyleWindow(IMissionNpcWorld& world) {
    if (styleSchedule == nullptr) return;
    // Default columns: sBaseStyle, sScriptArg, then u3Suspend and u1QuickSuspend opening word 11.
    std::uint32_t suspend = readPackedField(styleSchedule, {11, 0, 3});
    std::uint32_t quick = readPackedField(styleSchedule, {11, 3, 1});
    FixedName style = copyNameColumn(styleSchedule, 0);
    FixedName argument = copyNameColumn(styleSchedule, 1);
    // The window number counts from 1 and 0 means none, so window 2 reads entry 1 of the tables.
    if (const std::int32_t n = selectCurrentWindow(kObjectScheduleWindows, styleSchedule)) {
        suspend = readPackedField(styleSchedule, kObjectScheduleWindows.value[n - 1]);
        quick = readPackedField(styleSchedule, kObjectScheduleWindows.quickSuspend[n - 1]);
        style = copyNameColumn(styleSchedule, kObjectScheduleWindows.nameWord[n - 1][0]);
        argument = copyNameColumn(styleSchedule, kObjectScheduleWindows.nameWord[n - 1][1]);
    }
    objectWord = (objectWord & ~(kSuspendBits | kQuickSuspend)) | (suspend & 7u) << kSuspendShift |
                 (quick != 0 ? kQuickSuspend : 0u);
    scriptArg = argument;
    if (style == styleName) return;
    // Stored before the lookup, so a missing style is reported once and not on each refresh.
    styleName = style;
    styleRow = world.findStyleRow(style);
    if (styleRow == nullptr) {
        motionKind = 0;
        // An empty style name is a valid way to have no style and is not reported.
        if (!style.isEmpty())
            reportDebugError(nullptr, __FILE__, __LINE__, kDataCode, "DatasheetElementFaObjStyle がないです[%s]",
                             style.c_str());
        return;
    }
    motionKind = std::int32_t(readPackedField(styleRow, {14, 5, 4}));
    // A hidden object plays nothing here; update() uses the same motionKind for its entry motion
    // when activation ends.
    if ((flags & kShown) != 0 && motionKind >= 1 && motionKind <= 4)
        world.playActorMotion(world.sceneHandleOf(fieldObject), kPoseMotion + motionKind - 1);
}

namespace {
// These exact names send refreshStyle() to the treasure pool instead of the action pools.
bool isTreasureCinema(const FixedName& name) {
    for (const char* t : {"_sys_treasure", "_sys_drop_item", "_sys_drop2_item"})
        if (std::strcmp(name.c_str(), t) == 0) return true;
    return false;
}

// Borrows the cinema of the wanted pool, swapping it when the kept one is of the other pool.
void holdCinema(MissionNpcManager& manager, IMissionNpcWorld& world, std::int32_t slot, NpcCinema*& held,
                std::uint32_t& word, std::uint32_t boxBit, bool box, NpcCinemaKind cylinderKind,
                NpcCinemaKind boxKind) {
    const bool heldBox = (word & boxBit) != 0;
    if (held != nullptr && heldBox != box) {
        // Detached while the pointer is still held, then returned to the pool it came from, which
        // is the one named by the old bit and not by the wanted shape.
        world.detachCinema(slot, held->instance);
        manager.releaseCinema(heldBox ? boxKind : cylinderKind, held);
        held = nullptr;
    }
    if (held == nullptr) {
        held = manager.acquireCinema(box ? boxKind : cylinderKind);
        // With the pool exhausted, held stays null and the bit is left alone, so the next refresh
        // tries again.
        if (held == nullptr) return;
        world.attachCinema(slot, held->instance);
    }
    // Written only once a cinema is held, so the bit describes the pool of the one in hand.
    word = box ? (word | boxBit) : (word & ~boxBit);
}

void sizeIfChanged(IMissionNpcWorld& world, NpcCinema* cinema, const ObjectCinemaSize& size) {
    // Works on the raw digits and resizes only when storeIfChanged4() returns 0. A null cinema,
    // left when the pool had none, is skipped before its size is touched.
    if (cinema == nullptr || storeIfChanged4(cinema->size, size.bytes) != 0) return;
    world.sizeCinema(cinema->instance, size.box, size.first, size.second);
}

// Clears the caller's pointer through the reference, so refreshes that follow return at the first
// test.
void giveBack(MissionNpcManager& manager, IMissionNpcWorld& world, std::int32_t slot, NpcCinema*& held,
              NpcCinemaKind kind) {
    if (held == nullptr) return;
    world.detachCinema(slot, held->instance);
    manager.releaseCinema(kind, held);
    held = nullptr;
}
}  // namespace

// Adopts a look changed in the object row, but only while the object is hidden and has a row.
void ObjectNpc::followLook(IMissionNpcWorld& world) {
    if ((flags & kShown) != 0 || (objectWord & kRowMask) == 0) return;
    const std::int32_t now = world.objectRowLook(std::int32_t(objectWord & kRowMask));
    // The change waits while a scene object of this name is still alive; a later refresh tries
    // again.
    if (now == look() || world.hasLiveSceneObject(name)) return;
    // kF801 is dropped together with the old look, since the new spec name decides it afresh.
    objectWord = (objectWord & ~(kLookBits | kF801)) | (std::uint32_t(now) & 31u) << kLookShift;
    const FixedName spec = lookSpecName(baseSpec, now);
    if (isSpec(spec, "f801")) objectWord |= kF801;
    setSpec(world, spec);
}

// Brings look, lifetime, style row and window up to date first, even for a hidden object, because
// canActivate() reads the look and suspend mode. Only a shown object with a style row goes on to
// sounds, cinemas and interest points.
void ObjectNpc::refreshStyle(MissionNpcManager& manager, IMissionNpcWorld& world) {
    followLook(world);
    refreshLifetime(world);
    const FixedName row = world.objectRowName(std::int32_t(objectWord & kRowMask));
    // An empty name from the world keeps the present row.
    if (!row.isEmpty() && !(row == rowName)) {
        rowName = row;
        world.takeStyleSchedule(*this, row);
    }
    refreshStyleWindow(world);
    if ((flags & kShown) == 0 || styleRow == nullptr) return;
    FixedName cinema = copyNameColumn(styleRow, 0);
    FixedName callBacks[3] = {copyNameColumn(styleRow, 11), copyNameColumn(styleRow, 12),
                              copyNameColumn(styleRow, 13)};
    const FixedName interest1 = copyNameColumn(styleRow, 2), interest2 = copyNameColumn(styleRow, 3);
    const std::int32_t sound = std::int32_t(readPackedField(styleRow, {14, 0, 5}));
    // Suspend mode 1 empties the names, so the ordinary branches below give the cinemas back.
    // Sound and interest points are not affected.
    if (suspendMode() == 1) {
        cinema = FixedName{};
        for (FixedName& c : callBacks) c = FixedName{};
    }

    if (sound != 0) {
        // Asked once an id: a kind the pool has no row for stays silent rather than being
        // counted again every frame.
        if (sound != soundId) {
            if (soundEmitter >= 0) world.releaseNpcSoundEmitter(soundEmitter);
            soundEmitter = world.acquireNpcSoundEmitter(sound, this);
            soundId = sound;
        }
        // The emitter is moved on each refresh, since the matrix follows the actor in update().
        const float at[3] = {matrix[3].x, matrix[3].y, matrix[3].z};
        if (soundEmitter >= 0) world.placeNpcSoundEmitter(soundEmitter, at);
    } else {
        if (soundEmitter >= 0) world.releaseNpcSoundEmitter(soundEmitter);
        soundEmitter = -1;
        soundId = 0;
    }

    // Taken before holdCinema() can change the bit, so it names the pool of the cinema held so
    // far.
    const NpcCinemaKind actionKind = (objectWord & kActionBox) ? NpcCinemaKind::ActionBox : NpcCinemaKind::Action;
    if (cinema.isEmpty()) {
        giveBack(manager, world, fieldObject, actionCinema, actionKind);
        giveBack(manager, world, fieldObject, treasureCinema, NpcCinemaKind::Treasure);
    } else if (isTreasureCinema(cinema)) {
        giveBack(manager, world, fieldObject, actionCinema, actionKind);
        if (treasureCinema == nullptr) {
            treasureCinema = manager.acquireCinema(NpcCinemaKind::Treasure);
            if (treasureCinema != nullptr) world.attachCinema(fieldObject, treasureCinema->instance);
        }
        // Always a cylinder, whose unset height is 2.0.
        ObjectCinemaSize size = cinemaSize(styleRow, false);
        // The box flag has to be tested before it is cleared below. cinemaSize() gave an unset
        // second measure of a box 3.0, which becomes 2.0 here, while digits 1 and 5 stay 1.5.
        if (size.box && size.bytes[2] == 0 && size.bytes[3] == 0) size.second = 2.0f;
        size.box = false;
        sizeIfChanged(world, treasureCinema, size);
    } else {
        // The two kinds exclude each other, so a style that changes from one to the other returns
        // the earlier cinema first.
        giveBack(manager, world, fieldObject, treasureCinema, NpcCinemaKind::Treasure);
        const ObjectCinemaSize size = cinemaSize(styleRow, false);
        holdCinema(manager, world, fieldObject, actionCinema, objectWord, kActionBox, size.box, NpcCinemaKind::Action,
                   NpcCinemaKind::ActionBox);
        sizeIfChanged(world, actionCinema, size);
        const float value = ds::readRecordFloat(styleRow, 9);
        // The last value sent is remembered, so the actor is told only of a change. While the row
        // is not talkable nothing is stored, and the value is sent once it becomes talkable.
        if (world.isObjectTalkable(std::int32_t(objectWord & kRowMask)) && value != interaction) {
            world.setActorInteraction(world.sceneHandleOf(fieldObject), value);
            interaction = value;
        }
    }

    // One filled name is enough to keep the single call-back cinema; it is given back when all
    // three are empty.
    const bool anyCallBack = !callBacks[0].isEmpty() || !callBacks[1].isEmpty() || !callBacks[2].isEmpty();
    if (anyCallBack) {
        const ObjectCinemaSize size = cinemaSize(styleRow, true);
        holdCinema(manager, world, fieldObject, callBackCinema, objectWord, kCallBackBox, size.box,
                   NpcCinemaKind::CallBack, NpcCinemaKind::CallBackBox);
        sizeIfChanged(world, callBackCinema, size);
    } else {
        giveBack(manager, world, fieldObject, callBackCinema,
                 (objectWord & kCallBackBox) ? NpcCinemaKind::CallBackBox : NpcCinemaKind::CallBack);
    }

    // A name that becomes empty also counts as a change and is passed on, which replaces the
    // earlier registration with an empty one.
    if (!(interest1 == interestNames[0])) {
        manager.setNpcInterestPoint(name, false, interest1);
        interestNames[0] = interest1;
    }
    if (!(interest2 == interestNames[1])) {
        manager.setNpcInterestPoint(name, true, interest2);
        interestNames[1] = interest2;
    }
}

}  // namespace vireo::field::ai
