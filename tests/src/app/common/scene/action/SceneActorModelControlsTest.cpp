// The model controls of a part over a test physics resource (named objects with sub-parts and
// bodies, every operation journalled) and a test skeleton: situations and their masks, the
// disable masks with scene command 135, letter groups, bodies handed to the actor, and the
// controller run.
#include <app/common/animation/FootAdjuster.h>
#include <app/common/animation/JointChainBinder.h>
#include <app/common/animation/JointExpressionController.h>
#include <app/common/animation/JointExpressionResourceNode.h>
#include <app/common/animation/JointSway.h>
#include <app/common/scene/action/SceneActorModelControls.h>
#include <app/common/scene/core/SceneCommandHandlers.h>
#include <writers/JointExpressionWriter.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../../animation/TestJoints.h"
#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

using animtest::TestJoints;
namespace Math = ::Varn::Kiva::Engine::Math;
using C = SceneActorModelControls;

// Stands in for the physics resource. An object is its position in the name list, and the first
// letter of its name decides whether it reports sub-parts or bodies. Operations on objects move
// nothing: they are journalled as a pair of kind and object name. The body tables are indexed by
// body number alone, so all objects share them, and their eight entries limit a test to eight
// shape names.
class TestPhysics : public SceneActorPhysicsObjects {
public:
    explicit TestPhysics(std::vector<std::string> names) : names_(std::move(names)) {}
    std::int32_t objectCount() const override { return std::int32_t(names_.size()); }
    const char* objectName(std::int32_t i) const override {
        // An index outside the list gives null here. The journal and the two count methods index
        // the names without such a check, so they need a valid object number.
        return i >= 0 && std::size_t(i) < names_.size() ? names_[std::size_t(i)].c_str() : nullptr;
    }
    std::int32_t findObject(const char* name) const override {
        for (std::size_t i = 0; i < names_.size(); ++i)
            if (names_[i] == name) return std::int32_t(i);
        return -1;
    }
    void enableObject(std::int32_t i, float, std::int32_t) override { log("enable", i); }
    void disableObject(std::int32_t i, float, std::int32_t) override { log("disable", i); }
    void startObject(std::int32_t i, float, std::int32_t) override { log("start", i); }
    void stopObject(std::int32_t i, float, std::int32_t) override { log("stop", i); }
    // Mode 2 is journalled as "restart2" and any other mode as "restart1", which lets a test tell
    // a chain's restart after switching on from a requested feature reset.
    void restartChain(std::int32_t i, float, std::int32_t mode, bool) override {
        log(mode == 2 ? "restart2" : "restart1", i);
    }
    void resetObject(std::int32_t i) override { log("reset", i); }
    // Keeps the last displacement only; the journal tells which object received it.
    void moveObject(std::int32_t i, const float d[3]) override {
        log("move", i);
        moved = {d[0], d[1], d[2]};
    }
    void setObjectWind(std::int32_t i, const float*, const float*, float strength, std::int32_t) override {
        log("wind", i);
        windStrength = strength;
    }
    void resetObjectWind(std::int32_t i, std::int32_t) override { log("calm", i); }
    void setObjectOption(std::int32_t i, std::int32_t) override { log("option", i); }
    // Half rate, so that the wind test can see this factor in the strength that arrives.
    float windRate() const override { return 0.5f; }
    // Sub-part 0 answers true and the others false. Hair input is expected to pass over a sub-part
    // that answers true, so of an "h" object's two sub-parts only the second receives it.
    bool subPartState(std::int32_t, std::int32_t k) const override { return k == 0; }
    void setHairInput(std::int32_t i, std::int32_t k, const void*, std::int32_t, float) override {
        log(k == 0 ? "hair0" : "hair1", i);
    }
    std::vector<float> moved;
    float windStrength = -1.0f;
    // Objects whose names start with "h" or "i" have two sub-parts, others none.
    std::int32_t subPartCount(std::int32_t i) const override {
        const char l = names_[std::size_t(i)][0];
        return l == 'h' || l == 'i' ? 2 : 0;
    }
    // Objects whose names start with "p" or "f" own one body for each shape name, others none. A
    // test that leaves the shape list empty therefore has no bodies at all.
    std::int32_t bodyCount(std::int32_t i) const override {
        const char l = names_[std::size_t(i)][0];
        return l == 'p' || l == 'f' ? std::int32_t(shapes.size()) : 0;
    }
    // The address of an int serves as the body's identity. Tests compare these addresses with the
    // ones the actor holds, so the vector must not be resized once bodies have been handed out.
    void* body(std::int32_t, std::int32_t b) override { return &bodies[std::size_t(b)]; }
    const char* shapeName(std::int32_t, std::int32_t b) const override { return shapes[std::size_t(b)].c_str(); }
    void setShapeGroup(std::int32_t, std::int32_t b, std::int32_t g) override { groups[std::size_t(b)] = g; }
    void setShapeUserValue(std::int32_t, std::int32_t b, std::intptr_t v) override { users[std::size_t(b)] = v; }
    std::int32_t shapeGroup(std::int32_t, std::int32_t b) const override { return groups[std::size_t(b)]; }

