// Database characters, the character manager and character handles: slots and ids, stale
// handles, reference counts, the scene and field calls that owners and views send (read
// from the scene's command queue and the field root's queue), and the reports.
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/chara/DatabaseChara.h>
#include <app/common/db/chara/DatabaseCharaHandle.h>
#include <app/common/db/chara/DatabaseCharaManager.h>
#include <app/common/db/chara/DatabaseCinemaFlags.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/debug_draw/DebugDraw.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/core/SceneCommand.h>
#include <util/lib_sys/ThreadUtil.h>
#include <util/lib_sys/DelegateQueue.h>
#include <util/lib_sys/DebugOptions.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

#include "../DbSheetFixture.h"

namespace vireo::db::test {
namespace {

using SceneCommand = scene::SceneApiCall;

// Tests characters at three levels: the manager that owns the slots, the handles that look a
// character up by id, and the scene and field calls that follow from changes. An id holds the slot
// in its low 16 bits and a generation above them, so a handle kept past a release no longer
// matches its slot. Posted scene commands land in a journal that takeCommands returns and empties,
// so tests drain it before the step they want to observe. Owner changes wait in the field root's
// queue until it is run.
constexpr std::int32_t kObject = 0x00030005;  // a scene-object handle the tests hand over

// Creates a manager for each test and clears what outlives one: the command journal, the field
// root and the drawn texts. The cinema flag byte and the frame counter are reset in SetUp only, so
// a test may leave them changed.
class CharaTest : public DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        DatabaseCharaManager::createInstance();
        manager_ = DatabaseCharaManager::instance();
        scene::testing::takeCommands();
        ::vireo::field::testing::resetFieldRoot();
        publishCinemaFlagByte(0);
        ::vireo::field::testing::setFrameCounter(0);
    }
    void TearDown() override {
        // The manager goes first and the journal is emptied after it, so commands posted while it
        // is destroyed cannot reach the next test.
        testing::destroyCharaManager();
        scene::testing::takeCommands();
        ::vireo::field::testing::resetFieldRoot();
        debug::testing::takeDrawnTexts();
        DbSheetTest::TearDown();
    }
    // Null once the character is released, so dereference the result only while the character
    // lives.
    DatabaseChara* record(const DatabaseCharaHandle& handle) { return resolveCharaHandle(handle); }
    // Reduces commands to their numbers in posting order, for tests that check only the sequence.
    static std::vector<std::int32_t> numbers(const std::vector<SceneCommand>& commands) {
        std::vector<std::int32_t> out;
        for (const SceneCommand& c : commands) out.push_back(c.number);
        return out;
    }
    DatabaseCharaManager* manager_ = nullptr;
};

TEST_F(CharaTest, SlotsFillAndTheNextCreateGivesTheEmptyHandle) {
    std::vector<std::int32_t> ids;
    for (int i = 0; i < kCharaSlotCount; ++i) {
        ids.push_back(manager_->createChara(name("c001"), true));
        ASSERT_NE(ids.back(), kNoChara) << i;
    }
    EXPECT_EQ(manager_->createChara(name("c001"), true), kNoChara);
    EXPECT_EQ(manager_->getCount(), kCharaSlotCount);
    // Slot 649 is the last valid slot and resolves.
    manager_->lockManager();
    // resolveNoLock leaves locking to its caller, hence the lock and unlock around it.
    EXPECT_NE(manager_->resolveNoLock(ids[649]), nullptr);
    // An empty table is filled in slot order, so the last of the 650 ids carries slot 649.
    EXPECT_EQ(ids[649] & 0xFFFF, 649);
    manager_->unlockManager();
    // A freed slot is handed out again under a new id.
    ASSERT_TRUE(manager_->releaseChara(ids[10], true));
    // All other slots are taken, so slot 10 is the only one left to give. The upper half of the id
    // is what differs.
    const std::int32_t again = manager_->createChara(name("c002"), true);
    EXPECT_EQ(again & 0xFFFF, 10);
    EXPECT_NE(again, ids[10]);
}

TEST_F(CharaTest, AMembersHandleNamesItsCharacter) {
    DatabasePartyManager::createInstance();
    DatabasePartyManager* party = DatabasePartyManager::instance();
    const std::int32_t member = party->addMember(name("ally"), 0), other = party->addMember(name("nobody"), 0);
    DatabaseCharaHandle ally = createChara(nullptr, name("ally"), name("c001"));
    ASSERT_FALSE(ally.isEmpty());
    // Starts from an arbitrary id, so the calls below must overwrite it to pass.
    DatabaseCharaHandle out(7);
    EXPECT_EQ(makeMemberHandle(member, &out)->getId(), ally.getId());
    EXPECT_TRUE(makeMemberHandle(other, &out)->isEmpty());  // no such character
    // Holds a live character before the failing call, so an empty result proves that the handle
    // was cleared and not merely left alone.
    out = ally;
    EXPECT_TRUE(makeMemberHandle(-1, &out)->isEmpty());
    EXPECT_EQ(makeMemberHandle(member, nullptr), nullptr);
    DatabasePartyManager::destroyInstance();
    // The same check without a party manager: the handle is emptied again.
    out = ally;
    EXPECT_TRUE(makeMemberHandle(member, &out)->isEmpty());
}

