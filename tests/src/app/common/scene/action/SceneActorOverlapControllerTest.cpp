// The overlap controller over real physics instances loaded from images of the PHB writer and
// additional collision data from the acdb writer: binding by shape name with partners and
// owner values, the 128-body bound, switching, scaling, nearest and named shapes, and the
// contacts two models' volumes hand to an overlap result.
#include <app/common/scene/action/SceneActorOverlapController.h>
#include <app/common/scene/action/SceneActorOverlapResult.h>
#include <app/common/scene/action/SceneActorPhysicsObjects.h>
#include <app/common/scene/object/SceneObjects.h>
#include <gtest/gtest.h>

#include <Kiva/Engine/Kinet/Controller/BodyInstances.h>
#include <Kiva/Engine/Kinet/Controller/PhysicsHost.h>
#include <Kiva/Engine/Kinet/Controller/PhysicsInstance.h>
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ThreadUtil.h>
#include <writers/AcdbWriter.h>
#include <writers/PhbWriter.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace vireo::scene::test {
namespace {

namespace KC = ::Varn::Kiva::Engine::Kinet::Controller;
namespace RD = ::Varn::Kiva::Engine::Kinet::RigidDynamics;
using ::Varn::Kiva::Engine::Math::Vector;

// The first letter decides, as the model controls do; pairs pass unless told otherwise.
class LetterRules final : public OverlapCollisionRules {
public:
    explicit LetterRules(KC::PhysicsInstance* instance) : instance_(instance) {}
    bool isOverlapObject(std::int32_t object, std::int32_t kind) const override {
        const char* name = instance_->GetObjectName(object);
        const char l = name ? name[0] : 0;
        return (kind == 0 && l == 'o') || (kind == 1 && l == 'f');
    }
    bool registerOverlapBodies(std::int32_t object) override { return isOverlapObject(object, 1); }
    bool ignoresOverlapPair() const override { return ignore; }
    bool ignore = false;

private:
    KC::PhysicsInstance* instance_;
};

struct ShapeDesc {
    int type;  // 1 sphere, 2 box, 3 capsule
    std::string name;
    float a, b;  // radius or half extent, capsule axis length
    float x, y, z;
};

// A PHB image of kind-2 objects, each a list of shapes at fixed places (no joints).
std::vector<unsigned char> image(const std::vector<std::pair<std::string, std::vector<ShapeDesc>>>& objects) {
    phbtest::PhbWriter w(false);
    w.Header(288);
    std::vector<std::size_t> table;
    for (const auto& [name, shapes] : objects) {
        const std::size_t o = w.Object(2, name, true, 0, 40);
        table.push_back(o);
        std::vector<std::size_t> records;
        for (const ShapeDesc& s : shapes) {
            const float p[3] = {s.x, s.y, s.z}, none[3] = {0, 0, 0};
            const std::size_t at = w.Shape(std::uint32_t(s.type), s.name, "", s.type == 2 ? 52 : 64, p, none);
            w.F32(at + 40, s.a);
            w.F32(at + 44, s.type == 2 ? s.a : s.b);
            if (s.type == 2) w.F32(at + 48, s.a);
            records.push_back(at);
        }
        const std::size_t first = w.Take(12 * records.size());
        for (std::size_t i = 0; i < records.size(); ++i) w.Ref(first + 12 * i, records[i]);
        w.List(o + 24, first, std::uint32_t(records.size()));
    }
    w.Objects(table);
    return w.bytes;
}

AdditionalCollisionDataResourceNode* acdb(const std::vector<fixtures::AcdbEntryDesc>& entries) {
    fixtures::AcdbDesc desc;
    desc.entries = entries;
    const fixtures::Bytes bytes = fixtures::WriteAcdb(desc);
    return AdditionalCollisionDataResourceNode::createByCopying("c001.acdb", bytes.data(), std::uint32_t(bytes.size()));
}

// One model: its physics instance, rules, resource and controller.
struct Model {
    Model(KC::PhysicsHost* host, std::vector<unsigned char> bytes, const std::vector<fixtures::AcdbEntryDesc>& entries,
          std::int32_t owner)
        : phb(std::move(bytes)), instance(host), rules(&instance) {
        EXPECT_TRUE(instance.Load(phb.data(), phb.size(), nullptr));
        if (!entries.empty()) resource.reset(acdb(entries));
        controller = std::make_unique<SceneActorOverlapController>(&rules, &instance, resource.get(), owner);
    }
    ~Model() { controller.reset(); }
    KC::OverlapInstance* object(std::int32_t i) {
        return static_cast<KC::OverlapInstance*>(instance.GetObjectInstance(i));
    }
    RD::RigidBody* body(std::int32_t object, std::size_t g) { return this->object(object)->GetBodies()[g]; }
    std::vector<unsigned char> phb;
    KC::PhysicsInstance instance;
    LetterRules rules;
    std::unique_ptr<AdditionalCollisionDataResourceNode> resource;
    std::unique_ptr<SceneActorOverlapController> controller;
};

std::string name(const AdditionalCollisionEntry& e) {
    char text[17];
    e.name(text);
    return text;
}

class OverlapControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ThreadUtil::initialize();
        initDebugLog();
        host_ = std::make_unique<KC::PhysicsHost>();
        ASSERT_TRUE(host_->Initialize());
    }
    void TearDown() override {
        SceneActorOverlapController::setOwnerQuery(nullptr);
        host_.reset();
    }
    std::unique_ptr<KC::PhysicsHost> host_;
};

