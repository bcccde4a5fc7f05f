// The climbing layer of a scene actor over a real layout: triangle-mesh faces whose attribute
// tables answer "Ladder" (1 a ladder, 2 a ledge) and "Material" (5 a slope), cast against
// through the current data sheet's layout on a real physics world. The ladder search, the
// ledge grab, the slope angle and the climb placements read what the casts hit.
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Lay/Calyra/External/LayExternalObjectManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/AttributeBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutWorld.h>
#include <Kiva/Engine/Lay/Calyra/Resource/LayResourceNode.h>
#include <Kiva/Engine/Lay/Default/External/Kinet/CollisionUtils.h>
#include <Kiva/Engine/Lay/Default/External/Kinet/LayPhysicsManager.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/actor/SceneActorDatabase.h>
#include <app/common/scene/actor/SceneActorFsm.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/object/SceneObjectMoveControl.h>
#include <app/common/scene/object/SceneObjects.h>

#include <Kiva/Engine/Fw/SceneObject/Controllers/SceneObjectResourceNodes.h>
#include <Kiva/Engine/Fw/SceneObject/ResourceSceneGraph.h>

#include <cmath>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "DemoSheets.h"
#include "GameLayoutFixture.h"
#include "LayoutBuildSupport.h"
#include "SceneFixture.h"

