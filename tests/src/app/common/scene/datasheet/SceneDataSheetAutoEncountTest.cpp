// Automatic encounters on a manual frame loop: creation with the battle-scene choice, the
// switches and timers of the wait, the pop search, the battle state's distance and time
// limits, retreat and removal, over doubles of the field, the path search, the character
// sets and the database. Commands are carried out by a target that finishes each request.
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/layout/VireoLayoutInstanceObject.h>
#include <util/lib_gf/ProgramRandom.h>

#include <map>
#include <memory>
#include <set>

#include "../EncountFixtures.h"
#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

// Ticks in one second: a timer of 600000 reads as 2 seconds in getPopSeconds. Frame steps of 1000
// are therefore 1/300 of a second.
constexpr std::int32_t kSecond = 300000;

// Carries out the ring's commands; activations and deactivations finish at once.
class FinishingTarget : public ISheetCommandTarget {
public:
    void createFromSpec(const FixedName& id, const FixedName&) override { log.push_back(std::string("create ") + id.c_str()); }
    void remove(const FixedName& name) override { log.push_back(std::string("remove ") + name.c_str()); }
    void activateChara(const FixedName& name, const std::uint8_t*, const FixedName&, std::int32_t,
                       std::int32_t requestId) override {
        log.push_back(std::string("activate ") + name.c_str());
        // Releasing the id is what tells the sheet that the request is done. Doing it inside the
        // command lets the activation wait end on the following frames without a real character
        // being loaded. With finish cleared the request would stay open.
        if (finish) Scene::getInstance()->releaseTaskId(std::uint32_t(requestId));
    }
    void deactivateChara(const FixedName& name, bool, std::int32_t requestId) override {
        log.push_back(std::string("deactivate ") + name.c_str());
        Scene::getInstance()->releaseTaskId(std::uint32_t(requestId));
    }
    void activateAlpha(const FixedName&, std::int32_t) override {}
    void refreshMessages(std::int32_t) override {}
    bool canRefreshMessages() override { return false; }
    std::int32_t clearMessageFlag() override { return 0; }
    std::int32_t missionNpcCount() override { return 0; }
    std::int32_t mobNpcCount() override { return 0; }
    std::int32_t objectNpcCount() override { return 0; }
    bool getNpcSpawnRecord(std::uint32_t, std::uint8_t*) override { return false; }
    std::vector<std::string> log;
    bool finish = true;
};

