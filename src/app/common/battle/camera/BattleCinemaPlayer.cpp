/*
 * Runs one battle cinema at a time as a state machine driven from three sides: requests, the frame
 * update and the cinema's callbacks. A request fills in kind and ids, update waits for any cover
 * and starts the cinema, and the camera's activation moves it to STATE_PLAY. Its deactivation,
 * after a normal end or a skip, leads to STATE_END. From there end() releases the cinema and posts
 * command 59, and resetIfReleased() returns the player to STATE_INIT once the cinematics layer is
 * done. The cinema handle and the deny counter flag live across these steps and must be given back
 * before they are cleared.
 */
#include <app/common/battle/camera/BattleCinemaPlayer.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/battle/main/BattleUiManager.h>
#include <util/lib_sys/DebugLog.h>

#include <plat/os/Process.h>

namespace vireo::battle {

namespace {

constexpr std::uint32_t kRoleBattle = 14;

// Indexed by State, so the order and number of names must match the enum.
const char* const kStateNames[] = {
    "STATE_INIT",  "STATE_PREFETCH_WAIT", "STATE_PREFETCH",    "STATE_LOAD_WAIT", "STATE_PREFETCH_TO_START_WAIT",
    "STATE_START_WAIT", "STATE_PLAY",      "STATE_PLAY_END_WAIT", "STATE_SKIP_WAIT", "STATE_SKIP_CAPTURE",
    "STATE_SKIP",  "STATE_END",           "STATE_RELEASE",
};

}  // namespace

const char* BattleCinemaPlayer::stateName(std::int32_t state) {
    return state >= 0 && state <= STATE_RELEASE ? kStateNames[state] : "?";
}

// Forgets the handle and the deny flag without releasing or lowering anything, and leaves state_
// alone. A caller with a live cinema has to give both back first, as stop() does.
void BattleCinemaPlayer::init() {
    for (Ids& i : ids_) i = Ids{};
    for (std::int32_t& w : work_) w = 0;
    for (std::int32_t& w : guard_) w = 0;
    kind_ = 0;
    started_ = 0;
    cutPhase_ = 0;
    acceptDeactivate_ = true;
    coverMode_ = 0;
    forced_ = 0;
    prefetchedId_ = FixedName{};
    cinemaHandle_ = -1;
    denyRaised_ = false;
}

void BattleCinemaPlayer::enter(std::int32_t next) {
    // Done before state_ changes, since it depends on the state being left.
    if (state_ == STATE_PREFETCH) prefetchedId_ = FixedName{};
    state_ = next;
    debugPrintf("BtCinema %s\n", stateName(next));
    // Reads the entry of kind_, so a request must have set kind_ and its id by now.
    if (next == STATE_PREFETCH) prefetchedId_ = ids_[kind_].cinemaId;
    // Begins the capture that update then waits for before it starts the cinema under these cover
    // modes.
    if ((next == STATE_LOAD_WAIT || next == STATE_PREFETCH_TO_START_WAIT) && (coverMode_ == 1 || coverMode_ == 2))
        battleServices().startSnapshot();
}

// Kind 4 falls back to a fixed cinema when the services name none, kind 5 has an id just when a
// skill cinema is given, and the other kinds yield an empty id.
FixedName BattleCinemaPlayer::getCinemaId(std::int32_t kind, bool forStart) const {
    BattleServices& s = battleServices();
    if (kind == 4) {
        FixedName id{};
        bool filter = false;
        if (s.specialCinema(forStart, &id, &filter) && !id.isEmpty()) return id;
        return FixedName::fromText("ev_bjaa_015");
    }
    if (kind == 5) {
        FixedName id{};
        Varn::Kiva::Engine::Math::Matrix44 m;
        if (s.skillCinema(&id, &m)) return id;
    }
    return FixedName{};
}

// Has three outcomes: a matching prefetch is taken over, a different one is dropped and replaced,
// or the request is refused with false because the kind is unknown or a cinema is already under
// way.
bool BattleCinemaPlayer::request(std::int32_t kind, bool prefetch) {
    BattleServices& s = battleServices();
    // The ids table has an entry for kinds 0..5; a request of another kind is refused as one in
    // a busy state would be.
    const bool known = kind >= 1 && kind <= 5;
    // Only an accepted play request raises the deny counter, so that each raise meets the one
    // lowering of the reset after its release.
    auto raise = [&]() {
        // Kind 4 leaves the counter alone, and denyRaised_ stops a second raise for the same
        // cinema.
        if (!prefetch && kind != 4 && !denyRaised_) {
            s.raiseDenyCounter();
            denyRaised_ = true;
        }
    };
    if (known && (state_ == STATE_PREFETCH_WAIT || state_ == STATE_PREFETCH)) {
        // The same cinema as the one a prefetch of the kind takes.
        if (kind == kind_ && getCinemaId(kind, true) == prefetchedId_) {
            // Asking again for the same prefetch changes nothing and counts as success.
            if (prefetch) return true;
            raise();
            // A prefetch still waiting for its first update becomes an ordinary load and keeps its
            // cover mode; a finished one has the mode worked out afresh.
            if (state_ == STATE_PREFETCH_WAIT) {
                enter(STATE_LOAD_WAIT);
            } else {
                coverMode_ = 0;
                FixedName id{};
                bool filter = false;
                if (kind == 4 && s.specialCinema(false, &id, &filter) && filter) coverMode_ = 3;
                enter(STATE_PREFETCH_TO_START_WAIT);
            }
            return true;
        }
        // A prefetch may be replaced just while all three guard words are zero.
        if (guard_[0] != 0 || guard_[1] != 0 || guard_[2] != 0)
            plat::os::fatal("BattleCinemaPlayer: a prefetch is dropped while its work is pending");
        // Released before the handle is overwritten, or the old cinema could no longer be reached.
        if (cinemaHandle_ != -1) s.releaseCinema(cinemaHandle_);
        cinemaHandle_ = -1;
    } else if (!known || state_ != STATE_INIT) {
        // Refused before raise() runs, so the deny counter needs no undoing.
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle, "[battle]シネマのリクエストをキャンセルしました(%d)", kind);
        return false;
    }
    if (prefetch) prefetchedId_ = getCinemaId(kind, prefetch);
    raise();
    kind_ = kind;
    ids_[kind].cinemaId = getCinemaId(kind, prefetch);
    ids_[kind].sceneId = s.playerSceneId();
    coverMode_ = 0;
    if (kind == 4) {
        FixedName id{};
        bool filter = false;
        if (s.specialCinema(prefetch, &id, &filter) && filter) coverMode_ = 3;
        s.specialCinemaRequested();
    }
    // A prefetch reaches STATE_PREFETCH at the next update, while a play request can start its
    // cinema there.
    enter(prefetch ? STATE_PREFETCH_WAIT : STATE_LOAD_WAIT);
    for (std::int32_t& w : work_) w = 0;
    started_ = 0;
    cutPhase_ = 0;
    return true;
}

