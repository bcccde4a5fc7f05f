// The bit set with which a control waits until all its required parameters have arrived:
// one bit per step, set once and never cleared by a step, and a done word the control
// writes once it has acted on the completed set.
#pragma once
#include <app/common/scene/himove/SceneObjectHiMoveCommon.h>

#include <cstdint>

namespace vireo::scene {

class SceneObjectHiMoveInitStep {
public:
    explicit SceneObjectHiMoveInitStep(std::uint32_t count);
    virtual ~SceneObjectHiMoveInitStep();
    SceneObjectHiMoveInitStep(const SceneObjectHiMoveInitStep&) = delete;
    SceneObjectHiMoveInitStep& operator=(const SceneObjectHiMoveInitStep&) = delete;

    void clearAll();
    // ORs (value == 1) into bit i; a bit outside the set stops the program.
    void setBit(std::uint32_t i, std::int32_t value);
    bool allSet() const;
    std::uint32_t bitCount() const { return count_; }

    std::uint32_t done = 0;

private:
    std::uint32_t count_;
    std::uint8_t* bits_;
    HiMoveInstanceCounted<HiMoveCounter::InitStep> counted_;
};

}  // namespace vireo::scene