// The field, the player, the path search and the effects.
class EncountField : public ISceneEncountField, public ISceneActivationServices {
public:
    // ISceneEncountField
    bool isCharaSetResident(const FixedName& set) override { return resident.count(set.c_str()) != 0; }
    void requestCharaSet(const FixedName& set) override { requested.push_back(set.c_str()); }
    bool areCharaSetRequestsLoaded() override { return setsLoaded; }
    void releaseCharaSetRequests() override { ++releases; }
    // The player counts as ready for an encounter by this one bit, so clearing eligible is enough
    // to hold back a pop.
    std::uint32_t playerStateFlags() override { return eligible ? SceneDataSheet::kPlayerEncountBit : 0u; }
    void playerPosition(float out[3]) override { std::copy(player, player + 3, out); }
    bool isInDeathZone() override { return false; }
    float deathZoneDepth(const float*) override { return 0.0f; }
    bool currentDeathZone(float*, float*) override { return false; }
    bool isMessageWindowOpen() override { return messageWindow; }
    void requestPoint(const FixedName& entry, const float centre[3], float distance, std::uint32_t) override {
        // The distance is logged in tenths and cut to a whole number, so 12.5 would appear as 125.
        // A space ends the entry name, which lets a test match the name by its prefix.
        searches.push_back(std::string(entry.c_str()) + " " + std::to_string(int(distance * 10)));
        (void)centre;
    }
    std::int32_t pollPoint(const FixedName&, float out[3]) override {
        // -1 makes the search fail and 1 reports a point. Every entry is given the same point,
        // popAt.
        if (!findPoints) return -1;
        out[0] = popAt[0], out[1] = popAt[1], out[2] = popAt[2];
        return 1;
    }
    void releasePathSearchEntry(const FixedName& entry) override { released.push_back(entry.c_str()); }
    void resetEncounterValues() override { ++resets; }
    void postPopCommand(const FixedName&, std::int32_t) override {}
    void destroyEffect(std::int32_t handle) override { destroyed.push_back(handle); }
    void depopCharacter(const FixedName& entry) override { depopped.push_back(entry.c_str()); }
    // ISceneActivationServices
    bool isCharaSetLoaded(const FixedName&) override { return true; }
    bool getPlayerMatrix(float out[16]) override {
        // The position comes from the same array as playerPosition, so both interfaces agree on
        // where the player stands.
        const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, player[0], player[1], player[2], 1};
        std::copy(m, m + 16, out);
        return true;
    }
    float fieldFloat(std::int32_t) override { return 0.0f; }
    bool isFieldObjectActivated(const FixedName&) override { return true; }
    FixedName fieldAiName(const FixedName&) override { return FixedName{}; }
    bool isKnownCharacter(const FixedName&) override { return true; }
    void setActorMode(const FixedName&, std::int32_t, bool) override {}
    bool getCharacterPlacement(const FixedName&, float position[3], float* size) override {
        // All members stand at the same place, which means that moving enemyAt moves the whole
        // group away from the player at once.
        std::copy(enemyAt, enemyAt + 3, position);
        *size = 0.0f;
        return true;
    }
    void clearFieldObjectActiveBit(const FixedName&) override {}
    void finishEffect(std::int32_t) override {}
    std::int32_t characterSceneObject(const FixedName&) override { return -1; }

    std::set<std::string> resident;
    std::vector<std::string> requested, searches, released, depopped;
    std::vector<std::int32_t> destroyed;
    // The defaults let an encounter run through from request to battle. A test changes just the
    // one answer whose effect it wants to see.
    bool setsLoaded = true, eligible = true, messageWindow = false, findPoints = true;
    float player[3] = {0, 0, 0};
    float popAt[3] = {3, 0, 4};
    float enemyAt[3] = {3, 0, 4};
    int releases = 0, resets = 0;
};

// Drives the sheet frame by frame without a game loop. Requests go through request(), time passes
// only in onFrameUpdate, and the state number of the head record shows how far the encounter has
// come.
class SceneDataSheetAutoEncountTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        ds::DatasheetManager::createInstance();
        putSheet("r_vireo", readDemoText("r_vireo"));
        for (std::int32_t i = 0; i < SceneDataSheet::kTableCount; ++i)
            putSheet(SceneDataSheet::tableName(i), readDemoText(SceneDataSheet::tableName(i)));
        // tab_auto leads to battle scene 500 with three enemies of two kinds. tab_dead leads only
        // to scene 501, whose single enemy has state 3 and is treated as extinct, so nothing can
        // be chosen from it.
        TableRow table{"tab_auto", {500}, {1}, "", ""};
        table.slotFlags = 1;
        TableRow extinct{"tab_dead", {501}, {1}, "", ""};
        putSheet("r_btstab", tableText({table, extinct}));
        db_.scenes[500] = {"m_wolf", "m_wolf", "m_bat"};
        db_.scenes[501] = {"m_dodo"};
        db_.states["m_dodo"] = 3;
        setSceneEncountDatabase(&db_);
        setSceneEncountField(&field_);
        setSceneActivationServices(&field_);
        setSheetCommandTarget(&target_);
        sheet_ = std::make_unique<SceneDataSheet>();
        sheet_->setMapLoaded(1, 0);
        // A fixed wait of 5 seconds: the draw below a range of 1 is 0.
        sheet_->popBase = 5.0f;
        sheet_->popRandom = 1.0f;
        Gf::randomSeed(11);
        printed();
    }
    // The sheet is destroyed first, while the field, the target and the database are still in
    // place. The globals are cleared next, because they point at members of this fixture.
    void TearDown() override {
        sheet_.reset();
        setSheetCommandTarget(nullptr);
        setSceneActivationServices(nullptr);
        setSceneEncountField(nullptr);
        setSceneEncountDatabase(nullptr);
        ds::DatasheetManager::destroyInstance();
        SceneTest::TearDown();
    }
    // Returns the record found under the name afterwards: null when the request was refused, and
    // the already existing record when the name was in use. The area key 9 becomes the group id of
    // the record.
    AutoActivateInfo* request(const char* name, const char* table = "tab_auto") {
        sheet_->forcedTableName = FixedName::fromText(table);
        AutoActivateRequest r;
        r.areaKey = 9;
        sheet_->requestAutoActivate(FixedName::fromText(name), r);
        return sheet_->findAutoActivation(FixedName::fromText(name));
    }
    // Frames of dt ticks until the head record reaches state (at most limit frames).
    bool runTo(std::int32_t state, std::int32_t dt = 1000, int limit = 100000) {
        for (int i = 0; i < limit; ++i) {
            // Checked before each frame, so no time passes if the state is already reached. A
            // state that is entered and left within one frame is never seen here. The default
            // limit covers about 333 seconds, well beyond the 5 second wait.
            if (sheet_->autoFirst != nullptr && sheet_->autoFirst->state == state) return true;
            sheet_->onFrameUpdate(dt);
        }
        return sheet_->autoFirst != nullptr && sheet_->autoFirst->state == state;
    }
    DatabaseDouble db_;
    EncountField field_;
    FinishingTarget target_;
    std::unique_ptr<SceneDataSheet> sheet_;
};

