// The field API for field objects over a live scene: the absent-object defaults, the talk
// counter's clamp, kinds, flags by name, state values, mission entries and the object's scene
// object.
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldApiObject.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/PlayerController.h>
#include <app/common/field/ai/FieldAi.h>
#include <app/common/animation/MotionPlayParam.h>
#include <app/common/scene/core/SceneCommandHandlers.h>

#include <cstring>
#include <string>

#include "../scene/SceneFixture.h"

namespace vireo::field {
namespace {

using scene::test::name;
using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

// Creates the field interface around each test and keeps the manager's pointer, which is valid
// only until the interface is destroyed. Some tests destroy the interface themselves, so TearDown
// may do it a second time.
class FieldApiObjectTest : public scene::test::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        FieldInterface::create();
        objects_ = FieldObjectManager::getInstance();
    }
    void TearDown() override {
        FieldInterface::destroy();
        // The hooks stay installed until the interface is gone, then are emptied. A later test
        // counts on that when it expects an object created before any hooks to hold no database
        // character.
        api::setFieldHostHooks({});
        SceneTest::TearDown();
    }
    // Creates through the API with the spec "spec", then writes the handle straight into the
    // object instead of spawning it. The default -1 stands for no scene object, and several
    // objects may be given the same handle.
    std::int32_t make(const char* objectName, std::int32_t handle = -1) {
        const std::int32_t id = api::CreateObject(name(objectName), name("spec"), 0);
        objects_->getObject(id)->sceneHandle = handle;
        return id;
    }
    FieldObjectManager* objects_ = nullptr;
};

TEST_F(FieldApiObjectTest, AnAbsentObjectAnswersDefaultsAndPostsNothing) {
    const std::int32_t handle = scene::api::CreateObject(scene::kSceneObjectNull);
    // This id once had a live object with a scene handle. It has to answer exactly like the ids
    // that never had one, so leftovers in the freed slot must not show.
    const std::int32_t freed = make("gone", handle);
    api::DeleteObject(freed);
    takePosted();
    for (const std::int32_t id : {-1, 564, 600, freed}) {
        SCOPED_TRACE(id);
        // The two name getters treat an absent object differently: GetObjectName leaves the
        // caller's text as it was, while GetObjectCharaName overwrites it with an empty name. The
        // order of the calls matters, because both use the same variable.
        FixedName out = name("keep");
        api::GetObjectName(id, &out);
        EXPECT_EQ(name("keep"), out);
        api::GetObjectCharaName(id, &out);
        EXPECT_EQ(FixedName{}, out);
        EXPECT_EQ(0, api::GetObjectKind(id));
        EXPECT_FALSE(api::IsObjectKind1(id));
        EXPECT_EQ(0, api::GetObjectTalkCounter(id));
        EXPECT_EQ(0, api::GetObjectStateValue(id));
        EXPECT_EQ(-1, api::GetObjectEntryRef(id));
        EXPECT_FALSE(api::IsObjectMarked(id));
        EXPECT_FALSE(api::HasObjectAi(id));
        EXPECT_EQ(nullptr, api::GetObjectRecord(id));
        // Unlike the other yes-or-no queries here, this one answers true for an absent object.
        EXPECT_TRUE(api::CanObjectEntryAct(id));
        Matrix44 m;
        // The sevens, and the nines below, prove that the outputs are written even when the answer
        // is false: the matrix becomes the identity and the position becomes the origin with w 1.
        for (auto& r : m.row) r = Vector(7, 7, 7, 7);
        EXPECT_FALSE(api::GetObjectMatrix(id, &m));
        EXPECT_EQ(1.0f, m[0].x);
        EXPECT_EQ(0.0f, m[3].x);
        EXPECT_EQ(1.0f, m[3].w);
        Vector p(9, 9, 9, 9);
        EXPECT_FALSE(api::GetObjectPosition(id, &p));
        EXPECT_EQ(0.0f, p.x);
        EXPECT_EQ(1.0f, p.w);
        EXPECT_EQ(-1, api::SetObjectMatrix(id, m, 0));
        EXPECT_EQ(-1, api::GetObjectCharaKind(id));
        EXPECT_FALSE(api::IsObjectActorBusy(id));
        // Setters: nothing changes and nothing reaches the scene.
        api::SetObjectTalkCounter(id, 3);
        api::MarkObject(id);
        api::SetObjectTalkNames(id, name("a"), name("b"), name("c"));
        api::SetObjectParam6(id, 1);
        api::SetObjectParam20(id, 1);
        api::SetObjectSceneFlag51(id, true);
        api::SetObjectCommand249(id, 1);
        api::PostObjectCommand145(id, 1, 2);
        EXPECT_TRUE(takePosted().empty());
    }
    // The default is a plain 0, not a distance to the origin, which would be about 8.66 for this
    // point.
    EXPECT_EQ(0.0f, api::GetDistanceToObject(-1, Vector(5, 5, 5, 1)));
}

TEST_F(FieldApiObjectTest, TheTalkCounterClampsAtFifteen) {
    const std::int32_t id = make("talker");
    // Values up to 15 are stored unchanged and larger ones become 15, so 20 reads back as 15
    // instead of losing its high bits.
    struct Case {
        std::int32_t set, stored;
    } const cases[] = {{0, 0}, {3, 3}, {14, 14}, {15, 15}, {20, 15}};
    for (const Case& c : cases) {
        api::SetObjectTalkCounter(id, c.set);
        EXPECT_EQ(c.stored, api::GetObjectTalkCounter(id)) << c.set;
    }
    // Incrementing stops at the same limit: 15 stays 15, while 6 goes on to 7.
    api::IncrementObjectTalkCounter(id);
    EXPECT_EQ(15, api::GetObjectTalkCounter(id));
    api::SetObjectTalkCounter(id, 6);
    api::IncrementObjectTalkCounter(id);
    EXPECT_EQ(7, api::GetObjectTalkCounter(id));
    EXPECT_EQ(0u, objects_->getObject(id)->kindBits());  // the kind bits stay
}

