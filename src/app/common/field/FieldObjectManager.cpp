/*
 * Owns the field's object records and the managers that run beside them, and drives both through
 * the life of a zone. Records live in a fixed array with a bit set for used slots, and an object's
 * id is its slot. Encounter symbols are such records: they notice and chase the player, and a
 * touch leads through the encounter gauge to a battle request. enterField and setUpManagers
 * prepare the managers, the update methods run them, and releasePopulation empties the field
 * before teardown. Scripts leave cinema and idle-wait requests in two locked queues.
 */
#include <app/common/field/FieldApiClock.h>
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldApiObject.h>
#include <app/common/field/FieldApiPlayer.h>
#include <app/common/field/FieldCharaPopManager.h>
#include <app/common/field/FieldGlobalParams.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/FieldActionChoice.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/PlayerController.h>
#include <app/common/field/MessageManager.h>
#include <app/common/field/TreasureBoxController.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/core/Scene.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace vireo::field {
namespace {
std::atomic<FieldObjectManager*> gManager{nullptr};
std::atomic<std::int32_t> gAppearanceObject{-1};

// The scene's actors take their role from the kind of their field object.
std::int32_t fieldCharaType(std::int32_t id, bool* special) {
    // special is cleared on each call, so the caller gets a defined value even when no manager or
    // object exists.
    if (special) *special = false;
    FieldObjectManager* m = gManager.load();
    const FieldObject* object = m ? m->getObject(id) : nullptr;
    return object ? std::int32_t(object->kindBits()) : 0;
}
}  // namespace

FieldObjectManager* FieldObjectManager::getInstance() {
    FieldObjectManager* m = gManager.load();
    static std::atomic<bool> logged{false};
    if (!m && !logged.exchange(true)) debugPrintf("[Field] no field object manager exists\n");
    return m;
}

FieldObjectManager* FieldObjectManager::create() {
    // A second call gives back the existing manager and sets nothing up again.
    if (FieldObjectManager* m = gManager.load()) return m;
    auto* m = new FieldObjectManager();
    loadGlobalParams();
    // Placed item drops become the population's lost items.
    m->itemDrops_.setPopulation(&m->missionNpcs_);
    // The trains' suspend data is part of every save from the start, as the other managers'
    // is: the scene data sheet's size must not change between the title and the field, or a
    // slot saved in the field reads as longer than a save.
    FieldSuspendSaveContainer::registerListener(&m->trains_);
    // The pointer is published after the setup above, so getInstance does not hand out a
    // half-prepared manager. The type source comes last because it reads this pointer.
    gManager.store(m);
    scene::setFieldCharaTypeSource(&fieldCharaType);
    return m;
}

// The scene lets go of the type source first. The exchange then makes getInstance answer null
// before the delete starts; deleting null is harmless when no manager exists.
void FieldObjectManager::destroy() {
    scene::setFieldCharaTypeSource(nullptr);
    delete gManager.exchange(nullptr);
}

FieldObject* FieldObjectManager::getObject(std::int32_t id) {
    // The unsigned comparison also refuses negative ids: -1 becomes 4294967295, far past the last
    // slot. Callers can therefore pass the -1 of a failed search straight in.
    if (std::uint32_t(id) >= std::uint32_t(kFieldObjectCount) || !inUse(id)) return nullptr;
    return &records_[id];
}

// Compares every byte of the name, including those after the text's end, so both names must be
// filled the same way. The lowest matching id wins.
std::int32_t FieldObjectManager::findObjectId(const FixedName& name) const {
    for (std::int32_t i = 0; i < kFieldObjectCount; ++i)
        if (inUse(i) && std::memcmp(&records_[i].name, &name, sizeof(FixedName)) == 0) return i;
    return -1;
}

// Takes the lowest free slot. It does not look for another object of the same name, which
// placeSymbol does before calling it. A failed database character still yields a valid id, with
// databaseChara at -1.
std::int32_t FieldObjectManager::createObject(const FixedName& name, const FixedName& specName, std::uint32_t) {
    for (std::int32_t i = 0; i < kFieldObjectCount; ++i) {
        if (inUse(i)) continue;
        records_[i] = FieldObject{};
        records_[i].name = name;
        records_[i].charaName = specName;
        // The object's database character, which its scene object is made from; without one
        // (no database, a name in use) the object stays without a character.
        const api::FieldHostHooks hooks = api::fieldHostHooks();
        if (hooks.createDatabaseChara && !specName.isEmpty()) {
            records_[i].databaseChara = hooks.createDatabaseChara(name, specName);
            if (records_[i].databaseChara < 0) {
                records_[i].databaseChara = -1;
                debugPrintf("[Field] no database character for %.15s (spec %.15s)\n", name.c_str(), specName.c_str());
            } else if (hooks.setDatabaseCharaFieldIndex) {
                hooks.setDatabaseCharaFieldIndex(records_[i].databaseChara, i);
            }
        }
        // Each word holds 32 slots: id 70 is bit 6 of word 2.
        used_[i / 32] |= 1u << (i % 32);
        return i;
    }
    reportDebugError(nullptr, "FieldObjectManager.cpp", __LINE__, 18, "[Field] all %d field objects are used: %.15s not made",
                     kFieldObjectCount, name.c_str());
    return -1;
}

