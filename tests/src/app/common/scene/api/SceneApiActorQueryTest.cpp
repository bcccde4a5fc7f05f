// The scene API's actor queries over live actors: stale defaults, parameters by switch
// number, part indexes outside the controller, the nearest-actor search, delays, weapon
// hand-over reports and the actor commands as posted records.
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <app/common/scene/actor/ActorMotionComponent.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/action/SceneActorFootSe.h>
#include <app/common/scene/api/SceneApi.h>

#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

namespace api = ::vireo::scene::api;
using Varn::Kiva::Engine::Math::Vector;

// Checks the flat scene API from both ends: a test sets fields on a live actor and reads them
// through the API, or calls the API and looks at the actor afterwards. Each test starts with one
// actor and one camera, the camera serving as a live object of the wrong kind. The API takes
// integer handles, and actor() turns the actor's handle into the object behind it. Posted commands
// change nothing until runMainCommandLists() runs them. Report text gathers until printed() takes
// it, so a bare printed() before a step throws away what earlier steps wrote.
class SceneApiActorQueryTest : public SceneTest {
protected:
    // The base set-up comes first: the create calls name no scene of their own, and actor() later
    // looks the handle up in scene_, so the scene must be there already.
    void SetUp() override {
        SceneTest::SetUp();
        actor_ = api::CreateObject(kSceneObjectActor);
        camera_ = api::CreateCamera();
    }
    // Looks the handle up anew on each call and hands out a pointer the test does not own. A
    // deleted object's handle finds null, so a pointer kept across a deletion must not be used
    // again.
    SceneActor* actor() { return scene_->findActor(actor_); }
    std::int32_t actor_ = -1, camera_ = -1;
};

TEST_F(SceneApiActorQueryTest, StaleHandlesAndOtherKindsGiveTheDefaults) {
    // Three ways of not being an actor: a live object of another kind, the "no object" handle, and
    // a handle that leads to nothing. All three must give the same answers.
    for (std::int32_t h : {camera_, -1, 0x7FFF0077}) {
        EXPECT_EQ(api::GetActorCharaKind(h), -1);
        EXPECT_FALSE(api::IsActorKind5Or32769(h));
        std::int32_t id = 5;
        EXPECT_EQ(api::GetActorCharaSpecId(h, &id), -1);
        // Outputs differ without an actor: this one is overwritten with -1, while the name output
        // just below keeps what the caller put there. A caller that ignores the result has to know
        // which kind it is using.
        EXPECT_EQ(id, -1);
        FixedName n = name("keep");
        EXPECT_EQ(api::GetActorCharaSpecName(h, &n), 0);
        EXPECT_EQ(n, name("keep"));
        EXPECT_EQ(api::GetActorNameText(h), nullptr);
        EXPECT_FALSE(api::IsActorBusy(h));
        EXPECT_EQ(api::GetActorParam(h, 0), 0);
        // The bit queries share no common default. This one answers 0 without an actor and the
        // next four answer 1, so folding them into one helper with a single default would change
        // results.
        EXPECT_EQ(api::IsActorState3Bit18(h), 0);
        EXPECT_EQ(api::IsActorState3Bit15(h), 1);
        EXPECT_EQ(api::IsActorState3Bit16(h), 1);
        EXPECT_EQ(api::IsActorState5Bit3(h), 1);
        EXPECT_EQ(api::IsActorState5Bit4(h), 1);
        EXPECT_EQ(api::GetActorControllerFloat(h), 1.0f);
        EXPECT_EQ(api::GetActorClipLevel(h), 1);
        EXPECT_EQ(api::GetActorClipScale1(h), 1.0f);
        EXPECT_EQ(api::GetActorClipScale2(h), 0.0f);
        EXPECT_EQ(api::GetActorCurrentMotionId(h), -1);
        EXPECT_EQ(api::GetActorPartValue(h, 0), -1);
        EXPECT_EQ(api::GetActorPartKivaActor(h, 0), nullptr);
        EXPECT_EQ(api::SetActorDelayFrames(h, 3), 0);
        EXPECT_EQ(api::SetActorStateValue(h, 0, 0, nullptr), 0);
        std::int32_t point = 9;
        EXPECT_EQ(api::GetActorPartAttachPoint(h, &point, 0), 0);
        EXPECT_EQ(point, 0);
        // n still holds "keep" from above, so finding it empty on the next line proves that this
        // call clears its output even when it answers false.
        EXPECT_FALSE(api::GetActorActionValue(h, &n, 0, 0));
        EXPECT_EQ(n, FixedName{});
        EXPECT_EQ(api::GetActorSpecRecordValue(h, 12), -1);
        EXPECT_EQ(api::GetActorSizeValue(h), 0.5f);
    }
    EXPECT_EQ(api::GetActorSpecRecordValue(actor_, 12), 12);  // no spec record: the code
}

TEST_F(SceneApiActorQueryTest, ParamsReadTheBitsOfTheirSwitchNumbers) {
    SceneActor* a = actor();
    // Five bits are set over four different words, and five of the codes below read 1. A code that
    // looked at the wrong word or the wrong bit would show up as a swapped value.
    a->collisionWord = (1u << 27) | (1u << 25);
    a->stateWords[3] = 1u << 9;
    a->stateWords[4] = 1u << 30;
    a->stateWords[5] = 1u;
    struct Case {
        std::int32_t code, value;
    } cases[] = {{0, 1},  {7, 0},  {8, 1},  {28, 0}, {30, 1}, {31, 0},
                 {32, 1}, {40, 1}, {35, 0}, {36, 0}, {99, 0}};
    // Code 99 belongs to no parameter and quietly gives 0, unlike code 1 below, which stops the
    // process. The streamed code names the failing row.
    for (const Case& c : cases) EXPECT_EQ(api::GetActorParam(actor_, c.code), c.value) << c.code;
    // A death test runs its statement in a child process, so the stop does not end this test and
    // the actor can still be used below.
    EXPECT_DEATH(api::GetActorParam(actor_, 1), "code 1 cannot be read");

    // 36 and 38 read the motion component's bank 1 for two character kinds.
    ActorMotionComponent motion;
    // The actor only borrows the address of a local object. The pointer is set back to null at the
    // end because the fixture is torn down after the body returns, when motion no longer exists.
    a->motionComponent = &motion;
    a->actionController->setStateCode(42);
    // With state code 42, code 38 reads 1 until ints[2] becomes 1, then 0. Code 36 gave 0 in the
    // table above, before there was a motion component, and gives 1 below with state code 32815
    // and 31.0 in floats[0].
    EXPECT_EQ(api::GetActorParam(actor_, 38), 1);
    motion.bank1.ints[2] = 1;
    EXPECT_EQ(api::GetActorParam(actor_, 38), 0);
    a->actionController->setStateCode(32815);
    motion.bank1.floats[0] = 31.0f;
    EXPECT_EQ(api::GetActorParam(actor_, 36), 1);
    a->motionComponent = nullptr;
}

