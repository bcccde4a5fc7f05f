// Activation groups over the demo sheets: activation and deactivation of folders through the
// command ring (carried out on a recording target), the pending names of a map not yet
// loaded, group limits, generated enemies of an automatic activation, the activation
// scripts, actor modes, activate values and the area queries.
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/core/SceneTaskIdServer.h>
#include <app/common/scene/layout/VireoLayoutInstanceObject.h>
#include <util/lib_gf/ProgramRandom.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "KvqWriter.h"
#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {
using Layout::VireoLayoutInstanceObject;
using Layout::VireoLayoutInstanceSharedFolder;

// Returns the whole sheet file as one string. There is no check that the file opened: a missing
// one gives an empty string, so a wrong name first shows in what addDemo makes of the text.
std::string demoText(const std::string& name) {
    std::ifstream in(std::string(DEMO_SHEETS) + "/" + name + ".txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Takes one demo sheet from text to a registered data sheet: the text is parsed, built into bytes,
// matched with the resident schema of the same name and added to the manager. A failed ASSERT
// leaves only this function, so SetUp goes on with the next sheet after the failure is recorded.
void addDemo(const std::string& name) {
    pack::KvqSheet sheet;
    std::string error;
    ASSERT_TRUE(pack::parseKvqText(demoText(name), &sheet, &error)) << name << ": " << error;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(pack::buildKvq(sheet, false, &bytes, &error)) << name << ": " << error;
    const ds::ResidentSchema* schema = ds::findResidentSchema(name.c_str());
    ASSERT_NE(schema, nullptr) << name;
    // The built bytes live in a local vector that dies on return, so the manager is given a heap
    // copy. Nothing here deletes the copy.
    auto* package = new std::uint8_t[bytes.size()];
    std::memcpy(package, bytes.data(), bytes.size());
    ASSERT_EQ(0, ds::DatasheetManager::instance()->addSheet(FixedName::fromText(name.c_str()), FixedName{}, package,
                                                            std::uint32_t(bytes.size()), schema->schema(), false));
}

// The field's side of the ring: one line per command carried out.
class Target : public ISheetCommandTarget {
public:
    void createFromSpec(const FixedName& id, const FixedName& spec) override {
        log.push_back(std::string("create ") + id.c_str() + " " + spec.c_str());
    }
    void remove(const FixedName& name) override { log.push_back(std::string("remove ") + name.c_str()); }
    void activateChara(const FixedName& name, const std::uint8_t* spawn, const FixedName& instance,
                       std::int32_t flags, std::int32_t) override {
        // The flags are written in decimal, which is why expectations use std::to_string(0x6010)
        // and the like. An empty instance name leaves two spaces in a row, as in "activate npc_b
        // 24576".
        log.push_back(std::string("activate ") + name.c_str() + " " + instance.c_str() + " " + std::to_string(flags));
        // Copies 64 bytes, so spawn must point at 16 floats or more. Each activation overwrites
        // the last, and after a run with several members only the final member's record can be
        // checked.
        std::memcpy(lastSpawn, spawn, sizeof lastSpawn);
    }
    void deactivateChara(const FixedName& name, bool effect, std::int32_t) override {
        log.push_back(std::string("deactivate ") + name.c_str() + (effect ? " effect" : ""));
    }
    void activateAlpha(const FixedName& name, std::int32_t value) override {
        log.push_back(std::string("alpha ") + name.c_str() + " " + std::to_string(value));
    }
    void refreshMessages(std::int32_t) override {}
    bool canRefreshMessages() override { return false; }
    std::int32_t clearMessageFlag() override { return 0; }
    std::int32_t missionNpcCount() override { return 0; }
    std::int32_t mobNpcCount() override { return 0; }
    std::int32_t objectNpcCount() override { return 0; }
    bool getNpcSpawnRecord(std::uint32_t, std::uint8_t*) override { return false; }
    std::vector<std::string> log;
    float lastSpawn[16] = {};
};

// Plays the field for the sheet. The public values are the answers a test sets beforehand, while
// modes, hidden and finished collect the calls that came in, in order. None of the lists empties
// itself, so a test that compares twice must clear them or expect the sum.
class FieldDouble : public ISceneActivationServices {
public:
    bool setsLoaded = true;
    // An identity rotation with the translation in elements 12 to 14, so the player stands at x
    // 10, z 0. The heading expected for generated enemies is worked out from these numbers.
    float player[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1};
    float turn = 0.0f;
    std::set<std::string> known, activated;
    std::vector<std::string> modes;
    bool isCharaSetLoaded(const FixedName&) override { return setsLoaded; }
    bool getPlayerMatrix(float out[16]) override {
        std::memcpy(out, player, sizeof player);
        return true;
    }
    // Index 105 alone can be steered. The tests here leave turn at 0, so generated enemies get a
    // facing that can be computed exactly.
    float fieldFloat(std::int32_t index) override { return index == 105 ? turn : 0.0f; }
    bool isFieldObjectActivated(const FixedName& name) override { return activated.count(name.c_str()) != 0; }
    FixedName fieldAiName(const FixedName&) override { return FixedName{}; }
    bool isKnownCharacter(const FixedName& id) override { return known.count(id.c_str()) != 0; }
    void setActorMode(const FixedName& id, std::int32_t mode, bool fade) override {
        modes.push_back(std::string(id.c_str()) + " " + std::to_string(mode) + (fade ? " fade" : ""));
    }
    bool getCharacterPlacement(const FixedName&, float*, float*) override { return false; }
    std::vector<std::string> hidden;
    std::vector<std::int32_t> finished;
    std::map<std::string, std::int32_t> sceneObjects;
    void clearFieldObjectActiveBit(const FixedName& name) override { hidden.emplace_back(name.c_str()); }
    void finishEffect(std::int32_t handle) override { finished.push_back(handle); }
    std::int32_t characterSceneObject(const FixedName& name) override {
        auto it = sceneObjects.find(name.c_str());
        // -1 stands for a name without a scene object; resetFirstFolderMembers is expected to skip
        // such members.
        return it != sceneObjects.end() ? it->second : -1;
    }
};

// The count value of battle scene id is 100 + id; every other answer is a plain default.
class CountingDatabase final : public ISceneEncountDatabase {
public:
    std::int32_t monsterBookState(const FixedName&) override { return 1; }
    bool isNeededByScenario(const FixedName&) override { return false; }
    bool lastOneBattleScene(const FixedName&, std::int32_t*) override { return false; }
    bool isBreakablePart(const FixedName&) override { return false; }
    std::int32_t battleSceneEnemies(std::int32_t, FixedName*, std::int32_t) override { return 0; }
    std::int32_t fillEnemyList(std::int32_t id, AutoActivateEntry* entries, std::int32_t capacity,
                               std::int32_t* count) override {
        // Spoils every entry up to the capacity and reports a full list, so that a refresh which
        // let the database write into the record's own members would be noticed by name and by
        // count.
        for (std::int32_t i = 0; i < capacity; ++i) entries[i].name = FixedName::fromText("overwritten");
        *count = capacity;
        return 100 + id;
    }
    void recordEncounter(std::int32_t) override {}
    std::int32_t workValue(std::int32_t) override { return 0; }
    void setWorkValue(std::int32_t, std::int32_t) override {}
};

// The script caller is a lambda without captures and cannot reach the fixture, so the calls are
// kept at namespace scope as pairs of marker name and script name. The list outlives each test,
// hence the clear in SetUp.
std::vector<std::pair<std::string, std::string>> gScripts;

// Gives each test a new sheet over the demo data with the map marked as loaded. Tests change the
// sheet directly, then read the effects from two sides: run() for the commands that reached the
// target and raised() for the notifications of the scene.
class SceneDataSheetActivationTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        ds::DatasheetManager::createInstance();
        addDemo("r_vireo");
        for (std::int32_t i = 0; i < SceneDataSheet::kTableCount; ++i) addDemo(SceneDataSheet::tableName(i));
        sheet_ = std::make_unique<SceneDataSheet>();
        sheet_->setMapLoaded(1, 0);
        setSheetCommandTarget(&target_);
        setSceneActivationServices(&field_);
        gScripts.clear();
        // Every script answers 0. The 1 that runActivateScript returns in the script test is
        // therefore the sheet's own answer and not the script's.
        setSceneScriptCaller([](const char* c, const char* m) -> std::int32_t {
            gScripts.emplace_back(c, m);
            return 0;
        });
        // Listens on the root object for the four notifications used here: activation raises 3 and
        // 4, deactivation 5 and 6.
        for (std::int32_t event = 3; event <= 6; ++event)
            scene_->rootObject()->addTrigger(events(), event, 0, 1);
        Gf::randomSeed(7);
        printed();
    }
    // The scene globals hold the addresses of target_ and field_, which die with the fixture, so
    // they are cleared first. The sheet goes before the data sheet manager and before the
    // instances and folders it was given, as those members are destroyed only after TearDown.
    void TearDown() override {
        setSceneScriptCaller(nullptr);
        setSceneActivationServices(nullptr);
        setSheetCommandTarget(nullptr);
        sheet_.reset();
        ds::DatasheetManager::destroyInstance();
        SceneTest::TearDown();
    }
    // Creates the recording callback on first use and returns the same handle from then on; -1
    // means not created yet. The ownership flag is set before the callback is added, and the
    // fixture never deletes it. SetUp makes the first call, so events_ is valid in every test
    // body.
    std::int32_t events() {
        if (eventsHandle_ < 0) {
            events_ = new RecordingCallback;
            events_->flags |= SceneCallback::kFlagOwnedByScene;
            eventsHandle_ = scene_->addCallback(events_);
        }
        return eventsHandle_;
    }
    // Carries out the waiting callback requests first, then takes the codes and empties the list.
    // Each call thus returns only what was raised since the previous one, and a test may call it
    // just to drop events it does not care about.
    std::vector<std::int32_t> raised() {
        scene_->processCallbackRequests();
        std::vector<std::int32_t> codes;
        for (const auto& s : events_->seen) codes.push_back(s.second);
        events_->seen.clear();
        return codes;
    }
    // Executes what is queued in the command ring and hands back the lines logged since the last
    // call. Without it an activation stays queued and the target sees nothing; calls that ignore
    // the result are there to empty the ring and the log.
    std::vector<std::string> run() {
        sheet_->commands().runCommands();
        std::vector<std::string> log = target_.log;
        target_.log.clear();
        return log;
    }
    // The fixture owns the instance, and the returned pointer stays valid when the vector grows
    // because the object itself does not move. Without the character flag charaSpec stays unset,
    // and a folder's activation queues no command for such a member, as marker_c shows.
    VireoLayoutInstanceObject* instance(const char* name, bool character = true) {
        instances_.push_back(std::make_unique<VireoLayoutInstanceObject>(name, 5, 1));
        VireoLayoutInstanceObject* i = instances_.back().get();
        if (character) i->charaSpec = FixedName::fromText("spec_npc");
        return i;
    }
    // Registers the folder with the sheet while the fixture keeps ownership. The key ends up as
    // the number of the group that activation creates: key 7 gives groupNo 7. Members are queued
    // in the order given here.
    VireoLayoutInstanceSharedFolder* folder(const char* name, std::int32_t key,
                                            std::vector<VireoLayoutInstanceObject*> members) {
        folders_.push_back(std::make_unique<VireoLayoutInstanceSharedFolder>());
        VireoLayoutInstanceSharedFolder* f = folders_.back().get();
        f->name = FixedName::fromText(name);
        f->key = key;
        f->instances = std::move(members);
        sheet_->registerActivationFolder(f);
        return f;
    }
    // An automatic activation with n enemies; its dummy folder generates them.
    AutoActivateInfo* autoActivation(const char* name, std::int32_t n) {
        // Built by hand and linked into the sheet's list, which skips the battle-scene choice of a
        // real request. The group id 21 is what the tests expect as the group number, and n must
        // not exceed the size of the entry array.
        auto* r = new AutoActivateInfo;
        r->folderName = FixedName::fromText(name);
        r->groupId = 21;
        r->memberCount = n;
        for (std::int32_t i = 0; i < n; ++i) {
            char entry[32];
            std::snprintf(entry, sizeof entry, "auto_en%02d", int(i % 100));
            r->entries[i].name = FixedName::fromText(entry);
            r->entries[i].spec = FixedName::fromText("m_wolf");
            // Enemy i stands at x = i, z = 5, so each spawn record can be told apart by its
            // position.
            r->entries[i].popPosition[0] = float(i);
            r->entries[i].popPosition[2] = 5.0f;
        }
        // The generator folder names the record itself as the request to generate from. If
        // requestName matches no record, activation reports it and queues nothing.
        r->dummyFolder.name = r->folderName;
        r->dummyFolder.generatorName = r->folderName;
        r->dummyFolder.requestName = r->folderName;
        // Appends to the doubly linked list. prev has to be read from autoLast before autoLast
        // moves on, and an empty list takes the record as its first element instead of as a
        // successor.
        r->prev = sheet_->autoLast;
        (sheet_->autoLast != nullptr ? sheet_->autoLast->next : sheet_->autoFirst) = r;
        sheet_->autoLast = r;
        ++sheet_->autoCount;  // the sheet owns it from here
        return r;
    }
    std::unique_ptr<SceneDataSheet> sheet_;
    Target target_;
    FieldDouble field_;
    RecordingCallback* events_ = nullptr;
    std::int32_t eventsHandle_ = -1;
    std::vector<std::unique_ptr<VireoLayoutInstanceObject>> instances_;
    std::vector<std::unique_ptr<VireoLayoutInstanceSharedFolder>> folders_;
};