    // The journal of one operation kind, as object names.
    std::vector<std::string> take(const std::string& kind) {
        // Removes the entries of this kind and keeps the rest in their order. A second take of the
        // same kind sees only what was journalled since the first, while other kinds can still be
        // taken later.
        std::vector<std::string> out;
        std::vector<std::pair<std::string, std::string>> rest;
        for (auto& [k, n] : calls) (k == kind ? out.push_back(n) : rest.push_back({k, n}));
        calls = rest;
        return out;
    }
    std::vector<std::pair<std::string, std::string>> calls;
    std::vector<std::string> shapes;
    std::vector<int> bodies = std::vector<int>(8, 0);
    std::vector<std::int32_t> groups = std::vector<std::int32_t>(8, 0);
    // Starts at -1 because 0 is a real object number: a body of object 0 that was given its user
    // value can be told from one that was never touched.
    std::vector<std::intptr_t> users = std::vector<std::intptr_t>(8, -1);

private:
    // Stores the name rather than the number, so expected journals read as object names.
    void log(const char* kind, std::int32_t i) { calls.push_back({kind, names_[std::size_t(i)]}); }
    std::vector<std::string> names_;
};

// The skeleton shared by the tests. Several names are looked up later: "chest_a" carries the chain
// warp, "spin" is the target of the move joint, and "L_toe" is the joint the ground double reports
// for its attach point.
std::vector<std::string> bodyJoints() {
    return {"trans",  "chest_a", "chest_b", "neck",   "R_uparm", "L_uparm", "L_foarm", "R_foarm", "L_collar",
            "R_collar", "wep_phx", "R_femur", "L_femur", "R_tibia", "L_tibia", "L_toe",   "long",    "short",
            "spin"};
}

// Reads the object's bit in the active word, with the object number taken modulo 32. The name must
// be in the list: an unknown one gives -1, which as an unsigned number modulo 32 reads bit 31
// instead of failing.
bool active(const C& controls, TestPhysics& physics, const char* name) {
    return (controls.objectsActive() >> (std::uint32_t(physics.findObject(name)) % 32)) & 1u;
}

class ModelControlsTest : public SceneTest {
protected:
    // Command 135 writes a mask that is global to all parts, so it is cleared here to keep one
    // test from disabling features in the next. This has to come before the base teardown, because
    // posting needs the scene.
    void TearDown() override {
        post135(0);
        SceneTest::TearDown();
    }
    void post135(std::int32_t mask) {
        // The teardown runs even when the setup failed, and then there may be no scene to post to.
        if (!scene_) return;
        scene_->post(0, false, 135, SceneValue16::ofInt(mask), {}, {}, {});
        // Runs the posted command at once, so the global mask is in force when this returns. A
        // part still takes it up only at its own update.
        scene_->runMainCommandLists();
    }
    // The smallest set most tests need: physics, joints and the player flags. The actor, the
    // expression and the hosts of the controllers keep their defaults, and a test that needs them
    // fills them in before the setup.
    SceneActorModelControlsParts parts(TestPhysics* physics, TestJoints* joints) {
        SceneActorModelControlsParts p;
        p.physics = physics;
        p.joints = joints;
        p.playerOrParty = true;
        p.player = true;
        return p;
    }
    TestJoints joints_{bodyJoints()};
};

TEST_F(ModelControlsTest, DefaultMasksFollowTheSituation) {
    struct Case {
        std::int32_t situation;
        std::uint8_t flags;
        std::uint32_t motionFlags, mask;
    } cases[] = {{1, 0, 0, 0x6ACD97}, {5, C::kNoGroundFit, 0, 0x6ACD93}, {3, 0, 0, 0x241D1},     {6, 0, 0, 0x40C091},
                 {0, 0, 0x800000, 0x20085}, {2, 0, 0, 0x62C597},         {0, C::kNoGroundFit, 0, 0x62C593}};
    // The mask depends on the situation and on both flag words. The last two rows show the ground
    // fit flag at work: 0x62C597 without it and 0x62C593 with it, a difference of 0x4. For
    // situation 0 the motion flag 0x800000 selects the much smaller mask 0x20085.
    for (const Case& c : cases)
        EXPECT_EQ(C::defaultMask(c.situation, c.flags, c.motionFlags), c.mask) << c.situation << " " << int(c.flags);
}

