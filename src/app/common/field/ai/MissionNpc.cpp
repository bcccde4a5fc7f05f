// The mission NPC's binding to its NPC definition and chara spec.
#include <app/common/field/ai/FieldAiDebugSwitches.h>
#include <app/common/field/ai/FieldAiUtility.h>
#include <app/common/field/ai/MissionNpcManager.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/scene/datasheet/SceneDataSheet2.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>
#include <string>
#include <initializer_list>

namespace vireo::field::ai {

namespace {
constexpr std::uint32_t kDataCode = 19;
}  // namespace

// Rebuilds all that the NPC takes from its definition: first the old bits are cleared, then the
// definition row is read, and last the chara spec is looked up under the name the row gave.
// bindEntry calls it on each binding with the low five run bits as the version.
void MissionNpc::bindDefinition(IMissionNpcWorld& world, std::int32_t entryIndex, std::uint32_t version) {
    debugPrintf("A-MissionNpc      : %s - %s\n", instance.c_str(), objectName.c_str());
    battleId = battleGroup = -1;
    hasDefinition = false;
    definitionSpec = FixedName{};
    constexpr std::uint32_t kDefinitionFlags = kFreePlacement | kNoPush | (0xfffu << kGroupShift) | kCoexistEnemy |
                                               kViewCheck;
    constexpr std::uint32_t kDefinitionState = kTargetAll | kStayEnemy | kMonster | (1u << 3) | kEncountNoneMove |
                                               kIgnoreAabb | kMob | kStateNoPush |
                                               (kTargetBlockMask << kTargetBlockShift);
    // Cleared before the check for the spec sheet, so no bit of an earlier definition survives
    // even when the method returns right there.
    flags &= ~(kFromSpec | kDefinitionFlags);
    stateWord &= ~kDefinitionState;
    if (!world.hasSpecSheet()) return;
    // The fallback name: without a definition the spec is looked up under the instance's own name.
    specName = instance;
    NpcDefinition def;
    // The definition named by the layout instance; a pool registered without the map's
    // instances (under parked names) takes the definition row of the entry it is bound to.
    const bool found = world.findNpcDefinition(instance, &def) ||
                       (entry != nullptr && entry->row != nullptr && readNpcDefinition(entry->row, &def));
    if (found) {
        hasDefinition = true;
        definitionSpec = def.specId;
        // A version other than 0 is appended with two digits: spec id abc with version 2 becomes
        // abc02, and with version 0 it stays abc.
        specName = version != 0 ? formName("%s%02u", def.specId.c_str(), version) : def.specId;
        battleGroup = def.battleGroup > 0 ? def.battleGroup : -1;
        battleId = def.battleId != 0 ? def.battleId : -1;
        if (!def.canDead) flags |= kFreePlacement;
        if (def.disablePush) flags |= kNoPush;
        // The group field holds the battle group if there is one, else the definition's own index.
        // Battle group 5 stores 5; battle group 0 with index 37 stores 37, while battleGroup
        // itself stays -1.
        flags |= def.battleGroup > 0 ? (std::uint32_t(def.battleGroup) & 0xfffu) << kGroupShift
                                     : (std::uint32_t(def.index) & 0x7ffu) << kGroupShift;
        if (def.coexistEnemy) flags |= kCoexistEnemy;
        if (def.viewCheck) flags |= kViewCheck;
        if (def.targetAll) stateWord |= kTargetAll;
        if (def.stayEnemy) stateWord |= kStayEnemy;
        if (def.monster) stateWord |= kMonster;
        if (def.encountNoneMove) stateWord |= kEncountNoneMove;
        if (def.ignoreAabb) stateWord |= kIgnoreAabb;
        if (def.mob) stateWord |= kMob;
        if (def.disablePush) stateWord |= kStateNoPush;
        stateWord |= (def.targetBlock & kTargetBlockMask) << kTargetBlockShift;
        // The definition must carry the index of the entry it is bound to. On a mismatch the spec
        // is looked up as index_error instead of the definition's spec, but the flags taken above
        // stay.
        if (def.index != entryIndex) {
            reportDebugError(nullptr, __FILE__, __LINE__, kDataCode, "正しいindexは %d でないでしょうか？[%s / %s]",
                             entryIndex - 1, instance.c_str(), objectName.c_str());
            specName = FixedName::fromText("index_error");
        }
    }
    specRecord = world.findCharaSpec(specName);
    if (specRecord == nullptr) {
        // The part pointers belong to the spec record, so they are cleared with it; otherwise
        // those of the previously bound spec would remain.
        for (const std::uint8_t*& p : parts) p = nullptr;
        reportDebugError(nullptr, __FILE__, __LINE__, kDataCode, "Specがないです[%s / %s]", instance.c_str(),
                         specName.c_str());
        return;
    }
    if (readPackedField(specRecord, {10, 30, 1}) != 0) flags |= kFromSpec;
    for (std::int32_t k = 0; k < kParts; ++k) parts[k] = world.findSpecPart(specRecord, k);
}

}  // namespace vireo::field::ai