// One folder taken through first activation, repeated activation and alpha mode. The return value
// tells whether anything was queued: a nonzero id the first time, 0 when the group is already in
// use.
TEST_F(SceneDataSheetActivationTest, AFolderActivatesOnceUnderItsGroupAndAlphaModeQueuesAgain) {
    VireoLayoutInstanceObject* a = instance("npc_a");
    a->linkedName = name("link_a");
    a->activationFlags = 0x10;
    folder("f_area", 7, {a, instance("npc_b"), instance("marker_c", false)});
    const std::int32_t id = sheet_->activate(name("f_area"), 1 | 2 | 4);
    EXPECT_NE(0, id);
    EXPECT_EQ((std::vector<std::int32_t>{3, 4}), raised());
    // The bits 2 and 4 of the call bring 0x6000 to every character; with bit 1 alone the flags are
    // 0, as npc_late shows in the next test. npc_a adds its own 0x10 and arrives as 0x6010, along
    // with its linked name.
    EXPECT_EQ((std::vector<std::string>{"activate npc_a link_a " + std::to_string(0x6010),
                                        "activate npc_b  " + std::to_string(0x6000)}),
              run());
    ActivationGroup* group = sheet_->findGroup(name("f_area"));
    ASSERT_NE(nullptr, group);
    EXPECT_EQ(7, group->groupNo);
    // Two, not three: the marker is a member of the folder but not a character, so it is not
    // counted.
    EXPECT_EQ(2, group->groupValue());
    EXPECT_EQ(1, sheet_->groupCount);
    // Again: nothing queued, only the two notifications.
    EXPECT_EQ(0, sheet_->activate(name("f_area"), 1));
    EXPECT_EQ((std::vector<std::int32_t>{3, 4}), raised());
    EXPECT_TRUE(run().empty());
    // Alpha mode queues the members again, visible unless bit 1, without notifications.
    sheet_->activateAlpha(name("f_area"), 1);  // alpha requests carry no request id
    EXPECT_EQ((std::vector<std::string>{"alpha npc_a 1", "alpha npc_b 1"}), run());
    sheet_->activateAlpha(name("f_area"), 0);
    EXPECT_EQ((std::vector<std::string>{"alpha npc_a 0", "alpha npc_b 0"}), run());
    EXPECT_TRUE(raised().empty());
    // Queuing the members again for alpha must not count them a second time, or the value would
    // have grown to 6.
    EXPECT_EQ(2, group->groupValue());
}