TEST_F(FieldApiObjectTest, KindsAreSignExtendedAndStateValuesBelongToKindTwo) {
    const std::int32_t id = make("thing");
    // The kind is a signed four-bit number: 7 stays 7, 8 becomes -8 and 15 becomes -1. Kind 0
    // reads the same as an absent object, so GetObjectKind alone cannot tell the two apart.
    for (std::uint32_t bits = 0; bits < 16; ++bits) {
        objects_->getObject(id)->setKindBits(bits);
        EXPECT_EQ(bits < 8 ? std::int32_t(bits) : std::int32_t(bits) - 16, api::GetObjectKind(id)) << bits;
        EXPECT_EQ(bits == 1, api::IsObjectKind1(id));
    }
    objects_->getObject(id)->setKindBits(0xF);
    EXPECT_EQ(-1, api::GetObjectKind(id));
    objects_->getObject(id)->setKindBits(3);
    // The result is not the stored value but carries the kind in bits 12 to 15: 3 gives 0x3000 and
    // 2 gives 0x2000. With kind 3 the value reads back as 0, and only kind 2 returns the 5.
    EXPECT_EQ(0x3000, api::SetObjectStateValue(id, 5));
    EXPECT_EQ(0, api::GetObjectStateValue(id));
    objects_->getObject(id)->setKindBits(2);
    EXPECT_EQ(0x2000, api::SetObjectStateValue(id, 5));
    EXPECT_EQ(5, api::GetObjectStateValue(id));
    api::ResetObjectStateValue(id);
    EXPECT_EQ(0, api::GetObjectStateValue(id));
}

TEST_F(FieldApiObjectTest, NamedFlagsUseTheTablesOwnNames) {
    const std::int32_t pc = make("pc1");
    // The setter answers -1 for an unknown name, otherwise the bit in its place or 0. A caller
    // that tests for nonzero would take the -1 for a set flag.
    EXPECT_EQ(-1, api::SetObjectFlag21ByName(name("nobody"), 1));
    EXPECT_EQ(std::int32_t(1u << 21), api::SetObjectFlag21ByName(name("pc1"), 1));  // direct: the record named pc1
    EXPECT_EQ(0, api::SetObjectFlag21ByName(name("pc1"), 0));
    api::SetObjectFlag7ByName(name("pc1"), 1);
    // The whole word is compared, so this also proves that flag 7 is the only bit left in flagsB
    // after flag 21 was switched on and off.
    EXPECT_EQ(1u << 7, objects_->getObject(pc)->flagsB);
    EXPECT_EQ(0, api::GetObjectFlag5ByName(name("pc1")));
    objects_->getObject(pc)->flagsB |= 1u << 5;
    // This getter answers 1, not the bit in its place as the flag 21 setter does.
    EXPECT_EQ(1, api::GetObjectFlag5ByName(name("pc1")));
    api::MarkObject(pc);
    EXPECT_TRUE(api::IsObjectMarked(pc));
    api::UnmarkObject(pc);
    EXPECT_FALSE(api::IsObjectMarked(pc));
    EXPECT_TRUE(api::ObjectExists(name("pc1")));
    // Renaming keeps the id and moves only the name, so "hero" finds the same object. The old name
    // is gone at once, which is why the second rename from pc1 answers -1.
    EXPECT_EQ(0, api::RenameObject(name("pc1"), name("hero")));
    EXPECT_FALSE(api::ObjectExists(name("pc1")));
    EXPECT_EQ(pc, objects_->findObjectId(name("hero")));
    EXPECT_EQ(-1, api::RenameObject(name("pc1"), name("x")));
    FixedName chara;
    // The character name comes from the spec given at creation and does not follow the rename.
    api::GetObjectCharaName(pc, &chara);
    EXPECT_EQ(name("spec"), chara);
}

// An entry hook that records what it is told and gives an answer the test can change between
// calls, so an answer can be traced to the hook rather than to a default.
struct Hook : ai::IMissionNpcEntryHook {
    std::vector<std::int32_t> heard;
    bool answer = false;
    void notify(std::int32_t value) override { heard.push_back(value); }
    bool mayAct() override { return answer; }
};
std::int32_t gZone = 0;

TEST_F(FieldApiObjectTest, MissionEntriesAnswerForTheirObjects) {
    Hook hook;
    ai::MissionNpcEntry entries[2];
    // Only entry 1 has a hook, and only the object with entryRef 1 reaches it.
    entries[1].hook = &hook;
    objects_->missionNpcs().setEntries(entries, 2);
    api::FieldHostHooks hooks;
    hooks.currentZone = [] { return gZone; };
    api::setFieldHostHooks(hooks);
    // Besides the object with a working entry there are three without one: no reference at all,
    // reference 2, which is one past the two entries, and 0x10000, whose upper half selects a
    // different table.
    const std::int32_t withEntry = make("a"), without = make("b"), pastCount = make("c"), extra = make("d");
    objects_->getObject(withEntry)->entryRef = 1;
    objects_->getObject(pastCount)->entryRef = 2;
    objects_->getObject(extra)->entryRef = 0x10000;
    // In this zone an object without a usable entry is refused both ways; the same queries are
    // repeated below with zone 5, where they answer true.
    gZone = 100;
    EXPECT_TRUE(api::NotifyObjectEntry(withEntry, 7));
    EXPECT_EQ(std::vector<std::int32_t>{7}, hook.heard);
    EXPECT_FALSE(api::CanObjectEntryAct(withEntry));
    hook.answer = true;
    EXPECT_TRUE(api::CanObjectEntryAct(withEntry));
    for (const std::int32_t id : {without, pastCount, extra}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(api::NotifyObjectEntry(id, 1));
        EXPECT_FALSE(api::CanObjectEntryAct(id));
        // Bit 29 of flagsA is enough to let an object act when it has no entry to ask.
        objects_->getObject(id)->flagsA |= 1u << 29;
        EXPECT_TRUE(api::CanObjectEntryAct(id));
    }
    gZone = 5;
    EXPECT_TRUE(api::NotifyObjectEntry(without, 1));
    // Clearing the flags removes bit 29, set in the loop above, so the true answer that follows
    // comes from the zone alone.
    objects_->getObject(without)->flagsA = 0;
    EXPECT_TRUE(api::CanObjectEntryAct(without));
    EXPECT_TRUE(api::CanObjectEntryAct(600));
    // Still only the first notification: the one in zone 5 answered true without reaching the
    // hook.
    EXPECT_EQ(1u, hook.heard.size());
}