TEST_F(CharaTest, HandleKeptAcrossReleaseAndReuseResolvesToNothing) {
    DatabaseCharaHandle old = createChara(nullptr, name("ally"), name("c001"));
    ASSERT_FALSE(old.isEmpty());
    EXPECT_TRUE(releaseChara(old));
    DatabaseCharaHandle fresh = createChara(nullptr, name("enemy"), name("c002"));
    // The rest of the test depends on this: only when the slot is reused could the old handle
    // reach the wrong character.
    ASSERT_EQ(fresh.getId() & 0xFFFF, old.getId() & 0xFFFF);  // same slot, new generation
    EXPECT_EQ(resolveCharaHandle(old), nullptr);
    EXPECT_FALSE(releaseChara(old));
    // Writes through the stale handle must be dropped. The checks below read the new character in
    // the same slot to show that its parameter, name and count are untouched.
    old.setParam(0, 5);
    old.setName(name("hijack"));
    EXPECT_EQ(record(fresh)->getRefCount(), 1);
    EXPECT_EQ(fresh.getParam(0), 0);
    EXPECT_EQ(fresh.getName(), name("enemy"));
}

TEST_F(CharaTest, IdWithSlotOutsideTheTableResolvesToNothingWithOneReport) {
    createChara(nullptr, name("ally"), name("c001"));
    captureReports();
    // Generation 1 with slot 700, which is past the last slot, 649. It must be refused before the
    // table is indexed.
    DatabaseCharaHandle foreign((1 << 16) | 700);
    EXPECT_EQ(resolveCharaHandle(foreign), nullptr);
    EXPECT_EQ(count(reports(), "slot 700 is outside 0..649"), 1u);
    EXPECT_FALSE(manager_->releaseChara(foreign.getId(), true));
    EXPECT_EQ(manager_->getCount(), 1);
}

TEST_F(CharaTest, NamesCountsAndLookups) {
    DatabaseCharaHandle ally = createChara(nullptr, name("ally"), name("c001"));
    // Creating under a name in use gives the empty handle and adds no reference to the existing
    // character.
    DatabaseCharaHandle twice = createChara(nullptr, name("ally"), name("c002"));
    EXPECT_TRUE(twice.isEmpty());
    EXPECT_EQ(record(ally)->getRefCount(), 1);

    EXPECT_TRUE(acquireChara(nullptr, FixedName{}).isEmpty());
    EXPECT_TRUE(acquireChara(nullptr, name("nobody")).isEmpty());
    EXPECT_EQ(record(ally)->getRefCount(), 1);
    DatabaseCharaHandle acquired;
    // The handle is also written through the first argument, which may be null as in the calls
    // above.
    acquireChara(&acquired, name("ally"));
    EXPECT_EQ(acquired.getId(), ally.getId());
    EXPECT_EQ(record(ally)->getRefCount(), 2);

    // Two records of one name: the first created is found.
    const std::int32_t first = manager_->createChara(name("c003"), true);
    const std::int32_t second = manager_->createChara(name("c004"), true);
    DatabaseCharaHandle(first).setName(name("twin"));
    manager_->lockManager();
    // Names the record directly, because setName on a handle would refuse the name the first one
    // has. This is how two characters come to share a name.
    manager_->resolveNoLock(second)->setName(name("twin"));
    // Must come before the handle calls below, since a handle call made under this lock stops the
    // program.
    manager_->unlockManager();
    EXPECT_EQ(manager_->findByName(name("twin"), true), first);
    EXPECT_EQ(DatabaseCharaHandle(name("twin")).getId(), first);
    // setName through a handle refuses a name in use.
    DatabaseCharaHandle(second).setName(name("ally"));
    EXPECT_EQ(DatabaseCharaHandle(second).getName(), name("twin"));
    // Renames the first match only; the second character keeps "twin".
    manager_->renameChara(name("twin"), name("solo"));
    EXPECT_EQ(DatabaseCharaHandle(first).getName(), name("solo"));
    EXPECT_EQ(DatabaseCharaHandle(second).getName(), name("twin"));

    EXPECT_TRUE(setCharaBattleEntryName(ally, name("ally.1")));
    // Battle entry names are unique too. The refused call leaves the character without one, as the
    // last check shows.
    EXPECT_FALSE(setCharaBattleEntryName(DatabaseCharaHandle(first), name("ally.1")));
    EXPECT_EQ(manager_->findByBattleEntryName(name("ally.1"), true), ally.getId());
    EXPECT_EQ(getCharaBattleEntryName(DatabaseCharaHandle(first)), FixedName{});
}