// Before the map is loaded a name is only stored: no group, no notification and a return of 0.
// There is room for 48 names, the same number as there are groups, so a full list of different
// names can be flushed without running out of groups.
TEST_F(SceneDataSheetActivationTest, NamesBeforeTheMapAreKeptFortyEightAndFlushedInOrder) {
    sheet_->clearMapLoaded();
    for (int i = 0; i < 49; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "early%02d", i % 100);
        EXPECT_EQ(0, sheet_->activate(name(text), 1));
    }
    EXPECT_EQ(48, sheet_->pendingCount);
    EXPECT_EQ(0, sheet_->groupCount);
    EXPECT_TRUE(raised().empty());
    sheet_->setMapLoaded(1, 0);
    sheet_->flushPendingActivations();
    EXPECT_EQ(0, sheet_->pendingCount);
    EXPECT_EQ(48, sheet_->groupCount);
    for (int i = 0; i < 48; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "early%02d", i % 100);
        EXPECT_EQ(name(text), sheet_->groups[i].groupName) << i;
    }
    // early48 was the 49th name. It is dropped when the store is full and does not come back with
    // the flush.
    EXPECT_EQ(nullptr, sheet_->findGroup(name("early48")));
    // The 49th group is reported and its members are still queued, counted by no group.
    folder("f_late", 1, {instance("npc_late")});
    ::vireo::testing::clearScreenMessages();
    // The folder's request still gets an id although no group could be made, so a nonzero result
    // does not prove that findGroup will find the name.
    EXPECT_NE(0, sheet_->activate(name("f_late"), 1));
    EXPECT_EQ(1u, count(screenText(), "Activate Areaの生成が溢れました"));
    EXPECT_EQ((std::vector<std::string>{"activate npc_late  0"}), run());
    EXPECT_EQ(48, sheet_->groupCount);
    EXPECT_EQ(nullptr, sheet_->findGroup(name("f_late")));
}

