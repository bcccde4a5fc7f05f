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
    if (had)
        if (Scene* scene = Scene::getInstance()) scene->unregisterControl(controlHandle, true);
}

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
    registrations_.push_back({callback, value, event, subId});
}

std::int32_t SceneTriggerSource::removeTrigger(std::int32_t callback, std::int32_t value) {
    const auto before = registrations_.size();
    registrations_.erase(
        std::remove_if(registrations_.begin(), registrations_.end(),
                       [&](const Registration& r) { return r.callback == callback && r.value == value; }),
        registrations_.end());
    return static_cast<std::int32_t>(before - registrations_.size());
}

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

void SceneObject::syncTransform(std::int32_t) {
    detail::logAbsentOnce("the object's transform blocks (placement layer)");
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
    if (!move && taskId) scene->releaseTaskId(taskId);
}

void SceneObject::setMatrix(const Varn::Kiva::Engine::Math::Matrix44&, std::int32_t, std::int32_t) {
    detail::logAbsentOnce("the object's matrix (placement layer)");
}

void SceneObject::setHiMoveMode(std::int32_t mode) {
    if (mode == hiMoveMode_) return;
    Scene* scene = Scene::getInstance();
    if (!scene) return;
    lock();
    const std::int32_t old = hiMoveControlHandle_;
    hiMoveControlHandle_ = -1;
    hiMoveMode_ = mode;
    SceneObjectControlBase* record = scene->findControlSlot(moveControlHandle_);
    auto* move = record ? dynamic_cast<SceneObjectMoveControl*>(record->control) : nullptr;
    const bool namesControl = mode == 2 || mode == 3 || mode == 5 || mode == 6 || mode == 7 || mode == 17 ||
                              mode == 18;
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
    source->addTrigger(callback, value, event, flag);
    if (Scene* scene = Scene::getInstance()) {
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
        removal = c && left <= 0 && (force != 0 || c->deletable());
    }
    if (lockFlag) unlock();
    if (removal) scene->requestCallbackRemove(callback);
}

void SceneActor::setDisableBit(std::int32_t bit, bool on) {
    if (bit < 0 || bit > 31) return;
    disableBits_ = on ? disableBits_ | (1u << bit) : disableBits_ & ~(1u << bit);
}

void SceneActor::setEnableBit(std::int32_t bit, bool on) {
    if (bit < 0 || bit > 31) return;
    enableMask_ = on ? enableMask_ | (1u << bit) : enableMask_ & ~(1u << bit);
}

void SceneActor::setUpdateStopBit(std::int32_t bit, bool on) {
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

SceneObjectControlBase::~SceneObjectControlBase() {
    MutexEx::destroy(&mutex_);
}

}  // namespace vireo::scene
