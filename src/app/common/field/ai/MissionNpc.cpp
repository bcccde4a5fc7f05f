// The mission NPC's binding to its NPC definition and chara spec.
#include <app/common/field/ai/FieldAiUtility.h>
#include <app/common/field/ai/MissionNpcManager.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>
#include <initializer_list>

namespace vireo::field::ai {

namespace {
constexpr std::uint32_t kDataCode = 19;
}  // namespace

void MissionNpc::bindDefinition(IMissionNpcWorld& world, std::int32_t entryIndex, std::uint32_t version) {
    debugPrintf("A-MissionNpc      : %s - %s\n", instance.c_str(), objectName.c_str());
    battleId = battleGroup = -1;
    hasDefinition = false;
    definitionSpec = FixedName{};
    flags &= ~kFromSpec;
    if (!world.hasSpecSheet()) return;
    specName = instance;
    NpcDefinition def;
    if (world.findNpcDefinition(instance, &def)) {
        hasDefinition = true;
        definitionSpec = def.specId;
        specName = version != 0 ? formName("%s%02u", def.specId.c_str(), version) : def.specId;
        battleGroup = def.battleGroup > 0 ? def.battleGroup : -1;
        battleId = def.battleId != 0 ? def.battleId : -1;
        if (def.index != entryIndex) {
            reportDebugError(nullptr, __FILE__, __LINE__, kDataCode, "正しいindexは %d でないでしょうか？[%s / %s]",
                             entryIndex - 1, instance.c_str(), objectName.c_str());
            specName = FixedName::fromText("index_error");
        }
    }
    specRecord = world.findCharaSpec(specName);
    if (specRecord == nullptr) {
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

std::uint32_t MissionNpc::activationFlags(std::int32_t entryNumber, std::int32_t rowKind) {
    if (rowKind != 7) return 0;
    struct Range {
        std::int32_t first, last;
    };
    for (const Range r : {Range{18, 29}, Range{654, 657}, Range{1002, 1019}, Range{1310, 1321}})
        if (entryNumber >= r.first && entryNumber <= r.last) return 0;
    return 0x30000u;
}

bool MissionNpc::motionScale(std::int32_t base, std::int32_t spread, IMissionNpcWorld& world, float* out) {
    const std::int32_t draw = spread > 0 ? std::int32_t(world.randomBelow(std::uint32_t(spread))) : 0;
    const std::int32_t sum = base + draw;
    if (sum <= 0) return false;
    *out = float(sum) / 100.0f;
    return true;
}

bool MissionNpc::bindBehaviour(IMissionNpcWorld& world, std::int32_t kind, const FixedName names[3]) {
    if (isOneOf(kind, {5, 6, 15, 16, 25, 35}) && !world.aiAcceptsNpc(*this)) return false;
    if (isOneOf(kind, {1, 11, 21, 32, 5, 15, 25, 35})) world.postObjectCommand55(names[0]);
    if (isOneOf(kind, {4, 6, 14, 16})) {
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
    float best = length3(position);
    for (std::uint32_t i = 0; i < 20; ++i) {
        const FixedName name = copyNameColumn(record, i);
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
    const std::int32_t which = isOneOf(kind, {1, 5, 11, 15, 21, 25, 31, 35}) ? 1 : isOneOf(kind, {4, 6, 14, 16}) ? 2 : 0;
    if (!world.homePosition(names[which], out)) out[0] = out[1] = out[2] = 0.0f;
}

}  // namespace vireo::field::ai

namespace vireo::field::ai {

namespace {
constexpr std::int32_t kBusyActionState = 36;
constexpr std::uint32_t kEnemyClass = 4;
}  // namespace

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
    scriptTaskId = motionTask = activationTask = -1;
    fieldObject = -1;
    placeholder = -1;
    motionTime = 0.0f;
    for (std::uint32_t& k : pathKey) k = 0;
    scriptName = formName("m_%s", instance.c_str());
}

bool MissionNpc::isObjectNameFree(IMissionNpcWorld& world, std::int32_t index) {
    const FixedName name = formName("en_npc_%04d", index + 1001);
    const bool used = world.isObjectNameUsed(name);
    debugPrintf(used ? "IsReady NG [%s]\n" : "IsReady OK [%s]\n", name.c_str());
    return !used;
}

void MissionNpc::unbindEntry(IMissionNpcWorld& world) {
    boundIndex = ownIndex;
    objectName = formName("en_npc_%04d", ownIndex + 1);
    debugPrintf("D-MissionNpc      : %s - %s\n", instance.c_str(), objectName.c_str());
    world.renameNpcObject(*this, objectName);
    if (placeholder >= 0) world.releasePlaceholder(placeholder);
    placeholder = -1;
}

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

void MissionNpc::show(IMissionNpcWorld& world) {
    stateWord |= kShownOnce;
    const std::int32_t handle = world.sceneHandleOf(fieldObject);
    motionTime = world.actorMotionTime(handle);
    world.postShowCommand(handle);
    motionTask = world.issueScriptTask();
}

bool MissionNpc::canActivate(IMissionNpcWorld& world) const {
    if (getNpcBlock() != 0 || entry == nullptr) return false;
    MissionNpcEntryView view;
    if (!world.missionEntryView(*this, &view) || !view.hasSheets || !view.hookAllows) return false;
    // An NPC that may not die stays away while its entry runs in timed mode.
    if ((view.flags & MissionNpcEntryView::kTimed) != 0 && (flags & kFreePlacement) != 0) return false;
    const std::uint32_t block = (stateWord >> kTargetBlockShift) & kTargetBlockMask;
    if (block != 0 && !world.hasTargetBlockMapSet(block)) return false;
    if (!view.staysMatch) return false;
    const bool shown = (flags & kShownBit) != 0;
    if ((view.flags & MissionNpcEntryView::kStayShown) != 0) {
        if (!shown || world.isWorldClockFastForwarding() || (view.flags & MissionNpcEntryView::kQuickSuspend) != 0)
            return false;
        const std::int32_t handle = world.sceneHandleOf(fieldObject);
        if (world.actorActionState(handle) == kBusyActionState) return false;
        if (!world.isActorInView(handle) && !world.isAlwaysShown() && (stateWord & kBusy) == 0) return false;
    } else if (!shown && (view.flags & MissionNpcEntryView::kTimed) != 0) {
        return false;
    }
    return (flags & kStepped) != 0;
}

std::int32_t MissionNpc::bindFieldObject(IMissionNpcWorld& world) {
    fieldObject = world.findFieldObjectSlot(objectName);
    if (fieldObject >= 0) {
        world.setFieldObjectState(fieldObject, ownIndex);
        world.setFieldObjectTalkable(fieldObject, true);
        world.setFieldObjectFlag20(fieldObject, (flags & kNoPush) != 0);
    }
    return world.registerMissionActivation(objectName, activationFlags(boundIndex, world.entryCharaRowKind(*this)));
}

void MissionNpc::update(IMissionNpcWorld& world, bool frozen) {
    if (entry != nullptr) flags |= kStepped;
    switch (state()) {
    case 1:
        flags &= ~kKind769;
        setState(3);
        break;
    case 2: {
        bool reached = false;
        float end[3] = {};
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
        if (world.isScriptTaskValid(activationTask)) break;
        if (motionTask >= 0) world.endScriptTask(motionTask);
        motionTask = -1;
        flags |= kShownBit;
        setState(0);
        if ((flags & kFreePlacement) != 0 && fieldObject >= 0) world.clearFieldObjectClassBit7(fieldObject);
        world.setEntryPlacementMode(*this, 3);
        const std::int32_t handle = world.sceneHandleOf(fieldObject);
        world.setActorParameter(handle, 30, 1);
        std::int32_t base = 0, spread = 0;
        float scale = 0.0f;
        if (specRecord != nullptr && world.specScaleBytes(specRecord, &base, &spread) &&
            motionScale(base, spread, world, &scale))
            world.postScaleCommand(handle, scale);
        if (fieldObject >= 0 && ((world.fieldObjectClassWord(fieldObject) >> 12) & 0xfu) == kEnemyClass)
            reportDebugError(nullptr, __FILE__, __LINE__, kDataCode, "ENEMY-specがnpcに使われています[%s-%s]",
                             instance.c_str(), objectName.c_str());
        break;
    }
    default:
        break;
    }
    watchTimedMotion(world, frozen);
}

void MissionNpc::watchTimedMotion(IMissionNpcWorld& world, bool frozen) {
    if ((flags & kTimedMotionBit) == 0 || !world.isScriptTaskValid(motionTask)) return;
    const std::int32_t handle = world.sceneHandleOf(fieldObject);
    const float time = world.actorMotionTime(handle);
    if (time >= motionTime) world.postMotionCommand(handle);
    motionTime = time;
    MissionNpcEntryView view;
    if (!world.missionEntryView(*this, &view)) view.flags = 0;
    const bool suspended = (view.flags & MissionNpcEntryView::kQuickSuspend) != 0 ||
                           ((view.flags & MissionNpcEntryView::kTimed) != 0 && (flags & kFreePlacement) != 0);
    if (frozen || suspended || world.isWorldClockHeld() || time <= 0.0f || !world.isActorInView(handle)) {
        world.endScriptTask(motionTask);
        motionTask = -1;
        flags &= ~kTimedMotionBit;
    }
}

void MissionNpc::deactivate(IMissionNpcWorld& world) {
    world.removeInterestPoint(objectName);
    world.removeInterestPoint(MissionNpcManager::interestKey(objectName, true));
    if (fieldObject >= 0) world.setFieldObjectState(fieldObject, -1);
    flags &= ~kShownBit;
    if ((flags & kTimedMotionBit) != 0 && motionTask >= 0) world.endScriptTask(motionTask);
    flags &= ~kTimedMotionBit;
    motionTask = -1;
    if (!claimedPoint.isEmpty()) world.releasePoint(claimedPoint);
    claimedPoint = FixedName{};
    fieldObject = -1;
    world.unregisterActivation(objectName);
    activationTask = -1;
}

}  // namespace vireo::field::ai