TEST_F(CharaTest, ReferenceCountsPrintDumpLinesAndReleaseAtZero) {
    captureReports();
    // Creation counts as the first reference. The acquire makes it two, and the two releases go to
    // one and to zero, where the slot is freed.
    DatabaseCharaHandle ally = createChara(nullptr, name("ally"), name("c001"));
    acquireChara(nullptr, name("ally"));
    EXPECT_TRUE(releaseChara(ally));
    EXPECT_EQ(manager_->getCount(), 1);
    EXPECT_TRUE(releaseChara(ally));
    EXPECT_EQ(manager_->getCount(), 0);
    const std::string text = reports();
    EXPECT_EQ(count(text, "DatabaseCharaDump::[inc] name <ally> spec <c001> cnt <1> owner <0>\n"), 1u);
    EXPECT_EQ(count(text, "DatabaseCharaDump::[inc] name <ally> spec <c001> cnt <2> owner <0>\n"), 1u);
    EXPECT_EQ(count(text, "DatabaseCharaDump::[dec] name <ally> spec <c001> cnt <1> owner <0>\n"), 1u);
    EXPECT_EQ(count(text, "DatabaseCharaDump::[dec] name <ally> spec <c001> cnt <0> owner <0>\n"), 1u);

    // The manager's own release ignores counts.
    DatabaseCharaHandle held = createChara(nullptr, name("held"), name("c001"));
    acquireChara(nullptr, name("held"));
    // Two references are held at this point, and still one call frees the character.
    EXPECT_TRUE(manager_->releaseChara(held.getId(), true));
    EXPECT_EQ(resolveCharaHandle(held), nullptr);
}

TEST_F(CharaTest, EmptyHandleAnswersEveryGetterWithItsNoneValue) {
    DatabaseCharaHandle none;
    Matrix44 matrix;
    // Wraps calls of different result types in one signature, so handles, numbers and yes/no
    // answers can share a table. The none value is -1 for handles and the state, and 0 for counts,
    // parameters and refusals; the rows for names and specs ask whether the result is empty and so
    // expect 1.
    struct Case {
        const char* what;
        std::function<std::int64_t()> call;
        std::int64_t expected;
    } cases[] = {
        {"getSceneObjectHandle", [&] { return none.getSceneObjectHandle(); }, -1},
        {"getName", [&] { return std::int64_t(none.getName().isEmpty()); }, 1},
        {"getCharaSpec", [&] { return std::int64_t(none.getCharaSpec().isEmpty()); }, 1},
        {"getBattleCharaSpec", [&] { return std::int64_t(none.getBattleCharaSpec().isEmpty()); }, 1},
        {"getModelResourceId", [&] { return std::int64_t(none.getModelResourceId().isEmpty()); }, 1},
        {"createSceneObject", [&] { return none.createSceneObject(0, 0); }, -1},
        {"destroySceneObject", [&] { return none.destroySceneObject(); }, 0},
        {"getState", [&] { return none.getState(); }, -1},
        {"setActive", [&] { return none.setActive(true); }, 0},
        {"isActive", [&] { return std::int64_t(none.isActive()); }, 0},
        {"testFlag", [&] { return std::int64_t(none.testFlag(1)); }, 0},
        {"getTransform", [&] { return none.getTransform(&matrix); }, 0},
        {"getParam", [&] { return none.getParam(3); }, 0},
        {"setParam", [&] { return none.setParam(3, 9); }, 0},
        {"getBattleHp", [&] { return none.getBattleHp(); }, 0},
        {"getCharaOwner", [&] { return getCharaOwner(none); }, 0},
        {"getCharaBattleHandle", [&] { return getCharaBattleHandle(none); }, -1},
        {"getCharaFieldHandle", [&] { return getCharaFieldHandle(none); }, -1},
        {"releaseChara", [&] { return std::int64_t(releaseChara(none)); }, 0},
    };
    createChara(nullptr, name("ally"), name("c001"));  // a live record the empty handle must not reach
    for (const Case& c : cases) EXPECT_EQ(c.call(), c.expected) << c.what;
    // Even the calls that create or destroy a scene object must post nothing for an empty handle.
    EXPECT_TRUE(scene::testing::takeCommands().empty());
}

TEST_F(CharaTest, RecordFieldsStartAtTheirInitialValues) {
    DatabaseCharaHandle h = createChara(nullptr, name("ally"), name("c001"));
    DatabaseChara* r = record(h);
    // For the handles and the state -1 means none, since 0 could be a real value; the owner starts
    // at 0, which is nobody.
    EXPECT_EQ(r->getSceneObjectHandle(), -1);
    EXPECT_EQ(r->getBattleHandle(), -1);
    EXPECT_EQ(r->getFieldHandle(), -1);
    EXPECT_EQ(r->getCinemaHandle(), -1);
    EXPECT_EQ(r->getState(), -1);
    EXPECT_EQ(r->getOwner(), 0);
    EXPECT_EQ(r->getFlags(), 0);
    EXPECT_EQ(r->getCharaSpec(), name("c001"));
    Matrix44 m;
    // A new character has the identity matrix as its transform.
    ASSERT_EQ(h.getTransform(&m), 1);
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) EXPECT_EQ(m[row][col], row == col ? 1.0f : 0.0f);
    // Binding stores the character's own id as its cinema handle.
    bindCharaToCinema(h);
    EXPECT_EQ(r->getCinemaHandle(), h.getId());
}

TEST_F(CharaTest, TransformRoundTripsThroughRotationAndPosition) {
    DatabaseCharaHandle h = createChara(nullptr, name("ally"), name("c001"));
    // 2.5 and -3.0 lie beyond a quarter turn (about 1.571), where the sine alone is ambiguous: 2.5
    // and 0.642 have the same one. An angle recovered without regard to the cosine would fail
    // here.
    for (float angle : {0.0f, 0.7f, 2.5f, -3.0f}) {
        Matrix44 in;
        in.makeRotationY(angle);
        in.setTranslation(Vector(1.0f, 2.0f, -3.0f, 1.0f));
        ASSERT_TRUE(setCharaTransform(h, in));
        Matrix44 out;
        h.getTransform(&out);
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 4; ++col) EXPECT_NEAR(out[row][col], in[row][col], 1e-5f) << angle;
    }
}