// Picks set and placement by kind: 1 to 3 stand at the battle's stage matrix, 4 at the identity,
// and 5 at the skill's own matrix or, failing that, the stage matrix.
void BattleCinemaPlayer::start() {
    BattleServices& s = battleServices();
    BattleMain* battle = BattleMain::instance();
    Varn::Kiva::Engine::Math::Matrix44 placement;
    placement.setIdentity();
    const char* set = "suc_default";
    if (kind_ == 1 || kind_ == 2 || kind_ == 3) {
        set = kind_ == 1 ? "suc_bt_sumin" : "suc_bt_drvin";
        if (battle != nullptr) placement = battle->stageMatrix;
    } else if (kind_ == 4) {
        set = "suc_bt_sumin";
    } else if (kind_ == 5) {
        FixedName id{};
        if (!s.skillCinema(&id, &placement) && battle != nullptr) placement = battle->stageMatrix;
    }
    // The handle is what later release, busy and time calls go by; this is passed along as the
    // cinema's listener.
    cinemaHandle_ = s.startCinema(ids_[kind_].cinemaId, set, placement, this);
    for (std::int32_t& w : work_) w = 0;
    enter(STATE_START_WAIT);
}

void BattleCinemaPlayer::startSkip() {
    BattleServices& s = battleServices();
    s.skipCinema();
    s.stopSoundBusGroup(3, 0.0f);
    enter(STATE_SKIP);
}

