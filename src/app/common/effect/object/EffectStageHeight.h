// The stage-height store: the ground height of the battle stage, written by the battle at
// its start (the stage position's height) and end (0.0), read by effect controls on the
// effects engine's worker threads. One instance, published through a global pointer by
// createEffectStageHeight; every access takes its MutexEx. Destroying it while its lock is
// held stops the program.
#pragma once
#include <util/lib_sys/ThreadUtil.h>

namespace vireo::effect {

class EffectStageHeight {
public:
    EffectStageHeight();
    ~EffectStageHeight();
    EffectStageHeight(const EffectStageHeight&) = delete;
    EffectStageHeight& operator=(const EffectStageHeight&) = delete;

    void setHeight(float height);
    float getHeight();

    ThreadUtil::MutexEx& lock() { return lock_; }

private:
    ThreadUtil::MutexEx lock_;
    float height_ = 0.0f;
};

// Made by the effect interface at start-up (null published when the allocation fails) and
// destroyed at shutdown.
EffectStageHeight* createEffectStageHeight();
void destroyEffectStageHeight();
// The published store, or null.
EffectStageHeight* getEffectStageHeight();

}  // namespace vireo::effect