TEST_F(CharaTest, ParameterIndicesAndFlagBitsOutsideTheirRangeReadZeroAndReport) {
    DatabaseCharaHandle h = createChara(nullptr, name("ally"), name("c001"));
    // 31 is the highest valid index, so this fixes the upper edge before the refused ones.
    EXPECT_EQ(h.setParam(31, 7), 1);
    EXPECT_EQ(h.getParam(31), 7);
    captureReports();
    for (std::int32_t index : {-1, 32, 1000}) {
        EXPECT_EQ(h.setParam(index, 5), 0);
        EXPECT_EQ(h.getParam(index), 0);
    }
    // Three indices with one set and one get each make six reports.
    EXPECT_EQ(count(reports(), "outside 0..31"), 6u);
    h.setFlag(7);
    EXPECT_TRUE(h.testFlag(7));
    // Bit 8 does not exist: the set, the clear and the test each report, which gives the three
    // counted below, and the flags stay at 0x80 from bit 7.
    h.setFlag(8);
    h.clearFlag(8);
    EXPECT_FALSE(h.testFlag(8));
    EXPECT_EQ(record(h)->getFlags(), 0x80);
    EXPECT_EQ(count(reports(), "outside 0..7"), 3u);
    // setActive changes bit 1 only when it differs.
    h.setActive(true);
    h.setActive(true);
    EXPECT_TRUE(h.isActive());
    // Bit 7 from before and bit 1 for active: 0x80 + 0x02.
    EXPECT_EQ(record(h)->getFlags(), 0x82);
}

TEST_F(CharaTest, SceneViewPostsNothingWithoutAnObjectAndEachCommandWithOne) {
    DatabaseCharaHandle h = createChara(nullptr, name("ally"), name("c001"));
    const Vector v(1, 2, 3, 1);
    // Pairs each handle operation with the command it should leave in the journal. A 0 means that
    // the journal stays empty even when the character has a scene object, not that the operation
    // has no effect.
    struct Op {
        std::int32_t number;  // 0: no command
        std::function<void()> call;
    } ops[] = {
        {0,
         [&] {
             Vector o;
             h.getPosition(&o);
         }},
        {0,
         [&] {
             Vector o;
             h.getTranslation(&o);
         }},
        {0, [&] { h.setPosition(v, 0); }},
        {0,
         [&] {
             Matrix44 m;
             h.getMatrix(&m);
         }},
        {0,
         [&] {
             Matrix44 m;
             h.getGlobalMatrix(&m);
         }},
        {0,
         [&] {
             Matrix44 m{};
             h.setMatrix(m, 0);
         }},
        {0,
         [&] {
             Matrix44 m{};
             h.setMatrixRelative(m, 0);
         }},
        {0,
         [&] {
             Vector o;
             h.getSize(&o);
         }},
        {0, [&] { h.setSceneVector(v); }},
        {0, [&] { h.setRole(2); }},
        {0,
         [&] {
             float y;
             h.getYaw(&y);
         }},
        {0, [&] { h.setSceneValues(1, 1); }},
        {0, [&] { h.attachTo(7, 0, 0); }},
        {0, [&] { h.detach(); }},
        {0, [&] { h.testObjectFlag(1); }},
        {0, [&] { h.setObjectFlag(1); }},
        {0, [&] { h.clearObjectFlag(1); }},
        {40, [&] { h.resume(1); }},
        {41, [&] { h.pause(1); }},
        {0, [&] { h.isHiddenFlagClear(); }},
        {0, [&] { h.setObjectActive(true); }},
        {0, [&] { h.setVisible(true); }},
        {0, [&] { h.setSceneState(1); }},
        {99, [&] { h.postCommand99(1, 2); }},
        {93, [&] { h.postCommand93(name("x"), 1); }},
        {38, [&] { h.postCommand38(1, v, v); }},
        {49, [&] { h.postCommand49(1); }},
        {50, [&] { h.postCommand50(1); }},
        {53, [&] { h.postCommand53(1); }},
        {71, [&] { h.postCommand71(1); }},
        {72, [&] { h.postCommand72(1); }},
        {57, [&] { h.stopMove(); }},
        {62, [&] { h.setMoveDirection(v); }},
        {68, [&] { h.postCommand68(0.5f, 1, 2, 3); }},
        {66, [&] { h.postCommand66(v, 1, 2); }},
        {65, [&] { h.postCommand65(0.5f, v, 1.5f); }},
        {64, [&] { h.postCommand64(v, v); }},
        {69, [&] { h.postCommand69(1, 2); }},
        {70, [&] { h.postCommand70(v, 1); }},
        {79, [&] { h.postCommand79(1); }},
        {80, [&] { h.postCommand80(1); }},
        {81, [&] { h.postCommand81(1, 2); }},
        {82, [&] { h.stopTurn(); }},
        {83, [&] { h.turnToDirection(v, 1); }},
        {84, [&] { h.postCommand84(v, 1); }},
        {85, [&] { h.postCommand85(v, 1); }},
        {86, [&] { h.postCommand86(v, 1); }},
        {87, [&] { h.turnToTarget(v, v, 1, 2); }},
        {88, [&] { h.postCommand88(v, 1, 2); }},
        {89, [&] { h.turnMode7(1); }},
        {90, [&] { h.postCommand90(1); }},
        {91, [&] { h.postCommand91(1); }},
        {92, [&] { h.postCommand92(1); }},
        {127, [&] { h.postCommand127(v, 1); }},
        {130, [&] { h.postCommand130(1); }},
    };
    // Guards the table: an operation added to it or removed from it must change this number as
    // well.
    EXPECT_EQ(sizeof(ops) / sizeof(ops[0]), 55u);  // every operation but the destructor
    // First pass, with no scene object attached: the operations with a command number must stay
    // silent too.
    for (const Op& op : ops) op.call();
    EXPECT_TRUE(scene::testing::takeCommands().empty());

    attachCharaSceneObject(h, kObject);
    for (const Op& op : ops) {
        op.call();
        // The journal is emptied after each operation, so a command can be blamed on the one that
        // posted it.
        const auto posted = scene::testing::takeCommands();
        if (op.number == 0) {
            EXPECT_TRUE(posted.empty()) << posted.size();
        } else {
            ASSERT_EQ(posted.size(), 1u) << op.number;
            EXPECT_EQ(posted[0].number, op.number);
            EXPECT_EQ(posted[0].object, kObject);
        }
    }
    // Taking the object hands it back and leaves the character without one, so a later release has
    // nothing to delete by force.
    EXPECT_EQ(takeCharaSceneObject(h), kObject);
    EXPECT_EQ(getCharaSceneObject(h), -1);
}

