// Short named motions of a scene actor on motion layers of their own above its base motion:
// at most eight at a time, each in a slot with a priority. A new motion pre-empts running
// ones of lower or equal priority, every motion ends with a weighted fade-out, and motions
// stop by themselves once the actor's state no longer allows them. Elapsed time in ms.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/animation/EnhanceActor.h>

#include <cstdint>

namespace vireo::animation {

struct PartialMotionSlot {
    FixedName name{};
    PartialLayer* layer = nullptr;
    // Start: bit 0 loop, 2 protected, 6 busy-state, 7 marker fade when stopped, 8 marker
    // fade at the end. Running: bit 1 fading, 3 fade length prepared, 4 stop requested,
    // 5 fade started.
    std::uint32_t flags = 0;
    std::uint32_t priority = 0;
    float ambientWeight = 0.0f;
    float fadeScale = 1.0f;
    float fadeLength = 0.0f;     // frames of 30 per second
    float fadeRemaining = 0.0f;
};

class PartialMotionPlayer {
public:
    static constexpr std::uint8_t kNone = 255;
    static constexpr std::int32_t kSlots = 8;

    explicit PartialMotionPlayer(EnhanceActor* owner);
    virtual ~PartialMotionPlayer() = default;
    PartialMotionPlayer(const PartialMotionPlayer&) = delete;
    PartialMotionPlayer& operator=(const PartialMotionPlayer&) = delete;

    // The slot started, or 255 when nothing was.
    std::uint8_t play(const FixedName& name, std::uint8_t priority, std::uint8_t loop, std::uint8_t ambient,
                      std::uint8_t force, std::uint8_t busyState, std::uint8_t fadeOnStop, std::uint8_t fadeAtEnd,
                      std::uint8_t ignoreIdleFlag);
    void update(std::int32_t elapsedMs);
    void fadeOut(std::uint8_t slot);
    void stopNow(std::uint8_t slot);
    bool isFinished(std::uint8_t slot) const;
    bool isAnyPlaying() const;
    std::uint8_t findSlotByLayer(const PartialLayer* layer) const;
    bool isBlocked() const;
    bool isActorBusy() const;
    bool allowsAmbientTrack() const;

    // Stops the slot's layer, gives it back to the container and frees the slot.
    void releaseSlot(std::uint8_t slot);

    const PartialMotionSlot& slot(std::int32_t i) const { return slots_[i]; }
    std::uint32_t ignoreSubState = 0;

private:
    void freeSlot(PartialMotionSlot& s);
    void prepareFadeLength(PartialMotionSlot& s, bool stopped);
    void startFade(PartialMotionSlot& s);

    EnhanceActor* owner_;
    PartialMotionSlot slots_[kSlots];
};

}  // namespace vireo::animation
