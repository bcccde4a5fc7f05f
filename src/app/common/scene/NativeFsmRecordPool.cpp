/*
 * Makes one pool on demand and returns the same pointer afterwards; until then instance() gives
 * null. The constructor must create the mutex first, because reset takes it before clearing the
 * bitmap and count.
 */
#include <app/common/scene/NativeFsmRecordPool.h>

namespace vireo::scene {

namespace {
NativeFsmRecordPool* gPool = nullptr;
}

NativeFsmRecordPool::NativeFsmRecordPool() {
    ThreadUtil::MutexEx::prepare(&mutex_);
    ThreadUtil::MutexEx::create(&mutex_);
}

NativeFsmRecordPool* NativeFsmRecordPool::createOnce() {
    if (!gPool) {
        gPool = new NativeFsmRecordPool();
        gPool->reset();
    }
    return gPool;
}

NativeFsmRecordPool* NativeFsmRecordPool::instance() { return gPool; }

void NativeFsmRecordPool::reset() {
    ThreadUtil::MutexExLock lock(&mutex_);
    for (std::uint32_t& bits : usedBits) bits = 0;
    count = 0;
    capacityWord = kCapacityWord;
}

}  // namespace vireo::scene
