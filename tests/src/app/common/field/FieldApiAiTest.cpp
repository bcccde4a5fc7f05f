// The field API for NPC AI: factor ids checked by slot and generation, binding, the near
// searches, binding factors to objects, the AI's flags and masks, and items queued in order.
#include <app/common/field/FieldApiAi.h>
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/PlayerController.h>
#include <app/common/field/ai/FieldAi.h>
#include <app/common/field/ai/FieldAiFactorManager.h>

#include "../scene/SceneFixture.h"

namespace vireo::field {
namespace {

using scene::test::name;
using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

// Drives the AI calls of the field API on real managers and reads the outcome from the factors,
// the AIs and the posted scene calls. Creating a factor gives an id; getFactor turns it into the
// record whose key, bound handle and flags the later binds and searches work on. Queued items,
// flags, masks and steps go instead to a FieldAi that a test attaches to an object. The tests
// share the fixture's managers, which exist only between SetUp and TearDown.
Matrix44 at(float x, float y, float z) {
    Matrix44 m;
    m.setIdentity();
    m[3] = Vector(x, y, z, 1.0f);
    return m;
}

// Owns the AIs that the objects point to. The vector is destroyed with the fixture, after TearDown
// has taken the field interface down, so no object is left pointing at a deleted AI while the
// managers still exist.
class FieldApiAiTest : public scene::test::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // Must come before the object manager is fetched, since the two pointers below are kept
        // for the whole test.
        FieldInterface::create();
        objects_ = FieldObjectManager::getInstance();
        factors_ = &objects_->aiFactors();
    }
    void TearDown() override {
        FieldInterface::destroy();
        SceneTest::TearDown();
    }
    // Makes an object with an AI attached and returns the object's id. Tests reach the AI through
    // ais_.back(), which is the one made last. The default handle -1 leaves the object without a
    // scene object.
    std::int32_t withAi(const char* n, bool active = true, std::int32_t handle = -1) {
        const std::int32_t id = objects_->createObject(name(n), FixedName{}, 0);
        ais_.emplace_back(new ai::FieldAi(name(n)));
        ais_.back()->active = active;
        // The object gets a bare pointer. It stays good when the vector grows, because growth
        // moves the unique_ptrs and not the AIs.
        objects_->getObject(id)->ai = ais_.back().get();
        objects_->getObject(id)->sceneHandle = handle;
        return id;
    }
    FieldObjectManager* objects_ = nullptr;
    ai::FieldAiFactorManager* factors_ = nullptr;
    std::vector<std::unique_ptr<ai::FieldAi>> ais_;
};