TEST_F(ModelControlsTest, SituationThreeSwitchesToTheAlternateChains) {
    // The positions in this list are the object numbers used below: "i_cape" is 3, "o_body" is 4
    // and "h_hair" is 5.
    TestPhysics physics({"b_hair", "c_hair", "d_hair", "i_cape", "o_body", "h_hair"});
    C controls;
    // The first flag marks a main part, the second asks for the extra default expression. After
    // this call the current chain set is "c", so "c_hair" is on although "b" and "d" chains exist.
    controls.setUp(nullptr, parts(&physics, &joints_), true, false);
    EXPECT_EQ(controls.modelFlags & (C::kHasB | C::kHasD | C::kHasChains), C::kHasB | C::kHasD | C::kHasChains);
    EXPECT_TRUE(active(controls, physics, "c_hair"));
    EXPECT_FALSE(active(controls, physics, "b_hair"));
    std::uint8_t enable = 0, state = 0;
    ASSERT_TRUE(controls.subPartState(3, 1, enable, state));
    EXPECT_EQ(state, 1);  // "i" objects come on in situation 0, "h" objects with their feature only
    ASSERT_TRUE(controls.subPartState(5, 0, enable, state));
    EXPECT_EQ(state, 0);
    EXPECT_FALSE(active(controls, physics, "h_hair"));
    // Drops what the setup journalled, so that the start and stop below belong to the change of
    // situation.
    physics.calls.clear();
    controls.setSituation(3);
    EXPECT_EQ(controls.chainSet(), 'b');
    EXPECT_TRUE(active(controls, physics, "b_hair"));
    EXPECT_FALSE(active(controls, physics, "c_hair"));
    EXPECT_EQ(physics.take("start"), std::vector<std::string>{"b_hair"});
    EXPECT_EQ(physics.take("stop"), std::vector<std::string>{"c_hair"});
    EXPECT_EQ(controls.situation(), 3);
    EXPECT_FALSE(controls.acceptsContact());
    // 101 is kept as the situation and selects the "d" chains. 102 below is not kept: it leads
    // back to situation 3 and its "b" chains.
    controls.setSituation(101);  // the alternate set: "d"
    EXPECT_EQ(controls.situation(), 101);
    EXPECT_TRUE(active(controls, physics, "d_hair"));
    EXPECT_FALSE(active(controls, physics, "b_hair"));
    controls.setSituation(102);
    EXPECT_EQ(controls.situation(), 3);
    EXPECT_TRUE(active(controls, physics, "b_hair"));
    EXPECT_TRUE(active(controls, physics, "o_body"));  // 0x40 is in situation 3's mask
    // The second argument selects the kind of overlap object. This "o" object answers to 0 and not
    // to 1; the "f" object of a later test answers to 1.
    EXPECT_TRUE(controls.isOverlapObject(4, 0));
    EXPECT_FALSE(controls.isOverlapObject(4, 1));
}

TEST_F(ModelControlsTest, ADisableMaskSwitchesAFeatureOffUntilItClears) {
    TestPhysics physics({"c_hair"});
    C controls;
    controls.setUp(nullptr, parts(&physics, &joints_), true, false);
    ASSERT_NE(controls.contactLean(), nullptr);
    ASSERT_NE(controls.featuresOn() & C::kContactLean, 0u);
    EXPECT_TRUE(controls.contactLean()->flags & ContactLeanControl::kEnabled);
    // A disable mask holds a feature off without forgetting it. The update takes the bit out of
    // the features that are on but leaves it in the requested ones, so clearing the mask brings
    // the feature back without a new enable call. The tests use several slots of the array, and a
    // bit in any of those holds its feature.
    controls.disableMasks[0] = C::kContactLean;
    controls.update(10000);
    EXPECT_EQ(controls.featuresOn() & C::kContactLean, 0u);
    EXPECT_NE(controls.featuresRequested() & C::kContactLean, 0u);
    EXPECT_FALSE(controls.contactLean()->flags & ContactLeanControl::kEnabled);
    controls.disableMasks[0] = 0;
    controls.update(10000);
    EXPECT_TRUE(controls.contactLean()->flags & ContactLeanControl::kEnabled);
    // The chains' bit held and let go again: the chain object goes and comes back.
    controls.disableMasks[2] = C::kChains;
    controls.update(10000);
    EXPECT_FALSE(active(controls, physics, "c_hair"));
    controls.disableMasks[2] = 0;
    controls.update(10000);
    EXPECT_TRUE(active(controls, physics, "c_hair"));
}