TEST_F(SceneDataSheetAutoEncountTest, CreationChoosesTheSceneAndFillsTheRecord) {
    AutoActivateInfo* r = request("aa_one");
    ASSERT_NE(nullptr, r);
    // Scene 500 is the only one in tab_auto, so the choice does not depend on the random draw.
    EXPECT_EQ(500, r->folderId);
    EXPECT_EQ(3, r->memberCount);
    EXPECT_EQ(600, r->countValue);
    EXPECT_EQ(9, r->groupId);
    EXPECT_EQ(1, r->state);
    EXPECT_EQ(1, r->slotFlag);
    EXPECT_EQ(name("tab_auto"), r->linkName);
    EXPECT_STREQ("loadRes", SceneDataSheet::autoActivateStateName(r->state));
    EXPECT_STREQ("unloadResourceWait", SceneDataSheet::autoActivateStateName(20));
    // A second request of the same name is reported and creates nothing.
    ::vireo::testing::clearScreenMessages();
    request("aa_one");
    EXPECT_EQ(1u, count(screenText(), "すでにアクティベートされている名前を指定しました<aa_one>"));
    EXPECT_EQ(1, sheet_->autoCount);
    // An all-extinct table: reported with the extinction message, nothing created.
    ::vireo::testing::clearScreenMessages();
    EXPECT_EQ(nullptr, request("aa_dead", "tab_dead"));
    EXPECT_EQ(1u, count(screenText(), "絶滅により、指定されたバトルシーンテーブルで選ばれたバトルシーンがありません<tab_dead>"));
    // No enemies: reported.
    db_.scenes[500].clear();
    EXPECT_EQ(nullptr, request("aa_none"));
    EXPECT_EQ(1u, count(screenText(), "アクティベートする数が０です <aa_none>"));
    EXPECT_EQ(1, sheet_->autoCount);
}

