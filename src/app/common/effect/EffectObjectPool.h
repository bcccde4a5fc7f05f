// The effect object pool, as far as the scene data sheet feeds it: the screen-environment
// blend of the frame (four screen-environment records, the two hour weights and the box
// ratio), handed on to the screen filter mixer's blender, and its reset when the world clock
// jumps. The pool keeps the last blend handed to it. Game update thread.
#pragma once
#include <cstdint>

namespace vireo::effect {

class EffectObjectPool {
public:
    EffectObjectPool();
    struct ScreenEnvBlend {
        const void* blocks[4] = {};
        float weights[2] = {1.0f, 1.0f};
        float ratio = 0.0f;
        std::int32_t flag = 0;  // 1 after a reset: the next blend starts afresh
        std::uint32_t handed = 0;  // blends handed since the start
    };
    // The frame's blend: blocks (prev I, prev J, cur I, cur J; each a full screen filter
    // group), prev's and cur's weights and the box ratio.
    void setScreenEnvBlend(const void* const blocks[4], float prevWeight, float curWeight, float ratio);
    // Four empty blocks, weights 1.0 and 1.0, flag 1.
    void resetScreenEnvBlend();
    const ScreenEnvBlend& screenEnvBlend() const { return blend_; }

    // Screen effects set by cutscenes: seven parameter operations, each taking a clip's record
    // (read during the call only), and their reset. Nothing draws them in this build (said
    // once); the pool counts the records each operation was handed since the last reset.
    static constexpr std::int32_t kScreenEffectOperations = 7;
    void setScreenEffectParameter(std::int32_t operation, const void* record);
    void resetScreenEffects();
    std::uint32_t screenEffectRecords(std::int32_t operation) const;
    std::uint32_t screenEffectResets() const { return screenEffectResets_; }

    // The effect camera's override vector; quiet NaN in every lane means no override.
    void setCameraOverride(const float value[4]);
    const float* cameraOverride() const { return cameraOverride_; }

private:
    ScreenEnvBlend blend_;
    std::uint32_t screenEffectRecords_[kScreenEffectOperations] = {};
    std::uint32_t screenEffectResets_ = 0;
    float cameraOverride_[4];
};

// The one pool of the program.
EffectObjectPool* getEffectObjectPool();

}  // namespace vireo::effect
