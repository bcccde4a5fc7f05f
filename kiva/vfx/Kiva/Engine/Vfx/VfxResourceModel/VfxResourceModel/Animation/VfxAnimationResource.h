// An effect model's animation: tracks, each a stepped key curve over frames driving one target
// of the model (a node, or which sub-buffer of a primitive buffer is drawn: flip-book sprites).
// The model resolves the targets and calls Update with the integer frame. Tracks, keys and
// child lists live in one block in the resource's memory category. Built on the loader thread,
// updated on the effect's update thread.
#pragma once
#include <Kiva/Engine/Vfx/VfxResourceModel/IVfxModelResourceObject.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::VfxResourceFormat {
class AnimationImage;
}

namespace Varn::Kiva::Engine::Vfx::VfxResourceModel {

// A stepped curve: the value of key (truncated time - truncated start).
struct VfxAnimationCurve {
    static constexpr std::uint32_t kPastEnd = 0x1 | 0x2;
    static constexpr std::uint32_t kReverse = 0x4;
    static constexpr std::uint32_t kResetDone = 0x10;
    static constexpr std::uint32_t kStarted = 0x20;
    struct Key {
        float x;  // kept, not used: keys are addressed by frame
        float value;
    };

    float start = 0, end = 0, loopExtra = 0, rate = 1.0f, time = 0, secondTime = 0;
    std::uint32_t flags = 0;
    std::uint32_t keyCount = 0;
    std::uint32_t currentKey = 0;
    Key* keys = nullptr;

    void Init(float extra, float startFrame, float endFrame);
    void Reset();
    void SetTime(float t);
    float GetValue() const;  // 0 without keys
    void SetKey(std::uint32_t j, float x, float value);
    void SetRate(float speed);
};

class VfxAnimationResource : public IVfxModelResourceObject {
public:
    // Target kinds: 0 node, 2 single primitive buffer, 3 multi primitive buffer.
    struct TrackTarget {
        std::uint8_t kind;
        std::uint32_t index;  // from the file
        void* address;        // set by the model; null when the index names nothing
    };
    static constexpr std::uint8_t kChannelSubBuffer = 27;

    struct Track {
        TrackTarget target;
        std::int16_t link;  // the record's value (-1 read as 0); kept, not interpreted
        const std::uint32_t* children;
        std::uint16_t childCount;
        VfxAnimationCurve curve;
        std::uint8_t stopChildren;
        std::uint8_t finished;
        std::uint8_t channel;
        std::uint8_t byte8;  // kept, not interpreted
        std::uint8_t loop;
    };

    VfxAnimationResource() = default;
    explicit VfxAnimationResource(std::uint8_t category) : IVfxModelResourceObject(category) {}
    ~VfxAnimationResource() override;
    VfxAnimationResource(const VfxAnimationResource&) = delete;
    VfxAnimationResource& operator=(const VfxAnimationResource&) = delete;

    // From a fixed image (kind 2 tracks, kind 1 key lists). False, the resource reset, when the
    // block cannot be had or a track names a key list that is not there.
    bool BuildFromImage(const VfxResourceFormat::AnimationImage& image);

    virtual std::uint32_t GetTrackCount() const { return trackCount_; }
    virtual TrackTarget* GetTrackTarget(std::uint32_t track);  // null out of range
    // Advances every track to the integer frame; true when the animation has ended.
    virtual bool Update(std::int32_t frame);
    bool IsEnded() const { return ended_ != 0; }
    std::uint32_t GetLoop() const { return loop_; }
    float GetSpeed() const { return speed_; }
    void SetFrame(float frame);
    float GetLatestTime() const;
    float GetEndFrame() const;  // -1000 without tracks
    std::uint32_t SetLoop(std::uint32_t flag);
    void SetSpeed(float speed);

    const Track* GetTrack(std::uint32_t i) const { return i < trackCount_ ? &tracks_[i] : nullptr; }

private:
    void Free_();
    void MarkChildrenFinished_(std::uint32_t track);

    std::uint32_t trackCount_ = 0;
    float speed_ = 1.0f;
    Track* tracks_ = nullptr;
    std::uint8_t* visited_ = nullptr;  // one mark per track for the stop-children walk
    std::uint32_t* walk_ = nullptr;    // its stack, one slot per track
    std::uint32_t loop_ = 0;
    std::uint8_t ended_ = 0;
};

}  // namespace Varn::Kiva::Engine::Vfx::VfxResourceModel