TEST_F(ModelControlsTest, SceneCommand135DisablesTheFeatureOnEveryPart) {
    // Each part gets its own physics and its own joints, which leaves the global mask as the one
    // thing that can switch the feature off on both.
    TestPhysics physicsA({"c_a"}), physicsB({"c_b"});
    TestJoints jointsB(bodyJoints());
    C a, b;
    a.setUp(nullptr, parts(&physicsA, &joints_), true, false);
    b.setUp(nullptr, parts(&physicsB, &jointsB), true, false);
    post135(C::kContactLean);
    // The global mask has already changed here, but the parts have not: each copies it into its
    // applied disable mask during its update.
    ASSERT_EQ(globalStateMask(), C::kContactLean);
    a.update(10000);
    b.update(10000);
    EXPECT_EQ(a.featuresOn() & C::kContactLean, 0u);
    EXPECT_EQ(b.featuresOn() & C::kContactLean, 0u);
    EXPECT_EQ(a.appliedDisableMask(), C::kContactLean);
    post135(0);
    a.update(10000);
    b.update(10000);
    EXPECT_NE(a.featuresOn() & C::kContactLean, 0u);
    EXPECT_NE(b.featuresOn() & C::kContactLean, 0u);
}

TEST_F(ModelControlsTest, TheSameSituationResetsOnlyTheModeBits) {
    TestPhysics physics({"c_hair"});
    C controls;
    controls.setUp(nullptr, parts(&physics, &joints_), true, false);
    controls.setSituation(1);
    ASSERT_NE(controls.registryEntry(), nullptr);
    EXPECT_EQ(controls.registryEntry()->mode, 0x01);
    controls.disableFeatures(C::kContactLean, 1, 0.2f);
    // Wipes the mode by hand, so the next call can show that setting the same situation writes it
    // again.
    controls.registryEntry()->mode = 0;
    controls.setSituation(1);
    EXPECT_EQ(controls.registryEntry()->mode, 0x01);
    EXPECT_EQ(controls.featuresOn() & C::kContactLean, 0u);  // the mask is not applied again
    // A different situation applies its default mask afresh. That turns the contact lean back on
    // although it was disabled by hand, which the repeated situation 1 did not do.
    controls.setSituation(5);
    EXPECT_EQ(controls.registryEntry()->mode, 0x20);
    EXPECT_NE(controls.featuresOn() & C::kContactLean, 0u);
}

TEST_F(ModelControlsTest, XObjectsAreSwitchedByTheirTrailingNumber) {
    // The number is read from the end of the name: "x_arm07" answers to 7 and "x_arm06" to 6.
    // "x_armX7" also ends in 7, but a letter stands before the digit and it is not taken.
    TestPhysics physics({"x_arm07", "x_arm06", "xa", "x_armX7"});
    C controls;
    controls.setUp(nullptr, parts(&physics, &joints_), true, false);
    EXPECT_EQ(controls.objectsActive(), 0u);  // 0x10000 is in no default mask
    controls.switchXObject(7, true, 1, 0.2f);
    EXPECT_TRUE(active(controls, physics, "x_arm07"));
    EXPECT_TRUE(active(controls, physics, "xa"));  // two characters: always taken
    EXPECT_FALSE(active(controls, physics, "x_arm06"));
    EXPECT_FALSE(active(controls, physics, "x_armX7"));
    controls.switchXObject(6, true, 1, 0.2f);
    EXPECT_TRUE(active(controls, physics, "x_arm06"));
    // Switching number 7 off must leave number 6 on, since each call addresses the objects of its
    // own number.
    controls.switchXObject(7, false, 1, 0.2f);
    EXPECT_FALSE(active(controls, physics, "x_arm07"));
    EXPECT_TRUE(active(controls, physics, "x_arm06"));
}

TEST_F(ModelControlsTest, ContactBodiesGoToTheActorThreeAtMost) {
    const std::int32_t handle = scene_->createObject(kSceneObjectActor);
    SceneActor* actor = scene_->findActor(handle);
    ASSERT_NE(actor, nullptr);
    TestPhysics physics({"p_body"});
    // Bodies whose shape names start with "co_" go to the actor in list order until it holds
    // three. Here these are numbers 0, 1 and 3; "sh_c" is passed over, and "co_e" and "co_f" find
    // no place left.
    physics.shapes = {"co_a", "co_b", "sh_c", "co_d", "co_e", "co_f"};
    SceneActorModelControlsParts p = parts(&physics, &joints_);
    p.actor = actor;
    C controls;
    controls.setUp(nullptr, p, true, false);
    EXPECT_EQ(physics.groups[0], C::kCollisionGroupContact);
    // "sh_c" does not join the contact group, yet its user value is still set to the object's
    // number, 0, as the last check of this test shows.
    EXPECT_EQ(physics.groups[2], 0);
    EXPECT_EQ(actor->rigidBodyCount(), 3);
    EXPECT_EQ(actor->rigidBodies[0], &physics.bodies[0]);
    EXPECT_EQ(actor->rigidBodies[1], &physics.bodies[1]);
    EXPECT_EQ(actor->rigidBodies[2], &physics.bodies[3]);
    EXPECT_EQ(physics.users[2], 0);
}