TEST_F(FieldApiObjectTest, SceneObjectCallsReachTheObjectsHandleInOrder) {
    const std::int32_t handle = scene::api::CreateObject(scene::kSceneObjectNull);
    ASSERT_NE(-1, handle);
    const std::int32_t id = make("box", handle);
    Matrix44 m;
    m.setIdentity();
    // Row 3 holds the translation. Its 3 and 4 give a distance of 5 from the origin, the square
    // root of 9 + 16.
    m[3] = Vector(3.0f, 4.0f, 0.0f, 1.0f);
    api::SetObjectMatrix(id, m, 0);
    // The command lists run between writing the matrix and reading the position, so that the scene
    // has applied the new matrix by then.
    scene_->runMainCommandLists();
    Vector p;
    EXPECT_TRUE(api::GetObjectPosition(id, &p));
    EXPECT_EQ(3.0f, p.x);
    EXPECT_FLOAT_EQ(5.0f, api::GetDistanceToObject(id, Vector(0, 0, 0, 1)));
    takePosted();
    // Setting this parameter posts three calls in a fixed order: 13 with 0, then 20 with the given
    // 9, then 26 with 0. Only the middle one carries the caller's value.
    api::SetObjectParam20(id, 9);
    const std::vector<scene::SceneApiCall> posted = takePosted();
    ASSERT_EQ(3u, posted.size());
    const std::int32_t codes[3][2] = {{13, 0}, {20, 9}, {26, 0}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(188, posted[i].number);
        EXPECT_EQ(handle, posted[i].object);
        EXPECT_EQ(codes[i][0], posted[i].values[0]);
        EXPECT_EQ(codes[i][1], posted[i].values[1]);
    }
    api::SetObjectSceneFlag51(id, true);
    EXPECT_TRUE(scene::api::TestObjectFlag(handle, 51));
    api::SetObjectSceneFlag51(id, false);
    EXPECT_FALSE(scene::api::TestObjectFlag(handle, 51));
}

TEST_F(FieldApiObjectTest, ObjectActionsAskWithTheRequestInItsOrder) {
    const std::int32_t handle = scene::api::CreateObject(scene::kSceneObjectNull);
    const std::int32_t id = make("actor", handle);
    const std::int32_t bare = make("bare");
    takePosted();
    // A negative id comes back unchanged, here -5, while a live object without a scene object
    // answers -1. Neither case posts anything.
    EXPECT_EQ(-5, api::PlayObjectAction(-5, name("act"), 1, 0, 7));
    EXPECT_EQ(-1, api::PlayObjectAction(bare, name("act"), 1, 0, 7));
    api::PlayObjectActionDefault(bare, 3, 0, 7);
    EXPECT_TRUE(takePosted().empty());
    // What each request must contain. A loop value of 1 adds 0x80 to the flags. The default form
    // has that bit as well and passes its 12 on as the seventh value; it does not use the loop
    // column.
    struct Case {
        bool useDefault;
        std::int32_t loop;
        std::uint8_t byte;
        std::uint32_t flags;
        float seventh;
    } const cases[] = {
        {false, 1, 7, 0x80000080u, 0.0f},
        {false, 0, 7, 0x80000000u, 0.0f},
        {false, 1, 0xA5, 0x80000080u, 0.0f},
        {true, 0, 9, 0x80000080u, 12.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.byte));
        if (c.useDefault)
            api::PlayObjectActionDefault(id, 12, 0, c.byte);
        else
            EXPECT_NE(-1, api::PlayObjectAction(id, name("act"), c.loop, 0, c.byte));
        const std::vector<scene::SceneCommand> listed = scene_->listedCommands(0);
        // This has to stop the test, because subtracting 2 from a smaller unsigned size would wrap
        // around and index far outside the list.
        ASSERT_LE(2u, listed.size());
        // The last two commands are the ones this case added: 249 first, with the byte in its low
        // bits, then 94 with the play request. Counting from the end makes earlier entries
        // irrelevant.
        const scene::SceneCommand& first = listed[listed.size() - 2];
        const scene::SceneCommand& second = listed.back();
        EXPECT_EQ(249, first.id);
        EXPECT_EQ(c.byte, first.arg(1) & 0xFF);
        EXPECT_EQ(94, second.id);
        const animation::MotionPlayParam q = scene::readMotionPlayParam(second);
        EXPECT_EQ(c.flags, q.flags);
        EXPECT_EQ(0u, q.word1);
        EXPECT_EQ(-1, q.index);
        EXPECT_EQ(0u, q.word3);
        EXPECT_EQ(1.0f, q.speed);
        EXPECT_EQ(0.0f, q.value5);
        EXPECT_EQ(c.seventh, q.value6);
        // The byte fills both halves of the 16-bit index: 7 gives 0x0707 and 0xA5 gives 0xA5A5.
        // The casts compare bit patterns, so the high bit of 0xA5 cannot turn into a sign
        // difference.
        EXPECT_EQ(std::uint16_t(c.byte | c.byte << 8), std::uint16_t(q.index16));
        EXPECT_EQ(0, q.byte8);
        scene_->runMainCommandLists();
    }
    // The request is also built on its own, to check two indices that the comparison with the
    // posted command above leaves out.
    const animation::MotionPlayParam request = api::MakeObjectActionRequest(1, 7);
    EXPECT_EQ(-1, request.index9);
    EXPECT_EQ(-1, request.index10);
}