TEST_F(SceneApiActorQueryTest, StateWordsNamePlateFieldAndBusy) {
    SceneActor* a = actor();
    // The name plate field starts at bit 19 of word 3. The value 5 is binary 101, so bits 19 and
    // 21 are set, and a field read one bit off would not give 5.
    a->stateWords[3] = 5u << 19;
    EXPECT_EQ(api::GetActorNamePlateField(actor_), 5);
    EXPECT_EQ(api::GetActorNamePlateFieldAlt(actor_), 0);
    // Bit 3 of word 5 decides which of the two getters answers. While it is clear the first gives
    // 5 and the other 0; once it is set they change places, though word 3 still holds the same
    // field.
    a->stateWords[5] = 1u << 3;
    EXPECT_EQ(api::GetActorNamePlateField(actor_), 0);
    EXPECT_EQ(api::GetActorNamePlateFieldAlt(actor_), 5);
    // A live actor with the bit clear gives 0 here, while a handle without an actor gives 1. The
    // default is therefore not the same as an unset bit.
    EXPECT_EQ(api::IsActorState3Bit15(actor_), 0);
    EXPECT_FALSE(api::IsActorBusy(actor_));
    a->stateWords[3] |= 1u << 14;
    EXPECT_TRUE(api::IsActorBusy(actor_));
    // Word 3 is emptied first, so bit 30 of the collision word has to make the actor busy by
    // itself. Either bit is enough.
    a->stateWords[3] = 0;
    a->collisionWord = 1u << 30;
    EXPECT_TRUE(api::IsActorBusy(actor_));
}

TEST_F(SceneApiActorQueryTest, PartIndexesOutsideTheControllerGiveTheDefaultWithAReport) {
    SceneActor* a = actor();
    // Three situations are set up: part 2 has different base and current names, part 5 exists
    // without names, and part 3 does not exist.
    a->actionController->createPart(2);
    a->actionController->getPart(2)->setCharaSpec(name("w_sword"));  // current and base
    a->actionController->getPart(2)->changeCharaSpec(name("w_axe"));  // the current only
    a->actionController->createPart(5);                               // no names
    FixedName n;
    // The last argument picks the name: 1 the base name, 0 the current one. setCharaSpec() wrote
    // "w_sword" to both and changeCharaSpec() then replaced only the current one, so the two
    // answers differ.
    EXPECT_TRUE(api::GetActorActionValue(actor_, &n, 2, 1));
    EXPECT_EQ(n, name("w_sword"));
    EXPECT_TRUE(api::GetActorActionValue(actor_, &n, 2, 0));
    EXPECT_EQ(n, name("w_axe"));
    EXPECT_FALSE(api::GetActorActionValue(actor_, &n, 5, 0));
    EXPECT_FALSE(api::GetActorActionValue(actor_, &n, 3, 1));  // no such part
    // Drops earlier reports so that the count below covers just the five calls with indexes 30,
    // 30, -1, 31 and 30. Each must write one line and go on with its default.
    printed();
    EXPECT_FALSE(api::GetActorActionValue(actor_, &n, 30, 0));
    EXPECT_EQ(api::GetActorPartValue(actor_, 30), -1);
    EXPECT_EQ(api::GetActorPartKivaActor(actor_, -1), nullptr);
    api::SetActorPartsState(actor_, 31, 1);
    std::int32_t point = 4;
    EXPECT_EQ(api::GetActorPartAttachPoint(actor_, &point, 30), 0);
    EXPECT_EQ(point, 0);
    EXPECT_EQ(count(printed(), "part "), 5u);
    // Factors have their own range, 0 to 3, so index 4 is the first one past the end. It gives 0
    // and a report that names the range.
    EXPECT_EQ(api::GetActorFirstPartFactorAt(actor_, 4), 0.0f);
    EXPECT_EQ(count(printed(), "factor 4 (0..3)"), 1u);
    // Parts are counted by their current name: part 2 matches "w_axe" but no longer "w_sword",
    // which is now only its base name. An empty name asks for parts without one.
    EXPECT_EQ(api::CountActorPartsWithSpec(actor_, name("w_axe")), 1);  // part 2's first name
    EXPECT_EQ(api::CountActorPartsWithSpec(actor_, name("w_sword")), 0);
    EXPECT_EQ(api::CountActorPartsWithSpec(actor_, FixedName{}), 1);  // part 5

    // The attach forms keep their stops: a caller's programming error.
    EXPECT_FALSE(api::IsActorPartAttachedAt(actor_, 29, 206));
    EXPECT_DEATH(api::SetActorPartAttach(actor_, 30, 0), "part 30");
    EXPECT_DEATH(api::IsActorPartAttachedAt(actor_, 0, 207), "point 207");
}