const std::vector<fixtures::AcdbEntryDesc> kEntries = {
    {"hand_r", "body", 0.05f, 1, 9, 0x4},  // partner: the body's entry
    {"body", "", 0.0f, 3, 2, 0x3},
    {"foot", "nobody", 0.0f, 3, 4, 0x80},  // a partner no entry has; stays inactive
    {"head", "", 0.1f, 2, 0, 0x4},
};

TEST_F(OverlapControllerTest, BindingNamesEntriesPartnersOwnersAndOwnerValues) {
    Model m(host_.get(),
            image({{"o_touch",
                    {{1, "hand_r", 0.2f, 0, 1, 0, 0}, {1, "body", 0.5f, 0, 0, 0, 0}, {1, "tail", 0.3f, 0, 0, 0, 0},
                     {1, "foot", 0.1f, 0, 0, 0, 0}}},
                   {"x_other", {{1, "head", 0.1f, 0, 0, 0, 0}}}}),
            kEntries, 42);
    EXPECT_EQ(m.object(0)->GetBodies().Size(), 0u);  // made again by binding
    EXPECT_EQ(m.object(1)->GetBodies().Size(), 0u);
    m.controller->bindAdditionalData();
    ASSERT_EQ(m.object(0)->GetBodies().Size(), 4u);
    EXPECT_EQ(m.object(1)->GetBodies().Size(), 0u);  // not an "o" object
    ASSERT_EQ(m.controller->boundCount(), 3);
    AdditionalCollisionEntry first, second;
    m.controller->getEntries(m.body(0, 0), &first, &second);
    EXPECT_EQ(name(first), "hand_r");
    EXPECT_EQ(name(second), "body");
    auto* data = static_cast<RigidBodyUserData*>(static_cast<IRigidBodyData*>(m.body(0, 0)->GetUserData()));
    EXPECT_EQ(data->kind(), 1);
    EXPECT_EQ(data->entry, 0);
    EXPECT_EQ(data->partner, 1);
    EXPECT_EQ(data->owner, 42);
    EXPECT_EQ(m.body(0, 2)->GetUserData(), nullptr);  // "tail": no entry
    // A body of another owner with user data of its own kind has no entries here.
    RD::RigidBody* stranger = host_->GetWorld()->CreateRigidBody();
    ASSERT_NE(stranger, nullptr);
    int foreign = 7;
    stranger->SetUserData(&foreign);
    m.controller->getEntries(stranger, &first, &second);
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    delete stranger;
    m.controller->getEntries(m.body(0, 3), &first, &second);
    EXPECT_EQ(name(first), "foot");
    EXPECT_EQ(first.bytes, second.bytes);  // an unmatched partner: the own entry
    EXPECT_EQ(m.body(0, 0)->GetFirstShape()->GetShapeData()->userValue, m.instance.GetOverlapUserValue());
    EXPECT_EQ(m.body(0, 3)->GetFirstShape()->GetShapeData()->userValue, -1);  // flags bit 7
    NearestShapeResult named;
    EXPECT_TRUE(m.controller->findShapeByName(&named, "body"));
    EXPECT_EQ(named.record->body, m.body(0, 1));
    EXPECT_FALSE(m.controller->findShapeByName(&named, "tail"));
    // Unbinding takes the user data, the bodies and the records; binding again makes them anew.
    m.controller->unbind(false);
    EXPECT_EQ(m.controller->boundCount(), 0);
    EXPECT_EQ(m.object(0)->GetBodies().Size(), 0u);
    m.controller->bindAdditionalData();
    EXPECT_EQ(m.controller->boundCount(), 3);
}

