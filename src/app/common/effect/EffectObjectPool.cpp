#include <app/common/effect/EffectObjectPool.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>

namespace vireo::effect {

void EffectObjectPool::setScreenEnvBlend(const void* const blocks[4], float prevWeight, float curWeight, float ratio) {
    static std::atomic<bool> said{false};
    if (!said.exchange(true)) debugPrintf("[Effect] the screen-environment blend is kept; nothing draws it yet\n");
    for (int i = 0; i < 4; ++i) blend_.blocks[i] = blocks[i];
    blend_.weights[0] = prevWeight;
    blend_.weights[1] = curWeight;
    blend_.ratio = ratio;
    blend_.flag = 0;
    ++blend_.handed;
}

void EffectObjectPool::resetScreenEnvBlend() {
    for (const void*& block : blend_.blocks) block = nullptr;
    blend_.weights[0] = blend_.weights[1] = 1.0f;
    blend_.flag = 1;
}

EffectObjectPool* getEffectObjectPool() {
    static EffectObjectPool pool;
    return &pool;
}

}  // namespace vireo::effect