TEST_F(SceneApiActorQueryTest, APartAttachedToAPointOfTheMainPartTestsAttachedThere) {
    SceneActor* a = actor();
    ASSERT_TRUE(a->actionController->createPart(3));
    EXPECT_FALSE(api::IsActorPartAttachedAt(actor_, 3, 1));
    api::SetActorPartAttach(actor_, 3, 1);  // "attach_active_shield_left"
    EXPECT_TRUE(api::IsActorPartAttachedAt(actor_, 3, 1));
    EXPECT_FALSE(api::IsActorPartAttachedAt(actor_, 3, 2));
    EXPECT_FALSE(api::IsActorPartAttachedAt(actor_, 4, 1));  // no such part
    // Point 0 stands for point 2 both when attaching and when testing, so 2 and 0 test true
    // afterwards. Point 1 tests false, which shows that a new attachment replaces the old one.
    api::SetActorPartAttach(actor_, 3, 0);                   // point 0 is point 2
    EXPECT_TRUE(api::IsActorPartAttachedAt(actor_, 3, 2));
    EXPECT_TRUE(api::IsActorPartAttachedAt(actor_, 3, 0));
    EXPECT_FALSE(api::IsActorPartAttachedAt(actor_, 3, 1));
    printed();
    // Setting point 207 is refused with a report and part 3 stays at point 2. Testing the same
    // number with IsActorPartAttachedAt() stops the process instead, so the two calls treat a bad
    // point differently.
    api::SetActorPartAttach(actor_, 3, 207);  // the actor refuses a point outside its table
    EXPECT_GE(count(printed() + screenText(), "element 207 outside"), 1u);
    EXPECT_TRUE(api::IsActorPartAttachedAt(actor_, 3, 2));
}

TEST_F(SceneApiActorQueryTest, AttachPointOfAPartNameOutsideTheTableIsZero) {
    SceneActor* a = actor();
    a->actionController->createPart(1);
    a->actionController->getPart(1)->setCharaSpec(name("no_such_point"));
    std::int32_t point = 9;
    // The result 1 says only that the actor and the part index were accepted. That the name is not
    // in the table shows in point, which goes from 9 to 0; a caller has to look at both.
    EXPECT_EQ(api::GetActorPartAttachPoint(actor_, &point, 1), 1);
    EXPECT_EQ(point, 0);
    a->actionController->getPart(1)->setCharaSpec(name("attach_active_weapon_right"));
    EXPECT_EQ(api::GetActorPartAttachPoint(actor_, &point, 1), 1);
    EXPECT_EQ(point, 2);
}

TEST_F(SceneApiActorQueryTest, BorrowingAWeaponFromAnActorWithoutThePartReports) {
    const std::int32_t source = api::CreateObject(kSceneObjectActor);
    // The receiver gets a name that can be found in the report: the text in angle brackets is the
    // borrowing actor, not the source that lacks part 5.
    actor()->rename(name("hero"));
    printed();
    api::BorrowActorWeapon(actor_, source, 5);
    const std::string text = printed() + screenText();
    // Printed and on-screen text are searched together, and the same report may stand in both, so
    // the check asks for at least one match and not for exactly one.
    EXPECT_GE(count(text, "<hero>武器を持っていません"), 1u);
    api::BorrowActorWeapon(actor_, source, 30);  // outside the parts: reported, nothing else
    EXPECT_EQ(count(printed(), "BorrowActorWeapon: part 30"), 1u);
    // A receiver that does not exist must simply be let through; the test passes if the call
    // returns.
    api::BorrowActorWeapon(-1, source, 5);
}

TEST_F(SceneApiActorQueryTest, BorrowedWeaponBecomesTheReceiversMainPart) {
    const std::int32_t source = api::CreateObject(kSceneObjectActor);
    SceneActor* giver = scene_->findActor(source);
    ASSERT_TRUE(giver->actionController->createPart(3));
    SceneActorActionPlayer* weapon = giver->actionController->getPart(3);
    // Nothing is copied: the receiver's main part and its part 0 become the very object the giver
    // holds as part 3, and the adopter handle on that object names the receiver.
    api::BorrowActorWeapon(actor_, source, 3);
    EXPECT_EQ(actor()->actionController->mainPart, weapon);
    EXPECT_EQ(actor()->actionController->getPart(0), weapon);
    EXPECT_EQ(weapon->adopterHandle(), actor_);
    EXPECT_EQ(giver->actionController->getPart(3), weapon);  // the giver still owns it
    // The giver going away takes its part back from the receiver, which gets a fresh part 0.
    api::DeleteObject(source);
    // The giver is looked for only after the command lists have run. From here on the weapon
    // pointer is left alone, since its owner is gone, and the receiver's main part is read again
    // from the controller.
    scene_->runMainCommandLists();
    ASSERT_EQ(scene_->findActor(source), nullptr);
    ASSERT_NE(actor()->actionController->mainPart, nullptr);
    // An adopter handle of -1 means the part is lent to nobody. The receiver is left with a main
    // part of its own and not with a null or a borrowed one.
    EXPECT_EQ(actor()->actionController->mainPart->adopterHandle(), -1);
}

TEST_F(SceneApiActorQueryTest, ReceiverWithWeaponPartsKeepsItsOwnMainPart) {
    const std::int32_t source = api::CreateObject(kSceneObjectActor);
    ASSERT_TRUE(scene_->findActor(source)->actionController->createPart(3));
    // This one extra part makes the difference from the test before: a receiver that already has
    // part 1 adopts nothing and keeps its main part, with a report.
    ASSERT_TRUE(actor()->actionController->createPart(1));
    SceneActorActionPlayer* own = actor()->actionController->mainPart;
    printed();
    api::BorrowActorWeapon(actor_, source, 3);
    EXPECT_EQ(actor()->actionController->mainPart, own);
    EXPECT_GE(count(printed() + screenText(), "nothing adopted"), 1u);
}

TEST_F(SceneApiActorQueryTest, OwnPartsAndLentPartsAreNotBorrowed) {
    // Two possible receivers are needed, because a part that is already lent can be refused only
    // to somebody else.
    const std::int32_t source = api::CreateObject(kSceneObjectActor);
    const std::int32_t second = api::CreateObject(kSceneObjectActor);
    ASSERT_TRUE(scene_->findActor(source)->actionController->createPart(3));
    SceneActorActionPlayer* weapon = scene_->findActor(source)->actionController->getPart(3);
    SceneActorActionPlayer* own = actor()->actionController->mainPart;
    printed();
    api::BorrowActorWeapon(actor_, actor_, 0);  // its own main part: it would free it first
    EXPECT_EQ(actor()->actionController->mainPart, own);
    EXPECT_EQ(own->adopterHandle(), -1);
    api::BorrowActorWeapon(actor_, source, 3);
    // The first loan has to succeed before the second is tried. Otherwise the refusal below could
    // have another cause, so this assertion ends the test.
    ASSERT_EQ(actor()->actionController->mainPart, weapon);
    SceneActorActionPlayer* secondOwn = scene_->findActor(second)->actionController->mainPart;
    api::BorrowActorWeapon(second, source, 3);  // lent already: one adopter only
    EXPECT_EQ(scene_->findActor(second)->actionController->mainPart, secondOwn);
    EXPECT_EQ(weapon->adopterHandle(), actor_);
    const std::string text = printed() + screenText();
    EXPECT_GE(count(text, "this actor's own, nothing adopted"), 1u);
    EXPECT_GE(count(text, "lent to another actor already, nothing adopted"), 1u);
}

