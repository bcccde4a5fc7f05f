// The object and move-control commands: their rows of the handler table. Slot 0 names the
// object; a stale handle, or an object without the control a row addresses, does nothing.
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/actor/SceneActorKivaInterface.h>
#include <app/common/scene/actor/SceneActorSwitchSetters.h>
#include <app/common/scene/core/SceneCommandHandlers.h>
#include <app/common/scene/object/SceneElement.h>
#include <app/common/scene/core/SceneLocal.h>
#include <app/common/scene/object/SceneObjectHiMoveControl.h>
#include <app/common/scene/object/SceneObjectMoveControl.h>
#include <app/common/scene/object/SceneObjects.h>

namespace vireo::scene {

using namespace detail;

namespace {

// The object-level wrapper of the locked rows.
class ObjectLock {
public:
    // Locks at once through the pointer, so callers must rule out null first. The destructor
    // unlocks, which covers every early return in a row's body.
    explicit ObjectLock(SceneObject* object) : object_(object) { object_->lock(); }
    ~ObjectLock() { object_->unlock(); }
    ObjectLock(const ObjectLock&) = delete;
    ObjectLock& operator=(const ObjectLock&) = delete;

private:
    SceneObject* object_;
};

// ---- Object commands ----

void setPartState(Scene& scene, SceneCommand& r) {
    if (SceneObject* o = scene.findObject(r.arg(0))) {
        ObjectLock guard(o);
        o->setPartState(r.arg(1), r.arg(2) != 0);
    }
}

void setPartValue(Scene& scene, SceneCommand& r) {
    if (SceneObject* o = scene.findObject(r.arg(0))) {
        ObjectLock guard(o);
        o->setPartValue(r.arg(1), r.arg(2));
    }
}

// The trigger commands act only on trigger sources: the object's own operations stop the
// program on any other object, and a script may name one.
SceneObject* findTriggerSource(Scene& scene, std::int32_t handle) {
    // A missing object and one that is no trigger source both come back as null, so the trigger
    // rows need a single test.
    SceneObject* o = scene.findObject(handle);
    return o && o->asTriggerSource() ? o : nullptr;
}

// Binding a callback the scene does not know stops the program, and scripts post these
// commands with handles that may have gone stale: such a command does nothing, reported.
bool knownCallback(Scene& scene, const SceneCommand& r, std::int32_t callback) {
    // Trigger rows call this before taking the object's lock. A false result has already been
    // reported, so the caller just returns.
    if (scene.findCallback(callback)) return true;
    reportDebugError(nullptr, kReportFile, __LINE__, kRoleScene,
                     "[Scene] scene command %d: callback %08x is not known", r.id, static_cast<unsigned>(callback));
    return false;
}

void triggerObject(Scene& scene, SceneCommand& r) {
    // The null test has to come before the guard, which dereferences the object. Slot 1 is the
    // callback, slot 2 the event, and slot 3 is handed on as it came.
    SceneObject* o = findTriggerSource(scene, r.arg(0));
    if (!o || !knownCallback(scene, r, r.arg(1))) return;
    ObjectLock guard(o);
    o->addTrigger(r.arg(1), r.arg(2), r.arg(3), 0);
}

void triggerObjectMask(Scene& scene, SceneCommand& r) {
    SceneObject* o = findTriggerSource(scene, r.arg(0));
    if (!o || !knownCallback(scene, r, r.arg(1))) return;
    ObjectLock guard(o);
    // Read as an unsigned word so that each bit can be tested by shifting. A mask of 0x5 binds the
    // callback twice, to event 0 and to event 2; a mask of 0 binds nothing.
    const std::uint32_t mask = r.slots[2].words[0];
    // Events 0..30 only: bit 31 names no event.
    for (std::int32_t i = 0; i <= 30; ++i)
        if (mask & (1u << i)) o->addTrigger(r.arg(1), i, 0, 0);
}

// Binds the callback through the element to every event of the element's row.
void triggerObjectByList(Scene& scene, SceneCommand& r) {
    // Slot 2 names an element here instead of an event. The object, the element, its callback side
    // and the callback in slot 1 must all be present before anything is bound, so a failed check
    // never leaves part of the list bound.
    SceneObject* o = findTriggerSource(scene, r.arg(0));
    SceneElement* element = scene.findElement(r.arg(2));
    if (!o || !element) return;
    SceneElementCallback* callback = element->asCallback();
    if (!callback || !knownCallback(scene, r, r.arg(1))) return;
    ObjectLock guard(o);
    // The index only walks the element's list; the event bound is the code stored at that index.
    // An empty list binds nothing.
    for (std::int32_t i = 0; i < callback->getEventCount(); ++i)
        o->addElementTrigger(r.arg(1), r.arg(2), callback->getEventCode(i), r.arg(3), 0);
}

void removeObjectTrigger(Scene& scene, SceneCommand& r) {
    // Unlike the binding rows, removal does not ask whether the callback is known, so a command
    // naming an unknown one is passed on without a report.
    if (SceneObject* o = findTriggerSource(scene, r.arg(0))) o->removeTrigger(r.arg(1), r.arg(2), 1, 0);
}

void triggerWorld(Scene& scene, SceneCommand& r) {
    SceneObject* world = scene.rootObject();
    // No object handle is carried, so everything sits one slot lower than in triggerObject:
    // callback in slot 0, event in slot 1, value in slot 2.
    if (!world || !world->asTriggerSource() || !knownCallback(scene, r, r.arg(0))) return;
    ObjectLock guard(world);
    world->addTrigger(r.arg(0), r.arg(1), r.arg(2), 0);
}

void removeWorldTrigger(Scene& scene, SceneCommand& r) {
    SceneObject* world = scene.rootObject();
    if (world && world->asTriggerSource()) world->removeTrigger(r.arg(0), r.arg(1), 1, 0);
}

void objectEvent(Scene& scene, SceneCommand& r) {
    // Slots 2 and 3 are passed whole rather than as integers, so the event can carry any kind of
    // value. An object that is no trigger source is skipped, while notifyObject below accepts any
    // object.
    if (SceneObject* o = findTriggerSource(scene, r.arg(0)))
        o->fireTriggerEvent(r.arg(1), r.slots[2], r.slots[3]);
}

void notifyObject(Scene& scene, SceneCommand& r) {
    if (SceneObject* o = scene.findObject(r.arg(0))) o->notify(r.arg(1), r.slots[2], r.slots[3]);
}

void syncObject(Scene& scene, SceneCommand& r) {
    SceneObject* o = scene.findObject(r.arg(0));
    if (!o) return;
    // An actor that is not ready is not synced now: the record is marked for retry and the row
    // leaves before touching the transform. Objects that are not actors have no such wait.
    if (SceneActor* actor = o->asActor(); actor && !actor->isReady()) {
        r.flags |= SceneCommand::kFlagRetry;
        return;
    }
    o->syncTransform(0);
}

// Keeps the paused flag and the move switch opposite to each other by changing both under one
// lock. It writes absolute states, so repeating a call gives the same result.
void setPaused(SceneObject* o, bool paused) {
    ObjectLock guard(o);
    o->setFlagBits(SceneObject::kFlagPaused, paused);
    o->setMoveEnabled(!paused);
}

void resumeOrPause(Scene& scene, SceneCommand& r) {
    SceneObject* o = scene.findObject(r.arg(0));
    if (!o) return;
    // Shared by two rows: 41 pauses and 40 resumes. The variable is not const because its address
    // travels to the callback below as a plain void pointer.
    bool pause = r.id == 41;
    setPaused(o, pause);
    SceneActor* actor = o->asActor();
    // A nonzero slot 1 extends the change to the sub-actors. The object's own lock is already
    // released by then, and each sub-actor is locked in its turn inside setPaused. The lambda
    // captures nothing, since forEachSubActor takes a bare function pointer.
    if (r.arg(1) != 0 && actor)
        forEachSubActor(
            *actor, [](SceneActor& sub, void* on) { setPaused(&sub, *static_cast<bool*>(on)); }, &pause);
}

void resetActions(Scene& scene, SceneCommand& r) {
    if (SceneObject* o = scene.findObject(r.arg(0))) {
        ObjectLock guard(o);
        o->resetActions();
    }
}

void setFlag13(Scene& scene, SceneCommand& r) {
    if (SceneObject* o = scene.findObject(r.arg(0))) {
        ObjectLock guard(o);
        o->setFlagBits(SceneObject::kFlag13, r.arg(1) != 0);
        // The flag keeps only zero or nonzero, while the hook receives the full value from slot 1.
        // The flag is already in place when the hook runs.
        o->onFlag13Set(r.arg(1));
    }
}

void setFlag14(Scene& scene, SceneCommand& r) {
    if (SceneObject* o = scene.findObject(r.arg(0))) {
        ObjectLock guard(o);
        // This row only ever sets the flag. Slot 1 goes to the hook alone, so a value of 0 still
        // leaves the flag set.
        o->setFlagBits(SceneObject::kFlag14, true);
        o->onFlag14Set(r.arg(1));
    }
}

void objectBlend(Scene& scene, SceneCommand& r) {
    if (SceneObject* o = scene.findObject(r.arg(0))) {
        ObjectLock guard(o);
        o->setBlend(r.arg(1), r.arg(2));
    }
}

void setVectorPair(Scene& scene, SceneCommand& r) {
    if (SceneObject* o = scene.findObject(r.arg(0))) {
        ObjectLock guard(o);
        o->setVectorPair(r.slots[1], r.slots[2]);
    }
}

void setMoveControl(Scene& scene, SceneCommand& r) {
    SceneObject* o = scene.findObject(r.arg(0));
    if (!o) return;
    const bool on = r.arg(1) != 0;
    // Repeating the current state does nothing. Without this test a second "on" would create
    // another control and overwrite the handle of the first.
    if (on == o->moveControlFlag()) return;
    if (on) {
        const std::int32_t handle = SceneObjectMoveControl::createMoveControl();
        // Leaving before the flag is set keeps the object marked as off, so a later command can
        // try again.
        if (handle == -1) return;
        // Row 7 runs the move control each frame; attaching resets it.
        o->attachControl(handle, true, 7, -1, false);
        o->setMoveControlHandle(handle);
    } else {
        const std::int32_t handle = o->moveControlHandle();
        // The handle is cleared before the control is dropped, so the object never names a control
        // that is already gone.
        o->setMoveControlHandle(-1);
        if (handle != -1) o->dropControl(handle);
    }
    o->setMoveControlFlag(on);
}

void pauseObject(Scene& scene, SceneCommand& r) {
    if (SceneObject* o = scene.findObject(r.arg(0))) o->pause(r.arg(1) != 0, true);
}

void rampValue(Scene& scene, SceneCommand& r) {
    if (SceneObject* o = scene.findObject(r.arg(0))) o->rampValue(r.arg(1), r.arg(2));
}

void setRequestedPosition(Scene& scene, SceneCommand& r) {
    SceneObject* o = scene.findObject(r.arg(0));
    if (!o) return;
    {
        // The position is stored before the flag that announces it, both under one lock. The inner
        // block ends that lock before the post below.
        ObjectLock guard(o);
        o->setRequestedPosition(r.slots[1].asVector());
        o->setFlagBits(SceneObject::kFlagPositionRequest, true);
    }
    // Posts command 39 for this object, so the sync runs through syncObject and gets its retry for
    // an actor that is not ready yet.
    scene.post(0, false, 39, SceneValue16::ofInt(o->handle()));
}

void setMainPartValue(Scene& scene, SceneCommand& r) {
    if (SceneObject* o = scene.findObject(r.arg(0))) o->setMainPartValue(r.arg(1));
}
void setPartsValue(Scene& scene, SceneCommand& r) {
    if (SceneObject* o = scene.findObject(r.arg(0))) o->setPartsValue(r.arg(1));
}
void setActionValue(Scene& scene, SceneCommand& r) {
    if (SceneObject* o = scene.findObject(r.arg(0))) o->setActionValue(r.arg(1));
}
void partsHookA(Scene& scene, SceneCommand& r) {
    if (SceneObject* o = scene.findObject(r.arg(0))) o->runPartsHookA();
}
void partsHookB(Scene& scene, SceneCommand& r) {
    if (SceneObject* o = scene.findObject(r.arg(0))) o->runPartsHookB();
}
void updateObject(Scene& scene, SceneCommand& r) {
    // The same sync as command 39, but without the readiness test, so it is never put off.
    if (SceneObject* o = scene.findObject(r.arg(0))) o->syncTransform(0);
}
// Gives an id a row that does nothing, so the executor does not log it as an id without one.
void nothing(Scene&, SceneCommand&) {}

// Rows whose operation is the placement or actor layer's: the handle is still resolved, so
// a stale one stays silent.
template <const char* What>
void objectAbsent(Scene& scene, SceneCommand& r) {
    if (scene.findObject(r.arg(0))) logAbsentOnce(What);
}
template <const char* What>
void actorAbsent(Scene& scene, SceneCommand& r) {
    if (scene.findActor(r.arg(0))) logAbsentOnce(What);
}
// These are named arrays because a string literal cannot be a template argument. Each one makes
// its own instance of the templates above, and so its own log text.
constexpr char kConstraints[] = "object constraints (placement layer)";
constexpr char kCurveMoves[] = "the move control's timed and curve moves (movement layer)";
constexpr char kLook[] = "the action controller's look set-up";
constexpr char kGroundSnap[] = "the actor's ground snap";

void updateElement(Scene& scene, SceneCommand& r) {
    if (SceneElement* element = scene.findElement(r.arg(0))) element->update(0);
}

// ---- Move-control commands: under the object's lock ----

template <void (*Op)(SceneObjectMoveControl&, SceneObject&, SceneCommand&)>
void moveCommand(Scene& scene, SceneCommand& r) {
    // The operation is a template argument, so every instance is a plain function that fits a
    // table row. Operations can rely on a live object, its lock being held and a control that is
    // present; otherwise they are not called.
    SceneObject* o = scene.findObject(r.arg(0));
    if (!o) return;
    ObjectLock guard(o);
    if (SceneObjectMoveControl* m = moveControlOf(*o)) {
        // The control is told its owner before the operation runs, so the operation can already
        // use that handle.
        m->bindOwner(o->handle());
        Op(*m, *o, r);
    }
}

void optionBit(SceneObjectMoveControl& m, SceneObject&, SceneCommand& r) {
    const std::int32_t bit = r.arg(1);
    // The sign is tested separately because division rounds toward zero: -5 / 32 is 0 and would
    // pass as word 0. Where kOptionWords allows it, bit 37 becomes word 1, bit 5.
    if (bit < 0 || bit / 32 >= SceneObjectMoveControl::kOptionWords)
        return reportCommandRange(r.id, "option bit", bit);
    // Command 50 sets the bit and 53 clears it.
    m.setOptionBit(bit / 32, bit % 32, r.id == 50);
}
void flagBit(SceneObjectMoveControl& m, SceneObject&, SceneCommand& r) {
    // The id picks the bit, 51 for bit 15 and 52 for bit 16; slot 1 says whether it is set or
    // cleared.
    m.setFlagBit(r.id == 51 ? 15 : 16, r.arg(1) != 0);
}
void stopMove(SceneObjectMoveControl& m, SceneObject&, SceneCommand& r) {
    if (r.arg(1) == 0)
        m.stopMoving();
    else
        m.hardStop();
}
void moveDirection(SceneObjectMoveControl& m, SceneObject&, SceneCommand& r) {
    // 62: the direction with its ratio in w; 63: a heading angle and a ratio.
    if (r.id == 62)
        m.setMoveDirection(r.slots[1].asVector());
    else
        m.setMoveHeading(r.slots[1].asFloat(), r.slots[2].asFloat());
}
void moveTowardPosition(SceneObjectMoveControl& m, SceneObject&, SceneCommand& r) {
    // Slot 2 changes its role between the two ids: for 64 it is the move value, for 65 it is an
    // integer passed last and the move value comes from slot 3.
    if (r.id == 64)
        m.moveToward(r.slots[1], r.slots[2], -1, 0);
    else  // 65: angle and speed make the move vector
        m.moveToward(r.slots[1], r.slots[3], -1, r.arg(2));
}
void moveTowardTarget(SceneObjectMoveControl& m, SceneObject&, SceneCommand& r) {
    // Rows 66 and 68 share this without a test of the id. Slot 1 fills the place where
    // moveTowardPosition passes -1, and the position moves to slot 2.
    m.moveToward(r.slots[2], SceneValue16{}, r.arg(1), r.arg(3));
}
void moveByDirection(SceneObjectMoveControl& m, SceneObject&, SceneCommand& r) {
    m.moveRelativeTo(r.arg(1), r.slots[2], r.arg(3));
}
void tuning(SceneObjectMoveControl& m, SceneObject&, SceneCommand& r) {
    // The id is passed along as the selector, so adding a row for this handler also needs
    // setTuning to know that id.
    m.setTuning(r.id, r.slots[1], r.slots[2]);
}
void turn(SceneObjectMoveControl& m, SceneObject&, SceneCommand& r) {
    // 82 stops turning; 83..92 enter turn modes 1..10.
    const std::int32_t mode = r.id - 82;
    // Modes 8 to 10, ids 90 to 92, get a fixed 1.0 where the lower modes pass slot 2. Command 91,
    // for example, is mode 9, and its slot 2 is ignored.
    if (mode >= 8) {
        m.setTurnMode(mode, r.slots[1], SceneValue16::ofFloat(1.0f), r.slots[3]);
        return;
    }
    m.setTurnMode(mode, r.slots[1], r.slots[2], r.slots[3]);
}
void subControl(SceneObjectMoveControl& m, SceneObject&, SceneCommand& r) {
    m.subControl(r.id, r.slots[1], r.slots[2]);
}

void warpObject(Scene& scene, SceneCommand& r) {
    Varn::Kiva::Engine::Math::Matrix44 matrix;
    std::int32_t handle = -1;
    // The object's handle comes out of the matrix record here, not from slot 0 as in most rows.
    r.readMatrix(&matrix, &handle);
    SceneObject* o = scene.findObject(handle);
    if (!o) return;
    ObjectLock guard(o);
    const bool reset = r.id == 59;
    // Sampled before setMatrix, so it describes the write about to be made.
    const bool direct = SceneObject::directWriteWindowOpen();
    o->setMatrix(matrix, reset ? 1 : 0, 1);
    if (SceneObjectMoveControl* m = moveControlOf(*o)) {
        m->bindOwner(o->handle());
        // Both warps move the control's base as well, so the control continues from the new place.
        m->setBase(matrix, true);
    }
    // Command 58 is finished here; what follows belongs to 59 alone.
    if (!reset) return;
    // A write made at once marks no placement reset, so an actor's model and its character
    // proxy would stay where they stood and take the object back with them: they are placed
    // here then. The move its move control asked for this frame started from the old place:
    // the warp's place replaces it.
    SceneActor* actor = o->asActor();
    // The model is placed here only for a direct write, whereas the move request below is replaced
    // for an actor in either case.
    if (direct && actor && actor->actionController) actor->actionController->setMatrix(matrix, 1);
    // The matrix keeps its translation in row 3. Giving the same point as both arguments makes the
    // request a stay at the warp's place.
    const Varn::Kiva::Engine::Math::Vector at(matrix[3].x, matrix[3].y, matrix[3].z, 1.0f);
    if (actor) o->requestMove(at, at);
}

// 60 and 61: the matrix form names the object in its last word.
void setMoveBase(Scene& scene, SceneCommand& r) {
    Varn::Kiva::Engine::Math::Matrix44 matrix;
    std::int32_t handle = -1;
    r.readMatrix(&matrix, &handle);
    SceneObject* o = scene.findObject(handle);
    if (!o) return;
    ObjectLock guard(o);
    if (SceneObjectMoveControl* m = moveControlOf(*o)) {
        m->bindOwner(o->handle());
        // Command 61 passes true and 60 false; a warp passes true for both of its ids.
        m->setBase(matrix, r.id == 61);
    }
}

SceneObjectHiMoveControl* hiMoveControlOf(Scene& scene, const SceneObject& object) {
    SceneObjectControlBase* record = scene.findControlSlot(object.hiMoveControlHandle());
    // Null covers three cases: no slot for the handle, a slot with an empty control pointer, and a
    // control of another type.
    return record ? dynamic_cast<SceneObjectHiMoveControl*>(record->control) : nullptr;
}

void setHiMoveKind(Scene& scene, SceneCommand& r) {
    // Addressed to the object itself, so it needs no existing control, unlike the two rows that
    // follow.
    if (SceneObject* o = scene.findObject(r.arg(0))) o->setHiMoveKind(r.arg(1));
}

void setHiMoveParam(Scene& scene, SceneCommand& r) {
    SceneObject* o = scene.findObject(r.arg(0));
    if (!o) return;
    ObjectLock guard(o);
    if (SceneObjectHiMoveControl* c = hiMoveControlOf(scene, *o)) c->setParam(r.arg(1), r.arg(2), r.slots[3]);
}

void startHiMove(Scene& scene, SceneCommand& r) {
    SceneObject* o = scene.findObject(r.arg(0));
    if (!o) return;
    ObjectLock guard(o);
    SceneObjectHiMoveControl* c = hiMoveControlOf(scene, *o);
    // Refused, or no control: the id stays in the record, which the executor releases now.
    if (c && c->request(r.taskId, r.arg(1), r.arg(2), r.slots[3])) r.takeTaskId();
}

void resetActorMove(Scene& scene, SceneCommand& r) {
    SceneObject* o = scene.findObject(r.arg(0));
    if (!o) return;
    {
        ObjectLock guard(o);
        // The lock covers only the control's part. An object without this control still goes on to
        // the actor reset below.
        if (SceneObjectHiMoveControl* c = hiMoveControlOf(scene, *o)) c->setParam(2, 133, SceneValue16{});
    }
    if (SceneActor* actor = o->asActor()) {
        SceneActorSwitchSetters::resetTarget(*actor);
        logAbsentOnce("the actor's main-part motion blend");
    }
}

void moveToPoint(Scene& scene, SceneCommand& r) {
    SceneObject* o = scene.findObject(r.arg(0));
    if (!o) return;  // the executor releases the id with the record
    // Taking the id hands it over to the move, so the executor no longer releases it with the
    // record. This must stay after the null test, or the id would be lost with a stale handle.
    o->moveToPoint(r.slots[2].asVector(), r.arg(1), r.takeTaskId());
}

}  // namespace

namespace detail {

void forEachSubActor(SceneActor& actor, void (*fn)(SceneActor& sub, void* context), void* context) {
    SceneActorActionController* controller = actor.actionController;
    // Part 0 is the main part. With no controller, no main part or no engine actor there is
    // nothing to walk, and fn is not called.
    SceneActorActionPlayer* main = controller ? controller->getPart(0) : nullptr;
    Varn::Kiva::Engine::Fw::SceneObject::Actor* engine = main ? main->getEngineActor() : nullptr;
    if (!engine) return;
    // Only direct children are visited, not their children. The index runs over the live list, so
    // fn must not attach or detach children of this actor.
    for (std::int32_t i = 0; i < engine->GetAttachedChildCount(); ++i) {
        auto* child = dynamic_cast<Varn::Kiva::Engine::Fw::SceneObject::Actor*>(engine->GetAttachedChild(i));
        SceneActor* owner = SceneKivaActor::getOwnerSceneActor(child);
        // Children owned by the actor itself are its own parts and are skipped. A sub-actor with
        // two engine actors attached here is reported twice, so fn must bear repeats.
        if (owner && owner != &actor) fn(*owner, context);
    }
}


void fillObjectCommandRows(SceneCommandHandlerTable& t) {
    // The index is the command id. Handlers shared by several rows read the id again to choose
    // their behaviour, so a row cannot be moved to another id without checking its handler.
    SceneCommandHandler* h = t.handlers;
    h[18] = setPartState;
    h[19] = setPartValue;
    h[25] = triggerObject;
    h[26] = triggerObjectMask;
    h[27] = triggerObjectByList;
    h[28] = removeObjectTrigger;
    h[29] = triggerWorld;
    h[30] = removeWorldTrigger;
    h[31] = objectEvent;
    h[38] = notifyObject;
    h[39] = syncObject;
    h[40] = resumeOrPause;
    h[41] = resumeOrPause;
    h[42] = resetActions;
    h[45] = setFlag13;
    h[46] = objectBlend;
    h[47] = setFlag14;
    h[48] = setVectorPair;
    h[49] = setMoveControl;
    h[98] = pauseObject;
    h[99] = rampValue;
    h[100] = setRequestedPosition;
    h[132] = setMainPartValue;
    h[151] = setPartsValue;
    h[152] = setActionValue;
    h[177] = partsHookA;
    h[178] = partsHookB;
    h[181] = updateObject;
    h[210] = nothing;
    h[101] = actorAbsent<kLook>;
    h[125] = objectAbsent<kConstraints>;
    h[126] = objectAbsent<kConstraints>;
    h[198] = objectAbsent<kConstraints>;
    h[127] = objectAbsent<kCurveMoves>;
    h[128] = objectAbsent<kCurveMoves>;
    h[258] = objectAbsent<kCurveMoves>;
    h[238] = actorAbsent<kGroundSnap>;
    h[180] = updateElement;

    h[50] = moveCommand<optionBit>;
    h[51] = moveCommand<flagBit>;
    h[52] = moveCommand<flagBit>;
    h[53] = moveCommand<optionBit>;
    h[57] = moveCommand<stopMove>;
    h[60] = setMoveBase;
    h[61] = setMoveBase;
    h[62] = moveCommand<moveDirection>;
    h[63] = moveCommand<moveDirection>;
    h[64] = moveCommand<moveTowardPosition>;
    h[65] = moveCommand<moveTowardPosition>;
    h[66] = moveCommand<moveTowardTarget>;
    h[67] = moveCommand<moveByDirection>;
    h[68] = moveCommand<moveTowardTarget>;
    h[58] = warpObject;
    h[59] = warpObject;
    h[70] = moveToPoint;
    h[54] = setHiMoveKind;
    h[55] = setHiMoveParam;
    h[56] = startHiMove;
    h[262] = resetActorMove;
    for (std::int32_t id = 71; id <= 81; ++id) h[id] = moveCommand<tuning>;
    // Both ends are included. The turn handler subtracts 82, the first id here, so the range and
    // that subtraction must change together.
    for (std::int32_t id = 82; id <= 92; ++id) h[id] = moveCommand<turn>;
    for (std::int32_t id = 102; id <= 119; ++id) h[id] = moveCommand<subControl>;
    // Two more ids for the tuning handler that lie outside its 71 to 81 range.
    h[130] = moveCommand<tuning>;
    h[69] = moveCommand<tuning>;
}

}  // namespace detail

}  // namespace vireo::scene
