/*
 * Implements what scene objects share: a transform with a current and a pending block, the lists
 * of attached controls and elements, and event triggers. Transform setters write through
 * writeBlock, which picks the pending block while the scene calculates; syncTransform later copies
 * the changed parts into the current one. Triggers are registered in the object's trigger source
 * and bound in the scene, and raising an event posts a callback request to the scene for each
 * match. Calls that unregister controls or request a callback's removal are placed after the
 * object's own unlock.
 */
#include <app/common/scene/SceneCallback.h>
#include <app/common/scene/SceneElement.h>
#include <app/common/scene/SceneLocal.h>
#include <app/common/scene/SceneObjectControl.h>
#include <app/common/scene/SceneObjectHiMoveControl.h>
#include <app/common/scene/SceneObjectMoveControl.h>

#include <algorithm>

namespace vireo::scene {

using ThreadUtil::MutexEx;

SceneObject::SceneObject() {
    MutexEx::prepare(&mutex_);
    MutexEx::create(&mutex_);
}

SceneObject::~SceneObject() {
    MutexEx::destroy(&mutex_);
}

void SceneObject::setPaused(bool on) {
    lock();
    setFlagBits(kFlagPaused, on);
    // Works on a copy so that the scene is called without this object's lock, and so that a
    // control attached or dropped meanwhile cannot disturb the loop.
    const std::vector<std::int32_t> attached = controls_;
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

void SceneObject::fireTriggerEvent(std::int32_t, const SceneValue16&, const SceneValue16&) {}

std::int32_t SceneObject::rename(const FixedName& name) {
    lock();
    name_ = name;
    unlock();
    return 1;
}

void SceneObject::attachControl(std::int32_t controlHandle) {
    lock();
    // A handle is listed once; attaching it again does nothing, so a single drop is enough to
    // remove it.
    if (std::find(controls_.begin(), controls_.end(), controlHandle) == controls_.end())
        controls_.push_back(controlHandle);
    unlock();
}

void SceneObject::dropControl(std::int32_t controlHandle) {
    lock();
    auto it = std::find(controls_.begin(), controls_.end(), controlHandle);
    const bool had = it != controls_.end();
    if (had) controls_.erase(it);
    unlock();
    // The scene is told only when the handle was really listed here, so a second drop of the same
    // handle does not unregister it twice.
    if (had)
        if (Scene* scene = Scene::getInstance()) scene->unregisterControl(controlHandle, true);
}

// Same steps as dropControl, except that the scene gets false instead of true when the control is
// unregistered.
void SceneObject::detachControlKeep(std::int32_t controlHandle) {
    lock();
    auto it = std::find(controls_.begin(), controls_.end(), controlHandle);
    const bool had = it != controls_.end();
    if (had) controls_.erase(it);
    unlock();
    if (had)
        if (Scene* scene = Scene::getInstance()) scene->unregisterControl(controlHandle, false);
}

// Appends to the owner list and takes no lock itself. The element must have left any earlier
// owner's list first, since its links are overwritten without repairing the old neighbours.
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

void SceneObject::detachElement(SceneElement* element) {
    // An element of another object, or one already detached, is left alone; without this test the
    // end pointers of this list could be overwritten with a stranger's links.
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

void SceneTriggerSource::addTrigger(std::int32_t callback, std::int32_t value, std::int32_t event,
                                    std::int32_t subId) {
    // Duplicates are kept: the same registration added twice makes raise post two requests.
    registrations_.push_back({callback, value, event, subId});
}

// Removes the pair under whatever event and subId it was registered, and answers how many
// registrations went.
std::int32_t SceneTriggerSource::removeTrigger(std::int32_t callback, std::int32_t value) {
    const auto before = registrations_.size();
    registrations_.erase(
        std::remove_if(registrations_.begin(), registrations_.end(),
                       [&](const Registration& r) { return r.callback == callback && r.value == value; }),
        registrations_.end());
    return static_cast<std::int32_t>(before - registrations_.size());
}

// With several registrations for the event the earliest added one wins. On a miss the outputs are
// still written, as -1 and 0.
bool SceneTriggerSource::findRegistration(std::int32_t event, std::int32_t* callback,
                                          std::int32_t* value) const {
    for (const Registration& r : registrations_)
        if (r.event == event) {
            *callback = r.callback;
            *value = r.value;
            return true;
        }
    *callback = -1;
    *value = 0;
    return false;
}

// Posts one request per registration of the event, in the order they were added, and ignores their
// subId; the overload with a subId narrows the match to it. Without a scene nothing is posted.
void SceneTriggerSource::raise(std::int32_t objectHandle, std::int32_t event, const SceneValue16& first,
                               const SceneValue16& second) const {
    Scene* scene = Scene::getInstance();
    if (!scene) return;
    for (const Registration& r : registrations_)
        if (r.event == event)
            scene->postCallbackRequest(r.callback, objectHandle, event, r.value, first, second);
}

void SceneTriggerSource::raise(std::int32_t objectHandle, std::int32_t event, std::int32_t subId,
                               const SceneValue16& first, const SceneValue16& second) const {
    Scene* scene = Scene::getInstance();
    if (!scene) return;
    for (const Registration& r : registrations_)
        if (r.event == event && r.subId == subId)
            scene->postCallbackRequest(r.callback, objectHandle, event, r.value, first, second);
}

namespace {
template <class T>
void raiseLocked(T* self, std::int32_t event, const SceneValue16& first, const SceneValue16& second) {
    // SceneObject::addTrigger changes the registrations under this same lock, so holding it keeps
    // the list from moving while raise walks through it.
    self->lock();
    self->raise(self->handle(), event, first, second);
    self->unlock();
}
}  // namespace

void SceneActor::fireTriggerEvent(std::int32_t event, const SceneValue16& first, const SceneValue16& second) {
    raiseLocked(this, event, first, second);
}
void SceneWorld::fireTriggerEvent(std::int32_t event, const SceneValue16& first, const SceneValue16& second) {
    raiseLocked(this, event, first, second);
}
void SceneObstacle::fireTriggerEvent(std::int32_t event, const SceneValue16& first,
                                     const SceneValue16& second) {
    raiseLocked(this, event, first, second);
}

// Publishes what was written during the calculation. Only parts with a dirty bit are copied: after
// a lone deferred setPosition, row 3 moves over while the rotation rows and aux stay as they are.
void SceneObject::syncTransform(std::int32_t) {
    lock();
    if (pending_.dirty & kDirtyRotation)
        for (int r = 0; r < 3; ++r) current_.matrix.row[r] = pending_.matrix.row[r];
    if (pending_.dirty & kDirtyPosition) current_.matrix.row[3] = pending_.matrix.row[3];
    if (pending_.dirty & kDirtyAux) current_.aux = pending_.aux;
    const bool changed = pending_.dirty != 0;
    pending_.dirty = 0;
    unlock();
    // The hook runs after unlocking, and only when something was pending.
    if (changed) onTransformChanged();
}

bool SceneObject::testFlagBit(std::int64_t bit) const {
    if (bit < 0 || bit >= kFlagBitCount) return false;
    // Bit n sits in word n / 32 at position n % 32, so bit 37 is bit 5 of word 1.
    return ((flagWords_[bit / 32].load() >> (bit % 32)) & 1u) != 0;
}

bool SceneObject::setFlagBit(std::int64_t bit, bool on) {
    if (bit < 0 || bit >= kFlagBitCount) return false;
    // The atomic or/and changes this bit alone, so simultaneous changes to other bits of the word
    // are not lost.
    const std::uint32_t mask = 1u << (bit % 32);
    if (on)
        flagWords_[bit / 32].fetch_or(mask);
    else
        flagWords_[bit / 32].fetch_and(~mask);
    return true;
}

SceneObject::TransformBlock& SceneObject::writeBlock() {
    // While the scene calculates, the frame reads the current block: writes wait in the
    // pending one, which starts as a copy of the current block.
    if (sceneCalculating.load() == 0) return current_;
    // Only the first write of a calculation copies the current block; copying again would discard
    // earlier pending writes. The caller must hold the lock and follow up with markTransform,
    // because the dirty bits are what tells the next write that a copy exists.
    if (pending_.dirty == 0) {
        pending_.matrix = current_.matrix;
        pending_.aux = current_.aux;
    }
    return pending_;
}

void SceneObject::markTransform(std::uint32_t parts, bool reset) {
    // A write made straight into the current block needs no dirty bit, as there is nothing for
    // syncTransform to copy.
    if (sceneCalculating.load() != 0) pending_.dirty |= parts;
    if (reset) {
        // The two placement flags are switched together, so a reset never leaves both set.
        setFlagBit(kFlagBitPlacementReset, true);
        setFlagBit(kFlagBitPlacementKept, false);
    }
}

// Gives the newest written matrix, whether or not it has been synced yet. The w of the translation
// row is forced to 1 in the result only.
void SceneObject::getPendingMatrix(Varn::Kiva::Engine::Math::Matrix44* out) {
    lock();
    *out = pending_.dirty ? pending_.matrix : current_.matrix;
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
    // Goes from the nearest parent outwards, so with parent P and grandparent G a local matrix M
    // becomes G * (P * M). The reader passed in decides whether current or pending matrices are
    // combined.
    for (const SceneObject* p = object->parent(); p && p != root && steps < Scene::kObjectSlots;
         p = p->parent(), ++steps) {
        Varn::Kiva::Engine::Math::Matrix44 parentMatrix;
        read(p, &parentMatrix);
        Varn::Kiva::Engine::Math::Matrix44 combined;
        // The product goes into a separate matrix because *out is still being read as an operand.
        parentMatrix.multiply(combined, *out);
        *out = combined;
    }
}
}  // namespace

void SceneObject::getGlobalMatrix(Varn::Kiva::Engine::Math::Matrix44* out) const {
    getMatrix(out);
    applyParents(this, out,
                 [](const SceneObject* p, Varn::Kiva::Engine::Math::Matrix44* m) { p->getMatrix(m); });
}

// Unlike getGlobalMatrix this includes writes still waiting for a sync, both the object's own and
// those of its parents.
void SceneObject::getPendingGlobalMatrix(Varn::Kiva::Engine::Math::Matrix44* out) {
    getPendingMatrix(out);
    applyParents(this, out, [](const SceneObject* p, Varn::Kiva::Engine::Math::Matrix44* m) {
        // The cast is needed because the parent chain is const while getPendingMatrix, which takes
        // the lock, is not.
        const_cast<SceneObject*>(p)->getPendingMatrix(m);
    });
}

void SceneObject::setRotationRows(const Varn::Kiva::Engine::Math::Vector rows[3], bool reset) {
    lock();
    TransformBlock& block = writeBlock();
    for (int r = 0; r < 3; ++r) block.matrix.row[r] = rows[r];
    markTransform(kDirtyRotation, reset);
    unlock();
    // The hook runs here even if the rows only reached the pending block, and syncTransform runs
    // it again once they become current.
    onTransformChanged();
}

void SceneObject::setPosition(const Varn::Kiva::Engine::Math::Vector& position, bool reset) {
    lock();
    TransformBlock& block = writeBlock();
    // The caller's w is ignored; row 3 holds the translation and keeps w at 1.
    block.matrix.row[3] = {position.x, position.y, position.z, 1.0f};
    markTransform(kDirtyPosition, reset);
    unlock();
    onTransformChanged();
}

void SceneObject::setYaw(float yaw, bool reset) {
    lock();
    // The angle is stored at once, while the rows made from it may wait in the pending block until
    // the next sync.
    yaw_ = yaw;
    TransformBlock& block = writeBlock();
    Varn::Kiva::Engine::Math::Matrix44 rotation;
    rotation.makeRotationY(yaw);
    for (int r = 0; r < 3; ++r) block.matrix.row[r] = rotation.row[r];
    markTransform(kDirtyRotation, reset);
    unlock();
    onTransformChanged();
}

// Neither touches the placement flags nor calls onTransformChanged; a deferred value still leads
// to that hook through syncTransform.
void SceneObject::setAuxVector(const Varn::Kiva::Engine::Math::Vector& vector) {
    lock();
    writeBlock().aux = vector;
    markTransform(kDirtyAux, false);
    unlock();
}

void SceneObject::setGlobalMatrix(const Varn::Kiva::Engine::Math::Matrix44& matrix, std::int32_t mode) {
    Varn::Kiva::Engine::Math::Matrix44 local = matrix;
    Scene* scene = Scene::getInstance();
    // The scene root's matrix is not applied by getGlobalMatrix either, so a direct child of the
    // root takes the matrix unchanged as its local one.
    if (parent_ && (!scene || parent_ != scene->rootObject())) {
        Varn::Kiva::Engine::Math::Matrix44 parentGlobal, inverse;
        parent_->getGlobalMatrix(&parentGlobal);
        parentGlobal.inverseAffine(inverse);
        // Local is the inverse of the parent's global matrix times the wanted one: with an
        // unrotated, unscaled parent at x = 10 and a wanted x of 12, the local x becomes 2.
        inverse.multiply(local, matrix);
    }
    setMatrix(local, mode, 1);
}

float SceneObject::eulerY() const {
    Varn::Kiva::Engine::Math::Vector angles;
    // Taken from the current block and not from yaw_, so a rotation still pending does not show
    // here.
    current_.matrix.toEuler(angles);
    return angles.y;
}

void SceneObject::requestPositionRotation(std::int32_t, std::int32_t) {
    detail::logAbsentOnce("the object's requested rotation (placement layer)");
}

void SceneObject::moveToPoint(const Varn::Kiva::Engine::Math::Vector& position, std::int32_t value,
                              std::uint32_t taskId) {
    Scene* scene = Scene::getInstance();
    if (!scene) return;
    lock();
    SceneObjectControlBase* record = scene->findControlSlot(moveControlHandle_);
    auto* move = record ? dynamic_cast<SceneObjectMoveControl*>(record->control) : nullptr;
    if (move) move->moveToPoint(position, value, taskId);
    unlock();
    // The move control receives the task id together with the target. When there is no such
    // control nobody would take the id, so it is given back here; 0 means there is none.
    if (!move && taskId) scene->releaseTaskId(taskId);
}

void SceneObject::setMatrix(const Varn::Kiva::Engine::Math::Matrix44& matrix, std::int32_t reset,
                            std::int32_t lockFlag) {
    // A lockFlag of 0 is for callers that already hold the lock; onTransformChanged then runs
    // while they still hold it.
    if (lockFlag) lock();
    TransformBlock& block = writeBlock();
    block.matrix = matrix;
    markTransform(kDirtyRotation | kDirtyPosition, reset != 0);
    if (lockFlag) unlock();
    onTransformChanged();
}

void SceneObject::setHiMoveMode(std::int32_t mode) {
    if (mode == hiMoveMode_) return;
    Scene* scene = Scene::getInstance();
    if (!scene) return;
    lock();
    // The handle is taken out under the lock but dropped only after unlocking, because dropControl
    // locks for itself and then calls into the scene.
    const std::int32_t old = hiMoveControlHandle_;
    hiMoveControlHandle_ = -1;
    hiMoveMode_ = mode;
    SceneObjectControlBase* record = scene->findControlSlot(moveControlHandle_);
    auto* move = record ? dynamic_cast<SceneObjectMoveControl*>(record->control) : nullptr;
    const bool namesControl = mode == 2 || mode == 3 || mode == 5 || mode == 6 || mode == 7 || mode == 17 ||
                              mode == 18;
    // Modes outside the list, such as 0 or 4, have no high-level control to steer the object, so
    // its ordinary movement and turning are stopped as well.
    if (!namesControl && move) {
        move->setMoveMode(SceneObjectMoveControl::kMoveStopped);
        move->setTurnMode(0, {}, {}, {});
    }
    unlock();
    if (old != -1) dropControl(old);
    if (namesControl) detail::logAbsentOnce("the high-level movement controls of the movement layer");
}

void SceneObjectHiMoveControl::setParam(std::int32_t, std::int32_t, const SceneValue16&) {}

bool SceneObjectHiMoveControl::start(std::uint32_t, std::int32_t, std::int32_t, const SceneValue16&) {
    return false;
}

// A registration holds one use of its callback and, for events 0..30, a scene binding, so
// that the scene can find every object holding a callback.
void SceneObject::addTrigger(std::int32_t callback, std::int32_t event, std::int32_t value, std::int32_t flag) {
    SceneTriggerSource* source = asTriggerSource();
    if (!source) return;
    lock();
    // Value and event change places here: the source expects the value before the event, and the
    // flag becomes the registration's subId.
    source->addTrigger(callback, value, event, flag);
    if (Scene* scene = Scene::getInstance()) {
        // One use is taken per registration, duplicates included, which is why removeTrigger
        // counts its matches and releases as many.
        if (SceneCallback* c = scene->findCallback(callback)) c->addUse();
        if (event >= 0 && event < Scene::kLinkLists) scene->linkCallback(callback, handle(), event, value);
    }
    unlock();
}

void SceneObject::removeTrigger(std::int32_t callback, std::int32_t value, std::int32_t lockFlag,
                                std::int32_t force) {
    SceneTriggerSource* source = asTriggerSource();
    if (!source) return;
    Scene* scene = Scene::getInstance();
    if (lockFlag) lock();
    std::uint32_t events = 0;  // the binding lists to leave
    std::int32_t removed = 0;
    // Uses and events must be gathered before source->removeTrigger erases the entries. Matches on
    // events 3 and 5 give removed = 2 and events = 0x28, so two uses are released and binding
    // lists 3 and 5 are left.
    for (const SceneTriggerSource::Registration& r : source->registrations())
        if (r.callback == callback && r.value == value) {
            ++removed;
            if (r.event >= 0 && r.event < Scene::kLinkLists) events |= 1u << r.event;
        }
    source->removeTrigger(callback, value);
    bool removal = false;
    if (scene && removed > 0) {
        SceneCallback* c = scene->findCallback(callback);
        std::int32_t left = 0;
        for (std::int32_t i = 0; i < removed && c; ++i) left = c->releaseUse();
        for (std::int32_t e = 0; e < Scene::kLinkLists; ++e)
            if (events & (1u << e)) scene->unlinkCallback(callback, handle(), e);
        // Removal of the callback is requested only when its last use has gone, and then only if
        // it is deletable or the caller forces it.
        removal = c && left <= 0 && (force != 0 || c->deletable());
    }
    if (lockFlag) unlock();
    // Requested after the lock taken here is released. A true removal implies that scene was
    // found, so no further null test is needed.
    if (removal) scene->requestCallbackRemove(callback);
}

void SceneActor::setEnableBit(std::int32_t bit, bool on) {
    // Shifting a 32-bit value by a negative count or by 32 and more is undefined, so such bits are
    // ignored.
    if (bit < 0 || bit > 31) return;
    enableMask_ = on ? enableMask_ | (1u << bit) : enableMask_ & ~(1u << bit);
}

void SceneActor::setUpdateStopBit(std::int32_t bit, bool on) {
    if (bit < 0 || bit > 31) return;
    updateStopBits_ = on ? updateStopBits_ | (1u << bit) : updateStopBits_ & ~(1u << bit);
}

// The element's type only picks the log text; the answer is false for every type that does not
// override this.
bool SceneElement::start(std::int32_t, float) {
    detail::logAbsentOnce(type_ == kSceneElementSound ? "the sound element's start" : "the element's start");
    return false;
}

// The control is kept as a plain pointer, and the destructor destroys the mutex without deleting
// it.
SceneObjectControlBase::SceneObjectControlBase(ISceneObjectControl* c) : control(c) {
    MutexEx::prepare(&mutex_);
    MutexEx::create(&mutex_);
}

SceneObjectControlBase::~SceneObjectControlBase() {
    MutexEx::destroy(&mutex_);
}

}  // namespace vireo::scene