TEST_F(SceneApiActorQueryTest, DatabaseCharacterBindsToTheActorOnly) {
    EXPECT_EQ(actor()->getCharaHandle(), -1);
    // The value 42 has to outlast the calls below, which pass 7 to handles that are not actors; a
    // bind that reached the actor by mistake would show as 7.
    api::BindDatabaseChara(actor_, 42);
    EXPECT_EQ(actor()->getCharaHandle(), 42);
    for (std::int32_t h : {camera_, -1, 0x7FFF0077}) api::BindDatabaseChara(h, 7);  // nothing
    EXPECT_EQ(actor()->getCharaHandle(), 42);
}

TEST_F(SceneApiActorQueryTest, DelayFramesBecomeMilliseconds) {
    struct Case {
        std::int32_t frames, ms;
    } cases[] = {{-1, 200}, {0, 0}, {3, 100}, {30, 1000}, {1, 33}};
    for (const Case& c : cases) {
        EXPECT_EQ(api::SetActorDelayFrames(actor_, c.frames), 1);
        EXPECT_EQ(actor()->timedId.id, c.ms) << c.frames;
        EXPECT_EQ(actor()->objectFlagWord2 & 0x60000u, 0x60000u);  // the timed operation runs
    }
}

TEST_F(SceneApiActorQueryTest, NearestActorsComeNearestFirstAndStopAtTheFirstEmptyEntry) {
    const std::int32_t centre = api::CreateObject(kSceneObjectNull);
    std::int32_t near[3];
    // The distances are out of creation order on purpose: 1, 3, 2 must come back as near[0],
    // near[2], near[1], so a search that returned creation order would fail.
    const float distances[3] = {1.0f, 3.0f, 2.0f};
    for (int i = 0; i < 3; ++i) {
        near[i] = api::CreateObject(kSceneObjectActor);
        SceneActor* a = scene_->findActor(near[i]);
        a->setPosition(Vector(distances[i], 0.0f, 0.0f, 1.0f), true);
        a->stateFlags |= 1u << 30;  // materialised with its body
    }
    // The fixture's own actor has no body and never qualifies.
    api::NearestActorQuery q;
    q.centre = centre;
    q.extraRadius = 10.0f;
    q.halfHeight = 1.0f;
    // Mask bits are not plain role numbers: bit 2 lets these actors through, while role 1, set
    // further down, needs bit 1.
    q.roleMask = 1u << 2;  // role 3
    // The 7s show which entries are written. Three actors fit into four places and the entry after
    // the last one gets -1, so a caller may stop there without using the count.
    std::int32_t out[4] = {7, 7, 7, 7};
    EXPECT_EQ(api::FindNearestActors(out, 4, q), 3);
    EXPECT_EQ(out[0], near[0]);
    EXPECT_EQ(out[1], near[2]);
    EXPECT_EQ(out[2], near[1]);
    EXPECT_EQ(out[3], -1);

    std::int32_t none[1] = {7};
    // With no room at all nothing is written, not even the closing -1; a write would go past the
    // caller's array.
    EXPECT_EQ(api::FindNearestActors(none, 0, q), 0);
    EXPECT_EQ(none[0], 7);

    scene_->findActor(near[0])->setRole(1);  // needs bit 1
    EXPECT_EQ(api::FindNearestActors(out, 3, q), 2);
    EXPECT_EQ(out[0], near[2]);
    // Out of reach, out of the height band, or the centre itself.
    q.extraRadius = 1.6f;  // 0.5 + 1.6 reaches 2.1
    EXPECT_EQ(api::FindNearestActors(out, 3, q), 1);
    EXPECT_EQ(out[0], near[2]);
    // Now the centre is itself a matching actor and must not find itself. From x = 2 the actor at
    // x = 3 is 1 away, well within reach.
    q.centre = near[2];
    q.extraRadius = 10.0f;
    EXPECT_EQ(api::FindNearestActors(out, 3, q), 1);  // near[1] from near[2]'s place
    EXPECT_EQ(out[0], near[1]);
    // Only the height changes: 5 units up against a half height of 1 puts the actor outside the
    // band, although its x distance from the centre is still 1.
    scene_->findActor(near[1])->setPosition(Vector(3.0f, 5.0f, 0.0f, 1.0f), true);
    EXPECT_EQ(api::FindNearestActors(out, 3, q), 0);
}

