// The battle's cinema player: plays the short cutscenes of a battle (summon and drive entries,
// the special event cinema, skill cinemas) through the cinematics layer, optionally prefetched,
// with the cut covered by a screen snapshot, a bright fade or a screen filter; the end of a
// cinema reaches the battle as commands 57, 58 and 59, and a playing cinema can be skipped.
// The cinematics layer, the GUI's snapshot and fades and the special battle cinema are reached
// through BattleServices (absent answers: no cinema starts, snapshots are ready at once).
// Runs on the battle's update thread under the battle's `lock`.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::battle {

class BattleCinemaPlayer {
public:
    enum State : std::int32_t {
        STATE_INIT = 0,
        STATE_PREFETCH_WAIT,
        STATE_PREFETCH,
        STATE_LOAD_WAIT,
        STATE_PREFETCH_TO_START_WAIT,
        STATE_START_WAIT,
        STATE_PLAY,
        STATE_PLAY_END_WAIT,
        STATE_SKIP_WAIT,
        STATE_SKIP_CAPTURE,
        STATE_SKIP,
        STATE_END,
        STATE_RELEASE,
    };
    static const char* stateName(std::int32_t state);

    BattleCinemaPlayer() { init(); }
    void init();
    void forceReset() {
        state_ = STATE_INIT;
        init();
    }

    std::int32_t state() const { return state_; }
    bool requestPrefetch(std::int32_t kind) { return request(kind, true); }
    bool requestPlay(std::int32_t kind) { return request(kind, false); }
    bool canRequest() const { return state_ < STATE_LOAD_WAIT; }
    bool isPrefetched(std::int32_t kind) const { return kind_ == kind && state_ == STATE_PREFETCH; }
    // Once a battle frame.
    void update(std::int32_t frameMs);
    bool endPlay();
    bool skip(bool anyKind);
    // Command 58: releases the ended (or only prefetched) cinema and posts command 59; false,
    // reported, while the cinema's camera has not been deactivated yet. force first deactivates.
    bool end(bool force);
    // Command 59: true once the player is idle again (a released cinema is reset here).
    bool resetIfReleased();
    // The listener side: the cinema began (command 57) or ended (command 58), its camera was
    // activated or deactivated (flag 0 only), and whether a deactivation is accepted.
    void onCinemaBegin();
    void onCinemaEnd();
    void onCameraActivate();
    void onCameraDeactivate(std::int32_t flag);
    bool setDeactivateAccepted(bool flag) {
        acceptDeactivate_ = !flag;
        return acceptDeactivate_;
    }
    FixedName getCinemaId(std::int32_t kind, bool forStart) const;
    std::int64_t getCinemaTime() const;

    // What the battle's steps ask: stop at once (the cinema released), whether the cinematics
    // layer still works on the cinema, whether the player is idle.
    void stop();
    bool hasWork() const;
    bool stopped() const { return state_ == STATE_INIT; }
    // The cinema of the current kind (empty while idle) and whether no cinema is linked.
    const FixedName& cinemaName() const { return ids_[kind_].cinemaId; }
    bool linkEmpty() const { return cinemaHandle_ == -1; }
    std::int32_t kind() const { return kind_; }
    std::int32_t coverMode() const { return coverMode_; }
    bool started() const { return started_ != 0; }
    const FixedName& prefetchedId() const { return prefetchedId_; }

    // Test-only: a player held in a state, as a running cinema would.
    void setStateForTesting(std::int32_t state) { state_ = state; }
    void setPlayingForTesting(std::int32_t state, const FixedName& name) {
        state_ = state;
        ids_[kind_].cinemaId = name;
    }

private:
    struct Ids {
        FixedName cinemaId{};
        FixedName sceneId{};
    };
    bool request(std::int32_t kind, bool prefetch);
    void enter(std::int32_t state);
    void start();
    void startSkip();
    void finishDeactivation();

    std::int32_t state_ = STATE_INIT;
    std::int32_t cinemaHandle_ = -1;
    std::int32_t work_[3] = {};
    std::int32_t guard_[3] = {};
    Ids ids_[6];
    std::int32_t kind_ = 0;
    std::int32_t started_ = 0;
    std::int32_t cutPhase_ = 0;
    std::int32_t coverMode_ = 0;
    bool acceptDeactivate_ = true;
    std::int32_t forced_ = 0;
    FixedName prefetchedId_{};
    // Whether this request raised the main state machine's deny counter (lowered once, at the
    // reset that follows its release).
    bool denyRaised_ = false;
};

}  // namespace vireo::battle
