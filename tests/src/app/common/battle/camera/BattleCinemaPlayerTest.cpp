// The battle cinema player driven by frames over doubles of the cinematics layer and the GUI's
// cover: prefetch and play requests, the cover modes, camera activation and deactivation, the
// end with its postponed and forced paths, skips, and the deny counter over a whole play.
#include <app/common/battle/camera/BattleCameras.h>
#include <app/common/battle/camera/BattleCinemaPlayer.h>
#include <app/common/battle/main/BattleCommand.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleUiManager.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../BattleFixture.h"

namespace vireo::battle::test {
namespace {

using Player = BattleCinemaPlayer;

// A test double for the cinematics, cover and sound calls. What the player asks for is logged in
// lists or counted, and the answers it gets back are plain fields that a test changes between
// frames. The defaults hold nothing up: no special cinema, record state 2, not busy, and a
// snapshot that is ready at once.
class CinemaServices : public RecordingServices {
public:
    std::int32_t startCinema(const FixedName& id, const char* set, const Matrix44& placement,
                             BattleCinemaPlayer*) override {
        started.push_back(std::string(id.c_str()) + "@" + set);
        lastPlacement = placement;
        // Handles count up from 1, so the first cinema of a test is handle 1 and its release can
        // be matched to its start.
        return ++handles;
    }
    void releaseCinema(std::int32_t handle) override { released.push_back(handle); }
    void skipCinema() override { ++skips; }
    bool cinemaBusy(std::int32_t) override { return busy; }
    std::int32_t cinemaRecordState() override { return record; }
    // An empty name means there is no special cinema and leaves both outputs untouched. Otherwise
    // "ev_spc" is answered as "ev_spc_st" for a start and as "ev_spc" for the main id, so the
    // started list shows which of the two was asked for.
    bool specialCinema(bool forStart, FixedName* id, bool* filter) override {
        if (special.empty()) return false;
        *id = FixedName::fromText(forStart ? (special + "_st").c_str() : special.c_str());
        *filter = specialFilter;
        return true;
    }
    // The counter is a balance, not a number of calls: 0 after a play means raises and lowers
    // matched, and a lower without its raise would show as -1.
    void raiseDenyCounter() override { ++deny; }
    void lowerDenyCounter() override { --deny; }
    void startSnapshot() override { ++snapshots; }
    bool snapshotReady() override { return ready; }
    void endSnapshot() override { cover.push_back("end"); }
    void hideSnapshot() override { cover.push_back("hide"); }
    void fadeWhite(bool toWhite, std::int32_t ms) override {
        cover.push_back(std::string(toWhite ? "white" : "back") + std::to_string(ms));
    }
    void screenFilter(bool on, std::int32_t ms) override {
        cover.push_back(std::string(on ? "filter" : "unfilter") + std::to_string(ms));
    }
    void stopSoundBusGroup(std::int32_t group, float fade) override {
        buses.push_back(group);
        (void)fade;
    }
    void requestScreenSnapshot(std::int32_t sortId) override { snaps.push_back(sortId); }