TEST_F(FieldApiObjectTest, LayoutMotionAndModeCommandsReachTheObjectsHandle) {
    const std::int32_t handle = scene::api::CreateObject(scene::kSceneObjectNull);
    const std::int32_t id = make("door", handle);
    const std::int32_t bare = make("bare");
    // List 4 is only read, never emptied, so its earlier length is the base for both checks: no
    // growth after the refused calls, and exactly four new commands after the accepted ones.
    const std::size_t before = scene_->listedCommands(4).size();
    // Without a scene object (or with a negative id) nothing is posted.
    EXPECT_EQ(-3, api::PostObjectCommand205All(-3, 0));
    EXPECT_EQ(-1, api::PostObjectCommand205All(bare, 0));
    EXPECT_EQ(-3, api::PostObjectCommand142(-3, 1, 2));
    EXPECT_EQ(-1, api::PostObjectCommand142(bare, 1, 2));
    api::PostObjectCommand205(-1, name("open"), 1, 2, 3, 4.0f);
    api::PostObjectCommand205(bare, name("open"), 1, 2, 3, 4.0f);
    api::PostObjectCommand206(bare, name("open"), 1);
    api::ClearObjectCommand206(bare);
    EXPECT_EQ(before, scene_->listedCommands(4).size());

    // The 5 travels alone in argument 2, while 2 and 3 share one word with the 2 in the upper
    // half, which gives 0x20003.
    api::PostObjectCommand205(id, name("open"), 5, 2, 3, 4.0f);
    api::PostObjectCommand205All(id, 1);
    // Setting and clearing share command 206 and differ in argument 1. The 8 passed here arrives
    // as 1, and clearing sends 0.
    api::PostObjectCommand206(id, name("idle"), 8);
    api::ClearObjectCommand206(id);
    const std::vector<scene::SceneCommand> listed = scene_->listedCommands(4);
    ASSERT_EQ(before + 4, listed.size());
    // Points into the local copy of the list, so posted[0] to posted[3] match the four calls above
    // in order.
    const scene::SceneCommand* posted = &listed[before];
    EXPECT_EQ(205, posted[0].id);
    EXPECT_EQ(handle, posted[0].arg(0));
    EXPECT_EQ(name("open"), posted[0].slots[1].asName());
    EXPECT_EQ(5, posted[0].arg(2));
    EXPECT_EQ(0x20003u, posted[0].slots[3].words[0]);  // b | a << 16
    EXPECT_EQ(205, posted[1].id);
    EXPECT_EQ(name("all"), posted[1].slots[1].asName());
    EXPECT_EQ(206, posted[2].id);
    EXPECT_EQ(1, posted[2].arg(1));
    EXPECT_EQ(206, posted[3].id);
    EXPECT_EQ(0, posted[3].arg(1));

    takePosted();
    // This command arrives among the posted scene calls instead of list 4, with both values
    // unchanged.
    api::PostObjectCommand142(id, 4, 9);
    std::vector<scene::SceneApiCall> calls = takePosted();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(142, calls[0].number);
    EXPECT_EQ(4, calls[0].values[0]);
    EXPECT_EQ(9, calls[0].values[1]);
    // Command 24 goes to the attachment handle; without one the default is answered.
    EXPECT_EQ(77, api::PostObjectCommand24(id, 1, 77));
    EXPECT_EQ(77, api::PostObjectCommand24(600, 1, 77));
    EXPECT_TRUE(takePosted().empty());
}

TEST_F(FieldApiObjectTest, SymbolsAndEngagementFollowTheKindAndFlags) {
    const std::int32_t handle = scene::api::CreateObject(scene::kSceneObjectNull);
    // The symbol and the prop share one scene object, so a different answer for the two can only
    // come from their kinds.
    const std::int32_t symbol = make("symbol", handle), prop = make("prop", handle), bare = make("bare");
    objects_->getObject(symbol)->setKindBits(4);
    objects_->getObject(prop)->setKindBits(1);
    objects_->getObject(bare)->setKindBits(3);
    // Kind 4 with a scene object is a symbol; kind 1 with the same scene object, kind 3 without
    // one, and absent ids are not.
    struct Case {
        std::int32_t id;
        bool symbol;
    } const cases[] = {{symbol, true}, {prop, false}, {bare, false}, {-1, false}, {564, false}};
    for (const Case& c : cases) EXPECT_EQ(c.symbol, api::IsEncounterSymbol(c.id)) << c.id;
    EXPECT_FALSE(api::IsObjectEngaged(symbol));
    // Being engaged takes bit 1 of flagsA on top of the symbol kind, so the same symbol answers
    // false before this line and true after it.
    objects_->getObject(symbol)->flagsA |= 1u << 1;
    EXPECT_TRUE(api::IsObjectEngaged(symbol));
    objects_->getObject(prop)->flagsA |= 1u << 1;  // not a symbol: the bit does not count
    EXPECT_FALSE(api::IsObjectEngaged(prop));
    EXPECT_FALSE(api::IsObjectEngaged(600));
    EXPECT_TRUE(api::HasSceneObjectByName(name("prop")));
    // The name alone is not enough: "bare" exists but has no scene object, and it answers like a
    // name that nobody has.
    EXPECT_FALSE(api::HasSceneObjectByName(name("bare")));
    EXPECT_FALSE(api::HasSceneObjectByName(name("nobody")));
    EXPECT_EQ(0, api::QueryObjectActor(bare, 1));
    EXPECT_EQ(0, api::QueryObjectActor(-1, 1));
    FixedName entry = name("x");
    // No entry belongs to this reference here, so the name read through the returned pointer is
    // empty although the caller's variable began as "x".
    objects_->getObject(prop)->entryRef = 0x20001;
    EXPECT_EQ(FixedName{}, *api::GetObjectEntryName(&entry, prop));
}