TEST_F(ModelControlsTest, OverlapBodiesOfFObjectsJoinTheOverlapGroup) {
    TestPhysics physics({"o_body", "f_arm"});
    physics.shapes = {"sh_a", "sh_b"};
    C controls;
    controls.setUp(nullptr, parts(&physics, &joints_), true, false);
    EXPECT_EQ(controls.modelFlags & C::kHasF, C::kHasF);
    // The double reports no bodies for an "o" object, and the call answers false. For the "f"
    // object both bodies join the overlap group and receive the object's number, 1, as user value.
    EXPECT_FALSE(controls.registerOverlapBodies(0));
    EXPECT_TRUE(controls.registerOverlapBodies(1));
    EXPECT_EQ(physics.groups[0], C::kCollisionGroupOverlap);
    EXPECT_EQ(physics.groups[1], C::kCollisionGroupOverlap);
    EXPECT_EQ(physics.users[1], 1);
    EXPECT_TRUE(controls.isOverlapObject(1, 1));
    EXPECT_FALSE(controls.isOverlapObject(1, 2));
}

TEST_F(ModelControlsTest, ChainWarpWindOptionAndHairReachTheirObjects) {
    TestPhysics physics({"c_hair", "b_hair", "h_cape", "o_body"});
    C controls;
    controls.setUp(nullptr, parts(&physics, &joints_), true, false);
    physics.calls.clear();
    const std::int32_t spine = joints_.findJoint("chest_a");
    controls.setChainWarp(spine, 0.5f);  // no world position known: nothing pending
    controls.update(10000);
    EXPECT_TRUE(physics.take("move").empty());
    // The joint's position is taken when the warp is set and compared with its position at the
    // update. It goes from (1, 2, 3) to (3, 2, 1), a difference of (2, 0, -2), and the factor 0.5
    // makes this the expected move of (1, 0, -1).
    joints_.world[spine] = Vector{1, 2, 3, 1};
    controls.setChainWarp(spine, 0.5f);
    joints_.world[spine] = Vector{3, 2, 1, 1};
    controls.update(10000);
    // Warp and wind reach the current chain set only, here "c". The chain option further down goes
    // to the "b" chain as well, although it is off.
    EXPECT_EQ(physics.take("move"), std::vector<std::string>{"c_hair"});
    EXPECT_EQ(physics.moved, (std::vector<float>{1.0f, 0.0f, -1.0f}));
    controls.update(10000);  // used once
    EXPECT_TRUE(physics.take("move").empty());
    const float wind[4] = {1, 0, 0, 0};
    controls.setChainWind(wind, nullptr, 10.0f, 0);
    EXPECT_EQ(physics.take("wind"), std::vector<std::string>{"c_hair"});
    // The strength is scaled by 0.032 and by the resource's wind rate of 0.5, so 10 arrives as
    // 0.16. With 1000 the product would be 16, and the result is limited to 1.
    EXPECT_FLOAT_EQ(physics.windStrength, 10.0f * 0.032f * 0.5f);
    controls.setChainWind(wind, nullptr, 1000.0f, 0);
    EXPECT_FLOAT_EQ(physics.windStrength, 1.0f);
    controls.resetChainWind(0);
    EXPECT_EQ(physics.take("calm"), std::vector<std::string>{"c_hair"});
    controls.setChainOption(3);
    EXPECT_EQ(physics.take("option"), (std::vector<std::string>{"c_hair", "b_hair"}));
    controls.setHairInput(nullptr, 1, 0.5f);
    EXPECT_TRUE(physics.take("hair0").empty());  // its first state query answers true
    EXPECT_EQ(physics.take("hair1"), std::vector<std::string>{"h_cape"});
    TestPhysics bare({"o_body"});
    C none;
    none.setUp(nullptr, parts(&bare, &joints_), true, false);
    none.setChainWind(wind, nullptr, 10.0f, 0);  // no chains: nothing
    EXPECT_TRUE(bare.take("wind").empty());
}