TEST_F(CharaTest, TheHandlesMoveCommandsReachTheScenesListWithTheirSlots) {
    ThreadUtil::initialize();
    // While a scene exists the commands go to its own list and not to the journal, which is
    // checked to be empty further down.
    auto* live = new scene::Scene;
    DatabaseCharaHandle h = createChara(nullptr, name("ally"), name("c001"));
    attachCharaSceneObject(h, kObject);
    // The two vectors share no component value, so a single component tells which of them sits in
    // a slot.
    const Vector v{1.0f, 2.0f, 3.0f, 4.0f};
    const Vector p{5.0f, 6.0f, 7.0f, 8.0f};
    h.postCommand64(v, p);
    h.postCommand65(0.5f, p, 2.0f);
    h.postCommand66(v, 9, 3);
    h.postCommand70(p, 7);
    h.postCommand127(v, 4);
    h.postCommand99(1, 2);
    h.postCommand50(40);
    h.postCommand130(6);
    const std::vector<scene::SceneCommand> listed = live->listedCommands(0);
    ASSERT_EQ(listed.size(), 8u);
    // The list keeps the order of the calls above.
    const std::int32_t ids[] = {64, 65, 66, 70, 127, 99, 50, 130};
    for (std::size_t i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(listed[i].id, ids[i]) << i;
        EXPECT_EQ(listed[i].arg(0), kObject) << i;
    }
    // v has 3 in z and p has 7, so slot 2 must hold p.
    EXPECT_EQ(listed[0].slots[2].asVector().z, 7.0f);  // the position after the move vector
    EXPECT_EQ(listed[1].slots[1].asFloat(), 0.5f);     // {angle, speed}, then the position
    EXPECT_EQ(listed[1].slots[2].asVector().x, 5.0f);
    // The call passes the vector first, then 9 and 3; the list has 9 ahead of the vector and 3
    // behind it.
    EXPECT_EQ(listed[2].arg(1), 9);  // the target first
    EXPECT_EQ(listed[2].arg(3), 3);
    EXPECT_EQ(listed[3].arg(1), 7);  // the value, then the point
    EXPECT_TRUE(scene::testing::takeCommands().empty());  // nothing left in the journal
    EXPECT_EQ(takeCharaSceneObject(h), kObject);
    delete live;
}

