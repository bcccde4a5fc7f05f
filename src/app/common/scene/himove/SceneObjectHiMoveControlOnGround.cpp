/*
 * Moves an owner over the ground toward a given position (kind 5) or an object (kind 6). Both work
 * by keeping goal up to date: onMove passes it to the move part, which then steps the owner. Kind
 * 5 takes the goal from setParam or, in begin, from the owner's own position; kind 6 reads it from
 * the target object in begin and at each updateStep, and HiMoveRandomTargetInfo may exchange that
 * target. init disables the control, and setParam enables it with a goal or a first target name.
 */
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/object/SceneObjects.h>
#include <app/common/scene/himove/Parts/SceneObjectHiMovePartsMove.h>
#include <app/common/scene/himove/SceneObjectHiMoveControlOnGround.h>
#include <app/common/scene/himove/Unit/SceneObjectHiMoveUnitTarget.h>
#include <util/lib_gf/ProgramRandom.h>

#include <new>

namespace vireo::scene {
namespace {

constexpr std::int32_t kMoveTypeFollowLeader = 4;

}  // namespace

// ---- SceneObjectHiMoveControlOnGroundBase ----

void SceneObjectHiMoveControlOnGroundBase::init(SceneObject* owner) {
    // All the flags are replaced, so an option set before init is lost.
    groundFlags = kGroundOption1;
    setEnabled(false);
    SceneObjectTargetMove::init(owner);
}

std::int32_t SceneObjectHiMoveControlOnGroundBase::onMove(SceneObject* owner, std::int32_t, std::int32_t,
                                                          HiMoveTargetInfoBase*) {
    if (movePart) {
        // Handed over on each call, so a goal changed since the last move takes effect now;
        // onArrive steps without it.
        movePart->moveTo(goal);
        movePart->step(owner, this);
    }
    return 0;
}

std::int32_t SceneObjectHiMoveControlOnGroundBase::onArrive(SceneObject* owner, std::int32_t, std::int32_t,
                                                            HiMoveTargetInfoBase*) {
    if (movePart) movePart->step(owner, this);
    return 0;
}

SceneObjectMoveToTargetBase* SceneObjectHiMoveControlOnGroundBase::createMovePart() {
    return new (std::nothrow) SceneObjectHiMoveGroundPosition;
}

HiMoveTargetBase* SceneObjectHiMoveControlOnGroundBase::createTarget() {
    return new (std::nothrow) HiMoveTargetDefault;
}

std::int32_t SceneObjectHiMoveControlOnGroundBase::getMovePartParamCount() const {
    return movePart ? movePart->getParamCount() : 0;
}

void SceneObjectHiMoveControlOnGroundBase::onDetach(SceneObject* owner) {
    if (movePart) movePart->onDetach(owner, this);
    releaseMovePart();
    releaseTarget();
}

bool SceneObjectHiMoveControlOnGroundBase::setSharedParam(std::int32_t id, const HiMoveParamValue& value) {
    return setGroundCommonParam(id, value);
}

// ---- Kind 5 ----

void SceneObjectHiMoveControlOnGroundPositon::setParam(std::int32_t kind, std::int32_t id,
                                                        const HiMoveParamValue& value) {
    if (setSharedParam(id, value)) return;
    switch (id) {
        case 0: {
            const Vector v = value.asVector();
            // A refused goal changes nothing: the old goal stays, and a disabled control stays
            // disabled.
            if (!hiMoveIsFinite(v)) {
                hiMoveReportRefused("SceneObjectHiMoveControlOnGroundPositon", kind, id, "the goal is not finite");
                return;
            }
            goal = v;
            setEnabled(true);
            return;
        }
        case 46:
            setOption1(value.asInt() != 0);
            return;
        case 56:
            // The value is not read: ids 56 and 57 can only turn their option on.
            setStartAtOwnerPosition(true);
            return;
        case 57:
            setOption3(true);
            return;
        default:
            setMovePartParam(kind, id, value);
            return;
    }
}

void SceneObjectHiMoveControlOnGroundPositon::getParam(std::int32_t kind, std::int32_t id, HiMoveParamValue* out) {
    if (id == 0) {
        *out = HiMoveParamValue::ofVector(goal);
    } else if (id == 46) {
        *out = HiMoveParamValue::ofInt(getOption1() ? 1 : 0);
    } else if (movePart) {
        movePart->getParam(kind, id, out);
    }
}

std::int32_t SceneObjectHiMoveControlOnGroundPositon::begin(SceneObject* owner, std::int32_t a, std::int32_t b) {
    // Row 3 of the matrix is the owner's position. It replaces a goal given by id 0 and has to be
    // set before the base begins the move.
    if (isStartAtOwnerPosition() && owner) {
        Varn::Kiva::Engine::Math::Matrix44 m;
        owner->getMatrix(&m);
        setGoal(m.row[3]);
    }
    return SceneObjectTargetMove::begin(owner, a, b);
}

// ---- HiMoveRandomTargetInfo ----

bool HiMoveRandomTargetInfo::resolveTargets() {
    bool all = true;
    // Only named slots without a handle are searched. With the first name found, the second
    // missing and the third empty, the result is false, and the next call looks for the second
    // alone.
    for (int i = 0; i < 3; ++i)
        if (handles[i] == -1 && !names[i].isEmpty())
            if (!hiMoveFindHandleByName(&names[i], &handles[i])) all = false;
    return all;
}

bool HiMoveRandomTargetInfo::tickRandomSwitch() {
    Scene* scene = Scene::getInstance();
    // The timer is in seconds: a frame of 33 ms takes off 0.033. Without a scene it stands still.
    timer -= static_cast<float>(scene ? scene->frameMsScaled() : 0) / 1000.0f;
    if (timer > 0.0f) return false;
    std::int32_t candidates[3];
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < 3; ++i)
        if (handles[i] != -1) candidates[count++] = i;
    const std::int32_t chosen = count == 0 ? 0 : candidates[Gf::randomIndex(count)];
    // The chosen slot sits in bits 1 and 2, so slot 2 is stored as 4; the other flags are kept.
    flags = static_cast<std::uint8_t>((flags & ~0x6) | (chosen << 1));
    rearmTimer();
    return true;
}

