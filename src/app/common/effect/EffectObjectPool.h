// The effect object pool, as far as the scene data sheet feeds it: the screen-environment
// blend of the frame (four flattened parameter blocks, the two hour weights and the box
// ratio) and its reset when the world clock jumps. The pool keeps the last blend handed to
// it; nothing draws it in this build (said once). Game update thread.
#pragma once
#include <cstdint>

namespace vireo::effect {

class EffectObjectPool {
public:
    struct ScreenEnvBlend {
        const void* blocks[4] = {};
        float weights[2] = {1.0f, 1.0f};
        float ratio = 0.0f;
        std::int32_t flag = 0;  // 1 after a reset: the next blend starts afresh
        std::uint32_t handed = 0;  // blends handed since the start
    };
    // The frame's blend: blocks (prev I, prev J, cur I, cur J), prev's and cur's weights and
    // the box ratio.
    void setScreenEnvBlend(const void* const blocks[4], float prevWeight, float curWeight, float ratio);
    // Four empty blocks, weights 1.0 and 1.0, flag 1.
    void resetScreenEnvBlend();
    const ScreenEnvBlend& screenEnvBlend() const { return blend_; }

private:
    ScreenEnvBlend blend_;
};

// The one pool of the program.
EffectObjectPool* getEffectObjectPool();

}  // namespace vireo::effect
