// The scene API's lifecycle family over a live scene: creation, lookup, naming, deletion,
// the API switch, the queue state and task ids.
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/object/SceneObjectHandle.h>

#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

namespace api = ::vireo::scene::api;

// Deletion has two stages. DeleteObject ends the lookup by name at once, but the object goes away
// when the main command lists run, and from then on its handle is stale: the name reads empty and
// renaming answers 0.
TEST_F(SceneTest, NamedObjectIsFoundByNameUntilItsDeletionRuns) {
    const std::int32_t camera = api::CreateCamera();
    ASSERT_NE(camera, -1);
    EXPECT_EQ(api::SetObjectName(camera, name("cam_a")), 1);
    EXPECT_EQ(api::FindObjectByName(name("cam_a")), camera);
    EXPECT_EQ(api::GetObjectName(camera), name("cam_a"));
    EXPECT_EQ(api::FindObjectByName(FixedName{}), -1);
    api::DeleteObject(camera);
    EXPECT_EQ(api::FindObjectByName(name("cam_a")), -1);  // being deleted
    scene_->runMainCommandLists();
    EXPECT_EQ(api::GetObjectName(camera), FixedName{});
    EXPECT_EQ(api::SetObjectName(camera, name("x")), 0);  // stale
}

TEST_F(SceneTest, NamingWarnsOfADuplicateEvenOfItsOwnNameAndRenamesAllTheSame) {
    const std::int32_t a = api::CreateObject(kSceneObjectNull);
    const std::int32_t b = api::CreateObject(kSceneObjectObstacle);
    // The first naming prints nothing. Giving the object the same name again makes the duplicate
    // search find the object itself, so that warns too.
    api::SetObjectName(a, name("twin"));
    EXPECT_EQ(count(printed(), "objname<"), 0u);
    api::SetObjectName(a, name("twin"));
    EXPECT_EQ(count(printed(), "[Scene] objname<twin> is already exist"), 1u);
    api::SetObjectName(b, name("twin"));
    // printed() drops what it returns, so this count of 1 is a new warning and not the one counted
    // above.
    EXPECT_EQ(count(printed(), "[Scene] objname<twin> is already exist"), 1u);
    EXPECT_EQ(api::FindObjectByName(name("twin")), a);  // kind order: null objects first
}

TEST_F(SceneTest, HandleResolutionAndSameObject) {
    // Sameness is judged on what the handles resolve to, not on their numbers. Two different
    // handles that both resolve to nothing therefore count as the same object.
    EXPECT_TRUE(api::IsSameObject(-1, 0x00090009));  // both resolve to nothing
    EXPECT_TRUE(api::IsSameObject(1, 1));
    EXPECT_FALSE(api::IsSameObject(0, 1));
    EXPECT_FALSE(api::IsActor(1));
    const std::int32_t actor = api::CreateObject(kSceneObjectActor);
    EXPECT_TRUE(api::IsActor(actor));
    EXPECT_EQ(api::FindActor(actor), scene_->findActor(actor));
    // The scene actor exists without an engine actor behind it, so code that uses GetKivaActor has
    // to allow for null.
    EXPECT_EQ(api::GetKivaActor(actor), nullptr);
    EXPECT_EQ(SceneObjectHandle::resolve(actor), scene_->findObject(actor));
    // resolve() gives the shared null object for -1 instead of a null pointer, so callers test
    // isNull() on the result.
    EXPECT_EQ(SceneObjectHandle::resolve(-1), SceneObjectHandle::sharedNullObject());
    EXPECT_TRUE(SceneObjectHandle::resolve(-2)->isNull());  // no player controller yet
    // Pool index 0 is the one actor created here, and an index past the pooled objects answers -1.
    EXPECT_EQ(api::GetObjectHandleByPoolIndex(kSceneObjectActor, 0), actor);
    EXPECT_EQ(api::GetObjectHandleByPoolIndex(kSceneObjectActor, 1), -1);
}