bool HiMoveRandomTargetInfo::nameTarget(std::int32_t id, const FixedName& name, std::int32_t* found) {
    // Ids 0, 4 and 5 map to slots 0, 1 and 2. Only slot 0 can return true, which makes its object
    // the target at once; a hit in the other two just turns random switching on.
    const std::int32_t slot = id == 0 ? 0 : id == 4 ? 1 : 2;
    names[slot] = name;
    std::int32_t handle = -1;
    if (!hiMoveFindHandleByName(&names[slot], &handle)) return false;
    handles[slot] = handle;
    if (slot != 0) {
        flags = static_cast<std::uint8_t>(flags | kRandomOn);
        return false;
    }
    *found = handle;
    return true;
}

bool HiMoveRandomTargetInfo::switchTarget(std::int32_t* handle) {
    if (!randomOn() || !tickRandomSwitch()) return false;
    const std::int32_t index = currentIndex();
    *handle = handles[index >= 2 ? 2 : index];
    return true;
}

void HiMoveRandomTargetInfo::rearmTimer() {
    // A draw of 0.5 gives 20 seconds.
    timer = Gf::randomFloat() * 10.0f + 15.0f;
}

// ---- Kind 6 ----

void SceneObjectHiMoveControlOnGroundTarget::followObject(std::int32_t handle) {
    Vector p;
    if (hiMoveObjectPosition(handle, &p)) setGoal(p);
}

void SceneObjectHiMoveControlOnGroundTarget::setParam(std::int32_t kind, std::int32_t id,
                                                       const HiMoveParamValue& value) {
    if (setSharedParam(id, value)) return;
    if (id == 0 || id == 4 || id == 5) {
        std::int32_t handle = -1;
        if (random.nameTarget(id, value.asName(), &handle)) {
            setTargetObject(handle);
            followObject(handle);
        }
        // The name alone enables the control, even if no object was found for it; begin looks
        // again while the slot has no handle.
        if (id == 0 && !random.names[0].isEmpty()) setEnabled(true);
        return;
    }
    if (movePart) movePart->setParam(kind, id, value);
}

void SceneObjectHiMoveControlOnGroundTarget::getParam(std::int32_t kind, std::int32_t id, HiMoveParamValue* out) {
    // Id 0 reads back as the goal position, though setParam takes a name for it.
    if (id == 0)
        *out = HiMoveParamValue::ofVector(goal);
    else if (movePart)
        movePart->getParam(kind, id, out);
}

std::int32_t SceneObjectHiMoveControlOnGroundTarget::begin(SceneObject* owner, std::int32_t a, std::int32_t b) {
    // This move type uses the target already set and does not wait for the names to be found.
    if (movePart && movePart->getMoveType() == kMoveTypeFollowLeader) {
        followObject(targetHandle);
    } else {
        if (!random.resolveTargets()) return 0;
        if (random.handles[0] != -1) {
            setTargetObject(random.handles[0]);
            followObject(random.handles[0]);
        }
    }
    return SceneObjectTargetMove::begin(owner, a, b);
}

std::int32_t SceneObjectHiMoveControlOnGroundTarget::updateStep(SceneObject* owner, std::int32_t a, std::int32_t b) {
    // The switch comes first so that the goal below is read from the new target in the same step.
    if (std::int32_t handle = -1; random.switchTarget(&handle)) setTargetObject(handle);
    // A vanished target leaves the goal where it was last seen.
    followObject(targetHandle);
    return SceneObjectTargetMove::updateStep(owner, a, b);
}

bool SceneObjectHiMoveControlOnGroundTarget::getGoalPosition(Vector* out) const {
    // The result tells whether a target is set, not whether its object exists: for a missing
    // object it is true, with the origin as position.
    if (targetHandle == -1) return false;
    Scene* scene = Scene::getInstance();
    SceneObject* object = scene ? scene->findObject(targetHandle) : nullptr;
    *out = object ? object->getWorldPosition() : Vector{0.0f, 0.0f, 0.0f, 1.0f};
    return true;
}

}  // namespace vireo::scene