TEST_F(SceneDataSheetAutoEncountTest, TheSetsAreRequestedOnceAndEnableSwitchOneFreezesTheTimer) {
    // Scene 500 names m_wolf twice and m_bat once. The resident bat is not requested and the wolf
    // is requested once, followed by m399, which makes two requests.
    field_.resident = {"m_bat"};
    AutoActivateInfo* r = request("aa_one");
    ASSERT_TRUE(runTo(3));
    EXPECT_EQ((std::vector<std::string>{"m_wolf", "m_399"}).size(), field_.requested.size());
    EXPECT_EQ("m_wolf", field_.requested[0]);
    EXPECT_EQ("m399", field_.requested[1]);
    // The base of 5 seconds plus a draw of 0.
    EXPECT_EQ(5, r->wait);
    sheet_->enableSwitch1 = 0;
    const std::int64_t stored = r->timer;
    // Fifty seconds pass with the switch off, ten times the wait, and neither the timer nor the
    // state moves. Time spent this way is not made up for later: the next frame adds just its own
    // 1000 ticks.
    for (int i = 0; i < 50; ++i) sheet_->onFrameUpdate(kSecond);
    EXPECT_EQ(stored, r->timer);
    EXPECT_EQ(3, r->state);
    sheet_->enableSwitch1 = 1;
    sheet_->onFrameUpdate(1000);
    EXPECT_EQ(stored + 1000, r->timer);
    // Five seconds after the stored value it pops.
    ASSERT_TRUE(runTo(4, kSecond / 10, 60));
}

TEST_F(SceneDataSheetAutoEncountTest, TheForceSwitchPopsAtOnceUnlessAMessageWindowIsOpen) {
    request("aa_one");
    ASSERT_TRUE(runTo(3));
    sheet_->forceSwitch = 1;
    field_.messageWindow = true;
    // Ten frames of a single tick cannot use up the wait, so a pop after the window closes can
    // only come from the force switch.
    for (int i = 0; i < 10; ++i) sheet_->onFrameUpdate(1);
    EXPECT_EQ(3, sheet_->autoFirst->state);
    field_.messageWindow = false;
    sheet_->onFrameUpdate(1);
    EXPECT_EQ(4, sheet_->autoFirst->state);
    EXPECT_EQ(0, sheet_->accumulatedTime);
    // Not eligible: no pop even when forced.
    sheet_->removeHeadAutoActivate();
    request("aa_two");
    field_.eligible = false;
    ASSERT_TRUE(runTo(3));
    // A hundred seconds is far beyond the wait of 5. Neither the elapsed time nor the force
    // switch, which is still on, gets past a player who is not eligible.
    for (int i = 0; i < 100; ++i) sheet_->onFrameUpdate(kSecond);
    EXPECT_EQ(3, sheet_->autoFirst->state);
}

TEST_F(SceneDataSheetAutoEncountTest, APopThirtyFiveAwayRaisesTheDistanceAndTheGroupStays) {
    AutoActivateInfo* r = request("aa_one");
    sheet_->forceSwitch = 1;
    // The group stands 35 from the player, which raises the distance at which it disappears to 45.
    // Without that raise a group that popped so far out could vanish at once.
    field_.enemyAt[0] = 35.0f, field_.enemyAt[2] = 0.0f;
    ASSERT_TRUE(runTo(12));
    EXPECT_NE(std::find(target_.log.begin(), target_.log.end(), "create auto_e00"), target_.log.end());
    EXPECT_EQ(1, field_.resets);
    EXPECT_EQ((std::vector<std::int32_t>{500}), db_.recorded);
    EXPECT_EQ(SceneDataSheet::kLongWait, r->wait);
    for (int i = 0; i < 5; ++i) sheet_->onFrameUpdate(1000);
    EXPECT_FLOAT_EQ(45.0f, sheet_->getDisappearDistance());
    EXPECT_EQ(12, r->state);
    // The long wait is no time limit: ten thousand seconds later it is still there.
    for (int i = 0; i < 10; ++i) sheet_->onFrameUpdate(1000 * kSecond);
    EXPECT_EQ(12, r->state);
    // Walking away beyond the distance: the group disappears with its effects and sets.
    r->effectIds[1] = 77;
    // 60 is beyond the raised limit of 45, so the next frame ends the battle by distance.
    field_.enemyAt[0] = 60.0f;
    printed();
    sheet_->onFrameUpdate(1000);
    EXPECT_NE(std::string::npos, printed().find("[AutoEncount] Enemey disappear by distance"));
    EXPECT_EQ(15, r->state);
    // Destroys the one effect that was set and takes away all three members, then starts the fade.
    sheet_->onFrameUpdate(1000);
    EXPECT_EQ((std::vector<std::int32_t>{77}), field_.destroyed);
    EXPECT_EQ(3u, field_.depopped.size());
    EXPECT_EQ(16, r->state);
    sheet_->onFrameUpdate(kSecond);
    EXPECT_EQ(16, r->state);  // two seconds of fading
    sheet_->blockMask = SceneDataSheet::kBlockMaskEncountEnd;
    // This frame and the one before it add up to just over two seconds, which ends the fade.
    sheet_->onFrameUpdate(kSecond + 1);
    EXPECT_EQ(17, sheet_->autoFirst->state);
    // The last states take a few more frames, and then the record is deleted. r must not be read
    // after this loop, which is why the checks go through the sheet.
    for (int i = 0; i < 10 && sheet_->autoFirst != nullptr; ++i) sheet_->onFrameUpdate(1000);
    EXPECT_EQ(nullptr, sheet_->autoFirst);
    // The end of the encounter takes back the block it was ended under, so a later encounter is
    // not held up by it.
    EXPECT_EQ(0u, sheet_->blockMask);
    EXPECT_EQ(1, field_.releases);
    EXPECT_EQ(nullptr, sheet_->findGroup(name("aa_one")));
}