TEST_F(SceneTest, DeleteObjectsOfKindDeletesEveryPooledObjectOfTheKind) {
    api::CreateCamera();
    api::CreateCamera();
    api::CreateObject(kSceneObjectNull);
    // The result counts the objects marked for deletion: the two made here plus the default
    // camera. The type list is checked after the command lists have run, because the removal
    // happens there.
    EXPECT_EQ(api::DeleteObjectsOfKind(kSceneObjectCamera), 3);  // the default camera too
    scene_->runMainCommandLists();
    EXPECT_EQ(scene_->getTypeList(kSceneObjectCamera).count, 0);
    // Objects of another kind are not touched.
    EXPECT_EQ(scene_->getTypeList(kSceneObjectNull).count, 1);
}

TEST_F(SceneTest, ActorIsFoundByAnyOfItsChaRaSpecNames) {
    const std::int32_t a = api::CreateObject(kSceneObjectActor);
    SceneActor* actor = scene_->findActor(a);
    actor->rename(name("hero"));
    // The actor now answers to three spec names: its own, and the base and current names of part
    // 17. changeCharaSpec replaces the part's current name and leaves the base name that
    // setCharaSpec gave it.
    actor->charaSpecName = name("c001");
    ASSERT_TRUE(actor->actionController->createPart(17));
    actor->actionController->getPart(17)->setCharaSpec(name("w_sword"));  // its base name
    actor->actionController->getPart(17)->changeCharaSpec(name("w_axe"));
    EXPECT_EQ(api::IsExistActorByCharaSpec(name("c001")), 1);
    // A hit prints the name of the actor found, hero, and not the spec name that was searched for.
    EXPECT_EQ(count(printed(), "[IsExistActorByCharaSpec] <hero>\n"), 1u);
    EXPECT_EQ(api::IsExistActorByCharaSpec(name("w_sword")), 1);
    EXPECT_EQ(api::IsExistActorByCharaSpec(name("w_axe")), 1);
    EXPECT_EQ(api::IsExistActorByCharaSpec(name("c999")), 0);
}

TEST_F(SceneTest, DisabledApiRefusesCheckedPostsAndLeavesNoRecordOut) {
    const std::int32_t object = api::CreateObject(kSceneObjectNull);
    // The count of free command records is taken before the refused post. A record taken from the
    // pool for that post and not handed back would leave the count one lower.
    const std::uint32_t freeBefore = Scene::freeCommandCount();
    api::DisableSceneApi();
    // The refusal shows in the return value 0 and in one printed line, and the queue stays empty.
    EXPECT_EQ(api::DeleteObject(object), 0);
    EXPECT_EQ(count(printed(), "vireo::scene _enable_api!!"), 1u);
    EXPECT_EQ(Scene::freeCommandCount(), freeBefore);
    EXPECT_TRUE(api::IsSceneCommandQueueEmpty());
    api::EnableSceneApi();
    const std::int32_t other = api::CreateObject(kSceneObjectNull);
    api::DeleteObject(other);
    // With the API on again the deletion stays queued until the main lists run, which makes the
    // queue empty once more.
    EXPECT_FALSE(api::IsSceneCommandQueueEmpty());
    scene_->runMainCommandLists();
    EXPECT_TRUE(api::IsSceneCommandQueueEmpty());
}

TEST_F(SceneTest, SceneTaskIdsAreKnownFromIssueToRelease) {
    const std::uint32_t id = api::IssueSceneTaskId();
    // 0 is what IssueSceneTaskId answers when there is no scene, so a real id has to differ from
    // it, and IsKnownId refuses it.
    EXPECT_NE(id, 0u);
    EXPECT_TRUE(api::IsKnownId(id));
    EXPECT_FALSE(api::IsKnownId(0));
    api::ReleaseSceneTaskId(id);
    EXPECT_FALSE(api::IsKnownId(id));
}

// With no scene, the lookups answer "none" instead of reaching for the missing instance.
TEST(SceneApiNoScene, LookupsAnswerNoneWithoutAScene) {
    // The test holds only while no scene exists. The assertion ends it at once if an instance is
    // still alive, since the answers would then come from that scene.
    ASSERT_EQ(Scene::getInstance(), nullptr);
    for (std::uint32_t id : {0u, 1u, 0xFFFFFFFFu}) EXPECT_FALSE(api::IsKnownId(id)) << id;
    EXPECT_EQ(api::FindObjectByName(FixedName::fromText("cam_a")), -1);
}