TEST_F(OverlapControllerTest, WithoutAnInstanceOrResourceNothingBinds) {
    LetterRules rules(nullptr);
    SceneActorOverlapController inert(&rules, static_cast<KC::PhysicsInstance*>(nullptr), nullptr, 1);
    EXPECT_TRUE(inert.inert());
    inert.bindAdditionalData();
    inert.applyScale(2.0f);
    NearestShapeResult r;
    EXPECT_FALSE(inert.findNearestShape(&r, Vector(0, 0, 0, 1), -1, -1, false));
    EXPECT_FALSE(inert.onContact(nullptr, nullptr));
    Model bare(host_.get(), image({{"o_touch", {{1, "body", 0.5f, 0, 0, 0, 0}}}}), {}, 1);
    bare.controller->bindAdditionalData();
    EXPECT_EQ(bare.controller->boundCount(), 0);
    EXPECT_EQ(bare.object(0)->GetBodies().Size(), 1u);  // without a resource the bodies stay
    EXPECT_EQ(bare.body(0, 0)->GetUserData(), nullptr);
}

TEST_F(OverlapControllerTest, NearestShapesFilterByGroupMaskAndActivityAndKeepTheEarlierOnTies) {
    // Bodies at x = 3 (group 3, inactive later), 2 (group 3 via its partner), -2 (group 2, flag 4).
    Model m(host_.get(),
            image({{"o_touch",
                    {{1, "body", 0.5f, 0, 3, 0, 0}, {1, "hand_r", 0.5f, 0, 2, 0, 0}, {1, "head", 0.5f, 0, -2, 0, 0}}}}),
            kEntries, 1);
    m.controller->bindAdditionalData();
    ASSERT_EQ(m.controller->boundCount(), 3);
    m.body(0, 0)->SetActive(false);
    NearestShapeResult r;
    const Vector at(0, 0, 0, 1);
    // Group 3 with mask -1: inactive bodies too; the nearest of the two group-3 ones.
    ASSERT_TRUE(m.controller->findNearestShape(&r, Vector(4, 0, 0, 1), 3, -1, false));
    EXPECT_EQ(r.record->body, m.body(0, 0));
    EXPECT_FLOAT_EQ(r.nearest.x, 3.5f);
    // Mask 4: active bodies whose second entry has bit 2 (hand_r's second is body: 0x3, no).
    ASSERT_TRUE(m.controller->findNearestShape(&r, at, -1, 4, false));
    EXPECT_EQ(r.record->body, m.body(0, 2));
    EXPECT_FLOAT_EQ(r.nearest.x, -1.5f);
    EXPECT_FLOAT_EQ(r.radius, 0.5f);
    // Equal distances (2 and -2 from the origin): the earlier record.
    m.body(0, 0)->SetActive(true);
    ASSERT_TRUE(m.controller->findNearestShape(&r, at, -1, -1, false));
    EXPECT_EQ(r.record->body, m.body(0, 1));
    EXPECT_EQ(name(r.first), "hand_r");
    EXPECT_EQ(name(r.second), "body");
    // Heights ignored: a point far above still finds the same body, the nearest point level with it.
    ASSERT_TRUE(m.controller->findNearestShape(&r, Vector(0, 50, 0, 1), -1, -1, true));
    EXPECT_EQ(r.record->body, m.body(0, 1));
    EXPECT_FLOAT_EQ(r.nearest.y, 0.0f);
    EXPECT_FALSE(m.controller->findNearestShape(&r, at, 7, -1, false));
}

