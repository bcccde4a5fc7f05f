// Kind 17: plays up to four named idle motions in turn, each a number of times (a count
// code, endless, or the end of the set), optionally in shuffled order; the object is hidden
// and inactive while nothing of the set has played unless its state is kept.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/scene/object/SceneObjectHiMoveControl.h>
#include <app/common/scene/himove/SceneObjectHiMoveCommon.h>

#include <cstdint>

namespace vireo::scene {

class SceneObjectHiMoveControlMotionSet
    : public SceneObjectControlSub<SceneObjectHiMoveControlMotionSet, SceneObject, SceneObjectHiMoveControl> {
public:
    static constexpr std::uint8_t kShuffle = 0x01;
    static constexpr std::uint8_t kKeepState = 0x02;
    static constexpr std::uint8_t kRestartPending = 0x04;
    static constexpr std::uint8_t kJustAttached = 0x08;
    static constexpr std::uint8_t kEnded = 0x10;
    static constexpr std::uint8_t kEndReached = 0x20;
    static constexpr std::uint8_t kPlaying = 0x10;  // in state
    static constexpr std::int32_t kEndless = 999;
    static constexpr std::uint8_t kNothingLeft = 4;

    void update(SceneObject* owner, std::int32_t a, std::int32_t b) override;
    void onAttach(SceneObject* owner) override;
    void onDetach(SceneObject* owner) override;
    // Command 24 posted by update: chooses and plays the next entry.
    void notify(std::int32_t message, const HiMoveParamValue& a, const HiMoveParamValue& b) override;
    // Kind 17 only; ids 4, 6 and above 9 are refused with a report.
    void setParam(std::int32_t kind, std::int32_t id, const HiMoveParamValue& value) override;
    // Id 10: 1 once the set has ended.
    void getParam(std::int32_t kind, std::int32_t id, HiMoveParamValue* out) override;

    // The play count of a repeat code: -1 for endless, else randomIndex(c / 1000 + 1) + c % 1000.
    static std::int32_t repeatCount(std::int32_t code);

    std::int32_t ownerHandle = -1;
    std::int32_t controlId = -1;
    FixedName names[4] = {};
    std::int32_t codes[4] = {0, 0, 0, 0};
    float endTimes[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    FixedName current{};
    std::uint8_t cursor = 3;
    std::uint8_t flags = 0;
    std::uint8_t state = 0;

private:
    void play(std::int32_t handle, std::int32_t entry);
};

}  // namespace vireo::scene