// On success addGroupObject returns the slot index, 0 to 126, and -1 when the group is full. For a
// name without a group it returns the number of groups in use instead, so 0 can mean either the
// first slot or no group at all.
TEST_F(SceneDataSheetActivationTest, GroupsHoldOneHundredTwentySevenObjects) {
    EXPECT_EQ(0, sheet_->addGroupObject(name("nobody"), 5));  // no group: the group count
    sheet_->activate(name("g"), 1);
    for (int i = 0; i < 127; ++i) ASSERT_EQ(i, sheet_->addGroupObject(name("g"), 1000 + i));
    printed();
    EXPECT_EQ(-1, sheet_->addGroupObject(name("g"), 9999));
    EXPECT_NE(std::string::npos, printed().find("OBJ OOSUGI DAYO"));
    ActivationGroup* group = sheet_->findGroup(name("g"));
    EXPECT_EQ(127, group->memberTotal);
    // The last accepted id is 1000 + 126 = 1126 in slot 126; the refused 9999 neither replaced it
    // nor raised the total.
    EXPECT_EQ(1126, group->slots[126]);
    // The same call as at the start now gives 1, because group g is in use.
    EXPECT_EQ(1, sheet_->addGroupObject(name("nobody"), 5));
}

TEST_F(SceneDataSheetActivationTest, AlphaOfAnUnknownNameAndDeactivationOfAnUnknownName) {
    ::vireo::testing::clearScreenMessages();
    EXPECT_EQ(0, sheet_->activateAlpha(name("never"), 0));
    EXPECT_EQ(1u, count(screenText(), "Activate されていないのに、ActivateAlphaが呼ばれました"));
    EXPECT_EQ(nullptr, sheet_->findGroup(name("never")));
    // With the flag the name is activated plainly.
    sheet_->activateAlpha(name("never"), 1);
    EXPECT_NE(nullptr, sheet_->findGroup(name("never")));
    EXPECT_EQ(1, sheet_->groupCount);
    // Drops the events of the plain activation above, so that the next check sees those of the
    // deactivation alone.
    raised();
    // An unknown name frees nothing and the count keeps matching the groups in use.
    EXPECT_EQ(0, sheet_->deactivate(name("other"), true));
    EXPECT_EQ(1, sheet_->groupCount);
    // The deactivation notifications go out even though no group carried the name. Only an empty
    // name ends the call before them.
    EXPECT_EQ((std::vector<std::int32_t>{5, 6}), raised());
    EXPECT_EQ(0, sheet_->deactivate(FixedName{}, true));
    EXPECT_TRUE(raised().empty());
}

TEST_F(SceneDataSheetActivationTest, DeactivationQueuesKnownCharactersAndFreesTheGroup) {
    folder("f_area", 3, {instance("npc_a"), instance("npc_b")});
    // Just one of the two members is known to the field. A deactivation is queued for npc_b alone,
    // while the group is freed all the same.
    field_.known = {"npc_b"};
    sheet_->activate(name("f_area"), 1);
    run();
    EXPECT_NE(0, sheet_->deactivate(name("f_area"), true));
    EXPECT_EQ((std::vector<std::string>{"deactivate npc_b"}), run());
    EXPECT_EQ(0, sheet_->groupCount);
    EXPECT_EQ(nullptr, sheet_->findGroup(name("f_area")));
    // The translator renames before use.
    sheet_->nameTranslator = [](const FixedName& n) {
        return n == FixedName::fromText("alias") ? FixedName::fromText("f_area") : n;
    };
    sheet_->activate(name("alias"), 1);
    EXPECT_NE(nullptr, sheet_->findGroup(name("f_area")));
    sheet_->deactivateAll();
    EXPECT_EQ(0, sheet_->groupCount);
}

