/*
 * Keeps a scene object's transform, attached controls and elements, nested pauses and trigger
 * bindings. Transform writers fill the pending block under the object's lock and post a sync;
 * syncTransform then copies pending to current, while some main-thread writes reach current at
 * once. Controls are held as ids and looked up in the scene at each use, since a record may have
 * gone meanwhile. Firing an event walks the binding list under the same recursive lock and posts a
 * callback request for each match. Where a function takes a lock flag, passing 0 or false
 * generally means that the caller already holds the lock.
 */
#include <app/common/scene/core/SceneCallback.h>
#include <app/common/scene/object/SceneElement.h>
#include <app/common/scene/core/SceneLocal.h>
#include <app/common/scene/core/SceneObjectControl.h>
#include <app/common/scene/object/SceneObjectForm.h>
#include <app/common/scene/object/SceneObjectHiMoveControl.h>
#include <app/common/scene/himove/SceneObjectHiMoveCommon.h>
#include <app/common/scene/himove/SceneObjectHiMoveKinds.h>
#include <app/common/scene/object/SceneObjectMoveControl.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cstdio>

namespace vireo::scene {

using ThreadUtil::MutexEx;

SceneObject::SceneObject() {
    MutexEx::prepare(&mutex_);
    MutexEx::create(&mutex_);
}

SceneObject::~SceneObject() {
    MutexEx::destroy(&mutex_);
}

// Elements are told inside the lock because their list is linked through the elements themselves.
// The control ids are copied first, since the scene calls come after this function's unlock, when
// another thread may change controls_.
void SceneObject::setPaused(bool on) {
    lock();
    setFlagBits(kFlagPaused, on);
    const std::vector<std::int32_t> attached = controls_;
    for (SceneElement* e = firstElement_; e; e = e->ownerNext()) e->setPaused(on);
    unlock();
    Scene* scene = Scene::getInstance();
    if (!scene) return;
    for (std::int32_t control : attached) {
        if (on)
            scene->pauseControl(control);
        else
            scene->resumeControl(control);
    }
}

std::int32_t SceneObject::getRole(bool lockObject) {
    if (lockObject) lock();
    // Sign-extends a four-bit role: 0 to 7 stay as they are and 8 to 15 become -8 to -1. For 15,
    // 15 ^ 8 is 7, and 7 - 8 gives -1.
    const std::int32_t r = (role() ^ 0x8) - 0x8;
    if (lockObject) unlock();
    return r;
}

void SceneObject::setRole(std::int32_t value, bool lockObject) {
    if (lockObject) lock();
    setRole(value);
    if (lockObject) unlock();
}

namespace {
// Does not return, so callers may use the trigger source pointer after the null check without
// another branch.
[[noreturn]] void notATriggerSource(const SceneObject* object, const char* operation) {
    char label[32];
    object->getDebugLabel(label, sizeof label);
    plat::os::fatal("[SceneObject] %s on %s \"%s\", which is no trigger source", operation, label,
                    object->name().c_str());
}
}  // namespace

// The base has no bindings to fire, so reaching it stops the program; actors, worlds and obstacles
// override it with a version that queues their bindings.
void SceneObject::fireTriggerEvent(std::int32_t, const SceneValue16&, const SceneValue16&) {
    notATriggerSource(this, "fireTrigger");
}

std::int32_t SceneObject::rename(const FixedName& name) {
    lock();
    name_ = name;
    unlock();
    return 1;
}

// Records the id and nothing more: no owner is set, no row is registered and no attach hook runs,
// unlike the overload with a row. A handle already in the list is not added twice.
void SceneObject::attachControl(std::int32_t controlHandle) {
    lock();
    if (std::find(controls_.begin(), controls_.end(), controlHandle) == controls_.end())
        controls_.push_back(controlHandle);
    unlock();
}

// The scene is told after the unlock, and just when the id was in the list, so a second drop of
// the same handle does nothing. The true asks the scene to destroy the control as well, as destroy
// does in detachControl.
void SceneObject::dropControl(std::int32_t controlHandle) {
    lock();
    auto it = std::find(controls_.begin(), controls_.end(), controlHandle);
    const bool had = it != controls_.end();
    if (had) controls_.erase(it);
    unlock();
    if (had)
        if (Scene* scene = Scene::getInstance()) scene->unregisterControl(controlHandle, true);
}

// The same removal as dropControl, but false is passed for destroy, so the control can go on
// living without this object.
void SceneObject::detachControlKeep(std::int32_t controlHandle) {
    lock();
    auto it = std::find(controls_.begin(), controls_.end(), controlHandle);
    const bool had = it != controls_.end();
    if (had) controls_.erase(it);
    unlock();
    if (had)
        if (Scene* scene = Scene::getInstance()) scene->unregisterControl(controlHandle, false);
}

namespace {
// Calls a hook of the control of id under the scene's control lock; false when the record
// (or its control) is gone.
template <class Hook>
bool withControl(Scene* scene, std::int32_t id, Hook hook) {
    // Look-up and hook share one lock section, so the record found is the one the hook runs on.
    // The hook therefore runs with the control lock held and should stay short.
    scene->lock(Scene::kControlLock);
    SceneObjectControlBase* record = scene->findControlSlot(id);
    const bool live = record && record->control;
    if (live) hook(record->control);
    scene->unlock(Scene::kControlLock);
    return live;
}

// The answer may be out of date as soon as the lock is released, which is why attachControl looks
// the record up again before it calls onAttach.
bool recordExists(Scene* scene, std::int32_t id) {
    scene->lock(Scene::kControlLock);
    const bool live = scene->findControlSlot(id) != nullptr;
    scene->unlock(Scene::kControlLock);
    return live;
}
}  // namespace

// A deferred attach just calls onAttachDeferred and returns the id, leaving the list, the owner
// and the rows alone. An immediate one returns -1 without a scene, for id -1 or for a stale id,
// and otherwise the id, even if it was already attached.
std::int32_t SceneObject::attachControl(std::int32_t id, bool lockObject, std::int32_t row,
                                        std::int32_t afterId, bool deferred) {
    Scene* scene = Scene::getInstance();
    if (!scene || id == -1) return -1;
    if (deferred) {
        withControl(scene, id, [&](ISceneObjectControl* c) { c->onAttachDeferred(this); });
        return id;
    }
    if (!recordExists(scene, id)) return -1;  // a stale id: skipped like every look-up
    if (lockObject) lock();
    if (std::find(controls_.begin(), controls_.end(), id) == controls_.end()) controls_.push_back(id);
    if (lockObject) unlock();
    // The order matters to onAttach: when it runs, the id is in the list, the owner is set and,
    // unless row is -1, the control is registered in its row.
    scene->setControlOwner(id, handle_, true);
    if (row != -1) scene->registerControl(id, row, afterId, true);
    withControl(scene, id, [&](ISceneObjectControl* c) { c->onAttach(this); });
    return id;
}

// An immediate detach runs onDetach and unregisters the id even if it was not in this object's
// list. A deferred one calls onDetachDeferred and changes nothing here.
void SceneObject::detachControl(std::int32_t id, bool destroy, bool lockObject, bool deferred) {
    Scene* scene = Scene::getInstance();
    if (!scene || id == -1) return;
    if (deferred) {
        withControl(scene, id, [&](ISceneObjectControl* c) { c->onDetachDeferred(this); });
        return;
    }
    if (lockObject) lock();
    auto it = std::find(controls_.begin(), controls_.end(), id);
    if (it != controls_.end()) controls_.erase(it);
    if (lockObject) unlock();
    // The hook has to come before unregisterControl, which may destroy the control when destroy is
    // true.
    withControl(scene, id, [&](ISceneObjectControl* c) { c->onDetach(this); });
    scene->unregisterControl(id, destroy);
}

// Replaces the primary control: the old one is detached first, then the new one attached. Passing
// -1 just removes the old one. This function takes the lock itself whatever lockObject says; the
// flag is handed on to the attach and detach calls.
std::int32_t SceneObject::setPrimaryControl(std::int32_t id, bool lockObject, std::int32_t row,
                                            bool destroyOld, std::int32_t afterId) {
    Scene* scene = Scene::getInstance();
    if (!scene) return -1;
    lock();
    // This also covers -1 when there is no primary control, so the sync at the end is reached with
    // old at -1 only when a first control was attached.
    if (id == mainControl) {
        unlock();
        return id;
    }
    // Checked before anything is changed, so a stale id leaves the present primary control in
    // place.
    if (id != -1 && !recordExists(scene, id)) {
        unlock();
        return -1;
    }
    const std::int32_t old = mainControl;
    // Cleared before the detach, so the old control's onDetach does not find itself as the
    // primary. The new id is stored after its attach, so its onAttach sees -1 here too.
    mainControl = -1;
    unlock();
    if (old != -1) detachControl(old, destroyOld, lockObject, false);
    if (id != -1) {
        attachControl(id, lockObject, row, afterId, false);
        lock();
        mainControl = id;
        unlock();
    }
    // The first controller starts from the committed transform.
    if (old == -1) syncTransform(0);
    return id;
}

// Takes all ids out in one lock section, so no other thread finds them in the list while they are
// being released. onDetach is not called on this path, unlike in detachControl.
void SceneObject::releaseControlsForDeletion() {
    Scene* scene = Scene::getInstance();
    lock();
    const std::vector<std::int32_t> attached = controls_;
    controls_.clear();
    mainControl = -1;
    unlock();
    if (!scene) return;
    // Released and destroyed at once (a record that owns its control destroys it).
    for (std::int32_t id : attached) {
        // Unregistering comes first with destroy false, because removeControlSlot on the next line
        // disposes of the record.
        scene->unregisterControl(id, false);
        scene->removeControlSlot(id);
    }
}

namespace {
// Moves the translation along the matrix's own second row, so a tilted object is lifted along its
// tilted axis. With row 1 at (0, 1, 0) and up at 2, y grows by 2; a scaled row scales the shift
// too.
void liftBy(Varn::Kiva::Engine::Math::Matrix44& m, float up) {
    m.row[3].x += m.row[1].x * up;
    m.row[3].y += m.row[1].y * up;
    m.row[3].z += m.row[1].z * up;
}

const SceneObjectForm& formOf(const SceneObject& o) {
    const std::int32_t kind = o.formCode();
    // The kind selects the form that is used for the geometry, so a value past the last kind stops
    // the program here instead of being looked up.
    if (kind >= kFormKindCount) plat::os::fatal("[SceneObject] form kind %d stored in an object", kind);
    return formForKind(kind);
}
}  // namespace

// Uses the committed matrix and size. With the centred flag the origin is raised by size.y along
// the object's own up row; without it the global matrix is returned unchanged.
void SceneObject::getFormMatrix(Varn::Kiva::Engine::Math::Matrix44& out) const {
    getGlobalMatrix(&out);
    if (testFlagBit(kFlagBitFormCentred)) liftBy(out, current_.size.y);
}

// The same for the pending block. The form tests below build on this one, so they answer for moves
// and sizes that still wait for their sync.
void SceneObject::getPendingFormMatrix(Varn::Kiva::Engine::Math::Matrix44& out) {
    getPendingGlobalMatrix(&out);
    if (testFlagBit(kFlagBitFormCentred)) liftBy(out, pending_.size.y);
}

bool SceneObject::formContains(const Varn::Kiva::Engine::Math::Vector& point) {
    Varn::Kiva::Engine::Math::Matrix44 m;
    getPendingFormMatrix(m);
    return formOf(*this).contains(point, m, pending_.size);
}

// The form's confine writes the result to out; the return value is true in every case and says
// nothing about whether the position had to be moved.
bool SceneObject::formQuery(Varn::Kiva::Engine::Math::Vector& out,
                            const Varn::Kiva::Engine::Math::Vector& position,
                            const Varn::Kiva::Engine::Math::Vector& extent) {
    Varn::Kiva::Engine::Math::Matrix44 m;
    getPendingFormMatrix(m);
    formOf(*this).confine(out, position, extent, m, pending_.size);
    return true;
}

bool SceneObject::formClosestPoint(Varn::Kiva::Engine::Math::Vector& out,
                                   const Varn::Kiva::Engine::Math::Vector& point) {
    Varn::Kiva::Engine::Math::Matrix44 m;
    getPendingFormMatrix(m);
    return formOf(*this).closestPoint(out, point, m, pending_.size);
}

// Treats the object as a ball of radius getPendingSizeX(), or as an upright cylinder when
// horizontal is set, and puts the point facing the target in out. The return value is false in
// every case. With the object at the origin, radius 2, target (10, 5, 0) and horizontal set, the
// direction is (1, 0, 0) and out is (2, 5, 0).
bool SceneObject::getSurfacePoint(Varn::Kiva::Engine::Math::Vector& out,
                                  const Varn::Kiva::Engine::Math::Vector& target, std::int32_t, std::int32_t,
                                  bool horizontal) const {
    Varn::Kiva::Engine::Math::Matrix44 global;
    getGlobalMatrix(&global);
    const Varn::Kiva::Engine::Math::Vector p = global.row[3];
    const float r = getPendingSizeX();
    Varn::Kiva::Engine::Math::Vector d(target.x - p.x, horizontal ? 0.0f : target.y - p.y, target.z - p.z,
                                       0.0f);
    Varn::Kiva::Engine::Math::Vector n;
    d.normalize3(n);
    out = Varn::Kiva::Engine::Math::Vector(p.x + n.x * r, horizontal ? target.y : p.y + n.y * r,
                                           p.z + n.z * r, 1.0f);
    return false;
}

void SceneObject::setAttachPoint(SceneObject* parent, const AttachPoint& request) {
    AttachPoint stored = request;
    if (request.kind == 1 || request.kind == 2) {
        // Kinds 1 and 2 name a point that only the parent can resolve; the base finds none.
        const std::int32_t node = parent ? parent->findNodeIndex(request, 0) : -1;
        // A named point is stored as the node index it resolved to, so the matrix readers need no
        // name search. Without a parent or a match it becomes {0, 0}, which applyParents reads as
        // hanging on the parent's origin.
        stored = node < 0 ? AttachPoint{0, 0} : AttachPoint{kAttachNode, node};
    }
    lock();
    attach_ = stored;
    unlock();
    // Called after the unlock and with the resolved value, so the hook sees the node index and not
    // the index of the request.
    onLinked(parent, stored.value);
}

void SceneObject::clearAttachPoint(SceneObject* oldParent) {
    lock();
    attach_ = AttachPoint{};
    unlock();
    onUnlinked(oldParent);
}

// Appends to the owner's list, so elements are visited in the order they were attached. The links
// are overwritten, so the element must not be in another object's list. No lock is taken here,
// while setPaused walks the list under it.
void SceneObject::attachElement(SceneElement* element) {
    element->owner_ = this;
    element->ownerNext_ = nullptr;
    element->ownerPrev_ = lastElement_;
    if (lastElement_)
        lastElement_->ownerNext_ = element;
    else
        firstElement_ = element;
    lastElement_ = element;
}

// An element of another owner, or of none, is ignored, so a second detach does no harm to the
// list. The element is only unlinked; it is not deleted here.
void SceneObject::detachElement(SceneElement* element) {
    if (element->owner_ != this) return;
    if (element->ownerPrev_)
        element->ownerPrev_->ownerNext_ = element->ownerNext_;
    else
        firstElement_ = element->ownerNext_;
    if (element->ownerNext_)
        element->ownerNext_->ownerPrev_ = element->ownerPrev_;
    else
        lastElement_ = element->ownerPrev_;
    element->ownerNext_ = element->ownerPrev_ = nullptr;
    element->owner_ = nullptr;
}

// Gives the oldest binding of the event when several match. Without a match the outputs are still
// written, -1 and 0. The list is read without a lock of its own.
bool SceneTriggerSource::findTrigger(std::int32_t* callback, std::int32_t event, std::int32_t* value) const {
    for (const SceneTriggerBinding& b : bindings_)
        if (b.event == event) {
            *callback = b.callback;
            *value = b.value;
            return true;
        }
    *callback = -1;
    *value = 0;
    return false;
}

// Posts one request for each binding of the event, in binding order, whatever element a binding
// names. The caller must hold the object's lock, as fireLocked does.
void SceneTriggerSource::queueBindings(std::int32_t event, const SceneValue16& first,
                                       const SceneValue16& second) const {
    Scene* scene = Scene::getInstance();
    if (!scene) return;
    for (const SceneTriggerBinding& b : bindings_)
        if (b.event == event) scene->postCallbackRequest(b.callback, b.source, event, b.value, first, second);
}

void SceneTriggerSource::queueElementBindings(std::int32_t event, std::int32_t element,
                                              const SceneValue16& first, const SceneValue16& second) const {
    Scene* scene = Scene::getInstance();
    if (!scene) return;
    // Both event and element must match, so a watcher reporting event 21 does not set off the
    // bindings that another element has for 21.
    for (const SceneTriggerBinding& b : bindings_)
        if (b.event == event && b.element == element)
            scene->postCallbackRequest(b.callback, b.source, event, b.value, first, second);
}

namespace {
// The list is read under the object's lock: a bind on another thread may grow it meanwhile.
template <class T>
void fireLocked(T* self, std::int32_t event, const SceneValue16& first, const SceneValue16& second) {
    self->lock();
    self->queueBindings(event, first, second);
    self->unlock();
}
}  // namespace

void SceneActor::fireTriggerEvent(std::int32_t event, const SceneValue16& first, const SceneValue16& second) {
    fireLocked(this, event, first, second);
}
void SceneWorld::fireTriggerEvent(std::int32_t event, const SceneValue16& first, const SceneValue16& second) {
    fireLocked(this, event, first, second);
}
void SceneObstacle::fireTriggerEvent(std::int32_t event, const SceneValue16& first,
                                     const SceneValue16& second) {
    fireLocked(this, event, first, second);
}

void SceneObject::syncTransform(std::int32_t) {
    // Always under the lock (it is recursive): writers on other threads fill pending meanwhile.
    lock();
    // Saved before the copy, because the assignment of the whole block also replaces the matrix
    // that is to become the previous one.
    const Varn::Kiva::Engine::Math::Matrix44 kept = current_.matrix;
    // Worked out before both marks are cleared. setMatrix leaves no change bit, so bit 0 of
    // pendingDirty_ is what reports its deferred writes.
    const bool changed = pending_.changeMask != 0 || (pendingDirty_ & 1u) != 0;
    current_ = pending_;
    pendingDirty_ = 0;
    current_.previousMatrix = kept;
    // Cleared under the lock together with the copy: a writer that gets the lock afterwards finds
    // the bit off and posts a new sync, so its write is not left waiting.
    setFlagBit(kFlagBitSyncPosted, false);
    // Passes the reset on for one sync: the sync after a reset write sets the done bit, and the
    // following one clears it unless another reset came in between.
    const bool reset = testFlagBit(kFlagBitPlacementReset);
    setFlagBit(kFlagBitResetDone, reset);
    setFlagBit(kFlagBitPlacementReset, false);
    // current_ took the mask with the copy above, so it still tells what changed, while pending_
    // starts collecting afresh.
    pending_.changeMask = 0;
    unlock();
    if (changed) onTransformChanged();
}

// Flags are spread over 32-bit words: bit 39 is bit 7 of word 1, as 39 / 32 is 1 and 39 % 32 is 7.
// A bit out of range reads as false.
bool SceneObject::testFlagBit(std::int64_t bit) const {
    if (bit < 0 || bit >= kFlagBitCount) return false;
    return ((flagWords_[bit / 32].load() >> (bit % 32)) & 1u) != 0;
}

// Atomic or and and keep the other bits of the word intact when two threads change different flags
// at once. The result tells whether the bit is in range, not its former value.
bool SceneObject::setFlagBit(std::int64_t bit, bool on) {
    if (bit < 0 || bit >= kFlagBitCount) return false;
    const std::uint32_t mask = 1u << (bit % 32);
    if (on)
        flagWords_[bit / 32].fetch_or(mask);
    else
        flagWords_[bit / 32].fetch_and(~mask);
    return true;
}

// True just for the main thread while sceneCalculating is 0; in all other cases a matrix write
// goes through pending and a sync.
bool SceneObject::writesDirectly() {
    return sceneCalculating.load() == 0 && ThreadUtil::isMainThread();
}

void SceneObject::markReset(bool reset) {
    // A write without reset leaves an earlier reset standing until the next sync, so it cannot
    // cancel one.
    if (!reset) return;
    setFlagBit(kFlagBitPlacementReset, true);
    setFlagBit(kFlagBitPlacementKept, false);
}

// Keeps at most one sync waiting for the object, however many writes come before it. The record is
// taken before the posted bit is set, so a failed allocation leaves the bit off and the next write
// tries again.
void SceneObject::postSync(bool lockObject) {
    Scene* scene = Scene::getInstance();
    if (!scene || handle_ == -1) return;  // the shared null object and unlisted objects
    SceneCommand* record = scene->allocCommand();
    if (!record) return;
    if (lockObject) lock();
    // Test and set belong in one lock section, or two writers could both find the bit off and post
    // twice. With lockObject false the caller has to hold the lock.
    const bool posted = testFlagBit(kFlagBitSyncPosted);
    if (!posted) setFlagBit(kFlagBitSyncPosted, true);
    if (lockObject) unlock();
    if (posted) {
        // A waiting sync will copy this write too, so the spare record goes back to the scene.
        scene->freeCommand(record);
        return;
    }
    record->construct(39, SceneValue16::ofInt(handle_));
    scene->postCommand(record, true);
}

void SceneObject::getPendingMatrix(Varn::Kiva::Engine::Math::Matrix44* out) {
    lock();
    *out = pending_.matrix;
    unlock();
    out->row[3].w = 1.0f;
}

namespace {
// The parent chain up to the scene root (whose matrix is not applied); bounded, since a link
// refused too late must not hang a reader.
template <class Read>
void applyParents(const SceneObject* object, Varn::Kiva::Engine::Math::Matrix44* out, Read read) {
    Scene* scene = Scene::getInstance();
    const SceneObject* root = scene ? scene->rootObject() : nullptr;
    std::int32_t steps = 0;
    // Each link uses the attach point of its child end, so the walk begins with the object's own
    // point and takes the parent's point along when it moves up.
    SceneObject::AttachPoint at = object->attachPoint();
    // A chain without a loop cannot have more parents than the scene has object slots, so the
    // limit does not cut a valid one.
    for (const SceneObject* p = object->parent(); p && p != root && steps < Scene::kObjectSlots;
         p = p->parent(), ++steps) {
        Varn::Kiva::Engine::Math::Matrix44 combined;
        if (at.kind != 0 || at.value != 0) {
            // The child hangs on a point of the parent (a node of an actor's skeleton).
            Varn::Kiva::Engine::Math::Matrix44 attach;
            p->getAttachMatrix(attach, at);
            // The attach matrix goes in before the parent's own: first from the child to the node,
            // then from the node to the parent's surroundings. A point of {0, 0} skips this step.
            attach.multiply(combined, *out);
            *out = combined;
        }
        Varn::Kiva::Engine::Math::Matrix44 parentMatrix;
        read(p, &parentMatrix);
        parentMatrix.multiply(combined, *out);
        *out = combined;
        at = p->attachPoint();
    }
}
}  // namespace

// Starts from the committed local matrix and applies committed parents, so writes still waiting
// for a sync do not show.
void SceneObject::getGlobalMatrix(Varn::Kiva::Engine::Math::Matrix44* out) const {
    getMatrix(out);
    applyParents(this, out,
                 [](const SceneObject* p, Varn::Kiva::Engine::Math::Matrix44* m) { p->getMatrix(m); });
}

// Each object is locked just while its own matrix is copied, so the chain is no single snapshot: a
// parent may be written between two steps. The cast is needed because reading pending takes the
// lock and so is not const.
void SceneObject::getPendingGlobalMatrix(Varn::Kiva::Engine::Math::Matrix44* out) {
    getPendingMatrix(out);
    applyParents(this, out, [](const SceneObject* p, Varn::Kiva::Engine::Math::Matrix44* m) {
        const_cast<SceneObject*>(p)->getPendingMatrix(m);
    });
}

namespace {
Varn::Kiva::Engine::Math::Matrix44 withLastOne(const Varn::Kiva::Engine::Math::Matrix44& m) {
    Varn::Kiva::Engine::Math::Matrix44 out = m;
    out.row[3].w = 1.0f;
    return out;
}
}  // namespace

// The locked matrix writers: pending always, with change bit 0 and the reset bits. On the
// main thread inside the window current takes the same matrix at once (both blocks agree, so
// nothing waits and no sync is posted; the change bit goes with the next sync); otherwise the
// write waits for the sync it posts.
template <class Write>
void SceneObject::writeMatrixLocked(bool reset, Write write) {
    // Decided once, before waiting for the lock, so the choice between writing current and posting
    // a sync stays the same even if the window closes meanwhile.
    const bool direct = writesDirectly();
    lock();
    // The writer changes the pending matrix in place, so rows it does not touch keep their latest
    // pending values, including those of earlier writes that still wait.
    write(pending_.matrix);
    pending_.matrix.row[3].w = 1.0f;
    pending_.changeMask |= kChangeMatrix;
    markReset(reset);
    if (direct)
        current_.matrix = pending_.matrix;
    else
        pendingDirty_ |= 1u;
    unlock();
    if (!direct) postSync(true);
    // Runs after every write, also a deferred one whose matrix is not yet in current;
    // syncTransform calls it again once the copy is made.
    onTransformChanged();
}

void SceneObject::setRotationRows(const Varn::Kiva::Engine::Math::Vector rows[3], bool reset) {
    writeMatrixLocked(reset, [&](Varn::Kiva::Engine::Math::Matrix44& m) {
        for (int r = 0; r < 3; ++r) m.row[r] = rows[r];
    });
}

void SceneObject::setPosition(const Varn::Kiva::Engine::Math::Vector& position, bool reset) {
    writeMatrixLocked(reset, [&](Varn::Kiva::Engine::Math::Matrix44& m) {
        m.row[3] = {position.x, position.y, position.z, 1.0f};
    });
}

void SceneObject::setYaw(float yaw, bool reset) {
    writeMatrixLocked(reset, [&](Varn::Kiva::Engine::Math::Matrix44& m) {
        yaw_ = yaw;
        // makeRotationY fills the whole matrix, so the translation is kept aside and put back. Any
        // pitch, roll or scale the matrix had is lost.
        const Varn::Kiva::Engine::Math::Vector translation = m.row[3];
        m.makeRotationY(yaw);
        m.row[3] = translation;
    });
}

// No change bit is set, so a sync that carries nothing but a new aux vector copies it without
// calling onTransformChanged.
void SceneObject::setAuxVector(const Varn::Kiva::Engine::Math::Vector& vector) {
    const bool direct = writesDirectly();
    lock();
    pending_.aux = vector;
    if (direct) current_.aux = vector;
    unlock();
    if (!direct) postSync(true);
}

// Unlike a matrix, a size waits for the sync even on the main thread, so getFormMatrix keeps the
// old size until then.
void SceneObject::setSize(const Varn::Kiva::Engine::Math::Vector& size) {
    lock();
    pending_.size = size;
    pending_.changeMask |= kChangeSize;
    unlock();
    postSync(true);
}

void SceneObject::setSize2(const Varn::Kiva::Engine::Math::Vector& size) {
    lock();
    pending_.size2 = size;
    pending_.changeMask |= kChangeSize2;
    unlock();
    postSync(true);
}

// Fills both blocks at once with no change bit and no sync, so readers see the size immediately
// and no change is reported.
void SceneObject::initSize(const Varn::Kiva::Engine::Math::Vector& size) {
    lock();
    pending_.size = size;
    current_.size = size;
    unlock();
}

// Leaves the matrix alone and just records the wish with its change bit. A second request before
// the sync replaces the first.
void SceneObject::requestMove(const Varn::Kiva::Engine::Math::Vector& position,
                              const Varn::Kiva::Engine::Math::Vector& physicalPosition) {
    lock();
    pending_.requestedPosition = position;
    pending_.requestedPhysicalPosition = physicalPosition;
    pending_.requestedPhysicalPosition.w = 1.0f;
    pending_.changeMask |= kChangeRequestMove;
    unlock();
    postSync(true);
}

void SceneObject::requestMatrix(const Varn::Kiva::Engine::Math::Matrix44& matrix) {
    lock();
    // The request travels in the pending block's previousMatrix. In current that field is
    // overwritten at the sync with the last committed matrix, so the request has to be read from
    // pending_.
    pending_.previousMatrix = matrix;
    pending_.changeMask |= kChangeRequestMatrix;
    unlock();
    postSync(true);
}

void SceneObject::setGlobalMatrix(const Varn::Kiva::Engine::Math::Matrix44& world, bool reset, bool soft) {
    // A soft write gives way to a reset that still waits for its sync, so it cannot undo a fresh
    // placement; a hard write goes through.
    if (soft && testFlagBit(kFlagBitPlacementReset)) {
        reportDebugError(nullptr, __FILE__, __LINE__, 0x8017,
                         "setGlobalMatrixされたけどResetされているので無効");
        return;
    }
    Varn::Kiva::Engine::Math::Matrix44 local = world;
    Scene* scene = Scene::getInstance();
    // The scene root's matrix is not applied when reading, so for a child of the root the world
    // matrix already is the local one.
    if (parent_ && (!scene || parent_ != scene->rootObject())) {
        Varn::Kiva::Engine::Math::Matrix44 parentGlobal, inverse;
        parent_->getGlobalMatrix(&parentGlobal);
        parentGlobal.inverseAffine(inverse);
        // Inverts the step in applyParents: with an unrotated, unscaled parent at (10, 0, 0) and a
        // wanted world position of (12, 0, 0), the local position becomes (2, 0, 0). The parent's
        // committed matrix is used, not its pending one.
        inverse.multiply(local, world);
    }
    writeMatrixLocked(reset, [&](Varn::Kiva::Engine::Math::Matrix44& m) {
        m = local;
        if (soft) setFlagBit(kFlagBitSoftGlobal, true);
    });
}

// Taken from the committed matrix and not from yaw_, so the two can differ while a setYaw waits
// for its sync.
float SceneObject::eulerY() const {
    Varn::Kiva::Engine::Math::Vector angles;
    current_.matrix.toEuler(angles);
    return angles.y;
}

void SceneObject::pause(bool on, bool lockObject) {
    if (lockObject) lock();
    // The count lives in the low four bits; the upper four belong to something else and are
    // carried over unchanged.
    const std::int32_t count = pauseCount_ & 0xF;
    bool edge = false;
    bool saturated = false;
    if (on) {
        // Pauses come from scripts through a command, so their balance is not ours to promise:
        // a wrap to 0 would wake the object while every caller believes it paused.
        if (count >= kPauseCountLimit)
            saturated = true;
        else
            pauseCount_ = static_cast<std::uint8_t>((pauseCount_ & 0xF0) | (count + 1));
        // Nested pauses act at the outer edges alone: counts 0 to 1 pause the object, 1 to 2 and
        // back to 1 do nothing, and 1 to 0 resumes it. A resume at 0 keeps the count at 0 and
        // applies the resumed state again.
        edge = count == 0;
    } else {
        if (count > 0) pauseCount_ = static_cast<std::uint8_t>((pauseCount_ & 0xF0) | (count - 1));
        edge = (pauseCount_ & 0xF) == 0;
    }
    if (edge) {
        setFlagBit(kFlagBitPausedNested, on);
        setPaused(on);
    }
    if (lockObject) unlock();
    // Reported after this function's unlock, so the formatting and output do not prolong its hold
    // on the lock.
    if (saturated) {
        char label[32];
        getDebugLabel(label, sizeof label);
        reportDebugError(nullptr, __FILE__, __LINE__, detail::kRoleMoveControl,
                         "[SceneObject] %s \"%s\": more than %d nested pauses; this one is not counted",
                         label, name_.c_str(), kPauseCountLimit);
    }
}

// Builds a short name such as "act12" for type 1 and handle 0x3000C, whose low 16 bits are 12.
// They are read as signed, so handle -1 gives -1. A type outside the table gets no prefix, and
// text that is too long is cut to the buffer.
void SceneObject::getDebugLabel(char* buffer, std::int32_t size) const {
    static const char* const kPrefixes[kSceneObjectTypeCount] = {"nul", "act", "cam", "bg", "wld", "obs"};
    if (!buffer || size <= 0) return;
    const std::int32_t type = signedTypeCode();
    const char* prefix = type >= 0 && type < kSceneObjectTypeCount ? kPrefixes[type] : "";
    std::snprintf(buffer, static_cast<std::size_t>(size), "%s%d", prefix,
                  static_cast<int>(static_cast<std::int16_t>(handle_ & 0xFFFF)));
}

void SceneObject::getTimeStep(std::int32_t& outMs) const {
    const Scene* scene = Scene::getInstance();
    if (!scene || testFlagBit(kFlagBitFrozen)) {
        outMs = 0;
        return;
    }
    // The fraction is dropped: 33 ms at half speed gives 16, not 16.5. getTimeStepSeconds keeps it
    // and gives 0.0165.
    outMs = static_cast<std::int32_t>(static_cast<float>(scene->frameMsScaled()) * getSpeedFactor());
}

float SceneObject::getTimeStepSeconds() const {
    const Scene* scene = Scene::getInstance();
    if (!scene || testFlagBit(kFlagBitFrozen)) return 0.0f;
    return static_cast<float>(static_cast<double>(scene->frameMsScaled()) / 1000.0) * getSpeedFactor();
}

void SceneObject::moveToPoint(const Varn::Kiva::Engine::Math::Vector& position, std::int32_t value,
                              std::uint32_t taskId) {
    Scene* scene = Scene::getInstance();
    if (!scene) return;
    lock();
    // The slot may hold another kind of control or nothing at all, hence the cast; both cases end
    // with move at null.
    SceneObjectControlBase* record = scene->findControlSlot(moveControlHandle_);
    auto* move = record ? dynamic_cast<SceneObjectMoveControl*>(record->control) : nullptr;
    if (move) {
        move->bindOwner(handle_);
        move->moveToPoint(position, value, taskId);
    }
    unlock();
    // Without a move control nobody would finish the task, so its id is handed back here. A taskId
    // of 0 means there is none to return.
    if (!move && taskId) scene->releaseTaskId(taskId);
}

// With lockFlag 0 the caller must hold the lock, because both blocks and the dirty bit are changed
// here.
void SceneObject::setMatrix(const Varn::Kiva::Engine::Math::Matrix44& matrix, std::int32_t reset,
                            std::int32_t lockFlag) {
    // Decided before the lock: the window may close while the lock is awaited.
    const bool direct = writesDirectly();
    if (lockFlag) lock();
    if (direct) {
        // A direct write never overwrites a deferred one that still waits: that one wins at
        // the sync. No change bit, no sync, no reset.
        current_.matrix = withLastOne(matrix);
        if ((pendingDirty_ & 1u) == 0) pending_.matrix = current_.matrix;
    } else {
        pending_.matrix = withLastOne(matrix);
        pendingDirty_ |= 1u;
        // The sync may be posted before the reset bit is set, because syncTransform needs the lock
        // that is still held and so cannot run in between.
        postSync(lockFlag != 0);
        markReset(reset != 0);
    }
    if (lockFlag) unlock();
    onTransformChanged();
}

void SceneObject::setHiMoveKind(std::int32_t kind) {
    // Compares the low seven bits, so asking for the kind already set neither rebuilds its control
    // nor stops the owner.
    if ((hiMoveKind_ & 0x7F) == kind) return;
    Scene* scene = Scene::getInstance();
    if (!scene) return;
    std::int32_t id = -1;
    // The new control is made before the old one is taken off, but attached after it, so the two
    // are not attached together. For an object that is no actor id stays -1, yet the old control
    // is still removed and the kind still stored.
    if (hiMoveKindHasControl(kind)) {
        if (asActor())
            id = createHiMoveControl(kind);
        else
            // The controls read actor fields throughout: another object gets none.
            reportDebugError(nullptr, detail::kReportFile, __LINE__, kRoleHiMove,
                             "HiMove kind %d on \"%.16s\": no control for an object that is no actor", kind,
                             name_.chars);
    } else {
        hiMoveStopOwner(this);
    }
    lock();
    const std::int32_t old = hiMoveControlHandle_;
    // Cleared before the detach, so the old control's onDetach no longer finds its own handle
    // here. The new handle is stored before the attach, so onAttach does find it.
    hiMoveControlHandle_ = -1;
    unlock();
    if (old != -1) detachControl(old, true, true, false);
    if (id != -1) {
        lock();
        hiMoveControlHandle_ = id;
        unlock();
        attachControl(id, true, kHiMoveControlRow, -1, false);
    }
    hiMoveKind_ = static_cast<std::uint8_t>(kind);
}

std::int32_t SceneObject::getHiMoveKind(bool lockObject) {
    if (lockObject) lock();
    // The stored byte is read as signed, so 0xFF comes back as -1.
    const std::int32_t kind = static_cast<std::int8_t>(hiMoveKind_);
    if (lockObject) unlock();
    return kind;
}

void SceneObjectHiMoveControl::setParam(std::int32_t, std::int32_t, const SceneValue16&) {}

// Leaves the output value untouched, so a caller that needs a default must set it beforehand.
void SceneObjectHiMoveControl::getParam(std::int32_t, std::int32_t, SceneValue16*) {}

bool SceneObjectHiMoveControl::request(std::uint32_t, std::int32_t, std::int32_t, const SceneValue16&) {
    return false;
}

namespace {
// Events outside this range live in the object's binding list alone. Adding and removing must use
// the same test, so that each link to the scene is matched by an unlink.
bool bindsEventList(std::int32_t event) {
    return event >= 0 && event < Scene::kLinkLists;
}

// The callback element an element trigger records its events in; null for other kinds.
SceneElementCallback* callbackElementOf(Scene& scene, std::int32_t element) {
    // The null element is no callback element.
    return scene.elementOrNull(element).asCallback();
}
}  // namespace

// Element -1 marks a plain trigger, bound to the object itself.
void SceneObject::addTrigger(std::int32_t callback, std::int32_t event, std::int32_t value, std::int32_t lock) {
    addElementTrigger(callback, -1, event, value, lock);
}

void SceneObject::addElementTrigger(std::int32_t callback, std::int32_t element, std::int32_t event,
                                    std::int32_t value, std::int32_t lockFlag) {
    SceneTriggerSource* source = asTriggerSource();
    if (!source) notATriggerSource(this, "addTrigger");
    Scene* scene = Scene::getInstance();
    // Always under the lock (it is recursive): the trigger commands pass 0 while the list is
    // shared with firing on other threads.
    (void)lockFlag;
    lock();
    // Duplicates are not filtered: binding the same callback and event twice makes two entries,
    // two uses and two requests when the event fires.
    source->bindings_.push_back(SceneTriggerBinding{callback, handle(), element, event, value});
    if (scene) {
        SceneCallback* c = scene->findCallback(callback);
        if (!c)
            plat::os::fatal("[SceneObject] binding callback %08x, which the scene does not know, to event %d of \"%s\"",
                            static_cast<unsigned>(callback), event, name().c_str());
        // One use for each binding, given back by the releaseUse in removeTrigger; the count
        // decides when the callback may be deleted.
        c->addUse();
        if (bindsEventList(event)) scene->linkCallback(callback, handle(), event, value);
        // The index is tested first because enableEvent stops the program for a code outside the
        // element's row.
        if (SceneElementCallback* e = callbackElementOf(*scene, element))
            if (e->findEventIndex(event) >= 0) e->enableEvent(event);
    }
    unlock();
}

// Removes every binding of this callback and event, whatever element or value it carries, and
// tells whether there was one. With lockFlag 0 the caller must already hold the lock.
bool SceneObject::removeTrigger(std::int32_t callback, std::int32_t event, std::int32_t lockFlag,
                                std::int32_t force) {
    SceneTriggerSource* source = asTriggerSource();
    if (!source) notATriggerSource(this, "removeTrigger");
    Scene* scene = Scene::getInstance();
    if (lockFlag) lock();
    bool removed = false;
    bool deleteCallback = false;
    std::vector<SceneTriggerBinding>& list = source->bindings_;
    for (std::size_t i = 0; i < list.size();) {
        // A copy, since the erase below moves later entries into this place and a reference would
        // then show the wrong binding. For the same reason i is not advanced after an erase.
        const SceneTriggerBinding b = list[i];
        if (b.callback != callback || b.event != event) {
            ++i;
            continue;
        }
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));  // erases from the list being walked
        removed = true;
        if (!scene) continue;
        SceneCallback* c = scene->findCallback(callback);
        // One use is given back for each binding removed. The deletion is just noted here and
        // posted once after the loop, so the callback stays valid for the remaining rounds.
        const bool gone = !c || c->releaseUse() <= 0;
        const bool mayDelete = c && (force != 0 ? c->forceDeletable() : c->deletable());
        if (gone && mayDelete && c) deleteCallback = true;
        if (SceneElementCallback* e = callbackElementOf(*scene, b.element)) {
            // The event's index is also its flag bit: in the row 21, 22, 26 event 22 has index 1
            // and mask 2. An event that is already off is not disabled again.
            if (e->findEventIndex(event) >= 0 && (e->flags() & (1u << e->findEventIndex(event))))
                e->disableEvent(event);
            // A watcher with no enabled event left has nothing to report, so the scene is asked to
            // release it.
            if (e->enabledEventCount() == 0) scene->releaseElement(b.element);
        }
        if (bindsEventList(event)) scene->unlinkCallback(callback, handle(), event);
    }
    if (lockFlag) unlock();
    if (deleteCallback) scene->post(0, false, 6, SceneValue16::ofInt(callback), SceneValue16::ofInt(1));
    return removed;
}