TEST_F(OverlapControllerTest, ScalingKeepsBaseSizesSpheresFromTheirUnscaledRadiusOthersFromTheirCurrentSize) {
    Model m(host_.get(),
            image({{"o_touch",
                    {{1, "head", 0.5f, 0, 1, 2, 3}, {2, "hand_r", 0.25f, 0, 0, 0, 0}, {3, "foot", 0.2f, 1.0f, 0, 0, 0}}}}),
            kEntries, 1);
    m.controller->bindAdditionalData();
    ASSERT_EQ(m.controller->boundCount(), 3);
    const Vector capsule0 = m.body(0, 2)->GetFirstShape()->GetShapeData()->params;
    m.controller->applyScale(2.0f);
    m.controller->applyScale(2.0f);
    // The sphere: (0.5 - 0.1) x 2 + 0.1 both times; its place from the unscaled centre.
    const RD::Shape* sphere = m.body(0, 0)->GetFirstShape();
    EXPECT_FLOAT_EQ(sphere->GetShapeData()->params.x, 0.9f);
    EXPECT_FLOAT_EQ(sphere->GetShapeData()->local.row[3].y, 4.0f);
    EXPECT_FLOAT_EQ(sphere->GetShapeData()->local.row[3].z, 6.0f);
    // The box takes its partner's base size (body: 0): 0.25 x 2 x 2.
    EXPECT_FLOAT_EQ(m.body(0, 1)->GetFirstShape()->GetExtents().x, 1.0f);
    // The capsule (base 0, its own entry): radius and length grow each time.
    const RD::Shape* capsule = m.body(0, 2)->GetFirstShape();
    EXPECT_FLOAT_EQ(capsule0.x, 0.2f);
    EXPECT_FLOAT_EQ(capsule->GetShapeData()->params.x, 0.8f);
    EXPECT_FLOAT_EQ(capsule->GetShapeData()->params.y, capsule0.y * 4.0f);
    OverlapBodyRecord box;
    box.controller = m.controller.get();
    box.body = m.body(0, 1);
    EXPECT_NEAR(box.getRadius(), std::sqrt(2.0f), 1e-5f);
}

TEST_F(OverlapControllerTest, FixedObjectsAreOnlyRescaledAndHoldSixteenRecords) {
    std::vector<ShapeDesc> many;
    for (int i = 0; i < 18; ++i) many.push_back({1, "f" + std::to_string(i), 0.1f, 0, float(i), 0, 0});
    Model m(host_.get(), image({{"f_fixed", many}}), kEntries, 1);
    ASSERT_EQ(m.controller->fixedCount(), 16);
    EXPECT_EQ(m.object(0)->GetBodies().Size(), 18u);  // claimed: kept, not deleted
    m.controller->bindAdditionalData();
    EXPECT_EQ(m.controller->boundCount(), 0);
    m.controller->applyScale(3.0f);
    EXPECT_FLOAT_EQ(m.body(0, 15)->GetFirstShape()->GetShapeData()->params.x, 0.3f);
    EXPECT_FLOAT_EQ(m.body(0, 15)->GetFirstShape()->GetShapeData()->local.row[3].x, 45.0f);
    EXPECT_FLOAT_EQ(m.body(0, 17)->GetFirstShape()->GetShapeData()->params.x, 0.1f);
}

TEST_F(OverlapControllerTest, MoreThan128BodiesReportAndBind128) {
    std::vector<ShapeDesc> many(129, ShapeDesc{1, "body", 0.1f, 0, 0, 0, 0});
    Model m(host_.get(), image({{"o_crowd", many}}), kEntries, 1);
    m.controller->bindAdditionalData();
    EXPECT_EQ(m.controller->boundCount(), 128);
    EXPECT_NE(m.body(0, 127)->GetUserData(), nullptr);
    EXPECT_EQ(m.body(0, 128)->GetUserData(), nullptr);
}