TEST_F(CharaTest, OwnerChangesUndoTheOldOwnerAndApplyTheNew) {
    DatabaseCharaHandle h = createChara(nullptr, name("ally"), name("c001"));
    attachCharaSceneObject(h, kObject);
    setCharaFieldHandle(h, 7);
    // Returns the owner before the change, here 0 for nobody.
    EXPECT_EQ(setCharaOwner(h, 1), 0);
    // Drops the commands of the first change, and the reset after it drops the queued field call,
    // so only the step from owner 1 to owner 2 is measured.
    scene::testing::takeCommands();
    ::vireo::field::testing::resetFieldRoot();

    EXPECT_EQ(setCharaOwner(h, 1), 1);  // the current owner: nothing at all
    EXPECT_TRUE(scene::testing::takeCommands().empty());
    EXPECT_EQ(::vireo::field::FieldInterface::rootQueue()->getPendingCount(), 0);

    EXPECT_EQ(setCharaOwner(h, 2), 1);
    const auto posted = scene::testing::takeCommands();
    // v0 and v1 are the first two values of the command, 0 where it carries none.
    struct Expected {
        std::int32_t number;
        const char* call;
        std::int32_t v0, v1;
    } expected[] = {
        // The scene API's command families journal their records without a call name.
        {0, "SetActionPartValue", 0, 0}, {145, "", 0x90001, 0}, {171, "", 1, 1},
        {133, "", 3, 0},   {145, "", 0x80000, 0}, {132, "PostCommand132", 0, 0},
        {217, "", 0, 0},   {273, "", 0, 0},
    };
    // An ASSERT, because the loop indexes posted by the length of the expected table.
    ASSERT_EQ(posted.size(), std::size(expected));
    for (std::size_t i = 0; i < posted.size(); ++i) {
        EXPECT_EQ(posted[i].number, expected[i].number) << i;
        EXPECT_STREQ(posted[i].call, expected[i].call) << i;
        EXPECT_EQ(posted[i].values[0], expected[i].v0) << i;
        EXPECT_EQ(posted[i].values[1], expected[i].v1) << i;
    }
    // The owner change waits in the field root's queue until the field runs it.
    EXPECT_EQ(::vireo::field::FieldInterface::rootQueue()->getPendingCount(), 1);
    // 7 is the field handle set at the start. The new owner is not visible there before the queue
    // runs, although the character already has it.
    EXPECT_EQ(::vireo::field::FieldInterface::getAppliedOwner(7), 0);
    ::vireo::field::FieldInterface::rootQueue()->run();
    EXPECT_EQ(::vireo::field::FieldInterface::getAppliedOwner(7), 2);

    // Battle to cutscene, cutscene to nobody.
    EXPECT_EQ(setCharaOwner(h, 3), 2);
    EXPECT_EQ(numbers(scene::testing::takeCommands()),
              (std::vector<std::int32_t>{145, 171, 171, 40, 133, 217, 273}));
    // Each call gives the owner set by the one before, so this must return 3.
    EXPECT_EQ(setCharaOwner(h, 0), 3);
    const auto last = scene::testing::takeCommands();
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(last[0].values[0], 0xB0001);
    EXPECT_EQ(last[1].number, 273);  // the main part refreshed
    takeCharaSceneObject(h);
}

TEST_F(CharaTest, ReleasingACharacterThatHoldsASceneObjectReportsTheLeakOnce) {
    DatabaseCharaHandle h = createChara(nullptr, name("ally"), name("c001"));
    attachCharaSceneObject(h, kObject);
    captureReports();
    // This is the only reference, so the character is freed while it still holds the object. The
    // object is then deleted through the scene and not left behind.
    EXPECT_TRUE(releaseChara(h));
    // The text says that a scene object leak was found while releasing the character and that the
    // object is released by force. It is compared literally, so a change of wording must be made
    // here too.
    EXPECT_EQ(
        count(reports(), "DBキャラ<ally>解放時にシーンオブジェクトリークを検出しました。強制解放します。"),
        1u);
    const auto posted = scene::testing::takeCommands();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_STREQ(posted[0].call, "DeleteObject");
    EXPECT_EQ(posted[0].object, kObject);
}

TEST_F(CharaTest, SceneObjectCreationAndAttachmentFailures) {
    DatabaseCharaHandle h = createChara(nullptr, name("ally"), name("c001"));
    captureReports();
    // No model is known for c001 in this test, so creation fails with -1 and posts nothing to the
    // scene.
    EXPECT_EQ(h.createSceneObject(0, 0), -1);
    EXPECT_EQ(count(reports(), "モデルリそースID<c001>がキャラスペックに存在しません。"), 1u);
    EXPECT_EQ(createCharaSceneObjectAlt(h, 0, 0), -1);
    EXPECT_TRUE(scene::testing::takeCommands().empty());

    attachCharaSceneObject(h, kObject);
    reports();
    // A character holds one object at a time. Replacing it here would lose the only record of the
    // first.
    attachCharaSceneObject(h, kObject + 1);  // refused: the held object stays
    EXPECT_EQ(count(reports(), "already holds scene object"), 1u);
    EXPECT_EQ(getCharaSceneObject(h), kObject);
    // Returns the held object without needing the model; a lookup would have failed as it did
    // above.
    EXPECT_EQ(h.createSceneObject(0, 0), kObject);  // one already exists
    EXPECT_EQ(takeCharaSceneObject(h), kObject);
}

TEST_F(CharaTest, BattleAreaTemporaryCharactersAndHandles) {
    DatabaseCharaHandle a = createChara(nullptr, name("a"), name("c001"));
    DatabaseCharaHandle b = createChara(nullptr, name("b"), name("c001"));
    DatabaseCharaHandle c = createChara(nullptr, name("c"), name("c001"));
    setCharaBattleHandle(a, 3);
    EXPECT_EQ(getCharaBattleHandle(a), 3);
    captureReports();
    // The object belongs to none of the three characters, so the answer is no and nothing is
    // reported.
    EXPECT_FALSE(manager_->checkBattleArea(kObject));
    EXPECT_EQ(count(reports(), "バトルエリア内"), 0u);

    b.setFlag(kCharaFlagTemporary);
    c.setFlag(kCharaFlagTemporary);
    // Releases the characters that carry the temporary flag, b and c, and leaves a, so one of
    // three remains.
    manager_->releaseTemporary();
    EXPECT_EQ(manager_->getCount(), 1);
    EXPECT_NE(resolveCharaHandle(a), nullptr);
    EXPECT_EQ(resolveCharaHandle(c), nullptr);
    EXPECT_FALSE(isCharaBusy(name("a")));
    // With no query installed the answer is no, even for a character that exists.
    EXPECT_FALSE(isCharaResourceLoaded(name("a")));
    EXPECT_FALSE(isCharaResourceLoaded(name("nobody")));
    // The loader's answer, once the game hands its query in, for the character's own spec.
    setCharaResourceQuery([](const FixedName& spec) { return spec == FixedName::fromText("c001"); });
    const bool loaded = isCharaResourceLoaded(name("a"));
    const bool missing = isCharaResourceLoaded(name("nobody"));
    // Both answers are stored first so the query can be removed before they are checked; it would
    // otherwise stay installed for later tests.
    setCharaResourceQuery(nullptr);
    EXPECT_TRUE(loaded);
    // An unknown name has no character and so no spec to ask the query about.
    EXPECT_FALSE(missing);
}

