// The field API for field objects over a live scene: the absent-object defaults, the talk
// counter's clamp, kinds, flags by name, state values, mission entries and the object's scene
// object.
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldApiObject.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/scene/SceneActorParts.h>

#include <cstring>

#include "../scene/SceneFixture.h"

namespace vireo::field {
namespace {

using scene::test::name;
using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

class FieldApiObjectTest : public scene::test::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        FieldInterface::create();
        objects_ = FieldObjectManager::getInstance();
    }
    void TearDown() override {
        FieldInterface::destroy();
        api::setFieldHostHooks({});
        SceneTest::TearDown();
    }
    std::int32_t make(const char* objectName, std::int32_t handle = -1) {
        const std::int32_t id = api::CreateObject(name(objectName), name("spec"), 0);
        objects_->getObject(id)->sceneHandle = handle;
        return id;
    }
    FieldObjectManager* objects_ = nullptr;
};

TEST_F(FieldApiObjectTest, AnAbsentObjectAnswersDefaultsAndPostsNothing) {
    const std::int32_t handle = scene::api::CreateObject(scene::kSceneObjectNull);
    const std::int32_t freed = make("gone", handle);
    api::DeleteObject(freed);
    takePosted();
    for (const std::int32_t id : {-1, 564, 600, freed}) {
        SCOPED_TRACE(id);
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
        EXPECT_TRUE(api::CanObjectEntryAct(id));
        Matrix44 m;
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
    EXPECT_EQ(0.0f, api::GetDistanceToObject(-1, Vector(5, 5, 5, 1)));
}

TEST_F(FieldApiObjectTest, TheTalkCounterClampsAtFifteen) {
    const std::int32_t id = make("talker");
    struct Case {
        std::int32_t set, stored;
    } const cases[] = {{0, 0}, {3, 3}, {14, 14}, {15, 15}, {20, 15}};
    for (const Case& c : cases) {
        api::SetObjectTalkCounter(id, c.set);
        EXPECT_EQ(c.stored, api::GetObjectTalkCounter(id)) << c.set;
    }
    api::IncrementObjectTalkCounter(id);
    EXPECT_EQ(15, api::GetObjectTalkCounter(id));
    api::SetObjectTalkCounter(id, 6);
    api::IncrementObjectTalkCounter(id);
    EXPECT_EQ(7, api::GetObjectTalkCounter(id));
    EXPECT_EQ(0u, objects_->getObject(id)->kindBits());  // the kind bits stay
}

TEST_F(FieldApiObjectTest, KindsAreSignExtendedAndStateValuesBelongToKindTwo) {
    const std::int32_t id = make("thing");
    for (std::uint32_t bits = 0; bits < 16; ++bits) {
        objects_->getObject(id)->setKindBits(bits);
        EXPECT_EQ(bits < 8 ? std::int32_t(bits) : std::int32_t(bits) - 16, api::GetObjectKind(id)) << bits;
        EXPECT_EQ(bits == 1, api::IsObjectKind1(id));
    }
    objects_->getObject(id)->setKindBits(0xF);
    EXPECT_EQ(-1, api::GetObjectKind(id));
    objects_->getObject(id)->setKindBits(3);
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
    EXPECT_EQ(-1, api::SetObjectFlag21ByName(name("nobody"), 1));
    EXPECT_EQ(std::int32_t(1u << 21), api::SetObjectFlag21ByName(name("pc1"), 1));  // direct: the record named pc1
    EXPECT_EQ(0, api::SetObjectFlag21ByName(name("pc1"), 0));
    api::SetObjectFlag7ByName(name("pc1"), 1);
    EXPECT_EQ(1u << 7, objects_->getObject(pc)->flagsB);
    EXPECT_EQ(0, api::GetObjectFlag5ByName(name("pc1")));
    objects_->getObject(pc)->flagsB |= 1u << 5;
    EXPECT_EQ(1, api::GetObjectFlag5ByName(name("pc1")));
    api::MarkObject(pc);
    EXPECT_TRUE(api::IsObjectMarked(pc));
    api::UnmarkObject(pc);
    EXPECT_FALSE(api::IsObjectMarked(pc));
    EXPECT_TRUE(api::ObjectExists(name("pc1")));
    EXPECT_EQ(0, api::RenameObject(name("pc1"), name("hero")));
    EXPECT_FALSE(api::ObjectExists(name("pc1")));
    EXPECT_EQ(pc, objects_->findObjectId(name("hero")));
    EXPECT_EQ(-1, api::RenameObject(name("pc1"), name("x")));
    FixedName chara;
    api::GetObjectCharaName(pc, &chara);
    EXPECT_EQ(name("spec"), chara);
}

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
    entries[1].hook = &hook;
    objects_->missionNpcs().setEntries(entries, 2);
    api::FieldHostHooks hooks;
    hooks.currentZone = [] { return gZone; };
    api::setFieldHostHooks(hooks);
    const std::int32_t withEntry = make("a"), without = make("b"), pastCount = make("c"), extra = make("d");
    objects_->getObject(withEntry)->entryRef = 1;
    objects_->getObject(pastCount)->entryRef = 2;
    objects_->getObject(extra)->entryRef = 0x10000;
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
        objects_->getObject(id)->flagsA |= 1u << 29;
        EXPECT_TRUE(api::CanObjectEntryAct(id));
    }
    gZone = 5;
    EXPECT_TRUE(api::NotifyObjectEntry(without, 1));
    objects_->getObject(without)->flagsA = 0;
    EXPECT_TRUE(api::CanObjectEntryAct(without));
    EXPECT_TRUE(api::CanObjectEntryAct(600));
    EXPECT_EQ(1u, hook.heard.size());
}