TEST_F(OverlapControllerTest, SwitchingByModeByNameAndByEntryFlags) {
    Model m(host_.get(), image({{"o_touch", {{1, "body", 0.5f, 0, 0, 0, 0}, {1, "foot", 0.5f, 0, 0, 0, 0}}}}),
            kEntries, 1);
    m.controller->bindAdditionalData();
    RD::RigidBody* body = m.body(0, 0);
    RD::RigidBody* foot = m.body(0, 1);
    m.controller->setBodiesActive(2, 0);
    EXPECT_FALSE(body->IsActive());
    m.controller->setBodiesActive(3, 0);
    EXPECT_EQ(body->IsActive(), m.object(0)->IsLive());
    EXPECT_FALSE(body->IsBothSidesReport());
    m.controller->setBodiesActive(1, 0);
    EXPECT_TRUE(body->IsBothSidesReport());
    m.controller->refreshActivity();
    EXPECT_EQ(body->IsActive(), m.object(0)->IsLive());
    EXPECT_FALSE(foot->IsActive());  // flags bit 7
    m.controller->setShapesActiveByName("foot", true, false);
    EXPECT_TRUE(foot->IsActive());
    EXPECT_EQ(foot->GetFirstShape()->GetShapeData()->userValue, m.instance.GetOverlapUserValue());
    m.controller->setShapesActiveByName("nobody", false, true);  // foot's partner name
    EXPECT_FALSE(foot->IsActive());
    EXPECT_FALSE(foot->IsBothSidesReport());
    EXPECT_EQ(foot->GetFirstShape()->GetShapeData()->userValue, -1);
    EXPECT_TRUE(body->IsBothSidesReport());
}

// A's body (pushed) at the origin, B's body (pushes) at x = 0.6: radii 0.5 overlap by 0.4. Both
// bound to their data, and a result in mode 1 for either to take.
struct OverlappingPair {
    explicit OverlappingPair(KC::PhysicsHost* host)
        : a(host, image({{"o_touch", {{1, "body", 0.5f, 0, 0, 0, 0}}}}), kEntries, 1),
          b(host, image({{"o_touch", {{1, "body", 0.5f, 0, 0.6f, 0, 0}}}}), kEntries, 2) {
        a.controller->bindAdditionalData();
        b.controller->bindAdditionalData();
        result.init();
        result.setMode(1);
    }
    Model a, b;
    SceneActorOverlapResult result;
};

void ownerFacts(std::int32_t handle, OverlapSide* side) {
    side->weight = handle == 1 ? 3.0f : 1.0f;
    side->ownerPosition = handle == 1 ? Vector(0, 0, 0, 1) : Vector(1, 0, 0, 1);
}

TEST_F(OverlapControllerTest, ContactsOfTwoModelsReachTheResultUnlessTheRulesIgnoreThem) {
    SceneActorOverlapController::setOwnerQuery(&ownerFacts);
    OverlappingPair pair(host_.get());
    Model& a = pair.a;
    Model& b = pair.b;
    SceneActorOverlapResult& result = pair.result;
    a.controller->setResult(&result);
    EXPECT_EQ(SceneActorOverlapController::ofBody(a.body(0, 0)), a.controller.get());
    EXPECT_EQ(SceneActorOverlapController::ofBody(b.body(0, 0)), b.controller.get());
    a.rules.ignore = true;
    EXPECT_FALSE(a.controller->onContact(a.body(0, 0), b.body(0, 0)));
    EXPECT_EQ(result.recordCount(), 0);
    a.rules.ignore = false;
    ASSERT_TRUE(a.controller->onContact(a.body(0, 0), b.body(0, 0)));
    ASSERT_EQ(result.recordCount(), 1);
    EXPECT_EQ(result.record(0).key1, 2);
    // Weights 3 and 1: a quarter of the depth 0.4, away from B.
    EXPECT_NEAR(result.record(0).vector.x, -0.1f, 1e-5f);
    // The physics instance's own callback reaches the controller the same way.
    b.body(0, 0)->SetPosition(Vector(5, 0, 0, 1));
    EXPECT_FALSE(a.controller->onContact(a.body(0, 0), b.body(0, 0)));
    const KC::OverlapRecord record{a.body(0, 0), b.body(0, 0), 0};
    a.instance.GetOverlapCallback()(a.instance.GetOverlapUser(), &record);
    EXPECT_EQ(result.recordCount(), 1);
}