TEST_F(SceneDataSheetAutoEncountTest, ARetreatPopsAgainFromTheMeterWaitWithoutReloadingSets) {
    request("aa_one");
    sheet_->forceSwitch = 1;
    ASSERT_TRUE(runTo(12));
    const std::size_t requested = field_.requested.size();
    // The retreat is started by setting its state directly. The record goes back to state 4 and
    // not to the beginning, which is why no character set is requested again on the way to the
    // second battle.
    sheet_->autoFirst->state = 13;
    ASSERT_TRUE(runTo(4, 1000, 10));
    EXPECT_EQ(1, sheet_->autoFirst->poppedBefore);
    EXPECT_EQ(nullptr, sheet_->findGroup(name("aa_one")));
    ASSERT_TRUE(runTo(12, 1000, 20));
    EXPECT_EQ(requested, field_.requested.size());
    EXPECT_NE(nullptr, sheet_->findGroup(name("aa_one")));
}

TEST_F(SceneDataSheetAutoEncountTest, OnlyTheHeadAdvancesAndAFailedSearchRetries) {
    request("aa_one");
    AutoActivateInfo* second = request("aa_two");
    sheet_->forceSwitch = 1;
    field_.findPoints = false;
    ASSERT_TRUE(runTo(7));
    sheet_->onFrameUpdate(1000);
    // State 6 sends the search and state 7 waits for its answer. A failed search goes back to 6
    // and is sent again, for as long as no point is found.
    EXPECT_EQ(6, sheet_->autoFirst->state);
    sheet_->onFrameUpdate(1000);
    EXPECT_EQ(7, sheet_->autoFirst->state);
    EXPECT_EQ(1, second->state);
    // The searches go out at the slot's pop distance, then around entry 0.
    field_.findPoints = true;
    field_.searches.clear();
    ASSERT_TRUE(runTo(10));
    // The search for entry 0 went out before the list was cleared, so the two left are those for
    // entries 1 and 2.
    ASSERT_EQ(2u, field_.searches.size());
    EXPECT_EQ(0u, field_.searches[0].rfind("auto_e01 ", 0));
    EXPECT_FLOAT_EQ(3.0f, sheet_->autoFirst->entries[2].popPosition[0]);
    sheet_->removeHeadAutoActivate();
    // Removing the head releases the path search entries of its three members and moves the second
    // record up. It has stayed in state 1 all this time and starts on the next frame.
    EXPECT_EQ(second, sheet_->autoFirst);
    EXPECT_EQ((std::vector<std::string>{"auto_e00", "auto_e01", "auto_e02"}), field_.released);
    sheet_->onFrameUpdate(1000);
    EXPECT_EQ(2, second->state);
}