// Every call that reads the current scene answers its absent value with none (no crash); the
// calls that change something change nothing.
TEST(SceneApiNoScene, CallsReadingTheSceneAnswerTheirAbsentValueWithoutOne) {
    ASSERT_EQ(Scene::getInstance(), nullptr);
    // Handles, counts, truth values and floats share one table by being widened to double, which
    // holds every 32-bit integer and float exactly.
    struct Row {
        const char* call;
        double (*run)();
        double expected;
    };
    // The lambdas capture nothing, so they convert to plain function pointers. Calls that return
    // void end in 0.0 through the comma operator, so their rows show that the call returns at all.
    // IsSameObject(1, 2) expects 1 because both handles resolve to nothing, and the two empty
    // screen-environment questions answer 1 as well.
    static const Row kRows[] = {
        {"CreateObject", [] { return double(api::CreateObject(kSceneObjectNull)); }, -1},
        {"CreateCamera", [] { return double(api::CreateCamera()); }, -1},
        {"DeleteObjectsOfKind", [] { return double(api::DeleteObjectsOfKind(kSceneObjectActor)); }, 0},
        {"GetObjectHandleByPoolIndex", [] { return double(api::GetObjectHandleByPoolIndex(kSceneObjectActor, 0)); }, -1},
        {"IsSameObject", [] { return double(api::IsSameObject(1, 2)); }, 1},
        {"FindActor", [] { return double(api::FindActor(1) != nullptr); }, 0},
        {"IsActor", [] { return double(api::IsActor(1)); }, 0},
        {"IsExistActorByCharaSpec", [] { return double(api::IsExistActorByCharaSpec(FixedName::fromText("c012"))); }, 0},
        {"CreateActorBySpec",
         [] { return double(api::CreateActorBySpec(FixedName::fromText("c012"), 0, FixedName::fromText("c012"), nullptr)); },
         -1},
        {"CreateActorBySpecNow",
         [] {
             return double(api::CreateActorBySpecNow(FixedName::fromText("c012"), 0, FixedName::fromText("c012"), nullptr));
         },
         -1},
        {"EnableSceneApi", [] { return api::EnableSceneApi(), 0.0; }, 0},
        {"DisableSceneApi", [] { return api::DisableSceneApi(), 0.0; }, 0},
        {"IsSceneCommandQueueEmpty", [] { return double(api::IsSceneCommandQueueEmpty()); }, 1},
        {"IssueSceneTaskId", [] { return double(api::IssueSceneTaskId()); }, 0},
        {"ReleaseSceneTaskId", [] { return api::ReleaseSceneTaskId(5), 0.0; }, 0},
        {"GetSceneTimeScale", [] { return double(api::GetSceneTimeScale()); }, 1.0},
        {"GetWorldObjectHandle", [] { return double(api::GetWorldObjectHandle(nullptr)); }, -1},
        {"GetCurrentCameraHandle", [] { return double(api::GetCurrentCameraHandle(nullptr)); }, -1},
        {"GetFieldOfView", [] { return double(api::GetFieldOfView()); }, double(1.0471976f)},
        {"ProjectToScreen",
         [] {
             float out[2] = {};
             return double(api::ProjectToScreen(out, Vector(0, 0, 0, 1)));
         },
         0},
        {"SetSceneStopped", [] { return double(api::SetSceneStopped(1, 1)); }, 0},
        {"TestSceneFlag", [] { return double(api::TestSceneFlag(4)); }, 0},
        {"IsScreenEnvAllClear", [] { return double(api::IsScreenEnvAllClear()); }, 1},
        {"IsOnlyScreenEnvSwitch", [] { return double(api::IsOnlyScreenEnvSwitch(5)); }, 1},
        {"SetScreenEnvSwitch", [] { return api::SetScreenEnvSwitch(0, 3, 3), 0.0; }, 0},
        {"SetScreenEnvSuspend", [] { return api::SetScreenEnvSuspend(1, 3, 1), 0.0; }, 0},
        {"RequestPlayerTouch", [] { return api::RequestPlayerTouch(1, 2), 0.0; }, 0},
        {"CancelPlayerTouch", [] { return api::CancelPlayerTouch(), 0.0; }, 0},
        {"PauseObjectControls", [] { return api::PauseObjectControls(1), 0.0; }, 0},
        {"ResumeObjectControls", [] { return api::ResumeObjectControls(1), 0.0; }, 0},
        {"RegisterControl", [] { return double(api::RegisterControl(1, 0, -1)); }, 1},
        {"PauseControl", [] { return api::PauseControl(1), 0.0; }, 0},
        {"SetDefaultCameraLive", [] { return api::SetDefaultCameraLive(1), 0.0; }, 0},
        {"CreateSceneElement",
         [] {
             // out starts at 7 and has to end equal to the returned handle. A mismatch yields 99,
             // which fails the row, so passing means that both are -1.
             std::int32_t out = 7;
             const std::int32_t handle = api::CreateSceneElement(&out, kSceneElementCallback, 1);
             return out == handle ? double(handle) : 99.0;
         },
         -1},
        {"ReleaseSceneElement", [] { return double(api::ReleaseSceneElement(3)); }, 0},
        {"AttachObjectCallbackElement", [] { return api::AttachObjectCallbackElement(1, 2, 3, 4.0f, 5), 0.0; }, 0},
        {"SetObjectMainControl", [] { return api::SetObjectMainControl(1, 2, 0, 0), 0.0; }, 0},
        {"SetObjectMainControlKeepOld", [] { return api::SetObjectMainControlKeepOld(1, 2, 0, 0), 0.0; }, 0},
        {"AttachObjectControl", [] { return api::AttachObjectControl(1, 2, 0, 0), 0.0; }, 0},
        {"SwitchObjectControl", [] { return api::SwitchObjectControl(1, 2, 0, 3), 0.0; }, 0},
        {"UnlinkObjectFromParent", [] { return api::UnlinkObjectFromParent(1), 0.0; }, 0},
        {"GetObjectParent", [] { return double(api::GetObjectParent(1)); }, -1},
        {"IsPlayerOutsideJumpMode", [] { return double(api::IsPlayerOutsideJumpMode()); }, 1},
        {"SetActorStateValue", [] { return double(api::SetActorStateValue(1, 2, 3, nullptr)); }, 0},
        {"PassAllActorsPartsValue", [] { return api::PassAllActorsPartsValue(1), 0.0; }, 0},
        {"FindObjectByName", [] { return double(api::FindObjectByName(FixedName::fromText("cam_a"))); }, -1},
        {"GetObjectJointMatrix",
         [] {
             Matrix44 m;
             return double(api::GetObjectJointMatrix(1, &m, 2));
         },
         0},
        {"GetObjectNodeMatrixByName",
         [] {
             Matrix44 m;
             return double(api::GetObjectNodeMatrixByName(1, &m, FixedName::fromText("head")));
         },
         0},
    };
    // The comparison is exact. That is why the field of view row writes its expected value as a
    // float widened to double, the same conversion the call's result goes through.
    for (const Row& row : kRows) EXPECT_EQ(row.run(), row.expected) << row.call;

    // The readers that fill a buffer fill it with their absent value.
    Matrix44 camera;
    // The 9 makes an untouched buffer visible. Row 3 has to come back as 0 in x and row 0 as 1, as
    // in an identity matrix.
    camera.row[3].x = 9.0f;
    api::GetCameraMatrix(&camera);
    EXPECT_EQ(camera.row[3].x, 0.0f);
    EXPECT_EQ(camera.row[0].x, 1.0f);
    // The count is 0, yet all three slots must be overwritten with -1, so a caller that reads past
    // the count meets no stale handle.
    std::int32_t nearest[3] = {5, 5, 5};
    api::NearestActorQuery query{};
    EXPECT_EQ(api::FindNearestActors(nearest, 3, query), 0);
    for (std::int32_t h : nearest) EXPECT_EQ(h, -1);
}