// Gives back the database character but not the scene object. The reset below wipes sceneHandle,
// so an object that is in the scene must go through removeObject.
void FieldObjectManager::deleteObject(std::int32_t id) {
    if (!getObject(id)) return;
    if (records_[id].databaseChara >= 0) {
        const api::FieldHostHooks hooks = api::fieldHostHooks();
        if (hooks.releaseDatabaseChara) hooks.releaseDatabaseChara(records_[id].databaseChara);
    }
    records_[id] = FieldObject{};
    used_[id / 32] &= ~(1u << (id % 32));
    // A record made in its place later is another object, not the one she touched.
    if (lastTouched == id) lastTouched = -1;
}

std::int32_t FieldObjectManager::objectCount() const {
    std::int32_t n = 0;
    for (std::uint32_t w : used_) n += __builtin_popcount(w);
    return n;
}

// Ignores ids that are unused or whose object is not a symbol. The gauge record made here is what
// the encounter check in updateEncount reads.
void FieldObjectManager::onSymbolTouched(std::int32_t id) {
    const FieldObject* record = getObject(id);
    if (!record || record->kindBits() != kKindSymbol) return;
    api::TryEncount();
    if (FieldInterface* root = FieldInterface::getInstance()) root->messageManager().encountGauge().recordTouched(id);
}

// True only for a used symbol with a scene object whose position could be read; on false the
// position must not be used.
bool FieldObjectManager::symbolPosition(std::int32_t i, Varn::Kiva::Engine::Math::Vector* at) const {
    return inUse(i) && records_[i].kindBits() == kKindSymbol && records_[i].sceneHandle != -1 &&
           scene::api::GetObjectPosition(records_[i].sceneHandle, at) != 0;
}

// Puts the distance's bits in the upper half and the id in the lower, so one atomic word carries a
// matching pair. Distance 2.0 with id 5 gives 0x4000000000000005.
std::uint64_t FieldObjectManager::packNearestEnemy(float distance, std::int32_t id) {
    std::uint32_t bits;
    std::memcpy(&bits, &distance, sizeof bits);
    // The id goes through a 32-bit unsigned type first; widened directly, -1 would set the upper
    // 32 bits as well and destroy the distance.
    return std::uint64_t(bits) << 32 | std::uint32_t(id);
}

// Both halves come from one load, so the distance belongs to the id even while a new pair is being
// stored. An id of -1 means no enemy was near enough.
float FieldObjectManager::nearestEnemy(std::int32_t* id) const {
    const std::uint64_t word = nearestEnemy_.load(std::memory_order_relaxed);
    const std::uint32_t bits = std::uint32_t(word >> 32);
    float distance;
    std::memcpy(&distance, &bits, sizeof distance);
    if (id != nullptr) *id = std::int32_t(std::uint32_t(word));
    return distance;
}

// Compares squared distances and takes one root at the end. The search starts at kNoEnemyDistance,
// so a symbol at or beyond it counts as none, and of two equally near symbols the lower id stays.
void FieldObjectManager::measureNearestEnemy(const float playerPosition[3]) {
    float best = kNoEnemyDistance * kNoEnemyDistance;
    std::int32_t bestId = -1;
    for (std::int32_t i = 0; i < kFieldObjectCount; ++i) {
        api::Vector at(0.0f, 0.0f, 0.0f, 1.0f);
        if (!symbolPosition(i, &at)) continue;
        const float dx = at.x - playerPosition[0], dy = at.y - playerPosition[1],
                    dz = at.z - playerPosition[2];
        const float d2 = dx * dx + dy * dy + dz * dz;
        if (d2 >= best) continue;
        best = d2;
        bestId = i;
    }
    nearestEnemy_.store(packNearestEnemy(bestId >= 0 ? std::sqrt(best) : kNoEnemyDistance, bestId),
                        std::memory_order_relaxed);
}