TEST_F(FieldApiAiTest, StaleAndOutOfRangeFactorIdsTouchNothing) {
    const std::uint32_t first = api::CreatePointAiFactor(at(0, 0, 0), 5.0f, -1, 1, 0, 0, 0);
    ASSERT_NE(0u, first);
    const FixedName firstKey = factors_->getFactor(first)->key;
    EXPECT_TRUE(api::IsAiFactorRegistered(firstKey));
    EXPECT_EQ(0, api::ReleaseAiFactor(first));
    EXPECT_FALSE(api::IsAiFactorRegistered(firstKey));
    // An id holds the slot in its low 16 bits and a generation above them. Releasing the first
    // factor frees its slot, so this one lands there, and only the generation tells the two ids
    // apart.
    const std::uint32_t second = api::CreatePointAiFactor(at(1, 0, 0), 5.0f, -1, 1, 0, 0, 0);
    EXPECT_EQ(first & 0xFFFFu, second & 0xFFFFu);  // the same slot, a new generation
    EXPECT_NE(first, second);
    // The slot 512 case carries the generation of the live factor, so only its slot number can
    // give it away. The stale id is the reverse: a slot in use with an old generation.
    struct Case {
        const char* label;
        std::uint32_t id;
    } const cases[] = {
        {"stale generation", first}, {"slot 512", (second & 0xFFFF0000u) | 512u},
        {"slot 65535", 0xFFFFFFFFu},  {"zero", 0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(0, api::ReleaseAiFactor(c.id));
        api::ReleaseAiFactorIfSet(c.id);
        // Answers 1 even though neither the object nor the factor can be found.
        EXPECT_EQ(1, api::ApplyAiFactorToObject(-1, c.id));
        EXPECT_EQ(nullptr, factors_->getFactor(c.id));
        // Checked after each bad id, because a call that looked at the slot alone would have
        // released the second factor.
        EXPECT_EQ(1, factors_->activeCount());
        EXPECT_NE(nullptr, factors_->getFactor(second));
    }
}

TEST_F(FieldApiAiTest, ABoundFactorIsNotBoundAgain) {
    const std::uint32_t id = api::CreateOriginAiFactor();
    const FixedName key = factors_->getFactor(id)->key;
    EXPECT_FALSE(api::BindAiFactor(name("nokey"), 5, 0));
    // The last argument 1 shows up as bit 18 of the flags, which the unbind below clears again.
    EXPECT_TRUE(api::BindAiFactor(key, 0x10007, 1));
    EXPECT_EQ(0x10007, factors_->getFactor(id)->bound);
    EXPECT_NE(0u, factors_->getFactor(id)->flags & (1u << 18));
    // A factor that is already bound refuses a new handle and keeps the first one, here 0x10007.
    EXPECT_FALSE(api::BindAiFactor(key, 0x20009, 0));
    EXPECT_EQ(0x10007, factors_->getFactor(id)->bound);
    // Unbinding returns the factor itself and sets bound to -1, the state in which the next bind
    // succeeds again.
    EXPECT_EQ(factors_->getFactor(id), api::UnbindAiFactor(key));
    EXPECT_EQ(-1, factors_->getFactor(id)->bound);
    EXPECT_EQ(0u, factors_->getFactor(id)->flags & (1u << 18));
    EXPECT_TRUE(api::BindAiFactor(key, 3, 0));
}

TEST_F(FieldApiAiTest, TheIdleSearchKeepsTwentyUnitsAwayAndReservesItsFind) {
    // The factors stand 10 and 25 units from the origin, one on each side of the limit of twenty.
    const std::uint32_t close = api::CreatePointAiFactor(at(10, 0, 0), 1.0f, -1, 0, 0, 0, 0);
    const std::uint32_t far = api::CreatePointAiFactor(at(0, 0, 25), 1.0f, -1, 0, 0, 0, 0);
    factors_->getFactor(close)->type = 1;
    factors_->getFactor(far)->type = 1;
    // Recognizable values in both outputs show whether a search that finds nothing leaves them
    // alone.
    FixedName key = name("none");
    Matrix44 out = at(7, 7, 7);
    api::FindAiFactorNear(&key, &out, Vector(0, 0, 0, 1), 15.0f, 4);
    EXPECT_EQ(name("none"), key);  // the only one in range is too close: nothing written
    EXPECT_EQ(7.0f, out[3].x);
    // The larger radius takes in both factors, but the nearer one is still passed over and the one
    // at 25 is found.
    api::FindAiFactorNear(&key, &out, Vector(0, 0, 0, 1), 30.0f, 4);
    EXPECT_EQ(factors_->getFactor(far)->key, key);
    EXPECT_EQ(25.0f, out[3].z);
    // This search hands the matrix over as it is, while modes 2 and 0 turn it.
    EXPECT_EQ(1.0f, out[0].x);
    // The value -2 marks the factor as reserved before any object is bound to it, which is enough
    // to hide it from the next search.
    EXPECT_EQ(-2, factors_->getFactor(far)->bound);
    key = name("none");
    api::FindAiFactorNear(&key, &out, Vector(0, 0, 0, 1), 30.0f, 4);  // the far one is reserved now
    EXPECT_EQ(name("none"), key);
}

TEST_F(FieldApiAiTest, TheMarkedSearchTurnsTheMatrixHalfAround) {
    Matrix44 placed = at(0, 0, 15);
    // A turned placement with unequal parts, so that a changed sign or a swapped row would be
    // noticed; an identity matrix would hide some of these mistakes.
    placed[0] = Vector(0.6f, 0.0f, 0.8f, 0.0f);
    placed[2] = Vector(-0.8f, 0.0f, 0.6f, 0.0f);
    const std::uint32_t id = api::CreatePointAiFactor(placed, 1.0f, -1, 0, 0, 0, 1u << 15);
    factors_->getFactor(id)->chance = 30;  // always taken
    FixedName key;
    Matrix44 out;
    api::FindAiFactorNear(&key, &out, Vector(0, 0, 0, 1), 20.0f, 2);
    EXPECT_EQ(factors_->getFactor(id)->key, key);
    // Half a turn about the upright axis negates rows 0 and 2 and keeps rows 1 and 3: (0.6, 0,
    // 0.8) becomes (-0.6, 0, -0.8), while the position stays at z = 15.
    EXPECT_FLOAT_EQ(-0.6f, out[0].x);
    EXPECT_FLOAT_EQ(-0.8f, out[0].z);
    EXPECT_FLOAT_EQ(0.8f, out[2].x);
    EXPECT_FLOAT_EQ(1.0f, out[1].y);
    EXPECT_FLOAT_EQ(15.0f, out[3].z);
    EXPECT_EQ(-1, factors_->getFactor(id)->bound);  // the marked search reserves nothing
    // The free search reserves with bit 7 and turns the matrix too.
    api::FindAiFactorNear(&key, &out, Vector(0, 0, 0, 1), 20.0f, 0);
    EXPECT_EQ(-2, factors_->getFactor(id)->bound);
    EXPECT_NE(0u, factors_->getFactor(id)->flags & (1u << 7));
    // Still -0.6, so the turn starts from the factor's own matrix; turning the earlier result once
    // more would give 0.6.
    EXPECT_FLOAT_EQ(-0.6f, out[0].x);
}

TEST_F(FieldApiAiTest, BindingToAnObjectWaitsWithKeepAndReleasesWhenTheMasksRefuse) {
    const std::int32_t npc = withAi("npc", true, 0x10003);
    const std::uint32_t id = api::CreateOriginAiFactor();
    ai::FieldAiFactor* f = factors_->getFactor(id);
    FixedName key = f->key;
    // With the last argument 1 the factor takes the object's scene handle, starts a wait of 30 and
    // leaves the caller's key as it was.
    api::BindObjectAiFactor(npc, &key, 1);
    EXPECT_EQ(0x10003, f->bound);
    EXPECT_EQ(30, f->wait);
    EXPECT_EQ(f->key, key);
    // Unbound by hand, so the second half begins with a free factor that carries only the
    // reservation bit 7.
    f->bound = -1;
    // The factor and the AI's mask now share bit 0x04, and with this overlap the bind is refused.
    f->maskLow = 0x04;
    f->flags |= 1u << 7;
    api::SetObjectAiMask(npc, 0, 0x04);
    api::BindObjectAiFactor(npc, &key, 0);
    EXPECT_EQ(FixedName{}, key);  // released: the key is given back empty
    EXPECT_EQ(-1, f->bound);
    // The refusal drops the reservation as well; otherwise the factor would stay taken with nobody
    // using it.
    EXPECT_EQ(0u, f->flags & (1u << 7));
    // A key that names no factor is emptied too, even with the last argument 1.
    FixedName missing = name("nokey");
    api::BindObjectAiFactor(npc, &missing, 1);
    EXPECT_EQ(FixedName{}, missing);
}

TEST_F(FieldApiAiTest, ItemsQueueInOrderWithEqualOrdersInQueueingOrder) {
    const std::int32_t npc = withAi("npc");
    // The number in a only tells the items apart. Lower orders come first, and an equal order goes
    // behind those already queued: the -3 items are 2 and 6, then 4 with order 0, then 1, 3 and 5
    // with order 5.
    struct Step {
        std::int32_t order;
        float a;
    } const steps[] = {{5, 1}, {-3, 2}, {5, 3}, {0, 4}, {5, 5}, {-3, 6}};
    for (const Step& s : steps) {
        api::AiItemTail tail;
        tail.order = s.order;
        EXPECT_GT(api::QueueAiItem16(npc, s.a, tail), 0);
    }
    const float expected[] = {2, 6, 4, 1, 3, 5};
    const ai::FieldAi& a = *ais_.back();
    ASSERT_EQ(6, a.itemCount());
    for (int i = 0; i < 6; ++i) EXPECT_EQ(expected[i], a.item(i).params.a) << i;
    // An item keeps a pointer to the AI it was queued on.
    EXPECT_EQ(&a, a.item(0).params.owner);
}

TEST_F(FieldApiAiTest, ItemsCarryTheirRowsOptionBitsAndTargets) {
    const std::int32_t npc = withAi("npc");
    const std::int32_t pc = objects_->createObject(name("pc"), FixedName{}, 0);
    objects_->getObject(pc)->sceneHandle = 0x10001;
    PlayerController::getInstance()->setPlayer(pc, 0x10001, -1, -1);
    // One tail serves all five calls. Its order is never changed, so the items stay in call order
    // and item(i) belongs to call i.
    api::AiItemTail tail;
    tail.option = 0x10;
    tail.i = 77;
    tail.c = 1.5f;
    const ai::FieldAi& a = *ais_.back();
    api::QueueAiItemAtMatrix(npc, at(1, 2, 3), 4.0f, tail);
    api::QueueAiItemOption4ForObject(npc, pc, 2.0f, tail);
    api::QueueAiItem16(npc, 1.0f, tail);
    api::QueueAiItemAtPosition(npc, Vector(5, 6, 7, 0), 1.0f, 2.0f, tail);
    api::QueueAiItem12ForObject(npc, 600, tail);
    ASSERT_EQ(5, a.itemCount());
    EXPECT_EQ(0, a.item(0).kind);
    // Each call adds its own bit to the caller's 0x10: the matrix call 0x02, the object call 0x04,
    // which gives 0x14, and item 12 adds 0x800, which gives 0x810.
    EXPECT_EQ(0x12u, a.item(0).params.option);
    EXPECT_EQ(-1, a.item(0).params.target);
    EXPECT_EQ(3.0f, a.item(0).params.m[3].z);
    EXPECT_EQ(77, a.item(0).params.i);
    EXPECT_EQ(1, a.item(1).kind);
    EXPECT_EQ(0x14u, a.item(1).params.option);
    EXPECT_EQ(-2, a.item(1).params.target);  // the player's own object is marked
    EXPECT_EQ(16, a.item(2).kind);
    EXPECT_EQ(0, a.item(2).params.i);  // item 16 takes no I
    EXPECT_EQ(1.5f, a.item(2).params.c);
    EXPECT_EQ(10, a.item(3).kind);
    // The position went in with w = 0 and is stored with w = 1, as a matrix's position row needs.
    EXPECT_EQ(1.0f, a.item(3).params.m[3].w);
    EXPECT_EQ(6.0f, a.item(3).params.m[3].y);
    EXPECT_EQ(0x810u, a.item(4).params.option);
    // Id 600 names no object, yet the item is queued, with -1 as its target.
    EXPECT_EQ(-1, a.item(4).params.target);
}

TEST_F(FieldApiAiTest, ACutscenesFieldHandleIsThePlayersFactorWhileItPlays) {
    FieldInterface* field = FieldInterface::getInstance();
    EXPECT_EQ(0, field->takeFieldHandle());  // no player yet
    // Handing back the 0 from a failed take is allowed, so a caller need not check first.
    field->releaseFieldHandle(0);
    const std::int32_t pc = objects_->createObject(name("pc"), FixedName{}, 0);
    objects_->getObject(pc)->sceneHandle = 0x10001;
    PlayerController::getInstance()->setPlayer(pc, 0x10001, -1, -1);
    // Set to values other than those expected below, so that the checks after the release prove a
    // real change.
    api::SetPlayerAiFactorParams(3, 4.0f);
    const std::int32_t handle = field->takeFieldHandle();
    ASSERT_NE(0, handle);
    const ai::FieldAiFactor* factor = factors_->getFactor(static_cast<std::uint32_t>(handle));
    ASSERT_NE(nullptr, factor);
    EXPECT_EQ(&factors_->playerGenerator, factor->generator);
    // The radius is 10 and not the 4 set just before, so the handle's factor does not use those
    // earlier parameters.
    EXPECT_EQ(10.0f, factor->radius);
    EXPECT_EQ(1, factors_->activeCount());
    field->releaseFieldHandle(handle);
    // Releasing the handle ends the factor itself, and its id stops resolving at once.
    EXPECT_EQ(nullptr, factors_->getFactor(static_cast<std::uint32_t>(handle)));
    EXPECT_EQ(0, factors_->activeCount());
    EXPECT_EQ(1, factors_->playerParamInt);  // the player's factor parameters are set back
    EXPECT_EQ(10.0f, factors_->playerParamFloat);
}

TEST_F(FieldApiAiTest, AnInactiveAiRefusesItemsAndAnObjectWithoutAiAnswersZero) {
    const std::int32_t sleeping = withAi("sleeper", false);
    const std::int32_t plain = objects_->createObject(name("plain"), FixedName{}, 0);
    api::AiItemTail tail;
    // An inactive AI answers -1 and queues nothing, while an object without an AI, or an id
    // without an object, answers 0. A queued item gives a value above 0, so callers can tell the
    // cases apart.
    EXPECT_EQ(-1, api::QueueAiItem18(sleeping, tail));
    EXPECT_EQ(0, ais_.back()->itemCount());
    EXPECT_EQ(0, api::QueueAiItem18(plain, tail));
    EXPECT_EQ(0, api::QueueAiItem21(-1, tail));
    EXPECT_EQ(0, api::QueueAiItem21(564, tail));
}

TEST_F(FieldApiAiTest, FlagsAndMasksOfTheAi) {
    const std::int32_t handle = scene::api::CreateObject(scene::kSceneObjectNull);
    const std::int32_t npc = withAi("npc", true, handle);
    ai::FieldAi& a = *ais_.back();
    api::SetObjectAiFlags(npc, 0x180);
    // 0x180 has 0x80 in its low byte, which reads as -128 when signed; the 0x100 lies outside that
    // byte and does not show.
    EXPECT_EQ(-128, api::GetObjectAiFlags(npc));  // byte 0, signed
    api::ClearObjectAiMaskBits(npc, 0x80);
    EXPECT_EQ(0, api::GetObjectAiFlags(npc));
    api::SetObjectAiMask(npc, 0, 0x05);
    // Mode 0 writes the mask into bytes 1 and 2 of control alike. Mode 1 takes bits away: 0x05
    // without 0x01 leaves 0x04 in both bytes.
    EXPECT_EQ(0x050500u, a.control & 0xFFFF00u);
    api::SetObjectAiMask(npc, 1, 0x01);
    EXPECT_EQ(0x040400u, a.control & 0xFFFF00u);
    // 42 lies just below the range 43 to 47 and 45 inside it, so only the second entry can satisfy
    // the range check.
    a.addEntry(42, 0);
    a.addEntry(45, 0);
    EXPECT_TRUE(api::HasAiEntryKind43To47(npc));
    EXPECT_FALSE(api::HasAiEntryKind47(npc));
    api::SetObjectAiFlag30(npc, 1);
    EXPECT_EQ(1, api::GetObjectAiFlag30(npc));
    // With flag 30 set, entry 42 is reported as absent although it was added, while 45 is still
    // found.
    EXPECT_FALSE(api::HasObjectAiEntry(npc, 42));
    EXPECT_TRUE(api::HasObjectAiEntry(npc, 45));
    api::HoldObjectAi(npc);
    EXPECT_NE(0u, a.control & (1u << 26));
    api::UnholdObjectAi(npc);
    EXPECT_EQ(0u, a.control & (1u << 26));
    a.viewDefault = 0x3;
    // Throws away the calls posted so far, so that exactly the two view calls below are counted.
    takePosted();
    api::SetObjectAiViewBits(npc, 0x10);
    api::RestoreObjectAiViewBits(npc);
    const std::vector<scene::SceneApiCall> posted = takePosted();
    ASSERT_EQ(2u, posted.size());
    EXPECT_EQ(188, posted[0].number);
    EXPECT_EQ(20, posted[0].values[0]);
    EXPECT_EQ(0x10, posted[0].values[1]);
    // Restoring posts the AI's viewDefault, not the bits that were in force before the last set.
    EXPECT_EQ(0x3, posted[1].values[1]);
    EXPECT_EQ(0, api::GetObjectAiFlags(-1));
    EXPECT_EQ(0u, api::GetObjectAiSchedule(600));
}

TEST_F(FieldApiAiTest, TheScheduleIsPastAStepByItsNumberAndTheValuesStillToCome) {
    const std::int32_t id = withAi("walker");
    // Step 2 has three records (values 5, 6, 7); the AI stands on the first of them.
    const ai::FieldAi::StepRecord steps[] = {{1, 9}, {2, 5}, {2, 6}, {2, 7}, {3, 8}};
    EXPECT_FALSE(api::IsObjectAiPast(id, 0, 0));  // no current record yet
    // The last argument is the index of the current record, counted from 0, so 1 stands on {2, 5}.
    objects_->getObject(id)->ai->setSteps(steps, 5, 1);
    // A higher step answers true and a lower one false, whatever the value. Within the current
    // step the answer is false only when a later record of that step has the value. For {2, 8} the
    // 8 in step 3 does not count, because the look ahead ends with step 2.
    struct Case {
        std::int32_t step, value;
        bool past;
    } const cases[] = {
        {1, 0, false},  // a step below the current one
        {1, 9, false},
        {3, 8, true},   // a step above it
        {2, 5, true},   // the current record
        {2, 6, false},  // still to come in this step
        {2, 7, false},
        {2, 8, true},   // no record of this step carries it
    };
    for (const Case& c : cases) EXPECT_EQ(c.past, api::IsObjectAiPast(id, c.step, c.value)) << c.step << " " << c.value;
    objects_->getObject(id)->ai->setSteps(steps, 5, 4);  // the last record: nothing follows
    EXPECT_TRUE(api::IsObjectAiPast(id, 3, 1));
    EXPECT_FALSE(api::IsObjectAiPast(600, 1, 1));
    const std::int32_t plain = objects_->createObject(name("plain"), FixedName{}, 0);
    // Without an AI, as without an object, there is no schedule to compare and the answer is
    // false.
    EXPECT_FALSE(api::IsObjectAiPast(plain, 1, 1));
    EXPECT_EQ(0, api::DamageObject(plain, 10));
    EXPECT_EQ(0.0f, api::GetObjectActorMeasure(600, 1, 2, 3, 4));
}

}  // namespace
}  // namespace vireo::field
