// The carried layouts A and B of a scene actor: taken up by name from the current data sheet's
// layout through scene commands 205 and 206, registered and detached as moving floors, and
// following their node past the move and turn thresholds.
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/object/SceneObjects.h>

#include "../SceneMapServicesFixture.h"

namespace vireo::scene::test {
namespace {

// The carried layouts over a data sheet made current for the test, with placed instances of
// the given parameter kinds.
class CarriedLayoutTest : public MapServicesTest {
protected:
    using Instance = Layout::VireoLayoutInstanceObject;
    void SetUp() override {
        MapServicesTest::SetUp();
        setCurrentDataSheet(sheet_.get());
        actor_ = scene_->findActor(scene_->createObject(kSceneObjectActor));
        printed();
    }
    void TearDown() override {
        scene_->lock(Scene::kObjectTableLock);
        scene_->removeObject(actor_->handle());
        scene_->unlock(Scene::kObjectTableLock);
        takePosted();
        setCurrentDataSheet(nullptr);
        MapServicesTest::TearDown();
    }
    Instance* place(const char* name, std::int32_t kind) { return add(name, 0, kind); }
    void run(std::int32_t id, const SceneValue16& a, const SceneValue16& b, const SceneValue16& c,
             const SceneValue16& d) {
        scene_->post(0, false, id, a, b, c, d);
        scene_->runMainCommandLists();
    }
    // 205 (name, v, {w, time}) and 206 (flag, name, node) as the scene API posts them.
    void run205(const char* name, std::int32_t v, std::int32_t w) {
        SceneValue16 words = SceneValue16::ofInt(w);
        run(205, SceneValue16::ofInt(actor_->handle()), SceneValue16::ofName(FixedName::fromText(name)),
            SceneValue16::ofInt(v), words);
    }
    void run206(bool on, const char* name, std::int32_t node) {
        run(206, SceneValue16::ofInt(actor_->handle()), SceneValue16::ofInt(on ? 1 : 0),
            SceneValue16::ofName(FixedName::fromText(name)), SceneValue16::ofInt(node));
    }
    static Varn::Kiva::Engine::Math::Matrix44 at(float x, float y, float z, float yaw = 0.0f) {
        Varn::Kiva::Engine::Math::Matrix44 m;
        m.setIdentity();
        m.makeRotationEuler(0.0f, yaw, 0.0f);
        m[3] = Varn::Kiva::Engine::Math::Vector(x, y, z, 1.0f);
        return m;
    }
    SceneActor* actor_ = nullptr;
};

TEST_F(CarriedLayoutTest, InstancesAreTakenUpByNameOnlyWithTheirKindsAndOthersAreReported) {
    struct Case {
        const char* name;
        std::int32_t kind;
        bool asB;
        bool taken;
        bool reported;
    } cases[] = {
        {"floor19", 19, false, true, false}, {"floor15", 15, false, true, false},
        {"floor24", 24, false, false, true}, {"floor26a", 26, false, false, true},
        {"floor26", 26, true, true, false},  {"floor19b", 19, true, false, true},
        {"", 19, false, false, false},       {"nowhere", -1, false, false, true},
    };
    for (const Case& c : cases) {
        actor_->releaseCarriedLayoutA();
        actor_->releaseCarriedLayoutB();
        Instance* placed = c.kind >= 0 && c.name[0] ? place(c.name, c.kind) : nullptr;
        if (c.asB)
            run206(true, c.name, 3);
        else
            run205(c.name, 3, 0);
        const SceneActor::CarriedLayout& slot = c.asB ? actor_->carriedLayoutB : actor_->carriedLayoutA;
        EXPECT_EQ(slot.instance, c.taken ? placed : nullptr) << c.name;
        if (c.taken) {
            EXPECT_EQ(slot.node, 3) << c.name;
            EXPECT_EQ(placed->ownerHandle, actor_->handle()) << c.name;
        } else if (placed) {
            EXPECT_EQ(placed->ownerHandle, -1) << c.name;
        }
        // B is registered when taken; A only by the attach command.
        EXPECT_EQ((actor_->carriedLayoutWord & SceneActor::kCarriedBRegistered) != 0, c.asB && c.taken) << c.name;
        EXPECT_EQ(actor_->carriedLayoutWord & SceneActor::kCarriedARegistered, 0u) << c.name;
        EXPECT_EQ(count(screenText(), std::string("-<") + c.name + ">"), c.reported ? 1u : 0u) << c.name;
    }
}

TEST_F(CarriedLayoutTest, CommandTwoHundredFiveRegistersDetachesAndReleasesA) {
    Instance* floor = place("lift", 19);
    run205("lift", 2, 0);
    ASSERT_EQ(actor_->carriedLayoutA.instance, floor);

    // v >= 0 with w above 0xFFFF: registered with w's low half (0x10001: value 1).
    run205("", 0, 0x10001);
    EXPECT_EQ(actor_->carriedLayoutWord, SceneActor::kCarriedARegistered | 1u);
    EXPECT_NE(actor_->modelFlags & (1u << 16), 0u);
    FixedName id;
    std::int32_t node = -5, value = -5, index = -5, zero = -5;
    float f = -5.0f;
    bool flag = false;
    actor_->getCarriedLayoutInfo(&id, &node, &value, &f, &flag, &index, nullptr, nullptr, &zero);
    EXPECT_EQ(node, 2);
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(flag);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(zero, 0);

    // Registering with value 0 keeps the registration but clears the model bit.
    run205("", 0, 0x10000);
    EXPECT_EQ(actor_->carriedLayoutWord, SceneActor::kCarriedARegistered);
    EXPECT_EQ(actor_->modelFlags & (1u << 16), 0u);

    // v < 0, w != 0: detached, still carried.
    run205("", -1, 1);
    EXPECT_EQ(actor_->carriedLayoutWord & SceneActor::kCarriedARegistered, 0u);
    EXPECT_EQ(actor_->carriedLayoutA.instance, floor);

    // layoutFlags bit 31 stops a registration.
    actor_->layoutFlags |= 1u << 31;
    run205("", 0, 0x10005);
    EXPECT_EQ(actor_->carriedLayoutWord, 0u);
    actor_->layoutFlags &= ~(1u << 31);

    // v < 0, w == 0: released, the instance without owner.
    run205("", -1, 0);
    EXPECT_EQ(actor_->carriedLayoutA.instance, nullptr);
    EXPECT_EQ(floor->ownerHandle, -1);
    actor_->getCarriedLayoutInfo(&id, &node, &value, &f, &flag, &index, nullptr, nullptr, &zero);
    EXPECT_EQ(node, 0);
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(flag);
    EXPECT_EQ(actor_->detachCarriedLayout(), 0);

    // 206 without its flag lets B go.
    Instance* shelf = place("shelf", 26);
    run206(true, "shelf", 1);
    ASSERT_EQ(actor_->carriedLayoutB.instance, shelf);
    run206(false, "", 0);
    EXPECT_EQ(actor_->carriedLayoutB.instance, nullptr);
    EXPECT_EQ(shelf->ownerHandle, -1);
    EXPECT_EQ(actor_->carriedLayoutWord & SceneActor::kCarriedBRegistered, 0u);
}

// 207 names the instance, not the actor: the actor carrying it detaches and releases it.
TEST_F(CarriedLayoutTest, CommandTwoHundredSevenLetsTheCarryingActorReleaseTheNamedInstance) {
    Instance* floor = place("lift", 19);
    Instance* loose = place("loose", 19);
    const std::int32_t camera = scene_->createObject(kSceneObjectCamera);
    struct Case {
        const char* take;         // what 205 takes up first ("" nothing)
        const char* name;         // what 207 names
        std::int32_t looseOwner;  // -2: leave the loose instance's owner as it is
        bool released;
    } cases[] = {
        {"lift", "lift", -2, true},
        {"lift", "nowhere", -2, false},    // no such instance
        {"lift", "loose", -1, false},      // an instance nobody carries
        {"lift", "loose", camera, false},  // carried by an object that is no actor
    };
    for (const Case& c : cases) {
        if (c.take[0]) {
            run205(c.take, 0, 0);    // taken up at node 0
            run205("", 0, 0x10001);  // and registered
        }
        if (c.looseOwner != -2) loose->ownerHandle = c.looseOwner;
        ASSERT_EQ(actor_->carriedLayoutA.instance, floor) << c.name;
        run(207, SceneValue16::ofName(FixedName::fromText(c.name)), SceneValue16{}, SceneValue16{},
            SceneValue16{});
        EXPECT_EQ(actor_->carriedLayoutA.instance, c.released ? nullptr : floor) << c.name;
        EXPECT_EQ(floor->ownerHandle, c.released ? -1 : actor_->handle()) << c.name;
        EXPECT_EQ(actor_->carriedLayoutWord & SceneActor::kCarriedARegistered,
                  c.released ? 0u : SceneActor::kCarriedARegistered)
            << c.name;
    }
    // Named by its layout B, the actor keeps both.
    Instance* shelf = place("shelf", 26);
    run206(true, "shelf", 0);
    ASSERT_EQ(actor_->carriedLayoutB.instance, shelf);
    run(207, SceneValue16::ofName(FixedName::fromText("shelf")), SceneValue16{}, SceneValue16{},
        SceneValue16{});
    EXPECT_EQ(actor_->carriedLayoutA.instance, floor);
    EXPECT_EQ(actor_->carriedLayoutB.instance, shelf);
    setCurrentDataSheet(nullptr);
    run(207, SceneValue16::ofName(FixedName::fromText("lift")), SceneValue16{}, SceneValue16{},
        SceneValue16{});
    EXPECT_EQ(actor_->carriedLayoutA.instance, floor);
    setCurrentDataSheet(sheet_.get());
}

TEST_F(CarriedLayoutTest, AFollowMovesPastATenthAndTurnsPastATenThousandthOfARadian) {
    Instance* floor = place("lift", 15);
    run205("lift", 0, 0);
    SceneActor::CarriedLayout& a = actor_->carriedLayoutA;
    ASSERT_EQ(a.instance, floor);
    // A fresh attachment is far from anything: the first follow moves and turns.
    actor_->followCarriedLayout(a, SceneActor::kCarriedARegistered, at(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(floor->worldMatrix[3].x, 1.0f);
    EXPECT_EQ(floor->worldMatrix[3].z, 3.0f);

    struct Step {
        float dx;
        float yaw;
        float expectX;
        float expectYaw;
    } steps[] = {
        {0.09f, 0.0f, 1.0f, 0.0f},      // squared 0.0081: stays
        {0.11f, 0.0f, 1.11f, 0.0f},     // squared 0.0121: moves
        {0.11f, 0.00005f, 1.11f, 0.0f}, // angle squared 2.5e-9: stays
        {0.11f, 0.0002f, 1.11f, 0.0002f},
    };
    for (const Step& s : steps) {
        actor_->followCarriedLayout(a, SceneActor::kCarriedARegistered, at(1.0f + s.dx, 2.0f, 3.0f, s.yaw));
        EXPECT_FLOAT_EQ(floor->worldMatrix[3].x, s.expectX) << s.dx << " " << s.yaw;
        EXPECT_NEAR(floor->rotation[1], s.expectYaw, 1e-6f) << s.dx << " " << s.yaw;
        EXPECT_EQ(floor->worldMatrix[3].y, 2.0f);
    }
    // Taking A up again forgets the last hand-over: the same matrix moves it once more.
    floor->worldMatrix[3].x = 0.0f;
    run205("lift", 0, 0);
    actor_->followCarriedLayout(a, SceneActor::kCarriedARegistered, at(1.11f, 2.0f, 3.0f, 0.0002f));
    EXPECT_FLOAT_EQ(floor->worldMatrix[3].x, 1.11f);
}

TEST_F(CarriedLayoutTest, TheTransformationFinishLetsAGoAndKeepsB) {
    Instance* floor = place("lift", 19);
    Instance* shelf = place("shelf", 26);
    run205("lift", 0, 0);
    run206(true, "shelf", 0);
    actor_->requestTransformStep(6);
    EXPECT_EQ(actor_->carriedLayoutA.instance, nullptr);
    EXPECT_EQ(floor->ownerHandle, -1);
    EXPECT_EQ(actor_->carriedLayoutB.instance, shelf);
}

TEST_F(CarriedLayoutTest, TheModelReleaseLetsBothLayoutsGo) {
    Instance* floor = place("lift", 19);
    Instance* shelf = place("shelf", 26);
    run205("lift", 0, 0);
    run206(true, "shelf", 0);
    actor_->releaseModel();
    EXPECT_EQ(actor_->carriedLayoutA.instance, nullptr);
    EXPECT_EQ(actor_->carriedLayoutB.instance, nullptr);
    EXPECT_EQ(floor->ownerHandle, -1);
    EXPECT_EQ(shelf->ownerHandle, -1);
}

}  // namespace
}  // namespace vireo::scene::test
