// The scene API's placement family: warps (posted), direct sets under the object's lock,
// matrix and vector getters with their stale defaults, the parent link, the control slots
// and two geometric helpers.
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/action/SceneActorOverlapResult.h>
#include <app/common/scene/api/SceneApiLocal.h>
#include <app/common/scene/core/SceneLocal.h>
#include <app/common/scene/object/SceneObjectForm.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cmath>

namespace vireo::scene::api {

using namespace detail;

namespace {
// Fallback of the matrix getters for a handle that names no object: callers get a usable matrix at
// the origin, and the return value 0 tells it from a real one.
Matrix44 identity() {
    Matrix44 m;
    m.setIdentity();
    return m;
}
}  // namespace

// The reset flag chooses between two commands and is not sent as data: 59 with reset, 58 without.
std::uint32_t WarpObject(std::int32_t object, const Matrix44& matrix, std::int32_t resetFlag) {
    return postMatrix(resetFlag ? 59 : 58, object, matrix);
}

std::uint32_t WarpObjectMoveControl(std::int32_t object, const Matrix44& matrix) {
    return postMatrix(61, object, matrix);
}

// Answers 0 for a known and an unknown handle alike; so do the position, yaw, auxiliary vector and
// global matrix setters. Callers can't read success from it.
std::int32_t SetObjectMatrix(std::int32_t object, const Matrix44& matrix, std::int32_t mode) {
    if (SceneObject* o = detail::object(object)) o->setMatrix(matrix, mode, 1);
    return 0;
}

void SetObjectRotation(std::int32_t object, const Vector rows[3], std::int32_t resetFlag) {
    if (SceneObject* o = detail::object(object)) o->setRotationRows(rows, resetFlag != 0);
}

std::int32_t SetObjectPosition(std::int32_t object, const Vector& position, std::int32_t resetFlag) {
    if (SceneObject* o = detail::object(object)) o->setPosition(position, resetFlag != 0);
    return 0;
}

std::int32_t SetObjectYaw(std::int32_t object, float yaw, std::int32_t resetFlag) {
    if (SceneObject* o = detail::object(object)) o->setYaw(yaw, resetFlag != 0);
    return 0;
}

std::int32_t SetObjectAuxVector(std::int32_t object, const Vector& vector) {
    if (SceneObject* o = detail::object(object)) o->setAuxVector(vector);
    return 0;
}

std::int32_t SetObjectGlobalMatrix(std::int32_t object, const Matrix44& matrix, std::int32_t mode) {
    if (SceneObject* o = detail::object(object)) o->setGlobalMatrix(matrix, mode);
    return 0;
}

std::int32_t GetObjectMatrix(std::int32_t object, Matrix44* out) {
    SceneObject* o = detail::object(object);
    if (!o) {
        *out = identity();
        return 0;
    }
    o->getMatrix(out);
    return 1;
}

// Leaves out untouched when the object is missing and has no return value to tell so. Callers
// should fill out beforehand.
void GetObjectVector(std::int32_t object, Vector* out) {
    SceneObject* o = detail::object(object);
    if (!o) return;
    // The vector has several floats, so the copy is made under the object's lock; otherwise a
    // write on another thread could leave a mix of old and new components.
    Locked guard(o);
    *out = o->requestedPosition();
}

std::int32_t GetObjectRequestedMatrix(std::int32_t object, Matrix44* out) {
    SceneObject* o = detail::object(object);
    if (!o) {
        *out = identity();
        return 0;
    }
    // Prefers a transform that was requested but not yet applied, so a caller sees where the
    // object is about to be. With nothing pending this equals GetObjectMatrix.
    if (o->hasPendingTransform())
        o->getPendingMatrix(out);
    else
        o->getMatrix(out);
    return 1;
}

std::int32_t GetObjectPosition(std::int32_t object, Vector* out) {
    SceneObject* o = detail::object(object);
    if (!o) {
        *out = {0.0f, 0.0f, 0.0f, 1.0f};
        return 0;
    }
    Matrix44 m;
    // Takes the whole matrix and keeps its row 3, the translation. A missing object gives the
    // origin with w = 1 and the answer 0.
    o->getMatrix(&m);
    *out = m.row[3];
    return 1;
}

// Actors keep their size in a field of their own, so the two kinds must be told apart here. When
// the answer is 0, out has not been written.
std::int32_t GetObjectSize(std::int32_t object, Vector* out) {
    SceneObject* o = detail::object(object);
    if (!o) return 0;
    const SceneActor* a = o->asActor();
    *out = a ? a->objectSize : o->sizeVector;
    return 1;
}

namespace {
// Null both for an unknown handle and for an object of another kind, so the three obstacle
// functions treat these cases alike.
SceneObstacle* obstacleOf(std::int32_t object) {
    SceneObject* o = detail::object(object);
    return o ? o->asObstacle() : nullptr;
}
}  // namespace

bool AddObstacleContact(std::int32_t object, const Vector& point, const Vector& normal, const Vector& end,
                        const void* body) {
    SceneObstacle* o = obstacleOf(object);
    if (!o) return false;
    o->addSweptContact(point, normal, end, body);
    return true;
}

// Copies at most capacity records and returns the number copied. Five records with a capacity of 3
// give 3, and nothing tells the caller that two were left out.
std::int32_t GetObstacleOverlaps(std::int32_t object, ObstacleOverlap* out, std::int32_t capacity) {
    const SceneObstacle* o = obstacleOf(object);
    const SceneActorOverlapResult* list = o ? o->overlapList() : nullptr;
    if (!list || !out) return 0;
    const std::int32_t n = std::min(list->recordCount(), capacity);
    for (std::int32_t i = 0; i < n; ++i) {
        const OverlapRecord& r = list->record(i);
        out[i].object = r.key1;
        out[i].group = r.key2;
        out[i].point = r.point;
        out[i].normal = r.normal;
    }
    // A negative capacity makes n negative; the loop then runs zero times and the caller gets 0.
    return n < 0 ? 0 : n;
}

void ClearObstacleOverlaps(std::int32_t object) {
    SceneObstacle* o = obstacleOf(object);
    if (SceneActorOverlapResult* list = o ? o->overlapList() : nullptr) list->clearRecords();
}

void SetObjectShape(std::int32_t object, std::int32_t code) {
    SceneObject* o = detail::object(object);
    if (!o) return;
    // The code is checked before it reaches the object: valid forms are 0 to kFormKindCount - 1.
    // Anything else is logged and the present form stays.
    if (code < 0 || code >= kFormKindCount) {
        debugPrintf("[scene] SetObjectShape: form %d does not exist, object %08x keeps its form\n", code,
                    static_cast<std::uint32_t>(object));
        return;
    }
    o->setFormCode(code);
}

void SetObjectSize(std::int32_t object, const Vector& size) {
    if (SceneObject* o = detail::object(object)) o->setSize(size);
}

// An unknown handle contains no point, so the answer is false.
bool ObjectShapeContains(std::int32_t object, const Vector& point) {
    SceneObject* o = detail::object(object);
    return o != nullptr && o->formContains(point);
}

// For a missing object the point comes back unchanged with the answer 0, so a caller that ignores
// the result goes on with its own point.
std::int32_t ClampToObjectShape(std::int32_t object, const Vector& point, const Vector& extent, Vector* out) {
    SceneObject* o = detail::object(object);
    if (!o) {
        *out = point;
        return 0;
    }
    o->formQuery(*out, point, extent);
    return 1;
}

std::int32_t GetObjectGlobalMatrix(std::int32_t object, Matrix44* out) {
    SceneObject* o = detail::object(object);
    if (!o) {
        *out = identity();
        return 0;
    }
    o->getGlobalMatrix(out);
    return 1;
}

std::int32_t GetObjectPendingGlobalMatrix(std::int32_t object, Matrix44* out) {
    SceneObject* o = detail::object(object);
    if (!o) {
        *out = identity();
        return 0;
    }
    o->getPendingGlobalMatrix(out);
    return 1;
}

// Actors answer from their model's joints; any other object has no nodes but itself.
std::int32_t GetObjectJointMatrix(std::int32_t object, Matrix44* out, std::int32_t node) {
    SceneObject* o = detail::object(object);
    if (!o) {
        *out = identity();
        return 0;
    }
    if (SceneActor* a = o->asActor())
        a->getObjectNodeMatrix(node, out);
    else
        o->getMatrix(out);
    return 1;
}

// Differs from GetObjectJointMatrix only for actors, where the scaled node matrix is read. Objects
// of other kinds ignore the node number in both.
std::int32_t GetObjectNodeMatrix(std::int32_t object, Matrix44* out, std::int32_t node) {
    SceneObject* o = detail::object(object);
    if (!o) {
        *out = identity();
        return 0;
    }
    if (SceneActor* a = o->asActor())
        a->getObjectNodeMatrixScaled(node, out);
    else
        o->getMatrix(out);
    return 1;
}

// For an object that is not an actor the name is ignored, and the object's own matrix comes back
// with the answer 1.
std::int32_t GetObjectNodeMatrixByName(std::int32_t object, Matrix44* out, const FixedName& node) {
    SceneObject* o = detail::object(object);
    if (!o) {
        *out = identity();
        return 0;
    }
    if (SceneActor* a = o->asActor())
        a->getObjectNodeMatrixByName(node, out);
    else
        o->getMatrix(out);
    return 1;
}

namespace {
// The object's facing about +Y, the heading of its forward row. An upright object turned more
// than a quarter round decomposes into Euler angles (pi, pi - yaw, pi), whose Y alone would
// face it the other way; wherever the X and Z angles are 0 the two agree. An object looking
// straight up or down keeps the Euler Y.
float facingYaw(const SceneObject& o) {
    Matrix44 m;
    o.getMatrix(&m);
    const Vector& forward = m.row[2];
    // The test is on the squared length, so 1e-12 stands for a horizontal length of 1e-6. Below
    // that the heading is rounding noise, and atan2 would return an arbitrary angle.
    if (forward.x * forward.x + forward.z * forward.z < 1e-12f) return o.eulerY();
    // The angle runs from +Z toward +X: a forward row of (0, 0, 1) gives 0, (1, 0, 0) gives pi/2,
    // and (0.6, 0, 0.8) about 0.644.
    return std::atan2(forward.x, forward.z);
}
}  // namespace

float GetObjectYaw(std::int32_t object) {
    SceneObject* o = detail::object(object);
    return o ? facingYaw(*o) : 0.0f;
}

void GetObjectYawVector(std::int32_t object, Vector* out) {
    SceneObject* o = detail::object(object);
    if (!o) return;
    // The one angle fills all four components. For a missing object out keeps its old content.
    const float y = facingYaw(*o);
    *out = {y, y, y, y};
}

void GetMoveControlScaledVector(std::int32_t object, Vector* out) {
    *out = {0.0f, 0.0f, 0.0f, 1.0f};
    SceneObjectMoveControl* m = moveControl(detail::object(object));
    if (!m) return;
    // The fourth component is a factor for the other three: a stored (1, 2, 3, 0.5) gives (0.5, 1,
    // 1.5, 1). The vector is copied first, so the products use one local value.
    const Vector v = m->storedVector;
    *out = {v.x * v.w, v.y * v.w, v.z * v.w, 1.0f};
}

float GetObjectGroundOffset(std::int32_t object) {
    SceneObject* o = detail::object(object);
    if (!o) return 0.0f;
    const SceneActor* a = o->asActor();
    // Actors answer through a method, other objects from a plain field. SetObjectGroundOffset
    // makes the same split, and the two have to stay in step.
    return a ? a->getGroundOffset() : o->groundOffsetValue;
}

std::int32_t SetObjectGroundOffset(std::int32_t object, float value) {
    SceneObject* o = detail::object(object);
    if (!o) return 0;
    if (SceneActor* a = o->asActor())
        a->groundOffset = value;
    else
        o->groundOffsetValue = value;
    return 1;
}

// A handle that is no actor gives 1, the neutral factor for callers that multiply by the result.
float GetActorScale(std::int32_t object) {
    const SceneActor* a = detail::actor(object);
    return a ? a->scale : 1.0f;
}

// When the object is missing, out is not written.
void GetObjectExtraVector(std::int32_t object, Vector* out) {
    if (SceneObject* o = detail::object(object)) *out = o->extraVector();
}

void LinkObjectToParent(std::int32_t child, std::int32_t parent, std::int32_t mode, std::int32_t data) {
    // The last two arguments change places on the way: linkObject takes data before mode.
    if (Scene* scene = Scene::getInstance()) scene->linkObject(child, parent, data, mode);
}

void UnlinkObjectFromParent(std::int32_t object) {
    Scene* scene = Scene::getInstance();
    SceneObject* o = detail::object(object);
    // The root is the parent an unlinked object has by default, so an object directly under it has
    // nothing to undo.
    if (!o || !o->parent() || o->parent() == scene->rootObject()) return;
    scene->unlinkObject(object);
}

std::int32_t GetObjectParent(std::int32_t object) {
    Scene* scene = Scene::getInstance();
    SceneObject* o = detail::object(object);
    SceneObject* p = o ? o->parent() : nullptr;
    // The root is hidden from callers: an object directly under it reports -1, the same as a
    // missing object.
    return p && p != scene->rootObject() ? p->handle() : -1;
}

namespace {
// Shared by the two setters below, which differ only in whether the control held before is
// released. The log name is the same for both.
void setMainControl(std::int32_t object, std::int32_t control, std::int32_t group, bool releaseOld) {
    Scene* scene = sceneFor("SetObjectMainControl");
    if (SceneObject* o = scene ? scene->findObject(object) : nullptr)
        o->setPrimaryControl(control, true, group, releaseOld, -1);
}
}  // namespace

// The unnamed fourth parameter is accepted and ignored, here and in the other control functions
// that have it.
void SetObjectMainControl(std::int32_t object, std::int32_t control, std::int32_t group, std::int32_t) {
    setMainControl(object, control, group, true);
}

void SetObjectMainControlKeepOld(std::int32_t object, std::int32_t control, std::int32_t group,
                                 std::int32_t) {
    setMainControl(object, control, group, false);
}

// The control must be free: setControlOwner ends the program when the record already has an owner
// or was released. Ownership is settled first, and the group registration comes last, once the
// object holds the control.
void AttachObjectControl(std::int32_t object, std::int32_t control, std::int32_t group, std::int32_t) {
    Scene* scene = sceneFor("AttachObjectControl");
    SceneObject* o = scene ? scene->findObject(object) : nullptr;
    if (!o) return;
    scene->setControlOwner(control, object, true);
    o->attachControl(control);
    scene->registerControl(control, group, -1, true);
}

void SwitchObjectControl(std::int32_t object, std::int32_t control, std::int32_t group, std::int32_t previous) {
    Scene* scene = Scene::getInstance();
    if (!scene || !scene->findObject(object)) return;
    // The old control is detached before the new one goes in. A previous of -1 means there is none
    // to remove.
    if (previous != -1 && previous != control) scene->detachObjectControl(object, previous);
    AttachObjectControl(object, control, group, 0);
}

std::int32_t GetObjectMovePoint(std::int32_t object, std::int32_t index, std::int32_t value, Vector* out) {
    // Points are numbered 0 to 19. An index outside that is a programming error and stops the
    // program, whereas a missing object merely gives zeros and the answer 0.
    if (index < 0 || index > 19) plat::os::fatal("[Scene] GetObjectMovePoint: no move point %d", index);
    *out = {0.0f, 0.0f, 0.0f, 0.0f};
    SceneObject* o = detail::object(object);
    if (!o) return 0;
    Locked guard(o);
    SceneObjectMoveControl* m = moveControl(o);
    return m ? m->getPoint(index, value, out) : 0;
}

std::int32_t GetMoveControlTarget(std::int32_t object, void*, const void*) {
    // The move control keeps no target block yet: every query answers 0.
    if (moveControl(detail::object(object))) scene::detail::logAbsentOnce("the move control's target block");
    return 0;
}

// Without an object or a move control the value is 0 and so is the result. Test the result to tell
// this from a stored 0.
std::int32_t GetMoveControlValue(std::int32_t object, float* out) {
    SceneObjectMoveControl* m = moveControl(detail::object(object));
    if (!m) {
        *out = 0.0f;
        return 0;
    }
    *out = m->storedValue;
    return 1;
}

std::int32_t SetMoveControlValue(std::int32_t object, float value) {
    SceneObjectMoveControl* m = moveControl(detail::object(object));
    if (!m) return 0;
    m->storedValue = value;
    return 1;
}

std::int32_t IsPlayerOutsideJumpMode() {
    Scene* scene = sceneFor("IsPlayerOutsideJumpMode");
    // With no scene there is no jump mode to be in, so the answer is 1.
    return scene ? scene->isPlayerOutsideJumpMode() : 1;
}

// Returns the angle from +X in the range 0 to 2 pi, growing from +X toward -Z: (1, 0) gives 0, (0,
// -1) gives pi/2, (-1, 0) gives pi and (0, 1) gives 3 pi/2. The direction needn't have length 1,
// because it is divided by its length.
float DirectionToClockwiseAngle(float x, float z) {
    // The single-precision angle constants the placement data were made with.
    constexpr float kHalfPi = 1.5707964f;
    constexpr float kPi = 3.1415927f;
    constexpr float kThreeHalfPi = 4.71238911151886f;
    constexpr float kTwoPi = 6.2831855f;
    const float f = std::sqrt(x * x + z * z);
    const float ax = std::fabs(x);
    const float az = std::fabs(z);
    float c;
    // Each branch covers one quadrant and builds c, the angle from +X toward +Z. Within a quadrant
    // acos is taken of the larger component, where the ratio lies near 1. For (3, 4) z is larger,
    // so c = pi/2 - acos(0.8) = 0.927, and the function returns 5.356.
    if (x > 0.0f && z > 0.0f)
        c = z < x ? std::acos(x / f) : kHalfPi - std::acos(z / f);
    else if (z > 0.0f)
        c = std::acos(z / f) + kHalfPi;
    else if (x < 0.0f)
        c = ax > az ? std::acos(ax / f) + kPi : kThreeHalfPi - std::acos(az / f);
    else
        c = ax < az ? std::acos(az / f) + kThreeHalfPi : kTwoPi - std::acos(ax / f);
    return kTwoPi - c;
}

// Answers 1 for outside and 0 for inside. A missing viewer or target isn't refused:
// GetObjectMatrix supplies the identity, so it counts as standing at the origin.
std::int32_t IsObjectOutsideViewCone(std::int32_t viewer, std::int32_t target, float yaw, float factor) {
    Matrix44 v, t;
    GetObjectMatrix(viewer, &v);
    GetObjectMatrix(target, &t);
    // Height is dropped from the offset here and from the forward row below, so the test is made
    // in the XZ plane alone.
    Vector d{t.row[3].x - v.row[3].x, 0.0f, t.row[3].z - v.row[3].z, 0.0f};
    Matrix44 r;
    r.makeRotationY(yaw);
    Vector turned;
    r.transformDirection(turned, d);
    // Viewer and target on the same vertical line leave no direction to compare. That counts as
    // outside and also keeps a zero vector from being normalised.
    if (turned.x * turned.x + turned.y * turned.y + turned.z * turned.z <= 0.0f) return 1;
    Vector dn, fn;
    turned.normalize3Fast(dn);
    Vector forward = v.row[2];
    forward.y = 0.0f;
    forward.normalize3Fast(fn);
    const float p = dn.x * fn.x + dn.y * fn.y + dn.z * fn.z;
    // p is the cosine of the angle between the two directions. At yaw 0 the limit is fixed at 0.8,
    // about 37 degrees to either side, and factor is ignored.
    if (yaw == 0.0f) return p > 0.8f ? 0 : 1;
    // The half angle is 20 degrees times factor: a factor of 3 gives 60 degrees, so p must exceed
    // 0.5 to be inside.
    return p > std::cos(3.1415927f / 9.0f * factor) ? 0 : 1;
}

}  // namespace vireo::scene::api