TEST_F(SceneDataSheetAutoEncountTest, OneEntrySkipsTheNearSearch) {
    db_.scenes[500] = {"m_solo"};
    request("aa_one");
    sheet_->forceSwitch = 1;
    ASSERT_TRUE(runTo(8));
    field_.searches.clear();
    // Two frames lead from state 8 to state 10. With a single enemy there is no one to place
    // around entry 0, so no search is sent.
    sheet_->onFrameUpdate(1000);
    sheet_->onFrameUpdate(1000);
    EXPECT_EQ(10, sheet_->autoFirst->state);
    EXPECT_TRUE(field_.searches.empty());
}

TEST_F(SceneDataSheetAutoEncountTest, FortyEnemiesActivateThirtyTwoAndDestroyCleanly) {
    db_.scenes[500] = std::vector<std::string>(40, "m_many");
    printed();
    AutoActivateInfo* r = request("aa_many");
    ASSERT_NE(nullptr, r);
    EXPECT_NE(std::string::npos, printed().find("[SceneDataSheet] enemyEntryOver MAX=32 <aa_many>"));
    // The record keeps the first 32 of the 40 enemies. The excess is reported when the request is
    // made, and everything later, from creation to removal, works with 32.
    EXPECT_EQ(32, r->memberCount);
    sheet_->forceSwitch = 1;
    target_.log.clear();
    ASSERT_TRUE(runTo(12));
    EXPECT_EQ(32, std::count_if(target_.log.begin(), target_.log.end(),
                                [](const std::string& l) { return l.rfind("create ", 0) == 0; }));
    // Asks the running battle to end. The record is deleted within the following frames, so r is
    // not used again.
    r->deactivateValue = 1;
    for (int i = 0; i < 20 && sheet_->autoFirst != nullptr; ++i) sheet_->onFrameUpdate(kSecond);
    EXPECT_EQ(nullptr, sheet_->autoFirst);
    EXPECT_EQ(32u, field_.depopped.size());
}

TEST_F(SceneDataSheetAutoEncountTest, TheScenePauseHoldsAndTheBlockMaskEndsTheWait) {
    AutoActivateInfo* r = request("aa_one");
    ASSERT_TRUE(runTo(3));
    scene_->setFlagBits(0x20, true);
    const std::int64_t timer = r->timer;
    // A whole second passes while the scene flag is set, and the timer does not take it in.
    sheet_->onFrameUpdate(kSecond);
    EXPECT_EQ(timer, r->timer);
    scene_->setFlagBits(0x20, false);
    sheet_->blockMask = 1;
    sheet_->onFrameUpdate(1000);
    EXPECT_EQ(1, r->deactivateRequested);
    // A block during the wait leads straight to state 17. The fading states 15 and 16 are for a
    // group that has already appeared.
    EXPECT_EQ(17, r->state);
}

// The limit is computed in 64 bits: a huge factor clamps to the longest wait a tick count
// holds (no pop), and a wait used up by earlier areas goes negative and pops at once.
TEST_F(SceneDataSheetAutoEncountTest, TheLimitClampsAndAWaitUsedUpPopsAtOnce) {
    AutoActivateInfo* r = request("aa_one");
    sheet_->encounterRateFactor = 1e30f;
    ASSERT_TRUE(runTo(3));
    for (int i = 0; i < 100; ++i) sheet_->onFrameUpdate(kSecond);
    EXPECT_EQ(3, r->state);
    // The time left has to stay positive. If the huge limit wrapped around to a negative value,
    // the encounter would pop at once.
    EXPECT_GT(r->remaining, 0);
    sheet_->removeHeadAutoActivate();
    sheet_->encounterRateFactor = 1.0f;
    // As if earlier areas had already used up 100 seconds. The wait of the next record becomes 5 -
    // 100 = -95 seconds, so a single tick is enough for it to pop.
    sheet_->accumulatedTime = std::int64_t(100) * kSecond;
    AutoActivateInfo* again = request("aa_two");
    ASSERT_TRUE(runTo(3, 1, 10));
    EXPECT_EQ(5 - 100, again->wait);
    sheet_->onFrameUpdate(1);
    EXPECT_EQ(4, again->state);
}

}  // namespace
}  // namespace vireo::scene::test