// Moves just the states that wait on a frame or a snapshot; the others advance through callbacks
// or calls from the battle.
void BattleCinemaPlayer::update(std::int32_t) {
    BattleServices& s = battleServices();
    switch (state_) {
    case STATE_PREFETCH_WAIT:
        enter(STATE_PREFETCH);
        break;
    case STATE_LOAD_WAIT:
    case STATE_PREFETCH_TO_START_WAIT:
        // Stays in this state and asks again next frame until the snapshot is ready.
        if ((coverMode_ == 1 || coverMode_ == 2) && !s.snapshotReady()) break;
        if (coverMode_ == 1 || coverMode_ == 2) s.endSnapshot();
        if (coverMode_ == 2) s.fadeWhite(true, 1000);
        if (coverMode_ == 3) s.screenFilter(true, 1000);
        if (coverMode_ >= 1 && coverMode_ <= 3)
            if (BattleMain* battle = BattleMain::instance(); battle != nullptr && battle->uiManager != nullptr)
                battle->uiManager->sendEvent(3);
        start();
        break;
    case STATE_SKIP_WAIT: {
        const BattleMain* battle = BattleMain::instance();
        // With flag 55 set the skip happens in this same update; otherwise a snapshot is taken
        // first and STATE_SKIP_CAPTURE waits for it.
        if (battle != nullptr && battle->flag(55)) {
            startSkip();
        } else {
            s.startSnapshot();
            enter(STATE_SKIP_CAPTURE);
        }
        break;
    }
    case STATE_SKIP_CAPTURE:
        if (s.snapshotReady()) {
            s.endSnapshot();
            startSkip();
        }
        break;
    default:
        break;
    }
}

// The cinema is not stopped here: the snapshot begun now is the one onCameraDeactivate looks for
// when the camera goes.
bool BattleCinemaPlayer::endPlay() {
    if (state_ != STATE_PLAY) return false;
    battleServices().startSnapshot();
    enter(STATE_PLAY_END_WAIT);
    return true;
}

bool BattleCinemaPlayer::skip(bool anyKind) {
    // Without anyKind, kinds 3 and 5 cannot be skipped.
    if (!anyKind && kind_ != 1 && kind_ != 2 && kind_ != 4) return false;
    if (state_ != STATE_PLAY) return false;
    enter(STATE_SKIP_WAIT);
    return true;
}

void BattleCinemaPlayer::onCinemaBegin() {
    if (BattleMain* battle = BattleMain::instance()) battle->postCommand(57, BattleCommandOperands{});
    battleServices().effectCinema(true, kind_);
}

void BattleCinemaPlayer::onCinemaEnd() {
    if (BattleMain* battle = BattleMain::instance()) {
        BattleCommandOperands ops;
        ops.op[0] = BattleCommandValue::integer(0);
        battle->postCommand(58, ops);
    }
    battleServices().effectCinema(false, kind_);
}

void BattleCinemaPlayer::onCameraActivate() {
    // A further activation during play is ignored, so the event phase is not started twice.
    if (state_ == STATE_PLAY) return;
    BattleServices& s = battleServices();
    // Takes away the cover that update put up; fade and filter go with 100 where they came with
    // 1000.
    if (coverMode_ == 1 || coverMode_ == 2) s.hideSnapshot();
    if (coverMode_ == 2) s.fadeWhite(false, 100);
    if (coverMode_ == 3) s.screenFilter(false, 100);
    enter(STATE_PLAY);
    if (BattleMain* battle = BattleMain::instance()) battle->startEventPhase(kind_);
    started_ = 1;
}

void BattleCinemaPlayer::finishDeactivation() {
    BattleServices& s = battleServices();
    if ((kind_ == 4 || kind_ == 5) && !s.specialCinemaValid()) s.requestScreenSnapshot(9);
    enter(STATE_END);
    if (BattleMain* battle = BattleMain::instance()) battle->endEventPhase(kind_);
}

