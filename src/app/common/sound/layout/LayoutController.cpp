/*
 * Moves placed sounds through three stages: a waiting name offered by the proxy becomes a load
 * request, a finished load puts it on the playing list, and a sound that must go is stopped and
 * its resource released. update() drives this in a fixed order: finished loads, then the cull,
 * then new requests. The two lists are changed under lock_, which update() takes once; the
 * underscore methods take no lock themselves and so can call one another. The stop-all flag, the
 * menu flag and the callback count are atomics, changed without the lock.
 */
#include <app/common/sound/layout/LayoutController.h>

#include <app/common/sound/AsyncRegistrant.h>
#include <app/common/sound/Listener.h>
#include <app/common/sound/ResourceStorage.h>
#include <app/common/sound/SoundLoaderHost.h>
#include <app/common/sound/SoundReport.h>
#include <app/common/sound/SoundResourceNode.h>
#include <app/common/sound/layout/LayoutSoundHost.h>
#include <app/common/sound/thread/SoundThread.h>

namespace vireo::sound::layout {

using Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr;
using Varn::Kiva::Engine::Math::Vector;

namespace {
// Only the pointer is exchanged atomically; the controller it names is not owned here.
std::atomic<LayoutController*> gController{nullptr};
constexpr std::uint32_t kSceneFlagFadeOut = 1u << 6;
}  // namespace

// Hands the proxy's waiting names back to the controller. It is used inside update(), where the
// lock is already held, so it calls the underscore methods and not their locking counterparts.
class LayoutController::Operator final : public ILayoutProxy::IOperator {
public:
    Operator(LayoutController* controller, const FixedName& group) : controller_(controller), group_(group) {}
    bool isNew(const FixedName& name) override { return controller_->isNew_(name); }
    void request(const FixedName& name) override {
        controller_->requestLoad_(name, group_, controller_->proxy_->getResourceName(name));
    }

private:
    LayoutController* controller_;
    FixedName group_;
};

LayoutController* getLayoutController() { return gController.load(); }
void setLayoutController(LayoutController* controller) { gController.store(controller); }

LayoutController::LayoutController(ILayoutProxy* proxy, ResourceStorage* storage, ISoundLoadQueue* loader,
                                   Listener* listener)
    : proxy_(proxy), storage_(storage), loader_(loader), listener_(listener) {
    if (proxy_ != nullptr) proxy_->setExternalControlCallback(this);
}

LayoutController::~LayoutController() {
    // A different controller may have been installed since; only this one's own entry is cleared.
    if (gController.load() == this) gController.store(nullptr);
    // The callback points at this object, so it is withdrawn while the proxy still exists to pass
    // that on.
    if (proxy_ != nullptr) proxy_->setExternalControlCallback(nullptr);
    delete proxy_;
    // Requests still open hold a ticket reference each, which nobody else would give back.
    for (std::int32_t i = 0; i < requestCount_; ++i) requests_[i].ticket->release();
}

// Resets the per-scene settings and sets the group used for new requests and for release_(). The
// playing list, the open requests and the starts-suppressed flag are left as they are. With the
// external value back at -1, the first real value is forwarded even if it equals the last one sent
// before.
void LayoutController::start(const FixedName& group) {
    plat::os::ScopedCriticalSection hold(lock_);
    group_ = group;
    externalValue_ = -1.0f;
    stopAll_.store(0);
    enabled_ = 1;
    mask_ = 0;
    callbackCount_.store(0);
    areaName_ = FixedName{};
}

void LayoutController::enable() {
    plat::os::ScopedCriticalSection hold(lock_);
    enabled_ = 1;
}
void LayoutController::disable() {
    plat::os::ScopedCriticalSection hold(lock_);
    enabled_ = 0;
}
void LayoutController::allowStarts() {
    plat::os::ScopedCriticalSection hold(lock_);
    startsSuppressed_ = 0;
}
void LayoutController::suppressStarts() {
    plat::os::ScopedCriticalSection hold(lock_);
    startsSuppressed_ = 1;
}
// Writes the same flag as allowStarts() and suppressStarts(). It is a flag and not a count, so the
// last call wins.
void LayoutController::setLoading(bool loading) {
    plat::os::ScopedCriticalSection hold(lock_);
    startsSuppressed_ = loading ? 1 : 0;
}
void LayoutController::loadFlagHook(bool loading) {
    if (LayoutController* controller = getLayoutController()) controller->setLoading(loading);
}
bool LayoutController::isEnabled() {
    plat::os::ScopedCriticalSection hold(lock_);
    return enabled_ != 0;
}
bool LayoutController::areStartsSuppressed() {
    plat::os::ScopedCriticalSection hold(lock_);
    return startsSuppressed_ != 0;
}

std::int32_t LayoutController::getMask() {
    plat::os::ScopedCriticalSection hold(lock_);
    return mask_;
}
void LayoutController::setMask(std::int32_t mask) {
    plat::os::ScopedCriticalSection hold(lock_);
    mask_ = mask;
}

void LayoutController::setExternalValue(float value) {
    plat::os::ScopedCriticalSection hold(lock_);
    // An unchanged value ends here, so repeated driver callbacks do not reach the sound objects.
    if (value == externalValue_) return;
    externalValue_ = value;
    // -1 is the "no value" the controller starts with: kept, never sent to the objects.
    if (value >= 0.0f && proxy_ != nullptr) proxy_->setExternalValue(value);
}
float LayoutController::getExternalValue() {
    plat::os::ScopedCriticalSection hold(lock_);
    return externalValue_;
}

void LayoutController::Callback(std::int32_t, std::int32_t, float* value) {
    if (value != nullptr) setExternalValue(*value);
}

void LayoutController::OnSoundEnd(std::int32_t) { onSoundCallback(); }

void LayoutController::onSoundCallback() {
    // Counts down without the lock and stops at zero: start() may have reset the count while ends
    // were still to come. A failed exchange reloads count, so the test for zero is repeated with
    // the current value.
    std::int32_t count = callbackCount_.load();
    while (count > 0 && !callbackCount_.compare_exchange_weak(count, count - 1)) {
    }
}

bool LayoutController::isPlaying_(const FixedName& name) const {
    for (std::int32_t i = 0; i < playingCount_; ++i)
        if (playing_[i] == name) return true;
    return false;
}
bool LayoutController::isRequested_(const FixedName& name) const {
    for (std::int32_t i = 0; i < requestCount_; ++i)
        if (requests_[i].instance == name) return true;
    return false;
}
// A name in either list is not new. This keeps a waiting sound, which the proxy offers again and
// again, from being loaded twice.
bool LayoutController::isNew_(const FixedName& name) { return !isPlaying_(name) && !isRequested_(name); }

bool LayoutController::isPlaying(const FixedName& name) {
    plat::os::ScopedCriticalSection hold(lock_);
    return isPlaying_(name);
}
bool LayoutController::isRequested(const FixedName& name) {
    plat::os::ScopedCriticalSection hold(lock_);
    return isRequested_(name);
}
std::int32_t LayoutController::requestCount() {
    plat::os::ScopedCriticalSection hold(lock_);
    return requestCount_;
}
std::int32_t LayoutController::playingCount() {
    plat::os::ScopedCriticalSection hold(lock_);
    return playingCount_;
}

void LayoutController::appendPlaying_(const FixedName& name, const char* function) {
    // A full list refuses the start; the capacity report below warns well before.
    if (playingCount_ >= kPlayingCapacity) {
        VIREO_SOUND_REPORT(kRoleSoundProgrammer, "%s():  The remainder of the container's capacity is a little. (%d/%d)",
                           function, playingCount_, kPlayingCapacity);
        return;
    }
    playing_[playingCount_++] = name;
    // Integer form of "more than 80 percent": with room for 1024, 819 entries give 8190 against
    // 8192 and stay quiet, and 820 give 8200 and report.
    if (playingCount_ * 10 > kPlayingCapacity * 8)
        VIREO_SOUND_REPORT(kRoleSoundProgrammer, "%s():  The remainder of the container's capacity is a little. (%d/%d)",
                           function, playingCount_, kPlayingCapacity);
}

void LayoutController::play_(const FixedName& name) {
    if (isPlaying_(name) || proxy_ == nullptr) return;
    // Room is checked before the start, since a sound started but not listed would never be culled
    // or stopped. The append call on a full list adds nothing and only makes the report.
    if (playingCount_ >= kPlayingCapacity) {
        appendPlaying_(name, "vireo::sound::layout::LayoutController::play_");
        return;
    }
    // A start the proxy refuses is not listed, so once its request is gone the name counts as new
    // again.
    if (proxy_->playPlaced(name, 0, 0, -1)) appendPlaying_(name, "vireo::sound::layout::LayoutController::play_");
}

// Works only for names already on the playing list. A sound the schedule governs is listed when
// its load finishes but not started there, and can be started through this call at its elapsed
// time.
bool LayoutController::playWithElapsed(const FixedName& name, std::int32_t elapsedMs, std::int32_t playCount,
                                       std::int32_t value) {
    plat::os::ScopedCriticalSection hold(lock_);
    if (!isPlaying_(name) || proxy_ == nullptr) return false;
    return proxy_->playPlaced(name, elapsedMs, playCount, value);
}

bool LayoutController::stopIfPlaying(const FixedName& name, std::int32_t fade) {
    plat::os::ScopedCriticalSection hold(lock_);
    if (!isPlaying_(name) || proxy_ == nullptr) return false;
    // The name stays on the playing list; taking it off and releasing its resource is left to
    // cull_() or stopEverything(). True means that the stop was passed on, not that a sound was
    // running.
    proxy_->stopPlaced(name, fade);
    return true;
}

void LayoutController::stopPlaced_(const FixedName& name) {
    if (proxy_ == nullptr) return;
    proxy_->stopPlaced(name, (soundSceneFlagWord() & kSceneFlagFadeOut) != 0 ? 100 : -1);
}

void LayoutController::release_(const FixedName& name) {
    if (storage_ == nullptr || proxy_ == nullptr) return;
    storage_->releaseResource(group_, proxy_->getResourceName(name));
}

void LayoutController::requestLoad_(const FixedName& instance, const FixedName& group, const FixedName& resource) {
    // Room first: a full array queues nothing, and the name, still new, is tried again later.
    if (requestCount_ < kRequestCapacity && loader_ != nullptr) {
        const std::uint32_t taskId = loader_->requestSoundBank(group, resource, 1, false, false);
        // Task id zero means nothing was queued. No request is recorded then, so the name stays
        // new and is offered again.
        if (taskId != 0) {
            thread::LoadTicket* ticket = thread::LoadTicket::create(resource);
            if (ticket != nullptr) {
                // This reference belongs to the request entry; removeDoneRequests_() or the
                // destructor gives it back.
                ticket->addRef();
                // The group and resource stay with the request, so that a load whose instance has
                // gone can be given back.
                requests_[requestCount_++] = Request{ticket, taskId, instance, group, resource, 0};
            }
        }
    }
    // The same 80 percent rule as for the playing list: 102 requests of 128 give 1020 against
    // 1024, and 103 give 1030 and report. It is also tested when this call queued nothing.
    if (requestCount_ * 10 > kRequestCapacity * 8)
        VIREO_SOUND_REPORT(kRoleSoundPlanner,
                           "%s():  サウンド: レイアウトの配置音を鳴らすための容量が枯渇しつつあります。"
                           "至急プログラマに連絡してください。(%d/%d)",
                           "vireo::sound::layout::LayoutController::requestLoad_", requestCount_, kRequestCapacity);
}

// Closes the gaps in place and keeps the order: with the second of three requests done, the third
// moves to slot 1 and the count becomes 2. Callers mark entries done and call this after their
// loop, so indices do not shift while they iterate. Copying an entry moves its ticket reference,
// so no count changes.
void LayoutController::removeDoneRequests_() {
    std::int32_t out = 0;
    for (std::int32_t i = 0; i < requestCount_; ++i) {
        if (requests_[i].done != 0) {
            requests_[i].ticket->release();
            continue;
        }
        requests_[out++] = requests_[i];
    }
    requestCount_ = out;
}

void LayoutController::processingLoadRequest_() {
    for (std::int32_t i = 0; i < requestCount_; ++i) {
        Request& request = requests_[i];
        // While the loader still knows the task id the load is under way, and the request is
        // looked at again on the next update.
        if (loader_ != nullptr && loader_->isValidId(request.taskId)) continue;
        // The task has left the loader but its ticket is open, so it is completed here with the
        // sound data found in the storage, or with null when there is no node.
        if (!request.ticket->isDone()) {
            ReferencePtr<SoundResourceNode> node;
            if (storage_ != nullptr) node = storage_->getResourceNode(request.group, request.resource);
            request.ticket->complete(node.Get() ? node->getSoundData() : nullptr);
        }
        if (!request.ticket->isDone()) continue;
        request.done = 1;
        // The instance is looked up only now, because its map block may have been unloaded during
        // the load.
        PlacedInstance* instance = proxy_ != nullptr ? proxy_->findInstance(request.instance) : nullptr;
        if (instance == nullptr) {
            // Its block went while the data loaded: what was loaded goes back.
            VIREO_SOUND_REPORT(kRoleSoundProgrammer,
                               "%s():  the placed sound [%s] has no instance any more; its load is released",
                               "vireo::sound::layout::LayoutController::processingLoadRequest_",
                               request.instance.c_str());
            if (storage_ != nullptr) storage_->releaseResource(request.group, request.resource);
            continue;
        }
        if (isPlaying_(request.instance)) continue;
        if (scheduleGoverns(request.instance, instance)) {
            // Listed before the schedule is told, since playWithElapsed() and stopIfPlaying()
            // refuse names that are not on the playing list.
            appendPlaying_(request.instance, "vireo::sound::layout::LayoutController::processingLoadRequest_");
            scheduleReady(request.instance, instance);
        } else {
            play_(request.instance);
        }
    }
    removeDoneRequests_();
}

void LayoutController::listenerPosition_(Vector& out) {
    // Without a listener, distances are measured from the origin.
    out = Vector(0, 0, 0, 1);
    if (listener_ != nullptr) listener_->getPosition(out);
}

// True when a sound may not stay: everything is to stop, it is not audible from the position, or
// its area is not allowed. The proxy is used unchecked, so callers must have made sure there is
// one, as update() does before cull_().
bool LayoutController::mustGo_(const FixedName& name, const Vector& position) {
    return stopAll_.load() != 0 || !proxy_->isAudibleByName(name, position, mask_) ||
           !proxy_->isAreaAllowed(name, areaName_, callbackCount_.load() != 0);
}

void LayoutController::cull_() {
    Vector position;
    listenerPosition_(position);
    // Kept names are written back over the gaps: with B going out of A, B, C the list becomes A,
    // C. The write index never passes the read index, so no unread name is overwritten.
    std::int32_t out = 0;
    for (std::int32_t i = 0; i < playingCount_; ++i) {
        const FixedName name = playing_[i];
        if (!mustGo_(name, position)) {
            playing_[out++] = name;
            continue;
        }
        PlacedInstance* instance = proxy_->findInstance(name);
        // A governed sound is stopped through the schedule, as it was handed to it when its load
        // finished. Either way the stop comes before the release of the data it plays.
        if (instance != nullptr && scheduleGoverns(name, instance))
            scheduleStop(name, instance);
        else
            stopPlaced_(name);
        release_(name);
    }
    playingCount_ = out;
    for (std::int32_t i = 0; i < requestCount_; ++i) {
        Request& request = requests_[i];
        if (request.done != 0) continue;
        // A load under way is not cancelled. Its request stays until the ticket is done, and only
        // then can the resource be released.
        if (mustGo_(request.instance, position) && request.ticket->isDone()) {
            release_(request.instance);
            request.done = 1;
        }
    }
    removeDoneRequests_();
}

// The proxy picks the names and calls back into op, which queues the loads; no sound starts here.
// It starts in a later update, once its load has finished.
void LayoutController::startPending_() {
    Vector position;
    listenerPosition_(position);
    Operator op(this, group_);
    proxy_->processPending(op, position, mask_, areaName_, callbackCount_.load() != 0);
}

void LayoutController::update() {
    plat::os::ScopedCriticalSection hold(lock_);
    // Runs even while disabled, so that open requests can still finish and a repeated
    // stopEverything() can come to return true.
    processingLoadRequest_();
    if (enabled_ == 0 || proxy_ == nullptr) return;
    // With the main menu open, nothing is culled or newly requested and running sounds go on,
    // unless setRunUnderMenu() was called. That permission lasts until an enabled update finds the
    // menu closed.
    if (!mainMenuOpen()) {
        runUnderMenu_.store(0);
    } else if (runUnderMenu_.load() == 0) {
        return;
    }
    cull_();
    // The cull runs even when starts are suppressed. With stop-all set it empties the playing
    // list, and asking for new sounds would undo that.
    if (startsSuppressed_ == 0 && stopAll_.load() == 0) startPending_();
}

// Meant to be called until it returns true: requests whose ticket is not done are kept and make
// the result false. The controller stays disabled until start() or enable().
bool LayoutController::stopEverything() {
    plat::os::ScopedCriticalSection hold(lock_);
    enabled_ = 0;
    for (std::int32_t i = 0; i < requestCount_; ++i) {
        Request& request = requests_[i];
        if (request.ticket->isDone()) {
            release_(request.instance);
            request.done = 1;
        }
    }
    removeDoneRequests_();
    for (std::int32_t i = 0; i < playingCount_; ++i) {
        stopPlaced_(playing_[i]);
        release_(playing_[i]);
    }
    playingCount_ = 0;
    areaName_ = FixedName{};
    return requestCount_ == 0;
}

// Counts the playing sounds for which the proxy accepts this controller as end callback;
// OnSoundEnd() takes one off again. While the count is above zero, the area checks are told so
// through their flag. The argument is not read: areaName_ decides.
void LayoutController::queryPlaying(const FixedName&) {
    if (proxy_ == nullptr) return;
    for (std::int32_t i = 0; i < playingCount_; ++i)
        if (proxy_->isInArea(playing_[i], areaName_, this)) callbackCount_.fetch_add(1);
}

// Set the attribute first, because the query made here compares with areaName_ and not with the
// key. A null key is stored as empty text.
void LayoutController::applyLayout(const char* sceneKey) {
    appliedKey_ = FixedName::fromText(sceneKey != nullptr ? sceneKey : "");
    ++applyCount_;
    idle_ = false;
    queryPlaying(appliedKey_);
}

void LayoutController::activateObstructionA(const FixedName& name) {
    plat::os::ScopedCriticalSection hold(lock_);
    if (proxy_ != nullptr) proxy_->activateObstructionA(name);
}
void LayoutController::activateObstructionB(const FixedName& name) {
    plat::os::ScopedCriticalSection hold(lock_);
    if (proxy_ != nullptr) proxy_->activateObstructionB(name);
}
// Block changes take the same lock as update(), so the proxy's waiting list cannot change while an
// update walks it.
void LayoutController::onBlockLoaded(std::int32_t map, std::int32_t block) {
    plat::os::ScopedCriticalSection hold(lock_);
    if (proxy_ != nullptr) proxy_->onBlockLoaded(map, block);
}
void LayoutController::onBlockUnloaded(std::int32_t map, std::int32_t block) {
    plat::os::ScopedCriticalSection hold(lock_);
    if (proxy_ != nullptr) proxy_->onBlockUnloaded(map, block);
}
void LayoutController::setScheduleTag(const FixedName& name, std::int32_t tag) {
    plat::os::ScopedCriticalSection hold(lock_);
    if (proxy_ != nullptr) proxy_->setTag(name, tag);
}
void LayoutController::clearScheduleTag(std::int32_t tag) {
    plat::os::ScopedCriticalSection hold(lock_);
    if (proxy_ != nullptr) proxy_->clearTag(tag);
}

}  // namespace vireo::sound::layout