namespace vireo::scene::Layout::test {
namespace {
namespace Lay = ::Varn::Kiva::Engine::Lay::Calyra;
namespace L = Lay::Layout;
namespace CK = Lay::External::Kinet;
namespace CU = ::Varn::Kiva::Engine::Lay::Default::External::Kinet::CollisionUtils;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
using Vector = ::Varn::Kiva::Engine::Math::Vector;
using Matrix44 = ::Varn::Kiva::Engine::Math::Matrix44;

constexpr const char* kAttribute = "BaseObjects/Attribute/AttributeBaseObject";
constexpr float kPi = 3.14159265f;

struct IPlainProperty : L::ILayoutInstanceObjectProperty {};
struct AttributeProperty : L::LayoutInstanceObjectProperty<IPlainProperty> {
    std::int32_t GetType() override { return 11; }
    void UpdateWorldMatrix(const Matrix44&, L::ILayoutInstanceObject*) override {}
    void TerminateTypeSpec() override {}
    bool InitializeTypeSpec() override { return true; }
    void Dump(Lay::Common::ILayoutStringList*) override {}
};

// One surface kind: every face of the instance answers the same "Ladder" and "Material"; a
// column the table lacks (value -1) is no column at all.
class FaceTable : public L::AttributeBaseObject {
public:
    std::int32_t GetType() override { return 11; }
    std::int32_t FindColumn(const char* name) override {
        if (!name) return -1;
        const std::string n = name;
        if (n == "Ladder") return ladder >= 0 ? 0 : -1;
        if (n == "Material") return material >= 0 ? 1 : -1;
        if (n == "Untouchable") return untouchable >= 0 ? 2 : -1;
        return -1;
    }
    std::uint32_t GetValue(std::int32_t column, std::uint32_t) override {
        return std::uint32_t(column == 0 ? ladder : column == 1 ? material : untouchable);
    }
    std::int32_t ladder = -1, material = -1, untouchable = -1;
};

class Creator : public L::LayoutBaseObjectCreator {
public:
    Creator() : LayoutBaseObjectCreator(11, kAttribute) {}
    L::ILayoutBaseObject* CreateBaseObject() override { return new (Lay::LayTag("Kiva.Lay.Layout.BaseObj")) FaceTable; }
    L::ILayoutInstanceObjectProperty* CreateInstanceObjectProperty() override {
        return new (Lay::LayTag("Kiva.Lay.Layout.InstProp")) AttributeProperty;
    }
};

// Quads (two triangles each, wound so the face looks along its normal).
struct Quad {
    Vector a, b, c, d;
};

const char* const kSurfaces[] = {"Ladder", "Ledge", "Ground", "Slope", "Wall"};

class LadderTest : public GameLayoutFixture {
protected:
    void SetUp() override {
        GameLayoutFixture::SetUp();
        ThreadUtil::initialize();
        ASSERT_TRUE(laytest::ReplaceCreator(Lay::GetLayoutObjectFactory(),
                                            new (Lay::LayTag("Kiva.Lay.Factory.BaseObjCtr")) Creator));
        laytest::LybWriter& w = writers_.emplace_back();
        const std::uint32_t settings = w.Record({"MiscObjects/LaySettings/LaySettingsObject"}, "Settings", 136);
        for (std::uint32_t i = 0; i < 3; ++i) {
            w.F32(settings + 96 + 4 * i, 100.0f);
            w.U32(settings + 112 + 4 * i, 1);
        }
        for (const char* name : kSurfaces) {
            laytest::LybWriter::Placement p;
            p.scale[0] = p.scale[1] = p.scale[2] = 1.0f;
            w.Instance(name, w.Record({kAttribute, "BaseObjects/BaseObject"}, name, 48), p, 0x3);
        }
        built_.push_back(w.Build(1));
        const std::uint32_t type = Lay::Resource::GetLayoutResourceTypeCode();
        factory_.CreateNodeFromMemory(node_, &type, "b000", built_.back().image.data(),
                                      std::uint32_t(built_.back().image.size()), 0);
        layout_ = Lay::GetLayoutWorld()->CreateLayout();
        ASSERT_TRUE(layout_->SetupFromNode(node_.Get(), &listener_));
        table("Ladder")->ladder = 1;
        table("Ledge")->ladder = 2;
        table("Ground")->ladder = 0;
        table("Slope")->material = 5;
        table("Wall")->ladder = 0;

        ds::DatasheetManager::createInstance();
        ::vireo::scene::test::addDemoTables();
        sheet_ = std::make_unique<SceneDataSheet>();
        sheet_->layoutManager = static_cast<decltype(sheet_->layoutManager)>(layout_);
        setCurrentDataSheet(sheet_.get());
        setSceneTaskIdServerFactory([]() -> SceneTaskIdServer* { return new ::vireo::scene::test::TestTaskIds; });
        scene_ = new Scene;
        setFsmScriptInvoker(&noScript);
        setFsmClassTextSource(&nativeMachine);
        actor_ = scene_->findActor(scene_->createObject(kSceneObjectActor));
        ASSERT_NE(nullptr, actor_);
        if (!actor_->fsmContext) actor_->createFsmContext();
        actor_->fsmContext->bindScript(FixedName::fromText("chara"), actor_->handle());
        moveHandle_ = scene_->addControlSlot(new SceneObjectControlBase(&move_));
        actor_->setMoveControlHandle(moveHandle_);
        actor_->fsmContext->setStance(0, false, 0);
        place(0.0f, 0.0f, 0.0f, 0.0f);
        posted();
    }
    void TearDown() override {
        if (scene_) {
            actor_->setMoveControlHandle(-1);
            scene_->lock(Scene::kObjectTableLock);
            scene_->removeObject(actor_->handle());
            scene_->unlock(Scene::kObjectTableLock);
            scene_->removeControlSlot(moveHandle_);
            delete scene_;
        }
        ::vireo::scene::testing::takeCommands();
        setSceneTaskIdServerFactory(nullptr);
        setFsmScriptInvoker(nullptr);
        setFsmClassTextSource(nullptr);
        setSceneActorFieldHooks({});
        setSceneActorDatabaseHooks({});
        setCurrentDataSheet(nullptr);
        if (sheet_) sheet_->layoutManager = nullptr;
        sheet_.reset();
        ds::DatasheetManager::destroyInstance();
        for (CK::ILayRigidBodyManipulator* h : handles_) h->Release();
        Lay::GetLayoutWorld()->DestroyAllLayouts();
        node_ = {};
        GameLayoutFixture::TearDown();
    }
    static bool nativeMachine(const FixedName&, const char** text) {
        *text = "fsm_pc_default";
        return true;
    }
    static void noScript(const char*, const char*, const FsmScriptValue*, std::int32_t, FsmScriptValue* result) {
        *result = {};
    }
    FaceTable* table(const char* instance) {
        L::ILayoutInstanceObject* o = layout_->FindInstanceObjectByName(instance);
        EXPECT_NE(nullptr, o);
        return o ? static_cast<FaceTable*>(L::AsAttributeBaseObject(o->GetBaseObject())) : nullptr;
    }
    // A static mesh body of the quads owned by the instance, in a collision group (18 for
    // ladders, ledges and walls, 1 for the ground).
    void mesh(const char* instance, const std::vector<Quad>& quads, std::uint32_t group) {
        std::vector<Vector> vertices;
        std::vector<std::uint16_t> indices;
        for (const Quad& q : quads)
            // The physics takes a face's front as the other winding.
            for (const Vector* v : {&q.a, &q.c, &q.b, &q.a, &q.d, &q.c}) {
                indices.push_back(std::uint16_t(vertices.size()));
                vertices.push_back(*v);
            }
        CU::ByteArray out;
        ASSERT_TRUE(CU::BuildTriangleMeshGrid(out, vertices.data(), std::uint32_t(vertices.size()), indices.data(),
                                              std::uint32_t(indices.size()), nullptr, nullptr, 0));
        meshes_.emplace_back(out.begin(), out.end());
        CK::ILayRigidBodyManipulator* h = Lay::GetLayExternalObjectManager()->GetPhysicsManager()->CreateRigidBody();
        ASSERT_NE(nullptr, h);
        CK::LayShapeDescriptor shape;
        shape.kind = 8;
        shape.data = meshes_.back().data();
        ASSERT_TRUE(h->AddShape(shape));
        h->SetCollisionGroup(group);
        h->SetPosition(Vector(0, 0, 0, 1));
        h->SetLayoutOwner(layout_->FindInstanceObjectByName(instance));
        handles_.push_back(h);
        host_->OnFrame(10000);
    }
    // A ladder face in the plane z = at, looking toward -z, x -0.5..0.5, heights y0..y1.
    void ladder(float at, float y0, float y1, const char* instance = "Ladder") {
        mesh(instance, {{Vector(-0.5f, y0, at, 1), Vector(-0.5f, y1, at, 1), Vector(0.5f, y1, at, 1), Vector(0.5f, y0, at, 1)}},
             18);
    }
    void ground(float y, float x0 = -20.0f, float x1 = 20.0f, float z0 = -20.0f, float z1 = 20.0f,
                const char* instance = "Ground", std::uint32_t group = 1) {
        mesh(instance, {{Vector(x0, y, z0, 1), Vector(x0, y, z1, 1), Vector(x1, y, z1, 1), Vector(x1, y, z0, 1)}}, group);
    }
    void place(float x, float y, float z, float yaw) {
        Matrix44 m;
        m.setIdentity();
        m.makeRotationY(yaw);
        m[3] = Vector(x, y, z, 1.0f);
        actor_->setMatrix(m, 0, 1);
        actor_->syncTransform(0);
        scene_->runMainCommandLists();
        seen_ = scene_->listedCommands(0).size();
    }
    Matrix44 pending() {
        Matrix44 m;
        actor_->getPendingMatrix(&m);
        return m;
    }
    // The requests (140: state, argument), 107, 266 and 267 posted since the last call, in order.
    std::vector<std::vector<std::int32_t>> posted() {
        std::vector<std::vector<std::int32_t>> out;
        std::vector<SceneApiCall> calls = ::vireo::scene::testing::takeCommands();
        const std::vector<SceneCommand> listed = scene_->listedCommands(0);
        for (std::size_t i = seen_; i < listed.size(); ++i) {
            const SceneCommand& c = listed[i];
            if (c.arg(0) != actor_->handle()) continue;
            if (c.id == 140) out.push_back({140, c.arg(1), c.arg(2)});
            if (c.id == 266 || c.id == 267 || c.id == 107) out.push_back({c.id});
        }
        seen_ = listed.size();
        return out;
    }
    // The requests made at once: the state machine's current state and argument.
    std::vector<std::int32_t> state() const {
        return {actor_->fsmContext->current().state, actor_->fsmContext->current().argument};
    }