// Runs one encounter step: measure the nearest enemy, set the alert, look for a new touch, then
// turn a recorded touch into a battle request. The measurement comes before the root check, so
// nearestEnemy stays current even without a FieldInterface.
void FieldObjectManager::updateEncount(const float playerPosition[3]) {
    measureNearestEnemy(playerPosition);
    FieldInterface* root = FieldInterface::getInstance();
    if (root == nullptr) return;
    EncountGauge& gauge = root->messageManager().encountGauge();
    const bool underWay = encounterUnderWay();
    // The reach is an upright cylinder: distance counts on the ground plane, and height has its
    // own limit. A symbol on a floor above is thus not touched through the ceiling when
    // kSymbolHeight is exceeded.
    const auto within = [&](std::int32_t i, float reach) {
        api::Vector at(0.0f, 0.0f, 0.0f, 1.0f);
        if (!symbolPosition(i, &at)) return false;
        const float dx = at.x - playerPosition[0], dz = at.z - playerPosition[2];
        return dx * dx + dz * dz <= reach * reach && std::fabs(at.y - playerPosition[1]) <= kSymbolHeight;
    };
    bool sensed = false;
    for (std::int32_t i = 0; i < kFieldObjectCount && !underWay && !sensed; ++i) sensed = within(i, kSenseReach);
    // While an encounter is under way the search above is skipped, so the alert input is 0.
    gauge.setAlertInput(sensed ? EncountGauge::kAlertTarget : 0, -1);
    // The symbol touched last is touched again only after she has left its reach.
    if (lastTouched >= 0 && !underWay && !within(lastTouched, kSymbolReach)) lastTouched = -1;
    if (!underWay && (stateWord & (kStateTouchBlocked | kStateSuspended)) == 0) {
        for (std::int32_t i = 0; i < kFieldObjectCount; ++i) {
            if (i == lastTouched || !within(i, kSymbolReach)) continue;
            // Marked before the touch is handled, so the next update does not report the same
            // symbol again while she stands in its reach. One touch per update is enough, hence
            // the break.
            lastTouched = i;
            onSymbolTouched(i);
            break;
        }
    }
    // The encounter check.
    if (gauge.touchedObject < 0 || (gauge.flags & EncountGauge::kFlagEncountBusy) != 0 ||
        scene::api::GetEncountSwitch() == 0)
        return;
    const api::FieldHostHooks hooks = api::fieldHostHooks();
    // A denial leaves the busy flag clear, so the check is made again on the next update.
    if (hooks.denyCounter != nullptr && hooks.denyCounter() != 0) return;
    // Set before the request, so later updates do not ask for the same battle twice.
    // returnFromBattle clears it.
    gauge.flags |= EncountGauge::kFlagEncountBusy;
    if (hooks.recordEncounter != nullptr)
        hooks.recordEncounter(gauge.touchedObject);
    else
        api::sayAbsentOnce("the database's encounter record");
    if (hooks.requestEncount == nullptr) api::sayAbsentOnce("the zone's encounter request");
    // A missing hook is treated like a refused request: the encounter is called off through
    // EncountFail.
    if (hooks.requestEncount == nullptr || !hooks.requestEncount()) api::EncountFail();
}

// True from a recorded touch until the gauge and the scene's switch are all clear again. Touching,
// chasing and action targets stop meanwhile.
bool FieldObjectManager::encounterUnderWay() const {
    FieldInterface* root = FieldInterface::getInstance();
    if (root == nullptr) return false;
    const EncountGauge& gauge = root->messageManager().encountGauge();
    return gauge.touchedObject >= 0 || (gauge.flags & EncountGauge::kFlagEncountBusy) != 0 ||
           scene::api::GetEncountSwitch() != 0;
}

