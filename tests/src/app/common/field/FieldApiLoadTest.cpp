// Loading, entry and party placement through the field API over a live field root, with the
// application, the database and the GUI as recording doubles and sheets written by the pack
// tool's sheet writer.
#include <app/common/field/FieldApiLoad.h>
#include <app/common/field/FieldApiPlayer.h>
#include <app/common/field/FieldGlobalParams.h>
#include <app/common/field/FieldTelepoManager.h>
#include <app/common/field/PlayerController.h>
#include <app/common/field/PlayerFieldServices.h>
#include <app/common/field/PlayerObjectController.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "FieldApiFixture.h"
#include "../scene/DemoSheets.h"

namespace vireo::field::test {
namespace {

// Calls the field API's free functions and then checks what they left in the field root, the scene
// data sheet's words, the party holder, the player and the recording host. The host double works
// both ways: a test sets its sheets, party and thread state as input, and the API's outward calls
// come back as strings in host_.calls, in order. Looped cases share one root and host, so a pass
// first clears or presets what the last one wrote. The class itself adds the destination table
// that load requests search. Global parameters and pointers to local doubles are put back by the
// test that set them.
class FieldApiLoadTest : public FieldApiTest {
protected:
    void SetUp() override {
        FieldApiTest::SetUp();
        destinations_ = makeSheet("t_succession", nullptr, {{"suc_field_ucoff"}, {"suc_town"}, {"suc_cave"}});
        // Slot 22 is where a load request looks its destination up. The death test below replaces
        // this same slot with a table that lacks suc_field_ucoff.
        host_.sheets[22] = destinations_;
    }
    ds::Datasheet* destinations_ = nullptr;
};

// The field root's reset reads the field global parameters again from the resident sheet
// while a scene data sheet is loaded, and only then.
TEST_F(FieldApiLoadTest, TheRootsResetReadsTheFieldGlobalsWhileASceneDataSheetIsLoaded) {
    scene::test::addDemoSheet("r_field_global");
    host_.sheets[74] = ds::DatasheetManager::instance()->findNoLock(FixedName::fromText("r_field_global"));
    ASSERT_NE(nullptr, host_.sheets[74]);
    // Clearing first makes parameter 65 start at 0, so the 0 after the first root reset shows that
    // nothing was read, and the 12 after the second can only come from the sheet.
    resetFieldGlobalParams();
    scene::setCurrentDataSheet(nullptr);
    root_->resetField();
    EXPECT_EQ(0, fieldGlobalParamInt(65)) << "no scene data sheet: unchanged";
    scene::setCurrentDataSheet(sheet_.get());
    root_->resetField();
    EXPECT_EQ(12, fieldGlobalParamInt(65));
    // The parameters are global and not part of the fixture, so the 12 read above would otherwise
    // still be there for a later test.
    resetFieldGlobalParams();
}

// The return value reports the step down to zero, not the state of being at zero. 3000 - 5000
// would be -2000, is stored as 0 and returns true, while 0 - 5000 also stays at 0 but returns
// false because the timer was there already.
TEST_F(FieldApiLoadTest, CountdownClampsAtZeroAndTellsWhenItGotThere) {
    struct Case {
        std::int32_t start, add, expected;
        bool reachedZero;
    } const cases[] = {
        {3000, -5000, 0, true},     {0, -5000, 0, false},  {3000, -3000, 0, true},
        {3000, -1000, 2000, false}, {100, 50, 150, false}, {0, 0, 0, false},
    };
    for (const Case& c : cases) {
        api::SetCountdownTimer(c.start);
        EXPECT_EQ(c.reachedZero, api::AddCountdownTimer(c.add)) << c.start << " " << c.add;
        EXPECT_EQ(c.expected, api::GetCountdownTimer()) << c.start << " " << c.add;
    }
    // Setting clamps in the same way as adding, so the stored countdown does not go below 0 by
    // either route.
    api::SetCountdownTimer(-1);
    EXPECT_EQ(0, api::GetCountdownTimer());
    // The frame's part runs the script method once, when it reaches 0 from above.
    api::SetCountdownTimer(40);
    // 40 - 33 leaves 7, the second update takes 7 to 0 and calls the script method, and the third
    // finds 0 and must stay silent. One recorded call after three updates proves this.
    root_->updateCountdown(33);
    root_->updateCountdown(33);
    root_->updateCountdown(33);
    EXPECT_EQ(std::vector<std::string>{"script _sys_7seg_tmzc"}, host_.calls);
}

TEST_F(FieldApiLoadTest, SceneFlagsTakeTheBitModulo32AndFieldWordsAreSetClearedAndReset) {
    // 33 modulo 32 is bit 1, hence 0x2. Below, -1 wraps to bit 31, and clearing 65 hits bit 1
    // again, which leaves only 0x80000000. An index out of range is therefore wrapped, not
    // rejected.
    api::SetSceneFlag(33);
    EXPECT_EQ(0x2u, sheet_->mapStateWord);
    api::SetSceneFlag(-1);  // 31
    EXPECT_EQ(0x80000002u, sheet_->mapStateWord);
    api::ClearSceneFlag(65);
    EXPECT_EQ(0x80000000u, sheet_->mapStateWord);

    using Setter = void (*)(std::uint32_t);
    using Resetter = void (*)();
    // Each row holds the three functions of one shared word, and the row's position is the word's
    // index in sharedState->words, so the order A, B, C matters.
    struct Word {
        Setter set, clear;
        Resetter reset;
    } const words[] = {
        {api::SetFieldFlagsA, api::ClearFieldFlagsA, api::ResetFieldFlagsA},
        {api::SetFieldFlagsB, api::ClearFieldFlagsB, api::ResetFieldFlagsB},
        {api::SetFieldFlagsC, api::ClearFieldFlagsC, api::ResetFieldFlagsC},
    };
    for (int i = 0; i < 3; ++i) {
        // 0xF0 without the bits of 0x30 is 0xC0, so clearing removes only the bits passed in and
        // keeps the others of the same word.
        words[i].set(0xF0u);
        words[i].clear(0x30u);
        EXPECT_EQ(0xC0u, sheet_->sharedState->words[i]) << i;
        // Only words after i are compared with 0, because the words before it already hold 0xC0
        // from earlier passes. A setter that wrote into a neighbour's word would show up here.
        for (int j = 0; j < 3; ++j)
            if (j > i) {
                EXPECT_EQ(0u, sheet_->sharedState->words[j]) << i << j;
            }
    }
    // Resetting B alone must leave A at 0xC0: a reset empties its own word and not the whole
    // shared state.
    api::ResetFieldFlagsB();
    EXPECT_EQ(0xC0u, sheet_->sharedState->words[0]);
    EXPECT_EQ(0u, sheet_->sharedState->words[1]);
}

// A scripted request names its destination, marker and event itself and is stored with kind 0. A
// destination that the table lacks is replaced by suc_field_ucoff, together with that row's index.
TEST_F(FieldApiLoadTest, ScriptedLoadRequestPausesMarksPendingAndStoresTheRequest) {
    struct Case {
        const char* destination;
        const char* expected;
        std::int32_t row;
    } const cases[] = {
        // The sheet keeps its rows in name order.
        {"suc_town", "suc_town", 2},
        {"suc_cave", "suc_cave", 0},
        {"suc_nowhere", "suc_field_ucoff", 1},  // a destination missing from the table
    };
    // 9 differs from the 3 passed in the loop, so the index read back afterwards must have been
    // written by the request.
    root_->partyHolder().setMarkerIndex(9);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination);
        host_.calls.clear();
        // Both flags start opposite to what the request should leave: load pending goes from off
        // to on, use default from on to off. Without this, the second and third cases would pass
        // on what the first one left.
        root_->setLoadPending(false);
        root_->setFlag(FieldInterface::kFlagUseDefault, true);
        // The 3 becomes the party holder's marker index, the 5 is kept only as a true keep flag,
        // and the 77 reaches the host as the load argument.
        api::RequestFieldLoad(name(c.destination), name("pm_start"), 3, 5, name("ev_after"), 77);
        const std::vector<std::string> expected = {"deny+", "pause 1 256", "script sys_zone_init"};
        EXPECT_EQ(expected, host_.calls);
        EXPECT_EQ(77, host_.loadArgument);
        EXPECT_TRUE(root_->getFlag(FieldInterface::kFlagLoadPending));
        EXPECT_FALSE(root_->getFlag(FieldInterface::kFlagUseDefault));
        // The request is copied out before the checks. It holds the destination as resolved, so
        // for suc_nowhere the name and the row both belong to the replacement.
        const FieldInterface::LoadRequest r = root_->loadRequest();
        EXPECT_STREQ(c.expected, r.destination.c_str());
        EXPECT_EQ(c.row, r.destinationRow);
        EXPECT_STREQ("pm_start", r.marker.c_str());
        EXPECT_EQ(2, r.markerValue);
        EXPECT_EQ(0, r.kind);
        EXPECT_STREQ("ev_after", r.event.c_str());
        EXPECT_TRUE(r.keep);
        EXPECT_EQ(3, root_->partyHolder().markerIndex());
    }
    // A negative marker index leaves the party holder's; without the script method nothing
    // is called; a zero keep flag is stored as such.
    host_.scripts.clear();
    host_.calls.clear();
    // -1 leaves the 3 from the loop in the party holder, so a caller can request a load without
    // choosing a marker index.
    api::RequestFieldLoad(name("suc_town"), name("pm"), -1, 0, FixedName{}, 0);
    EXPECT_EQ(3, root_->partyHolder().markerIndex());
    EXPECT_EQ((std::vector<std::string>{"deny+", "pause 1 256"}), host_.calls);
    EXPECT_FALSE(root_->loadRequest().keep);
}