namespace vireo::scene::test {
namespace {

TEST_F(SceneDataSheetAutoEncountTest, PopSecondsAreTheTimerOnlyWhileThePlayerMayMeetTheRecord) {
    AutoActivateInfo* r = request("aa_one");
    ASSERT_NE(nullptr, r);
    // getPopSeconds takes no sheet and uses the current one, where it finds the shared mask. The
    // pointer is cleared again at the end of the test, before the sheet is destroyed.
    setCurrentDataSheet(sheet_.get());
    r->timer = 600000;
    r->state = 4;
    field_.eligible = true;
    EXPECT_FLOAT_EQ(2.0f, r->getPopSeconds());
    // 100 seconds is the answer whenever the player cannot meet the record, whatever the timer
    // says. The timer stays at 600000 in all four rows, so 2 seconds means that it was really
    // read.
    const struct {
        bool eligible;
        std::int32_t state;
        std::uint32_t mask;
        float seconds;
    } cases[] = {
        {false, 4, 0, 100.0f},                                   // no bit 25
        {true, 5, 0, 100.0f},                                    // past the pop states
        {true, 4, SceneDataSheet::kPlayerEncountBit, 100.0f},    // a bit the shared mask holds
        {true, 0, 1u, 2.0f},                                     // a mask the player lacks
    };
    for (const auto& c : cases) {
        field_.eligible = c.eligible;
        r->state = c.state;
        sheet_->sharedState->mask = c.mask;
        EXPECT_FLOAT_EQ(c.seconds, r->getPopSeconds()) << c.eligible << " " << c.state << " " << c.mask;
    }
    sheet_->sharedState->mask = 0;
    // Puts the state set by hand back to the one the record had after its creation, before the
    // sheet is taken down.
    r->state = 1;
    setCurrentDataSheet(nullptr);
}

}  // namespace
}  // namespace vireo::scene::test