namespace vireo::field::ai {

namespace {
bool isOneOf(std::int32_t kind, std::initializer_list<std::int32_t> kinds) {
    for (std::int32_t k : kinds)
        if (k == kind) return true;
    return false;
}
float length3(const float v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }
}  // namespace

// Only row kind 7 gets bits 16 and 17, and not for entries inside the listed ranges, whose ends
// are included. For kind 7, entry 29 gives 0 and entry 30 gives 0x30000.
std::uint32_t MissionNpc::activationFlags(std::int32_t entryNumber, std::int32_t rowKind) {
    if (rowKind != 7) return 0;
    struct Range {
        std::int32_t first, last;
    };
    for (const Range r : {Range{18, 29}, Range{654, 657}, Range{1002, 1019}, Range{1310, 1321}})
        if (entryNumber >= r.first && entryNumber <= r.last) return 0;
    return 0x30000u;
}

// The scale is given in hundredths: base 95 with a draw of 10 gives 1.05. A spread of 0 or less
// draws no random number. A sum of 0 or less returns false with out unwritten, and update then
// posts no scale command.
bool MissionNpc::motionScale(std::int32_t base, std::int32_t spread, IMissionNpcWorld& world, float* out) {
    const std::int32_t draw = spread > 0 ? std::int32_t(world.randomBelow(std::uint32_t(spread))) : 0;
    const std::int32_t sum = base + draw;
    if (sum <= 0) return false;
    *out = float(sum) / 100.0f;
    return true;
}

// Runs on every shown step that has a behaviour, so the object command is posted again each time.
// False means only that the AI refused the NPC; stepShown then lets go of the action cinema.
bool MissionNpc::bindBehaviour(IMissionNpcWorld& world, std::int32_t kind, const FixedName names[3]) {
    if (isOneOf(kind, {5, 6, 15, 16, 25, 35}) && !world.aiAcceptsNpc(*this)) return false;
    if (isOneOf(kind, {1, 11, 21, 32, 5, 15, 25, 35})) world.postObjectCommand55(names[0]);
    if (isOneOf(kind, {4, 6, 14, 16})) {
        // A point that has gone from the world is forgotten without a release, which lets the next
        // line claim a new one in the same call. A failed claim leaves the name empty, so the next
        // step tries again.
        if (!claimedPoint.isEmpty() && !world.pointExists(claimedPoint)) claimedPoint = FixedName{};
        if (claimedPoint.isEmpty() && !names[0].isEmpty() && world.claimPoint(names[0])) claimedPoint = names[0];
    }
    return true;
}

void nearestMobListPosition(IMissionNpcWorld& world, const FixedName& list, const float position[3], bool byHome,
                            float out[3]) {
    out[0] = out[1] = out[2] = 0.0f;
    const std::uint8_t* record = world.findMobList(list);
    if (record == nullptr) {
        reportDebugError(nullptr, __FILE__, __LINE__, kDataCode, "DatasheetElementNpcMobListがないです[%s]",
                         list.c_str());
        return;
    }
    // The limit starts as the distance from position to the origin, the value out already holds.
    // From (3, 0, 4) it is 5, so a candidate 6 away is passed over and out stays at zero.
    float best = length3(position);
    for (std::uint32_t i = 0; i < 20; ++i) {
        const FixedName name = copyNameColumn(record, i);
        // The list ends at its first empty name, so names after a gap are not read. A name without
        // a candidate position is merely skipped.
        if (name.isEmpty()) break;
        float candidate[3];
        if (!world.mobListCandidate(name, byHome, candidate)) continue;
        const float d[3] = {candidate[0] - position[0], candidate[1] - position[1], candidate[2] - position[2]};
        const float distance = length3(d);
        if (distance < best) {
            best = distance;
            out[0] = candidate[0], out[1] = candidate[1], out[2] = candidate[2];
        }
    }
}

// A keep name starting with n or p picks the nearest place of that mob list, p with the byHome
// choice. An empty name falls back to one of the three behaviour names. Any other first letter is
// reported and leaves out at zero.
void keepPosition(IMissionNpcWorld& world, const FixedName& keepName, std::int32_t kind, const FixedName names[3],
                  const float position[3], float out[3]) {
    out[0] = out[1] = out[2] = 0.0f;
    const char first = keepName.c_str()[0];
    if (first == 'n' || first == 'p') {
        nearestMobListPosition(world, keepName, position, first == 'p', out);
        return;
    }
    if (first != 0) {
        reportDebugError(nullptr, __FILE__, __LINE__, kDataCode, "KeepPositionにしている名前が不正です[%s]",
                         keepName.c_str());
        return;
    }
    // The kind decides which name is the home: kind 5 reads names[1], kind 4 reads names[2], and a
    // kind in neither list, such as 2, reads names[0].
    const std::int32_t which = isOneOf(kind, {1, 5, 11, 15, 21, 25, 31, 35}) ? 1 : isOneOf(kind, {4, 6, 14, 16}) ? 2 : 0;
    // Zeroed once more on failure, so that nothing the lookup may have written remains in out.
    if (!world.homePosition(names[which], out)) out[0] = out[1] = out[2] = 0.0f;
}

}  // namespace vireo::field::ai