TEST_F(ModelControlsTest, SingleChainObjectsComeOnOnlyFromTheCurrentSet) {
    TestPhysics physics({"c_hair", "b_hair"});
    C controls;
    controls.setUp(nullptr, parts(&physics, &joints_), true, false);
    // The setup has switched the "c" chain on, so its group is turned off first; otherwise
    // enabling the single object would show no change.
    controls.switchLetterGroup('c', false, false, 1, 0.0f, false, -1);
    ASSERT_FALSE(active(controls, physics, "c_hair"));
    controls.enablePhysicsObjectByName("b_hair", 1, 0.2f);  // not the current set
    EXPECT_FALSE(active(controls, physics, "b_hair"));
    // A name that no object has is ignored.
    controls.enablePhysicsObjectByName("nothing", 1, 0.2f);
    controls.disableMasks[0] = C::kChains;
    controls.enablePhysicsObjectByName("c_hair", 1, 0.2f);  // held: only requested
    EXPECT_FALSE(active(controls, physics, "c_hair"));
    // Object 0 is "c_hair". The held feature keeps it from starting, but its bit in the requested
    // word is remembered.
    EXPECT_TRUE((controls.objectsRequested() & 1u) != 0);
    controls.disableMasks[0] = 0;
    physics.calls.clear();
    controls.enablePhysicsObjectByName("c_hair", 1, 0.2f);
    EXPECT_TRUE(active(controls, physics, "c_hair"));
    EXPECT_EQ(physics.take("start"), std::vector<std::string>{"c_hair"});
    // Switching a chain on only marks its reset here; the restart itself waits for the next
    // update.
    EXPECT_EQ(controls.pendingObjectResets & 1u, 1u);
}

TEST_F(ModelControlsTest, PendingResetsRunOnTheNextUpdate) {
    TestPhysics physics({"c_hair", "h_cape", "a_acc"});
    C controls;
    controls.setUp(nullptr, parts(&physics, &joints_), true, false);
    // The setup has already switched the chain on, but no restart of this kind has been made yet.
    EXPECT_EQ(physics.take("restart1"), std::vector<std::string>{});
    controls.update(10000);  // the chain's own pending reset from switching it on
    EXPECT_EQ(physics.take("restart2"), std::vector<std::string>{"c_hair"});
    controls.pendingFeatureResets = C::kChains | C::kAObjects | C::kHObjects;
    controls.update(10000);
    // A requested feature reset restarts the chain in mode 1, unlike the mode 2 restart after
    // switching on. The "h" and "a" objects get a plain reset instead, and the request word is
    // cleared, so each request is served once.
    EXPECT_EQ(physics.take("restart1"), std::vector<std::string>{"c_hair"});
    EXPECT_EQ(physics.take("reset"), (std::vector<std::string>{"h_cape", "a_acc"}));
    EXPECT_EQ(controls.pendingFeatureResets, 0u);
    // The mask and the request are both set before the same update, so the disabling must already
    // count when the resets are handled.
    controls.disableMasks[1] = C::kAObjects;
    controls.pendingFeatureResets = C::kAObjects;
    controls.update(10000);
    EXPECT_TRUE(physics.take("reset").empty());  // a disabled feature is not reset
}

// A resource with a movement block and the "MoveAnim" channel, for the move joint.
std::vector<std::uint8_t> movingExpression() {
    jointexpr::Resource r;
    r.version = 8;
    r.channelNames = {"MoveAnim", "Offset"};
    r.jointNames = {"neck", "chest_a"};
    r.records = {{1, 0, 4, {13, 0}}};
    r.constants = {0.1f};
    r.movement = true;
    // The three names give the source axis, the joint and the target axis. "ry" and "__y" both
    // come out as axis 1, and "spin" is looked up in the skeleton.
    r.movementNames[0] = "ry";
    r.movementNames[1] = "spin";
    r.movementNames[2] = "__y";
    r.movementHundredths = 100.0f;
    return jointexpr::WriteJointExpression(r).bytes;
}

