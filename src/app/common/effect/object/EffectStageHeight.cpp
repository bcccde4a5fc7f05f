/*
 * Guards one float with a mutex and publishes its holder through an atomic pointer, so a reader
 * gets null or a fully constructed store.
 */
#include <app/common/effect/object/EffectStageHeight.h>

#include <atomic>
#include <new>

namespace vireo::effect {

namespace {
std::atomic<EffectStageHeight*> gStageHeight{nullptr};
}  // namespace

EffectStageHeight::EffectStageHeight() {
    ThreadUtil::MutexEx::prepare(&lock_);
    ThreadUtil::MutexEx::create(&lock_);
}

EffectStageHeight::~EffectStageHeight() { ThreadUtil::MutexEx::destroy(&lock_); }

void EffectStageHeight::setHeight(float height) {
    ThreadUtil::MutexExLock hold(&lock_);
    height_ = height;
}

float EffectStageHeight::getHeight() {
    ThreadUtil::MutexExLock hold(&lock_);
    return height_;
}

EffectStageHeight* createEffectStageHeight() {
    // The old store goes first, so a repeated call leaves one instance, back at 0.0.
    destroyEffectStageHeight();
    EffectStageHeight* store = new (std::nothrow) EffectStageHeight();
    gStageHeight.store(store);
    return store;
}

// exchange unpublishes before the delete; a second call deletes null, which does nothing.
void destroyEffectStageHeight() { delete gStageHeight.exchange(nullptr); }

EffectStageHeight* getEffectStageHeight() { return gStageHeight.load(); }

}  // namespace vireo::effect