    std::vector<std::string> started;
    std::vector<std::int32_t> released;
    // Fades, filters and the snapshot's end and hide share one list, so comparing it also checks
    // their order. The duration is part of the text, as in "filter1000".
    std::vector<std::string> cover;
    std::vector<std::int32_t> buses;
    std::vector<std::int32_t> snaps;
    Matrix44 lastPlacement{};
    std::string special;
    bool specialFilter = false;
    std::int32_t handles = 0;
    std::int32_t skips = 0;
    std::int32_t deny = 0;
    std::int32_t snapshots = 0;
    // With 2 a camera deactivation goes through, while 0 and 1 keep the player in STATE_PLAY.
    std::int32_t record = 2;
    // While this is true a released cinema stays in STATE_RELEASE and its reset is retried.
    bool busy = false;
    bool ready = true;
};

class BattleCinemaPlayerTest : public BattleTest {
protected:
    void SetUp() override {
        BattleTest::SetUp();
        setBattleServices(&cinema_);
        battle_->setStep(4, true);
        battle_->setFlag(5, true);
        battle_->setFlag(63, true);  // the empty cast is not decided: the phases step the fight
        // The stage stands away from the origin so that a placement taken from it can be told from
        // a default matrix.
        battle_->stageMatrix.setTranslation(Varn::Kiva::Engine::Math::Vector(3.0f, 0.0f, 4.0f, 1.0f));
    }
    Player& player() { return battle_->cinemaPlayer; }
    // The cinema plays to its end: camera on, camera off, the end run by command 58 and the reset
    // by command 59 (moved from the inbox as a running battle does).
    void playThrough() {
        // The steps build on each other: the frame starts the cinema, the activation brings it to
        // STATE_PLAY and the deactivation from there to STATE_END. A failed ASSERT leaves this
        // helper only, so the calling test still runs on.
        player().update(33);
        player().onCameraActivate();
        ASSERT_EQ(player().state(), Player::STATE_PLAY);
        player().onCameraDeactivate(0);
        ASSERT_EQ(player().state(), Player::STATE_END);
        runEnd();
    }
    void runEnd() {
        player().onCinemaEnd();
        // Several rounds are needed because the reset command follows the end command and has to
        // be moved from the inbox before it can run. The count is fixed instead of waiting for
        // STATE_INIT, since a busy cinematics layer leaves the player in STATE_RELEASE after the
        // loop.
        for (int i = 0; i < 4; ++i) {
            battle_->moveImmediateCommands();
            battle_->runTimedCommands();
        }
    }
    CinemaServices cinema_;
};

TEST_F(BattleCinemaPlayerTest, APrefetchedCinemaStartsWithoutANewRequest) {
    ASSERT_TRUE(player().requestPrefetch(4));
    EXPECT_EQ(player().state(), Player::STATE_PREFETCH_WAIT);
    // Without a special battle cinema kind 4 plays "ev_bjaa_015".
    EXPECT_EQ(std::string(player().prefetchedId().c_str()), "ev_bjaa_015");
    player().update(33);
    EXPECT_EQ(player().state(), Player::STATE_PREFETCH);
    EXPECT_EQ(std::string(player().prefetchedId().c_str()), "ev_bjaa_015");
    // Asking again for the kind that is already prefetched is accepted and changes nothing, so the
    // play request below still finds it.
    EXPECT_TRUE(player().requestPrefetch(4));  // repeated
    EXPECT_TRUE(player().isPrefetched(4));
    EXPECT_TRUE(player().requestPlay(4));
    EXPECT_EQ(player().state(), Player::STATE_PREFETCH_TO_START_WAIT);
    // The play request takes the prefetch over, which empties the prefetched id; the start itself
    // waits for the next frame.
    EXPECT_TRUE(player().prefetchedId().isEmpty());
    player().update(33);
    // Exactly one entry proves that the prefetch and the play together started the cinema once.
    EXPECT_EQ(cinema_.started, std::vector<std::string>{"ev_bjaa_015@suc_bt_sumin"});
    EXPECT_EQ(player().state(), Player::STATE_START_WAIT);
    EXPECT_EQ(cinema_.deny, 0);  // kind 4 never holds the main state machine
}

TEST_F(BattleCinemaPlayerTest, ARequestOfAnotherKindDropsThePrefetch) {
    ASSERT_TRUE(player().requestPrefetch(1));
    player().update(33);
    ASSERT_EQ(player().state(), Player::STATE_PREFETCH);
    ASSERT_TRUE(player().requestPlay(2));
    EXPECT_EQ(player().kind(), 2);
    // The prefetched kind 1 does not fit, so the player goes through STATE_LOAD_WAIT like a
    // request without a prefetch, not through STATE_PREFETCH_TO_START_WAIT.
    EXPECT_EQ(player().state(), Player::STATE_LOAD_WAIT);
    player().update(33);
    // Nothing stands before the "@" because kind 2 is started with an empty id; its set name alone
    // tells which cinema is meant.
    EXPECT_EQ(cinema_.started, std::vector<std::string>{"@suc_bt_drvin"});
    EXPECT_FLOAT_EQ(cinema_.lastPlacement.row[3].z, 4.0f);  // the stage matrix
}

TEST_F(BattleCinemaPlayerTest, BusyRequestsAreRefusedAndTheDenyCounterReturnsAfterAPlay) {
    ASSERT_TRUE(player().requestPlay(1));
    // The counter rises with the accepted request, before a frame has run, so the main state
    // machine is already held while the cinema loads.
    EXPECT_EQ(cinema_.deny, 1);
    player().update(33);
    player().onCameraActivate();
    EXPECT_TRUE(battle_->flag(6));  // the event phase started
    reports();
    EXPECT_FALSE(player().requestPlay(2));
    EXPECT_FALSE(player().requestPrefetch(3));
    // The report says that the cinema request was cancelled and gives the refused kind in
    // brackets, here the 2 of the play request.
    EXPECT_NE(reports().find("[battle]シネマのリクエストをキャンセルしました(2)"), std::string::npos);
    EXPECT_EQ(cinema_.deny, 1);  // refused requests raise nothing
    player().onCameraDeactivate(0);
    EXPECT_TRUE(battle_->flag(7));  // and ended
    // While the cinematics layer still works on the released cinema the reset waits.
    cinema_.busy = true;
    runEnd();
    EXPECT_EQ(player().state(), Player::STATE_RELEASE);
    cinema_.busy = false;
    // Running the timed commands is enough now: the reset is still waiting in the timed queue from
    // the busy rounds and needs no second end.
    battle_->runTimedCommands();
    EXPECT_EQ(player().state(), Player::STATE_INIT);
    EXPECT_EQ(cinema_.deny, 0);
    // One entry, although the reset was tried over several rounds: the retries do not release the
    // handle again.
    EXPECT_EQ(cinema_.released, std::vector<std::int32_t>{1});
    // A kind outside 1..5 is refused like a busy request.
    EXPECT_FALSE(player().requestPlay(6));
    EXPECT_FALSE(player().requestPlay(0));
    EXPECT_EQ(cinema_.deny, 0);
}

TEST_F(BattleCinemaPlayerTest, SkippingAPlayingCinema) {
    ASSERT_TRUE(player().requestPlay(1));
    EXPECT_FALSE(player().skip(false));  // not playing yet
    player().update(33);
    player().onCameraActivate();
    ASSERT_TRUE(player().skip(false));
    EXPECT_EQ(player().state(), Player::STATE_SKIP_WAIT);
    // With the snapshot held back, the skip has to stop in STATE_SKIP_CAPTURE, where further
    // frames change nothing until the picture is ready.
    cinema_.ready = false;
    player().update(33);
    EXPECT_EQ(player().state(), Player::STATE_SKIP_CAPTURE);
    player().update(33);
    EXPECT_EQ(player().state(), Player::STATE_SKIP_CAPTURE);
    cinema_.ready = true;
    player().update(33);
    EXPECT_EQ(player().state(), Player::STATE_SKIP);
    // The cinematics layer is told to skip only after the snapshot is there, and just once; sound
    // bus group 3 has been stopped by then as well.
    EXPECT_EQ(cinema_.skips, 1);
    EXPECT_EQ(cinema_.buses, std::vector<std::int32_t>{3});
    // A skipped cinema ends the same way as one played out: the deactivation leads from STATE_SKIP
    // to STATE_END, and the end commands do the rest.
    player().onCameraDeactivate(0);
    EXPECT_EQ(player().state(), Player::STATE_END);
    EXPECT_TRUE(battle_->flag(58));  // the cinema end request
    runEnd();
    EXPECT_EQ(player().state(), Player::STATE_INIT);
    EXPECT_EQ(cinema_.deny, 0);
    // Kind 3 is skipped only when any kind is asked for.
    ASSERT_TRUE(player().requestPlay(3));
    player().update(33);
    player().onCameraActivate();
    // The refusal leaves the cinema playing, which is why the same call with true can still
    // succeed on the next line.
    EXPECT_FALSE(player().skip(false));
    EXPECT_TRUE(player().skip(true));
    battle_->setFlag(55, true);  // no snapshot: straight to the skip
    player().update(33);
    EXPECT_EQ(player().state(), Player::STATE_SKIP);
}

TEST_F(BattleCinemaPlayerTest, CoverModesFadeAndFilterAroundTheCut) {
    // Mode 2 comes from nowhere in the request path but a prefetched kind 4 may take mode 3: the
    // special cinema asking for the filter.
    cinema_.special = "ev_spc";
    cinema_.specialFilter = true;
    ASSERT_TRUE(player().requestPlay(4));
    // The cover mode is settled by the request itself, from the filter answer of the special
    // cinema, before a frame has run.
    EXPECT_EQ(player().coverMode(), 3);
    player().update(33);
    player().onCameraActivate();
    // The filter goes on over 1000 ms and comes off over 100 ms, in that order, by the time the
    // camera is active.
    EXPECT_EQ(cinema_.cover, (std::vector<std::string>{"filter1000", "unfilter100"}));
    EXPECT_TRUE(battle_->uiManager->sawEvent(3));
    EXPECT_EQ(cinema_.started, std::vector<std::string>{"ev_spc@suc_bt_sumin"});  // the main id
    // Prefetched, the special cinema starts with its start id and is played without a new request.
    runEnd();
    // The deactivation follows an end that came while the cinema was playing. After a second end
    // the player must be back in STATE_INIT, as a busy player would refuse the prefetch below.
    player().onCameraDeactivate(0);
    runEnd();
    ASSERT_EQ(player().state(), Player::STATE_INIT);
    ASSERT_TRUE(player().requestPrefetch(4));
    player().update(33);
    ASSERT_TRUE(player().requestPlay(4));
    EXPECT_EQ(player().state(), Player::STATE_PREFETCH_TO_START_WAIT);
    player().update(33);
    // The list still holds the first play, so only its last entry is compared. The direct play
    // used the main id "ev_spc", the prefetched one uses "ev_spc_st".
    EXPECT_EQ(cinema_.started.back(), "ev_spc_st@suc_bt_sumin");
}

TEST_F(BattleCinemaPlayerTest, CameraDeactivationWaitsForTheCinemaAndEndIsPostponedUntilThen) {
    ASSERT_TRUE(player().requestPlay(1));
    player().update(33);
    player().onCameraActivate();
    reports();
    // Both reports say that what looked like the last cut is an IO delay; the second adds a number
    // to tell the cases apart. The record state picks the text, and in either case the
    // deactivation is put off.
    const std::pair<std::int32_t, const char*> delays[] = {
        {0, "[battle] 最終カットとみせかけてＩＯ遅延"}, {1, "[battle] 最終カットとみせかけてＩＯ遅延その２"}};
    for (const auto& [record, text] : delays) {
        cinema_.record = record;
        player().onCameraDeactivate(0);
        EXPECT_NE(reports().find(text), std::string::npos) << record;
        EXPECT_EQ(player().state(), Player::STATE_PLAY);
    }
    cinema_.record = 2;
    // The record state would now let the deactivation through, so it is the accepted mark alone
    // that holds it back and brings the third text.
    player().setDeactivateAccepted(true);
    player().onCameraDeactivate(0);
    EXPECT_NE(reports().find("[battle] 最終カットとみせかけてＩＯ遅延その３"), std::string::npos);
    player().setDeactivateAccepted(false);
    // Record state and mark are both clear here, so only the argument 1 can be what keeps the
    // player in STATE_PLAY.
    player().onCameraDeactivate(1);  // a nonzero flag does nothing
    EXPECT_EQ(player().state(), Player::STATE_PLAY);
    // The end before the deactivation is postponed; command 58's retry forces it.
    EXPECT_FALSE(player().end(false));
    // The first text says that the end is put off until later, the one expected after the retry
    // that the battle cinema was ended by force. The forced way must lower the deny counter too.
    EXPECT_NE(reports().find("あとまわし"), std::string::npos);
    runEnd();
    EXPECT_EQ(player().state(), Player::STATE_INIT);
    EXPECT_NE(reports().find("バトルシネマ強制終了"), std::string::npos);
    EXPECT_EQ(cinema_.deny, 0);
}

TEST_F(BattleCinemaPlayerTest, APrefetchNeverPlayedIsReleasedWithoutTouchingTheDenyCounter) {
    ASSERT_TRUE(player().requestPrefetch(1));
    player().update(33);
    // A cinema that was never played has no camera to wait for, so the end is accepted at once
    // without force.
    ASSERT_TRUE(player().end(false));
    EXPECT_EQ(player().state(), Player::STATE_RELEASE);
    EXPECT_TRUE(player().resetIfReleased());
    // Only a play request raises the counter. If this release lowered it all the same, it would
    // stand at -1.
    EXPECT_EQ(cinema_.deny, 0);
    EXPECT_EQ(player().state(), Player::STATE_INIT);
}

TEST_F(BattleCinemaPlayerTest, AFullPlayPrintsEveryState) {
    ASSERT_TRUE(player().requestPlay(1));
    playThrough();
    const std::string text = reports();
    std::size_t at = 0;
    for (const char* name : {"STATE_LOAD_WAIT", "STATE_START_WAIT", "STATE_PLAY", "STATE_END", "STATE_RELEASE",
                             "STATE_INIT"}) {
        // Each search starts where the last name was found, so the names must appear in this
        // order, though other states may stand between them. The line break keeps a name from
        // matching the beginning of a longer one.
        at = text.find(std::string("BtCinema ") + name + "\n", at);
        ASSERT_NE(at, std::string::npos) << name;
    }
    EXPECT_EQ(cinema_.deny, 0);
}

}  // namespace
TEST_F(BattleCinemaPlayerTest, AScriptRequestClearsTheEventFlagsWhenAcceptedAndFreesItsTexts) {
    battle_->setFlag(6, true);
    battle_->setFlag(7, true);
    BattleMain::ScriptCinemaRequest request;
    request.kind = 5;
    setScriptText(request.values[0], "cut_a");
    request.values[1] = BattleScriptValue::ofInt(3);
    ASSERT_TRUE(battle_->passScriptValues(request));
    EXPECT_FALSE(battle_->flag(6));
    EXPECT_FALSE(battle_->flag(7));
    // All values are cleared, the integer as well as the text, so the request holds nothing more
    // to free once it has been passed on.
    for (const BattleScriptValue& v : request.values) {
        EXPECT_EQ(v.kind, 0);
        EXPECT_EQ(v.payload.raw, 0u);
    }
    // A busy player refuses the next one and the flags stay as they are.
    battle_->setFlag(6, true);
    // No frame has run since the first request, so the player is still occupied by it and must
    // turn this one down.
    BattleMain::ScriptCinemaRequest busy;
    busy.kind = 4;
    setScriptText(busy.values[1], "cut_b");
    EXPECT_FALSE(battle_->passScriptValues(busy));
    EXPECT_TRUE(battle_->flag(6));
    EXPECT_EQ(busy.values[1].kind, 0) << "freed all the same";
}

TEST_F(BattleCinemaPlayerTest, TheDriveModeStepRequestsItsCinema) {
    battle_->setStep(18, true);
    // One run of step 18 both moves on to step 19 and places the request, so the player is taken
    // before the next step runs.
    battle_->runStep(true, 16);
    EXPECT_EQ(battle_->currentStep(), 19);
    EXPECT_FALSE(player().canRequest()) << "the drive-mode cinema was asked for";
}

TEST_F(BattleCinemaPlayerTest, TheSkillCinemaCommandNeedsItsCameraControl) {
    // Posts command 68 with the skill name as operand 0 and an integer as operand 1, then runs the
    // timed queue at once so the effect can be checked on the next line.
    const auto post68 = [&](const char* skill, std::int32_t value) {
        BattleCommandOperands ops;
        ops.op[0] = BattleCommandValue::name(FixedName::fromText(skill));
        ops.op[1] = BattleCommandValue::integer(value);
        battle_->postTimedCommand(68, 0, ops, false);
        battle_->runTimedCommands();
    };
    post68("sk_one", 2);
    EXPECT_TRUE(player().canRequest()) << "no control, no request";
    battle_->skillCinemaControl = std::make_unique<BattleCameraSkillCinemaControl>();
    // Set beforehand so that the check at the end shows the command clearing it, along with
    // copying name and value into the control.
    battle_->setFlag(7, true);
    post68("sk_one", 2);
    EXPECT_EQ(battle_->skillCinemaControl->skillName, FixedName::fromText("sk_one"));
    EXPECT_EQ(battle_->skillCinemaControl->skillValue, 2);
    EXPECT_FALSE(player().canRequest());
    EXPECT_FALSE(battle_->flag(7));
}

}  // namespace vireo::battle::test
