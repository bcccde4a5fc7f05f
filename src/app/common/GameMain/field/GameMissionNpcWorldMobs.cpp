// The population world's mob NPCs: the passers-by of the mob area's list, each a field object
// of its list's spec made when it starts, shown at the place it chose once the spec's
// resources are in, and gone when it leaves. The places are the map's AI points in the field's
// AI factor pool, taken from its home positions by name: "mp_00" .. "mp_15" free points (a
// point one mob holds is no other's), "ms_00" .. "ms_15" standing points (a mob stops near
// one) and "mi_00" .. "mi_15" idle points. The members of a group conversation walk to their
// leader, who turns to face the first of them.
#include <app/common/GameMain/field/GameMissionNpcWorld.h>
#include <app/common/GameMain/field/GamePlayerFieldServices.h>

#include <app/common/field/FieldApiMarker.h>
#include <app/common/field/FieldApiObject.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/ai/FieldAiFactorManager.h>
#include <app/common/field/ai/FieldAiUtility.h>
#include <app/common/field/ai/GoalWalk.h>
#include <app/common/field/ai/GroupFactor.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/zone/ZoneInterface.h>
#include <util/lib_sys/DebugLog.h>

#include <cstdio>

namespace vireo {

using field::ai::MobNpc;
using Varn::Kiva::Engine::Math::Matrix44;

namespace {

constexpr std::int32_t kMobs = field::ai::MissionNpcManager::kMobNpcs;
constexpr std::int32_t kMobPoints = 16;
constexpr float kGroupReach = 1.0f;  // a member stops this near its leader
// The conversation's actions: a member walks to its leader, the leader turns to a member.
constexpr std::int32_t kWalkToLeader = 10, kTurnToMember = 18;
using field::ai::FieldAiFactorManager;

bool gMobWaiting[kMobs] = {};
FixedName gMobSpecs[kMobs];
// A member's walk to its leader, once each conversation.
struct MobWalk {
    field::ai::GoalWalk walk;
    const field::ai::GroupFactor* group = nullptr;  // the conversation it walked for
};
MobWalk gMobWalks[kMobs];
// The zone whose home positions gave the pool its AI points; -1 none yet.
std::int32_t gPointsZone = -1;

FieldAiFactorManager* aiFactors() {
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    return objects != nullptr ? &objects->aiFactors() : nullptr;
}

struct PointFamilyName {
    const char* prefix;
    FieldAiFactorManager::PointFamily family;
};
constexpr PointFamilyName kPointFamilies[] = {{"mp", FieldAiFactorManager::PointFamily::kFree},
                                              {"ms", FieldAiFactorManager::PointFamily::kStanding},
                                              {"mi", FieldAiFactorManager::PointFamily::kIdle}};

FixedName mobPointName(const char* prefix, std::int32_t k) {
    char text[8];
    std::snprintf(text, sizeof text, "%s_%02d", prefix, k);
    return FixedName::fromText(text);
}

// The current zone's AI points in the pool, once a zone: its home positions may come after
// the first search, so a zone without any is looked at again.
void placeMapPoints(GameMissionNpcWorld& world) {
    FieldAiFactorManager* factors = aiFactors();
    const std::int32_t zone = db::getCurrentZoneId();
    if (factors == nullptr || zone == gPointsZone) return;
    if (gPointsZone != -1) factors->removePoints();  // the last zone's
    gPointsZone = -1;
    std::int32_t placed = 0;
    for (const PointFamilyName& f : kPointFamilies)
        for (std::int32_t k = 0; k < kMobPoints; ++k) {
            const FixedName name = mobPointName(f.prefix, k);
            Matrix44 at;
            if (world.homeMatrix(name, &at) && factors->addPoint(name, at, f.family) != 0) ++placed;
        }
    if (placed == 0) return;
    gPointsZone = zone;
    debugPrintf("[Population] zone %d: %d AI points\n", zone, placed);
}

field::FieldObject* mobObjectNamed(const FixedName& name, std::int32_t* id = nullptr) {
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    const std::int32_t found = objects != nullptr && !name.isEmpty() ? objects->findObjectId(name) : -1;
    if (id != nullptr) *id = found;
    return found >= 0 ? objects->getObject(found) : nullptr;
}

void deleteMobBody(const MobNpc& mob) {
    if (mob.index < 0 || mob.index >= kMobs) return;
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    const std::int32_t id = objects != nullptr ? objects->findObjectId(mob.objectName()) : -1;
    if (id >= 0) {
        field::api::DestroyObjectSceneObject(id);
        objects->deleteObject(id);
    }
    dropPopulationSpec(gMobSpecs[mob.index]);
    gMobSpecs[mob.index] = FixedName{};
    gMobWaiting[mob.index] = false;
    gMobWalks[mob.index].walk.stop();
    gMobWalks[mob.index].group = nullptr;
}

bool isLiveActor(std::int32_t handle) { return handle >= 0 && scene::api::IsActor(handle); }

// A conversation whose leader or every member has gone ends, and leaves the factor pool.
void refreshGroups() {
    FieldAiFactorManager* factors = aiFactors();
    for (std::int32_t g = 0; g < 2; ++g) {
        field::ai::GroupFactor& group = field::ai::groupFactor(g);
        if (!group.inUse) continue;
        group.refresh(&isLiveActor);
        if (group.inUse || factors == nullptr) continue;
        if (const field::ai::FieldAiFactor* f = factors->findByObject(&group)) factors->releaseFactor(f->id);
    }
}

const MobNpc* mobNamed(const FixedName& name) {
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    if (objects == nullptr || name.isEmpty()) return nullptr;
    const field::ai::MissionNpcManager& npcs = objects->missionNpcs();
    for (const MobNpc* m = npcs.activeMobs().head; m != nullptr; m = m->next)
        if (m->objectName() == name) return m;
    return nullptr;
}

void spawnMobBody(const MobNpc& mob) {
    std::int32_t id = -1;
    field::FieldObject* object = mobObjectNamed(mob.objectName(), &id);
    if (object == nullptr) return;
    if (object->sceneHandle == -1 && (object->databaseChara < 0 || field::api::SpawnObject(id, 0) == -1)) {
        debugPrintf("[Population] mob %.16s: no scene object (spec %.16s)\n", mob.objectName().c_str(),
                    object->charaName.c_str());
        return;
    }
    scene::api::SetObjectMatrix(object->sceneHandle, mob.matrix, 0);
    field::api::ShowObject(id);
    debugPrintf("[Population] mob %.16s (%.16s) stands at (%.2f, %.2f)\n", mob.objectName().c_str(),
                mob.specName.c_str(), double(mob.matrix[3].x), double(mob.matrix[3].z));
}

}  // namespace

bool GameMissionNpcWorld::canActivateMob(const MobNpc&) {
    // While the zone is being made its creation waits for the loader: passers-by, whose
    // characters would keep it busy, come once the zone stands.
    const zone::ZoneInterface* zones = gamePlayerFieldZones();
    return zones == nullptr || !zones->isCreatingZone();
}

void GameMissionNpcWorld::startMob(MobNpc& mob) {
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    if (objects == nullptr || mob.index < 0 || mob.index >= kMobs || mob.specName.isEmpty()) return;
    const field::FieldObject* object = mobObjectNamed(mob.objectName());
    if (object != nullptr && !(object->charaName == mob.specName)) deleteMobBody(mob);
    if (mobObjectNamed(mob.objectName()) == nullptr && objects->createObject(mob.objectName(), mob.specName, 0) < 0) {
        debugPrintf("[Population] mob %.16s: no field object for spec %.16s\n", mob.objectName().c_str(),
                    mob.specName.c_str());
        return;
    }
    if (gMobSpecs[mob.index] == mob.specName) return;
    dropPopulationSpec(gMobSpecs[mob.index]);
    holdPopulationSpec(mob.specName);
    gMobSpecs[mob.index] = mob.specName;
}

std::int32_t GameMissionNpcWorld::registerActivation(const FixedName& name) {
    const MobNpc* mob = mobNamed(name);
    const field::FieldObject* object = mob != nullptr ? mobObjectNamed(name) : nullptr;
    if (object == nullptr || mob->index < 0 || mob->index >= kMobs) return -1;
    if (!isPopulationSpecReady(object->charaName)) {
        gMobWaiting[mob->index] = true;
        return std::int32_t(kMobBodyTaskBase | std::uint32_t(mob->index));
    }
    spawnMobBody(*mob);
    return -1;
}

bool GameMissionNpcWorld::awaitMobBody(std::int32_t index) {
    if (index < 0 || index >= kMobs || !gMobWaiting[index]) return false;
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    const MobNpc* mob = objects != nullptr ? objects->missionNpcs().mobAt(index) : nullptr;
    const field::FieldObject* object = mob != nullptr ? mobObjectNamed(mob->objectName()) : nullptr;
    if (object == nullptr) {
        gMobWaiting[index] = false;
        return false;
    }
    if (!isPopulationSpecReady(object->charaName)) return true;
    gMobWaiting[index] = false;
    spawnMobBody(*mob);
    return false;
}

void GameMissionNpcWorld::deactivateMob(MobNpc& mob) {
    deleteMobBody(mob);
    refreshGroups();
}

void GameMissionNpcWorld::resetMob(MobNpc& mob) {
    deleteMobBody(mob);
    refreshGroups();
}

bool GameMissionNpcWorld::findDestinationPoint(const float around[3], float radius, std::int32_t mode,
                                               FixedName* point, Matrix44* matrix) {
    placeMapPoints(*this);
    FieldAiFactorManager* factors = aiFactors();
    return factors != nullptr &&
           factors->findDestinationPoint(Varn::Kiva::Engine::Math::Vector(around[0], around[1], around[2], 1.0f), radius,
                                         mode, point, matrix);
}

void GameMissionNpcWorld::occupyPoint(const FixedName& point, std::int32_t mode) {
    FieldAiFactorManager* factors = aiFactors();
    if (factors == nullptr || point.isEmpty()) return;
    // The point is held by the mob that claimed it: its scene object stands there now.
    std::intptr_t handle = field::ai::FieldAiFactor::kReservedByNear;
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    for (const MobNpc* m = objects->missionNpcs().activeMobs().head; m != nullptr; m = m->next)
        if (m->point == point && sceneHandleOf(m->fieldObject) >= 0) handle = sceneHandleOf(m->fieldObject);
    factors->occupyPoint(point, handle, mode != 0);
}

void GameMissionNpcWorld::releasePoint(const FixedName& point) {
    if (FieldAiFactorManager* factors = aiFactors()) factors->releasePoint(point);
}

bool GameMissionNpcWorld::claimPoint(const FixedName& point) {
    placeMapPoints(*this);
    FieldAiFactorManager* factors = aiFactors();
    return factors != nullptr && factors->claimPoint(point, field::ai::FieldAiFactor::kReservedByNear, false);
}

bool GameMissionNpcWorld::pointExists(const FixedName& point) {
    placeMapPoints(*this);
    FieldAiFactorManager* factors = aiFactors();
    return factors != nullptr && factors->pointExists(point);
}

void GameMissionNpcWorld::addGroupFactor(field::ai::GroupFactor& factor) {
    FieldAiFactorManager* factors = aiFactors();
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    if (factors == nullptr || objects == nullptr) return;
    // A factor object taken again replaces its earlier registration.
    if (const field::ai::FieldAiFactor* f = factors->findByObject(&factor)) factors->releaseFactor(f->id);
    const MobNpc* leader = nullptr;
    for (const MobNpc* m = objects->missionNpcs().activeMobs().head; m != nullptr; m = m->next)
        if (sceneHandleOf(m->fieldObject) == factor.leader && factor.leader >= 0) leader = m;
    Matrix44 identity;
    identity.setIdentity();
    factors->addFactor(leader, &factor, identity, 100.0f, -1, 10, 0.0f);
    debugPrintf("[Townsfolk] %.16s leads a talk of %d\n",
                leader != nullptr ? leader->objectName().c_str() : "?",
                1 + (factor.members[0] >= 0) + (factor.members[1] >= 0) + (factor.members[2] >= 0));
}

void GameMissionNpcWorld::updateMob(MobNpc& mob, bool frozen) {
    if (mob.index < 0 || mob.index >= kMobs || frozen || (mob.flags & MobNpc::kShown) == 0 || mob.state() != 0) return;
    const std::int32_t handle = sceneHandleOf(mob.fieldObject);
    if (handle < 0) return;
    MobWalk& w = gMobWalks[mob.index];
    // A talk that ended (or took others) lets the member walk to its next one.
    if (w.group != nullptr && !w.group->isMember(handle)) {
        w.walk.stop();
        w.group = nullptr;
    }
    for (std::int32_t g = 0; g < 2 && w.group == nullptr; ++g) {
        const field::ai::GroupFactor& group = field::ai::groupFactor(g);
        field::ai::GroupAction action;
        if (!field::ai::groupActionFor(group, handle, &action)) continue;
        scene::Vector at;
        if (scene::api::GetObjectPosition(action.towards, &at) == 0) continue;
        const float goal[3] = {at.x, at.y, at.z};
        // The leader stays and turns to its first member as that one comes up.
        if (action.action == kTurnToMember) {
            field::ai::GoalWalk::face(handle, goal);
            continue;
        }
        // A member walks to where its leader stands.
        if (action.action != kWalkToLeader) continue;
        w.group = &group;
        w.walk.start(field::ai::formName("mw_%.13s", mob.objectName().c_str()), goal, kGroupReach * action.value);
    }
    if (w.group == nullptr) return;
    const field::ai::GoalWalk::State before = w.walk.state();
    if (before == field::ai::GoalWalk::State::kArrived || before == field::ai::GoalWalk::State::kStuck) return;
    const scene::Scene* s = scene::Scene::getInstance();
    const float seconds = s != nullptr ? float(s->frameMsScaled()) / 1000.0f : 0.0f;
    const field::ai::GoalWalk::State after = w.walk.step(handle, seconds);
    if (after == field::ai::GoalWalk::State::kArrived)
        debugPrintf("[Townsfolk] %.16s walks up to its talk at (%.2f, %.2f)\n", mob.objectName().c_str(),
                    double(mob.matrix[3].x), double(mob.matrix[3].z));
    else if (after == field::ai::GoalWalk::State::kStuck && before != after)
        debugPrintf("[Townsfolk] %.16s finds no way to its talk\n", mob.objectName().c_str());
}

void GameMissionNpcWorld::forgetMobBodies() {
    for (std::int32_t i = 0; i < kMobs; ++i) {
        dropPopulationSpec(gMobSpecs[i]);
        gMobSpecs[i] = FixedName{};
        gMobWaiting[i] = false;
        gMobWalks[i].walk.stop();
        gMobWalks[i].group = nullptr;
    }
    // The pool's AI points and conversations go with the population.
    if (FieldAiFactorManager* factors = aiFactors()) {
        factors->removePoints();
        for (std::int32_t g = 0; g < 2; ++g)
            if (const field::ai::FieldAiFactor* f = factors->findByObject(&field::ai::groupFactor(g)))
                factors->releaseFactor(f->id);
    }
    gPointsZone = -1;
}

}  // namespace vireo