TEST_F(SceneDataSheetActivationTest, AutomaticActivationsGenerateTheirEnemiesAtThePopPositions) {
    AutoActivateInfo* record = autoActivation("aa_field", 2);
    // With the character sets not loaded, the activation makes its group, numbered by the record's
    // group id, but creates no enemies and returns 0.
    field_.setsLoaded = false;
    EXPECT_EQ(0, sheet_->activate(name("aa_field"), 0));
    EXPECT_TRUE(run().empty());
    ActivationGroup* group = sheet_->findGroup(name("aa_field"));
    ASSERT_NE(nullptr, group);
    EXPECT_EQ(21, group->groupNo);
    // The group has to go before the next attempt, since activating a name whose group is in use
    // queues nothing. field_.known is empty here, yet both entries get their remove and deactivate
    // commands.
    sheet_->deactivate(name("aa_field"), false);
    EXPECT_EQ((std::vector<std::string>{"remove auto_en00", "deactivate auto_en00", "remove auto_en01",
                                        "deactivate auto_en01"}),
              run());
    field_.setsLoaded = true;
    EXPECT_NE(0, sheet_->activate(name("aa_field"), 0));
    const std::string generated = std::to_string(0x100000);
    EXPECT_EQ((std::vector<std::string>{"create auto_en00 m_wolf", "activate auto_en00  " + generated,
                                        "create auto_en01 m_wolf", "activate auto_en01  " + generated}),
              run());
    EXPECT_EQ(1, sheet_->findGroup(name("aa_field"))->generated);
    // No turn range: the enemy faces away from the heading to the player, at its pop position.
    EXPECT_FLOAT_EQ(1.0f, target_.lastSpawn[12]);
    EXPECT_FLOAT_EQ(5.0f, target_.lastSpawn[14]);
    // lastSpawn holds the second enemy, at x 1, z 5, with the player at x 10, z 0. The heading is
    // atan2(9, -5), about 2.08 radians, which gives about -0.486 for element 0 and -0.874 for
    // element 2.
    const float heading = std::atan2(10.0f - 1.0f, 0.0f - 5.0f);
    EXPECT_NEAR(std::cos(-heading), target_.lastSpawn[0], 1e-5);
    EXPECT_NEAR(std::sin(-heading), target_.lastSpawn[2], 1e-5);
    EXPECT_FLOAT_EQ(1.0f, target_.lastSpawn[5]);
    // A generator folder whose request names no automatic activation: reported, nothing queued.
    record->dummyFolder.requestName = name("gone");
    // Frees the group first. Otherwise the empty queue below would only show that a group in use
    // is not activated twice, not that the missing request stopped the generation.
    sheet_->deactivate(name("aa_field"), false);
    run();
    ::vireo::testing::clearScreenMessages();
    EXPECT_EQ(0, sheet_->activate(name("aa_field"), 0));
    EXPECT_EQ(1u, count(screenText(), "自動生成のリクエストがない gone"));
    EXPECT_TRUE(run().empty());
}

// The marker type decides which script runs. Type 1 enters with activate_dummy and leaves with its
// second name; type 3 enters with its first name, unless activateName is set, and leaves with its
// second. Type 7 runs nothing and gives 0. A name without a marker still enters with
// activate_dummy but has no script for leaving.
TEST_F(SceneDataSheetActivationTest, ActivationScriptsByMarkerType) {
    VireoLayoutInstanceObject* one = instance("mk_one", false);
    one->markerParamType = 1;
    one->markerNames[1] = name("leave_one");
    VireoLayoutInstanceObject* three = instance("mk_three", false);
    three->markerParamType = 3;
    three->markerNames[0] = name("enter_three");
    three->markerNames[1] = name("leave_three");
    VireoLayoutInstanceObject* other = instance("mk_other", false);
    other->markerParamType = 7;
    ASSERT_TRUE(sheet_->addMapInstance(3, 1, one));
    ASSERT_TRUE(sheet_->addMapInstance(3, 2, three));
    ASSERT_TRUE(sheet_->addMapInstance(3, 3, other));
    EXPECT_EQ(1, sheet_->runActivateScript(name("mk_one")));
    EXPECT_EQ(1, sheet_->runDeactivateScript(name("mk_one")));
    EXPECT_EQ(1, sheet_->runActivateScript(name("mk_three")));
    // From here on the instance's own name takes the place of enter_three, while the script for
    // leaving stays the same.
    three->activateName = name("own_enter");
    EXPECT_EQ(1, sheet_->runActivateScript(name("mk_three")));
    EXPECT_EQ(1, sheet_->runDeactivateScript(name("mk_three")));
    EXPECT_EQ(0, sheet_->runActivateScript(name("mk_other")));
    EXPECT_EQ(1, sheet_->runActivateScript(name("no_marker")));
    EXPECT_EQ(0, sheet_->runDeactivateScript(name("no_marker")));
    using P = std::pair<std::string, std::string>;
    EXPECT_EQ((std::vector<P>{{"mk_one", "activate_dummy"},
                              {"mk_one", "leave_one"},
                              {"mk_three", "enter_three"},
                              {"mk_three", "own_enter"},
                              {"mk_three", "leave_three"},
                              {"no_marker", "activate_dummy"}}),
              gScripts);
    // The sheet's map holds pointers to instances owned by the fixture, so it is emptied while
    // they still exist.
    sheet_->clearMapInstances();
}