TEST_F(SceneApiActorQueryTest, ActorCommandsAreCheckedPostsWithTheirSlots) {
    // The order of the arguments is not the order of the slots: the two floats go into slots 1 and
    // 2, and the 3 passed before them ends up in slot 3.
    api::PostCommand212(actor_, 3, 0.5f, 0.25f);
    api::SetActorPartFade(actor_, 4, 1.5f, 2);
    api::SetActorPartBit44(actor_, 6);
    api::SetActorNamePlateField(actor_, 5);
    // 0x101 keeps only its low byte 0x01, so slot 1 must read 1.
    api::PostCommand217(actor_, 0x101);  // a byte: the low eight bits
    // This is a copy of the waiting list, so it can still be read however the real list changes.
    const std::vector<SceneCommand> posted = scene_->listedCommands(0);
    ASSERT_EQ(posted.size(), 5u);
    EXPECT_EQ(posted[4].id, 217);
    EXPECT_EQ(posted[4].arg(1), 1);
    EXPECT_EQ(posted[0].id, 212);
    EXPECT_EQ(posted[0].slots[1].asFloat(), 0.5f);
    EXPECT_EQ(posted[0].slots[2].asFloat(), 0.25f);
    EXPECT_EQ(posted[0].arg(3), 3);
    EXPECT_EQ(posted[1].id, 213);
    EXPECT_EQ(posted[1].arg(1), 4);
    EXPECT_EQ(posted[1].slots[2].asFloat(), 1.5f);
    EXPECT_EQ(posted[1].arg(3), 2);
    EXPECT_EQ(posted[2].id, 214);
    EXPECT_EQ(posted[2].arg(1), 6);
    EXPECT_EQ(posted[3].id, 188);
    // Command 188 serves several setters and tells them apart by slot 1: 39 is the name plate
    // field here, 35 and 37 are the two display name forms below. Slot 2 carries the new value.
    EXPECT_EQ(posted[3].arg(1), 39);
    EXPECT_EQ(posted[3].arg(2), 5);
    scene_->runMainCommandLists();
    // The setter only posted a command. The getter sees 5 because the lists have been run in
    // between; read straight after the setter, the actor would not have the value yet.
    EXPECT_EQ(api::GetActorNamePlateField(actor_), 5);

    // The display name's text id reaches command 188's name slot.
    static std::vector<std::pair<std::int32_t, FixedName>> seen;
    seen.clear();
    testing::setCommandObserver([](Scene&, SceneCommand& r) {
        if (r.id == 188) seen.emplace_back(r.arg(1), r.slots[3].asName());
    });
    api::SetActorDisplayName(actor_, name("txt_hero"));
    api::SetActorDisplayNameText(actor_, name("txt_b"));
    scene_->runMainCommandLists();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, 35);
    EXPECT_EQ(seen[0].second, name("txt_hero"));
    EXPECT_EQ(seen[1].first, 37);
}

