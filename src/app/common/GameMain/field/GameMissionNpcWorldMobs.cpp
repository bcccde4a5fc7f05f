// The population world's mob NPCs: the passers-by of the mob area's list, each a field object
// of its list's spec made when it starts, shown at the map's mob point it chose once the spec's
// resources are in, and gone when it leaves. The map's mob points are its home positions named
// "mp_00" .. "mp_15"; a point one mob holds is no other's.
#include <app/common/GameMain/field/GameMissionNpcWorld.h>
#include <app/common/GameMain/field/GamePlayerFieldServices.h>

#include <app/common/field/FieldApiMarker.h>
#include <app/common/field/FieldApiObject.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/ai/FieldAiUtility.h>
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

bool gMobWaiting[kMobs] = {};
FixedName gMobSpecs[kMobs];
bool gMobPointHeld[kMobPoints] = {};

FixedName mobPointName(std::int32_t k) {
    char text[8];
    std::snprintf(text, sizeof text, "mp_%02d", k);
    return FixedName::fromText(text);
}

std::int32_t mobPointIndex(const FixedName& name) {
    for (std::int32_t k = 0; k < kMobPoints; ++k)
        if (mobPointName(k) == name) return k;
    return -1;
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

void GameMissionNpcWorld::deactivateMob(MobNpc& mob) { deleteMobBody(mob); }

void GameMissionNpcWorld::resetMob(MobNpc& mob) { deleteMobBody(mob); }

bool GameMissionNpcWorld::findDestinationPoint(const float around[3], float radius, std::int32_t mode,
                                               FixedName* point, Matrix44* matrix) {
    // The map marks no free-standing points (mode 2): every mob point is held by the mob that
    // finds it. The search starts at a random point, so the mobs spread over the points.
    if (mode == 2) return false;
    const std::int32_t first = std::int32_t(randomBelow(kMobPoints));
    for (std::int32_t k = 0; k < kMobPoints; ++k) {
        const std::int32_t p = (first + k) % kMobPoints;
        if (gMobPointHeld[p]) continue;
        Matrix44 at;
        if (!homeMatrix(mobPointName(p), &at)) continue;
        const float dx = at[3].x - around[0], dy = at[3].y - around[1], dz = at[3].z - around[2];
        if (dx * dx + dy * dy + dz * dz >= radius * radius) continue;
        gMobPointHeld[p] = true;
        *point = mobPointName(p);
        *matrix = at;
        return true;
    }
    return false;
}

void GameMissionNpcWorld::releasePoint(const FixedName& point) {
    const std::int32_t k = mobPointIndex(point);
    if (k >= 0) gMobPointHeld[k] = false;
}

void GameMissionNpcWorld::forgetMobBodies() {
    for (std::int32_t i = 0; i < kMobs; ++i) {
        dropPopulationSpec(gMobSpecs[i]);
        gMobSpecs[i] = FixedName{};
        gMobWaiting[i] = false;
    }
    for (bool& held : gMobPointHeld) held = false;
}

}  // namespace vireo