TEST_F(CharaTest, ReadyWaitStepsThroughTheFrameCounterOrTheSkipBit) {
    DatabaseCharaHandle h = createChara(nullptr, name("ally"), name("c001"));
    {
        // Runs all steps for a character without a scene object. Each update moves at most one
        // step, so the caller must go on calling until it returns true. Step 2 holds until the
        // frame counter changes: it stays at 0 for one update, and after the change to 1 the wait
        // moves to 3, then 4, then reports done.
        CharaReadyWait wait(h);
        EXPECT_FALSE(wait.update());
        EXPECT_EQ(wait.getStep(), 1);
        EXPECT_FALSE(wait.update());  // no scene object: on at once
        EXPECT_EQ(wait.getStep(), 2);
        EXPECT_FALSE(wait.update());
        EXPECT_EQ(wait.getStep(), 2);  // same frame
        ::vireo::field::testing::setFrameCounter(1);
        EXPECT_FALSE(wait.update());
        EXPECT_EQ(wait.getStep(), 3);
        EXPECT_FALSE(wait.update());
        EXPECT_EQ(wait.getStep(), 4);
        EXPECT_TRUE(wait.update());
    }
    {
        // An empty handle passes step 1 like a character without an object.
        CharaReadyWait wait{DatabaseCharaHandle()};
        wait.update();
        wait.update();
        EXPECT_EQ(wait.getStep(), 2);
        // The frame counter has not moved since this wait began, so only the skip bit can carry it
        // past step 2.
        publishCinemaFlagByte(kCinemaFlagSkip);
        wait.update();
        EXPECT_EQ(wait.getStep(), 3);
    }
    // With a scene object that is not busy, step 1 waits.
    attachCharaSceneObject(h, kObject);
    CharaReadyWait wait(h);
    wait.update();
    wait.update();
    // The skip bit is still set from the block above, which shows that it does not shorten step 1.
    EXPECT_EQ(wait.getStep(), 1);
    takeCharaSceneObject(h);
}

TEST_F(CharaTest, MemberAppearanceDressesTheModelPartByPart) {
    DatabaseCharaHandle h = createChara(nullptr, name("ally"), name("c001"));
    setMemberAppearance(h, -1, true, true);  // no scene object: nothing
    EXPECT_TRUE(scene::testing::takeCommands().empty());
    EXPECT_EQ(::vireo::field::FieldObjectManager::getAppearanceObject(), -1);

    attachCharaSceneObject(h, kObject);
    // An object given here is dressed in place of the character's own. With -1, as in the forced
    // call below, the character's object is used.
    setMemberAppearance(h, kObject + 1, false, false);
    // Without party data every part name is empty: no prop changes unless forced.
    std::vector<std::int32_t> part;
    // Three commands for each of the parts 1 to 4, in part order, give the first twelve entries;
    // the two that follow come once for the whole model.
    for (int b = 1; b <= 4; ++b) part.insert(part.end(), {18, 95, 239});
    std::vector<std::int32_t> expected = part;
    expected.insert(expected.end(), {0, 0});  // display bits, hold switch
    auto posted = scene::testing::takeCommands();
    EXPECT_EQ(numbers(posted), expected);
    for (const SceneCommand& c : posted) EXPECT_EQ(c.object, kObject + 1);
    EXPECT_EQ(posted[0].values[0], 1);  // part 1, value 1
    EXPECT_EQ(posted[1].name, name("z_idle1"));
    EXPECT_EQ(posted[2].values[1], 2);   // the idle mode
    // Index 11 is the third command of part 4: 3 * 3 + 2.
    EXPECT_EQ(posted[11].values[0], 3);  // slot 3 of part 4
    EXPECT_STREQ(posted[12].call, "SetActionPartDisplayBits");
    EXPECT_EQ(posted[12].values[0], 16);
    EXPECT_EQ(posted[12].values[1], 32);
    EXPECT_EQ(::vireo::field::FieldObjectManager::getAppearanceObject(), kObject + 1);

    setMemberAppearance(h, -1, false, true);  // forced: every part is swapped
    posted = scene::testing::takeCommands();
    // Forcing adds a detach and an attach ahead of the three commands of each part, so five for
    // each of four parts and the two closing ones: 22.
    ASSERT_EQ(posted.size(), 4u * 5 + 2);
    EXPECT_STREQ(posted[0].call, "DetachActorProp");
    EXPECT_STREQ(posted[1].call, "AttachActorProp");
    EXPECT_EQ(posted[0].object, kObject);

    copyMemberAppearance(h, false);  // the chara spec's model row is unknown: nothing
    EXPECT_TRUE(scene::testing::takeCommands().empty());
    takeCharaSceneObject(h);
}