TEST_F(SceneDataSheetActivationTest, ActorModesAndTheOneFadingCharacter) {
    folder("f_mode", 1, {instance("en_npcF01_0018"), instance("npc_x")});
    field_.known = {"npc_x"};
    ::vireo::testing::clearScreenMessages();
    // The field does not report f_mode as activated yet. That is only reported: the modes are set
    // anyway, as the first two recorded lines show.
    sheet_->setGroupActorMode(name("f_mode"), 0);
    EXPECT_EQ(1u, count(screenText(), "アクティベートが完了していないのにエフェクト発行をした f_mode"));
    // Between the first and the second call the layout name, the record key and the activated
    // state change. The second call then fades en_npcF01_0018 and nobody else.
    sheet_->mapLayoutName = name("s00204");
    sheet_->mapRecordKey = name("h_aa_AD0400_a");
    field_.activated = {"f_mode"};
    ::vireo::testing::clearScreenMessages();
    sheet_->setGroupActorMode(name("f_mode"), 0);
    EXPECT_EQ(0u, count(screenText(), "アクティベート"));
    // Mode 2 also queues a deactivation with effect, again just for characters the field knows:
    // npc_x gets one and en_npcF01_0018 does not. There is no fade in this mode, although the map
    // is still the same.
    EXPECT_NE(0, sheet_->setGroupActorMode(name("f_mode"), 2));
    EXPECT_EQ((std::vector<std::string>{"en_npcF01_0018 0", "npc_x 0", "en_npcF01_0018 0 fade", "npc_x 0",
                                        "en_npcF01_0018 2", "npc_x 2"}),
              field_.modes);
    EXPECT_EQ((std::vector<std::string>{"deactivate npc_x effect"}), run());
}

TEST_F(SceneDataSheetActivationTest, ActivateValuesGoToTheFirstThreeInstancesOfTheKeyedFolder) {
    VireoLayoutInstanceObject* ins[4] = {instance("v0"), instance("v1"), instance("v2"), instance("v3")};
    // The low parts come out as 2, 7, 0 and 2. Each word also carries 0x100, which must not
    // disturb the choice of value. No instance has word 1, so the 200 passed below is never seen.
    for (std::uint32_t i = 0; i < 4; ++i) ins[i]->paramSecondWord = 0x100u | (i == 1 ? 7u : 2u - i % 3);
    VireoLayoutInstanceSharedFolder* f = folder("k_values", 1, {ins[0], ins[1], ins[2], ins[3]});
    f->kindA = 4, f->kindB = 7, f->parameterKey = 12;
    VireoLayoutInstanceSharedFolder* other = folder("k_other", 1, {instance("w0")});
    // Differs from the first folder in its parameter key alone, so the key has to be what selects
    // the folder.
    other->kindA = 4, other->kindB = 7, other->parameterKey = 13;
    // The result counts the instances looked at, not the values written: v1 is skipped and still
    // counted. v3 has the same word as v0 and would have received 300 if a fourth instance were
    // taken.
    EXPECT_EQ(3, sheet_->applyActivateValues(12, 100, 200, 300));
    EXPECT_EQ(300, ins[0]->activateValue);  // word 2: C
    EXPECT_EQ(0, ins[1]->activateValue);    // word 7: skipped
    EXPECT_EQ(100, ins[2]->activateValue);  // word 0: A
    EXPECT_EQ(0, ins[3]->activateValue);    // the fourth is not taken
    EXPECT_EQ(0, sheet_->applyActivateValues(99, 1, 2, 3));
    sheet_->clearMapLoaded();
    // Without a loaded map the answer is -1, as opposed to 0 for a key that no folder has.
    EXPECT_EQ(-1, sheet_->applyActivateValues(12, 1, 2, 3));
}

TEST_F(SceneDataSheetActivationTest, TheNearestAreaBoxOfTheFolderKey) {
    VireoLayoutInstanceObject* near = instance("box_near", false);
    near->areaKey = 4, near->areaValue = 40;
    VireoLayoutInstanceObject* far = instance("box_far", false);
    far->areaKey = 4, far->areaValue = 41;
    VireoLayoutInstanceObject* alien = instance("box_alien", false);
    alien->areaKey = 5, alien->areaValue = 50;
    sheet_->subtype4TriggerBoxes = {far, alien, near};
    // Six floats for each box, the low corner and then the high corner, in the order of
    // subtype4TriggerBoxes. From the point at x 3 the alien box ends 2 away and the near box
    // starts 2 away, while the far box is 17 away. Only the key rules out the alien box.
    sheet_->subtype4TriggerBounds = {20, 0, 0, 22, 1, 1, 0, 0, 0, 1, 1, 1, 5, 0, 0, 6, 1, 1};
    folder("f_box", 4, {});
    folder("f_none", -1, {});
    const float point[3] = {3.0f, 0.5f, 0.5f};
    FixedName out = name("stale");
    EXPECT_EQ(40, sheet_->findNearestAreaBox(name("f_box"), point, &out));
    EXPECT_EQ(name("box_near"), out);
    // out still holds box_near from the call before. A search that finds nothing has to empty it,
    // so that callers do not go on with an old name.
    EXPECT_EQ(-1, sheet_->findNearestAreaBox(name("f_none"), point, &out));
    EXPECT_TRUE(out.isEmpty());
    out = name("stale");
    EXPECT_EQ(-1, sheet_->findNearestAreaBox(name("f_missing"), point, &out));
    EXPECT_TRUE(out.isEmpty());
    // The two lists are matched by position, so they are emptied together.
    sheet_->subtype4TriggerBoxes.clear();
    sheet_->subtype4TriggerBounds.clear();
}

}  // namespace
}  // namespace vireo::scene::test

