// Makes a scene actor look alive between its scripted actions: a small stack of context
// requests (idle, talking with an emotion, a gesture, a lip-sync line), and whenever the
// actor has nothing else to do, at random intervals, a short motion that suits the context,
// drawn from the actor's candidate lists: played as a partial motion, or handed to the actor
// as a full-body motion through scene command 250. It also streams the actor's lip-sync
// line: mouth events go to the face, gesture events pick conversation gestures. Owns the
// actor's partial motion player and facial controller. Elapsed time in milliseconds.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/animation/EnhanceActor.h>
#include <app/common/animation/EnhanceCandidateTable.h>
#include <app/common/animation/FacialController.h>
#include <app/common/animation/LipSyncStream.h>
#include <app/common/animation/PartialMotionPlayer.h>

#include <cstdint>
#include <optional>

namespace vireo::animation {

struct EnhanceRequest {
    FixedName name{};
    std::int32_t type = 1;  // 1: a free pool entry
    std::uint8_t slot = PartialMotionPlayer::kNone;
    float timer = 0.0f;  // seconds until the next pick
    std::int16_t facialCode = 0;
    std::uint8_t priority = 0;
    // Bit 0 ambient track, 1 keep when the motion ends, 2 context request that stays,
    // 3 finished, 7 one-shot.
    std::uint8_t flags = 0;
    std::uint8_t key = 255;
    std::uint8_t count = 0;
};

class EnhanceAnimationController {
public:
    static constexpr std::int32_t kPool = 8;
    static constexpr std::uint32_t kRestricted = 1u << 0;
    static constexpr std::uint32_t kNoGestures = 0x70;
    static constexpr std::int32_t kLipSyncType = 61;

    explicit EnhanceAnimationController(EnhanceActor* owner);
    EnhanceAnimationController(const EnhanceAnimationController&) = delete;
    EnhanceAnimationController& operator=(const EnhanceAnimationController&) = delete;

    void buildCandidateLists(const EnhanceActor& actor);
    void update(std::int32_t elapsedMs);

    // The request now on the stack, or null: already on top, stack full, or no free entry.
    EnhanceRequest* pushRequest(std::int32_t type, std::uint8_t priority, bool keep, std::uint8_t key = 255);
    EnhanceRequest* pushNamedRequest(const FixedName& name, std::uint8_t priority, bool keep, std::uint8_t key = 255);
    void removeRequest(EnhanceRequest* request, bool immediate);
    void onLayerEnded(const PartialLayer* layer);
    // Scene command 250; 0 when the current request was dropped.
    std::int32_t playCurrentAsNamed(const FixedName& name, std::uint32_t options);
    bool finishCurrentRequest();
    void fadeOutRequest(EnhanceRequest* request);
    EnhanceRequest* getCurrentRequest() { return stack_[0]; }
    EnhanceRequest* stackEntry(std::int32_t i) { return i >= 0 && i < kPool ? stack_[i] : nullptr; }

    void setLipSync(const FixedName& name, bool gestures, std::int32_t full);
    void setLipSyncData(const FixedName& name, bool quiet);
    void stopLipSync();
    void setRestrictedMode(bool on);
    void setGestureSuppression(bool third, bool first, bool second);

    void stopPartialMotionsByName(const FixedName& name);
    bool isPartialMotionPlayingByName(const FixedName& name) const;
    bool isAnyPartialMotionPlaying() const { return player_.isAnyPlaying(); }

    // The face's frame update and apply (ticks of 1/300,000 second); nothing without a face.
    void updateFacial(std::int64_t ticks);
    void applyFacial(std::int64_t ticks);

    FacialController* facial() { return facial_ ? &*facial_ : nullptr; }
    PartialMotionPlayer& player() { return player_; }
    const EnhanceCandidateTable& candidates() const { return table_; }
    std::uint32_t modeFlags() const { return mode_; }
    const FixedName& lineName() const { return lineName_; }
    std::uint32_t lastGestureEvent() const { return lastGesture_; }
    const FixedName& pendingMotion() const { return pending_; }

private:
    class StreamVisitor;
    struct Options {
        std::uint8_t waitForIdlePose, o0, o1, o2, o3, o4;
    };

    std::int32_t stackIndex(const EnhanceRequest* r) const;
    EnhanceRequest* freeEntry();
    EnhanceRequest* push(std::int32_t type, std::uint8_t priority, bool keep, std::uint8_t key, const FixedName* name);
    void applyTop();
    void removeFinished();
    bool walking() const { return owner_->charaKind() != 0; }
    Options defaultOptions() const;
    void setPending(std::uint8_t row, const Options& o);
    void pick(EnhanceRequest& r);
    void pickHabit(EnhanceRequest& r);
    void pickTalk(EnhanceRequest& r);
    void pickListening(EnhanceRequest& r);
    void pickReaction(EnhanceRequest& r);
    void pickSadOrThinking(EnhanceRequest& r, std::int32_t bit);
    void pickPair(EnhanceRequest& r);
    void pickSeated(EnhanceRequest& r);
    void pickSeatedActivity(EnhanceRequest& r);
    std::uint8_t conversationPick() const;
    // A motion of the posture's conversation group, or none; may set option 4.
    std::uint8_t postureGroupPick(Options& o) const;
    std::int32_t fixedGroup(bool& none, Options* o) const;
    std::int32_t idleGroup() const;
    std::uint8_t fixedMotion(std::int32_t k) const;
    std::uint8_t actMotion() const;
    std::uint8_t talkOwnMotion(std::int32_t type) const;
    std::uint8_t reactionList(std::int32_t type) const;
    void handlePendingMotion();
    void streamLipSync(std::int32_t elapsedMs);
    void streamRecords(const std::uint8_t* data, std::uint32_t size);
    void clearStream();
    void mouthEvent(const LipSyncRecord& record, const std::uint8_t* event);
    void gestureEvent(std::uint8_t code, std::uint8_t parameter);
    bool continuous() const;

    EnhanceActor* owner_;
    // Kept inside the controller: nothing is allocated after construction.
    std::optional<FacialController> facial_;
    PartialMotionPlayer player_;
    EnhanceRequest pool_[kPool];
    EnhanceRequest* stack_[kPool]{};
    FixedName pending_{};
    Options pendingOptions_{};
    FixedName lineName_{};
    std::int32_t elapsed_ = 0;
    std::uint32_t mode_ = kNoGestures;
    LipSyncStream stream_;
    bool damageReported_ = false;
    std::uint32_t lastGesture_ = 0;
    EnhanceCandidateTable table_;
};

}  // namespace vireo::animation