    struct SetupListener : L::ILayoutSetupListener {
        void OnSettings(std::uint32_t, std::uint32_t) override {}
        Lay::Common::Chronograph* GetChronograph() override { return &clock; }
        Lay::Common::Chronograph clock;
    } listener_;
    Lay::Resource::LayoutResourceNodeFactory factory_;
    SG::ReferencePtr<SG::Resource::ResourceNode> node_;
    L::ILayoutManager* layout_ = nullptr;
    std::vector<CK::ILayRigidBodyManipulator*> handles_;
    std::list<std::vector<unsigned char>> meshes_;
    std::unique_ptr<SceneDataSheet> sheet_;
    Scene* scene_ = nullptr;
    SceneActor* actor_ = nullptr;
    SceneObjectMoveControl move_;
    std::int32_t moveHandle_ = -1;
    std::size_t seen_ = 0;
};

using Requests = std::vector<std::vector<std::int32_t>>;

TEST_F(LadderTest, FindLadderAnswersTheFaceMiddleAtItsTopOrFootAndTheUnitNormal) {
    ladder(1.0f, 0.0f, 3.0f);
    Vector at, n;
    // Upward from 0.45 above: the top of the face, 1 in front.
    ASSERT_EQ(1, actor_->findLadder(Vector(0, 0, 0, 1), Vector(0, 0, 1, 0), true, &at, &n));
    EXPECT_NEAR(0.0f, at.x, 1e-5f);
    EXPECT_NEAR(3.0f, at.y, 1e-5f);
    EXPECT_NEAR(1.0f, at.z, 1e-5f);
    EXPECT_EQ(1.0f, at.w);
    EXPECT_NEAR(1.0f, std::fabs(n.z), 1e-5f);
    EXPECT_NEAR(1.0f, n.x * n.x + n.y * n.y + n.z * n.z, 1e-5f);
    // Downward from 0.45 below (the ray runs back toward the actor): the foot.
    ASSERT_EQ(1, actor_->findLadder(Vector(0, 1.0f, 0, 1), Vector(0, 0, 1, 0), false, &at, &n));
    EXPECT_NEAR(0.0f, at.y, 1e-5f);
    // Nothing 1.5 ahead: -1; a plain wall ahead: 0.
    EXPECT_EQ(-1, actor_->findLadder(Vector(0, 0, -5.0f, 1), Vector(0, 0, -1, 0), true, &at, &n));
    mesh("Wall", {{Vector(-5, 0, -1, 1), Vector(-5, 3, -1, 1), Vector(5, 3, -1, 1), Vector(5, 0, -1, 1)}}, 18);
    EXPECT_EQ(0, actor_->findLadder(Vector(0, 0, 0, 1), Vector(0, 0, -1, 0), true, &at, &n));
}

TEST_F(LadderTest, OnlyThePlayersTurnedRaysFindALadderThirtyDegreesOff) {
    // A ladder 1.2 ahead, 0.6 to 0.9 to the side: the centre ray passes it, the ray turned by
    // 30 degrees (reach 1.5: 0.75 across, 1.3 ahead) crosses it.
    mesh("Ladder", {{Vector(0.6f, 0, 1.2f, 1), Vector(0.6f, 3, 1.2f, 1), Vector(0.9f, 3, 1.2f, 1), Vector(0.9f, 0, 1.2f, 1)}},
         18);
    Vector at, n;
    actor_->setRole(0, false);
    EXPECT_EQ(-1, actor_->findLadder(Vector(0, 0, 0, 1), Vector(0, 0, 1, 0), true, &at, &n));
    actor_->setRole(SceneObject::kRolePlayer, false);
    EXPECT_EQ(1, actor_->findLadder(Vector(0, 0, 0, 1), Vector(0, 0, 1, 0), true, &at, &n));
    EXPECT_NEAR(0.75f, at.x, 1e-5f);
}

TEST_F(LadderTest, IsLadderInFrontTriesTheSecondHeightAfterTheFirstMissed) {
    // The face starts 0.5 above the feet: only the ray 0.55 up (0.45 + 0.1) reaches it.
    ladder(0.5f, 0.5f, 3.0f);
    EXPECT_TRUE(actor_->isLadderInFront());
    place(0.0f, 0.0f, 0.0f, kPi);  // facing away
    EXPECT_FALSE(actor_->isLadderInFront());
    place(0.0f, 0.0f, -0.5f, 0.0f);  // 1.0 away: beyond the 0.8 reach
    EXPECT_FALSE(actor_->isLadderInFront());
}

TEST_F(LadderTest, TheSlopeAngleNeedsTheControllerStateAndAMaterial5Face) {
    // A face rising along +z by 45 degrees under the actor.
    mesh("Slope", {{Vector(-2, -2, -2, 1), Vector(-2, 2, 2, 1), Vector(2, 2, 2, 1), Vector(2, -2, -2, 1)}}, 1);
    const Vector along(0, 0, 1, 0);
    EXPECT_EQ(0.0f, actor_->getSlopeAngle(along)) << "no controller state";
    static std::int32_t controllerState = 3;
    SceneActorFieldHooks hooks;
    hooks.playerControllerState = [] { return controllerState; };
    setSceneActorFieldHooks(hooks);
    EXPECT_EQ(0.0f, actor_->getSlopeAngle(along)) << "state 3";
    controllerState = 4;
    const float angle = actor_->getSlopeAngle(along);
    EXPECT_NEAR(kPi / 4.0f, std::fabs(angle), 1e-4f);
    EXPECT_TRUE(std::isfinite(actor_->getSlopeAngle(Vector(0, 0, 0, 0))));
    // A face without the "Material" column gives 0.
    table("Slope")->material = -1;
    EXPECT_EQ(0.0f, actor_->getSlopeAngle(along));
    table("Slope")->material = 4;
    EXPECT_EQ(0.0f, actor_->getSlopeAngle(along));
}

TEST_F(LadderTest, SteeringAtALadderOnFootStartsTheClimbInFrontOfIt) {
    ladder(1.0f, 0.0f, 3.0f);
    ground(0.0f);
    actor_->setRole(SceneObject::kRolePlayer, false);
    actor_->layoutFlags |= 1u;
    actor_->fsmContext->changeState(2, 0, false);
    move_.steerVector = Vector(0.0f, 0.0f, 1.0f, 1.0f);
    posted();
    actor_->runClimbChecks();
    EXPECT_EQ(posted(), (Requests{{140, 33, 0}, {266}}));
    // Turned to face the ladder (yaw of -normal: straight ahead).
    const Matrix44 m = pending();
    EXPECT_NEAR(1.0f, m[2].z, 1e-5f);
    EXPECT_TRUE(actor_->objectFlagWord3Bit6);

    // Without layout flag bit 0 the player does not search.
    actor_->layoutFlags &= ~1u;
    actor_->runClimbChecks();
    EXPECT_TRUE(posted().empty());
    // A drawn weapon refuses: no request; the event flag is set once.
    static std::vector<std::string> flags;
    flags.clear();
    SceneActorDatabaseHooks database;
    database.eventFlag = [](const FixedName& name) {
        for (const std::string& f : flags)
            if (f == name.c_str()) return true;
        return false;
    };
    database.setEventFlag = [](const FixedName& name) { flags.push_back(name.c_str()); };
    setSceneActorDatabaseHooks(database);
    actor_->layoutFlags |= 1u;
    actor_->fsmContext->setStance(1, false, 0);
    actor_->runClimbChecks();
    actor_->runClimbChecks();
    EXPECT_TRUE(posted().empty());
    EXPECT_EQ(flags, (std::vector<std::string>{"flg_plyinfo_lad"}));
}

TEST_F(LadderTest, ANonPlayerSearchesOnlyOnLadderPathNodesAndWaitsAfterAFailure) {
    ladder(1.0f, 0.0f, 3.0f);
    actor_->setRole(0, false);
    const Vector p(0, 0, 0, 1), ahead(0, 0, 1, 0), back(0, 0, -1, 0);
    actor_->pathNodeAttributes = 0;
    EXPECT_FALSE(actor_->tryFindLadder(p, ahead)) << "no ladder node";
    actor_->pathNodeAttributes = 0x0400;
    EXPECT_FALSE(actor_->tryFindLadder(p, back)) << "nothing that way";
    EXPECT_EQ(0.5f, actor_->ladderRetryTimer);
    EXPECT_FALSE(actor_->tryFindLadder(p, ahead)) << "waiting";
    actor_->ladderRetryTimer = 0.0f;
    EXPECT_TRUE(actor_->tryFindLadder(p, ahead));
    EXPECT_EQ(posted(), (Requests{{140, 33, 0}, {266}}));
    actor_->ladderEnabled = 0;
    EXPECT_FALSE(actor_->tryFindLadder(p, ahead));
}

TEST_F(LadderTest, NothingAheadSendsTheSearchDownwardAndAWallEndsIt) {
    // A ladder going down from a ledge: its face 1 ahead from 2 below up to the feet.
    ladder(1.0f, -2.0f, 0.0f);
    actor_->setRole(SceneObject::kRolePlayer, false);
    actor_->layoutFlags |= 1u;
    actor_->fsmContext->changeState(2, 0, false);
    EXPECT_TRUE(actor_->tryFindLadder(Vector(0, 0, 0, 1), Vector(0, 0, 1, 0)));
    EXPECT_EQ(posted(), (Requests{{140, 33, 1}, {266}}));
    // Facing along the normal (down the ladder backwards).
    EXPECT_NEAR(std::fabs(pending()[2].z), 1.0f, 1e-5f);

    // Something else in front (result 0) ends the search without the downward try.
    mesh("Wall", {{Vector(-5, 0.2f, 0.8f, 1), Vector(-5, 3, 0.8f, 1), Vector(5, 3, 0.8f, 1), Vector(5, 0.2f, 0.8f, 1)}}, 18);
    EXPECT_FALSE(actor_->tryFindLadder(Vector(0, 0, 0, 1), Vector(0, 0, 1, 0)));
    EXPECT_TRUE(posted().empty());
}

TEST_F(LadderTest, InAJumpThePlayerCatchesALadderOnlyWithoutTheGrabTimerButAlwaysALedge) {
    ladder(0.5f, 0.0f, 3.0f);
    actor_->setRole(SceneObject::kRolePlayer, false);
    actor_->layoutFlags |= 1u;
    actor_->fsmContext->changeState(5, 0, false);
    const Vector p(0, 0, 0, 1), d(0, 0, 1, 0);
    EXPECT_TRUE(actor_->tryFindLadder(p, d));
    EXPECT_EQ(posted(), (Requests{{140, 33, 2}, {266}, {267}}));
    actor_->ledgeGrabTimer = 0.3f;
    EXPECT_FALSE(actor_->tryFindLadder(p, d));
    EXPECT_TRUE(posted().empty());

    // A ledge face 0.9 up, its top at 1.5: the grab point 0.45 out from it, at 1.5 - 1.2.
    mesh("Ledge", {{Vector(-1, 0.5f, -0.5f, 1), Vector(-1, 1.5f, -0.5f, 1), Vector(1, 1.5f, -0.5f, 1), Vector(1, 0.5f, -0.5f, 1)}},
         18);
    const Vector back(0, 0, -1, 0);
    EXPECT_FALSE(actor_->tryFindLadder(p, back));
    ASSERT_TRUE(actor_->tryGrabLedge(p, back));
    EXPECT_EQ(posted(), (Requests{{140, 49, actor_->costumeNumber}}));
    const Matrix44 m = pending();
    EXPECT_NEAR(0.3f, m[3].y, 1e-5f);
    EXPECT_NEAR(std::fabs(m[3].z + 0.5f), 0.45f, 1e-5f);
    // On foot the ledge is never grabbed.
    actor_->fsmContext->changeState(2, 0, false);
    EXPECT_FALSE(actor_->tryGrabLedge(p, back));
    EXPECT_TRUE(posted().empty());
}

TEST_F(LadderTest, TheClimbPlacementsDecideHowTheClimbGoesOnOrEnds) {
    ladder(0.6f, 0.0f, 3.0f);
    ground(3.0f, -2.0f, 2.0f, 0.6f, 4.0f);                // the floor above the ladder
    ground(0.0f, -2.0f, 2.0f, -2.0f, 0.6f, "Wall");        // the floor at its foot
    actor_->setRole(0, false);
    // Without the data sheet's layout no placement does anything.
    sheet_->layoutManager = nullptr;
    actor_->fsmContext->changeState(34, 0, false);
    for (void (*placement)(std::int32_t) : {&api::LadderPlace195, &api::LadderPlaceBelow, &api::LedgePlace})
        placement(actor_->handle());
    EXPECT_EQ(state(), (std::vector<std::int32_t>{34, 0}));
    EXPECT_TRUE(posted().empty());
    sheet_->layoutManager = static_cast<decltype(sheet_->layoutManager)>(layout_);
    // Ladder 1.95 above: climb on (a direct request).
    api::LadderPlace195(actor_->handle());
    EXPECT_EQ(state(), (std::vector<std::int32_t>{35, 0}));
    EXPECT_TRUE(posted().empty());
    // Near the top: no ladder 1.95 above, so the landing is probed and the exit requested.
    place(0.0f, 1.6f, 0.0f, 0.0f);
    api::LadderPlace195(actor_->handle());
    EXPECT_EQ(state(), (std::vector<std::int32_t>{36, 0}));
    EXPECT_EQ(posted(), (Requests{{266}}));
    // No ladder in front at all: back to idle (posted).
    place(0.0f, 1.6f, 0.0f, kPi);
    api::LadderPlace195(actor_->handle());
    EXPECT_EQ(posted(), (Requests{{140, 0, 0}}));

    // The ladder 0.15 below: on down; ground below: the exit at the bottom; over a gap: a
    // fall (state 4 with the costume number in the top byte).
    place(0.0f, 1.0f, 0.0f, 0.0f);
    actor_->fsmContext->changeState(34, 1, false);
    api::LadderPlaceBelow(actor_->handle());
    EXPECT_EQ(state(), (std::vector<std::int32_t>{35, 1}));
    place(0.0f, 0.1f, 0.0f, 0.0f);
    api::LadderPlaceBelow(actor_->handle());
    EXPECT_EQ(state(), (std::vector<std::int32_t>{36, 1}));
    place(0.0f, 5.0f, 0.0f, 0.0f);
    actor_->costumeNumber = 3;
    api::LadderPlaceBelow(actor_->handle());
    EXPECT_EQ(state(), (std::vector<std::int32_t>{4, 3 << 24}));
    EXPECT_TRUE(posted().empty());
}

TEST_F(LadderTest, TheLedgeTopMovesTheActorOntoALandingAndFinishesEither) {
    actor_->fsmContext->changeState(50, 0, false);
    api::LedgePlace(actor_->handle());
    EXPECT_EQ(state(), (std::vector<std::int32_t>{51, 0}));
    EXPECT_TRUE(posted().empty()) << "no landing";
    // The landing 1.5 ahead and 2.1 up.
    ground(2.1f, -2.0f, 2.0f, 1.0f, 3.0f);
    actor_->fsmContext->changeState(50, 0, false);
    api::LedgePlace(actor_->handle());
    EXPECT_EQ(state(), (std::vector<std::int32_t>{51, 0}));
    EXPECT_EQ(posted(), (Requests{{266}}));
}

TEST_F(LadderTest, AlignmentPutsTheActorAtTheFaceMiddleInFrontOfTheLadder) {
    ladder(1.0f, 0.5f, 3.0f);
    place(0.3f, 0.2f, 0.2f, 0.2f);
    actor_->fsmContext->changeState(34, 0, false);
    api::LadderPlace045(actor_->handle());
    const Matrix44 m = pending();
    EXPECT_NEAR(0.0f, m[3].x, 1e-4f);
    EXPECT_NEAR(0.5f, m[3].y, 1e-4f);
    EXPECT_NEAR(1.0f, std::fabs(m[3].z - 1.0f) + 0.4f, 1e-4f) << "0.6 out from the face";
    EXPECT_NEAR(1.0f, std::fabs(m[2].z), 1e-5f);
    // Outside the ladder states nothing moves.
    place(0.3f, 0.2f, 0.2f, 0.2f);
    actor_->fsmContext->changeState(0, 0, false);
    api::LadderPlace045(actor_->handle());
    EXPECT_NEAR(0.3f, pending()[3].x, 1e-6f);
}

TEST_F(LadderTest, OnTheLadderWithNoneInFrontTheClimbIsLeft) {
    actor_->setRole(0, false);
    actor_->fsmContext->changeState(35, 0, false);
    move_.steerVector = Vector(0.0f, 0.0f, 1.0f, 0.2f);
    posted();
    actor_->runClimbChecks();
    EXPECT_EQ(posted(), (Requests{{140, 0, 0}}));
    ladder(0.5f, 0.0f, 3.0f);
    actor_->runClimbChecks();
    EXPECT_TRUE(posted().empty());
}

// The climb (state 35) keeps in its integer register 1 whether it goes on: up, 0x10501 stops
// it at the top, 0x10502 and 0x10503 go on; down, 0x10501 and 0x10503 go on, 0x10502 leaves
// the register.
TEST_F(LadderTest, OnALadderTheSteeringAlongOrAgainstTheFacingChoosesTheClimbEvent) {
    struct Case {
        const char* what;
        std::int32_t argument;  // 0 up, 1 down
        std::int32_t before;
        float steerZ, magnitude;
        bool player, layout;
        std::int32_t after;
    } cases[] = {
        {"up, steering forward: the top", 0, 1, 1.0f, 0.31f, false, true, 0},
        {"up, exactly 0.3: more ladder", 0, 0, 1.0f, 0.3f, false, true, 1},
        {"down, steering backward", 1, 0, -1.0f, 0.31f, false, true, 0},
        {"down, steering forward", 1, 0, 1.0f, 0.31f, false, true, 1},
        {"down, too little steering", 1, 0, -1.0f, 0.2f, false, true, 1},
        {"the player's controller decides", 0, 1, 1.0f, 0.31f, true, true, 1},
        {"no layout: no checks", 0, 1, 1.0f, 0.31f, false, false, 1},
    };
    for (const Case& c : cases) {
        sheet_->layoutManager = c.layout ? static_cast<decltype(sheet_->layoutManager)>(layout_) : nullptr;
        actor_->setRole(c.player ? SceneObject::kRolePlayer : 0, false);
        actor_->fsmContext->changeState(35, c.argument, false);
        actor_->fsmContext->setIntA(1, c.before);
        move_.steerVector = Vector(0.0f, 0.0f, c.steerZ, c.magnitude);
        actor_->runClimbChecks();
        EXPECT_EQ(actor_->fsmContext->getIntA(1), c.after) << c.what;
        posted();
    }
}

TEST_F(LadderTest, TheChecksReactToWhatTheProxyReportedOnceAndTheFrameForgetsIt) {
    actor_->setRole(SceneObject::kRolePlayer, false);
    actor_->fsmContext->setStance(0, false, 0);
    actor_->fsmContext->changeState(0, 0, false);
    posted();

    actor_->reportUntouchableFace(Vector(1.0f, 0.0f, 0.0f, 1.0f));
    actor_->runClimbChecks();
    EXPECT_EQ(posted(), (std::vector<std::vector<std::int32_t>>{{140, 48, 0}}));

    // A slide comes first.
    actor_->reportSlideFace(1, Vector(0.0f, 0.0f, 2.0f, 1.0f), Vector(0.0f, 0.5f, -1.0f, 0.0f));
    actor_->runClimbChecks();
    EXPECT_EQ(posted(), (std::vector<std::vector<std::int32_t>>{{140, 40, 0}, {107}}));

    actor_->runFrame(0.03f, 0.03f);
    EXPECT_EQ(actor_->slideKind, 0);
    EXPECT_FALSE(actor_->untouchableHit);
    posted();
    actor_->runClimbChecks();
    EXPECT_TRUE(posted().empty());

    // A non-player touching the face does not react.
    actor_->setRole(0, false);
    actor_->reportUntouchableFace(Vector(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_FALSE(actor_->tryUntouchableReaction());
    EXPECT_TRUE(posted().empty());
}

TEST_F(LadderTest, AHandGoesOnlyOnAWallThatIsNeitherLadderNorUntouchable) {
    // A face 1 to the actor's right (yaw offset -90 degrees turns (0, 0, 1) to (-1, 0, 0)).
    mesh("Wall", {{Vector(-1, 0, -2, 1), Vector(-1, 3, -2, 1), Vector(-1, 3, 2, 1), Vector(-1, 0, 2, 1)}}, 18);
    const std::int32_t h = actor_->handle();
    EXPECT_TRUE(api::PlaceActorHandOnWall(h, -kPi / 2.0f, 1.2f, 1.5f));
    EXPECT_FALSE(api::PlaceActorHandOnWall(h, -kPi / 2.0f, 1.2f, 0.9f)) << "out of reach";
    EXPECT_FALSE(api::PlaceActorHandOnWall(h, kPi / 2.0f, 1.2f, 1.5f)) << "nothing that way";
    // The yaw plus the offset is brought into -pi..pi: a full turn more is the same wall.
    EXPECT_TRUE(api::PlaceActorHandOnWall(h, -kPi / 2.0f + 4.0f * kPi, 1.2f, 1.5f));
    table("Wall")->untouchable = 0;
    EXPECT_TRUE(api::PlaceActorHandOnWall(h, -kPi / 2.0f, 1.2f, 1.5f)) << "untouchable 0";
    table("Wall")->untouchable = 2;
    EXPECT_FALSE(api::PlaceActorHandOnWall(h, -kPi / 2.0f, 1.2f, 1.5f)) << "untouchable";
    table("Wall")->untouchable = -1;
    table("Wall")->ladder = 1;
    EXPECT_FALSE(api::PlaceActorHandOnWall(h, -kPi / 2.0f, 1.2f, 1.5f)) << "a ladder";
    EXPECT_FALSE(api::PlaceActorHandOnWall(-1, -kPi / 2.0f, 1.2f, 1.5f)) << "no actor";
}

}  // namespace
}  // namespace vireo::scene::Layout::test