namespace vireo::scene::test {
namespace {

// No folder is registered under these names, so the group numbers are set by hand. The ids 100 to
// 104 fill slots 0 to 4 of g_one.
TEST_F(SceneDataSheetActivationTest, GroupQueriesReadTheSetSlotsByNameAndGroupNumber) {
    sheet_->activate(name("g_one"), 1);
    sheet_->activate(name("g_two"), 1);
    for (int i = 0; i < 5; ++i) sheet_->addGroupObject(name("g_one"), 100 + i);
    sheet_->findGroup(name("g_one"))->groupNo = 7;
    sheet_->findGroup(name("g_two"))->groupNo = 8;

    std::int32_t ids[127] = {};
    EXPECT_EQ(0, sheet_->getGroupMembers(name("g_one"), ids, 0));
    EXPECT_EQ(3, sheet_->getGroupMembers(name("g_one"), ids, 3));
    EXPECT_EQ((std::vector<std::int32_t>{100, 101, 102}), std::vector<std::int32_t>(ids, ids + 3));
    // A removed member leaves its slot; the next ids keep slot order.
    sheet_->removeGroupMember(name("g_one"), 101);
    sheet_->removeGroupMember(name("g_one"), 999);  // not a member: nothing
    EXPECT_EQ(4, sheet_->findGroup(name("g_one"))->memberTotal);
    EXPECT_EQ(4, sheet_->getGroupMembers(name("g_one"), ids, 127));
    EXPECT_EQ((std::vector<std::int32_t>{100, 102, 103, 104}), std::vector<std::int32_t>(ids, ids + 4));
    EXPECT_EQ(0, sheet_->getGroupMembers(name("nobody"), ids, 10));
    EXPECT_EQ(0, sheet_->getGroupValue(name("nobody")));

    FixedName names[8];
    EXPECT_EQ(2, sheet_->collectGroupNames(-1, names, 8, true));  // every used group
    EXPECT_EQ(name("g_one"), names[0]);
    EXPECT_EQ(name("g_two"), names[1]);
    EXPECT_EQ(1, sheet_->collectGroupNames(8, names, 8, true));
    EXPECT_EQ(name("g_two"), names[0]);
    EXPECT_EQ(1, sheet_->collectGroupNames(-1, names, 1, true));  // at most max
    EXPECT_TRUE(sheet_->isGroupNoUsed(7));
    EXPECT_FALSE(sheet_->isGroupNoUsed(9));
    EXPECT_TRUE(sheet_->isGroupName(name("g_two")));
    EXPECT_FALSE(sheet_->isGroupName(name("g_three")));

    // An automatic activation of the group id joins the names unless folders are skipped,
    // and only once.
    autoActivation("aa_seven", 1)->groupId = 7;
    EXPECT_EQ(2, sheet_->collectGroupNames(7, names, 8, false));
    EXPECT_EQ(name("aa_seven"), names[1]);
    // Now a group in use and the automatic record share the name and the number 7. The result
    // stays at two names, g_one and a single aa_seven. The next line has to search for the new
    // name, as g_two no longer exists.
    sheet_->findGroup(name("g_two"))->groupName = name("aa_seven");
    sheet_->findGroup(name("aa_seven"))->groupNo = 7;
    EXPECT_EQ(2, sheet_->collectGroupNames(7, names, 8, false));

    // Without a loaded map the collecting and membership queries answer nothing.
    sheet_->clearMapLoaded();
    // The groups themselves are untouched: g_one still has four members and number 7. The missing
    // map alone makes these queries answer as if there were none.
    EXPECT_EQ(0, sheet_->getGroupMembers(name("g_one"), ids, 10));
    EXPECT_EQ(0, sheet_->collectGroupNames(-1, names, 8, true));
    EXPECT_FALSE(sheet_->isGroupNoUsed(7));
    EXPECT_FALSE(sheet_->isGroupName(name("g_one")));
}

TEST_F(SceneDataSheetActivationTest, AskingForOneHundredTwentyEightGroupMembersStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The array has room for all 128 ids, so it is the check on the requested count that stops the
    // call and not an overrun of the buffer. The limit equals the number of slots in a group.
    std::int32_t ids[128];
    EXPECT_DEATH(sheet_->getGroupMembers(name("g"), ids, 128), "at most 127 members");
}

TEST_F(SceneDataSheetActivationTest, AutomaticActivationsByIdGroupAndMemberAutoName) {
    EXPECT_EQ(nullptr, sheet_->findAutoActivation(FixedName{}));  // the empty name on an empty list
    AutoActivateInfo* a = autoActivation("aa_a", 2);
    AutoActivateInfo* b = autoActivation("aa_b", 1);
    a->folderId = 4;
    b->folderId = 5;
    b->groupId = 33;
    a->entries[0].name = name("wolf");
    a->entries[1].name = name("a_very_long_nam");  // 15 characters: its auto name is cut
    b->entries[0].name = name("bat");
    // The empty name asks for the head of the list, or null while the list is empty.
    EXPECT_EQ(a, sheet_->findAutoActivation(FixedName{}));
    EXPECT_EQ(b, sheet_->findFolderById(5));
    EXPECT_EQ(nullptr, sheet_->findFolderById(6));
    EXPECT_EQ(a, sheet_->findFolderByGroup(21));
    EXPECT_EQ(b, sheet_->findFolderByGroup(33));

    EXPECT_EQ(name("auto_wolf"), SceneDataSheet::getMemberAutoName(*a, 0));
    // The prefix takes 5 of the 15 characters a name can hold, which leaves 10 of the original:
    // a_very_lon. Long names that agree in their first 10 characters therefore share one auto
    // name.
    EXPECT_STREQ("auto_a_very_lon", SceneDataSheet::getMemberAutoName(*a, 1).c_str());
    EXPECT_TRUE(SceneDataSheet::getMemberAutoName(*a, 2).isEmpty());  // past the members
    EXPECT_EQ(b, sheet_->findFolderByMember(name("auto_bat")));
    EXPECT_EQ(nullptr, sheet_->findFolderByMember(name("bat")));  // members are found by auto name

    // A name that belongs to no record counts as free. A member is otherwise held until its record
    // reaches state 12.
    EXPECT_TRUE(sheet_->isMemberFreeOrInBattle(name("auto_nobody")));
    EXPECT_FALSE(sheet_->isMemberFreeOrInBattle(name("auto_wolf")));
    a->state = 12;
    EXPECT_TRUE(sheet_->isMemberFreeOrInBattle(name("auto_wolf")));
}

TEST_F(SceneDataSheetActivationTest, TheFirstAutomaticActivationsMembersLeave) {
    sheet_->hideFirstFolderMembers();  // no record: nothing to do
    sheet_->resetFirstFolderMembers();
    EXPECT_TRUE(field_.hidden.empty());
    AutoActivateInfo* first = autoActivation("aa_a", 2);
    AutoActivateInfo* second = autoActivation("aa_b", 1);
    first->entries[0].name = name("wolf");
    first->entries[1].name = name("bat");
    second->entries[0].name = name("crow");
    // -1 marks a slot without an effect. All slots are set to it first, so that exactly the two
    // ids placed below are expected to be finished.
    for (std::int32_t& id : first->effectIds) id = -1;
    first->effectIds[1] = 41;
    first->effectIds[31] = 7;  // the ids of every slot are finished, not only the members'
    second->effectIds[0] = 99;

    sheet_->hideFirstFolderMembers();
    EXPECT_EQ((std::vector<std::string>{"auto_wolf", "auto_bat"}), field_.hidden);
    EXPECT_EQ((std::vector<std::int32_t>{41, 7}), field_.finished);
    EXPECT_EQ(-1, first->effectIds[1]);
    EXPECT_EQ(-1, first->effectIds[31]);
    EXPECT_EQ(99, second->effectIds[0]);  // only the first record
    field_.finished.clear();
    sheet_->hideFirstFolderMembers();
    EXPECT_TRUE(field_.finished.empty());  // finished effects are forgotten

    // Only members with a scene object get the reset; the others are skipped.
    field_.sceneObjects["auto_bat"] = 0x10005;
    // auto_crow has a scene object too but belongs to the second record, so the single call
    // expected below also shows that the reset stops at the first record.
    field_.sceneObjects["auto_crow"] = 0x10006;
    takePosted();
    sheet_->resetFirstFolderMembers();
    const std::vector<SceneApiCall> posted = takePosted();
    ASSERT_EQ(1u, posted.size());
    EXPECT_EQ(55, posted[0].number);
    EXPECT_EQ(0x10005, posted[0].object);
    EXPECT_EQ(0, posted[0].values[0]);   // mode
    EXPECT_EQ(66, posted[0].values[1]);  // key
    EXPECT_EQ(0, posted[0].values[2]);   // the empty value
}

TEST_F(SceneDataSheetActivationTest, RefreshedFoldersTakeTheDatabasesCountAndKeepTheirMembers) {
    CountingDatabase database;
    // The scene now points at a local object, so the pointer has to be cleared before this test
    // returns. The checks in between are EXPECTs, which do not leave the function early.
    setSceneEncountDatabase(&database);
    AutoActivateInfo* a = autoActivation("aa_a", 1);
    AutoActivateInfo* b = autoActivation("aa_b", 1);
    a->folderId = 4;
    b->folderId = 9;
    a->entries[0].name = name("wolf");
    sheet_->refreshActivatedFolders();
    // 100 + folder id 4. The count value alone is taken over; the database's entries and its full
    // member count must not reach the record.
    EXPECT_EQ(104, a->countValue);
    EXPECT_EQ(109, b->countValue);
    EXPECT_EQ(name("wolf"), a->entries[0].name);
    EXPECT_EQ(1, a->memberCount);

    // The scene's refresh after a data-sheet reload reaches the current sheet.
    a->folderId = 6;
    // refreshAfterSheetReload is given no sheet and works on the current one, so the test's sheet
    // is put there for this call and taken out again before the fixture destroys it.
    setCurrentDataSheet(sheet_.get());
    scene_->refreshAfterSheetReload();
    setCurrentDataSheet(nullptr);
    setSceneEncountDatabase(nullptr);
    EXPECT_EQ(106, a->countValue);
}

// The id asked for is the folder's key, and the lookup does not depend on the name.
TEST_F(SceneDataSheetActivationTest, GameSharedFoldersById) {
    VireoLayoutInstanceSharedFolder* first = folder("f_b", 3, {});
    folder("f_a", 9, {});
    EXPECT_EQ(first, sheet_->findSharedFolderById(3));
    EXPECT_EQ(nullptr, sheet_->findSharedFolderById(4));
}

}  // namespace
}  // namespace vireo::scene::test