// An actor standing still at the origin with an identity matrix. Setters discard their values, so
// nothing the ground fit writes comes back through this interface.
struct Ground : animation::GroundActor {
    Vector position() const override { return Vector{0, 0, 0, 1}; }
    Matrix44 modelMatrix() const override {
        Matrix44 m;
        m.setIdentity();
        return m;
    }
    bool hasCurrentAction() const override { return true; }
    std::string currentMotionName() const override { return "stand"; }
    std::int32_t charaKind() const override { return 0; }
    bool hasSceneObject() const override { return true; }
    std::int32_t role() const override { return 1; }
    float rootOffsetHeight() const override { return 0.0f; }
    void setVerticalModelOffset(const Vector&) override {}
    Vector objectPosition() const override { return Vector{0, 0, 0, 1}; }
    void setObjectPosition(const Vector&) override {}
    void setObjectSpeed(float) override {}
    // Together with the interval test below, which always agrees, this removes any throttling of
    // the ground rays.
    bool alwaysCastRays() const override { return true; }
    std::uint32_t levelOfDetailBits() const override { return 0; }
    bool noGroundFit() const override { return false; }
    bool intervalFrame(std::uint8_t, std::int32_t) const override { return true; }
    std::uint8_t nextStamp() override { return 0; }
    bool attachPoint(const char* name, Vector& offset, std::string& joint) const override {
        // Just this one attach point exists, on "L_toe" with no offset; other names are reported
        // as missing.
        if (std::string(name) != "fit_groundslope_0") return false;
        offset = Vector{0, 0, 0, 1};
        joint = "L_toe";
        return true;
    }
    bool jointWorldMatrix(std::int32_t, Matrix44& out) const override {
        out = modelMatrix();
        return true;
    }
};
// An endless floor at height 0 with its normal straight up. The hit lies directly below or above
// the start of the ray, whatever the second vector says, so no cast misses.
struct Flat : animation::GroundRays {
    bool castRay(const Vector& from, const Vector&, Vector& hit, Vector& normal) override {
        hit = Vector{from.x, 0, from.z, 1};
        normal = Vector{0, 1, 0, 0};
        return true;
    }
};
// An actor whose heading the test sets through the yaw. The object flags are kept as bits of one
// word, so flag numbers must stay within 0 to 31.
struct Turning : SceneActorJointControlHost {
    std::int32_t motionState() const override { return 2; }
    bool isPlayer() const override { return true; }
    bool objectFlag(std::int32_t bit) const override { return (flags >> bit) & 1u; }
    void setObjectFlag(std::int32_t bit, bool on) override { flags = on ? flags | (1u << bit) : flags & ~(1u << bit); }
    void stopTurn() override { ++stops; }
    std::uint32_t secondFlags() const override { return 0; }
    void setPushWordBit0(bool on) override { push = on; }
    void handPushVector(const Math::Vector&) override {}
    Math::Quaternion rootOrientation() const override { return Math::Quaternion::fromEuler(0, yaw, 0); }
    std::uint32_t flags = 0;
    int stops = 0;
    bool push = false;
    float yaw = 0.0f;
};
// A chain source that exists but has no joints, so there is nothing to bind or offset.
struct NoChains : animation::ChainJoints {
    std::int32_t jointCount() const override { return 0; }
    std::int32_t jointKind(std::int32_t) const override { return 0; }
    Math::Vector* externalOffset(std::int32_t) override { return nullptr; }
    Math::Quaternion modelRotation() const override { return {}; }
};

TEST_F(ModelControlsTest, ControllersRunInTheirFixedOrderAfterTheNamedOffsetsAreCleared) {
    ThreadUtil::initialize();
    const std::vector<std::uint8_t> bytes = movingExpression();
    auto* node = animation::JointExpressionResourceNode::createByCopying("c_jeb", bytes.data(),
                                                                        std::uint32_t(bytes.size()));
    ASSERT_TRUE(node && node->getData());
    TestPhysics physics({"c_hair"});
    Ground ground;
    Flat flat;
    Turning host;
    NoChains chains;
    SceneActorModelControlsParts p = parts(&physics, &joints_);
    // The test keeps ownership of the node and deletes it at the end, after the controls have been
    // released and no longer work with it.
    p.expression = node;
    p.ground = &ground;
    p.rays = &flat;
    p.jointHost = &host;
    p.chains = &chains;
    p.partName = "w022";
    p.secondFlags = 0x1000;
    C controls;
    controls.setUp(nullptr, p, true, false);
    ASSERT_NE(controls.moveJoint(), nullptr);
    ASSERT_NE(controls.groundFit(), nullptr);
    ASSERT_NE(controls.footAdjuster(), nullptr);
    ASSERT_NE(controls.jointSway(), nullptr);
    ASSERT_NE(controls.wand(), nullptr);
    EXPECT_EQ(controls.moveJoint()->joint, joints_.findJoint("spin"));
    EXPECT_EQ(controls.moveJoint()->sourceAxis, 1);
    EXPECT_EQ(controls.moveJoint()->targetAxis, 1);
    std::vector<const char*> journal;
    // The controls write into this local vector through the pointer, so it has to outlive the runs
    // that follow.
    controls.setJournal(&journal);
    // Nonzero offsets make the clearing visible, and also show that the run with no elapsed time
    // below touches nothing.
    for (const char* j : {"trans", "chest_a", "chest_b", "R_uparm", "L_uparm"}) joints_.offset(j) = Vector{1, 1, 1, 1};
    controls.runControllers(0);
    EXPECT_TRUE(journal.empty());
    EXPECT_FLOAT_EQ(joints_.offset("trans").x, 1.0f);
    controls.runControllers(10000);
    const std::vector<std::string> order(journal.begin(), journal.end());
    EXPECT_EQ(order, (std::vector<std::string>{"offsets", "expression.resetOffsets", "fat.resetJoints", "groundFit",
                                               "foot", "contactLean", "moveJoint", "fat.update", "wand",
                                               "expression.update", "sway", "randomSway"}));
    // "chest_a" was set as well but is not among the joints checked here: the expression names it
    // as one of its joints, and the expression's update comes after the clearing.
    for (const char* j : {"trans", "chest_b", "R_uparm", "L_uparm"}) {
        EXPECT_FLOAT_EQ(joints_.offset(j).x, 0.0f) << j;
        EXPECT_FLOAT_EQ(joints_.offset(j).w, 0.0f) << j;
    }
    // The move joint (its feature is in no default mask) follows the actor's turning.
    controls.enableFeatures(C::kMoveJoint, 1, 0.2f);
    // The earlier run saw a heading of 0. The move joint turns the change to 0.2 into a positive
    // offset about the y axis of "spin".
    host.yaw = 0.2f;
    controls.runControllers(10000);
    EXPECT_GT(joints_.offset("spin").y, 0.0f);
    journal.clear();
    // An inactive part runs no controller at all, even with time elapsed, so the cleared journal
    // stays empty.
    controls.setActive(false);
    controls.runControllers(10000);
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(controls.suspended());
    controls.release();
    delete node;
}