// Symbols within kNoticeReach walk toward the player, each holding one entry of chases_. An entry
// with id -1 is free, and a symbol gives its entry back when she leaves its reach.
void FieldObjectManager::chaseHer(const float playerPosition[3], float seconds) {
    const bool still = encounterUnderWay() || (stateWord & (kStateTouchBlocked | kStateSuspended)) != 0;
    // A chase whose symbol went (or stopped being one) ends.
    for (SymbolChase& c : chases_) {
        if (c.id < 0) continue;
        const FieldObject* o = getObject(c.id);
        if (o != nullptr && o->kindBits() == kKindSymbol && o->sceneHandle != -1) continue;
        c.walk.stop();
        c.id = -1;
    }
    // The chases are kept but not stepped, so they continue after the pause. Entries of vanished
    // symbols were already freed above, pause or not.
    if (still) return;
    for (std::int32_t i = 0; i < kFieldObjectCount; ++i) {
        api::Vector at(0.0f, 0.0f, 0.0f, 1.0f);
        if (!symbolPosition(i, &at)) continue;
        const float dx = at.x - playerPosition[0], dz = at.z - playerPosition[2];
        const bool near = dx * dx + dz * dz <= kNoticeReach * kNoticeReach &&
                          std::fabs(at.y - playerPosition[1]) <= kSymbolHeight;
        SymbolChase* chase = nullptr;
        // Looks for the entry this symbol already holds, so that one symbol does not take two.
        for (SymbolChase& c : chases_) chase = c.id == i ? &c : chase;
        if (!near) {
            if (chase != nullptr) {
                chase->walk.stop();
                chase->id = -1;
            }
            continue;
        }
        if (chase == nullptr) {
            for (SymbolChase& c : chases_) chase = chase == nullptr && c.id < 0 ? &c : chase;
            // With every entry taken the symbol stays where it is and tries again on the next
            // call.
            if (chase == nullptr) continue;
            chase->id = i;
            chase->walk.stop();
            debugPrintf("[Field] the symbol %.15s notices her\n", records_[i].name.c_str());
        }
        // The goal is where she stood when the walk last started. A new search starts when the
        // walk is idle or she has moved more than kGoalSlack from there, which avoids one search
        // per frame.
        const float gx = chase->goal[0] - playerPosition[0], gz = chase->goal[2] - playerPosition[2];
        if (chase->walk.state() == ai::GoalWalk::State::kIdle || gx * gx + gz * gz > kGoalSlack * kGoalSlack) {
            std::copy(playerPosition, playerPosition + 3, chase->goal);
            // The walk's key is the symbol's own name: one search of it at a time.
            chase->walk.start(records_[i].name, chase->goal, kChaseArrive);
        }
        chase->walk.step(records_[i].sceneHandle, seconds);
    }
}

// Clears the result first, so each early return means no target. The same conditions that hold
// back a touch also hide the action target, such as a running encounter or suspended objects.
void FieldObjectManager::findActionTarget(const float playerPosition[3], PlayerActionTarget* out) {
    *out = PlayerActionTarget{};
    FieldInterface* root = FieldInterface::getInstance();
    if (root == nullptr) return;
    const EncountGauge& gauge = root->messageManager().encountGauge();
    if (gauge.touchedObject >= 0 || (gauge.flags & EncountGauge::kFlagEncountBusy) != 0 ||
        scene::api::GetEncountSwitch() != 0 || (stateWord & (kStateTouchBlocked | kStateSuspended)) != 0)
        return;
    // The objects within the longest reach are the candidates; the choice weighs their kinds.
    constexpr std::int32_t kMaxCandidates = 64;
    ActionCandidate candidates[kMaxCandidates];
    std::int32_t count = 0;
    // The shown treasures still closed are opened, not talked to.
    bool closedTreasure[kFieldObjectCount] = {};
    // Marks treasures by field object, so the loop below can look them up by id. isClosedTreasure
    // has checked the id's range, which this array access depends on.
    for (const ai::ObjectNpc* n = missionNpcs_.activeObjects().head; n != nullptr; n = n->next)
        if (isClosedTreasure(*n)) closedTreasure[n->fieldObject] = true;
    for (std::int32_t i = 0; i < kFieldObjectCount && count < kMaxCandidates; ++i) {
        const std::int32_t action = closedTreasure[i] && inUse(i) && records_[i].sceneHandle != -1
                                        ? kPlayerActionOpen
                                        : actionOf(i);
        if (action == kPlayerActionNone) continue;
        api::Vector at(0.0f, 0.0f, 0.0f, 1.0f);
        if (scene::api::GetObjectPosition(records_[i].sceneHandle, &at) == 0) continue;
        const float dx = at.x - playerPosition[0], dz = at.z - playerPosition[2];
        // Distance is taken on the ground plane, so height does not exclude a candidate here.
        if (dx * dx + dz * dz > kAttackReach * kAttackReach) continue;
        candidates[count++] = ActionCandidate{i, action, {at.x, at.y, at.z}};
    }
    // A negative answer means no candidate suits, and the cleared result stands.
    const std::int32_t chosen = chooseActionCandidate(candidates, count, playerPosition);
    if (chosen < 0) return;
    const ActionCandidate& c = candidates[chosen];
    out->object = c.object;
    out->action = c.action;
    out->point[0] = c.position[0];
    out->point[1] = c.position[1] + kTargetHeight;
    out->point[2] = c.position[2];
    out->point[3] = 1.0f;
    out->textId = actionTextId(c.action);
    out->kind = actionCursorKind(c.action);
}

