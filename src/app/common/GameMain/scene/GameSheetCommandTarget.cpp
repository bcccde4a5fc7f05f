/*
 * Carries out the scene data sheet's commands on the field through one static target, which the
 * scene reaches once it is installed. Each working command fetches the field object manager anew
 * and does nothing when there is none, so commands may arrive before the field is up. Creation and
 * removal go to the manager itself, while activation and deactivation go to its activator, except
 * that generated enemies are shown at once. Commands the field cannot serve log one line per topic
 * and return zero or false.
 */
#include <app/common/GameMain/scene/GameSheetCommandTarget.h>

#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/scene/datasheet/SceneDataSheetActivation.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <cstring>

namespace vireo {

namespace {

GameSheetCommandTarget gTarget;

// The exchange returns the old value, so just the first caller prints, even if several threads
// arrive together.
void sayOnce(std::atomic<bool>& said, const char* what) {
    if (!said.exchange(true)) debugPrintf("[SceneDataSheet] %s is not built yet: its commands are dropped\n", what);
}
void sayNoManager() {
    static std::atomic<bool> said{false};
    if (!said.exchange(true)) debugPrintf("[SceneDataSheet] no field object manager yet: its commands are dropped\n");
}
// One flag per topic, not per method: the refresh and its query share one, and so do the NPC
// counts and the spawn record read.
std::atomic<bool> gSaidAlpha{false}, gSaidMessages{false}, gSaidNpcs{false};

// May return null, after logging it once; callers must test the result.
field::FieldObjectManager* objects() {
    field::FieldObjectManager* manager = field::FieldObjectManager::getInstance();
    if (manager == nullptr) sayNoManager();
    return manager;
}

}  // namespace

void GameSheetCommandTarget::createFromSpec(const FixedName& instanceId, const FixedName& specName) {
    if (field::FieldObjectManager* manager = objects()) manager->createObject(instanceId, specName, 0);
}

void GameSheetCommandTarget::remove(const FixedName& name) {
    field::FieldObjectManager* manager = objects();
    if (manager == nullptr) return;
    // Its scene object goes with it (a popped enemy's holds its character's model).
    manager->removeObject(manager->findObjectId(name));
}

void GameSheetCommandTarget::activateChara(const FixedName& name, const std::uint8_t* spawnRecord,
                                           const FixedName& instanceName, std::int32_t flags, std::int32_t requestId) {
    field::FieldObjectManager* manager = objects();
    if (manager == nullptr) return;
    // The spawn record is the character's placement matrix.
    static_assert(sizeof(Varn::Kiva::Engine::Math::Matrix44) == scene::kSpawnRecordSize);
    // Copied into a real matrix and not cast in place, as a byte pointer promises no alignment. A
    // null record gives the identity, which places the character at the origin.
    Varn::Kiva::Engine::Math::Matrix44 placement;
    if (spawnRecord != nullptr)
        std::memcpy(&placement, spawnRecord, sizeof placement);
    else
        placement.setIdentity();
    // A popped enemy appears at once, as a symbol at its pop place: the group's request ends
    // with it.
    if ((flags & scene::kActivationGenerated) != 0) {
        // This path returns before the activator, so instanceName and requestId are not used for a
        // generated enemy.
        const std::int32_t id = manager->findObjectId(name);
        const auto& at = placement.row[3];
        if (manager->showSymbol(id, placement))
            debugPrintf("[Encount] the enemy <%.16s> pops at (%.2f, %.2f, %.2f)\n", name.c_str(), double(at.x),
                        double(at.y), double(at.z));
        else
            debugPrintf("[Encount] the enemy <%.16s> does not pop: it has no field character\n", name.c_str());
        return;
    }
    manager->activator().activate(name, placement, instanceName, std::uint32_t(flags), requestId);
}

void GameSheetCommandTarget::deactivateChara(const FixedName& name, bool effect, std::int32_t requestId) {
    field::FieldObjectManager* manager = objects();
    // A popped enemy's removal, queued before, has taken it off the field already.
    if (manager == nullptr || manager->findObjectId(name) < 0) return;
    manager->activator().deactivate(name, effect ? 1 : 0, requestId);
}

void GameSheetCommandTarget::activateAlpha(const FixedName&, std::int32_t) {
    sayOnce(gSaidAlpha, "the object activator's alpha activation");
}

void GameSheetCommandTarget::refreshMessages(std::int32_t) { sayOnce(gSaidMessages, "the field message refresh"); }

bool GameSheetCommandTarget::canRefreshMessages() {
    sayOnce(gSaidMessages, "the field message refresh");
    return false;
}

// Unlike its neighbours this logs nothing; 0 is the whole answer.
std::int32_t GameSheetCommandTarget::clearMessageFlag() { return 0; }

std::int32_t GameSheetCommandTarget::missionNpcCount() {
    sayOnce(gSaidNpcs, "the field AI's NPC spawn records");
    return 0;
}
// Both go through missionNpcCount, so the three counts together log a single line.
std::int32_t GameSheetCommandTarget::mobNpcCount() { return missionNpcCount(); }
std::int32_t GameSheetCommandTarget::objectNpcCount() { return missionNpcCount(); }
bool GameSheetCommandTarget::getNpcSpawnRecord(std::uint32_t, std::uint8_t*) {
    // Called for its log line only; out is not written.
    missionNpcCount();
    return false;
}

// Taking it back clears the scene's target only while it is still this one, so a target someone
// else has set since stays in place. The scene gets a pointer to a static object, which nobody has
// to free.
void installGameSheetCommands(bool install) {
    scene::ISheetCommandTarget* current = scene::sheetCommandTarget();
    if (install)
        scene::setSheetCommandTarget(&gTarget);
    else if (current == &gTarget)
        scene::setSheetCommandTarget(nullptr);
}

}  // namespace vireo