using SceneApiDeathTest = SceneTest;
// googletest runs suites whose names end in DeathTest before the others, which the alias of
// SceneTest brings about. Death tests are best started before other tests have left threads
// running.
TEST_F(SceneApiDeathTest, WaitingForTheCommandsStops) {
    EXPECT_DEATH(api::WaitSceneCommandsDone(), "not offered");
}

}  // namespace
}  // namespace vireo::scene::test

namespace vireo::scene::test {
namespace {

TEST_F(SceneTest, ActorMadeBySpecCarriesTheSpecAndLockedCallsReachIt) {
    const std::int32_t actor = api::CreateActorBySpec(name("v0"), 0, name("c010"), nullptr);
    // The handle has to be valid before the queries below, which would otherwise fail one after
    // another for the same cause.
    ASSERT_NE(actor, -1);
    // One spec: the set-up looked its row up under the name the queries give back.
    EXPECT_EQ(count(printed(), "can't find charaspec <c010>"), 1u);
    FixedName current{}, base{}, own{};
    // Current, base and own spec name all start as c010. They are read separately because the
    // rebind below changes the current name and not the base.
    EXPECT_EQ(api::GetActorCharaSpecName(actor, &current), 1);
    EXPECT_EQ(api::GetActorBaseSpecName(actor, &base), 1);
    EXPECT_EQ(api::GetActorSpecName(actor, &own), 1);
    EXPECT_EQ(current, name("c010"));
    EXPECT_EQ(base, name("c010"));
    EXPECT_EQ(own, name("c010"));
    EXPECT_EQ(api::IsExistActorByCharaSpec(name("c010")), 1);
    // A rebind moves the current spec only; the base stays the one it was created with.
    api::CallActorLockedVoid(actor, &SceneActor::rebindCharaSpec, name("c020"), false);
    EXPECT_EQ(api::GetActorCharaSpecName(actor, &current), 1);
    EXPECT_EQ(api::GetActorBaseSpecName(actor, &base), 1);
    EXPECT_EQ(current, name("c020"));
    EXPECT_EQ(base, name("c010"));
    EXPECT_TRUE(api::IsActorSpecName(actor, name("c020")));
    // c010 is still found after the rebind, since the search also matches the base name. c030 was
    // never given to the actor and is not found.
    EXPECT_EQ(api::IsExistActorByCharaSpec(name("c010")), 1);
    EXPECT_EQ(api::IsExistActorByCharaSpec(name("c030")), 0);
    api::CallActorLockedVoid(actor, &SceneActor::setDisableBit, 4, false);
    // Disable bit 4 reads back as 1 << 4 = 0x10. The 99 is the value returned when the handle is
    // no actor, chosen apart from 0x10 so that the two outcomes cannot be confused.
    EXPECT_EQ(api::CallActorLocked(actor, 99u, &SceneActor::disableBits), 0x10u);
    EXPECT_EQ(api::CallActorLocked(1, 99u, &SceneActor::disableBits), 99u);  // a camera: the default
    api::CallActorLockedVoid(-1, &SceneActor::setDisableBit, 4, true);       // nothing
}

// With a scene the database's calls reach the actor at once and leave nothing in the journal
// (which only keeps what was asked while no scene exists).
TEST_F(SceneTest, TheDatabasesViewActsOnTheActorWithAScene) {
    std::int32_t actor = 7;
    // EXPECT_EQ takes its operands by reference, so actor is compared after the call has written
    // it: the returned handle and the output must agree, and the starting 7 plays no part.
    EXPECT_EQ(api::CreateCharaActor(&actor, name("m010"), 0, name("c010"), 0), actor);
    ASSERT_NE(actor, -1);
    FixedName current{};
    EXPECT_EQ(api::GetActorCharaSpecName(actor, &current), 1);
    EXPECT_EQ(current, name("c010"));
    printed();

    SceneActor* a = scene_->findActor(actor);
    api::SetActorFieldIndex(actor, 12);
    api::SetActorBattleHandle(actor, 34);
    // The field index and the battle handle are stored under other names: the first reads back as
    // the auxiliary id, the second as the character spec id, which is both returned and written to
    // the output.
    EXPECT_EQ(a->getCharaAuxId(), 12);
    std::int32_t battleHandle = -1;
    EXPECT_EQ(api::GetActorCharaSpecId(actor, &battleHandle), 34) << "the battle handle is the actor's character id";
    EXPECT_EQ(battleHandle, 34);
    // Part 3 is created after both values were set, while part 0 was there before. Checking both
    // shows that the values reach existing parts and are also handed to new ones.
    ASSERT_TRUE(a->actionController->createPart(3));  // a part made later takes them too
    for (std::int32_t part : {0, 3}) {
        const ActorUserData& data = a->actionController->getPart(part)->userData();
        EXPECT_EQ(data.ownerValueA, 12) << part;
        EXPECT_EQ(data.ownerValueB, 34) << part;
    }
    const std::int32_t camera = api::CreateCamera();
    // The calls on a camera, on -1 and on the action part are made before the journal is read, so
    // the empty result covers all of them.
    api::SetActorFieldIndex(camera, 5);  // not an actor: nothing
    api::SetActorBattleHandle(-1, 5);
    api::SetActionPartValue(actor, 0);
    api::SetActionPartDisplayBits(actor, 32, 16);
    api::SetActionPartHold(actor, true);
    // takeCommands() reads the journal. Anything in it would mean that a call was recorded instead
    // of being carried out on the scene.
    EXPECT_TRUE(::vireo::scene::testing::takeCommands().empty());
}

TEST_F(SceneTest, ActorsOfAReleasedResourceAreRemovedAtOnce) {
    const std::int32_t a = scene_->createObject(kSceneObjectActor);
    const std::int32_t b = scene_->createObject(kSceneObjectActor);
    const std::int32_t c = scene_->createObject(kSceneObjectActor);
    // a and c share the key while b, created between them, has none set here, so the removal has
    // to skip over an object in the middle of the list.
    scene_->findActor(a)->resourceKey = name("c001");
    scene_->findActor(c)->resourceKey = name("c001");
    std::int32_t held = -1;
    // The result is the number of actors removed. held starts at -1, so the 0 below was written by
    // the call.
    EXPECT_EQ(scene_->removeActorsWithKey(name("c001"), &held), 2);
    EXPECT_EQ(held, 0);
    // No command list runs before these checks: the handles stop resolving during the call itself,
    // unlike with DeleteObject.
    EXPECT_EQ(scene_->findObject(a), nullptr);
    EXPECT_NE(scene_->findObject(b), nullptr);
    EXPECT_EQ(scene_->findObject(c), nullptr);
    EXPECT_EQ(scene_->getKivaActor(b), nullptr);
    SceneObjectTypeIterator it;
    it.begin(*scene_, kSceneObjectActor);
    // The iterator must step from b straight to the end, which shows that the type list was
    // relinked around both removed actors.
    EXPECT_EQ(it.next(), scene_->findObject(b));
    EXPECT_EQ(it.next(), nullptr);
}

}  // namespace
}  // namespace vireo::scene::test