// The field object's range is part of the test because findActionTarget uses it as an array index.
bool FieldObjectManager::isClosedTreasure(const ai::ObjectNpc& n) {
    return (n.flags & ai::ObjectNpc::kShown) != 0 && n.treasureCinema != nullptr && n.look() == 0 &&
           n.fieldObject >= 0 && n.fieldObject < kFieldObjectCount;
}

// Gives the action an object offers by its own record; treasures are decided by the caller. A
// symbol can be attacked whatever its visible flag says, while talking needs both visibility and
// kFlagTalkable.
std::int32_t FieldObjectManager::actionOf(std::int32_t i) const {
    if (!inUse(i) || records_[i].sceneHandle == -1) return kPlayerActionNone;
    const FieldObject& o = records_[i];
    if (o.kindBits() == kKindSymbol) return kPlayerActionAttack;
    if (!o.visible) return kPlayerActionNone;
    if ((o.flagsB & kFlagTalkable) != 0) return kPlayerActionTalk;
    return kPlayerActionNone;
}

// Clears the busy flag that updateEncount set when it asked for the battle. While it stays set,
// encounterUnderWay holds, so no symbol is touched or chases.
void FieldObjectManager::returnFromBattle() {
    flagWord |= kFlagAfterBattle;
    if (FieldInterface* root = FieldInterface::getInstance())
        root->messageManager().encountGauge().flags &= ~EncountGauge::kFlagEncountBusy;
    api::EncountEnd();
    api::ResyncQvtGauge();
}

// lastTouched names the symbol that led to the battle. After a defeat the symbol stays and remains
// the last touched, so it starts no new encounter until she has left its reach.
void FieldObjectManager::onBattleEnded(bool won) {
    if (!won || getObject(lastTouched) == nullptr) return;
    // Its scene object goes with it; the record's database character is released.
    removeObject(lastTouched);
    lastTouched = -1;
}

// Turns the named object toward the player and plays its aggressive action. A missing object or
// one without a scene object gives -1; otherwise the answer is that of PlayObjectAction.
std::int32_t FieldObjectManager::playAggressiveAction(const FixedName& name) {
    const std::int32_t id = findObjectId(name);
    const FieldObject* record = getObject(id);
    if (record == nullptr || record->sceneHandle == -1) return -1;
    api::Matrix44 player, object;
    api::GetPlayerMatrix(&player);
    api::GetObjectMatrix(id, &object);
    const float dx = player.row[3].x - object.row[3].x, dz = player.row[3].z - object.row[3].z;
    const float length = std::sqrt(dx * dx + dz * dz);
    // On one spot there is no way to face: it keeps its heading.
    if (length > 1e-4f) {
        // The unit direction becomes row 2 and its perpendicular row 0. For dx 3 and dz 4 the
        // length is 5, so row 2 is (0.6, 0, 0.8) and row 0 is (0.8, 0, -0.6). Row 3 keeps the
        // position.
        const float fx = dx / length, fz = dz / length;
        object.row[0] = api::Vector(fz, 0.0f, -fx, 0.0f);
        object.row[1] = api::Vector(0.0f, 1.0f, 0.0f, 0.0f);
        object.row[2] = api::Vector(fx, 0.0f, fz, 0.0f);
        api::SetObjectMatrix(id, object, 0);
    }
    return api::PlayObjectAction(id, FixedName::fromText("aggressive"), 0, 0, 0);
}

// Answers the new id, or -1 when the name is taken, no slot is free or the symbol cannot be shown.
std::int32_t FieldObjectManager::placeSymbol(const FixedName& name, const FixedName& spec,
                                        const Varn::Kiva::Engine::Math::Matrix44& at) {
    if (findObjectId(name) >= 0) return -1;
    const std::int32_t id = createObject(name, spec, 0);
    if (id < 0) return -1;
    // showSymbol leaves the record in place when it fails, so it is deleted here to give the slot
    // and the database character back.
    if (!showSymbol(id, at)) {
        deleteObject(id);
        return -1;
    }
    return id;
}

bool FieldObjectManager::showSymbol(std::int32_t id, const Varn::Kiva::Engine::Math::Matrix44& at) {
    FieldObject* record = getObject(id);
    if (record == nullptr) return false;
    // Set before the spawn, so fieldCharaType already answers the symbol kind if the scene asks
    // while making the object.
    record->setKindBits(kKindSymbol);
    // An existing scene object is kept and merely moved. A new one needs a database character, so
    // without one no spawn is tried.
    if (record->sceneHandle == -1 && (record->databaseChara < 0 || api::SpawnObject(id, 0) == -1)) {
        debugPrintf("[Field] no scene object for the symbol %.15s (spec %.15s)\n", record->name.c_str(),
                    record->charaName.c_str());
        return false;
    }
    scene::api::SetObjectMatrix(records_[id].sceneHandle, at, 0);
    // Active, as the party leader is: drawn, stood on the ground and moved with collision.
    api::SetFieldCharaEnabled(id, true);
    return true;
}