namespace vireo::field::ai {

namespace {
constexpr std::int32_t kBusyActionState = 36;
constexpr std::uint32_t kEnemyClass = 4;

// The AI layer's questions about one mission NPC, answered by the population's world.
class NpcAiBridge final : public IAiResolveWorld, public IAiStartWorld, public IAiWarpWorld {
public:
    // Holds references only and is built on the stack for one step, so it must not outlive the
    // world or the NPC.
    NpcAiBridge(IMissionNpcWorld& world, MissionNpc& npc) : world_(world), npc_(npc) {}
    std::int32_t objectState() override { return world_.fieldObjectAiState(npc_.fieldObject); }
    std::uint32_t timedLimitHours() override { return npc_.entry ? world_.timedLimitHours(*npc_.entry) : 0; }
    float elapsedMinutes() override { return world_.worldClockElapsedMinutes(); }
    bool queryAiGoal(std::uint32_t handle) override { return world_.queryAiGoal(npc_, handle); }
    bool aiAcceptsHandle(std::uint32_t handle) override { return world_.aiAcceptsHandle(npc_, handle); }
    bool homePosition(const FixedName& name, float out[3]) override { return world_.homePosition(name, out); }
    std::int32_t findObjectId(const FixedName& name) override { return world_.findObjectId(name); }
    std::int32_t layoutInstance(std::int32_t object) override { return world_.objectLayoutInstance(object); }
    // This is the field-object slot, not the scene handle; the actor calls below translate it
    // through handle().
    std::int32_t ownObjectId() override { return npc_.fieldObject; }
    bool wantsItemListener() override { return world_.wantsItemListener(npc_); }
    std::uint32_t addGoal(const AiGoalRequest& goal) override { return world_.addAiGoal(npc_, goal); }
    bool claimPoint(const FixedName& name) override { return world_.claimPoint(name); }
    void releasePoint(const FixedName& name) override { world_.releasePoint(name); }
    void setAlwaysMove(bool on) override { world_.setAlwaysMove(handle(), on); }
    void setObjectFlag51(bool on) override { world_.setObjectFlag51(handle(), on); }
    // The ai:: prefix is needed: inside this class the plain name finds this method, which would
    // hide the function of the namespace. Without an entry no warp takes place.
    void warpToStartPosition() override {
        if (npc_.entry != nullptr)
            ai::warpToStartPosition(npc_.ai, (npc_.stateWord & MissionNpc::kShownOnce) != 0, *npc_.entry, *this);
    }
    bool homeMatrix(const FixedName& name, Varn::Kiva::Engine::Math::Matrix44* out) override {
        return world_.homeMatrix(name, out);
    }
    void postCommand212(std::int32_t mode, float a, float b) override { world_.postCommand212(handle(), mode, a, b); }
    void warpActor(const Varn::Kiva::Engine::Math::Matrix44& matrix) override { world_.warpActor(handle(), matrix); }

private:
    // Looked up on each call instead of being stored, since the NPC's slot changes when it is
    // bound or deactivated.
    std::int32_t handle() { return world_.sceneHandleOf(npc_.fieldObject); }
    IMissionNpcWorld& world_;
    MissionNpc& npc_;
};

class PlacementBridge final : public IPlacementWorld {
public:
    PlacementBridge(IMissionNpcWorld& world, scene::DatasheetElementNpcDef& entry) : world_(world), entry_(entry) {}
    bool hookHolds() override { return world_.placementHeld(entry_); }
    const std::uint8_t* positionRecord(const FixedName& name) override { return world_.positionRecord(entry_, name); }
    bool homePosition(const FixedName& name, float out[3]) override { return world_.homePosition(name, out); }
    void playerPosition(float out[3]) override { world_.playerPosition(out); }
    // u10SaveRange of the entry's definition row.
    std::uint32_t keepRadius() override { return readPackedField(entry_.row, {11, 0, 10}); }

private:
    IMissionNpcWorld& world_;
    scene::DatasheetElementNpcDef& entry_;
};
}  // namespace

// Copies the entry into a placement, lets choosePlacement change the copy, and writes it back. The
// names cross over on the way: the entry's state word travels as flags, and its index word as
// state.
void applyEntryPlacement(IMissionNpcWorld& world, scene::DatasheetElementNpcDef& entry, const FixedName& aiName) {
    NpcPlacement p;
    for (int i = 0; i < 3; ++i) p.position[i] = entry.position[i];
    p.kind = world.entryPlacementMode(entry);
    p.flags = entry.state;
    p.state = entry.index;
    // The mode as it was before the choice. The setter at the end is called only when the choice
    // changed it.
    const std::int32_t kind = p.kind;
    PlacementBridge bridge(world, entry);
    choosePlacement(aiName, p, bridge);
    for (int i = 0; i < 3; ++i) entry.position[i] = p.position[i];
    entry.state = p.flags;
    entry.index = p.state;
    if (p.kind != kind) world.setEntryPlacementMode(entry, p.kind);
}

// Does for an entry alone what update does for a bound NPC: resolve the AI, choose the placement,
// then call the schedule's check script. The selection is local, so only the entry keeps a result.
void evaluateNpcEntry(IMissionNpcWorld& world, scene::DatasheetElementNpcDef& entry) {
    AiSelection selection;
    resolveAi(selection, entry);
    applyEntryPlacement(world, entry, selection.aiName);
    constexpr std::uint32_t kOperation = 1u << 12, kCheckScriptWord = 3;
    // These conditions hold back the script alone; the placement above has already been applied.
    if (entry.scheduleRow == nullptr || (entry.index & kOperation) != 0 || world.areScriptsBlocked()) return;
    const FixedName method = copyNameColumn(entry.scheduleRow, kCheckScriptWord);
    if (method.isEmpty()) return;
    // The low 11 bits of the index plus 1001 give the class name: index 4 becomes en_npc_1005. The
    // largest, 2047, becomes en_npc_3048, so the number always has four digits.
    world.callEntryScript(formName("en_npc_%04d", std::int32_t(entry.index & 0x7ffu) + 1001), method,
                          selection.aiName);
}

// Sets every handle and name to its empty value without releasing anything, so tasks, points and
// cinemas still held must have been given up before, as deactivate does.
void MissionNpc::init(std::int32_t index) {
    ownIndex = boundIndex = index & 0x7ff;
    flags = 0;
    stateWord = 0;
    entry = nullptr;
    objectName = specName = definitionSpec = claimedPoint = FixedName{};
    specRecord = nullptr;
    for (const std::uint8_t*& p : parts) p = nullptr;
    hasDefinition = false;
    battleId = battleGroup = -1;
    // The empty value is -1 and not 0, because the checks elsewhere treat 0 and above as a live
    // task, slot or placeholder.
    scriptTaskId = motionTask = activationTask = -1;
    fieldObject = -1;
    placeholder = -1;
    motionTime = 0.0f;
    for (std::uint32_t& k : pathKey) k = 0;
    selection = goal = AiSelection{};
    ai = AiStartState{};
    cachedEntryName = FixedName{};
    actionCinema = nullptr;
    actionCinemaName = FixedName{};
    talkObject = -1;
    talkScriptShown = FixedName{};
    // Zero means not yet checked, so rowsSound examines the rows again for the next entry.
    rowCheck = 0;
    // Built from instance, which init reads but does not set; the instance name must be in place
    // before the call.
    scriptName = formName("m_%s", instance.c_str());
}

// Asks about the same name bindEntry would give for that index, so a name already taken can be
// noticed before binding.
bool MissionNpc::isObjectNameFree(IMissionNpcWorld& world, std::int32_t index) {
    const FixedName name = formName("en_npc_%04d", index + 1001);
    const bool used = world.isObjectNameUsed(name);
    debugPrintf(used ? "IsReady NG [%s]\n" : "IsReady OK [%s]\n", name.c_str());
    return !used;
}

void MissionNpc::unbindEntry(IMissionNpcWorld& world) {
    // A pending NPC's step may have taken its AI's interests again: they are registered under
    // the entry's name, which the NPC gives up here, so nothing could remove them later.
    world.removeInterestPoint(objectName);
    world.removeInterestPoint(MissionNpcManager::interestKey(objectName, true));
    // Forgotten here so that stepShown sees a difference from the selection and registers the
    // interests again under the new name.
    goal.bindInterest = goal.bindInterest2 = FixedName{};
    boundIndex = ownIndex;
    // The unbound name adds 1 where the bound one adds 1001: own index 4 gives en_npc_0005,
    // against en_npc_1005 for entry 4.
    objectName = formName("en_npc_%04d", ownIndex + 1);
    debugPrintf("D-MissionNpc      : %s - %s\n", instance.c_str(), objectName.c_str());
    world.renameNpcObject(*this, objectName);
    if (placeholder >= 0) world.releasePlaceholder(placeholder);
    placeholder = -1;
}

// Applies the definition's spec, gives up the placeholder and opens the script task that stands
// for the whole start. The task stays open until endStart, which update calls once activation is
// over and deactivate calls when the start is cut short.
std::int32_t MissionNpc::start(IMissionNpcWorld& world) {
    if (hasDefinition) {
        world.setCharaSpec(*this, definitionSpec);
        world.refreshFieldObject(objectName);
    }
    if (placeholder >= 0) world.releasePlaceholder(placeholder);
    placeholder = -1;
    flags = (flags & ~6u) | 1u;
    scriptTaskId = world.issueScriptTask();
    return scriptTaskId;
}

void MissionNpc::endStart(IMissionNpcWorld& world) {
    if (scriptTaskId >= 0) world.endScriptTask(scriptTaskId);
    // Reset to -1 so that a second call, from deactivate after a finished start, does not end the
    // same task twice.
    scriptTaskId = -1;
}

// Takes the actor's present motion time as the base that watchTimedMotion compares with. The
// motion task opened here is ended by update, by watchTimedMotion or by deactivate.
void MissionNpc::show(IMissionNpcWorld& world) {
    stateWord |= kShownOnce;
    const std::int32_t handle = world.sceneHandleOf(fieldObject);
    motionTime = world.actorMotionTime(handle);
    world.postShowCommand(handle);
    motionTask = world.issueScriptTask();
}

// A chain of refusals: each test can only say no, and the NPC may activate when none did and
// update has run since the entry was bound.
bool MissionNpc::canActivate(IMissionNpcWorld& world) const {
    if (getNpcBlock() != 0 || entry == nullptr) return false;
    MissionNpcEntryView view;
    if (!world.missionEntryView(*this, &view) || !view.hasSheets || !view.hookAllows) return false;
    // An NPC that may not die stays away while its entry runs in timed mode.
    if ((view.flags & MissionNpcEntryView::kTimed) != 0 && (flags & kFreePlacement) != 0) return false;
    const std::uint32_t block = (stateWord >> kTargetBlockShift) & kTargetBlockMask;
    // A block value of 0 means no restriction; any other needs its map set to be present.
    if (block != 0 && !world.hasTargetBlockMapSet(block)) return false;
    if (!view.staysMatch) return false;
    const bool shown = (flags & kShownBit) != 0;
    // An entry that stays shown accepts only an NPC already shown, and not while the clock runs
    // fast or the entry is being suspended. Out of view it still passes if everything is always
    // shown or the NPC is busy.
    if ((view.flags & MissionNpcEntryView::kStayShown) != 0) {
        if (!shown || world.isWorldClockFastForwarding() || (view.flags & MissionNpcEntryView::kQuickSuspend) != 0)
            return false;
        const std::int32_t handle = world.sceneHandleOf(fieldObject);
        if (world.actorActionState(handle) == kBusyActionState) return false;
        if (!world.isActorInView(handle) && !world.isAlwaysShown() && (stateWord & kBusy) == 0) return false;
    } else if (!shown && (view.flags & MissionNpcEntryView::kTimed) != 0) {
        // A timed entry does not bring in an NPC that is not shown yet.
        return false;
    }
    // bindEntry clears this bit and update sets it, so a newly bound NPC waits for one update, in
    // which its AI is resolved.
    return (flags & kStepped) != 0;
}

namespace {

std::string quotedName(const FixedName& name) { return std::string("\"") + name.c_str() + "\""; }

// What one AI row names that the world lacks; empty when all is there.
std::string missingInAi(IMissionNpcWorld& world, const ds::Datasheet& sheet, const FixedName& ai,
                        const FixedName& cls) {
    std::uint32_t size = 0;
    const std::uint8_t* d = sheet.body().findRow(ai, &size);
    if (d == nullptr) return std::string("names the AI ") + quotedName(ai) + ", which " + sheet.getName().c_str() +
                             " has no row for";
    const std::string where = std::string("its AI ") + quotedName(ai) + " of " + sheet.getName().c_str();
    // Start, goal, target, keep place, two interests, script, two cinemas, succession, exit
    // minutes, next AI; the AI type at bits 3-10 of word 12.
    constexpr std::uint32_t kTypeWord = 12;
    // Word 12 needs a row of at least 52 bytes (4 times 13). A shorter row counts as type 0, which
    // does not walk to a point.
    const std::uint32_t type = size >= 4u * (kTypeWord + 1u) ? readPackedField(d, {kTypeWord, 3, 8}) : 0u;
    const bool walksToPoint = type == 4 || type == 6 || type == 14 || type == 16;
    // Words 0, 1 and 3 must name known points for every type; word 2 is held to that only when the
    // type walks to a point.
    for (std::uint32_t w : {0u, 1u, 2u, 3u}) {
        const FixedName point = copyNameColumn(d, w);
        if ((w != 2 || walksToPoint) && !point.isEmpty() && !world.holdsRowName(NpcRowName::Point, FixedName{}, point))
            return where + " names the point " + quotedName(point);
    }
    for (std::uint32_t w : {4u, 5u}) {
        const FixedName interest = copyNameColumn(d, w);
        if (!interest.isEmpty() && !world.holdsRowName(NpcRowName::Interest, FixedName{}, interest))
            return where + " names the interest " + quotedName(interest);
    }
    const FixedName script = copyNameColumn(d, 6);
    if (!script.isEmpty() && !world.holdsRowName(NpcRowName::Script, cls, script))
        return where + " names the script " + quotedName(script) + " of " + cls.c_str();
    // Only the presence of the next AI's row is checked, and its own names are not followed, so
    // two AIs naming each other cannot cause an endless search.
    const FixedName next = copyNameColumn(d, 11);
    if (!next.isEmpty() && sheet.findRecord(next) == nullptr)
        return where + " names the next AI " + quotedName(next) + ", which the sheet has no row for";
    return std::string();
}

}  // namespace

// Describes the first name the world lacks and stops there. Without a schedule row or one of the
// sheets nothing can be checked, and the empty result counts as sound.
std::string missingRowName(IMissionNpcWorld& world, const scene::DatasheetElementNpcDef& entry) {
    if (entry.scheduleRow == nullptr || entry.scheduleSheet == nullptr || entry.aiSheet == nullptr)
        return std::string();
    const std::uint8_t* row = entry.scheduleRow;
    const FixedName cls = formName("en_npc_%04d", std::int32_t(entry.index & 0x7ffu) + 1001);
    const std::string where = std::string("row ") + entry.name.c_str() + " of " + entry.scheduleSheet->getName().c_str();
    // Talk, base AI, argument, check script, then each window's AI and argument.
    const FixedName talk = copyNameColumn(row, 0);
    if (!talk.isEmpty() && !world.holdsRowName(NpcRowName::Talk, cls, talk))
        return where + " names the talk " + quotedName(talk);
    const FixedName check = copyNameColumn(row, 3);
    if (!check.isEmpty() && !world.holdsRowName(NpcRowName::Script, cls, check))
        return where + " names the script " + quotedName(check) + " of " + cls.c_str();
    // These words hold the AIs; the arguments between them are not looked up. Word 1 is the base
    // AI, the others belong to the windows.
    for (std::uint32_t w : {1u, 4u, 6u, 8u, 10u}) {
        const FixedName ai = copyNameColumn(row, w);
        if (ai.isEmpty()) continue;
        const std::string missing = missingInAi(world, *entry.aiSheet, ai, cls);
        if (!missing.empty()) return where + ": " + missing;
    }
    return std::string();
}

// The result is kept in rowCheck: 0 unchecked, 1 sound, 2 a name is missing. The sheets are thus
// searched and the message printed once, not each frame. Without an entry it stays 0 and the NPC
// passes for now.
bool MissionNpc::rowsSound(IMissionNpcWorld& world) {
    if (rowCheck == 0 && entry != nullptr) {
        const std::string missing = missingRowName(world, *entry);
        rowCheck = missing.empty() ? 1 : 2;
        if (rowCheck == 2)
            debugPrintf("[Population] NPC %.16s (entry %d): %s: it stays out\n", entry->name.c_str(), boundIndex,
                        missing.c_str());
    }
    return rowCheck != 2;
}

// Activation is registered by name even when no field-object slot was found; only the slot's
// settings are skipped. update waits on the returned task in state 4.
std::int32_t MissionNpc::bindFieldObject(IMissionNpcWorld& world) {
    fieldObject = world.findFieldObjectSlot(objectName);
    if (fieldObject >= 0) {
        world.setFieldObjectState(fieldObject, ownIndex);
        world.setFieldObjectTalkable(fieldObject, true);
        world.setFieldObjectFlag20(fieldObject, (flags & kNoPush) != 0);
    }
    return world.registerMissionActivation(objectName, activationFlags(boundIndex, world.entryCharaRowKind(*this)));
}

// Order matters within a frame: the AI is resolved first, then one activation state is handled,
// then the timed motion, and last the shown step, which acts on the selection just resolved.
void MissionNpc::update(IMissionNpcWorld& world, bool frozen) {
    if (entry != nullptr) {
        flags |= kStepped;
        // Comparing with the cached name saves a sheet search each frame; the record is looked up
        // again only when the entry is renamed.
        if (!(entry->name == cachedEntryName)) {
            // The entry's script record follows its name.
            entry->scheduleRow = entry->scheduleSheet != nullptr ? entry->scheduleSheet->findRecord(entry->name)
                                                                 : nullptr;
            cachedEntryName = entry->name;
        }
        NpcAiBridge bridge(world, *this);
        resolveAi(selection, &ai, (flags & kShownBit) != 0, *entry, bridge);
        // The placement may change only while the low four bits are zero. start sets bit 0, which
        // keeps the place from being chosen anew during activation.
        if ((flags & 0xfu) == 0) applyEntryPlacement(world, *entry, selection.aiName);
    }
    // One state is handled per call, so a start that goes through states 1, 3 and 4 takes at least
    // three updates.
    switch (state()) {
    case 1:
        flags &= ~kKind769;
        setState(3);
        break;
    case 2: {
        bool reached = false;
        float end[3] = {};
        // Nothing happens until the search has a result. A goal that was not reached leaves the
        // entry's placement alone, but activation goes on either way.
        if (world.pathSearchResult(pathKey, &reached, end)) {
            if (reached) world.storeEntryPlacement(*this, end);
            setState(3);
        }
        break;
    }
    case 3:
        activationTask = bindFieldObject(world);
        setState(4);
        break;
    case 4: {
        // Activation counts as finished when its task is no longer valid. Until then the NPC stays
        // in this state and is not marked shown.
        if (world.isScriptTaskValid(activationTask)) break;
        if (motionTask >= 0) world.endScriptTask(motionTask);
        motionTask = -1;
        endStart(world);
        // Set before the end of this call, so the first stepShown runs in the same update that
        // finishes activation.
        flags |= kShownBit;
        setState(0);
        if ((flags & kFreePlacement) != 0 && fieldObject >= 0) world.clearFieldObjectClassBit7(fieldObject);
        if (entry != nullptr) world.setEntryPlacementMode(*entry, 3);
        const std::int32_t handle = world.sceneHandleOf(fieldObject);
        world.setActorParameter(handle, 30, 1);
        std::int32_t base = 0, spread = 0;
        float scale = 0.0f;
        if (specRecord != nullptr && world.specScaleBytes(specRecord, &base, &spread) &&
            motionScale(base, spread, world, &scale))
            world.postScaleCommand(handle, scale);
        // Bits 12-15 of the class word are compared with the enemy class. A match is only
        // reported; the NPC stays shown.
        if (fieldObject >= 0 && ((world.fieldObjectClassWord(fieldObject) >> 12) & 0xfu) == kEnemyClass)
            reportDebugError(nullptr, __FILE__, __LINE__, kDataCode, "ENEMY-specがnpcに使われています[%s-%s]",
                             instance.c_str(), objectName.c_str());
        break;
    }
    default:
        break;
    }
    watchTimedMotion(world, frozen);
    if ((flags & kShownBit) != 0 && entry != nullptr) stepShown(world);
}

// Runs only while the timed-motion bit is set and the motion task is valid. Either end of the
// watch, here or in deactivate, also clears the bit.
void MissionNpc::watchTimedMotion(IMissionNpcWorld& world, bool frozen) {
    if ((flags & kTimedMotionBit) == 0 || !world.isScriptTaskValid(motionTask)) return;
    const std::int32_t handle = world.sceneHandleOf(fieldObject);
    const float time = world.actorMotionTime(handle);
    // A motion time that has not dropped since the last look gets the command posted again; while
    // it falls, nothing is sent.
    if (time >= motionTime) world.postMotionCommand(handle);
    motionTime = time;
    MissionNpcEntryView view;
    // Without a view of the entry its flags count as 0, so the entry cannot be what suspends the
    // motion.
    if (!world.missionEntryView(*this, &view)) view.flags = 0;
    const bool suspended = (view.flags & MissionNpcEntryView::kQuickSuspend) != 0 ||
                           ((view.flags & MissionNpcEntryView::kTimed) != 0 && (flags & kFreePlacement) != 0);
    // The task ends as soon as one reason holds: the frame is frozen, the entry suspended, the
    // clock held, the time run down to 0, or the actor out of view.
    if (frozen || suspended || world.isWorldClockHeld() || time <= 0.0f || !world.isActorInView(handle)) {
        world.endScriptTask(motionTask);
        motionTask = -1;
        flags &= ~kTimedMotionBit;
    }
}

// Gives back what the NPC holds in the world. The field-object slot is reset only after its state
// is set and the cinema detached, since both need it; the interests are removed while objectName
// is still the key they were registered under.
void MissionNpc::deactivate(IMissionNpcWorld& world) {
    world.removeInterestPoint(objectName);
    world.removeInterestPoint(MissionNpcManager::interestKey(objectName, true));
    if (fieldObject >= 0) world.setFieldObjectState(fieldObject, -1);
    endStart(world);
    flags &= ~kShownBit;
    if ((flags & kTimedMotionBit) != 0 && motionTask >= 0) world.endScriptTask(motionTask);
    flags &= ~kTimedMotionBit;
    motionTask = -1;
    if (!claimedPoint.isEmpty()) world.releasePoint(claimedPoint);
    claimedPoint = FixedName{};
    // The AI's start keeps a claim of its own beside the one bindBehaviour made, so both must be
    // released.
    if (!ai.claimedPoint.isEmpty()) world.releasePoint(ai.claimedPoint);
    ai.claimedPoint = FixedName{};
    // An empty goal makes the next stepShown see a new AI name, and so start the AI and register
    // its interests again.
    goal = AiSelection{};
    holdActionCinema(world, false, FixedName{});
    fieldObject = -1;
    talkObject = -1;
    talkScriptShown = FixedName{};
    world.unregisterActivation(objectName);
    activationTask = -1;
}

// Binding null only clears the entry pointer. Otherwise the NPC takes the entry's number and name,
// drops its AI state and reads the definition anew.
void MissionNpc::bindEntry(IMissionNpcWorld& world, scene::DatasheetElementNpcDef* bound) {
    entry = bound;
    if (bound == nullptr) return;
    boundIndex = std::int32_t(bound->index & 0x7ffu);
    // Copies the low five run bits into the five above them, so the previous value there is
    // replaced: 0x03 becomes 0x63. The low five then serve as the version.
    bound->runBits = (bound->runBits & ~(0x1fu << 5)) | (bound->runBits & 0x1fu) << 5;
    objectName = formName("en_npc_%04d", boundIndex + 1001);
    world.renameNpcObject(*this, objectName);
    selection = goal = AiSelection{};
    ai = AiStartState{};
    stateWord &= ~(kBusy | (1u << 3));
    flags &= ~(kStepped | (1u << 30));
    bindDefinition(world, boundIndex, bound->runBits & 0x1fu);
}

// The empty names remove both interests without adding new ones. This comes before bindEntry,
// which may change objectName and with it the keys they are stored under.
void MissionNpc::resetGoal(IMissionNpcWorld& world) {
    setInterestPoint(world, false, FixedName{});
    setInterestPoint(world, true, FixedName{});
    goal = AiSelection{};
    if (entry != nullptr) bindEntry(world, entry);
}

void MissionNpc::setInterestPoint(IMissionNpcWorld& world, bool second, const FixedName& name) {
    const FixedName key = MissionNpcManager::interestKey(objectName, second);
    // Removed before the name is looked at, so an empty name just clears the point, and a new one
    // replaces the old under the same key.
    world.removeInterestPoint(key);
    if (name.isEmpty()) return;
    const std::uint8_t* row = world.findInterestRow(name);
    if (row == nullptr)
        reportDebugError(nullptr, __FILE__, __LINE__, 18, "興味ポイント名がないですよ <%s>", name.c_str());
    world.addInterestPoint(key, row);
}

// Types 1 and 2 set parameter 24, to 8 or 6, before parameter 23 is switched on. Type 0 only
// switches 23 off, and other values leave both as they are.
void MissionNpc::applyEffectType(IMissionNpcWorld& world, std::uint32_t aiBits) {
    const std::int32_t handle = world.sceneHandleOf(fieldObject);
    switch ((aiBits & AiSelection::kEffectTypeMask) >> AiSelection::kEffectTypeShift) {
    case 0: world.setActorParameter(handle, 23, 0); break;
    case 1:
        world.setActorParameter(handle, 24, 8);
        world.setActorParameter(handle, 23, 1);
        break;
    case 2:
        world.setActorParameter(handle, 24, 6);
        world.setActorParameter(handle, 23, 1);
        break;
    default: break;
    }
}

// Can be called each step: it attaches only when none is held and detaches only when one is. While
// one is held, a new or empty name changes nothing; the cinema must first be given up.
void MissionNpc::holdActionCinema(IMissionNpcWorld& world, bool wanted, const FixedName& cinema) {
    if (wanted && !cinema.isEmpty() && actionCinema == nullptr && owner != nullptr) {
        actionCinema = owner->acquireCinema(NpcCinemaKind::Action);
        // When the owner has none to give, nothing is recorded, so the next step asks again.
        if (actionCinema == nullptr) return;
        actionCinemaName = cinema;
        actionCinema->size[0] = 0, actionCinema->size[1] = 3, actionCinema->size[2] = 0, actionCinema->size[3] = 2;
        world.attachCylinderCinema(fieldObject, cinema, ownIndex, 3.0f, 2.0f);
    } else if (!wanted && actionCinema != nullptr) {
        // Detached under the name stored at attachment, because the selection may name another
        // cinema by now.
        world.detachCinema(fieldObject, actionCinemaName);
        actionCinemaName = FixedName{};
        if (owner != nullptr) owner->releaseCinema(NpcCinemaKind::Action, actionCinema);
        actionCinema = nullptr;
    }
}

bool MissionNpc::playEntryCinema(IMissionNpcWorld& world) {
    constexpr std::uint32_t kCinemaLock = 1u << 12;
    if (entry == nullptr || (entry->index & kCinemaLock) != 0 || getNpcBlock() != 0) return false;
    FixedName cinema, start;
    if (!world.entryCinema(*this, &cinema, &start) || cinema.isEmpty()) return false;
    world.callCinemaScript(cinema, objectName, start);
    return true;
}

// An AI that is not an enemy's needs a permit, either from the world for this entry or from bit 20
// of the entry's state. Enemy AIs skip that test, but both kinds need a limit-sheet word above 0.
bool MissionNpc::isAiPermitted(IMissionNpcWorld& world) const {
    if (ai.definition == nullptr) return false;
    constexpr std::uint32_t kEntryPermitted = 1u << 20;
    if (!isEnemyAi(ai.definition) && !world.isEntryAiPermitted(boundIndex) &&
        (entry == nullptr || (entry->state & kEntryPermitted) == 0))
        return false;
    std::int32_t word = 0;
    return world.limitSheetFirstWord(*this, &word) && word > 0;
}

// The first switch stops every NPC's AI, the second only those with an enemy AI. Relaxed loads are
// enough, as each switch is read for its own value alone.
bool MissionNpc::isAiStopped() const {
    if (FieldAiDebugSwitches::npcAiStopped().load(std::memory_order_relaxed) != 0) return true;
    return FieldAiDebugSwitches::enemyAiStopped().load(std::memory_order_relaxed) != 0 && isEnemyAi(ai.definition);
}

// Needs a bound entry, which update checks. Here goal is the selection of the previous step, so
// each comparison with it finds what changed and posts only that.
void MissionNpc::stepShown(IMissionNpcWorld& world) {
    Varn::Kiva::Engine::Math::Matrix44 m;
    if (fieldObject >= 0 && world.fieldObjectMatrix(fieldObject, &m)) {
        const auto& r = m.row[2];
        const auto& t = m.row[3];
        // The actor's forward row and position are written back to the entry, so it follows the
        // NPC as it moves. A position of exactly zero is taken as not placed yet and leaves the
        // entry unchanged.
        if (t.x != 0.0f || t.y != 0.0f || t.z != 0.0f) {
            entry->rotation[0] = r.x, entry->rotation[1] = r.y, entry->rotation[2] = r.z, entry->rotation[3] = r.w;
            entry->position[0] = t.x, entry->position[1] = t.y, entry->position[2] = t.z, entry->position[3] = t.w;
        }
    }
    NpcAiBridge bridge(world, *this);
    constexpr std::uint32_t kWarpRequest = 1u << 17, kSecondWarp = 1u << 14;
    // With the same AI as last step nothing starts again. A second warp asked for through bit 14
    // is done once, because the bit is cleared before the warp.
    if (selection.aiName == goal.aiName) {
        entry->state &= ~kWarpRequest;
        if ((entry->index & kSecondWarp) != 0) {
            entry->index &= ~kSecondWarp;
            bridge.warpToStartPosition();
        }
    } else {
        startAi(ai, objectName, *entry, selection, bridge);
    }
    std::int32_t kind = 0;
    FixedName names[3];
    // An entry without a behaviour counts as bound, so the selection's cinema is still held.
    const bool bound = world.entryBehaviour(*this, &kind, names) ? bindBehaviour(world, kind, names) : true;
    if (((selection.aiBits ^ goal.aiBits) & AiSelection::kEffectTypeMask) != 0) applyEffectType(world, selection.aiBits);
    if (!(selection.bindInterest == goal.bindInterest)) setInterestPoint(world, false, selection.bindInterest);
    if (!(selection.bindInterest2 == goal.bindInterest2)) setInterestPoint(world, true, selection.bindInterest2);
    holdActionCinema(world, bound, selection.cinemaId);
    // The schedule's talk script is what the heroine hears from it now.
    if (fieldObject >= 0 && (fieldObject != talkObject || !(selection.talkScript == talkScriptShown))) {
        // Set when the slot or the script differs from what was last set; deactivate resets both
        // records, so a returning NPC gets its script again.
        world.setObjectTalkScript(fieldObject, selection.talkScript);
        talkObject = fieldObject;
        talkScriptShown = selection.talkScript;
    }
    // Must come after all the comparisons above, which would otherwise find no change.
    goal = selection;
    // The claimed point is given up once the actor has left chara kind 769.
    if (claimedPoint.isEmpty()) return;
    constexpr std::int32_t kSitKind = 769;
    // Giving up takes two stages: the flag records that the actor was seen in kind 769, and only a
    // later step in another kind releases the point. An actor still on its way there keeps its
    // claim.
    if (world.actorCharaKind(world.sceneHandleOf(fieldObject)) == kSitKind) {
        flags |= kKind769;
    } else if ((flags & kKind769) != 0) {
        flags &= ~kKind769;
        world.releasePoint(claimedPoint);
        claimedPoint = FixedName{};
    }
}

bool MissionNpc::isTalkPackLoaded(IMissionNpcWorld& world) const {
    // An NPC that is not shown, or has no definition row, has no pack to wait for and counts as
    // loaded.
    if ((flags & kShownBit) == 0 || entry == nullptr || entry->row == nullptr) return true;
    // i12RefIndex at word 9 bits 11-22; with its bit 11 the index is word 10's low 11 bits.
    const std::uint32_t reference = readPackedField(entry->row, {9, 11, 12});
    // Tested before the index is worked out, since 0xffe also has bit 0x800 and would otherwise be
    // sent on to word 10. A reference of 5 is index 5 itself.
    if (reference == 0xffeu) return true;
    const std::int32_t index = (reference & 0x800u) != 0 ? std::int32_t(readPackedField(entry->row, {10, 0, 11}))
                                                         : std::int32_t(reference);
    return world.isTalkPackIndexLoaded(index);
}

// Looked up through the owner on each call under the bound index, so it follows a rebinding
// without a stored pointer.
IMissionNpcEntryHook* MissionNpc::hook() const {
    if (owner == nullptr || entry == nullptr) return nullptr;
    const MissionNpcEntry* e = owner->getEntry(boundIndex);
    return e != nullptr ? e->hook : nullptr;
}

namespace {
constexpr std::uint32_t kEntryStays = 1u << 18, kEntryQuickSuspend = 1u << 19, kMobState = 1u << 7;
}

bool MissionNpc::isBusy() const {
    return (stateWord & kBusy) != 0 || (entry != nullptr && (entry->state & kEntryQuickSuspend) != 0);
}
bool MissionNpc::staysShown() const { return entry != nullptr && (entry->state & kEntryStays) != 0; }
bool MissionNpc::staysShownUnblocked() const { return staysShown() && getNpcBlock() == 0; }
// With no hook the answer is true, so an entry is held back only by a hook that says so.
bool MissionNpc::hookAnswer12() const {
    IMissionNpcEntryHook* h = hook();
    return h != nullptr ? h->answer12(boundIndex) : true;
}
bool MissionNpc::hasHookOrShownOnce() const { return hook() != nullptr || (stateWord & kShownOnce) != 0; }
// The hook decides alone when there is one; the state bit counts only without it.
bool MissionNpc::isHidden() const {
    IMissionNpcEntryHook* h = hook();
    return h != nullptr ? h->isHidden(boundIndex) : (stateWord & kMobState) != 0;
}
// These four values are the forward row that stepShown stores. Without an entry the result points
// along +z.
Varn::Kiva::Engine::Math::Vector MissionNpc::entryTail() const {
    if (entry == nullptr) return {0.0f, 0.0f, 1.0f, 0.0f};
    return {entry->rotation[0], entry->rotation[1], entry->rotation[2], entry->rotation[3]};
}
// Busy comes before the hook, so its code 6 hides whatever the hook would answer. With neither,
// the code is 1.
std::int32_t MissionNpc::stateCode() const {
    if (isBusy()) return 6;
    IMissionNpcEntryHook* h = hook();
    return h != nullptr ? h->stateCode(boundIndex) : 1;
}
std::int32_t MissionNpc::sceneHandle(IMissionNpcWorld& world) const {
    return fieldObject >= 0 ? world.sceneHandleOf(fieldObject) : -1;
}

}  // namespace vireo::field::ai