TEST_F(ModelControlsTest, WithoutPhysicsOrJointsEveryOperationIsSkipped) {
    C controls;
    // With nothing supplied, the calls below must return without reaching for physics or joints,
    // and lookups must give empty answers: no objects, null pointers, and -1 for a joint.
    controls.setUp(nullptr, SceneActorModelControlsParts{}, false, false);
    controls.switchLetterGroup('c', true, false, 1, 0.2f, false, -1);
    controls.enablePhysicsObjectByName("c_hair", 1, 0.2f);
    controls.resetLetterGroup('c', 0);
    controls.update(10000);
    controls.runControllers(10000);
    EXPECT_EQ(controls.objectsActive(), 0u);
    EXPECT_EQ(controls.jointExpression(), nullptr);
    EXPECT_EQ(controls.registryEntry(), nullptr);
    EXPECT_EQ(controls.jointIndex(0), -1);
    EXPECT_EQ(controls.chainBinder(), nullptr);
    controls.bindJointChain("root", "tail");  // made on the first bind, without a chain source
    ASSERT_NE(controls.chainBinder(), nullptr);
    controls.disableJointChain();
    EXPECT_FALSE(controls.chainBinder()->bound());
    controls.update(10000);
    controls.setUp(nullptr, SceneActorModelControlsParts{}, false, true);  // the extra flag: a default expression
    EXPECT_NE(controls.jointExpression(), nullptr);
}


// The ground hook's mask reaches the feature mask only at the next update, beside the requested
// features; only a main part's update drives its IK target list (an owner that vanished is
// forgotten there); release clears the mask, the list's owner and the applied limit group.
TEST_F(ModelControlsTest, TheGroundMaskAndTheIkTargetListFollowTheUpdateAndRelease) {
    ASSERT_NE(IkTargetEntryPool::createOnce(), nullptr);
    TestPhysics physics({"c_hair"});
    // Each pass sets up new controls, so nothing carries over from the main part to the other one.
    for (const bool mainPart : {true, false}) {
        SCOPED_TRACE(mainPart);
        C controls;
        controls.setUp(nullptr, parts(&physics, &joints_), mainPart, false);
        controls.setGroundMask(0x2026);
        EXPECT_EQ(controls.groundMask(), 0x2026u);
        EXPECT_EQ(controls.featureMask() & 0x2000u, 0u) << "not before the update";
        // The owner is stored as given, without looking the object up. The main part's update
        // finds that it does not exist and sets -1; the other part does not drive the list, so its
        // stale handle stays until the release.
        controls.ikTargets().setOwner(0x7FFF0001);  // no such object
        controls.update(10000);
        // The ground mask is added to the requested features by a bitwise or, so bits they have in
        // common are harmless.
        EXPECT_EQ(controls.featureMask(), controls.featuresRequested() | 0x2026u);
        EXPECT_EQ(controls.ikTargets().owner(), mainPart ? -1 : 0x7FFF0001);
        // The object count stays 0 although the physics double has one object, because it counts
        // those of a physics controller, and none was given. Marking an object eligible is refused
        // for the same reason.
        EXPECT_EQ(controls.objectCount(), 0) << "no physics controller";
        EXPECT_FALSE(controls.setObjectEligible("c_hair", true));
        controls.release();
        EXPECT_EQ(controls.groundMask(), 0u);
        EXPECT_EQ(controls.featureMask(), 0u);
        EXPECT_EQ(controls.ikTargets().owner(), -1);
        EXPECT_EQ(controls.appliedLimitGroup(), C::kNoLimitGroup);
    }
}

}  // namespace
}  // namespace vireo::scene::test