// The scene object must go first, because deleteObject wipes the record that holds its handle.
void FieldObjectManager::removeObject(std::int32_t id) {
    if (getObject(id) == nullptr) return;
    api::DestroyObjectSceneObject(id);
    deleteObject(id);
}

void FieldObjectManager::rebindAppearanceObject(std::int32_t sceneObject) { gAppearanceObject.store(sceneObject); }

std::int32_t FieldObjectManager::getAppearanceObject() { return gAppearanceObject.load(); }

// Hides and deactivates every object in the scene, remembering what each was before. The state
// flag also blocks touches, chases and action targets.
void FieldObjectManager::suspendObjects(std::int32_t) {
    stateWord |= kStateSuspended;
    for (std::int32_t i = 0; i < kFieldObjectCount; ++i) {
        FieldObject& o = records_[i];
        // An object already suspended is skipped. A second suspend would otherwise save the hidden
        // state as the earlier one, and the object would stay hidden after the resume.
        if (!inUse(i) || o.sceneHandle == -1 || o.suspended) continue;
        o.suspended = true;
        o.visibleBeforeSuspend = scene::api::IsObjectVisible(o.sceneHandle) != 0;
        o.activeBeforeSuspend = scene::api::IsObjectActive(o.sceneHandle) != 0;
        scene::api::SetObjectVisible(o.sceneHandle, false);
        scene::api::SetObjectActive(o.sceneHandle, false);
    }
}

void FieldObjectManager::resumeObjects(std::int32_t) {
    stateWord &= ~kStateSuspended;
    for (std::int32_t i = 0; i < kFieldObjectCount; ++i) {
        FieldObject& o = records_[i];
        if (!inUse(i) || !o.suspended) continue;
        o.suspended = false;
        // The object may have lost its scene object during the suspension; its mark is cleared,
        // but there is nothing to restore.
        if (o.sceneHandle == -1) continue;
        scene::api::SetObjectVisible(o.sceneHandle, o.visibleBeforeSuspend);
        scene::api::SetObjectActive(o.sceneHandle, o.activeBeforeSuspend);
    }
}

void FieldObjectManager::loadGlobalParams() {
    // Before the zone's sheets exist the sheet is missing and the values stay as they were.
    constexpr std::int32_t kFieldGlobalSheet = 74;
    const api::FieldHostHooks hooks = api::fieldHostHooks();
    loadFieldGlobalParams(hooks.residentSheet != nullptr ? hooks.residentSheet(kFieldGlobalSheet) : nullptr);
}

// Brings the managers to a fresh state for a zone. The order matters for stations and trains: the
// stations are built first, then given to the trains, and the trains are loaded last.
void FieldObjectManager::setUpManagers() {
    loadGlobalParams();
    clearScriptQueues();
    timerSchedules_.createSchedulers();
    downEffect_.orbs().clearOrbs();
    downEffect_.clearDownEffect();
    relativeTimers_.stopAll();
    colorCorrect_.validateTable();
    // The old links are cut before the stations are built again.
    stations_.detachAll();
    stations_.buildStations();
    // The trains tell these stations and are the ones the stations find. Trains of the zone
    // before are released first (the next zone may have none).
    for (std::int32_t i = 0; i < train::FieldTrainManager::kTrains; ++i)
        if ((trains_.slot(i).flags() & train::Train::kActive) != 0) {
            trains_.unload();
            break;
        }
    trains_.setStations(&stations_);
    train::FieldTrainManager::install(&trains_);
    trains_.load();
    shutters_.clear();
    deathZones_.clear();
    streams_.releaseAll();
    streams_.registerTimeListener();
    quests_.build();
    itemDrops_.resetSearches();
}

// Runs the managers once per frame; the population has its own step in updatePopulation.
void FieldObjectManager::updateManagers(std::int64_t frameTicks) {
    streams_.update(frameTicks);
    quests_.update();
    itemDrops_.update();
    relativeTimers_.update(frameTicks);
    downEffect_.updateDown();
    downEffect_.orbs().updateOrbs(frameTicks);
    // The two music managers take 32-bit ticks, so the value is limited instead of wrapped: -5
    // becomes 0, and 0x100000001 becomes 0xFFFFFFFF, not 1.
    const std::uint32_t ticks = frameTicks <= 0 ? 0u : frameTicks > 0xFFFFFFFF ? 0xFFFFFFFFu : std::uint32_t(frameTicks);
    bgmSchedule_.update(ticks);
    bgmPriority_.update(ticks);
    npcSounds_.update(frameTicks);
    trains_.update(float(frameTicks));
    stations_.update();
    updateNearestTreasureBox();
    api::UpdateQvtGauge(frameTicks);
}