namespace vireo::scene::test {
namespace {

// A minimal engine-side object whose link the test can edit or withdraw. With hasLink false it
// reports no link at all, which differs from a link whose fields are still empty.
class LinkedEngineObject : public ISceneObjectLinkProvider {
public:
    const SceneObjectLink* sceneLink() const override { return hasLink ? &link : nullptr; }
    bool hasLink = true;
    SceneObjectLink link;
};

TEST_F(SceneTest, EngineObjectsReachTheirSceneObjectThroughTheirLink) {
    const std::int32_t object = api::CreateObject(kSceneObjectNull);
    api::SetObjectName(object, name("linked"));
    LinkedEngineObject engine;
    engine.link.handle = object;
    // The handle is passed on from the link as it stands, while the name also needs a nonzero
    // owner word. With the handle set and the owner not, the first query succeeds and the second
    // gives an empty name.
    EXPECT_EQ(api::GetLinkedObjectHandle(&engine), object);
    EXPECT_EQ(api::GetLinkedObjectName(&engine), FixedName{});  // no owner word yet
    engine.link.owner = 3;
    EXPECT_EQ(api::GetLinkedObjectName(&engine), name("linked"));
    engine.hasLink = false;
    // An object without a link and a null pointer end the same way, with -1 for the handle, so
    // callers need no check of their own before asking.
    EXPECT_EQ(api::GetLinkedObjectHandle(&engine), -1);
    EXPECT_EQ(api::GetLinkedObjectHandle(nullptr), -1);
    EXPECT_EQ(api::GetLinkedObjectName(nullptr), FixedName{});
}

}  // namespace
}  // namespace vireo::scene::test
