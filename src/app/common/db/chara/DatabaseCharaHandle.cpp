/*
 * Forwards calls on a character handle, which carries just an id, to the database record or scene
 * actor behind it. Database calls resolve the id under the manager lock and answer a fallback
 * value when it is stale; scene calls first fetch the record's scene object handle, and battle
 * reads its battle handle. Code that checks a name and then changes a record holds the lock across
 * both steps. createChara and acquireChara add a reference that releaseChara gives back, while a
 * handle built from a name adds none. On top of this sit the dressing of party members' actors and
 * a stepwise wait.
 */
#include "DatabaseCharaHandle.h"

#include <app/common/animation/MotionPlayParam.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <plat/os/Process.h>

#include <atomic>
#include <cmath>

#include <app/common/db/battle/DatabaseBattleLink.h>
#include "DatabaseCharaManager.h"
#include "DatabaseCinemaFlags.h"
#include <app/common/db/party/DatabasePartyLookup.h>

namespace vireo::db {

// Copies the id and nothing else: no reference is added, so the copy does not keep the record
// alive. A null source is fatal rather than ignored.
void DatabaseCharaHandle::assignFrom(const DatabaseCharaHandle* source) {
    if (source == nullptr) plat::os::fatal("DatabaseCharaHandle::assignFrom: no source handle");
    id_ = source->id_;
}
namespace {

namespace sapi = scene::api;

// Resolves under the lock and gives the lock back: the record is used after it.
DatabaseChara* resolveId(std::int32_t id) {
    DatabaseCharaManager* manager = DatabaseCharaManager::instance();
    // Without a manager each id counts as stale, so callers get their fallback values instead of a
    // crash.
    if (manager == nullptr) return nullptr;
    manager->lockManager();
    DatabaseChara* record = manager->resolveNoLock(id);
    manager->unlockManager();
    return record;
}

// Runs f on the record, or answers none for a stale or empty handle.
template <class R, class F>
R withRecord(std::int32_t id, R none, F f) {
    // R is deduced from none, so the fallback also fixes the result type: -1 gives an int,
    // FixedName{} a name. Whatever f returns is converted to it.
    DatabaseChara* record = resolveId(id);
    return record != nullptr ? f(record) : none;
}

// Overload for calls without a result; a stale handle skips f silently. The number of arguments
// picks between the two.
template <class F>
void withRecord(std::int32_t id, F f) {
    DatabaseChara* record = resolveId(id);
    if (record != nullptr) f(record);
}

// Two lookups in a row: character id to battle handle, then battle handle to value. A stale
// character passes -1 on to readBattleValue, so the answer for "no battle" is decided there and
// not here.
std::int32_t battleValueOf(std::int32_t id, std::int32_t which) {
    const std::int32_t battleHandle =
        withRecord(id, -1, [](DatabaseChara* r) { return r->getBattleHandle(); });
    return readBattleValue(battleHandle, which);
}

}  // namespace

// The lookup passes true here, while the callers that already hold the manager lock pass false.
// There is no addRef, so the handle goes stale once the last reference is released.
DatabaseCharaHandle::DatabaseCharaHandle(const FixedName& name) {
    DatabaseCharaManager* manager = DatabaseCharaManager::instance();
    if (manager != nullptr) id_ = manager->findByName(name, true);
}

// The lock is already released when the pointer comes back, so use it at once and do not store it.
// Null means a stale or empty handle.
DatabaseChara* resolveCharaHandle(const DatabaseCharaHandle& handle) {
    return resolveId(handle.getId());
}

// IDatabaseChara -------------------------------------------------------------------------

std::int32_t DatabaseCharaHandle::getSceneObjectHandle() {
    // The scene functions below all start from this call, so they follow the record when its actor
    // is replaced. A stale handle and a record without an actor both give -1.
    return withRecord(id_, -1, [](DatabaseChara* r) { return r->getSceneObjectHandle(); });
}

// A name that is already in use leaves the record as it was, and the caller is not told; read the
// name back if it matters.
void DatabaseCharaHandle::setName(const FixedName& name) {
    DatabaseCharaManager* manager = DatabaseCharaManager::instance();
    if (manager == nullptr) return;
    // The name check and the change are one step under the lock.
    manager->lockManager();
    // Inside the lock use resolveNoLock and pass false to the finder, since resolveId and
    // withRecord would take the lock again.
    DatabaseChara* record = manager->resolveNoLock(id_);
    if (record != nullptr && manager->findByName(name, false) == kNoChara) record->setName(name);
    manager->unlockManager();
}

FixedName DatabaseCharaHandle::getName() {
    return withRecord(id_, FixedName{}, [](DatabaseChara* r) { return r->getName(); });
}
void DatabaseCharaHandle::setCharaSpec(const FixedName& name) {
    withRecord(id_, [&](DatabaseChara* r) { r->setCharaSpec(name); });
}
FixedName DatabaseCharaHandle::getCharaSpec() {
    return withRecord(id_, FixedName{}, [](DatabaseChara* r) { return r->getCharaSpec(); });
}
void DatabaseCharaHandle::setBattleCharaSpec(const FixedName& name) {
    withRecord(id_, [&](DatabaseChara* r) { r->setBattleCharaSpec(name); });
}
FixedName DatabaseCharaHandle::getBattleCharaSpec() {
    return withRecord(id_, FixedName{}, [](DatabaseChara* r) { return r->getBattleCharaSpec(); });
}
FixedName DatabaseCharaHandle::getModelResourceId() {
    return withRecord(id_, FixedName{}, [](DatabaseChara* r) { return r->getModelResourceId(); });
}
// A stale handle answers -1, the same value the record gives when the actor cannot be made, so
// callers need one test for both.
std::int32_t DatabaseCharaHandle::createSceneObject(std::uint32_t flags, std::int32_t value) {
    return withRecord(id_, -1, [&](DatabaseChara* r) { return r->createSceneObject(flags, value); });
}
std::int32_t DatabaseCharaHandle::destroySceneObject() {
    return withRecord(id_, 0, [](DatabaseChara* r) { return r->destroySceneObject(); });
}
void DatabaseCharaHandle::setState(std::int32_t state) {
    withRecord(id_, [&](DatabaseChara* r) { r->setState(state); });
}
std::int32_t DatabaseCharaHandle::getState() {
    return withRecord(id_, -1, [](DatabaseChara* r) { return r->getState(); });
}
std::int32_t DatabaseCharaHandle::setActive(bool active) {
    return withRecord(id_, 0, [&](DatabaseChara* r) { return r->setActive(active); });
}
bool DatabaseCharaHandle::isActive() {
    return withRecord(id_, false, [](DatabaseChara* r) { return r->isActive(); });
}
bool DatabaseCharaHandle::testFlag(std::uint32_t bit) {
    return withRecord(id_, false, [&](DatabaseChara* r) { return r->testFlag(bit); });
}
void DatabaseCharaHandle::setFlag(std::uint32_t bit) {
    withRecord(id_, [&](DatabaseChara* r) { r->setFlag(bit); });
}
void DatabaseCharaHandle::clearFlag(std::uint32_t bit) {
    withRecord(id_, [&](DatabaseChara* r) { r->clearFlag(bit); });
}
std::int32_t DatabaseCharaHandle::getTransform(Matrix44* out) {
    return withRecord(id_, 0, [&](DatabaseChara* r) { return r->getTransform(out); });
}
std::int32_t DatabaseCharaHandle::getParam(std::int32_t index) {
    return withRecord(id_, 0, [&](DatabaseChara* r) { return r->getParam(index); });
}
std::int32_t DatabaseCharaHandle::setParam(std::int32_t index, std::int32_t value) {
    return withRecord(id_, 0, [&](DatabaseChara* r) { return r->setParam(index, value); });
}

// ISceneObject ---------------------------------------------------------------------------

void DatabaseCharaHandle::getPosition(Vector* out) {
    sapi::GetObjectPosition(getSceneObjectHandle(), out);
}
void DatabaseCharaHandle::getTranslation(Vector* out) {
    Matrix44 matrix;
    // The identity is the fallback: if the scene call leaves the matrix unwritten, the result is
    // the origin (0, 0, 0, 1) and not uninitialised data.
    matrix.setIdentity();
    sapi::GetObjectMatrix(getSceneObjectHandle(), &matrix);
    if (out != nullptr) *out = Vector(matrix.row[3].x, matrix.row[3].y, matrix.row[3].z, 1.0f);
}
void DatabaseCharaHandle::setPosition(const Vector& position, std::int32_t flag) {
    sapi::SetObjectPosition(getSceneObjectHandle(), position, flag);
}
void DatabaseCharaHandle::getMatrix(Matrix44* out) {
    sapi::GetObjectMatrix(getSceneObjectHandle(), out);
}
void DatabaseCharaHandle::getGlobalMatrix(Matrix44* out) {
    sapi::GetObjectGlobalMatrix(getSceneObjectHandle(), out);
}
void DatabaseCharaHandle::setMatrix(const Matrix44& matrix, std::int32_t flag) {
    sapi::SetObjectMatrix(getSceneObjectHandle(), matrix, flag);
}
void DatabaseCharaHandle::setMatrixRelative(const Matrix44& matrix, std::int32_t flag) {
    // Relative to the object it is attached to: through its parent's global matrix.
    sapi::SetObjectGlobalMatrix(getSceneObjectHandle(), matrix, flag);
}
void DatabaseCharaHandle::getSize(Vector* out) {
    sapi::GetObjectSize(getSceneObjectHandle(), out);
}
void DatabaseCharaHandle::setSceneVector(const Vector& vector) {
    sapi::SetObjectAuxVector(getSceneObjectHandle(), vector);
}
void DatabaseCharaHandle::setRole(std::int32_t role) {
    sapi::SetObjectRole(getSceneObjectHandle(), role);
}
// The result is in radians, from -pi to pi. The identity has the Z row (0, 0, 1), giving atan2(0,
// 1) = 0; a Z row of (1, 0, 0) gives atan2(1, 0), about 1.571. An actor whose matrix is not
// written therefore reads as yaw 0.
void DatabaseCharaHandle::getYaw(float* out) {
    Matrix44 matrix;
    matrix.setIdentity();
    sapi::GetObjectMatrix(getSceneObjectHandle(), &matrix);
    // The heading of the Z axis row in the horizontal plane.
    if (out != nullptr) *out = std::atan2(matrix.row[2].x, matrix.row[2].z);
}
void DatabaseCharaHandle::setSceneValues(std::int32_t value, std::int32_t flag) {
    sapi::SetObjectMainPartPair(getSceneObjectHandle(), value, flag);
}
void DatabaseCharaHandle::attachTo(std::int32_t other, std::int32_t a, std::int32_t b) {
    sapi::LinkObjectToParent(getSceneObjectHandle(), other, a, b);
}
void DatabaseCharaHandle::detach() {
    sapi::UnlinkObjectFromParent(getSceneObjectHandle());
}
// This and the next two calls work on the scene object's own flag bits. The record's eight bits
// are a separate set, reached through testFlag, setFlag and clearFlag.
bool DatabaseCharaHandle::testObjectFlag(std::uint32_t bit) {
    return sapi::TestObjectFlag(getSceneObjectHandle(), bit);
}
void DatabaseCharaHandle::setObjectFlag(std::uint32_t bit) {
    sapi::SetObjectFlag(getSceneObjectHandle(), bit);
}
void DatabaseCharaHandle::clearObjectFlag(std::uint32_t bit) {
    sapi::ClearObjectFlag(getSceneObjectHandle(), bit);
}
void DatabaseCharaHandle::resume(std::uint32_t mask) {
    sapi::ResumeObject(getSceneObjectHandle(), mask);
}
void DatabaseCharaHandle::pause(std::uint32_t mask) {
    sapi::PauseObject(getSceneObjectHandle(), mask);
}
bool DatabaseCharaHandle::isHiddenFlagClear() {
    // A stale handle tests no bit, so the object must resolve too (the position read says so).
    const std::int32_t object = getSceneObjectHandle();
    // The position itself is thrown away; it is the call's return value that tells whether the
    // object exists. False therefore means either hidden or no object.
    Vector position;
    return sapi::GetObjectPosition(object, &position) != 0 &&
           !sapi::TestObjectFlag(object, scene::SceneObject::kFlagBitHidden);
}
// Switches the scene object, not the record's active flag, which setActive and isActive handle.
void DatabaseCharaHandle::setObjectActive(bool active) {
    sapi::SetObjectActive(getSceneObjectHandle(), active);
}
void DatabaseCharaHandle::setVisible(bool visible) {
    sapi::SetObjectVisible(getSceneObjectHandle(), visible);
}
void DatabaseCharaHandle::setSceneState(std::int32_t state) {
    sapi::SetObjectActionStartFlag(getSceneObjectHandle(), state);
}

namespace {
// For commands that carry up to three integers and nothing else. Values that are not given go out
// as 0.
void postValues(std::int32_t object, std::int32_t number, const char* call, std::int32_t v0 = 0,
                std::int32_t v1 = 0, std::int32_t v2 = 0) {
    sapi::PostCommand(object, number, call, v0, v1, v2);
}
// For commands that need vectors, which postValues cannot carry. Both vector slots are written
// each time, so a command with one vector passes a default Vector as the second.
void postVectors(std::int32_t object, std::int32_t number, const char* call, const Vector& a, const Vector& b,
                 std::int32_t v0 = 0, std::int32_t v1 = 0, float r0 = 0.0f, float r1 = 0.0f) {
    scene::SceneApiCall command;
    command.object = object;
    command.number = number;
    command.call = call;
    command.vectors[0] = a;
    command.vectors[1] = b;
    command.values[0] = v0;
    command.values[1] = v1;
    command.reals[0] = r0;
    command.reals[1] = r1;
    sapi::PostCommand(command);
}
}  // namespace

void DatabaseCharaHandle::postCommand99(std::int32_t a, std::int32_t b) {
    sapi::PostCommand99(getSceneObjectHandle(), a, b);
}
void DatabaseCharaHandle::postCommand93(const FixedName& name, std::int32_t value) {
    sapi::PostCommand93(getSceneObjectHandle(), name, value);
}
void DatabaseCharaHandle::postCommand38(std::int32_t value, const Vector& a, const Vector& b) {
    // The command carries an empty name before its values.
    postVectors(getSceneObjectHandle(), 38, "postCommand38", a, b, value);
}
void DatabaseCharaHandle::postCommand49(std::int32_t value) {
    sapi::PostCommand49(getSceneObjectHandle(), value);
}
// Pairs with postCommand53: this one sets a move option bit and that one clears it.
void DatabaseCharaHandle::postCommand50(std::int32_t value) {
    sapi::SetObjectMoveOptionBit(getSceneObjectHandle(), value);
}
void DatabaseCharaHandle::postCommand53(std::int32_t value) {
    sapi::ClearObjectMoveOptionBit(getSceneObjectHandle(), value);
}
void DatabaseCharaHandle::postCommand71(std::int32_t value) {
    postValues(getSceneObjectHandle(), 71, "postCommand71", value);
}
void DatabaseCharaHandle::postCommand72(std::int32_t value) {
    postValues(getSceneObjectHandle(), 72, "postCommand72", value);
}
void DatabaseCharaHandle::stopMove() {
    sapi::StopObjectMove(getSceneObjectHandle());
}
void DatabaseCharaHandle::setMoveDirection(const Vector& direction) {
    sapi::SetObjectMoveDirection(getSceneObjectHandle(), direction);
}
// Filled in by hand because neither helper fits: postValues takes no reals, and postVectors has
// room for two integers where this command needs three.
void DatabaseCharaHandle::postCommand68(float real, std::int32_t a, std::int32_t b, std::int32_t c) {
    scene::SceneApiCall command;
    command.object = getSceneObjectHandle();
    command.number = 68;
    command.call = "postCommand68";
    command.reals[0] = real;
    command.values[0] = a;
    command.values[1] = b;
    command.values[2] = c;
    sapi::PostCommand(command);
}
void DatabaseCharaHandle::postCommand66(const Vector& vector, std::int32_t a, std::int32_t b) {
    sapi::MoveObjectTowardTarget(getSceneObjectHandle(), vector, a, b);
}
void DatabaseCharaHandle::postCommand65(float a, const Vector& vector, float b) {
    sapi::MoveObjectTowardPositionAtAngle(getSceneObjectHandle(), a, vector, b);
}
void DatabaseCharaHandle::postCommand64(const Vector& a, const Vector& b) {
    sapi::MoveObjectTowardPosition(getSceneObjectHandle(), a, b);
}
void DatabaseCharaHandle::postCommand69(std::int32_t a, std::int32_t b) {
    postValues(getSceneObjectHandle(), 69, "postCommand69", a, b);
}
void DatabaseCharaHandle::postCommand70(const Vector& vector, std::int32_t value) {
    sapi::MoveObjectToPoint(getSceneObjectHandle(), vector, value);
}
void DatabaseCharaHandle::postCommand79(std::int32_t value) {
    postValues(getSceneObjectHandle(), 79, "postCommand79", value);
}
void DatabaseCharaHandle::postCommand80(std::int32_t value) {
    postValues(getSceneObjectHandle(), 80, "postCommand80", value);
}
void DatabaseCharaHandle::postCommand81(std::int32_t a, std::int32_t b) {
    postValues(getSceneObjectHandle(), 81, "postCommand81", a, b);
}
void DatabaseCharaHandle::stopTurn() {
    sapi::StopObjectTurn(getSceneObjectHandle());
}
void DatabaseCharaHandle::turnToDirection(const Vector& direction, std::int32_t value) {
    sapi::TurnObjectToDirection(getSceneObjectHandle(), direction, value);
}
void DatabaseCharaHandle::postCommand84(const Vector& vector, std::int32_t value) {
    postVectors(getSceneObjectHandle(), 84, "postCommand84", vector, Vector(), value);
}
void DatabaseCharaHandle::postCommand85(const Vector& vector, std::int32_t value) {
    postVectors(getSceneObjectHandle(), 85, "postCommand85", vector, Vector(), value);
}
void DatabaseCharaHandle::postCommand86(const Vector& vector, std::int32_t value) {
    postVectors(getSceneObjectHandle(), 86, "postCommand86", vector, Vector(), value);
}
// Sent as command 87, between postCommand86 and postCommand88, with both vectors and both values
// in use.
void DatabaseCharaHandle::turnToTarget(const Vector& a, const Vector& b, std::int32_t v0, std::int32_t v1) {
    postVectors(getSceneObjectHandle(), 87, "turnToTarget", a, b, v0, v1);
}
void DatabaseCharaHandle::postCommand88(const Vector& record, std::int32_t a, std::int32_t b) {
    postVectors(getSceneObjectHandle(), 88, "postCommand88", record, Vector(), a, b);
}
void DatabaseCharaHandle::turnMode7(std::int32_t value) {
    sapi::TurnObjectMode7(getSceneObjectHandle(), value);
}
void DatabaseCharaHandle::postCommand90(std::int32_t value) {
    postValues(getSceneObjectHandle(), 90, "postCommand90", value);
}
void DatabaseCharaHandle::postCommand91(std::int32_t value) {
    postValues(getSceneObjectHandle(), 91, "postCommand91", value);
}
void DatabaseCharaHandle::postCommand92(std::int32_t value) {
    postValues(getSceneObjectHandle(), 92, "postCommand92", value);
}
void DatabaseCharaHandle::postCommand127(const Vector& vector, std::int32_t value) {
    sapi::MoveObjectTimed(getSceneObjectHandle(), vector, value);
}
void DatabaseCharaHandle::postCommand130(std::int32_t value) {
    sapi::PostCommand130(getSceneObjectHandle(), value);
}

// IBattleChara ---------------------------------------------------------------------------

std::int32_t DatabaseCharaHandle::getBattleHp() { return battleValueOf(id_, 0); }
// The battle getters differ just in the selector, 0 to 3, given to readBattleValue. Each call
// resolves the battle handle anew, so a handle set in between counts from the next read.
std::int32_t DatabaseCharaHandle::getBattleValueA() { return battleValueOf(id_, 1); }
std::int32_t DatabaseCharaHandle::getBattleStyleValue() { return battleValueOf(id_, 2); }
std::int32_t DatabaseCharaHandle::getBattleValueB() { return battleValueOf(id_, 3); }

// Creation and reference counts ----------------------------------------------------------

DatabaseCharaHandle createChara(DatabaseCharaHandle* out, const FixedName& name, const FixedName& charaSpec) {
    DatabaseCharaHandle result;
    DatabaseCharaManager* manager = DatabaseCharaManager::instance();
    if (manager != nullptr) {
        // The lock covers the name check, the creation and the naming. Without it two threads
        // could both find the name free and create two characters that share it.
        manager->lockManager();
        // An empty name skips the check, so several nameless characters can exist. A taken name
        // gives back a default handle and not the existing character; acquireChara is the call for
        // that.
        if (name.isEmpty() || manager->findByName(name, false) == kNoChara) {
            const std::int32_t id = manager->createChara(charaSpec, false);
            DatabaseChara* record = manager->resolveNoLock(id);
            if (record == nullptr) {
                // The id is handed back to the manager when no record stands behind it. The result
                // stays a default handle.
                manager->releaseChara(id, false);
            } else {
                // Set directly on the record, because the check above has already found the name
                // free. The handle's setName would lock and search once more.
                record->setName(name);
                // This is the caller's reference, to be given back through releaseChara.
                record->addRef();
                result.setId(id);
            }
        }
        manager->unlockManager();
    }
    // The out handle is written on failure too, so whatever it held before is replaced by a
    // default handle. Both results name the same single reference, which must be released once and
    // not twice.
    if (out != nullptr) *out = result;
    return result;
}

DatabaseCharaHandle acquireChara(DatabaseCharaHandle* out, const FixedName& name) {
    DatabaseCharaHandle result;
    DatabaseCharaManager* manager = DatabaseCharaManager::instance();
    // An empty name is refused because nameless characters are allowed and could not be told apart
    // by it.
    if (manager != nullptr && !name.isEmpty()) {
        // Finding the record and adding the reference must be one step, or another thread could
        // release the character in between.
        manager->lockManager();
        const std::int32_t id = manager->findByName(name, false);
        DatabaseChara* record = manager->resolveNoLock(id);
        if (record != nullptr) {
            record->addRef();
            result.setId(id);
        }
        manager->unlockManager();
    }
    if (out != nullptr) *out = result;
    return result;
}

// True means that the handle resolved and its count was lowered, not that the character is gone.
// The handle is const and keeps its id, so after the last release it is simply stale, and a second
// call on it returns false.
bool releaseChara(const DatabaseCharaHandle& handle) {
    DatabaseCharaManager* manager = DatabaseCharaManager::instance();
    if (manager == nullptr || handle.isEmpty()) return false;
    manager->lockManager();
    DatabaseChara* record = manager->resolveNoLock(handle.getId());
    // A stale handle must not lower the count of whichever character took its slot.
    const bool found = record != nullptr;
    // Count and release stay under the same lock, so acquireChara cannot pick up a record that is
    // about to go. The false matches the lock already being held.
    if (found && record->releaseRef() <= 0) manager->releaseChara(handle.getId(), false);
    manager->unlockManager();
    return found;
}

// Flat API handle functions --------------------------------------------------------------

std::int32_t getCharaSceneObject(const DatabaseCharaHandle& handle) {
    return withRecord(handle.getId(), -1, [](DatabaseChara* r) { return r->getSceneObjectHandle(); });
}
// False covers a stale handle as well as a record that has no actor yet.
bool isCharaSceneObjectCreated(const DatabaseCharaHandle& handle) {
    return getCharaSceneObject(handle) != -1;
}
std::int32_t getCharaBattleHandle(const DatabaseCharaHandle& handle) {
    return withRecord(handle.getId(), -1, [](DatabaseChara* r) { return r->getBattleHandle(); });
}
void setCharaBattleHandle(const DatabaseCharaHandle& handle, std::int32_t battleHandle) {
    withRecord(handle.getId(), [&](DatabaseChara* r) { r->setBattleHandle(battleHandle); });
}
std::int32_t getCharaFieldHandle(const DatabaseCharaHandle& handle) {
    return withRecord(handle.getId(), -1, [](DatabaseChara* r) { return r->getFieldHandle(); });
}
void setCharaFieldHandle(const DatabaseCharaHandle& handle, std::int32_t fieldHandle) {
    withRecord(handle.getId(), [&](DatabaseChara* r) { r->setFieldHandle(fieldHandle); });
}
// Stores the character's own id as its cinema handle; the scene actor is not touched here.
void bindCharaToCinema(const DatabaseCharaHandle& handle) {
    withRecord(handle.getId(), [&](DatabaseChara* r) { r->setCinemaHandle(handle.getId()); });
}
std::int32_t getCharaOwner(const DatabaseCharaHandle& handle) {
    return withRecord(handle.getId(), 0, [](DatabaseChara* r) { return r->getOwner(); });
}
// Returns the previous owner. A stale handle answers 0, which is also the value for "nobody", so 0
// alone does not show that the change took place.
std::int32_t setCharaOwner(const DatabaseCharaHandle& handle, std::int32_t owner) {
    return withRecord(handle.getId(), 0, [&](DatabaseChara* r) { return r->setOwner(owner); });
}
std::int32_t getCharaOwnerDirect(const DatabaseCharaHandle& handle) {
    return getCharaOwner(handle);
}
// Like setName, but checked against the battle entry names and with a result. The check makes no
// exception for the record itself.
bool setCharaBattleEntryName(const DatabaseCharaHandle& handle, const FixedName& name) {
    DatabaseCharaManager* manager = DatabaseCharaManager::instance();
    if (manager == nullptr) return false;
    manager->lockManager();
    DatabaseChara* record = manager->resolveNoLock(handle.getId());
    const bool stored = record != nullptr && manager->findByBattleEntryName(name, false) == kNoChara;
    if (stored) record->setBattleEntryName(name);
    manager->unlockManager();
    return stored;
}
FixedName getCharaBattleEntryName(const DatabaseCharaHandle& handle) {
    return withRecord(handle.getId(), FixedName{}, [](DatabaseChara* r) { return r->getBattleEntryName(); });
}
FixedName getCharaSpecLinkedName(const DatabaseCharaHandle& handle, std::int32_t kind) {
    return withRecord(handle.getId(), FixedName{}, [&](DatabaseChara* r) { return r->getWeaponSpec(kind); });
}
// The result reports just whether the handle resolved. The matrix must hold rotation and
// translation alone, as setTransform expects.
bool setCharaTransform(const DatabaseCharaHandle& handle, const Matrix44& matrix) {
    return withRecord(handle.getId(), false, [&](DatabaseChara* r) {
        r->setTransform(matrix);
        return true;
    });
}
std::int32_t createCharaSceneObjectAlt(const DatabaseCharaHandle& handle, std::uint32_t flags,
                                       std::int32_t value) {
    return withRecord(handle.getId(), -1,
                      [&](DatabaseChara* r) { return r->createSceneObjectAlt(flags, value); });
}
// A record that already holds an object keeps it, and that outcome is not passed on. Compare
// getCharaSceneObject with the object given to learn whether it was accepted.
void attachCharaSceneObject(const DatabaseCharaHandle& handle, std::int32_t object) {
    withRecord(handle.getId(), [&](DatabaseChara* r) { r->attachSceneObject(object); });
}
// After this the record has no actor, and the caller must see to the returned object. -1 means
// there was nothing to take.
std::int32_t takeCharaSceneObject(const DatabaseCharaHandle& handle) {
    return withRecord(handle.getId(), -1, [](DatabaseChara* r) { return r->takeSceneObject(); });
}
// An unknown name or a character without an actor counts as not busy. The temporary handle takes
// no reference, so nothing has to be released.
bool isCharaBusy(const FixedName& name) {
    DatabaseCharaHandle handle(name);
    const std::int32_t object = getCharaSceneObject(handle);
    return object != -1 && sapi::IsActorBusy(object);
}
namespace {
// Atomic so that the query can be set on one thread while another asks for a resource.
std::atomic<CharaResourceQuery> g_resourceQuery{nullptr};
}  // namespace

// Passing null switches the query off; isCharaResourceLoaded then answers false for each name.
void setCharaResourceQuery(CharaResourceQuery query) {
    g_resourceQuery = query;
}

bool isCharaResourceLoaded(const FixedName& name) {
    DatabaseCharaHandle handle(name);
    const FixedName spec =
        withRecord(handle.getId(), FixedName{}, [](DatabaseChara* r) { return r->getCharaSpec(); });
    // Loaded once into a local, so the null test and the call see the same query even if it is
    // replaced in between.
    const CharaResourceQuery query = g_resourceQuery.load();
    return !spec.isEmpty() && query && query(spec);
}

// Member appearance ----------------------------------------------------------------------

namespace {
// Bits of the flags that findDecorationFlags fills in: 1u << 4 is 16 and 1u << 5 is 32.
constexpr std::uint32_t kDecorationFlagDisplay = 1u << 4;
constexpr std::uint32_t kDecorationFlagHold = 1u << 5;
constexpr std::int32_t kStylePart = 5;

// Swaps a part's prop when forced or when the new name differs and is not empty.
void dressPart(std::int32_t model, std::int32_t part, const FixedName& name, std::int32_t version,
               bool force) {
    FixedName current;
    sapi::GetActorActionValue(model, &current, part, 0);
    // An empty name without force keeps the current prop, while force goes ahead even with an
    // empty name. The name is the sole thing compared, so a different version under the same name
    // is applied just with force.
    if (force || (name != current && !name.isEmpty())) {
        // The old prop comes off before the new one goes onto the same part.
        sapi::DetachActorProp(model, part);
        sapi::AttachActorProp(model, part, name, version);
    }
}
}  // namespace

// The handle says whose equipment is used, and model says which actor wears it; -1 dresses the
// character's own actor. The character needs an actor in either case, because its party member is
// looked up by that actor's object name.
void setMemberAppearance(const DatabaseCharaHandle& handle, std::int32_t model, bool costumeBase,
                         bool force) {
    const std::int32_t object = getCharaSceneObject(handle);
    if (object == -1) return;
    const std::int32_t member = findPartyMember(sapi::GetObjectName(object));
    const std::int32_t target = model == -1 ? object : model;
    for (std::int32_t part = 1; part <= 4; ++part) {
        // Parts count from 1 and equipment slots from 0, so part 4 wears slot 3.
        const std::int32_t slot = part - 1;
        std::int32_t version = 0;
        // Part 4 alone can get a costume version, and only when costumeBase is set: a setting of 3
        // gives 183, while a setting of 0 leaves version 0.
        if (costumeBase && part == 4 && getMemberSetting9(member) != 0)
            version = getMemberSetting9(member) + 180;
        dressPart(target, part, getMemberEquipmentName(member, slot), version, force);
        sapi::PostCommand(target, 18, "PostCommand18", part, 1);
        // Asked of the actor being dressed. Motion 1 gives mode 1 and "idle1"; any other motion
        // gives mode 2 and "z_idle1", so the part's motion matches the actor's stance.
        const bool standing = sapi::GetActorMotionId(target) == 1;
        const std::int32_t mode = standing ? 1 : 2;
        // The part's idle motion, looping, with the play parameter's defaults otherwise.
        animation::MotionPlayParam idle;
        idle.flags = 0x80;
        sapi::PostCommand95(target, part, FixedName::fromText(standing ? "idle1" : "z_idle1"), idle);
        // This command takes the zero-based slot, unlike the calls above, which take the part.
        sapi::PostCommand(target, 239, "PostCommand239", slot, mode);
    }
    // The style is the current one and does not depend on the member, so it is fetched once, after
    // the loop over the member's own parts.
    const std::int32_t style = getCurrentStyleIndex();
    const FixedName decoration = getStyleName(style);
    // Stays 0 when the style has no name, which leads to the else branch and a cleared hold below.
    std::uint32_t flags = 0;
    if (!decoration.isEmpty()) {
        // The version is the style's byte plus 189, so a byte of 2 gives 191.
        dressPart(target, kStylePart, decoration, getStyleByte(style) + 189, force);
        scene::SceneDataSheet::findDecorationFlags(decoration, &flags);
    }
    // One of the two mirrored calls is made each time, so the display bits of an earlier style do
    // not linger. The hold below is likewise written for both outcomes.
    if ((flags & kDecorationFlagDisplay) != 0)
        sapi::SetActionPartDisplayBits(target, 32, 16);
    else
        sapi::SetActionPartDisplayBits(target, 16, 32);
    sapi::SetActionPartHold(target, (flags & kDecorationFlagHold) != 0);
    // Comes last, when the parts and the display bits are in their final state.
    field::FieldObjectManager::rebindAppearanceObject(target);
}

// Dresses this character's actor like another field member with the same chara spec. If A and B
// share a spec, calling this for A reads B's equipment and puts it on A's actor. B needs an actor
// of its own, or setMemberAppearance returns at once.
void copyMemberAppearance(const DatabaseCharaHandle& handle, bool costumeBase) {
    const FixedName spec =
        withRecord(handle.getId(), FixedName{}, [](DatabaseChara* r) { return r->getCharaSpec(); });
    // Other model kinds, including whatever an empty spec from a stale handle yields, are left
    // alone unless the sheet answers 1.
    if (scene::SceneDataSheet::getCharaModelKind(spec) != 1) return;
    std::int32_t members[8];
    const std::int32_t count = getFieldMembers(members, 8);
    for (std::int32_t i = 0; i < count; ++i) {
        if (getMemberSpecName(members[i]) != spec) continue;
        const DatabaseCharaHandle other(getMemberName(members[i]));
        // The character is usually a field member itself and would match its own spec, so it is
        // passed over by id.
        if (other.getId() == handle.getId()) continue;
        setMemberAppearance(other, getCharaSceneObject(handle), costumeBase, false);
        // The first match settles it; later members with the same spec are not looked at.
        return;
    }
}

// CharaReadyWait -------------------------------------------------------------------------

bool CharaReadyWait::update() {
    // Meant to be called repeatedly: a call moves on by one step at most and returns false until
    // step 4 is reached. Even with nothing to wait for, four calls return false and the fifth
    // returns true, as does each call after that.
    switch (step_) {
        case 0:
            frame_ = field::FieldInterface::getFrameCounter();
            step_ = 1;
            break;
        case 1: {
            const std::int32_t object = handle_.isEmpty() ? -1 : getCharaSceneObject(handle_);
            if (object == -1 || sapi::IsActorBusy(object)) step_ = 2;
            break;
        }
        case 2:
            // Waits until the frame counter has moved on from the value stored in step 0, so
            // several calls within one frame do not pass. Testing for a difference, not for a
            // larger value, still works when the counter wraps. Skipping a cutscene drops this
            // wait.
            if (isCinemaSkipping() || field::FieldInterface::getFrameCounter() != frame_)
                step_ = 3;
            break;
        // Has no condition; it just holds the result back for one more call.
        case 3:
            step_ = 4;
            break;
        default:
            return true;
    }
    return false;
}

}  // namespace vireo::db