// An obstacle's overlap list takes swept contacts as shape-group hits: a body whose entry
// records hits is kept once per touched object and group, farthest from its owner; bodies
// of no controller, or whose entry records no hits, add nothing.
TEST_F(OverlapControllerTest, SweptContactsJoinAnObstaclesOverlapList) {
    SceneActorOverlapController::setOwnerQuery(&ownerFacts);
    Model b(host_.get(), image({{"o_touch", {{1, "head", 0.1f, 0, 0, 0, 0}, {1, "body", 0.5f, 0, 0, 1, 0}}}}), kEntries,
            2);
    b.controller->bindAdditionalData();
    SceneObstacle obstacle;
    EXPECT_EQ(obstacle.overlapList(), nullptr);
    const Vector end(3, 0, 0, 1);
    obstacle.addSweptContact(Vector(1.5f, 0, 0, 1), Vector(-1, 0, 0, 0), end, nullptr);
    ASSERT_NE(obstacle.overlapList(), nullptr);
    EXPECT_EQ(obstacle.overlapList()->recordCount(), 0);
    obstacle.addSweptContact(Vector(1.5f, 0, 0, 1), Vector(-1, 0, 0, 0), end, b.body(0, 1));
    EXPECT_EQ(obstacle.overlapList()->recordCount(), 0) << "the body's entry records no hits";
    OverlapSide head;
    SceneActorOverlapController::fillSide(b.body(0, 0), &head);
    ASSERT_EQ(head.handle, 2);
    obstacle.addSweptContact(Vector(1.5f, 0, 0, 1), Vector(-1, 0, 0, 0), end, b.body(0, 0));
    obstacle.addSweptContact(Vector(1.2f, 0, 0, 1), Vector(-1, 0, 0, 0), end, b.body(0, 0));
    ASSERT_EQ(obstacle.overlapList()->recordCount(), 1);
    const OverlapRecord& r = obstacle.overlapList()->record(0);
    EXPECT_EQ(r.key1, 2);
    EXPECT_EQ(r.key2, head.shapeGroup);
    // The farther of the two from the owner at (1, 0, 0) stays; the sweep's end stands for
    // the obstacle's own side.
    EXPECT_FLOAT_EQ(r.point.x, 1.5f);
    EXPECT_FLOAT_EQ(r.position.x, 3.0f);
    EXPECT_EQ(r.body, b.body(0, 0));
    obstacle.overlapList()->clearRecords();
    EXPECT_EQ(obstacle.overlapList()->recordCount(), 0);
}

// A development overlap viewer sees every contact found, also of a controller without a
// result, and its answer becomes the callback's; pairs without contact never reach it.
std::vector<float> gViewedDepths;
bool gViewerAnswer = false;
bool viewContact(const OverlapContact& contact) {
    gViewedDepths.push_back(contact.depth);
    return gViewerAnswer;
}
TEST_F(OverlapControllerTest, AnOverlapViewerSeesEveryContactAndAnswersForTheCallback) {
    SceneActorOverlapController::setOwnerQuery(&ownerFacts);
    OverlappingPair pair(host_.get());
    Model& a = pair.a;
    Model& b = pair.b;
    SceneActorOverlapResult& result = pair.result;
    gViewedDepths.clear();
    SceneActorOverlapController::setOverlapViewer(&viewContact);
    gViewerAnswer = true;
    EXPECT_TRUE(a.controller->onContact(a.body(0, 0), b.body(0, 0)));  // no result: the viewer answers
    a.controller->setResult(&result);
    gViewerAnswer = false;
    EXPECT_FALSE(a.controller->onContact(a.body(0, 0), b.body(0, 0)));
    EXPECT_EQ(result.recordCount(), 1) << "the result still takes the contact";
    const Vector touching = b.body(0, 0)->GetMatrix().row[3];
    b.body(0, 0)->SetPosition(Vector(5, 0, 0, 1));
    EXPECT_FALSE(a.controller->onContact(a.body(0, 0), b.body(0, 0)));
    ASSERT_EQ(gViewedDepths.size(), 2u);
    EXPECT_NEAR(gViewedDepths[0], 0.4f, 1e-5f);
    SceneActorOverlapController::setOverlapViewer(nullptr);
    b.body(0, 0)->SetPosition(touching);
    EXPECT_TRUE(a.controller->onContact(a.body(0, 0), b.body(0, 0)));
    EXPECT_EQ(gViewedDepths.size(), 2u);
}