void FieldObjectManager::updatePopulation(bool frozen, bool skipRoundRobin, bool holdStreaming) {
    if (populationReleased_) return;
    // A stopped population is still updated, but with all three holds set, so the activation step
    // below is skipped too.
    if (populationStopped_) frozen = skipRoundRobin = holdStreaming = true;
    missionNpcs_.update(frozen, skipRoundRobin, holdStreaming);
    // The character population shows and hides the NPCs around her, while the field streams.
    if (holdStreaming || missionNpcs_.world() == nullptr) return;
    float m[16];
    PlayerController::currentMatrix(m);
    // Element 12 starts row 3 of the matrix, the player's position.
    FieldCharaPopManager::instance().updateActivation(missionNpcs_, &m[12]);
}

void FieldObjectManager::releasePopulation() {
    // Set first, so updatePopulation does nothing from here on. enterField clears it.
    populationReleased_ = true;
    // The encounter symbols go with the field's other inhabitants: their scene objects hold
    // the enemies' character models, which the zone's teardown unloads after.
    for (std::int32_t id = 0; id < kFieldObjectCount; ++id) {
        if (!inUse(id) || records_[id].kindBits() != kKindSymbol) continue;
        removeObject(id);
    }
    lastTouched = -1;
    // The shown NPCs leave first: their scene objects go with the characters' models too.
    missionNpcs_.deactivateAll();
    missionNpcs_.deactivateAllObjects();
    missionNpcs_.deactivateAllMobs();
    missionNpcs_.resetPopulation();
    consumedDays_.clearEffects();
}

// The release is complete once it was asked for and both the pending and the active NPC lists are
// empty.
bool FieldObjectManager::isPopulationReleased() {
    return populationReleased_ && missionNpcs_.pendingNpcs().count == 0 && missionNpcs_.activeNpcs().count == 0;
}

// Clears the released mark and brings the population, sound and music managers to their starting
// state, then reads the treasure, bookshelf and quest records again.
void FieldObjectManager::enterField() {
    populationReleased_ = false;
    missionNpcs_.resetPopulation();
    bgmPriority_.reset();
    // clear must come before init: it stops the sounds and unloads the banks, while init simply
    // forgets them.
    npcSounds_.clear();
    npcSounds_.init();
    bgmBattle_.init();
    bgmSchedule_.reset();
    bgmSchedule_.init();
    loadTreasureBoxParameters();
    bookshelf_.resolveRows();
    streams_.refreshDefaultSchedule();
    quests_.resolveRecords();
    api::ResyncQvtGauge();
}

// A cutscene's end asks nothing of the population: it keeps no state of the cutscene.
void FieldObjectManager::onCutsceneEnded(std::int32_t) {}

}  // namespace vireo::field