namespace vireo::scene::test {
namespace {

// The ground under the heroine as the encounter step describes it.
Layout::VireoLayoutInstanceDummySharedFolder territoryGround(std::int32_t key, const char* encounter, float weight) {
    Layout::VireoLayoutInstanceDummySharedFolder d;
    char text[16];
    // The key as hexadecimal text without a prefix: 0x200100 becomes 200100. The tests pass this
    // text as the name of the folder they request.
    std::snprintf(text, sizeof text, "%x", unsigned(key));
    d.descriptorNames[0] = FixedName::fromText(text);
    d.descriptorNames[5] = FixedName::fromText(encounter);
    d.territoryKey = key;
    d.weight = weight;
    return d;
}

// She walks: each step gives the folder the ground she stands on by the step's operation; the
// folder's key, next key, weight, name and which territories are active follow.
TEST_F(SceneDataSheetAutoEncountTest, TheTerritoryFolderFollowsTheGroundSheWalksOn) {
    enum Op { kCreate, kRefresh, kMoveOn, kRunToBattle, kLeave };
    struct Step {
        Op op;
        std::int32_t key;
        float weight;
        std::int32_t headKey, nextKey;
        float headWeight;
        bool activeA, activeB;
        const char* name;  // the head's territory name
    };
    constexpr std::int32_t a = 0x200100, b = 0x200200;
    // The rows build on each other, as they run in order on one sheet. A row expects the state
    // left by the rows before it, so inserting or moving one changes what the later rows must say.
    const Step steps[] = {
        {kCreate, a, 1.0f, a, -1, 1.0f, true, false, "meadow"},
        // Her own ground again: its weight is taken.
        {kRefresh, a, 2.0f, a, -1, 2.0f, true, false, "meadow"},
        // Another territory's ground: remembered as the next key, the folder stays hers.
        {kRefresh, b, 3.0f, a, b, 2.0f, true, false, "meadow"},
        // Back on her own ground: the next key is forgotten.
        {kRefresh, a, 2.0f, a, -1, 2.0f, true, false, "meadow"},
        {kRefresh, b, 1.0f, a, b, 2.0f, true, false, "meadow"},
        // Moved on: the old folder is gone, the new one holds the other territory.
        {kMoveOn, b, 1.5f, b, -1, 1.5f, false, true, "marsh"},
        // Popped and fought: still active; then the group leaves and no territory is active.
        {kRunToBattle, b, 0.0f, b, -1, 1.5f, false, true, "marsh"},
        {kLeave, b, 0.0f, -1, -1, 0.0f, false, false, ""},
    };
    sheet_->forcedTableName = FixedName::fromText("tab_auto");
    AutoActivateRequest request;
    for (const Step& s : steps) {
        // Adds the row's index to the message of any failure below.
        SCOPED_TRACE(int(&s - steps));
        const auto d = territoryGround(s.key, s.key == a ? "meadow" : "marsh", s.weight);
        request.areaKey = s.key;
        switch (s.op) {
        case kCreate: EXPECT_TRUE(sheet_->requestTerritoryFolder(d.descriptorNames[0], request, d)); break;
        case kRefresh: sheet_->refreshTerritoryFolder(d); break;
        case kMoveOn: EXPECT_TRUE(sheet_->moveTerritoryFolderOn(d.descriptorNames[0], request, d)); break;
        // No force switch is set, so the frames pass through the full wait of 5 seconds before the
        // pop.
        case kRunToBattle: ASSERT_TRUE(runTo(12)); break;
        case kLeave:
            // The folder leaves over several frames, so the loop gives it up to 100 seconds and
            // stops as soon as the list is empty.
            sheet_->requestDeactivate(sheet_->autoFirst->folderName, 1, nullptr);
            for (int i = 0; i < 100 && sheet_->autoFirst != nullptr; ++i) sheet_->onFrameUpdate(kSecond);
            break;
        }
        // The empty name gives the head of the list, or null after the group has left; -1 then
        // stands for the missing key.
        const AutoActivateInfo* head = sheet_->findAutoActivation(FixedName{});
        EXPECT_EQ(s.headKey, head != nullptr ? head->groupId : -1);
        if (head != nullptr) {
            EXPECT_EQ(s.nextKey, head->nextKey);
            EXPECT_FLOAT_EQ(s.headWeight, head->weight);
            // Moving on replaces the folder and does not add a second one beside it.
            EXPECT_EQ(1, sheet_->autoCount);
        }
        EXPECT_EQ(s.activeA, sheet_->isTerritoryActive(a));
        EXPECT_EQ(s.activeB, sheet_->isTerritoryActive(b));
        EXPECT_EQ(name(s.name), sheet_->territoryName(s.headKey));
    }
}

// A request the sheet refuses makes no folder and gives it no descriptor.
TEST_F(SceneDataSheetAutoEncountTest, ARefusedTerritoryRequestMakesNoFolder) {
    // A scene without enemies is refused for its count of zero, the same refusal as for aa_none in
    // the creation test.
    db_.scenes[500].clear();
    sheet_->forcedTableName = FixedName::fromText("tab_auto");
    const auto d = territoryGround(0x200100, "meadow", 1.0f);
    AutoActivateRequest request;
    request.areaKey = d.territoryKey;
    EXPECT_FALSE(sheet_->requestTerritoryFolder(d.descriptorNames[0], request, d));
    EXPECT_EQ(nullptr, sheet_->autoFirst);
    // The descriptor was passed in with the request, yet nothing of it may remain: the territory
    // is not active and has no name.
    EXPECT_FALSE(sheet_->isTerritoryActive(d.territoryKey));
    EXPECT_EQ(FixedName{}, sheet_->territoryName(d.territoryKey));
}

}  // namespace
}  // namespace vireo::scene::test