TEST_F(SceneApiActorQueryTest, ValueQueryTypeZeroIsTheMotionsElapsedFrames) {
    ActorMotionComponent motion;
    actor()->motionComponent = &motion;
    // With the stamp equal to the current frame, no frames have elapsed and the answer is 0. The
    // line after gets 0 for a missing actor too, so the number alone does not tell the two apart.
    motion.stamp = scene_->frameCounter();
    EXPECT_EQ(api::QueryActorValue(actor_, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(api::QueryActorValue(-1, 0, 0, 0, 0, 0), 0);
    api::ResetActorMachineValue(actor_, 3);
    // Resetting value 3 leaves its mark in the motion component as bit 2, mask 0x4, of the first
    // flag word.
    EXPECT_NE(motion.flags[0] & 0x4u, 0u);
    Vector v{5, 5, 5, 5};
    // The result 0 does not mean the output was left alone: the 5s are replaced, with x = 0 and w
    // = 1.
    EXPECT_EQ(api::GetActorBoundary(actor_, &v), 0);
    EXPECT_EQ(v.w, 1.0f);
    EXPECT_EQ(v.x, 0.0f);
    actor()->motionComponent = nullptr;
}

TEST_F(SceneApiActorQueryTest, KindFollowsTheRidingChain) {
    const std::int32_t carried = api::CreateObject(kSceneObjectActor);
    actor()->actionController->setStateCode(5);
    scene_->findActor(carried)->actionController->setStateCode(9);
    EXPECT_TRUE(api::IsActorKind5Or32769(actor_));
    // Riding takes two links: the carrier's rider and the carried actor's ridingTarget. The kind
    // then comes from the carried actor, so the query on the carrier changes from 5 to 9.
    actor()->rider = carried;
    scene_->findActor(carried)->ridingTarget = actor_;
    EXPECT_EQ(api::GetActorCharaKind(actor_), 9);
    EXPECT_TRUE(api::IsActorCarrying(actor_));
    EXPECT_TRUE(api::IsActorRiding(carried));
    EXPECT_FALSE(api::IsActorRiding(actor_));
    // Adding 0x10000 keeps the low 16 bits of the handle and changes the upper ones. A lookup that
    // compared only the low half would wrongly find the carried actor.
    actor()->rider = carried + 0x10000;  // a stale rider handle carries nothing
    EXPECT_FALSE(api::IsActorCarrying(actor_));
    actor()->rider = -1;
}

// The kind is the state an accepted state change leaves in the actor's action controller:
// the scene's readers and the flat query see the same code, the carried actor's through its
// chain's root.
TEST_F(SceneApiActorQueryTest, KindIsTheStateCodeAStateChangeLeaves) {
    SceneActor* a = actor();
    EXPECT_EQ(0, a->getCharaKind());
    // The code 34 lies inside the range 33 to 36, so one state change serves both the exact reads
    // and the range test below.
    a->requestState(34, 0, false, false);
    EXPECT_EQ(34, a->getCharaKind());
    EXPECT_EQ(34, api::GetActorCharaKind(actor_));
    EXPECT_TRUE(a->isCharaKind33To36());
    a->requestState(-1, 0, false, false);  // the stop reads 0
    EXPECT_EQ(0, a->getCharaKind());

    const std::int32_t carried = api::CreateObject(kSceneObjectActor);
    SceneActor* c = scene_->findActor(carried);
    // The carrier's own code is 0 at this point, so a 49 read from it can only have come through
    // the riding links.
    c->requestState(49, 0, false, false);
    a->rider = carried;
    c->ridingTarget = actor_;
    EXPECT_EQ(49, a->getCharaKind());
    EXPECT_EQ(49, api::GetActorCharaKind(actor_));
    // Both ends of the link are undone, and the carrier reads its own 0 again: the 49 was never
    // stored in it.
    a->rider = -1;
    c->ridingTarget = -1;
    EXPECT_EQ(0, a->getCharaKind());
}

TEST_F(SceneApiActorQueryTest, LockedReadsWaitForTheObjectLockAndStateChangesForTheActorCallLock) {
    using namespace std::chrono_literals;
    // Another thread holds the lock; the read must wait for its release.
    auto heldWhile = [&](auto lockIt, auto unlockIt, auto read) {
        std::promise<void> locked, release;
        // Locking and unlocking both happen on this one thread. The first promise tells the test
        // that the lock is held, the second tells the thread to give it up.
        std::thread holder([&] {
            lockIt();
            locked.set_value();
            release.get_future().wait();
            unlockIt();
        });
        // Without this wait the reader could start before the lock is taken, finish at once and be
        // judged as not waiting.
        locked.get_future().wait();
        auto reader = std::async(std::launch::async, read);
        // A read that ignores the lock would normally finish well within 50 ms. The release comes
        // only after this check, so a read that respects the lock cannot be ready yet.
        const bool waited = reader.wait_for(50ms) == std::future_status::timeout;
        release.set_value();
        const bool finished = reader.wait_for(5s) == std::future_status::ready;
        // The thread must be joined before the helper returns, because destroying a std::thread
        // that is still joinable ends the program. It can finish by now, as the release has been
        // given.
        holder.join();
        return waited && finished;
    };
    SceneActor* a = actor();
    EXPECT_TRUE(
        heldWhile([&] { a->lock(); }, [&] { a->unlock(); }, [&] { return api::GetActorParam(actor_, 0); }));
    EXPECT_TRUE(
        heldWhile([&] { a->lock(); }, [&] { a->unlock(); }, [&] { return api::GetActorClipLevel(actor_); }));
    EXPECT_TRUE(heldWhile([&] { a->lock(); }, [&] { a->unlock(); }, [&] {
        std::int32_t data = 0;
        api::ReadActorMainPartData(actor_, &data);
        return data;
    }));
    EXPECT_TRUE(heldWhile([&] { a->lock(); }, [&] { a->unlock(); }, [&] {
        api::SetActorMovementData(actor_, nullptr);
        return 0;
    }));
    // The state change is tested against the scene's lock and not the actor's own, unlike the four
    // calls above.
    EXPECT_TRUE(heldWhile([&] { scene_->lock(Scene::kActorCallLock); },
                          [&] { scene_->unlock(Scene::kActorCallLock); },
                          [&] { return api::SetActorStateValue(actor_, 0, 0, nullptr); }));
}

TEST_F(SceneApiActorQueryTest, PlainValuesReadBackWithTheirWidthsAndSigns) {
    SceneActor* a = actor();
    a->optionWord = 0x1234;
    // The values sit where a wrong type would show: 200 read as a signed byte would be -56, 0xFFFF
    // as a signed 16-bit value would be -1, and -70000 does not fit into 16 bits at all.
    a->levelByte = 200;
    a->valueU16 = 0xFFFF;
    a->valueS8 = -3;
    a->value32 = -70000;
    a->floatValues[2] = 2.5f;
    a->attributeWord = 0x3Fu << 2;  // all six bits: -1
    EXPECT_EQ(api::GetActorParam(actor_, 34), 0x1234);
    EXPECT_EQ(api::GetActorLevelByte(actor_), 200);
    EXPECT_EQ(api::GetActorValueU16(actor_), 0xFFFF);
    EXPECT_EQ(api::GetActorValueS8(actor_), -3);
    EXPECT_EQ(api::GetActorValue32(actor_), -70000);
    EXPECT_EQ(api::GetActorFloatC(actor_), 2.5f);
    EXPECT_EQ(api::GetActorStateField6(actor_), -1);
    // The field is six bits wide from bit 2 and signed, so it runs from -32 to 31. With the top
    // bit clear, 0x1F is its largest value, 31; with all six bits set, 0x3F reads -1.
    a->attributeWord = 0x1Fu << 2;
    EXPECT_EQ(api::GetActorStateField6(actor_), 31);
    api::SetActorLinkValue(actor_, 8);
    EXPECT_EQ(api::GetActorLinkValue(actor_), 8);
    int record = 0;
    api::SetActorBindPointer(actor_, &record);
    EXPECT_EQ(a->bindPointer, &record);
    api::SetActorBindValue(actor_, 4);
    // Only the low byte is kept: 0x1FF becomes 0xFF, with no clamping and no report.
    api::SetActorByteValue(actor_, 0x1FF);
    EXPECT_EQ(a->bindValue, 4);
    EXPECT_EQ(a->byteValue, 0xFF);
    for (std::int32_t h : {camera_, -1}) {
        EXPECT_EQ(api::GetActorLevelByte(h), 0);
        EXPECT_EQ(api::GetActorStateField6(h), 0);
        EXPECT_EQ(api::GetActorFloatA(h), 0.0f);
        EXPECT_EQ(api::GetActorLinkValue(h), 0);
        api::SetActorBindPointer(h, &record);  // nothing
    }
}

TEST_F(SceneApiActorQueryTest, NamesAndTheAlternativeName) {
    SceneActor* a = actor();
    api::SetActorThirdName(actor_, name("third"));
    EXPECT_EQ(a->thirdName, name("third"));
    a->fourthName = name("fourth");
    FixedName out;
    api::GetActorFourthName(actor_, &out);
    EXPECT_EQ(out, name("fourth"));
    api::GetActorAltName(actor_, &out);
    EXPECT_EQ(out, FixedName{});  // no alternative name and no spec record
    const FixedName alt = name("alt_hero");
    std::uint32_t words[4];
    // The setter takes the name as four 32-bit words, 16 bytes in all. Copying the characters with
    // memcpy avoids reading a char array through a pointer to integers.
    std::memcpy(words, alt.chars, sizeof words);
    api::SetActorAltName(actor_, words);
    api::GetActorAltName(actor_, &out);
    EXPECT_EQ(out, alt);
    api::SetActorNameAndValues(actor_, name("nv"), 1.5f, 2, 3);
    EXPECT_EQ(a->nameAndValues.name, name("nv"));
    EXPECT_EQ(a->nameAndValues.b, 3);
    api::ClearActorNameAndValues(actor_);
    EXPECT_EQ(a->nameAndValues.name, FixedName{});
    // Something has to be in out beforehand, or an empty result would not show that the getter
    // clears it when there is no actor.
    out = name("x");
    api::GetActorFourthName(camera_, &out);
    EXPECT_EQ(out, FixedName{});
}

TEST_F(SceneApiActorQueryTest, PartAndControllerOperationsAnswerTheirDefaultsWithoutAnActor) {
    // One table over a camera, no object and a stale handle: none of them is an actor.
    for (std::int32_t h : {camera_, -1, 0x7FFF0077}) {
        // The two name getters differ without an actor: GetActorSpecName() empties its output,
        // while GetActorSpecRecordName() leaves it as it was. Hence n is filled again between
        // them.
        FixedName n = name("keep");
        EXPECT_EQ(api::GetActorSpecName(h, &n), 0);
        EXPECT_EQ(n, FixedName{});
        // Even an empty name is no match for a missing actor, though the getter above has just
        // given an empty name for the same handle.
        EXPECT_FALSE(api::IsActorSpecName(h, FixedName{}));
        n = name("keep");
        EXPECT_EQ(api::GetActorSpecRecordName(h, &n), 0);
        EXPECT_EQ(n, name("keep"));
        EXPECT_EQ(api::GetActorSpecSixteenths(h), 0.0f);
        EXPECT_EQ(api::IsActorPart0Bit1(h), 0);
        // This value and the ready value below default to 1, while the queries around them answer
        // 0 or false. Code that waits for readiness is not held up by a missing actor.
        EXPECT_EQ(api::GetActorPart0AnimState(h), 1);
        EXPECT_EQ(api::GetActorPart0Ready(h), 1);
        EXPECT_FALSE(api::IsAnyActorPartSet(h));
        EXPECT_EQ(api::GetActorControllerMode(h), 0);
        EXPECT_EQ(api::GetActorFirstPartFactor(h), 0.0f);
        EXPECT_EQ(api::GetActorFootSound(h), nullptr);
        EXPECT_FALSE(api::IsActorControllerSettled(h));
        EXPECT_EQ(api::SetActorControllerFloat(h, 2.0f), 0);
        EXPECT_EQ(api::SetActorControllerValue(h, 2), 0);
        EXPECT_EQ(api::SetActorControllerValue2(h, 2), 0);
        EXPECT_EQ(api::CopyActorControllerValueA(h), 0);
        EXPECT_EQ(api::CopyActorControllerValueB(h), 0);
        EXPECT_EQ(api::CopyActorControllerValueC(h), 0);
        EXPECT_EQ(api::GetActorControllerFloat2(h), 1.0f);
        EXPECT_EQ(api::QueryActorState(h, 1), 0);
        EXPECT_EQ(api::QueryActorKind(h, 4), 0);
        EXPECT_EQ(api::GetObjectMainPartStatusA(h), 0);
        EXPECT_EQ(api::GetObjectMainPartStatusB(h), 0);
        EXPECT_EQ(api::TestActorControllerFlag(h, 1), 0);
        EXPECT_EQ(api::ProbeActorGround(h, 0.0f, 1.0f, 2.0f), 0);
        EXPECT_EQ(api::ApplyActorPairValue(h, 1, 2), 0);
        EXPECT_EQ(api::CallActorNothing(h), 0);
        EXPECT_EQ(api::CallActorNothingWithValue(h, 3), 0);
        EXPECT_EQ(api::IsActorByteFlag0(h), 0);
        std::int32_t data = 7;
        // The second output may be null. The first is cleared to 0, in contrast to the vector
        // below, which keeps its 7s.
        EXPECT_EQ(api::GetActorControllerData(h, &data, nullptr), 0);
        EXPECT_EQ(data, 0);
        Vector v{7, 7, 7, 7};
        EXPECT_EQ(api::GetActorMainPartVector(h, &v), 0);
        EXPECT_EQ(v.x, 7.0f);
        // The placement outputs: the first three cleared, the rest the actor's to fill.
        n = name("keep");
        std::int32_t a = 5, b = 6, rest[6] = {9, 9, 9, 9, 9, 9};
        api::GetActorPlacementInfo(h, &n, &a, &b, &rest[0], &rest[1], &rest[2], &rest[3], &rest[4], &rest[5]);
        EXPECT_EQ(n, FixedName{});
        EXPECT_EQ(a, 0);
        EXPECT_EQ(b, 0);
        EXPECT_EQ(rest[0], 9);
        // Setters and operations do nothing.
        api::PushActorActionPair(h, 1, 2);
        api::ResetActorActionPairs(h);
        api::PassActorPartsValue(h, 1);
        api::PassActorPartsValue2(h, 1);
        api::RefreshActorActiveParts(h);
        api::SetActorPart0RecordValue(h, 1);
        api::ApplyActorPart0Named(h, "x", nullptr, 1.0f);
        api::ReadActorMainPartData(h, &data);
        api::ReadActorMainPartData2(h, &data);
        api::ResetActorMainPartState(h);
        api::SetActorMovementData(h, &data);
        api::SetActorControllerPair(h, 1, 2.0f);
        api::DropActorHeight(h);
        api::SnapActorToGroundNow(h);
        api::SnapActorToFloor(h);
        api::SetActorSlotValue(h, 1);
        api::SetActorOverlapBody(h, name("body"), 1);
        api::SetActorOverlapBodyAnyName(h, name("body"), 0);
        api::SetActorPart0Value(h, 1);
        api::ResetActorFootSound(h);
    }
    // These two take a pointer and not a handle, so null is their way of saying "nothing there".
    EXPECT_EQ(api::SetLinkedActorFootSound(nullptr, 1, 2), 0);
    EXPECT_EQ(api::SetLinkedActorFootSoundMute(nullptr, 1), 0);
    // This call takes no handle and so stands outside the loop.
    api::PassAllActorsPartsValue(1);
}

TEST_F(SceneApiActorQueryTest, TheActorsOwnSpecNameIsComparedWhole) {
    actor()->charaSpecName = name("c001_spec");
    FixedName n;
    EXPECT_EQ(api::GetActorSpecName(actor_, &n), 1);
    EXPECT_EQ(n, name("c001_spec"));
    EXPECT_TRUE(api::IsActorSpecName(actor_, name("c001_spec")));
    // One character short of the stored name: a comparison that accepted a prefix would answer
    // true.
    EXPECT_FALSE(api::IsActorSpecName(actor_, name("c001_spe")));
    // No spec record: an empty record name, answered.
    n = name("keep");
    // For a real actor the result is 1 and the name is emptied; without an actor it is 0 and the
    // name is kept. The result tells an actor without a record from no actor at all.
    EXPECT_EQ(api::GetActorSpecRecordName(actor_, &n), 1);
    EXPECT_EQ(n, FixedName{});
}

TEST_F(SceneApiActorQueryTest, FactorsAreTheFirstActivePartsFadeWeights) {
    SceneActorActionPlayer* first = actor()->actionController->activePart(0);
    ASSERT_NE(first, nullptr);
    first->setFade(0.5f, 0.0f, 0.0f, 1);  // at once
    first->setFade(0.25f, 0.0f, 0.0f, 3);
    // The single factor is the product of the four weights: 1 * 0.5 * 1 * 0.25 = 0.125. Weights
    // never set count as 1 and so do not change it.
    EXPECT_FLOAT_EQ(api::GetActorFirstPartFactor(actor_), 0.125f);
    struct Case {
        std::int32_t index;
        float factor;
    } cases[] = {{0, 1.0f}, {1, 0.5f}, {2, 1.0f}, {3, 0.25f}, {4, 0.0f}, {-1, 0.0f}};
    for (const Case& c : cases) EXPECT_EQ(api::GetActorFirstPartFactorAt(actor_, c.index), c.factor) << c.index;
}

TEST_F(SceneApiActorQueryTest, AnEngineActorOnAPartMakesTheActorBusyAndAPartSet) {
    SceneActor* a = actor();
    EXPECT_FALSE(api::IsAnyActorPartSet(actor_));
    ASSERT_TRUE(a->actionController->createPart(4));
    // This engine actor and the one below live on the test's stack and the parts only point at
    // them. Both are unbound again before the body ends, so the fixture's teardown does not meet a
    // dead pointer.
    Varn::Kiva::Engine::Fw::SceneObject::Actor weapon("weapon", 1, nullptr);
    a->actionController->getPart(4)->bindEngineActor(&weapon);
    EXPECT_TRUE(api::IsAnyActorPartSet(actor_));
    EXPECT_FALSE(api::IsActorBusy(actor_));  // only the main part's counts
    a->actionController->getPart(4)->bindEngineActor(nullptr);

    Varn::Kiva::Engine::Fw::SceneObject::Actor body("body", 1, nullptr);
    a->actionController->mainPart->bindEngineActor(&body);
    EXPECT_TRUE(api::IsActorBusy(actor_));  // both state bits clear
    a->actionController->mainPart->bindEngineActor(nullptr);
    EXPECT_FALSE(api::IsActorBusy(actor_));
}

TEST_F(SceneApiActorQueryTest, RefreshClearsEveryActivePartsRefreshBit) {
    SceneActor* a = actor();
    ASSERT_TRUE(a->actionController->createPart(2));
    // The bit is first set on each active part. If it started out clear, the check after the
    // refresh would pass without the refresh having done anything.
    for (std::int32_t i = 0; i < a->actionController->activeCount(); ++i)
        a->actionController->activePart(i)->setStateFlag(10, true);
    api::RefreshActorActiveParts(actor_);
    for (std::int32_t i = 0; i < a->actionController->activeCount(); ++i)
        EXPECT_EQ(a->actionController->activePart(i)->stateFlags() & (1u << 10), 0u) << i;
}

// The foot-sound component is part 0's footstep listener: none until one is installed, the
// installed one while it lives, none again once released.
TEST_F(SceneApiActorQueryTest, FootSoundIsPartZerosFootstepListener) {
    SceneActorActionPlayer* part0 = actor()->actionController->getPart(0);
    ASSERT_NE(part0, nullptr);
    EXPECT_EQ(api::GetActorFootSound(actor_), nullptr);
    auto* feet = new FootSeEventListener();
    part0->installFootSounds(feet);
    // The getter hands back the very object that was installed, not a copy. After the release
    // below, feet must not be used again, so only the getter's answer is checked.
    EXPECT_EQ(api::GetActorFootSound(actor_), feet);
    part0->releaseFootSounds();
    EXPECT_EQ(api::GetActorFootSound(actor_), nullptr);
}

TEST_F(SceneApiActorQueryTest, OperationsTheActorLayerLacksSayItOnceAndAnswerTheDefault) {
    // The first call may say it (unless an earlier test did); later calls stay quiet.
    EXPECT_EQ(api::QueryActorState(actor_, 2), 0);
    api::SetActorOverlapBody(actor_, name("body"), 1);
    // The calls above may have used up the one report each operation gives; this drops that text.
    // The count of 0 at the end therefore covers only the three repeated rounds.
    printed();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(api::QueryActorState(actor_, 2), 0);
        api::SetActorOverlapBody(actor_, name("body"), 1);
    }
    EXPECT_EQ(count(printed(), "is not built yet"), 0u);
}

// Every actor that is active takes the state as its action code (a stop reads 0); an actor
// marked inactive keeps its own.
TEST_F(SceneApiActorQueryTest, ActionStatesReachEveryActiveActorOnly) {
    const std::int32_t second = api::CreateObject(kSceneObjectActor);
    const std::int32_t asleep = api::CreateObject(kSceneObjectActor);
    for (std::int32_t handle : {actor_, second, asleep}) {
        SceneActor* a = scene_->findActor(handle);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(a->actionController, nullptr);
        a->setFlagBits(SceneObject::kFlagActive, handle != asleep);
        // All three actors start from 9, a code that none of the calls below passes, so a 9 found
        // later means the actor was not touched.
        a->actionController->actionCode = 9;
    }
    api::SetActorActionStates(0);
    EXPECT_EQ(actor()->actionController->actionCode, 0);
    EXPECT_EQ(scene_->findActor(second)->actionController->actionCode, 0);
    EXPECT_EQ(scene_->findActor(asleep)->actionController->actionCode, 9);
    // A stop is passed as -1 but stored as 0. The code was 0 already, so this shows that -1 itself
    // is not written.
    api::SetActorActionStates(-1);
    EXPECT_EQ(actor()->actionController->actionCode, 0);
    api::SetActorActionStates(4);
    EXPECT_EQ(scene_->findActor(second)->actionController->actionCode, 4);
    // After three calls with different states the inactive actor still has its 9, so the flag
    // keeps out ordinary states as well as stops.
    EXPECT_EQ(scene_->findActor(asleep)->actionController->actionCode, 9);
}

}  // namespace
}  // namespace vireo::scene::test
