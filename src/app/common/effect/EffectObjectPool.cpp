#include <app/common/effect/EffectObjectPool.h>
#include <app/common/effect/ScreenFilterParamMixer.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <limits>

namespace vireo::effect {

void EffectObjectPool::setScreenEnvBlend(const void* const blocks[4], float prevWeight, float curWeight, float ratio) {
    // The screen filter mixer blends the four at its next update: prev's pair by prev's
    // weight, cur's by cur's, then the two by the box ratio.
    if (ScreenFilterMixer* mixer = getScreenFilterMixer())
        mixer->blendSources(blocks[0], blocks[1], blocks[2], blocks[3], prevWeight, curWeight, ratio);
    for (int i = 0; i < 4; ++i) blend_.blocks[i] = blocks[i];
    blend_.weights[0] = prevWeight;
    blend_.weights[1] = curWeight;
    blend_.ratio = ratio;
    blend_.flag = 0;
    ++blend_.handed;
}

void EffectObjectPool::resetScreenEnvBlend() {
    // Empty inputs clear the mixer's blender: the filters fall back to the defaults until
    // the next blend.
    if (ScreenFilterMixer* mixer = getScreenFilterMixer()) mixer->blendSources(nullptr, nullptr, nullptr, nullptr, 0, 0, 0);
    for (const void*& block : blend_.blocks) block = nullptr;
    blend_.weights[0] = blend_.weights[1] = 1.0f;
    blend_.flag = 1;
}

EffectObjectPool::EffectObjectPool() {
    for (float& lane : cameraOverride_) lane = std::numeric_limits<float>::quiet_NaN();
}

void EffectObjectPool::setScreenEffectParameter(std::int32_t operation, const void* record) {
    if (operation < 0 || operation >= kScreenEffectOperations || !record) return;
    static std::atomic<bool> said{false};
    if (!said.exchange(true)) debugPrintf("[Effect] cutscene screen effects are counted; nothing draws them yet\n");
    ++screenEffectRecords_[operation];
}

void EffectObjectPool::resetScreenEffects() {
    for (std::uint32_t& count : screenEffectRecords_) count = 0;
    ++screenEffectResets_;
}

std::uint32_t EffectObjectPool::screenEffectRecords(std::int32_t operation) const {
    return operation >= 0 && operation < kScreenEffectOperations ? screenEffectRecords_[operation] : 0;
}

void EffectObjectPool::setCameraOverride(const float value[4]) {
    for (int i = 0; i < 4; ++i) cameraOverride_[i] = value[i];
}

EffectObjectPool* getEffectObjectPool() {
    static EffectObjectPool pool;
    return &pool;
}

}  // namespace vireo::effect