TEST_F(FieldApiObjectTest, SceneObjectCallsReachTheObjectsHandleInOrder) {
    const std::int32_t handle = scene::api::CreateObject(scene::kSceneObjectNull);
    ASSERT_NE(-1, handle);
    const std::int32_t id = make("box", handle);
    Matrix44 m;
    m.setIdentity();
    m[3] = Vector(3.0f, 4.0f, 0.0f, 1.0f);
    api::SetObjectMatrix(id, m, 0);
    scene_->runMainCommandLists();
    Vector p;
    EXPECT_TRUE(api::GetObjectPosition(id, &p));
    EXPECT_EQ(3.0f, p.x);
    EXPECT_FLOAT_EQ(5.0f, api::GetDistanceToObject(id, Vector(0, 0, 0, 1)));
    takePosted();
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
    const scene::ActionRequest looped = api::MakeObjectActionRequest(1, 7);
    EXPECT_EQ(0x80000080u, looped.flags);
    EXPECT_EQ(0x80000000u, api::MakeObjectActionRequest(0, 7).flags);
    EXPECT_EQ(0u, looped.flags2);
    EXPECT_EQ(-1, looped.loopLimit);
    EXPECT_EQ(1.0f, looped.speed);
    EXPECT_EQ(7, looped.enhanceByteA);
    EXPECT_EQ(7, looped.enhanceByteB);
    EXPECT_EQ(-1, looped.cutInId);
    EXPECT_EQ(-1, looped.cutInOffset);
    const std::int32_t handle = scene::api::CreateObject(scene::kSceneObjectNull);
    const std::int32_t id = make("actor", handle);
    const std::int32_t bare = make("bare");
    takePosted();
    EXPECT_EQ(-5, api::PlayObjectAction(-5, name("act"), 1, 0, 7));
    EXPECT_EQ(-1, api::PlayObjectAction(bare, name("act"), 1, 0, 7));
    EXPECT_TRUE(takePosted().empty());
    api::PlayObjectAction(id, name("act"), 1, 0, 7);
    const std::vector<scene::SceneApiCall> posted = takePosted();
    ASSERT_EQ(1u, posted.size());
    EXPECT_EQ(249, posted[0].number);
    EXPECT_EQ(7, posted[0].values[0]);
}

TEST_F(FieldApiObjectTest, CreatingOnAFullTableAnswersMinusOne) {
    for (std::int32_t i = 0; i < kFieldObjectCount; ++i) ASSERT_NE(-1, api::CreateObject(name("o"), FixedName{}, 0));
    EXPECT_EQ(-1, api::CreateObject(name("extra"), FixedName{}, 0));
    FieldInterface::destroy();
    EXPECT_EQ(-1, api::CreateObject(name("extra"), FixedName{}, 0));
}

}  // namespace
}  // namespace vireo::field