namespace vireo::field {

namespace {
constexpr std::uint32_t kScriptRole = 21;
}  // namespace

// A first name beginning with "sd" is reported but still queued. A full queue reports the waiting
// names and drops the new request.
void FieldObjectManager::pushSafeActionCinemaScript(const FixedName& first, const FixedName& second,
                                                    const FixedName& third) {
    if (first.chars[0] == 's' && first.chars[1] == 'd')
        reportDebugError(nullptr, __FILE__, __LINE__, kScriptRole, "同時にSafeActionCinemaScriptに自動生成scriptは使っちゃダメよ");
    plat::os::ScopedCriticalSection guard(scriptQueueLock_);
    if (cinemaScriptCount_ == kSafeActionCinemaScriptCount) {
        const auto at = [this](std::int32_t i) {
            return cinemaScripts_[(cinemaScriptHead_ + i) % kSafeActionCinemaScriptCount].names[0].c_str();
        };
        reportDebugError(nullptr, __FILE__, __LINE__, kScriptRole,
                         "同時にSafeActionCinemaScriptを登録し過ぎです<%s><%s><%s><%s><%s><%s><%s><%s> <%s>", at(0), at(1), at(2),
                         at(3), at(4), at(5), at(6), at(7), first.c_str());
        return;
    }
    // The queue is a ring: the new entry goes count places after the head. In a ring of 8 with
    // head 6 and 3 entries waiting, that is (6 + 3) % 8 = 1.
    CinemaScriptEntry& e = cinemaScripts_[(cinemaScriptHead_ + cinemaScriptCount_) % kSafeActionCinemaScriptCount];
    e.names[0] = first;
    e.names[1] = second;
    e.names[2] = third;
    ++cinemaScriptCount_;
}

// Looks at the first name of each waiting entry. A script that was already popped is no longer
// found, even while its cinema runs.
bool FieldObjectManager::isSafeActionCinemaScriptQueued(const FixedName& name) {
    plat::os::ScopedCriticalSection guard(scriptQueueLock_);
    for (std::int32_t i = 0; i < cinemaScriptCount_; ++i)
        if (cinemaScripts_[(cinemaScriptHead_ + i) % kSafeActionCinemaScriptCount].names[0] == name) return true;
    return false;
}

std::int32_t FieldObjectManager::getSafeActionCinemaScriptCount() {
    plat::os::ScopedCriticalSection guard(scriptQueueLock_);
    return cinemaScriptCount_;
}

// Hands out the oldest entry. With an empty queue out is left untouched.
bool FieldObjectManager::popSafeActionCinemaScript(FixedName out[3]) {
    plat::os::ScopedCriticalSection guard(scriptQueueLock_);
    if (cinemaScriptCount_ == 0) return false;
    for (std::int32_t i = 0; i < 3; ++i) out[i] = cinemaScripts_[cinemaScriptHead_].names[i];
    cinemaScriptHead_ = (cinemaScriptHead_ + 1) % kSafeActionCinemaScriptCount;
    --cinemaScriptCount_;
    return true;
}

// Starts at most one waiting cinema per call. True means that an entry was taken from the queue,
// even if its cinema could not start.
bool FieldObjectManager::runSafeActionCinemaScript(bool eventRunning) {
    constexpr std::int32_t kZoneFieldIdle = 3;
    // All conditions are tested before the pop, so a request stays queued until the zone is idle
    // and no event or cinema runs.
    if (eventRunning || getSafeActionCinemaScriptCount() == 0) return false;
    const api::FieldHostHooks hooks = api::fieldHostHooks();
    if (!hooks.zoneState || hooks.zoneState() != kZoneFieldIdle || !hooks.startScriptCinema) return false;
    if (hooks.cinemaRunning && hooks.cinemaRunning()) return false;
    FixedName names[3];
    // The lock was released after the count was read, so the queue may have emptied since; the pop
    // checks again. An entry is not put back when its cinema fails to start.
    if (!popSafeActionCinemaScript(names)) return false;
    if (!hooks.startScriptCinema(names[0], names[1], names[2]))
        debugPrintf("[Field] the safe-action cinema <%.15s> could not start\n", names[0].c_str());
    return true;
}

// A plain array with the oldest entry at index 0. When it is full, the new request is reported and
// dropped.
void FieldObjectManager::pushScriptWaitFieldIdle(const FixedName& first, const FixedName& second) {
    plat::os::ScopedCriticalSection guard(scriptQueueLock_);
    if (idleWaitCount_ == kScriptWaitFieldIdleCount) {
        reportDebugError(nullptr, __FILE__, __LINE__, kScriptRole, "同時にScriptWaitFieldIdleを登録し過ぎです<%s><%s><%s>",
                         idleWaits_[0].names[0].c_str(), idleWaits_[1].names[0].c_str(), idleWaits_[2].names[0].c_str());
        return;
    }
    idleWaits_[idleWaitCount_].names[0] = first;
    idleWaits_[idleWaitCount_].names[1] = second;
    ++idleWaitCount_;
}

std::int32_t FieldObjectManager::getScriptWaitFieldIdleCount() {
    plat::os::ScopedCriticalSection guard(scriptQueueLock_);
    return idleWaitCount_;
}

bool FieldObjectManager::popScriptWaitFieldIdle(FixedName out[2]) {
    plat::os::ScopedCriticalSection guard(scriptQueueLock_);
    if (idleWaitCount_ == 0) return false;
    out[0] = idleWaits_[0].names[0];
    out[1] = idleWaits_[0].names[1];
    // Moves the rest one place down to keep arrival order; the array is short, so no ring is
    // needed.
    for (std::int32_t i = 1; i < idleWaitCount_; ++i) idleWaits_[i - 1] = idleWaits_[i];
    --idleWaitCount_;
    return true;
}

// Resetting head and counts is enough: the old names stay in memory, but every read goes by the
// counts.
void FieldObjectManager::clearScriptQueues() {
    plat::os::ScopedCriticalSection guard(scriptQueueLock_);
    cinemaScriptHead_ = cinemaScriptCount_ = 0;
    idleWaitCount_ = 0;
}

}  // namespace vireo::field