// The model controls reach the bodies of a real instance's overlap and static-body objects:
// counts, entry names (a static entry's class name), groups, user values and user data; an
// object of another kind or an index outside has none.
TEST_F(OverlapControllerTest, TheInstanceBodiesOfOverlapAndStaticObjectsAreNamedAndSwitchable) {
    phbtest::PhbWriter w(false);
    w.Header(288);
    std::vector<std::size_t> table;
    const float none[3] = {0, 0, 0};
    {
        const std::size_t o = w.Object(1, "p_body", true, 0, 40);
        table.push_back(o);
        const float at[2][3] = {{0, 0, 0}, {0, 1, 0}};
        const char* names[2] = {"co_hit", "ca_cam"};
        const std::size_t first = w.Take(24);
        for (int i = 0; i < 2; ++i) {
            const std::size_t shape = w.Shape(1, "s", "", 64, at[i], none);
            w.F32(shape + 40, 0.3f);
            w.Ref(first + 12 * std::size_t(i), shape);
            w.Ref(first + 12 * std::size_t(i) + 4, w.Name(names[i]));
        }
        w.List(o + 24, first, 2);
    }
    {
        const std::size_t o = w.Object(2, "f_touch", true, 0, 40);
        table.push_back(o);
        const std::size_t shape = w.Shape(1, "touch", "", 64, none, none);
        w.F32(shape + 40, 0.5f);
        const std::size_t first = w.Take(12);
        w.Ref(first, shape);
        w.List(o + 24, first, 1);
    }
    w.Objects(table);
    KC::PhysicsInstance instance(host_.get());
    ASSERT_TRUE(instance.Load(w.bytes.data(), w.bytes.size(), nullptr));
    instance.EnableObject(0, 0.0f, 0);
    instance.EnableObject(1, 0.0f, 0);
    SceneActorInstanceBodies bodies(&instance);
    EXPECT_EQ(bodies.objectKind(0), 1);
    EXPECT_EQ(bodies.objectKind(1), 2);
    ASSERT_EQ(bodies.bodyCount(0), 2);
    ASSERT_EQ(bodies.bodyCount(1), 1);
    EXPECT_STREQ(bodies.shapeName(0, 0), "co_hit");
    EXPECT_STREQ(bodies.shapeName(0, 1), "ca_cam");
    EXPECT_STREQ(bodies.shapeName(1, 0), "touch");
    auto* hit = static_cast<RD::RigidBody*>(bodies.body(0, 0));
    ASSERT_NE(hit, nullptr);
    bodies.setShapeGroup(0, 0, 7);
    EXPECT_EQ(bodies.shapeGroup(0, 0), 7);
    bodies.setShapeUserValue(0, 0, 3);
    EXPECT_EQ(hit->GetFirstShape()->GetShapeData()->userValue, 3);
    int marker = 0;
    bodies.setBodyUserData(1, 0, &marker);
    EXPECT_EQ(static_cast<RD::RigidBody*>(bodies.body(1, 0))->GetUserData(), &marker);
    bodies.setBodyUserData(1, 0, nullptr);
    for (const std::int32_t object : {-1, 2, 9}) {
        EXPECT_EQ(bodies.bodyCount(object), 0) << object;
        EXPECT_EQ(bodies.body(object, 0), nullptr) << object;
        EXPECT_EQ(bodies.shapeName(object, 0), nullptr) << object;
    }
    EXPECT_EQ(bodies.body(0, 2), nullptr);
    EXPECT_EQ(bodies.body(0, -1), nullptr);
    EXPECT_EQ(SceneActorInstanceBodies(nullptr).bodyCount(0), 0);
}

}  // namespace
}  // namespace vireo::scene::test