TEST_F(FieldApiObjectTest, ActivatingTheSceneObjectSetsParameterThenVisibilityThenActivity) {
    const std::int32_t handle = scene::api::CreateObject(scene::kSceneObjectNull);
    const std::int32_t id = make("npc", handle);
    // The scene object is switched off and hidden first, and whatever these two calls post is
    // dropped before the call under test.
    scene::api::SetObjectActive(handle, false);
    scene::api::SetObjectVisible(handle, false);
    takePosted();
    api::ActivateObjectSceneObject(make("bare"));
    EXPECT_TRUE(takePosted().empty());
    api::ActivateObjectSceneObject(id);
    const std::vector<scene::SceneApiCall> posted = takePosted();
    // Exactly one posted call is expected, 188 with parameter 27 set to 1. The object without a
    // scene object posted none.
    ASSERT_EQ(1u, posted.size());
    EXPECT_EQ(188, posted[0].number);
    EXPECT_EQ(27, posted[0].values[0]);
    EXPECT_EQ(1, posted[0].values[1]);
}

// A field character is the field object of its index: activating it (as the heroine's spawn
// does) switches its scene object active, which her collision body follows; disabling it
// switches the object off. An index without a live object or without a scene object is left.
TEST_F(FieldApiObjectTest, ActivatingAFieldCharaSwitchesItsSceneObjectActive) {
    const std::int32_t handle = scene::api::CreateObject(scene::kSceneObjectNull);
    const std::int32_t id = make("heroine", handle);
    // This pointer is used to the end of the test, even after a field object with the same handle
    // is deleted. Deleting that field object therefore must leave the scene object alive.
    scene::SceneObject* object = scene_->findObject(handle);
    ASSERT_NE(nullptr, object);
    // Cleared by hand so that the active bit seen after the call can only come from the
    // activation.
    object->setFlagBits(scene::SceneObject::kFlagActive, false);
    api::ActivateFieldChara(id, 0x10);
    EXPECT_NE(0u, object->flags() & scene::SceneObject::kFlagActive);
    EXPECT_TRUE(api::SetFieldCharaEnabled(id, false));
    EXPECT_EQ(0u, object->flags() & scene::SceneObject::kFlagActive);
    EXPECT_TRUE(api::SetFieldCharaEnabled(id, true));
    EXPECT_NE(0u, object->flags() & scene::SceneObject::kFlagActive);

    const std::int32_t bare = make("bare");
    const std::int32_t freed = make("gone", handle);
    api::DeleteObject(freed);
    // Two ids without an object, a live object without a scene object, and a deleted one whose
    // handle still belongs to a live scene object. The last would switch that object on if the
    // freed slot were still used.
    for (const std::int32_t absent : {-1, 564, bare, freed}) {
        SCOPED_TRACE(absent);
        // Cleared again for each id, so that a wrong activation is reported under the id that
        // caused it.
        object->setFlagBits(scene::SceneObject::kFlagActive, false);
        EXPECT_FALSE(api::SetFieldCharaEnabled(absent, true));
        api::ActivateFieldChara(absent, 0);
        EXPECT_EQ(0u, object->flags() & scene::SceneObject::kFlagActive);
    }
}

TEST_F(FieldApiObjectTest, AbsentObjectsTakeNoneOfTheMoveActivationOrRequestSteps) {
    const std::int32_t handle = scene::api::CreateObject(scene::kSceneObjectNull);
    const std::int32_t freed = make("gone", handle);
    // The icon is set before the deletion, so a release that still looked into the freed slot
    // would find something to release.
    objects_->getObject(freed)->mapIcon = 4;
    api::DeleteObject(freed);
    takePosted();
    // Two outputs have to be watched: commands 205 and 206 go to list 4, while the move and
    // activation steps show up in takePosted().
    const std::size_t list4 = scene_->listedCommands(4).size();
    for (const std::int32_t id : {-1, 564, 600, freed}) {
        SCOPED_TRACE(id);
        std::uint8_t work[16];
        // The filler proves that all 16 bytes are written as zero for an absent object and not
        // left as the caller had them.
        std::memset(work, 0xEE, sizeof work);
        api::GetObjectWork(id, work);
        for (const std::uint8_t b : work) EXPECT_EQ(0, b);
        api::ReleaseObjectMapIcon(id);
        api::DisableObject(id);
        EXPECT_EQ(0, api::RestoreObjectSceneObject(id));
        api::StopObjectAndSetMode(id, 1);
        api::ReleaseObjectMove(id);
        EXPECT_FALSE(api::AttachObject(id, handle));
        api::ActivateObjectSceneObject(id);
        api::PostObjectCommand205(id, name("x"), 1, 1, 1, 1.0f);
        api::PostObjectCommand206(id, name("x"), 1);
        api::PlayObjectActionDefault(id, 1, 0, 1);
        EXPECT_TRUE(takePosted().empty());
    }
    api::ReleasePlayerObjectMove();  // no player object
    EXPECT_TRUE(takePosted().empty());
    EXPECT_EQ(list4, scene_->listedCommands(4).size());
}

