#include <app/common/sound/StateSound.h>

#include <cstring>
#include <vector>

namespace vireo::sound {

std::int32_t SoundHandle::stateIndex() const {
    if (!started_) return -1;
    const auto* proxy = dynamic_cast<const SoundProxy*>(proxy_);
    return proxy ? proxy->state() : -1;
}

void StateSound::setListener(IListener* listener) {
    std::lock_guard<std::mutex> guard(lock_);
    listener_ = listener;
}

void StateSound::removeListener(IListener* listener) {
    std::lock_guard<std::mutex> guard(lock_);
    if (listener_ == listener) listener_ = nullptr;
}

StateSound::IListener* StateSound::listener() const {
    std::lock_guard<std::mutex> guard(lock_);
    return listener_;
}

void StateSound::reportState(const SoundHandle& handle) {
    IListener* l = listener();
    if (l) l->onStateChanged(handle);
}

void StateSound::playState(const char* soundSet, const char*, std::int32_t kind, bool) {
    if (!soundSet || soundSet[0] == '\0') return;
    std::lock_guard<std::mutex> guard(lock_);
    ++requests_.states;
    requests_.lastState = kind;
}

void StateSound::playVoice(const char* soundSet, const char*, std::int32_t kind, bool, std::int32_t) {
    if (!soundSet || soundSet[0] == '\0') return;
    std::lock_guard<std::mutex> guard(lock_);
    ++requests_.voices;
    requests_.lastVoice = kind;
}

StateSound::Requests StateSound::requests() const {
    std::lock_guard<std::mutex> guard(lock_);
    return requests_;
}

void StateSound::clearRequests() {
    std::lock_guard<std::mutex> guard(lock_);
    requests_ = {};
}

namespace {
std::mutex gPoolLock;
// The pool lasts as long as the process: actors may give their sounds back as late as the
// last scene's teardown, so the list is never destroyed.
std::vector<StateSound*>& freeList() {
    static std::vector<StateSound*>* list = new std::vector<StateSound*>;
    return *list;
}
}  // namespace

StateSound* SoundModule::takeStateSound() {
    std::lock_guard<std::mutex> guard(gPoolLock);
    if (freeList().empty()) return new StateSound;
    StateSound* s = freeList().back();
    freeList().pop_back();
    return s;
}

void SoundModule::returnStateSound(StateSound* sound) {
    if (!sound) return;
    sound->setListener(nullptr);
    sound->clearRequests();
    std::lock_guard<std::mutex> guard(gPoolLock);
    freeList().push_back(sound);
}

std::int32_t SoundModule::freeStateSounds() {
    std::lock_guard<std::mutex> guard(gPoolLock);
    return static_cast<std::int32_t>(freeList().size());
}

}  // namespace vireo::sound
