// The action controller over real action players: parts and adoption, weapon parts, combined
// element ids and their overrides, motion names, playAction with its weapon mirroring and
// completion records, and the prop clips with data that names nothing.
#include <app/common/scene/actor/SceneActorDatabase.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/object/SceneObjectHandle.h>

#include <algorithm>
#include <cstring>

#include "../ActionPlayerFixture.h"

namespace vireo::scene::test {
namespace {

// Drives the action controller against real players and engine actors, and follows what it leaves
// in its parts, in the scene and in the printed log. Requests enter at the controller, go to the
// main part first and then to weapon parts or a linked part; ends and loops come back through its
// callbacks. Much of the checking concerns lifetime: lent parts, engine actors owned by the
// fixture, and completion records released once they no longer wait. Released records arrive
// through this pointer, because the hook that reports them captures nothing.
std::vector<void*>* gReleased = nullptr;

// Keeps lists of what a test made: engine actors to delete, controllers that may still point at
// them, and scene objects to remove. A controller listed in bound_ must still exist when TearDown
// runs, or be taken off the list first.
class ActionControllerTest : public ActionPlayerTest {
protected:
    void SetUp() override {
        ActionPlayerTest::SetUp();
        for (const char* key :
             {"mcb:c_idle1", "mcb:d_walk_fast", "mcb:d_run", "mcb:ca_run", "mcb:z_idle1", "acb:swing"})
            Add(key);
        // The present services are copied and only one hook is replaced, so the others stay as the
        // base fixture set them.
        ActionPlayerServices services = actionPlayerServices();
        services.releaseCompletion = [](void* record) { gReleased->push_back(record); };
        setActionPlayerServices(services);
        gReleased = &released_;
        // Takes away whatever the set-up posted, so a test sees only its own commands.
        takePosted();
    }
    void TearDown() override {
        for (Eng::Fw::SceneObject::Actor* a : extraActors_) {
            // Parts still bound to this engine actor are unbound before it is deleted, so no part
            // keeps a pointer to it. Parts that were removed or rebound during the test are passed
            // over.
            for (SceneActorActionController* c : bound_)
                for (std::int32_t i = 0; i < SceneActorActionController::kParts; ++i)
                    if (c->getPart(i) && c->getPart(i)->getEngineActor() == a)
                        c->getPart(i)->bindEngineActor(nullptr);
            delete a;
        }
        setSceneActorFieldHooks({});
        // The pointer leads into this fixture, so it is cleared before the fixture goes.
        gReleased = nullptr;
        takePosted();
        ActionPlayerTest::TearDown();
    }
    // A fresh engine actor with a schedule controller, bound to the part.
    void bindNewEngineActor(SceneActorActionController& c, std::int32_t index) {
        auto* a = new Eng::Fw::SceneObject::Actor("extra", 1, nullptr);
        ASSERT_NE(a->CreateScheduleController(), nullptr);
        extraActors_.push_back(a);
        bound_.push_back(&c);
        c.getPart(index)->bindEngineActor(a);
    }
    SceneActor* newActor() {
        const std::int32_t h = scene_->createObject(kSceneObjectActor);
        actors_.push_back(h);
        return scene_->findActor(h);
    }
    // Removes the actors made by newActor(). Their embedded controllers are taken off bound_
    // first, because TearDown would otherwise walk controllers that died with their actors. The
    // scene's table lock is held while the objects go.
    void removeActors() {
        // The actors' teardown lets their engine actors go; their controllers go with them.
        for (std::int32_t h : actors_)
            if (SceneActor* actor = scene_->findActor(h))
                bound_.erase(std::remove(bound_.begin(), bound_.end(), &actor->embeddedController), bound_.end());
        scene_->lock(Scene::kObjectTableLock);
        for (std::int32_t h : actors_) scene_->removeObject(h);
        scene_->unlock(Scene::kObjectTableLock);
        actors_.clear();
    }
    std::vector<Eng::Fw::SceneObject::Actor*> extraActors_;
    std::vector<SceneActorActionController*> bound_;
    std::vector<std::int32_t> actors_;
    std::vector<void*> released_;
};

// Valid indexes are 0 to 29, and 0 is the main part made by the constructor. The active list is
// separate from the index: after part 7 goes, place 7 holds part 8, and the new part 7 goes to the
// end, at place 29.
TEST_F(ActionControllerTest, APartIsMadeOnceAndRemovedPartsCloseUpTheActiveList) {
    SceneActorActionController c;
    ASSERT_NE(c.mainPart, nullptr);
    EXPECT_EQ(c.mainPart, c.getPart(0));
    EXPECT_EQ(c.activeCount(), 1);
    EXPECT_EQ(c.liveMark, SceneActorActionController::kLiveMark);
    EXPECT_EQ(c.offsetFlags, 3u);
    EXPECT_FALSE(c.createPart(0));  // in use
    EXPECT_FALSE(c.createPart(30));
    EXPECT_FALSE(c.createPart(-1));
    EXPECT_EQ(c.getPart(-1), nullptr);
    for (std::int32_t i = 1; i < 30; ++i) ASSERT_TRUE(c.createPart(i));
    EXPECT_EQ(c.activeCount(), 30);
    ASSERT_TRUE(c.removePart(7));
    EXPECT_FALSE(c.removePart(7));  // free
    EXPECT_EQ(c.getPart(7), nullptr);
    EXPECT_EQ(c.activeCount(), 29);
    EXPECT_EQ(c.activePart(6)->partIndex(), 6);
    EXPECT_EQ(c.activePart(7)->partIndex(), 8);  // the later entries moved down
    EXPECT_EQ(c.activePart(29), nullptr);
    ASSERT_TRUE(c.createPart(7));  // appended in creation order
    EXPECT_EQ(c.activePart(29)->partIndex(), 7);
    EXPECT_FALSE(c.createPart(7));
}

TEST_F(ActionControllerTest, RemovingAnAdoptedPartMakesTheAdopterGiveItBack) {
    const std::int32_t live = SceneActorActionPlayer::liveCount();
    // Two actors bring one main part each and the owner adds part 4. The adopter lets its own main
    // part go when it borrows, so its list still counts one.
    SceneActor* owner = newActor();
    SceneActor* adopter = newActor();
    SceneActorActionController& a = owner->embeddedController;
    SceneActorActionController& b = adopter->embeddedController;
    ASSERT_TRUE(a.createPart(4));
    SceneActorActionPlayer* weapon = a.getPart(4);
    ASSERT_TRUE(b.adoptPart(weapon));
    EXPECT_EQ(b.stateFlags & SceneActorActionController::kStateAdopted, 1u);
    EXPECT_EQ(b.mainPart, weapon);
    EXPECT_EQ(b.getPart(0), weapon);
    EXPECT_EQ(weapon->adopterHandle(), adopter->handle());
    EXPECT_EQ(b.activeCount(), 1);
    // The adopting actor's frame leaves the borrowed part to its owner.
    b.updateParts(16, 16);

    // Removing a lent part has to reach the adopter first. It drops the borrowed pointer and makes
    // itself a fresh main part, so mainPart is never left pointing at the part being destroyed.
    ASSERT_TRUE(a.removePart(4));
    EXPECT_EQ(b.stateFlags & SceneActorActionController::kStateAdopted, 0u);
    ASSERT_NE(b.mainPart, nullptr);
    EXPECT_NE(b.mainPart, weapon);
    EXPECT_EQ(b.mainPart->adopterHandle(), -1);
    EXPECT_EQ(b.activeCount(), 1);
    EXPECT_EQ(a.activeCount(), 1);
    EXPECT_EQ(a.getPart(4), nullptr);
    EXPECT_EQ(SceneActorActionPlayer::liveCount(), live + 2);  // one main part each
    removeActors();
    EXPECT_EQ(SceneActorActionPlayer::liveCount(), live);
}

TEST_F(ActionControllerTest, DestroyingAnOwnerWhosePartIsAdoptedLeavesTheAdopterWhole) {
    const std::int32_t live = SceneActorActionPlayer::liveCount();
    {
        SceneActor* adopter = newActor();
        {
            // The lender is a local in an inner scope, so it is destroyed while the adopter lives,
            // the reverse of the usual order. Its destructor must find the adopter while the part
            // still exists.
            SceneActorActionController lender;
            ASSERT_TRUE(lender.createPart(3));
            ASSERT_TRUE(adopter->embeddedController.adoptPart(lender.getPart(3)));
        }  // the lender goes: the adopter gives the part back first
        EXPECT_EQ(adopter->embeddedController.stateFlags & SceneActorActionController::kStateAdopted, 0u);
        ASSERT_NE(adopter->embeddedController.mainPart, nullptr);
        EXPECT_EQ(adopter->embeddedController.activeCount(), 1);
        removeActors();
    }
    EXPECT_EQ(SceneActorActionPlayer::liveCount(), live);
}

TEST_F(ActionControllerTest, ForwardsReachTheirPartsAndTheLinkedPart) {
    SceneActorActionController c;
    ASSERT_TRUE(c.createPart(2));
    SceneActorActionController carrier;
    // A linked part belongs to another controller. Fade and speed changes are forwarded to it as
    // well, while each controller goes on owning its own parts.
    c.linkedPart = carrier.mainPart;
    c.setPartsFade(0.0f, 0.0f, 0.0f, 0);
    EXPECT_EQ(c.getPart(2)->getFadeWeight(0), 0.0f);
    EXPECT_EQ(carrier.mainPart->getFadeWeight(0), 0.0f);
    c.setPartsFade(0.0f, 0.0f, 0.0f, 1);  // the linked part takes channel 0 only
    EXPECT_EQ(carrier.mainPart->getFadeWeight(1), 1.0f);
    EXPECT_EQ(c.mainPart->getFadeWeight(1), 0.0f);
    c.setPartsActorSpeed(1.5f);
    EXPECT_EQ(carrier.mainPart->actorSpeed(), 1.5f);
    EXPECT_EQ(c.getPart(2)->actorSpeed(), 1.5f);
    EXPECT_EQ(c.partSpeed, 1.5f);
    c.setPartsDrawGroup(7);
    EXPECT_EQ(c.getPart(2)->getDrawGroup(), 7);
    c.setMainPartSpecNames(N("spec_a"));
    c.setMainPartSpecName(N("spec_b"));
    EXPECT_EQ(c.mainPart->charaSpec(), N("spec_b"));
    EXPECT_EQ(c.mainPart->baseCharaSpec(), N("spec_a"));
    c.setPartSpecName(9, N("x"));         // free: nothing
    EXPECT_TRUE(c.testMainPartFlag(13));  // behaviour bit 13 from construction
    EXPECT_FALSE(c.testMainPartFlag(64));
    c.setMainCollisionModeA(false, false);
    EXPECT_FALSE(c.testMainPartFlag(1));
    FixedName id = N("junk");
    c.getMainPartCurrentActionId(id);
    EXPECT_EQ(id, FixedName{});
    // Cleared so that the controller no longer points into the carrier, which is a separate
    // object.
    c.linkedPart = nullptr;
    c.setOwnerTuningA(2.0f, 1.0f, 3.0f);  // second, first, third
    EXPECT_EQ(c.ownerTuningA[0], 1.0f);
    EXPECT_EQ(c.ownerTuningA[1], 2.0f);
    EXPECT_EQ(c.ownerTuningA[2], 3.0f);
}

TEST_F(ActionControllerTest, MainPartFlagsAndNodeMatricesWithoutANamedNode) {
    SceneActorActionController c;
    struct Case {
        std::int32_t bit;
        bool behaviour;
    };
    // Bits 0 to 31 are in the behaviour word and 32 to 63 in the state word, each at its number
    // modulo 32. So 42 is bit 10 of the state word and 63 its bit 31.
    for (const Case& k : {Case{5, true}, Case{31, true}, Case{32 + 10, false}, Case{63, false}}) {
        c.setMainPartFlag(k.bit, true);
        EXPECT_TRUE(c.testMainPartFlag(k.bit)) << k.bit;
        const std::uint32_t word = k.behaviour ? c.mainPart->behaviourFlags() : c.mainPart->stateFlags();
        EXPECT_NE(word & (1u << (k.bit % 32)), 0u) << k.bit;
        c.setMainPartFlag(k.bit, false);
        EXPECT_FALSE(c.testMainPartFlag(k.bit)) << k.bit;
    }
    c.setMainPartFlag(64, true);  // outside both words: nothing
    c.setMainPartFlag(-1, true);
    c.setMainCollisionGroup(19);
    EXPECT_EQ(c.mainPart->collisionGroup(), 19);

    // Without a node of that name: the model's matrix (world) and the identity (local).
    c.mainPart->bindEngineActor(actor_);
    Eng::Math::Matrix44 world, local, model;
    world.setIdentity();
    // The value 99 is a marker: it has to be overwritten with the model's position in one case and
    // with the identity in the other, which shows that both calls write their output even with no
    // node found.
    world[3].x = 99.0f;
    local = world;
    EXPECT_TRUE(c.getMainNodeMatrixByName(world, "no_such_node"));
    c.mainPart->getWorldMatrix(model);
    EXPECT_EQ(world[3].x, model[3].x);
    EXPECT_TRUE(c.getMainNodeMatrixByNameLocal(local, nullptr));
    EXPECT_EQ(local[3].x, 0.0f);
    EXPECT_EQ(local[0].x, 1.0f);
    // The engine actor belongs to the fixture and the controller is local, so the link is cut
    // before the controller goes.
    c.mainPart->bindEngineActor(nullptr);
}

TEST_F(ActionControllerTest, AdoptingWhileWeaponPartsExistIsRefusedWithAReport) {
    SceneActorActionController lender, adopter;
    ASSERT_TRUE(lender.createPart(2));
    // One weapon part is enough to refuse the adoption. The refusal leaves both sides as they
    // were: the adopter keeps its main part and the lender's part has no adopter.
    ASSERT_TRUE(adopter.createPart(3));
    SceneActorActionPlayer* main = adopter.mainPart;
    // Reading the log also empties it, so the next read holds only what the call under test
    // printed.
    printed();
    EXPECT_FALSE(adopter.adoptPart(lender.getPart(2)));
    EXPECT_NE(printed().find("adoptPart: the actor has 1 weapon parts"), std::string::npos);
    EXPECT_EQ(adopter.mainPart, main);
    EXPECT_EQ(adopter.activeCount(), 2);
    EXPECT_EQ(lender.getPart(2)->adopterHandle(), -1);
    adopter.returnAdoptedPart();  // nothing adopted: nothing changes
    EXPECT_EQ(adopter.mainPart, main);
}

TEST_F(ActionControllerTest, WeaponSlotsArePartsOneAboveAndAUsedSlotIsReported) {
    SceneActor* owner = newActor();
    SceneActorActionController& c = owner->embeddedController;
    printed();
    // A weapon slot is stored one part higher, because part 0 is the body: slot 0 becomes part 1
    // and slot 3 becomes part 4. Only slot 0 also gives the actor its weapon name.
    c.createWeaponActor(0, N("w001"), nullptr, nullptr, 0);
    c.createWeaponActor(3, N("w002"), nullptr, nullptr, 0);
    ASSERT_NE(c.getPart(1), nullptr);
    ASSERT_NE(c.getPart(4), nullptr);
    EXPECT_EQ(c.getPartSpecName(4), N("w002"));
    EXPECT_EQ(c.getPartBaseSpecName(4), N("w002"));
    EXPECT_EQ(c.getPartSpecName(9), FixedName{});
    EXPECT_EQ(owner->weaponName, N("w001"));  // slot 0 only
    EXPECT_EQ(printed().find("641"), std::string::npos);
    // The slot is in use, so the call is reported with the slot number and part 4 keeps w002
    // instead of being replaced.
    c.createWeaponActor(3, N("w003"), nullptr, nullptr, 0);
    const std::string text = printed();
    EXPECT_NE(text.find("SceneActorActionController/641"), std::string::npos) << text;
    EXPECT_NE(text.find("(3)"), std::string::npos) << text;
    EXPECT_EQ(c.getPartSpecName(4), N("w002"));

    // This changes the current spec and leaves the base spec, so the part now answers to both
    // names, and a search by either finds it.
    c.getPart(4)->changeCharaSpec(N("w009"));
    EXPECT_EQ(c.countPartsBySpecName(N("w002")), 1);  // by its base spec
    EXPECT_EQ(c.countPartsBySpecName(N("w009")), 1);
    // Without an engine actor on the main part nothing is deleted.
    c.deleteWeaponActor(3);
    EXPECT_NE(c.getPart(4), nullptr);
    // The answer counts the parts that match. It is 1 here as well, although the part stays
    // because the main part has no engine actor yet.
    EXPECT_EQ(c.deletePartsBySpecName(N("w002")), 1);
    EXPECT_NE(c.getPart(4), nullptr);
    bindNewEngineActor(c, 0);
    EXPECT_EQ(c.deletePartsBySpecName(N("w002")), 1);
    EXPECT_EQ(c.getPart(4), nullptr);
    // What is left is the main part and the weapon in slot 0.
    EXPECT_EQ(c.activeCount(), 2);
    // Unbound by hand, because removeActors() takes this controller off the list and TearDown will
    // not reach it.
    c.getPart(0)->bindEngineActor(nullptr);
    removeActors();
}

TEST_F(ActionControllerTest, AttachingConstrainsTheWeaponToTheMainPartsElement) {
    SceneActorActionController c;
    ASSERT_TRUE(c.createPart(4));
    c.attachPartToMain(4, 0);  // 0 means element 2
    // The attached part keeps the target, the element name and behaviour bit 16. The target is the
    // main part itself, so the weapon follows whatever that part's element does.
    EXPECT_EQ(c.getPart(4)->constraintTarget(), c.mainPart);
    EXPECT_EQ(c.getPart(4)->constraintElement(), N("attach_active_weapon_right"));
    EXPECT_NE(c.getPart(4)->behaviourFlags() & (1u << 16), 0u);
    c.attachPartByName(4, "grip", 0);
    EXPECT_EQ(c.getPart(4)->constraintElement(), N("grip"));
    printed();
    c.attachPartByName(4, "grip", 4);  // to itself
    // The message says that a constraint to itself is forbidden. The request is turned down with
    // this report.
    EXPECT_NE(printed().find("自分自身にコンストレイントは禁止"), std::string::npos);
    c.attachPartToMain(0, 2);  // the main part is no weapon part
    EXPECT_EQ(c.mainPart->constraintTarget(), nullptr);
}

TEST_F(ActionControllerTest, CombinedElementIdsDecodeAndBadOnesAreReportedNotFatal) {
    struct Case {
        std::int32_t id;
        bool valid;
        std::int32_t part, element;
    };
    // An id is the part times 1000 plus the element, with parts up to 29 and elements up to 206.
    // So 2005 is part 2, element 5, and 29206 is the largest valid id; 1207 fails on element 207
    // and 33000 on part 33.
    for (const Case& k : {Case{5, true, 0, 5}, Case{0, true, 0, 0}, Case{206, true, 0, 206},
                          Case{2005, true, 2, 5}, Case{29206, true, 29, 206}, Case{207, false, 0, 0},
                          Case{1207, false, 0, 0}, Case{33000, false, 0, 0}, Case{-3, false, 0, 0}}) {
        // The -7 in both outputs is a marker, so a refused id can be seen to leave them alone.
        std::int32_t part = -7, element = -7;
        printed();
        EXPECT_EQ(SceneActorActionController::decodeElementId(k.id, part, element), k.valid) << k.id;
        if (k.valid) {
            EXPECT_EQ(part, k.part) << k.id;
            EXPECT_EQ(element, k.element) << k.id;
        } else {
            EXPECT_EQ(part, -7) << k.id;  // untouched
            EXPECT_EQ(element, -7) << k.id;
            EXPECT_NE(printed().find("element id"), std::string::npos) << k.id;
        }
    }
}

TEST_F(ActionControllerTest, ElementMatricesByIdWithTheProxyPointAndOutOfRangeIds) {
    using Eng::Math::Matrix44;
    SceneActorActionController& c = controller_;
    struct Case {
        std::int32_t id;
        bool answer;
    };
    // With the engine actor every element id of a part answers; 5005 and 31000 have bit
    // 0x1000 and ask the proxy point, which no part has yet; 33000 names nothing.
    for (const Case& k :
         {Case{5, true}, Case{2005, true}, Case{5005, false}, Case{31000, false}, Case{33000, false}}) {
        Matrix44 out;
        out[0] = Eng::Math::Vector(9.0f, 9.0f, 9.0f, 9.0f);
        // False does not mean that nothing was written. For 5005 the output holds a usable matrix,
        // while for 33000 it keeps the 9s put in above, so a caller has to look at the answer.
        EXPECT_EQ(c.getElementMatrix(out, k.id), k.answer) << k.id;
        if (k.id == 33000) {
            EXPECT_EQ(out[0].x, 9.0f);
        }
        if (k.id == 5005) {
            EXPECT_EQ(out[3].w, 1.0f);  // the part's world matrix
        }
    }
    Matrix44 local;
    EXPECT_FALSE(c.getElementMatrixLocal(local, 31000));
    EXPECT_EQ(local[3].y, 0.0f);
    EXPECT_TRUE(c.getElementMatrixLocal(local, 7));
    // Action part 2 does not exist: the main part answers with element 0.
    EXPECT_TRUE(c.getPartElementMatrix(local, 2, 5));
}

TEST_F(ActionControllerTest, OverridesAnswerKeepAndRefuse) {
    SceneActorActionController& c = controller_;
    // True means a new entry was added. Replacing and removing answer false just as a refusal
    // does, so callers cannot tell these apart by the result alone.
    ASSERT_TRUE(c.addElementOverride(7, 9, false));
    EXPECT_EQ(c.findElementOverride(7), 9);
    EXPECT_EQ(c.findElementOverride(8), 8);
    EXPECT_FALSE(c.addElementOverride(7, 11, true));  // replaces, answers false
    EXPECT_EQ(c.findElementOverride(7), 11);
    // The keep flags are one bit per entry place, and the replaced entry sits at place 0. Asking
    // for 7 to 7 then takes it out again.
    EXPECT_EQ(c.overrideKeep, 1u);
    EXPECT_FALSE(c.addElementOverride(7, 7, false));  // removes
    EXPECT_EQ(c.findElementOverride(7), 7);
    EXPECT_EQ(c.overrideCount, 0);
    // Zero is refused on either side, because a from of 0 marks a free entry, and a pair of equal
    // ids would change nothing.
    EXPECT_FALSE(c.addElementOverride(0, 3, false));
    EXPECT_FALSE(c.addElementOverride(3, 0, false));
    EXPECT_FALSE(c.addElementOverride(3, 3, false));

    // Four entries fill the table, and those at places 1 and 3 are kept. The fifth request is
    // reported and leaves the four as they are.
    ASSERT_TRUE(c.addElementOverride(1, 2, false));
    ASSERT_TRUE(c.addElementOverride(3, 4, true));
    ASSERT_TRUE(c.addElementOverride(5, 6, false));
    ASSERT_TRUE(c.addElementOverride(7, 8, true));
    printed();
    EXPECT_FALSE(c.addElementOverride(9, 10, false));
    EXPECT_NE(printed().find("SceneActorActionController/2860"), std::string::npos);
    EXPECT_EQ(c.overrideCount, 4);

    // A play the main part refuses keeps every entry; one it plays keeps the kept ones.
    EXPECT_EQ(c.playAction(N("missing"), -1, Request(), nullptr), 0);
    EXPECT_EQ(c.overrideCount, 4);
    EXPECT_EQ(c.playAction(N("idle1"), -1, Request(kLoop), nullptr), 1);
    EXPECT_EQ(c.overrideCount, 2);
    EXPECT_EQ(c.findElementOverride(1), 1);
    EXPECT_EQ(c.findElementOverride(3), 4);
    EXPECT_EQ(c.findElementOverride(7), 8);
    // The two kept entries have moved down to places 0 and 1, so the flags become binary 11. The
    // places behind them are cleared, which the zero at place 2 shows.
    EXPECT_EQ(c.overrideKeep, 3u);
    EXPECT_EQ(c.elementOverrides[2].from, 0);
    c.rebuildElementOverrides(true);
    EXPECT_EQ(c.overrideCount, 0);
}

TEST_F(ActionControllerTest, PropClipsWithPartsOutsideTheirRangeAreReportedAndSkipped) {
    SceneActor* owner = newActor();
    SceneActorActionController& c = owner->embeddedController;
    ASSERT_TRUE(c.createPart(3));
    // Part 40 is beyond the last index, 29. The number comes from clip data, so the controller
    // reports it and goes on.
    for (std::int32_t category : {12, 13, 14, 15, 54}) {
        ActionPropOperands clip;
        clip.number = 40;
        clip.name = N("grip");
        printed();
        EXPECT_EQ(c.handleActionProperty(0, category, clip, true), 0);
        EXPECT_NE(printed().find("part index 40"), std::string::npos) << category;
    }
    EXPECT_TRUE(takePosted().empty());
    EXPECT_NE(c.getPart(3)->behaviourFlags() & (1u << 13), 0u);

    ActionPropOperands clip;
    clip.number = 3;
    clip.name = N("swing");
    clip.value = 0x80;
    // Main-part categories from a weapon part do nothing.
    c.handleActionProperty(2, 15, clip, true);
    EXPECT_NE(c.getPart(3)->behaviourFlags() & (1u << 13), 0u);
    c.handleActionProperty(0, 15, clip, true);
    EXPECT_EQ(c.getPart(3)->behaviourFlags() & (1u << 13), 0u);
    c.handleActionProperty(0, 14, clip, true);
    EXPECT_NE(c.getPart(3)->behaviourFlags() & (1u << 13), 0u);
    const std::size_t before = scene_->listedCommands(0).size();
    // This category does not start the action at once; it queues a command on the scene that
    // carries the owner, the action name, the flags and the part.
    c.handleActionProperty(0, 54, clip, true);
    EXPECT_TRUE(::vireo::scene::testing::takeCommands().empty());  // posted to the scene itself
    const std::vector<SceneCommand> listed = scene_->listedCommands(0);
    // One command more than before is expected, and the last in the list must be the new one.
    ASSERT_EQ(listed.size(), before + 1);
    const SceneCommand& deferred = listed.back();
    EXPECT_EQ(deferred.id, 95);
    EXPECT_EQ(deferred.arg(0), owner->handle());
    EXPECT_EQ(deferred.slots[1].asName(), N("swing"));
    EXPECT_EQ(deferred.slots[2].words[0], 0x80u);  // the play parameter's flags
    EXPECT_EQ(deferred.slots[3].words[1], 3u);     // the part
    c.handleActionProperty(5, 60, clip, true);  // any part
    EXPECT_NE(c.mainPart->stateFlags() & (1u << 10), 0u);
    c.handleActionProperty(0, 59, clip, true);
    EXPECT_EQ(c.mainPart->stateFlags() & (1u << 10), 0u);
    removeActors();
}

TEST_F(ActionControllerTest, OverridePropClipsReportInvalidFromAndTo) {
    struct Case {
        std::int32_t from, to;
        bool line2665, line2670, added;
    };
    // Both ids are checked before the clip is given up, so a clip wrong on both sides is reported
    // twice: -1 and 40000 give both messages. For 1207 only the second appears, since 207 is no
    // element.
    for (const Case& k : {Case{7, 2005, false, false, true}, Case{33000, 9, true, false, false},
                          Case{7, 1207, false, true, false}, Case{-1, 40000, true, true, false}}) {
        SceneActorActionController c;
        ActionPropOperands clip;
        clip.number = k.from;
        clip.value = static_cast<std::uint32_t>(k.to);
        printed();
        c.handleActionProperty(0, 33, clip, true);
        const std::string text = printed();
        EXPECT_EQ(text.find("/2665]") != std::string::npos, k.line2665) << k.from << " " << text;
        EXPECT_EQ(text.find("/2670]") != std::string::npos, k.line2670) << k.to << " " << text;
        EXPECT_EQ(c.overrideCount, k.added ? 1 : 0);
        if (k.added) {
            EXPECT_EQ(c.overrideKeep, 0u);  // prop clips add overrides that are not kept
        }
    }
}

// A lead of one or two characters before the underscore is replaced; with three, as in abc_run, it
// counts as part of the name and the prefix goes in front. The result is cut to 15 characters, so
// dd_very_long_name1 ends at dd_very_long_na.
TEST(ComposeMotionNameTest, APrefixReplacesAShortLeadOrIsPutInFront) {
    struct Case {
        const char* name;
        const char* prefix;
        const char* expected;
    };
    for (const Case& k :
         {Case{"z_idle1", "c", "c_idle1"}, Case{"idle1", "c", "c_idle1"},
          Case{"walk_fast", "d", "d_walk_fast"}, Case{"ab_run", "ca", "ca_run"},
          Case{"abc_run", "d", "d_abc_run"}, Case{"a_very_long_name1", "dd", "dd_very_long_na"},
          Case{"abcdefghijklmno", "d", "d_abcdefghijklm"}})
        EXPECT_EQ(SceneActorActionController::composeMotionName(FixedName::fromText(k.name), k.prefix),
                  FixedName::fromText(k.expected))
            << k.name;
}

// Global because the hook that answers the cycle captures nothing; the table below sets it before
// each conversion.
std::int32_t gCycle = 1;

TEST_F(ActionControllerTest, LinkedPartNamesFollowTheGameCycle) {
    SceneActorFieldHooks hooks;
    hooks.gameCycle = [] { return gCycle; };
    setSceneActorFieldHooks(hooks);
    SceneActor* rider = newActor();
    SceneActorActionController& c = rider->embeddedController;
    c.linkedPart = player_;  // the carrier's main part holds d_run
    struct Case {
        const char* name;
        std::int32_t cycle;
        const char* expected;
    };
    // The same name gives different results by cycle: c1_run becomes d_run in cycle 1 and c_run in
    // cycle 2. Names with no fitting form, such as walk, and a lead with nothing behind it, such
    // as c1_, come back unchanged.
    for (const Case& k : {Case{"c1_run", 1, "d_run"}, Case{"c1_run", 2, "c_run"}, Case{"c_run", 1, "d_run"},
                          Case{"run", 1, "d_run"}, Case{"walk", 1, "walk"}, Case{"c1_", 1, "c1_"}}) {
        gCycle = k.cycle;
        FixedName name = N(k.name);
        c.convertNameForLinkedPart(name);
        EXPECT_EQ(name, N(k.expected)) << k.name << " cycle " << k.cycle;
    }
    // player_ belongs to the fixture, so the link is taken away before the rider is removed.
    c.linkedPart = nullptr;
    removeActors();
}

TEST_F(ActionControllerTest, MotionNamesTakeThePrefixTheMainPartHolds) {
    SceneActor* actor = newActor();
    SceneActorActionController& c = actor->embeddedController;
    // The fixture's engine actor is moved from player_ to the new actor's main part for this test
    // and given back at the end. Motions are looked up through the main part, so it needs an
    // engine actor.
    player_->bindEngineActor(nullptr);
    c.mainPart->bindEngineActor(actor_);
    struct Case {
        const char* prefix;
        bool dFlag;
        std::int32_t carrier;
        char mode;
        const char* name;
        const char* expected;
    };
    // A prefixed name is taken only if the motion exists: q_idle1 does not, so z_idle1 stays.
    // While riding, the carry mode replaces the first character of the prefix: "xa" with mode c
    // gives ca_run, which exists, and "xb" would give cb_run, which does not, so the name falls
    // back to c_run.
    for (const Case& k :
         {Case{"c", false, -1, 0, "z_idle1", "c_idle1"}, Case{"q", false, -1, 0, "z_idle1", "z_idle1"},
          Case{"c", false, -1, 0, "idle1", "idle1"}, Case{"", true, -1, 0, "walk_fast", "d_walk_fast"},
          Case{"", true, -1, 0, "run2", "run2"}, Case{"xa", false, 5, 'c', "run", "ca_run"},
          Case{"xb", false, 5, 'c', "run", "c_run"}, Case{"", false, 5, 'z', "z_idle1", "z_idle1"}}) {
        std::strcpy(actor->motionPrefix, k.prefix);
        actor->motionPrefixFlag = k.dFlag;
        actor->ridingTarget = k.carrier;
        actor->carryMode = static_cast<std::uint8_t>(k.mode);
        FixedName name = N(k.name);
        EXPECT_EQ(c.resolveMotionName(name), 0);
        EXPECT_EQ(name, N(k.expected)) << k.name << " with " << k.prefix;
    }
    // A one-character prefix while riding comes from data: reported, the one-character form.
    std::strcpy(actor->motionPrefix, "x");
    actor->ridingTarget = 5;
    actor->carryMode = 'c';
    FixedName name = N("run");
    printed();
    c.resolveMotionName(name);
    EXPECT_EQ(name, N("c_run"));
    EXPECT_NE(printed().find("motion prefix <x>"), std::string::npos);
    actor->ridingTarget = -1;
    EXPECT_TRUE(c.hasMotion(N("idle1"), false));
    EXPECT_FALSE(c.hasMotion(N("nothing"), false));
    c.mainPart->bindEngineActor(nullptr);
    player_->bindEngineActor(actor_);
    removeActors();
}

TEST_F(ActionControllerTest, PlayActionRefusesForARiderAndMirrorsBitElevenOntoWeaponParts) {
    SceneActor* actor = newActor();
    SceneActorActionController& c = actor->embeddedController;
    player_->bindEngineActor(nullptr);
    c.mainPart->bindEngineActor(actor_);
    ASSERT_TRUE(c.createPart(1));
    ASSERT_TRUE(c.createPart(2));
    bindNewEngineActor(c, 1);
    bindNewEngineActor(c, 2);

    SceneActor* rider = newActor();
    // A live rider blocks the carrier's own actions: the answer is 0 and no slot is filled.
    actor->rider = rider->handle();  // carries a rider
    EXPECT_EQ(c.playAction(N("idle1"), -1, Request(kLoop), nullptr), 0);
    EXPECT_FALSE(c.mainPart->hasActions());
    // Adding 0x10000 leaves the low 16 bits and changes the upper ones, so the handle no longer
    // finds the rider, although the number is not -1.
    actor->rider = rider->handle() + 0x10000;  // a rider deleted without getting off holds nothing back
    EXPECT_EQ(c.playAction(N("idle1"), -1, Request(kLoop), nullptr), 1);
    c.mainPart->stopAllActions(0);
    actor->rider = -1;

    // With this request bit, what the main part plays is started on the weapon parts as well.
    constexpr std::uint32_t kWeapons = 1u << 11;
    EXPECT_EQ(c.playAction(N("walk1"), -1, Request(kWeapons), nullptr), 1);
    for (std::int32_t i : {1, 2}) EXPECT_TRUE(c.getPart(i)->isActionPlaying(N("walk1"))) << i;
    // A name the weapons lack: one without a plain action of its own idles, looped.
    ActionPlayerServices services = actionPlayerServices();
    // Makes walk2 unknown to the weapon spec only, so the body can play it while the weapons
    // cannot. Other lookups go on to the normal one.
    services.findSchedule = [](std::int32_t kind, const FixedName& id, const FixedName& spec,
                               const FixedName& a, const FixedName& b) -> Node* {
        if (spec == N("weapon") && id == N("walk2")) return nullptr;
        return FindSchedule(kind, id, spec, a, b);
    };
    setActionPlayerServices(services);
    c.getPart(1)->setCharaSpec(N("weapon"));
    c.getPart(2)->setCharaSpec(N("weapon"));
    // Part 1 is emptied and part 2 goes on with walk1. That is the difference the loop below
    // checks: a fallback idle is for a part that has no plain action.
    c.getPart(1)->stopAllActions(0);
    struct Case {
        std::int32_t movementMode;
        const char* idle;
    };
    // The movement mode chooses the idle: 0 gives z_idle1 and 1 gives idle1. The request does not
    // ask for looping, so the loop seen on the idle clip comes from the fallback itself.
    for (const Case& k : {Case{0, "z_idle1"}, Case{1, "idle1"}}) {
        actor->movementMode = k.movementMode;
        c.getPart(1)->stopAllActions(0);
        EXPECT_EQ(c.playAction(N("walk2"), -1, Request(kWeapons), nullptr), 1);
        ASSERT_NE(c.getPart(1)->currentSlot(), nullptr);
        EXPECT_EQ(c.getPart(1)->currentSlot()->actionId, N(k.idle));
        EXPECT_TRUE(c.getPart(1)->currentSlot()->clip->IsLoop());
        EXPECT_TRUE(c.getPart(2)->isActionPlaying(N("walk1")));  // it has a plain action
        EXPECT_TRUE(c.mainPart->isActionPlaying(N("walk2")));
    }
    c.mainPart->bindEngineActor(nullptr);
    player_->bindEngineActor(actor_);
    removeActors();
}

TEST_F(ActionControllerTest, OnlyTheMainPartsEndReleasesTheWaitingTaskAndReachesTheListener) {
    // Counts the callbacks, so a call that should have been filtered out shows as a number other
    // than 0.
    struct Listener final : ISceneActorActionControllerCallbackListener {
        void onActionStart(SceneActorActionController*) override { ++starts; }
        void onActionEnd(SceneActorActionController*) override { ++ends; }
        void onActionLoop(SceneActorActionController*, std::int32_t) override { ++loops; }
        int starts = 0, ends = 0, loops = 0;
    } listener;
    SceneActorActionController c;
    c.setListener(&listener);
    ASSERT_TRUE(c.createPart(3));
    // Only the address matters: the controller stores it as an opaque completion record and hands
    // the same pointer to the release hook.
    int task = 0;
    c.mainPart->bindEngineActor(actor_);
    player_->bindEngineActor(nullptr);
    EXPECT_EQ(c.playAction(N("idle1"), -1, Request(), &task), 1);
    EXPECT_EQ(c.waitingTask, &task);
    // The callbacks are called directly with a weapon part. Its end must not release the record,
    // because the waiter waits for the body's action.
    c.onActionEnd(c.getPart(3));
    c.onActionLoop(c.getPart(3), 1);
    EXPECT_EQ(listener.ends, 0);
    EXPECT_EQ(listener.loops, 0);
    EXPECT_EQ(c.waitingTask, &task);
    EXPECT_TRUE(released_.empty());
    // The body's end notifies the listener, clears waitingTask and releases the record through the
    // hook.
    c.onActionEnd(c.mainPart);
    EXPECT_EQ(listener.ends, 1);
    EXPECT_EQ(c.waitingTask, nullptr);
    ASSERT_FALSE(released_.empty());
    EXPECT_EQ(released_.back(), &task);

    // A new completion record releases the one waiting.
    int other = 0;
    released_.clear();
    c.playAction(N("walk1"), -1, Request(), &task);
    // There is room for one waiting record, so the one from walk1 is released before the one from
    // walk2 takes its place; otherwise its waiter would get no answer.
    c.playAction(N("walk2"), -1, Request(), &other);
    EXPECT_NE(std::find(released_.begin(), released_.end(), &task), released_.end());
    EXPECT_EQ(c.waitingTask, &other);
    c.stopAllActions();
    EXPECT_EQ(c.waitingTask, nullptr);
    c.mainPart->bindEngineActor(nullptr);
    player_->bindEngineActor(actor_);
}

TEST_F(ActionControllerTest, IdleWeaponPartsRestartTheirIdleWhileTheBodyIsIdle) {
    SceneActor* actor = newActor();
    SceneActorActionController& c = actor->embeddedController;
    player_->bindEngineActor(nullptr);
    c.mainPart->bindEngineActor(actor_);
    // Parts 1 and 2 lie in the range that gets idles and part 5 outside it. Each has an engine
    // actor, so none is left out for lack of one.
    for (std::int32_t i : {1, 2, 5}) {
        ASSERT_TRUE(c.createPart(i));
        bindNewEngineActor(c, i);
    }
    ASSERT_TRUE(c.getPart(2)->requestActionAtCutIn(N("walk1"), -1, Request(kLoop), nullptr));
    // The first frame runs before the body is marked idle, to show that the mark is what starts
    // the weapon idles and not merely an empty part.
    actor->runFrame(0.016f, 0.016f);
    EXPECT_FALSE(c.getPart(1)->hasActions());  // the body is not idle
    actor->mainModelIdle = true;
    actor->movementMode = 1;
    actor->runFrame(0.016f, 0.016f);
    ASSERT_NE(c.getPart(1)->currentSlot(), nullptr);
    EXPECT_EQ(c.getPart(1)->currentSlot()->actionId, N("idle1"));
    EXPECT_TRUE(c.getPart(1)->currentSlot()->clip->IsLoop());
    EXPECT_EQ(c.getPart(2)->currentSlot()->actionId, N("walk1"));  // it has a plain action
    EXPECT_FALSE(c.getPart(5)->hasActions());                      // parts 1 to 4 only
    // The part is emptied so that the next frame has to choose an idle again; with mode 0 it is
    // z_idle1 in place of idle1.
    c.getPart(1)->stopAllActions(0);
    actor->movementMode = 0;
    actor->runFrame(0.016f, 0.016f);
    EXPECT_EQ(c.getPart(1)->currentSlot()->actionId, N("z_idle1"));
    c.mainPart->bindEngineActor(nullptr);
    player_->bindEngineActor(actor_);
    removeActors();
}

TEST_F(ActionControllerTest, WeaponClipsFollowTheBodyDuringATimedMove) {
    SceneActorActionController& c = controller_;
    ASSERT_TRUE(c.createPart(1));
    bindNewEngineActor(c, 1);
    ASSERT_TRUE(c.getPart(1)->requestActionAtCutIn(N("walk1"), -1, Request(kLoop), nullptr));
    auto clipTime = [](SceneActorActionPlayer* part) {
        // Starts at -1, so a clip that gives no time is not mistaken for one standing at 0.
        std::int32_t t = -1;
        part->currentSlot()->clip->GetCurrentTime(&t);
        return t;
    };
    // Without bit 29 each part keeps its own time.
    ASSERT_EQ(c.playAction(N("idle1"), -1, Request(kLoop), nullptr), 1);
    // The body is put at another frame and then updated with zero elapsed time, so a change in the
    // weapon's time can only come from copying the body's.
    c.mainPart->setCurrentFrame(4.0f);
    c.updateParts(0, 0);
    EXPECT_NE(clipTime(c.getPart(1)), clipTime(c.mainPart));
    // Bit 29 makes the weapon clips take over the body's time at each update, for as long as this
    // action is the body's current one.
    ASSERT_EQ(c.playAction(N("walk3"), -1, Request(kLoop | (1u << 29)), nullptr), 1);
    c.mainPart->setCurrentFrame(3.0f);
    c.updateParts(0, 0);
    EXPECT_EQ(clipTime(c.getPart(1)), clipTime(c.mainPart));
    EXPECT_GT(clipTime(c.mainPart), 0);
}

TEST_F(ActionControllerTest, ModelOffsetAppliesOnlyWithBothBits) {
    using Eng::Math::Matrix44;
    SceneActorActionController& c = controller_;
    Matrix44 offset;
    offset.setIdentity();
    // A lift of 2 on y, while the placement below uses only x, so the two can be told apart in
    // each matrix.
    offset[3] = Eng::Math::Vector(0.0f, 2.0f, 0.0f, 1.0f);
    c.setModelOffset(offset);
    EXPECT_EQ(c.modelOffsetInverse[3].y, -2.0f);
    Matrix44 placed;
    placed.setIdentity();
    placed[3] = Eng::Math::Vector(1.0f, 0.0f, 0.0f, 1.0f);
    // The main part's model gets offset x matrix; getMatrix answers the actor's matrix again.
    EXPECT_EQ(c.setMatrix(placed, 0), 1);
    Matrix44 model;
    actor_->GetModelMatrix(model);
    EXPECT_EQ(model[3].x, 1.0f);
    EXPECT_EQ(model[3].y, 2.0f);
    Matrix44 back;
    c.getMatrix(back);
    EXPECT_EQ(back[3].x, 1.0f);
    EXPECT_EQ(back[3].y, 0.0f);
    // A local element matrix is taken into the actor's frame: out x offset.
    Matrix44 local;
    ASSERT_TRUE(c.getElementMatrixLocal(local, 7));
    EXPECT_EQ(local[3].y, 2.0f);
    ASSERT_TRUE(c.getPartElementMatrixLocal(local, 3, 7));  // part 3 is free: the main part
    EXPECT_EQ(local[3].y, 2.0f);
    // Two bits govern the offset, and both are set by the constructor. This call clears one and
    // setModelOffsetInUse(false) the other; either alone is enough to switch the offset off.
    c.disableModelOffset();
    EXPECT_FALSE(c.modelOffsetApplies());
    ASSERT_TRUE(c.getElementMatrixLocal(local, 7));
    EXPECT_EQ(local[3].y, 0.0f);
    c.setMatrix(placed, 0);
    actor_->GetModelMatrix(model);
    EXPECT_EQ(model[3].y, 0.0f);
    c.enableModelOffset();
    c.setModelOffsetInUse(false);
    EXPECT_FALSE(c.modelOffsetApplies());
    c.setModelOffsetInUse(true);
    EXPECT_TRUE(c.modelOffsetApplies());
}

// ---- The scene actor over its controller ----

TEST_F(ActionControllerTest, DestroyingAnAdopterLeavesTheLendersPartBoundToItsEngineActor) {
    SceneActor* owner = newActor();
    SceneActor* adopter = newActor();
    SceneActorActionController& a = owner->embeddedController;
    ASSERT_TRUE(a.createPart(4));
    bindNewEngineActor(a, 4);
    // Remembered before the loan, to compare with what the part holds once the adopter is gone.
    Eng::Fw::SceneObject::Actor* lent = a.getPart(4)->getEngineActor();
    ASSERT_TRUE(adopter->embeddedController.adoptPart(a.getPart(4)));
    const std::int32_t gone = adopter->handle();
    bound_.erase(std::remove(bound_.begin(), bound_.end(), &adopter->embeddedController), bound_.end());
    scene_->lock(Scene::kObjectTableLock);
    // Only the adopter is removed, so this is done by hand and not by removeActors(). Its handle
    // is then taken out of actors_, which leaves only the owner for the clean-up at the end.
    scene_->removeObject(gone);
    scene_->unlock(Scene::kObjectTableLock);
    actors_.erase(std::find(actors_.begin(), actors_.end(), gone));
    ASSERT_NE(a.getPart(4), nullptr);
    // An adopter's teardown lets go of its own parts' engine actors; a borrowed part has to be
    // handed back untouched, with only the adopter handle reset.
    EXPECT_EQ(a.getPart(4)->getEngineActor(), lent);
    EXPECT_EQ(a.getPart(4)->adopterHandle(), -1);
    removeActors();
}

TEST_F(ActionControllerTest, AnEngineActorOnTheMainPartIsABodyAndSilencesTheMissingActorReport) {
    SceneActor* actor = newActor();
    actor->rename(N("hero"));
    EXPECT_FALSE(actor->hasBody());
    actor->stopBoundSe(1, 2.0f);
    // The message says that the actor has no body in the world yet. It appears once, with the
    // actor's name, and has to stop once the main part has an engine actor.
    EXPECT_EQ(count(printed(), "Actorが実体化されていません <hero>"), 1u);
    player_->bindEngineActor(nullptr);
    actor->embeddedController.mainPart->bindEngineActor(actor_);
    EXPECT_TRUE(actor->hasBody());
    actor->stopBoundSe(1, 2.0f);
    EXPECT_EQ(count(printed(), "Actorが実体化されていません"), 0u);
    actor->embeddedController.mainPart->bindEngineActor(nullptr);
    player_->bindEngineActor(actor_);
    removeActors();
}

TEST_F(ActionControllerTest, TheEndOfADetachedTransformStopsTheMainActionUnlessHeld) {
    struct Case {
        std::uint32_t word1, word2;
        bool stops;
    } cases[] = {
        {1u << 22, 0, true},
        {1u << 22, 1u << 13, false},
        {1u << 22, 1u << 23, false},
        {0, 0, false},
    };
    player_->bindEngineActor(nullptr);
    for (const Case& k : cases) {
        // A fresh actor for each case, so flags and slots from the case before cannot decide the
        // result. The single engine actor is passed from one main part to the next.
        SceneActor* actor = newActor();
        SceneActorActionController& c = actor->embeddedController;
        c.mainPart->bindEngineActor(actor_);
        ASSERT_EQ(c.playAction(N("idle1"), -1, Request(kLoop), nullptr), 1);
        actor->objectFlagWord1 = k.word1;
        actor->objectFlagWord2 = k.word2;
        // Bit 22 of the first word marks the detached transform whose end stops the main action;
        // bit 13 or bit 23 of the second word holds the action. With no bit set nothing ended, so
        // the action goes on.
        actor->syncTransform(0);
        EXPECT_EQ(c.mainPart->currentSlot() == nullptr, k.stops) << k.word1 << " " << k.word2;
        c.mainPart->bindEngineActor(nullptr);
        removeActors();
    }
    player_->bindEngineActor(actor_);
}

TEST_F(ActionControllerTest, PlayingDirectlyUsesTheSixthEnhanceBytesAndASuccessSendsNoChangeEvent) {
    SceneActor* actor = newActor();
    SceneActorActionController& c = actor->embeddedController;
    player_->bindEngineActor(nullptr);
    c.mainPart->bindEngineActor(actor_);
    scene_->enableApi();
    EXPECT_NE(actor->playActionDirect(N("idle1"), kLoop, -1), 0);
    EXPECT_NE(actor->playActionDirect(N("walk1"), kLoop, -1), 0);
    EXPECT_EQ(c.mainPart->lastRequestedId(), N("walk1"));
    // Taken after the two successful plays, so the comparison below covers only the refused one.
    const std::int32_t queued = scene_->commandListCount(0);
    // A live rider makes the controller refuse. The refusal shows as 0 and must leave the number
    // of queued commands as it was.
    actor->rider = newActor()->handle();  // a carrier's controller plays nothing: the last id stays, no event
    EXPECT_EQ(actor->playActionDirect(N("idle1"), kLoop, -1), 0);
    EXPECT_EQ(scene_->commandListCount(0), queued);
    actor->rider = -1;
    scene_->disableApi();
    ::vireo::scene::testing::takeCommands();
    c.mainPart->bindEngineActor(nullptr);
    player_->bindEngineActor(actor_);
    removeActors();
}

}  // namespace
}  // namespace vireo::scene::test