void SceneObject::addScriptTrigger(std::int32_t* callback, const SceneValue16& value, std::int32_t event,
                                   std::int32_t userValue) {
    // Checked before the callback is created, so an object without bindings stops the program
    // before anything is allocated.
    if (!asTriggerSource()) notATriggerSource(this, "addScriptTrigger");
    auto* script = new SceneCallbackObjectScript(handle(), value.asName());
    // The scene deletes it once no binding uses it.
    script->flags |= SceneCallback::kFlagDeleteOnRelease;
    *callback = script->id();
    // The binding takes the callback's first use, and removing the last binding lets it be
    // deleted. The scene must know the id by now, because addElementTrigger stops the program on
    // an unknown one.
    addTrigger(script->id(), event, userValue, 1);
}

// Reaches just the bindings made for this element, whereas fireTriggerEvent reaches all bindings
// of the event.
void SceneObject::fireElementTrigger(std::int32_t event, std::int32_t element, const SceneValue16& first,
                                     const SceneValue16& second) {
    SceneTriggerSource* source = asTriggerSource();
    if (!source) notATriggerSource(this, "fireElementTrigger");
    lock();
    source->queueElementBindings(event, element, first, second);
    unlock();
}

void SceneObject::releaseTriggerBindings() {
    SceneTriggerSource* source = asTriggerSource();
    if (!source) return;
    lock();
    // Each call removes at least the front binding, so the loop ends. Callback and event are
    // passed by value, so they outlive the entry they came from, and lock flag 0 is right because
    // the lock is held here.
    while (!source->bindings_.empty()) {
        const SceneTriggerBinding& first = source->bindings_.front();
        removeTrigger(first.callback, first.event, 0, 0);
    }
    unlock();
}

void SceneActor::setEnableBit(std::int32_t bit, bool on) {
    // A shift by a negative count or by 32 and more is undefined, so such bits are ignored.
    if (bit < 0 || bit > 31) return;
    enableMask_ = on ? enableMask_ | (1u << bit) : enableMask_ & ~(1u << bit);
}

void SceneActor::setUpdateStopBit(std::int32_t bit, bool on) {
    // The same range rule as for the enable bits: a bit outside 0 to 31 changes nothing.
    if (bit < 0 || bit > 31) return;
    updateStopBits_ = on ? updateStopBits_ | (1u << bit) : updateStopBits_ & ~(1u << bit);
}

bool SceneElement::start(std::int32_t, float) {
    detail::logAbsentOnce(type_ == kSceneElementSound ? "the sound element's start" : "the element's start");
    return false;
}

SceneObjectControlBase::SceneObjectControlBase(ISceneObjectControl* c) : control(c) {
    MutexEx::prepare(&mutex_);
    MutexEx::create(&mutex_);
}

// Destroys the record's mutex and nothing else; the control it points to is not deleted here.
SceneObjectControlBase::~SceneObjectControlBase() {
    MutexEx::destroy(&mutex_);
}

}  // namespace vireo::scene