TEST_F(FieldApiObjectTest, ActivationRequestsQueueInOrderWithTheirStamps) {
    // The answer 1 only means that the request was queued. The names belong to no object here, so
    // queuing does not depend on the object existing.
    EXPECT_EQ(1, api::ActivateObject(name("npc_a"), 0x12));
    EXPECT_EQ(1, api::DeactivateObject(name("npc_b")));
    // Sized to the full capacity, so that taking the requests fits even when the queue is full.
    FieldObjectActivator::Request taken[FieldObjectActivator::kCapacity];
    ASSERT_EQ(2, objects_->activator().takeRequests(taken));
    EXPECT_TRUE(taken[0].activate);
    EXPECT_EQ(name("npc_a"), taken[0].name);
    EXPECT_EQ(0x12u, taken[0].flags);
    // A plain activation fills the remaining fields with neutral values: an empty second name, an
    // identity matrix and the value 0.
    EXPECT_EQ(FixedName{}, taken[0].secondName);
    EXPECT_EQ(1.0f, taken[0].matrix[0].x);
    EXPECT_EQ(0.0f, taken[0].matrix[3].x);
    EXPECT_EQ(0, taken[0].value);
    EXPECT_FALSE(taken[1].activate);
    EXPECT_EQ(name("npc_b"), taken[1].name);
    // Not strictly smaller, because two requests made in quick succession may carry the same
    // stamp. Their order in the array is what keeps them apart.
    EXPECT_LE(taken[0].stamp, taken[1].stamp);
    // Taking the requests empties the queue, which the next loop needs in order to fit kCapacity
    // new ones.
    EXPECT_EQ(0, objects_->activator().pendingCount());
    // A full queue refuses the next request.
    for (std::int32_t i = 0; i < FieldObjectActivator::kCapacity; ++i) ASSERT_EQ(1, api::DeactivateObject(name("n")));
    EXPECT_EQ(0, api::ActivateObject(name("late"), 0));
    // Without the interface the answer is 0 as well, so a caller cannot tell a full queue from a
    // missing manager. objects_ must not be used after this line.
    FieldInterface::destroy();
    EXPECT_EQ(0, api::ActivateObject(name("late"), 0));
}

TEST_F(FieldApiObjectTest, DisablingUnmarksLiftsTheSuspensionReleasesTheIconAndResetsTheAi) {
    const std::int32_t handle = scene::api::CreateObject(scene::kSceneObjectNull);
    const std::int32_t id = make("npc", handle);
    // The AI is a local of this test and the object only points to it, so the pointer has to be
    // taken back before the test ends.
    ai::FieldAi brain(name("npc"));
    brain.control = ai::FieldAi::kControlHold;
    brain.currentTarget = 7;
    brain.counters[0] = 3;
    FieldObject* object = objects_->getObject(id);
    object->ai = &brain;
    // Bit 5 decides whether disabling lifts the AI's hold. The first call finds it set, lifts the
    // hold and clears the bit; the second finds it clear and leaves the hold in place.
    object->flagsA = (1u << 30) | (1u << 5);
    object->mapIcon = 12;
    takePosted();
    // Drops earlier output, since printed() returns what was written since it was last read.
    printed();
    // One call has to do all of the following: clear the mark and bit 5, release the hold, reset
    // the AI's target to -1 and its counter to 0, and give up the icon. The log line still names
    // icon 12, so it uses the number before the field becomes -1.
    api::DisableObject(id);
    EXPECT_FALSE(api::IsObjectMarked(id));
    EXPECT_EQ(0u, object->flagsA & (1u << 5));
    EXPECT_EQ(0u, brain.control & ai::FieldAi::kControlHold);
    EXPECT_EQ(-1, brain.currentTarget);
    EXPECT_EQ(0, brain.counters[0]);
    EXPECT_EQ(-1, object->mapIcon);
    EXPECT_NE(std::string::npos,
              printed().find("[GuiNaviMapIcon] FieldObject::_releaseNavimapIconNoLock() icon 12\n"));
    // A second release finds no icon and says nothing.
    api::ReleaseObjectMapIcon(id);
    EXPECT_EQ(std::string::npos, printed().find("GuiNaviMapIcon"));
    // The suspension stays with an object whose bit 5 is clear.
    brain.control = ai::FieldAi::kControlHold;
    api::DisableObject(id);
    EXPECT_NE(0u, brain.control & ai::FieldAi::kControlHold);
    // Detached here because the AI object is destroyed when this function returns, before TearDown
    // destroys the interface and its objects.
    object->ai = nullptr;
}