TEST_F(CharaTest, DebugViewDrawsItsLinesForCharactersWithASceneObject) {
    // The debug text list collects only while debug drawing is on.
    struct DebugDrawingOn {
        // Initialised before the constructor body runs, so it holds the word as it was before the
        // switch is set. The destructor puts the whole word back, also when an ASSERT leaves the
        // test early.
        std::uint32_t was = ::vireo::debugOptionWord(::vireo::kDebugDrawWord);
        DebugDrawingOn() { ::vireo::setDebugOptionBits(::vireo::kDebugDrawWord, ::vireo::kDebugDrawSwitch, true); }
        ~DebugDrawingOn() { ::vireo::setDebugOptionWord(::vireo::kDebugDrawWord, was); }
    } drawingOn;
    DatabaseCharaHandle h = createChara(nullptr, name("ally"), name("c001"));
    h.setBattleCharaSpec(name("b001"));
    debug::DrawGroupCallback draw = debug::findDrawGroup("Common");
    // The callback is looked up by group name and may be missing, so the test stops before calling
    // it.
    ASSERT_NE(draw, nullptr);
    draw(h.getId());
    // The same call draws nothing while the character has no scene object.
    EXPECT_TRUE(debug::testing::takeDrawnTexts().empty());
    attachCharaSceneObject(h, kObject);
    setCharaFieldHandle(h, 12);
    draw(h.getId());
    const auto lines = debug::testing::takeDrawnTexts();
    ASSERT_EQ(lines.size(), 3u);
    // Slot number, name, then the character spec and the battle spec set above.
    EXPECT_EQ(lines[0], std::to_string(h.getId() & 0xFFFF) + ":<ally>[c001/b001]");
    // OH shows the low 16 bits of the object handle, so 0x00030005 prints as 5. BH is still -1
    // because no battle handle was set.
    EXPECT_EQ(lines[1], "OH:5 BH:-1 FH:12");
    EXPECT_EQ(lines[2], "act</>");
    takeCharaSceneObject(h);
}

TEST_F(CharaTest, ThreadsCreatingReleasingAndResolvingStayConsistent) {
    std::atomic<bool> stop{false};
    std::atomic<int> errors{0};
    // Each round takes one reference and gives it back, so no character may be left at the end.
    // The names repeat after twenty rounds, which makes creation and release hit the same names
    // again and again, and the prefix keeps the two threads from sharing a name.
    auto churn = [&](const char* prefix) {
        for (int i = 0; i < 300 && !stop.load(); ++i) {
            const std::string n = std::string(prefix) + std::to_string(i % 20);
            DatabaseCharaHandle h = createChara(nullptr, name(n.c_str()), name("c001"));
            if (h.isEmpty()) h = acquireChara(nullptr, name(n.c_str()));
            if (h.isEmpty()) continue;
            // Counts a handle that resolves to another character than the one it was made for, as
            // could happen if a slot were reused under a live handle.
            if (h.getName() != name(n.c_str())) errors.fetch_add(1);
            h.setParam(1, i);
            releaseChara(h);
        }
    };
    auto resolver = [&] {
        while (!stop.load()) {
            for (std::int32_t slot = 0; slot < 64; ++slot) {
                DatabaseCharaHandle h(slot);  // generation 0 ids: live or stale, both fine
                // The results are dropped on purpose: these calls only have to survive a character
                // being created or freed at the same moment.
                h.getName();
                h.getSceneObjectHandle();
                h.stopMove();
                h.getBattleHp();
            }
        }
    };
    const auto start = std::chrono::steady_clock::now();
    std::thread reader(resolver);
    std::thread a(churn, "a");
    std::thread b(churn, "b");
    // Both workers are joined before stop is set. Setting it earlier would cut their loops short,
    // and the reader must keep running for as long as they work.
    a.join();
    b.join();
    stop.store(true);
    reader.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(errors.load(), 0);
    EXPECT_EQ(manager_->getCount(), 0);
}

TEST_F(CharaTest, AssignFromTakesTheSourcesCharacterAndANullSourceStops) {
    DatabaseCharaHandle a = createChara(nullptr, name("ally"), name("c001"));
    DatabaseCharaHandle b;
    b.assignFrom(&a);
    // Both handles now name the same character by id.
    EXPECT_EQ(b.getId(), a.getId());
    EXPECT_EQ(b.getName(), name("ally"));
    // In this style the death test starts the program anew for the child process and does not just
    // fork, which matters when other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(b.assignFrom(nullptr), "no source handle");
}

TEST_F(CharaTest, HandleCallWhileHoldingTheManagerLockStopsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    DatabaseCharaHandle h = createChara(nullptr, name("ally"), name("c001"));
    // getName takes the manager lock itself, and that lock cannot be taken twice by one thread.
    // The block runs in a child process, so the lock is never held in this one and TearDown can
    // still destroy the manager.
    EXPECT_DEATH(
        {
            manager_->lockManager();
            h.getName();
        },
        "taken twice");
}

}  // namespace
}  // namespace vireo::db::test