// Unlike the scripted request, this one has no arguments: the marker comes from the root's saved
// marker and the destination is suc_field_ucoff. It also refreshes the NPCs between the pause and
// the script method, is stored with kind 1, and sets the party holder's marker index to -1.
TEST_F(FieldApiLoadTest, DefaultLoadRequestTakesTheSavedMarkerAndTheStoredEvent) {
    root_->setSavedMarker(name("pm_saved"), 4);
    root_->partyHolder().setMarkerIndex(6);
    struct Case {
        const char* stored;
        const char* event;
    } const cases[] = {{"", "_sys_loadev"}, {"ev_stored", "ev_stored"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        host_.calls.clear();
        host_.storedEvent = name(c.stored);
        api::RequestDefaultFieldLoad();
        const std::vector<std::string> expected = {"deny+", "pause 1 256", "refresh npcs",
                                                   "script sys_zone_init"};
        EXPECT_EQ(expected, host_.calls);
        const FieldInterface::LoadRequest r = root_->loadRequest();
        EXPECT_STREQ("suc_field_ucoff", r.destination.c_str());
        EXPECT_EQ(1, r.destinationRow);
        EXPECT_STREQ("pm_saved", r.marker.c_str());
        EXPECT_EQ(4, r.markerValue);
        EXPECT_EQ(1, r.kind);
        EXPECT_STREQ(c.event, r.event.c_str());
        EXPECT_FALSE(r.keep);
        EXPECT_TRUE(root_->getFlag(FieldInterface::kFlagUseDefault));
        EXPECT_TRUE(root_->getFlag(FieldInterface::kFlagLoadPending));
        EXPECT_EQ(-1, root_->partyHolder().markerIndex());
    }
}

TEST_F(FieldApiLoadTest, ALoadOffTheMainThreadWaitsForThePendingZoneTransition) {
    host_.mainThread = false;
    // Both values are atomic because the worker thread changes them inside the host callbacks
    // while the test thread reads and resets them.
    std::atomic<int> waits{0};
    std::atomic<bool> pending{true};
    host_.transitionPending = [&] { return pending.load(); };
    // The wait ends from inside: the third step clears the pending transition, so a request that
    // polls before each step takes exactly three steps. The short sleep keeps the loop from
    // spinning.
    host_.waitStep = [&] {
        if (++waits == 3) pending = false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    // launch::async forces a real second thread. A deferred call would not start by itself, and
    // wait_for would report it as deferred instead of ready.
    auto done = std::async(std::launch::async, [] {
        api::RequestFieldLoad(name("suc_town"), FixedName{}, -1, 0, FixedName{}, 0);
    });
    // The worker writes host_.calls, so the list is read only once the future is ready. The ten
    // seconds are just an upper limit for the wait.
    ASSERT_EQ(std::future_status::ready, done.wait_for(std::chrono::seconds(10)));
    EXPECT_EQ(3, waits.load());
    EXPECT_EQ((std::vector<std::string>{"deny+", "pause 1 256", "script sys_zone_init"}), host_.calls);

    // Main state 11 while waiting: only the deny counter rises, no pause.
    host_.calls.clear();
    // waits already stands at 3, so the next step makes it 4 and the callback no longer clears
    // pending. The second request must therefore finish while the transition is still pending,
    // which it does under main state 11.
    pending = true;
    host_.mainState = 11;
    auto second = std::async(std::launch::async, [] { api::RequestDefaultFieldLoad(); });
    ASSERT_EQ(std::future_status::ready, second.wait_for(std::chrono::seconds(10)));
    EXPECT_EQ((std::vector<std::string>{"deny+", "refresh npcs", "script sys_zone_init"}), host_.calls);

    // The main thread never waits, pending or not.
    host_.mainThread = true;
    host_.mainState = 0;
    waits = 0;
    host_.calls.clear();
    api::RequestFieldLoad(name("suc_town"), FixedName{}, -1, 0, FixedName{}, 0);
    EXPECT_EQ(0, waits.load());
    EXPECT_EQ((std::vector<std::string>{"deny+", "pause 1 256", "script sys_zone_init"}), host_.calls);
}

TEST_F(FieldApiLoadTest, WithoutAFieldRootALoadRequestDoesNotPause) {
    // The fixture's pointer is cleared along with the root, since it would otherwise point at a
    // destroyed object.
    FieldInterface::destroy();
    root_ = nullptr;
    api::RequestFieldLoad(name("suc_town"), FixedName{}, -1, 0, FixedName{}, 5);
    api::RequestDefaultFieldLoad();
    EXPECT_TRUE(host_.calls.empty());  // no pause nobody would undo
    // The scripted request was given 5 as its argument, so 0 here shows that a request without a
    // root stops before it hands anything to the host.
    EXPECT_EQ(0, host_.loadArgument);
}

using FieldApiLoadDeathTest = FieldApiLoadTest;

TEST_F(FieldApiLoadDeathTest, ATableWithoutTheDefaultDestinationStopsTheProgram) {
    host_.sheets[22] = makeSheet("t_broken", nullptr, {{"suc_town"}});
    // A destination found in the table needs no default row, so this request goes through even
    // with the reduced table. Only the failed lookup below needs suc_field_ucoff.
    api::RequestFieldLoad(name("suc_town"), FixedName{}, -1, 0, FixedName{}, 0);
    EXPECT_STREQ("suc_town", root_->loadRequest().destination.c_str());
    // The statement runs in a child process, so its end leaves the root and the stored request of
    // this process untouched.
    EXPECT_DEATH(api::RequestFieldLoad(name("suc_gone"), FixedName{}, -1, 0, FixedName{}, 0), "");
}

// The snapshot holds the party as it was, and showing compares it with the host's present party
// regardless of order. Direction 0 passes both lists to the window, a positive one only those who
// joined, a negative one only those who left. In the case "left only, up" the window opens with
// two empty lists, so any change opens it, even one the direction then filters out.
TEST_F(FieldApiLoadTest, PartyChangeNoticeShowsWhoJoinedAndLeftAndAlwaysEmptiesTheLists) {
    PartyChangeNotice& notice = root_->messageManager().partyChangeNotice();
    struct Case {
        const char* label;
        std::vector<std::uint64_t> before, now;
        std::int32_t direction;
        bool shown;
        std::vector<std::uint64_t> joined, left;
    } const cases[] = {
        {"no snapshot", {}, {5}, 0, false, {}, {}},
        {"no change", {5, 6}, {6, 5}, 0, false, {}, {}},
        // Members are the low word: another high word is the same member.
        {"same ids", {0x100000005ull}, {0x200000005ull}, 0, false, {}, {}},
        {"joined", {5}, {5, 7}, 0, true, {7}, {}},
        {"both", {5, 6}, {5, 7, 8}, 0, true, {7, 8}, {6}},
        {"direction up", {5, 6}, {5, 7}, 1, true, {7}, {}},
        {"direction down", {5, 6}, {5, 7}, -1, true, {}, {6}},
        {"left only, up", {5, 6}, {5}, 1, true, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        host_.windows = 0;
        host_.shownList.clear();
        host_.previousList.clear();
        host_.party.clear();
        for (std::uint64_t v : c.before) host_.party.emplace_back(v, 0);
        // Without a snapshot the lists are empty, and the first case shows that this counts as
        // nothing to compare: member 5 is not reported as having joined.
        if (!c.before.empty()) api::SnapshotPartyForNotice();
        host_.party.clear();
        for (std::uint64_t v : c.now) host_.party.emplace_back(v, 0);
        api::ShowPartyChangeNotice(c.direction);
        EXPECT_EQ(c.shown ? 1 : 0, host_.windows);
        if (c.shown) {
            EXPECT_EQ(6000, host_.shownMs);
            EXPECT_EQ(c.joined, host_.shownList);
            EXPECT_EQ(c.left, host_.previousList);
        }
        // Checked for cases without a window too, because a list left over would serve as the
        // snapshot for the next notice.
        EXPECT_EQ(0, notice.lists[0].count);
        EXPECT_EQ(0, notice.lists[1].count);
    }
    host_.party.clear();
    // The snapshot takes at most seven members into both lists.
    for (std::uint64_t v = 1; v <= 9; ++v) host_.party.emplace_back(v, std::uint32_t(v * 16));
    api::SnapshotPartyForNotice();
    for (const PartyChangeNotice::MemberList& list : notice.lists) {
        EXPECT_EQ(7, list.count);
        EXPECT_EQ(7u, list.values[6]);
        EXPECT_EQ(112u, list.flags[6]);
    }
    api::ClearPartyChangeNotice();
    EXPECT_EQ(0, notice.lists[0].count + notice.lists[1].count);
    EXPECT_EQ(7, api::ClosePartyChangeWindow());
}

TEST_F(FieldApiLoadTest, JoinedNamesFillFourSlotsAndCommitIntoTheSavedCopy) {
    PartyChangeNotice& notice = root_->messageManager().partyChangeNotice();
    notice.savedMask = 0x20;
    for (const char* n : {"a", "b", "c", "d", "e"}) notice.addJoinedName(name(n));
    // Slot n sets bit n + 2, so four names give 0x4 + 0x8 + 0x10 + 0x20 = 0x3C. A fifth bit would
    // show if the dropped name had still been counted.
    EXPECT_EQ(0x3Cu, notice.mask);
    EXPECT_STREQ("d", notice.joined[3].c_str());  // the fifth name is dropped
    // Committing moves the names: the saved copy gets mask and names, and the working side is
    // emptied, so the next joins start again at the first slot.
    api::CommitPartyChangeNotice();
    EXPECT_EQ(0x3Cu, notice.savedMask);
    EXPECT_STREQ("a", notice.savedNames[0].c_str());
    EXPECT_STREQ("d", notice.savedNames[3].c_str());
    EXPECT_EQ(0u, notice.mask);
    for (const FixedName& n : notice.joined) EXPECT_TRUE(n.isEmpty());
}

// A change reaches the database only if the character has a row in the sheet and its membership
// really changes. Notice and hold need more: the row's second name must equal the host's party
// record, here h_lead, which ch_lena's row has and ch_orin's has not.
TEST_F(FieldApiLoadTest, MembershipChangesGoToTheDatabaseAndTheLeadersJoinsToTheNotice) {
    host_.sheets[36] = makeSheet("t_notice", nullptr, {{"ch_lena", "h_lead"}, {"ch_orin", "h_other"}});
    host_.partyRecord = name("h_lead");
    PartyChangeNotice& notice = root_->messageManager().partyChangeNotice();
    struct Case {
        const char* chara;
        std::int32_t before, join;
        bool databaseCalled, noticed, held;
    } const cases[] = {
        {"ch_none", 0, 1, false, false, false},  // no row in the sheet
        {"ch_lena", 1, 1, false, false, false},  // already a member
        {"ch_lena", 0, 1, true, true, true},     // the leader's row joins
        {"ch_lena", 1, 0, true, false, true},    // the leader's row leaves: held, no notice
        {"ch_orin", 0, 1, true, false, false},   // another row's first name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.chara) + " " + std::to_string(c.join));
        host_.calls.clear();
        // Mask and hold time are preset because they survive from case to case. -1 marks a hold
        // that was not set and is what the last check expects for those cases.
        notice.mask = 0;
        player_->setHoldTime(-1);
        host_.members[c.chara] = c.before;
        api::SetPartyMembership(name(c.chara), c.join);
        EXPECT_EQ(c.databaseCalled, !host_.calls.empty());
        EXPECT_EQ(c.noticed ? 0x4u : 0u, notice.mask);
        if (c.noticed) {
            EXPECT_STREQ(c.chara, notice.joined[0].c_str());
        }
        // The hold is an end time and not a duration: the scene's scaled clock plus 800. It
        // applies to joining and leaving alike, while the notice, bit 0x4 for the first slot, is
        // only for joining.
        EXPECT_EQ(c.held ? std::int32_t(scene_->totalMsScaled()) + 800 : -1, player_->holdTime());
    }
}

// A teleport puts the leader where the point says through the leader's warp (the camera reset
// behind her, the player's object controller handed the matrix under the warp bit), keeps the
// place, and counts the controller's notification; the result word starts at none and a reset
// brings every value back.
TEST_F(FieldApiLoadTest, ATeleportPlacesTheLeaderAtThePointAndTellsTheController) {
    host_.partyRecord = name("h_wd_NA0000_a");
    host_.partyLeader = name("h_lead");
    const auto start = translation(1, 2, 3);
    api::CreatePlayerAndParty(&start, 1, 5);
    ASSERT_NE(-1, player_->playerObjectId());
    FieldTelepoManager& telepo = FieldTelepoManager::instance();
    // The manager is a shared instance, so it is reset before its counters and result are
    // compared.
    telepo.reset();
    EXPECT_EQ(FieldTelepoManager::kNoResult, telepo.result());
    const float point[4] = {4.0f, 0.5f, -9.0f, 1.0f};
    Varn::Kiva::Engine::Math::Matrix44 facing;
    // Taken before the teleport, because the rotation rows are later compared with the warp matrix
    // to show that only the position changed.
    api::GetPlayerMatrix(&facing);
    EXPECT_FALSE(root_->getStateBit(FieldInterface::kStateWarp));
    telepo.teleportPlayer(point);
    EXPECT_EQ(4.0f, root_->startMatrix().row[3].x);
    EXPECT_EQ(-9.0f, root_->startMatrix().row[3].z);
    EXPECT_TRUE(root_->getFlag(FieldInterface::kFlagCameraReset));
    // The object controller's next update takes the warp: the point, facing as she did.
    EXPECT_TRUE(root_->getStateBit(FieldInterface::kStateWarp));
    // The sixteen floats lie row by row: row r begins at index 4 * r, so the position is at 12 to
    // 14 and 15 is its w.
    float warp[16] = {};
    playerObjectHost().warpMatrix(warp);
    EXPECT_EQ(4.0f, warp[12]);
    EXPECT_EQ(0.5f, warp[13]);
    EXPECT_EQ(-9.0f, warp[14]);
    EXPECT_EQ(1.0f, warp[15]);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(facing.row[r].x, warp[4 * r]) << r;
        EXPECT_EQ(facing.row[r].z, warp[4 * r + 2]) << r;
    }
    EXPECT_EQ(1, telepo.teleportCount());
    EXPECT_EQ(-9.0f, telepo.lastPosition()[2]);
    // Two notifications count as two: they are not merged, although nothing changes between them.
    telepo.setStateFlags(FieldTelepoManager::kPointChosenFlag, true);
    telepo.notifyController();
    telepo.notifyController();
    EXPECT_EQ(2, telepo.notificationCount());
    EXPECT_EQ(0x1000u, telepo.stateFlags());
    // A value other than the initial one is stored so that the reset has something to undo.
    telepo.setResult(7);
    telepo.reset();
    EXPECT_EQ(FieldTelepoManager::kNoResult, telepo.result());
    EXPECT_EQ(0, telepo.notificationCount());
}

TEST_F(FieldApiLoadTest, PlacementsStoreTheStartMatrixAndPlaceTheParty) {
    // The player is the party's leading member; the party record's name is a map-history key.
    host_.partyRecord = name("h_wd_NA0000_a");
    host_.partyLeader = name("h_lead");
    const auto first = translation(1, 2, 3), second = translation(4, 5, 6);
    const Varn::Kiva::Engine::Math::Matrix44 pair[2] = {first, second};
    // Two matrices for three places: placement 0 and the start matrix take the first, placement 1
    // the second, and placement 2 falls back to the first. The 5 becomes the party holder's marker
    // index.
    api::CreatePlayerAndParty(pair, 2, 5);
    const std::int32_t id = player_->playerObjectId();
    ASSERT_NE(-1, id);
    EXPECT_STREQ("h_lead", objects_->getObject(id)->name.c_str());
    EXPECT_EQ(3.0f, root_->startMatrix().row[3].z);
    EXPECT_FALSE(root_->getFlag(FieldInterface::kFlagStartMatrix));
    EXPECT_EQ(5, root_->partyHolder().markerIndex());
    EXPECT_EQ(6.0f, root_->partyHolder().placement(1).row[3].z);
    EXPECT_EQ(3.0f, root_->partyHolder().placement(2).row[3].z);  // missing ones are the first
    // A second creation releases the first player object.
    api::CreatePlayerAndParty(pair, 1, 5);
    EXPECT_EQ(1, objects_->objectCount());
    // Kept for the end of the test, where ReleasePlayer must return this same id.
    const std::int32_t again = player_->playerObjectId();

    // A camera reset sends the running camera through its reset, back behind the heroine.
    const std::int32_t hero = startCamera(first);
    camera_->update(cameraFrame(hero));
    ASSERT_EQ(STATE_FREE, camera_->state());
    api::PlacePartyAt(1, &second, 1);
    EXPECT_TRUE(root_->getFlag(FieldInterface::kFlagStartMatrix));
    EXPECT_EQ(STATE_ANY_TO_FREE, camera_->state());
    // The blend has to finish first. Only from STATE_FREE can the next call show that a placement
    // without a reset leaves the camera alone.
    ASSERT_TRUE(finishesBlend(hero));
    api::PlacePartyAt(0, &second, 1);  // no reset: the camera stays as it is
    EXPECT_EQ(STATE_FREE, camera_->state());

    // An unresolved marker keeps the given matrix; a resolved one gives its three matrices.
    api::PlacePlayerAtMatrix(first, 0, 2);
    EXPECT_EQ(3.0f, root_->startMatrix().row[3].z);
    EXPECT_FALSE(root_->getFlag(FieldInterface::kFlagCameraReset));
    EXPECT_EQ(STATE_FREE, camera_->state());
    host_.markerKnown = true;
    // Depths 10, 11 and 12 make the three marker matrices distinguishable: the first becomes the
    // start matrix and the third lands in placement 2.
    for (int i = 0; i < 3; ++i) host_.marker[i] = translation(0, 0, 10.0f + i);
    api::PlacePlayerAtMatrix(first, 1, 2);
    EXPECT_EQ(10.0f, root_->startMatrix().row[3].z);
    EXPECT_EQ(12.0f, root_->partyHolder().placement(2).row[3].z);
    EXPECT_TRUE(root_->getFlag(FieldInterface::kFlagCameraReset));
    EXPECT_EQ(STATE_ANY_TO_FREE, camera_->state());
    // The marker would still resolve here, so it is the index -1 alone that selects the given
    // matrix.
    api::PlacePlayerAtMatrix(first, 0, -1);  // no marker index: the matrix
    EXPECT_EQ(3.0f, root_->startMatrix().row[3].z);

    EXPECT_EQ(again, api::ReleasePlayer());
    EXPECT_EQ(-1, player_->playerObjectId());
    EXPECT_EQ(0, objects_->objectCount());
}

// The leader's spawn: her field object's database character makes the scene object, which
// stands at the start matrix and carries her per-frame control in the group whose passes run
// its update and late update. No character or no scene object leaves her without one.
TEST_F(FieldApiLoadTest, TheLeadersSceneObjectStandsAtTheStartAndCarriesHerControl) {
    // Static because the hook lambdas below capture nothing and can still use local statics. They
    // keep their values between passes, which is why each pass resets them first.
    static std::int32_t sMade = -1;
    static std::vector<std::string> sCharas;
    for (const bool makesObject : {true, false}) {
        SCOPED_TRACE(makesObject ? "the character makes a scene object" : "no scene object");
        sMade = -1;
        sCharas.clear();
        // The present hooks are copied and only three are replaced, so the rest keep working as
        // the fixture set them up.
        api::FieldHostHooks hooks = api::fieldHostHooks();
        hooks.createDatabaseChara = [](const FixedName& name, const FixedName& spec) {
            sCharas.push_back(std::string(name.c_str()) + "/" + spec.c_str());
            return std::int32_t(sCharas.size());
        };
        hooks.releaseDatabaseChara = [](std::int32_t) {};
        hooks.createCharaSceneObject = makesObject ? [](std::int32_t, std::uint32_t) {
            sMade = scene::api::CreateObject(scene::kSceneObjectNull);
            return sMade;
        } : [](std::int32_t, std::uint32_t) { return -1; };
        api::setFieldHostHooks(hooks);
        host_.partyLeader = name("c001");
        const auto start = translation(1, 2, 3);
        api::CreatePlayerAndParty(&start, 1, -1);
        ASSERT_NE(-1, player_->playerObjectId());
        EXPECT_EQ(std::vector<std::string>{"c001/c001"}, sCharas);
        // Holds in both passes: without a scene object sMade stays -1, and the player's handle
        // must be -1 as well.
        EXPECT_EQ(sMade, player_->playerHandle());
        scene::SceneObjectControlBase* control = scene_->findControlSlot(player_->objectControlId());
        ASSERT_NE(nullptr, control);
        if (makesObject) {
            ASSERT_NE(-1, sMade);
            Varn::Kiva::Engine::Math::Matrix44 at;
            scene::api::GetObjectMatrix(sMade, &at);
            EXPECT_EQ(1.0f, at.row[3].x);
            EXPECT_EQ(3.0f, at.row[3].z);
            EXPECT_EQ(sMade, control->objectHandle);
            EXPECT_EQ(1u << 2, control->groupMask);
            // Her object gets a move control for the stick's walks once the commands run.
            scene_->runMainCommandLists();
            scene::SceneObject* object = scene_->findObject(sMade);
            ASSERT_NE(nullptr, object);
            EXPECT_TRUE(object->moveControlFlag());
            EXPECT_NE(-1, object->moveControlHandle());
        } else {
            // The control slot exists even without a scene object, but it has no handle and its
            // group mask is 0 instead of bit 2, so it belongs to no group.
            EXPECT_EQ(-1, control->objectHandle);
            EXPECT_EQ(0u, control->groupMask);
        }
        api::ReleasePlayer();
        EXPECT_EQ(-1, player_->playerObjectId());
    }
}

TEST_F(FieldApiLoadTest, APlacementOfNoMembersPlacesNothing) {
    host_.partyLeader = name("h_lead");
    const auto m = translation(1, 2, 3);
    for (std::int32_t count : {0, -3}) {
        api::CreatePlayerAndParty(&m, count, 0);
        api::PlacePartyAt(1, &m, count);
    }
    // A null matrix pointer is refused even though the count of 2 is valid.
    api::PlacePartyAt(1, nullptr, 2);
    EXPECT_EQ(-1, player_->playerObjectId());
    EXPECT_EQ(0, objects_->objectCount());
    EXPECT_FALSE(root_->getFlag(FieldInterface::kFlagStartMatrix));
    EXPECT_EQ(0.0f, root_->startMatrix().row[3].z);
    // Five calls were made, two for each count and one with null, yet the message is printed only
    // once.
    EXPECT_EQ(1u, scene::test::countOf(printed(), "places nothing"));
}

TEST_F(FieldApiLoadTest, SuspendAndResumeWriteTheRootObjectsAndCameraBits) {
    // Both values start opposite to what suspending writes, so each bit is seen to change: the
    // objects' shown flag and the camera's bit go off with the suspend and come back with the
    // resume.
    root_->setObjectsShown(true);
    camera_->setSuspended(true);
    api::SuspendFieldObjects(0);
    EXPECT_FALSE(root_->getFlag(FieldInterface::kFlagObjectsShown));
    EXPECT_EQ(FieldObjectManager::kStateSuspended, objects_->stateWord & FieldObjectManager::kStateSuspended);
    EXPECT_FALSE(camera_->flags() & FieldCameraController::kSuspended);
    api::ResumeFieldObjects(0);
    EXPECT_TRUE(root_->getFlag(FieldInterface::kFlagObjectsShown));
    EXPECT_EQ(0u, objects_->stateWord & FieldObjectManager::kStateSuspended);
    EXPECT_TRUE(camera_->flags() & FieldCameraController::kSuspended);
    EXPECT_FALSE(api::IsFieldSuspended());
    root_->setFlag(FieldInterface::kFlagSuspended, true);
    EXPECT_TRUE(api::IsFieldSuspended());

    // Blocking also forgets the last touched object: 12 becomes -1, in addition to the blocked bit
    // being set.
    objects_->lastTouched = 12;
    api::BlockTouchEvents();
    EXPECT_EQ(-1, objects_->lastTouched);
    EXPECT_NE(0u, objects_->stateWord & FieldObjectManager::kStateTouchBlocked);
    api::UnblockTouchEvents();
    EXPECT_EQ(0u, objects_->stateWord & FieldObjectManager::kStateTouchBlocked);
    api::SetObjectUpdateFlag(1);
    EXPECT_NE(0u, objects_->stateWord & FieldObjectManager::kStateUpdate);
    api::SetObjectUpdateFlag(0);
    EXPECT_EQ(0u, objects_->stateWord & FieldObjectManager::kStateUpdate);
    objects_->stateWord |= FieldObjectManager::kStateFlag5;
    api::ClearObjectManagerFlag5();
    EXPECT_EQ(0u, objects_->stateWord & FieldObjectManager::kStateFlag5);

    // Ready needs both conditions at once: state 0x2 and no pending cinema request. The second and
    // third rows each break one of them.
    struct Ready {
        std::uint8_t state;
        std::int32_t pending;
        bool expected;
    } const ready[] = {{0x2, 0, true}, {0x2, 1, false}, {0x1, 0, false}};
    for (const Ready& r : ready) {
        objects_->readyState = r.state;
        objects_->pendingCinemaRequests = r.pending;
        EXPECT_EQ(r.expected, api::IsObjectUpdateReady());
    }
}

TEST_F(FieldApiLoadTest, RestorePartyObjectsSetsItsBitsAndTheNoOpIsQueued) {
    api::RestorePartyObjects();
    EXPECT_TRUE(root_->getFlag(FieldInterface::kFlagStartMatrix));
    EXPECT_TRUE(root_->getFlag(FieldInterface::kFlagPartyRestored));
    api::QueueFieldNoOp();
    // The queued no-op is run while the root still exists. After the destroy, queueing returns 0
    // because there is no root to queue on.
    FieldInterface::rootQueue()->run();
    FieldInterface::destroy();
    EXPECT_EQ(0u, api::QueueFieldNoOp());
    root_ = nullptr;
}

// A rebind takes the player's scene handle afresh from its field object.
TEST_F(FieldApiLoadTest, RebindTakesThePlayersSceneHandleAfresh) {
    // Stands in for the service that finds a field object's scene object. It answers 0x20009,
    // unlike any handle the player is given below, so a fetched handle cannot be mistaken for a
    // kept one.
    struct Rebound : PlayerFieldServices {
        std::vector<std::string> calls;
        std::int32_t fetchSceneObject(std::int32_t fieldObject) override {
            calls.push_back("fetch " + std::to_string(fieldObject));
            return 0x20009;
        }
    } services;
    setPlayerFieldServices(&services);
    PlayerController* player = PlayerController::getInstance();
    ASSERT_NE(nullptr, player);
    // The 12 is the field object passed to the fetch, and 0x10003 is the scene handle in slot 0
    // that the rebind replaces.
    player->setPlayer(12, 0x10003, 0x10004, 0x10005);
    api::RebindPlayerObjects();
    EXPECT_EQ(std::vector<std::string>{"fetch 12"}, services.calls);
    EXPECT_EQ(0x20009, player->heldHandle(0));
    // Without a player object the handle is left as it is.
    services.calls.clear();
    player->setPlayer(-1, 0x10003, -1, -1);
    api::RebindPlayerObjects();
    EXPECT_EQ(0x10003, player->heldHandle(0));
    EXPECT_TRUE(services.calls.empty());
    // The services object is a local of this test, so the global pointer must be cleared before it
    // goes out of scope.
    setPlayerFieldServices(nullptr);
}

// The party hook answers through the party AI's hook while one is set, else 0.
TEST_F(FieldApiLoadTest, ThePartyHookForwardsToThePartyAiWhenItHasOne) {
    struct Hook : PartyCharaHolder::IAiHook {
        std::int32_t seen = -1;
        std::int32_t call(std::int32_t sceneObject) override {
            seen = sceneObject;
            return 7;
        }
    } hook;
    EXPECT_EQ(0, api::CallPartyHook(0x10002));
    FieldInterface::getInstance()->partyHolder().setAiHook(&hook);
    EXPECT_EQ(7, api::CallPartyHook(0x10002));
    EXPECT_EQ(0x10002, hook.seen);
    // The holder keeps a pointer to a local object, so it is removed here. The call after it shows
    // that the answer returns to 0 once the hook is gone.
    FieldInterface::getInstance()->partyHolder().setAiHook(nullptr);
    EXPECT_EQ(0, api::CallPartyHook(0x10002));
}

}  // namespace
}  // namespace vireo::field::test