TEST_F(FieldApiObjectTest, MovesStopBeforeTheyAreReleasedAttachedOrRestored) {
    const std::int32_t handle = scene::api::CreateObject(scene::kSceneObjectNull);
    const std::int32_t id = make("npc", handle);
    takePosted();
    // Each case runs one operation and lists the scene calls it must post, in order. Lambdas
    // without captures convert to the plain function pointer used here.
    struct Case {
        const char* what;
        void (*run)(std::int32_t);
        std::vector<std::int32_t> commands;
    } const cases[] = {
        {"release", [](std::int32_t i) { api::ReleaseObjectMove(i); }, {57}},
        {"stop and mode", [](std::int32_t i) { api::StopObjectAndSetMode(i, 2); }, {57}},
        {"restore", [](std::int32_t i) { api::RestoreObjectSceneObject(i); }, {57, 140}},
        {"attach", [](std::int32_t i) { api::AttachObject(i, -1); }, {57}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.run(id);
        std::vector<std::int32_t> numbers;
        // takePosted() also empties the calls, so each case sees only its own. The handle is
        // checked too, because the right numbers could otherwise reach the wrong scene object.
        for (const scene::SceneApiCall& call : takePosted()) {
            EXPECT_EQ(handle, call.object);
            numbers.push_back(call.number);
        }
        EXPECT_EQ(c.commands, numbers);
    }
    // The timer value: 46 with the value and whole seconds; nothing without a scene object.
    api::SetObjectTimerValue(make("bare"), 1, 2000);
    EXPECT_TRUE(takePosted().empty());
    // 2500 arrives as 2: it is divided by 1000 and the remainder is dropped, not rounded. The 6 is
    // passed on unchanged.
    api::SetObjectTimerValue(id, 6, 2500);
    std::vector<scene::SceneApiCall> timer = takePosted();
    ASSERT_EQ(1u, timer.size());
    EXPECT_EQ(46, timer[0].number);
    EXPECT_EQ(6, timer[0].values[0]);
    EXPECT_EQ(2, timer[0].values[1]);
    // The player's release finds its object through the controller, so the player has to be
    // registered first; another test shows that nothing is posted without one.
    PlayerController::getInstance()->setPlayer(id, handle, -1, -1);
    api::ReleasePlayerObjectMove();
    const std::vector<scene::SceneApiCall> posted = takePosted();
    // The move is stopped by 57 before 145 follows, the same order in which the other operations
    // begin.
    ASSERT_EQ(2u, posted.size());
    EXPECT_EQ(57, posted[0].number);
    EXPECT_EQ(145, posted[1].number);
    EXPECT_EQ(0x90021, posted[1].values[0]);
    EXPECT_EQ(0, posted[1].values[1]);
}

TEST_F(FieldApiObjectTest, PendingMissionRequestsOfTheFirstExtraTableAreReset) {
    const std::int32_t handle = scene::api::CreateObject(scene::kSceneObjectNull);
    const std::int32_t extra = make("extra", handle), plain = make("plain", handle), bare = make("bare");
    // The upper half of the reference selects the table and the lower half the entry: 0x10003 is
    // entry 3 of the first extra table, while a plain 3 belongs to the main one.
    objects_->getObject(extra)->entryRef = 0x10003;
    objects_->getObject(bare)->entryRef = 0x10004;
    objects_->getObject(plain)->entryRef = 3;
    // All three start out pending, so the one still pending afterwards was skipped because of its
    // table and not because it had nothing to reset.
    for (const std::int32_t id : {extra, plain, bare}) objects_->getObject(id)->missionRequestPending = true;
    takePosted();
    const std::size_t list4 = scene_->listedCommands(4).size();
    api::ResetMissionNpcRequests();
    EXPECT_FALSE(objects_->getObject(extra)->missionRequestPending);
    EXPECT_FALSE(objects_->getObject(bare)->missionRequestPending);
    EXPECT_TRUE(objects_->getObject(plain)->missionRequestPending);  // not of the first extra table
    const std::vector<scene::SceneCommand> layout = scene_->listedCommands(4);
    ASSERT_EQ(list4 + 1, layout.size());  // the object without a scene object posts nothing
    EXPECT_EQ(205, layout.back().id);
    EXPECT_EQ(name("all"), layout.back().slots[1].asName());
    const std::vector<scene::SceneApiCall> posted = takePosted();
    // Only the extra object with a scene object posts 261 with 0. For the object without one, the
    // flag is cleared and nothing is sent.
    ASSERT_EQ(1u, posted.size());
    EXPECT_EQ(261, posted[0].number);
    EXPECT_EQ(0, posted[0].values[0]);
    api::ResetMissionNpcRequests();  // nothing pending any more
    EXPECT_TRUE(takePosted().empty());
}

// The database double: the state it reports, the characters it was asked to destroy, the character
// and flags of each creation, and the handle it hands out next. It sits at namespace scope because
// the hooks capture nothing, so tests clear the lists before relying on their counts.
std::int32_t gCharaState = 0;
std::vector<std::int32_t> gDestroyed;
std::vector<std::pair<std::int32_t, std::int32_t>> gCreated;
std::int32_t gNextHandle = -1;

TEST_F(FieldApiObjectTest, TheDatabaseCharactersSceneObjectIsDestroyedAndItsStateRead) {
    const std::int32_t handle = scene::api::CreateObject(scene::kSceneObjectNull);
    const std::int32_t id = make("npc", handle), bare = make("bare");
    // Set by hand, because the object was created before any hooks were installed and so has no
    // character of its own.
    objects_->getObject(id)->databaseChara = 41;
    objects_->getObject(id)->flagsA = 1u << 18;
    gDestroyed.clear();
    api::FieldHostHooks hooks;
    hooks.databaseCharaState = [](std::int32_t) { return gCharaState; };
    hooks.createCharaSceneObject = [](std::int32_t chara, std::uint32_t flags) {
        gCreated.push_back({chara, std::int32_t(flags)});
        return gNextHandle;
    };
    hooks.destroyCharaSceneObject = [](std::int32_t chara) {
        gDestroyed.push_back(chara);
        return 5;
    };
    api::setFieldHostHooks(hooks);
    // Only state 3 asks for a rebind; its neighbours 2 and 4 show that this is an exact match and
    // not a threshold.
    for (const std::int32_t state : {0, 2, 3, 4}) {
        gCharaState = state;
        EXPECT_EQ(state == 3, api::ObjectCharaNeedsRebind(id)) << state;
    }
    EXPECT_FALSE(api::ObjectCharaNeedsRebind(600));
    EXPECT_EQ(0, api::DestroyObjectSceneObject(bare));  // no scene object: the database is not asked
    EXPECT_EQ(0, api::DestroyObjectSceneObject(-1));
    EXPECT_TRUE(gDestroyed.empty());
    // The 5 is the hook's own answer passed through. The call also drops the handle and clears bit
    // 18 of flagsA, and without a handle the second attempt answers 0 and does not ask the
    // database again.
    EXPECT_EQ(5, api::DestroyObjectSceneObject(id));
    EXPECT_EQ(std::vector<std::int32_t>{41}, gDestroyed);
    EXPECT_EQ(-1, api::GetObjectLayoutInstance(id, 0));
    EXPECT_EQ(0u, objects_->getObject(id)->flagsA & (1u << 18));
    EXPECT_EQ(0, api::DestroyObjectSceneObject(id));  // already gone
    EXPECT_EQ(1u, gDestroyed.size());
    // Spawning: kind-2 objects take state 1, the database character makes the scene object.
    gCreated.clear();
    // State values read back only for kind 2, so the kind has to be set before the spawn for the
    // state 1 to be visible.
    objects_->getObject(id)->setKindBits(2);
    gNextHandle = -1;
    EXPECT_EQ(-1, api::SpawnObject(id, 0x30));  // refused: the object keeps no handle
    EXPECT_EQ(-1, api::GetObjectLayoutInstance(id, 0));
    // The state is 1 even though this spawn was refused, so the state does not tell whether a
    // scene object exists.
    EXPECT_EQ(1, api::GetObjectStateValue(id));
    gNextHandle = handle;
    EXPECT_EQ(handle, api::SpawnObject(id, 0x30));
    EXPECT_EQ(handle, api::GetObjectLayoutInstance(id, 0));
    ASSERT_EQ(2u, gCreated.size());
    // The refused attempt was recorded as entry 0, which makes the successful one entry 1, with
    // character 41 and the flags 0x30 unchanged.
    EXPECT_EQ(41, gCreated[1].first);
    EXPECT_EQ(0x30, gCreated[1].second);
    // An absent object is turned away before the database is asked, so the count stays at 2.
    EXPECT_EQ(-1, api::SpawnObject(600, 0));
    EXPECT_EQ(2u, gCreated.size());
    // Restoring spawns again with flags 0; the database keeps the scene object it has.
    EXPECT_EQ(0, api::RestoreObjectSceneObject(id));
    ASSERT_EQ(3u, gCreated.size());
    EXPECT_EQ(0, gCreated[2].second);
    EXPECT_EQ(handle, api::GetObjectLayoutInstance(id, 0));
}

// Creations and releases share one log, so a single comparison can check both their number and
// their order.
std::vector<std::string> gCharaCalls;
std::int32_t gNextChara = 0;

// A created object binds a database character of its name and spec, which its spawn makes
// the scene object from; deleting the object releases it. Without a spec, without the
// database or when the database refuses, the object is made without a character.
TEST_F(FieldApiObjectTest, CreatedObjectsBindADatabaseCharacterAndReleaseItWhenDeleted) {
    const std::int32_t before = api::CreateObject(name("early"), name("spec"), 0);
    ASSERT_GE(before, 0);
    EXPECT_EQ(-1, objects_->getObject(before)->databaseChara);  // no database hooks yet
    gCharaCalls.clear();
    gCreated.clear();
    api::FieldHostHooks hooks;
    hooks.createDatabaseChara = [](const FixedName& n, const FixedName& spec) {
        // The request is logged before the answer is known, so a refused creation also leaves an
        // entry.
        gCharaCalls.push_back(std::string("create ") + n.c_str() + " " + spec.c_str());
        return gNextChara;
    };
    hooks.releaseDatabaseChara = [](std::int32_t chara) { gCharaCalls.push_back("release " + std::to_string(chara)); };
    hooks.createCharaSceneObject = [](std::int32_t chara, std::uint32_t flags) {
        gCreated.push_back({chara, std::int32_t(flags)});
        return 77;
    };
    api::setFieldHostHooks(hooks);
    gNextChara = 12;
    const std::int32_t id = api::CreateObject(name("p_leader"), name("p_spec"), 0);
    ASSERT_GE(id, 0);
    EXPECT_EQ(12, objects_->getObject(id)->databaseChara);
    // The spawn hands the bound character 12 to the hook and returns the hook's 77 as the handle.
    EXPECT_EQ(77, api::SpawnObject(id, 0x4));
    ASSERT_EQ(1u, gCreated.size());
    EXPECT_EQ(12, gCreated[0].first);
    const std::int32_t bare = api::CreateObject(name("bare"), FixedName{}, 0);
    EXPECT_EQ(-1, objects_->getObject(bare)->databaseChara);
    // From here on the double refuses. The object itself is still created with a valid id and only
    // its character stays -1, so callers cannot take a valid id as proof of a character.
    gNextChara = -1;
    const std::int32_t refused = api::CreateObject(name("taken"), name("p_spec"), 0);
    ASSERT_GE(refused, 0);
    EXPECT_EQ(-1, objects_->getObject(refused)->databaseChara);
    EXPECT_EQ((std::vector<std::string>{"create p_leader p_spec", "create taken p_spec"}), gCharaCalls);
    // The three objects without a character are deleted first. The log stays at its two creations,
    // and the release that follows can only belong to the object with character 12.
    api::DeleteObject(bare);
    api::DeleteObject(refused);
    api::DeleteObject(before);
    EXPECT_EQ(2u, gCharaCalls.size());  // none of them held a character
    api::DeleteObject(id);
    EXPECT_EQ("release 12", gCharaCalls.back());
    EXPECT_EQ(nullptr, objects_->getObject(id));
    // The first deletion empties the slot, so a repeated one finds no character to release and the
    // log stays at three entries.
    api::DeleteObject(id);  // freed already: released once
    EXPECT_EQ(3u, gCharaCalls.size());
}

TEST_F(FieldApiObjectTest, CreatingOnAFullTableAnswersMinusOne) {
    // The table takes exactly kFieldObjectCount objects, and the repeated name "o" is accepted
    // each time. The empty spec keeps database characters out of this test.
    for (std::int32_t i = 0; i < kFieldObjectCount; ++i) ASSERT_NE(-1, api::CreateObject(name("o"), FixedName{}, 0));
    EXPECT_EQ(-1, api::CreateObject(name("extra"), FixedName{}, 0));
    // A missing interface gives the same -1 as a full table, so the result does not tell the two
    // apart.
    FieldInterface::destroy();
    EXPECT_EQ(-1, api::CreateObject(name("extra"), FixedName{}, 0));
}

}  // namespace
}  // namespace vireo::field