namespace vireo::scene::test {
namespace {

// Does nothing on purpose: these tests need only a listener's address.
struct NullListener final : ISceneActorActionControllerCallbackListener {
    void onActionStart(SceneActorActionController*) override {}
    void onActionEnd(SceneActorActionController*) override {}
    void onActionLoop(SceneActorActionController*, std::int32_t) override {}
};

// Our own invariants stop the program; data errors never do (the tests above).
TEST(ActionControllerDeathTest, ASecondListenerOrASlotPastTheLastPartStops) {
    // Replacing a listener silently would cut the first one off from its callbacks, so a second
    // one stops the program.
    EXPECT_DEATH(
        {
            NullListener first;
            NullListener second;
            SceneActorActionController c;
            c.setListener(&first);
            c.setListener(&second);
        },
        "");
    // Slot 29 would be part 30, one beyond the last index, so the largest weapon slot is 28.
    EXPECT_DEATH(
        {
            SceneActorActionController c;
            c.createWeaponActor(29, FixedName::fromText("w"), nullptr, nullptr, 0);
        },
        "");
    NullListener only;
    SceneActorActionController c;
    c.setListener(&only);
    c.setListener(nullptr);  // clearing first lets a listener be set again
    c.setListener(&only);
    EXPECT_EQ(c.listener, &only);
}

// The parts' state selection plays each part's bind effects of the state: the main part's
// model holds "bind_ef0", a weapon part without a model plays nothing.
TEST_F(ActionControllerTest, ThePartsStateSelectionPlaysEachPartsBindEffects) {
    SceneActorActionController& c = controller_;
    // The name joins the model's name and the effect's: the main part asks for c001_bind_ef0, and
    // state 0 finds it once this entry exists.
    Add("mcb:c001_bind_ef0");
    ASSERT_TRUE(c.createPart(1));
    bindNewEngineActor(c, 1);
    gHour = 4;  // state 30 plays nothing at this hour
    c.setPartsState(0);
    EXPECT_TRUE(player_->isActionPlaying(N("c001_bind_ef0")));
    EXPECT_EQ(player_->layerId(0), N("c001_bind_ef0"));
    EXPECT_FALSE(c.getPart(1)->hasActions());
    // The weapon part is unbound and then removed, so the fixture's controller is left with its
    // main part only. TearDown still walks this controller and finds place 1 empty.
    c.getPart(1)->bindEngineActor(nullptr);
    c.removePart(1);
}

}  // namespace
}  // namespace vireo::scene::test