// Rejects deactivations that merely look like the last cut, which the reports put down to delayed
// IO. A record state of 0 or 1, or a refusal set through setDeactivateAccepted(true), leaves the
// state unchanged.
void BattleCinemaPlayer::onCameraDeactivate(std::int32_t flag) {
    if (flag != 0) return;
    BattleServices& s = battleServices();
    const std::int32_t record = s.cinemaRecordState();
    if (record == 0) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle, "[battle] 最終カットとみせかけてＩＯ遅延");
        return;
    }
    if (record == 1) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle, "[battle] 最終カットとみせかけてＩＯ遅延その２");
        return;
    }
    if (!acceptDeactivate_) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle, "[battle] 最終カットとみせかけてＩＯ遅延その３");
        return;
    }
    BattleMain* battle = BattleMain::instance();
    switch (state_) {
    case STATE_PLAY:
    case STATE_PLAY_END_WAIT:
        // With the snapshot ready the battle is asked to end the cinema and finishDeactivation is
        // bypassed, along with its screen snapshot request. Otherwise the snapshot is hidden and
        // the common path below is taken.
        if (s.snapshotReady()) {
            s.endSnapshot();
            if (battle != nullptr) battle->requestCinemaEnd(150.0f, 30);
            enter(STATE_END);
            if (battle != nullptr) battle->endEventPhase(kind_);
            return;
        }
        s.hideSnapshot();
        break;
    case STATE_SKIP_CAPTURE:
        if (s.snapshotReady()) s.endSnapshot();
        else s.hideSnapshot();
        break;
    case STATE_SKIP_WAIT:
        break;
    case STATE_SKIP:
        if (battle != nullptr) battle->requestCinemaEnd(150.0f, 30);
        break;
    // Already deactivated, so the event phase is not ended a second time.
    case STATE_END:
        return;
    default:
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle, "[battle]（エラーじゃないけど要報告）onCameraDeactivate(state = %d)",
                         state_);
        return;
    }
    finishDeactivation();
}

bool BattleCinemaPlayer::end(bool force) {
    BattleServices& s = battleServices();
    // Forcing does not guarantee an end: onCameraDeactivate can still reject the call, and then
    // false is returned below.
    if (force && state_ != STATE_END) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle, "[battle]（エラーじゃないけど要報告）バトルシネマ強制終了");
        forced_ = 1;
        onCameraDeactivate(0);
    }
    // A cinema that was just prefetched has had no camera to deactivate, so it may be released
    // directly.
    if (state_ == STATE_END || state_ == STATE_PREFETCH) {
        // The handle is kept after the release, because resetIfReleased uses it to ask whether the
        // layer is still busy.
        if (cinemaHandle_ != -1) s.releaseCinema(cinemaHandle_);
        if (kind_ == 4) s.specialCinemaReleased();
        enter(STATE_RELEASE);
        if (BattleMain* battle = BattleMain::instance()) battle->postCommand(59, BattleCommandOperands{});
        return true;
    }
    reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle,
                     "[battle]（エラーじゃないけど要報告)シネマカメラのディアクティベートより先にonEndCinemaが来たのであとまわし");
    return false;
}

bool BattleCinemaPlayer::resetIfReleased() {
    BattleServices& s = battleServices();
    // Asked before the state, so even a released cinema holds the player until the layer lets go
    // of it.
    if (cinemaHandle_ != -1 && s.cinemaBusy(cinemaHandle_)) return false;
    if (state_ == STATE_INIT) return true;
    if (state_ != STATE_RELEASE) return false;
    // Requests refuse kind 0 and so leave its ids entry empty, which makes cinemaName() empty
    // while idle.
    kind_ = 0;
    started_ = 0;
    cinemaHandle_ = -1;
    enter(STATE_INIT);
    if (denyRaised_) {
        s.lowerDenyCounter();
        denyRaised_ = false;
    }
    return true;
}

std::int64_t BattleCinemaPlayer::getCinemaTime() const { return battleServices().cinemaTime(cinemaHandle_); }

// Gives back the cinema and the deny counter first, since forceReset wipes the handle and the flag
// that record them. It skips STATE_RELEASE and posts no command 59.
void BattleCinemaPlayer::stop() {
    BattleServices& s = battleServices();
    if (cinemaHandle_ != -1) s.releaseCinema(cinemaHandle_);
    if (denyRaised_) s.lowerDenyCounter();
    forceReset();
}

bool BattleCinemaPlayer::hasWork() const { return cinemaHandle_ != -1 && battleServices().cinemaBusy(cinemaHandle_); }

}  // namespace vireo::battle
