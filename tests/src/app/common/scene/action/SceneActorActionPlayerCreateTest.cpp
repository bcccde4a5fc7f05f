// The action player's engine actor from character spec rows written with the sheet writer,
// on a world with an actor container and the physics library's own world: the resource
// checks, the proxy shapes and body capsules, the model variation, the scale, the collision
// mode and the release on the main thread and on another thread.
#include <Kiva/Engine/Common/ISceneObject/IPhysicsSystem.h>
#include <Kiva/Engine/Dw/Renderer/DrawableObject.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceRoot.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Fw/SceneObject/BaseWorld.h>
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/CharacterController.h>
#include <Kiva/Engine/Fw/SceneObject/ResourceSceneGraph.h>
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/Space.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/scene/action/CharaVariety.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/actor/SceneActorCharacterProxy.h>
#include <app/common/scene/actor/SceneActorKivaInterface.h>
#include <app/common/sound/driver/SoundControllerProxy.h>
#include <app/common/effect/VireoVfxActor.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/object/SceneObjectMoveControl.h>
#include <app/common/scene/layout/VireoLayoutInstanceObject.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <thread>
#include <vector>

#include "../DemoSheets.h"
#include "KvqWriter.h"
#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

namespace Eng = ::Varn::Kiva::Engine;
namespace SO = Eng::Fw::SceneObject;
namespace ISO = Eng::Common::ISceneObject;
namespace RD = Eng::Kinet::RigidDynamics;
namespace R = Eng::Dw::SceneGraph::Resource;
namespace SG = Eng::Dw::SceneGraph;
namespace Mem = Eng::Memory;
using ::Varn::Kiva::Engine::Math::Vector;

int quiet(const char*, int) {
    return 0;
}

void addSheet(const std::string& sheetName, const std::string& text) {
    pack::KvqSheet sheet;
    std::string error;
    ASSERT_TRUE(pack::parseKvqText(text, &sheet, &error)) << sheetName << ": " << error;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(pack::buildKvq(sheet, false, &bytes, &error)) << sheetName << ": " << error;
    const ds::ResidentSchema* schema = ds::findResidentSchema(sheetName.c_str());
    ASSERT_NE(schema, nullptr) << sheetName;
    auto* package = new std::uint8_t[bytes.size()];
    std::memcpy(package, bytes.data(), bytes.size());
    ASSERT_EQ(0, ds::DatasheetManager::instance()->addSheet(FixedName::fromText(sheetName.c_str()), FixedName{},
                                                            package, std::uint32_t(bytes.size()), schema->schema(),
                                                            false));
}

// A spec row's proxy columns as sheet-writer text.
std::string proxyRow(std::int32_t type, float r, float h, float battle = 0.0f, float add = 0.0f) {
    std::ostringstream out;
    out << " i5ProxyShapeType=" << type << " f14ProxyShapeSizeX=" << r << " f14ProxyShapeSizeY=" << h
        << " f14ProxyShapeSize_Battle=" << battle << " f14ProxyShapeSize_Add=" << add;
    return out.str();
}

struct TestPhysics final : ISO::IPhysicsSystem {
    std::uint32_t GetOptionWord() const override { return 0; }
};

class TestWorld final : public SO::BaseWorld {
public:
    TestWorld() {
        resourceSceneGraph = new SO::ResourceSceneGraph();
        physicsSystem = new TestPhysics();
        actorContainer = new SceneKivaActorContainer(this);
    }
};

// The model resources the loader double holds, the specs it reports loaded and the engine
// actors the scene double was asked to delete later.
R::ResourceNode* gModel = nullptr;
bool gSpecLoaded = true;
std::vector<SO::Actor*> gDeferred;

R::ResourceNode* findModel(const FixedName& model) {
    return model == FixedName::fromText("c012") ? gModel : nullptr;
}
bool specLoaded(const FixedName&) {
    return gSpecLoaded;
}
void destroyLater(SO::Actor* actor) {
    gDeferred.push_back(actor);
}
std::thread::id gMainThread;
bool onMainThread() {
    return std::this_thread::get_id() == gMainThread;
}

class PlayerCreateTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        saved_ = Eng::engineLogCallback;
        Eng::engineLogCallback = &quiet;
        ASSERT_TRUE(physics_.Initialize());
        Scene::setPhysicsWorld(&physics_);
        world_ = new TestWorld();
        model_ = SG::ReferencePtr<R::ResourceNode>(new (Mem::MakeTag("Test")) R::ResourceRoot(FixedName::fromText("c012")));
        gModel = model_.Get();
        gSpecLoaded = true;
        gDeferred.clear();
        savedServices_ = actionPlayerServices();
        ActionPlayerServices services = savedServices_;
        services.findModelResource = &findModel;
        services.isSpecLoaded = &specLoaded;
        services.destroyEngineActorLater = &destroyLater;
        services.isMainThread = &onMainThread;
        gMainThread = std::this_thread::get_id();
        setActionPlayerServices(services);
        ds::DatasheetManager::createInstance();
        addSheet("r_charafamily", readDemoSheetText("r_charafamily") + "keyed fam_c iWord15=0x50000000\n");
        addSheet("r_charaspec",
                 readDemoSheetText("r_charaspec") +
                     "keyed c012 s12ModelResourceName=c012 s12FamilyResName=fam_c s10sActionPack=skel_c" +
                     proxyRow(1, 0.5f, 1.75f) +
                     "\n"
                     "keyed nomodel s12ModelResourceName=c999\n"
                     "keyed vari3 s12ModelResourceName=c012" +
                     " u5ModelVariation=3\n"
                     "keyed vari7 s12ModelResourceName=c012" +
                     " u5ModelVariation=7\n"
                     "keyed s0 s12ModelResourceName=c012\n"
                     "keyed s100 s12ModelResourceName=c012" +
                     " u9Scale=100 u9ScaleRnd=10\n"
                     "keyed t9" + proxyRow(9, 0.5f, 1.75f) +
                     "\n"
                     "keyed t1" + proxyRow(1, 0.375f, 1.75f) +
                     "\n"
                     "keyed t1short" + proxyRow(1, 0.5f, 0.5f, 0.5f, 0.25f) +
                     "\n"
                     "keyed t3" + proxyRow(3, 0.5f, 2.0f, 0.25f, 0.125f) +
                     "\n"
                     "keyed vfx" + proxyRow(3, 0.5f, 2.0f) +
                     " f14VfxProxyShapeSizeX=0.75 f14VfxProxyShapeSizeY=1.5" + "\n");
        owner_ = scene_->findActor(scene_->createObject(kSceneObjectActor));
        ASSERT_NE(owner_, nullptr);
        controller_.owner = owner_;
        controller_.ownerHandle = owner_->handle();
        player_ = controller_.getPart(0);
        ASSERT_NE(player_, nullptr);
    }
    void TearDown() override {
        player_->releaseActor();
        for (SO::Actor* a : gDeferred) {
            a->DeleteModel();
            delete a;
        }
        gDeferred.clear();
        delete bound_;
        delete world_;
        model_ = {};
        gModel = nullptr;
        Scene::setPhysicsWorld(nullptr);
        physics_.Finalize();
        setActionPlayerServices(savedServices_);
        scene_->lock(Scene::kObjectTableLock);
        scene_->removeObject(owner_->handle());
        scene_->unlock(Scene::kObjectTableLock);
        ds::DatasheetManager::destroyInstance();
        Eng::engineLogCallback = saved_;
        SceneTest::TearDown();
    }
    const std::uint8_t* row(const char* spec) {
        const std::uint8_t* r = SceneDataSheet::findCharaSpecRow(FixedName::fromText(spec));
        EXPECT_NE(r, nullptr) << spec;
        return r;
    }
    // A borrowed engine actor with no skeleton, bound to the main part, for the proxy steps.
    void bindBorrowed() {
        bound_ = new SO::Actor("hero", 1, nullptr);
        player_->bindEngineActor(bound_);
    }
    static float radiusOf(RD::RigidBody* body) { return body->GetFirstShape()->GetExtents().x; }
    static float lengthOf(RD::RigidBody* body) { return body->GetFirstShape()->GetExtents().y; }

    RD::World physics_;
    TestWorld* world_ = nullptr;
    SG::ReferencePtr<R::ResourceNode> model_;
    ActionPlayerServices savedServices_;
    Eng::EngineLogFunction saved_ = nullptr;
    SceneActor* owner_ = nullptr;
    SceneActorActionController controller_;
    SceneActorActionPlayer* player_ = nullptr;
    SO::Actor* bound_ = nullptr;
};

TEST_F(PlayerCreateTest, CapsuleSizesByShapeType) {
    struct Case {
        std::int32_t type;
        float r, h, b, a, half, q, height;
        float first, second, length;
    } cases[] = {
        {1, 0.4f, 1.8f, 0.0f, 0.2f, 0, 0, 0, 0.3f, 0.2f, 1.8f},  // 0.2 raised to the minimum
        {1, 0.8f, 0.5f, 0.0f, 0.0f, 0, 0, 0, 0.4f, 0.0f, 1.0f},  // a short proxy stands 1.0 high
        {1, 0.4f, 1.8f, 0.5f, 0.0f, 0, 0, 0, 0.5f, 0.0f, 1.8f},
        {3, 0.4f, 1.8f, 0.0f, 0.1f, 0, 0, 0, 0.2f, 0.1f, 1.8f},  // no minimum
        {3, 0.4f, 0.5f, -1.0f, 0.0f, 0, 0, 0, 0.2f, 0.0f, 0.5f},
        {2, 0.4f, 1.8f, 0.5f, 0.5f, 0.75f, 0, 0, 0.0f, 1.0f, 1.5f},
        {0, 0.4f, 1.8f, 0.5f, 0.5f, 0, 0.35f, 1.2f, 0.35f, 0.0f, 1.9f},
        {5, 0.4f, 1.8f, 0.5f, 0.5f, 0, 0.5f, 0.0f, 0.5f, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        const auto s = SceneActorActionPlayer::capsuleSizes(c.type, c.r, c.h, c.b, c.a, c.half, c.q, c.height);
        EXPECT_FLOAT_EQ(c.first, s.first) << c.type << " r " << c.r;
        EXPECT_FLOAT_EQ(c.second, s.second) << c.type << " r " << c.r;
        EXPECT_FLOAT_EQ(c.length, s.length) << c.type << " r " << c.r;
    }
}

TEST_F(PlayerCreateTest, SpecRowsShapeTheProxyAndTheBodyCapsules) {
    struct Case {
        const char* spec;
        bool proxy;
        float first, firstLength;
        float second, secondLength;  // radius 0: no second body
    } cases[] = {
        {"t9", false, 0, 0, 0, 0},
        // r 0.375: half of it is 0.1875, raised to 0.3; length 1.75 - 0.6.
        {"t1", true, 0.3f, 1.15f, 0, 0},
        // 1.0 - 2 x 0.5 and 0.01 - 2 x 0.25 both fall below 0.01.
        {"t1short", true, 0.5f, 0.01f, 0.25f, 0.01f},
        {"t3", true, 0.25f, 1.5f, 0.125f, 1.25f},
        // The demo heroine: battle radius 0.375 over height 1.625.
        {"c001", true, 0.375f, 0.875f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        bindBorrowed();
        player_->setModelScale(1.0f);
        EXPECT_EQ(c.proxy, player_->createProxyAndBodies_(row(c.spec), &physics_, true, true));
        EXPECT_EQ(c.proxy, player_->characterProxy() != nullptr);
        RD::RigidBody* first = player_->bodyCapsule(0);
        RD::RigidBody* second = player_->bodyCapsule(1);
        ASSERT_EQ(c.proxy, first != nullptr);
        if (first) {
            EXPECT_NEAR(c.first, radiusOf(first), 1e-5f);
            EXPECT_NEAR(c.firstLength, lengthOf(first), 1e-5f);
            EXPECT_NEAR(c.firstLength * 0.5f + c.first, first->GetMatrix()[3].y, 1e-5f);
            EXPECT_FALSE(first->IsActive());
            EXPECT_EQ(&player_->userData(), first->GetUserData());
            EXPECT_EQ(4, first->GetFirstShape()->GetCollisionGroup());
            EXPECT_EQ(&player_->userData(), player_->getProxyBodyUserData());
        }
        ASSERT_EQ(c.second > 0.0f, second != nullptr);
        if (second) {
            EXPECT_NEAR(c.second, radiusOf(second), 1e-5f);
            EXPECT_NEAR(c.secondLength, lengthOf(second), 1e-5f);
            EXPECT_NEAR(c.secondLength * 0.5f + c.second, second->GetMatrix()[3].y, 1e-5f);
            EXPECT_EQ(21, second->GetFirstShape()->GetCollisionGroup());
        }
        player_->releaseActor();
        EXPECT_EQ(nullptr, player_->bodyCapsule(0));
        delete bound_;
        bound_ = nullptr;
    }
}

// The named size columns are the bits the spec-row accessors and the actor's spec read.
TEST_F(PlayerCreateTest, NamedSizeColumnsAreTheBitsTheRowAccessorsRead) {
    EXPECT_FLOAT_EQ(0.75f, getVfxProxySizeX(row("vfx")));
    EXPECT_FLOAT_EQ(1.5f, getVfxProxySizeY(row("vfx")));
    EXPECT_FLOAT_EQ(0.25f, getProxySizeBattle(row("t3")));
    EXPECT_FLOAT_EQ(0.125f, getProxySizeAdd(row("t3")));
    EXPECT_EQ(3u, ds::readRecordWord(row("t3"), 14) >> 27) << "the shape type the actor's spec reads";
    EXPECT_EQ(0, SceneDataSheet::getCharaSpecRowValue(row("t3"), "u5ModelVariation"));
    EXPECT_FLOAT_EQ(0.0f, SceneDataSheet::getCharaSpecRowFloat(row("t3"), "f14NoSuchColumn"));
    EXPECT_FLOAT_EQ(0.0f, SceneDataSheet::getCharaSpecRowFloat(nullptr, "f14ProxyShapeSizeX"));
}

TEST_F(PlayerCreateTest, OnlyTheMainPartGetsAProxyAndTheCapsuleSizeFollowsTheRow) {
    SceneActorActionPlayer weapon(&controller_, 1);
    SO::Actor sword("sword", 1, nullptr);
    weapon.bindEngineActor(&sword);
    EXPECT_FALSE(weapon.createProxyAndBodies_(row("t3"), &physics_, true, true));
    EXPECT_EQ(nullptr, weapon.characterProxy());
    EXPECT_EQ(nullptr, weapon.bodyCapsule(0));
    weapon.bindEngineActor(nullptr);

    bindBorrowed();
    player_->setModelScale(2.0f);
    ASSERT_TRUE(player_->createProxyAndBodies_(row("vfx"), &physics_, true, false));
    EXPECT_EQ(nullptr, player_->bodyCapsule(0)) << "no bodies asked for";
    EXPECT_FLOAT_EQ(0.75f, player_->getCapsuleSize().x) << "the effect sizes, unscaled";
    EXPECT_FLOAT_EQ(1.5f, player_->getCapsuleSize().y);
    player_->releaseActor();
    delete bound_;
    bound_ = nullptr;
    bindBorrowed();
    player_->setModelScale(2.0f);
    ASSERT_TRUE(player_->createProxyAndBodies_(row("t3"), &physics_, true, true));
    EXPECT_FLOAT_EQ(0.5f, player_->getCapsuleSize().x) << "the proxy sizes, unscaled";
    EXPECT_FLOAT_EQ(2.0f, player_->getCapsuleSize().y);
    EXPECT_NEAR(0.5f, radiusOf(player_->bodyCapsule(0)), 1e-5f) << "the bodies are scaled";
    EXPECT_NEAR(3.0f, lengthOf(player_->bodyCapsule(0)), 1e-5f);
}

TEST_F(PlayerCreateTest, SpecScaleFromItsRow) {
    EXPECT_FLOAT_EQ(1.0f, player_->applySpecScale(name("s0")));
    for (int i = 0; i < 40; ++i) {
        const float s = player_->applySpecScale(name("s100"));
        EXPECT_GE(s, 1.0f - 1e-6f);
        EXPECT_LE(s, 1.09f + 1e-6f);
        EXPECT_FLOAT_EQ(s * 100.0f, std::round(s * 100.0f));
    }
    EXPECT_FLOAT_EQ(1.0f, player_->applySpecScale(name("s100"), 1u << 20)) << "flags bit 20";
    player_->setModelScale(0.7f);
    EXPECT_FLOAT_EQ(0.7f, player_->applySpecScale(name("no_such_spec"))) << "without a row the scale stays";
}

TEST_F(PlayerCreateTest, MissingResourcesGiveTheirReportsAndNoEngineActor) {
    struct Case {
        const char* spec;
        const char* model;
        bool loaded;
        const char* reports[3];
    } cases[] = {
        {"nomodel", "c999", true, {"<nomodel>のリそースがないのにアクター<c999>を生成しようとしました。", nullptr, nullptr}},
        {"c012", "c012", false, {"キャラスペック <c012>が読まれていません。", nullptr, nullptr}},
    };
    for (const Case& c : cases) {
        gSpecLoaded = c.loaded;
        printed();
        EXPECT_FALSE(player_->setUpCharacterActor(name(c.spec), "act1.x")) << c.spec;
        EXPECT_EQ(nullptr, player_->getEngineActor());
        const std::string text = printed();
        for (const char* r : c.reports)
            if (r) {
                EXPECT_EQ(1u, count(text, r)) << text;
            }
    }
    // A spec the sheet lacks: the set-up stops at its first step; the common creation reports
    // the row, the model and the unloaded spec.
    gSpecLoaded = false;
    printed();
    EXPECT_FALSE(player_->setUpCharacterActor(name("ghost"), "act1.x"));
    EXPECT_EQ(1u, count(printed(), "キャラスペック<ghost>がありません"));
    player_->setCharaSpec(name("ghost"));
    EXPECT_FALSE(player_->createEngineActor_(name("ghost"), name("c999"), "act1.x", true, true, true, false));
    const std::string text = printed();
    EXPECT_EQ(1u, count(text, "<ghost>のリそースがないのにアクター<c999>を生成しようとしました。"));
    EXPECT_EQ(1u, count(text, "キャラスペック <ghost>がDBに登録されていません。"));
    EXPECT_EQ(1u, count(text, "キャラスペック <ghost>が読まれていません。"));
    EXPECT_EQ(nullptr, player_->getEngineActor());
    // A resource-less owner is not reported.
    owner_->stateFlags |= 1u << 30;
    printed();
    EXPECT_FALSE(player_->createEngineActor_(name("ghost"), name("c012"), "act1.x", true, true, true, false));
    EXPECT_EQ(0u, count(printed(), "ghost"));
}

TEST_F(PlayerCreateTest, TheCharacterSetUpMakesAnEngineActorFromTheWorld) {
    ASSERT_TRUE(player_->setUpCharacterActor(name("c012"), "act1.c012"));
    SO::Actor* actor = player_->getEngineActor();
    ASSERT_NE(actor, nullptr);
    EXPECT_TRUE(player_->ownsEngineActor());
    EXPECT_STREQ("act1.c012", actor->GetName());
    EXPECT_EQ(1, world_->GetActorContainer()->GetActorCount());
    EXPECT_EQ(name("c012"), player_->modelName());
    EXPECT_EQ(name("c012"), player_->charaSpec());
    EXPECT_EQ(&player_->userData(), reinterpret_cast<ActorUserData*>(actor->GetUserData()));
    EXPECT_EQ(name("c012"), player_->userData().charaSpec);
    EXPECT_EQ(name("skel_c"), player_->userData().skeletonResource);
    EXPECT_EQ(5u, player_->familyBits()) << "bits 28-30 of the family's sixteenth word";
    EXPECT_NE(nullptr, actor->GetScheduleController());
    // A model without a skeleton gets neither a proxy nor bodies.
    EXPECT_EQ(0u, player_->behaviourFlags() & (1u << 28));
    EXPECT_EQ(nullptr, player_->characterProxy());
    EXPECT_EQ(nullptr, player_->bodyCapsule(0));
    // The scene actor's build reaches it through the controller's main model.
    player_->releaseActor();
    EXPECT_EQ(0, world_->GetActorContainer()->GetActorCount()) << "deleted at once on the main thread";
    ASSERT_TRUE(controller_.setMainModel(name("c012"), "act1.c012"));
    EXPECT_NE(nullptr, player_->getEngineActor());
    // Set up again: the first engine actor goes, one is left.
    ASSERT_TRUE(controller_.setMainModel(name("c012"), "act1.again"));
    EXPECT_EQ(1, world_->GetActorContainer()->GetActorCount());
    EXPECT_STREQ("act1.again", player_->getEngineActor()->GetName());
}

TEST_F(PlayerCreateTest, ModelVariationsBelowSixAreReportedAndStillSetTheirGroup) {
    struct Case {
        const char* spec;
        bool reported;
        std::uint32_t bit;
    } cases[] = {{"vari3", true, 3}, {"vari7", false, 7}};
    for (const Case& c : cases) {
        player_->setMeshGroupMaskA(-1);
        player_->setMeshGroupMaskB(0x7FFFFFC5);
        printed();
        ASSERT_TRUE(player_->setUpCharacterActor(name(c.spec), "act1.v")) << c.spec;
        const std::string text = printed();
        EXPECT_EQ(c.reported ? 1u : 0u,
                  count(text, std::string("ModelVariationは6以上でお願いします。<") + c.spec + ">"))
            << text;
        const std::uint32_t a = static_cast<std::uint32_t>(player_->meshGroupMaskA());
        const std::uint32_t b = static_cast<std::uint32_t>(player_->meshGroupMaskB());
        EXPECT_EQ(0x3Fu | (1u << c.bit), a) << c.spec;
        EXPECT_EQ(0x05u | (1u << c.bit), b) << c.spec;
        player_->releaseActor();
    }
}

TEST_F(PlayerCreateTest, CollisionModeTable) {
    bindBorrowed();
    ASSERT_TRUE(player_->createProxyAndBodies_(row("t3"), &physics_, true, true));
    SceneActorCharacterProxy* proxy = player_->characterProxy();
    RD::RigidBody* first = player_->bodyCapsule(0);
    RD::RigidBody* second = player_->bodyCapsule(1);
    RD::RigidBody* body = proxy->GetBody();
    ASSERT_TRUE(first && second && body);
    player_->setCollisionGroup(9);
    struct Case {
        bool a, b;
        std::uint32_t state, layout, object;
        std::int32_t group;
        bool firstActive, secondActive;
        RD::RigidBody* extra;
        bool setsExtra;
    } cases[] = {
        {false, true, 0, 0, 0, 16, false, false, nullptr, false},
        {true, false, 0, 0, 0, 17, false, true, nullptr, false},
        {true, true, 1u << 10, 0, 0, 19, false, true, nullptr, false},
        {true, true, 0, 1u << 22, 0, 19, false, true, nullptr, false},
        {true, true, 0, 0, 1u << 30, 21, true, false, first, true},
        {true, true, 1u << 27, 0, 0, 23, false, true, second, true},
        {true, true, 0, 0, 0, 9, false, true, second, true},
    };
    RD::RigidBody* marker = reinterpret_cast<RD::RigidBody*>(&physics_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        owner_->stateFlags = c.state;
        owner_->layoutFlags = c.layout;
        owner_->objectFlagWord1 = c.object;
        proxy->setCompanionBody(marker);  // unchanged unless set
        player_->setCollisionModeA(c.a);
        player_->setCollisionModeB(c.b);
        player_->updateCollision_();
        EXPECT_FALSE(player_->collisionDirty());
        EXPECT_EQ(c.group, proxy->GetCollisionGroup());
        EXPECT_EQ(c.firstActive, first->IsActive());
        EXPECT_EQ(c.secondActive, second->IsActive());
        EXPECT_EQ(c.a, body->IsActive());
        if (c.setsExtra)
            EXPECT_EQ(c.extra, proxy->companionBody());
        else
            EXPECT_EQ(marker, proxy->companionBody());
    }
    proxy->setCompanionBody(nullptr);
    // The update applies a changed mode once.
    owner_->stateFlags = 0;
    owner_->layoutFlags = 0;
    owner_->objectFlagWord1 = 0;
    player_->setCollisionModeA(false);
    EXPECT_TRUE(player_->collisionDirty());
    player_->update(16, 16);
    EXPECT_FALSE(player_->collisionDirty());
    EXPECT_EQ(16, proxy->GetCollisionGroup());
    EXPECT_FALSE(second->IsActive());
    // The extra body is put back at its own place.
    second->SetPosition(Vector(5, 5, 5, 1));
    player_->setProxyExtraBody_(second);
    EXPECT_NEAR(1.25f * 0.5f + 0.125f, second->GetMatrix()[3].y, 1e-5f);
    EXPECT_NEAR(0.0f, second->GetMatrix()[3].x, 1e-5f);
}

TEST_F(PlayerCreateTest, TheProxyShapesAreStampedByTheOwnersRole) {
    bindBorrowed();
    ASSERT_TRUE(player_->createProxyAndBodies_(row("t3"), &physics_, true, true));
    RD::Shape* shape = player_->characterProxy()->GetBody()->GetFirstShape();
    struct Case {
        std::int32_t role;
        std::uint32_t object;
        std::int32_t stamp;
    } cases[] = {{1, 0, 2}, {2, 0, 8}, {3, 0, 16}, {4, 0, 4}, {5, 0, 0}, {1, 1u << 15, 0}};
    for (const Case& c : cases) {
        shape->GetShapeData()->userValue = 0;
        owner_->setRole(c.role);
        owner_->objectFlagWord1 = c.object;
        player_->setCollisionModeA(true);
        player_->setCollisionModeB(false);
        player_->updateCollision_();
        EXPECT_EQ(c.stamp, shape->GetShapeData()->userValue) << "role " << c.role;
    }
}

TEST_F(PlayerCreateTest, ReleaseDeletesAtOnceOnTheMainThreadAndThroughTheSceneElsewhere) {
    ASSERT_TRUE(player_->setUpCharacterActor(name("c012"), "act1.c012"));
    player_->releaseActor();
    EXPECT_EQ(nullptr, player_->getEngineActor());
    EXPECT_TRUE(gDeferred.empty());
    EXPECT_EQ(0, world_->GetActorContainer()->GetActorCount());

    ASSERT_TRUE(player_->setUpCharacterActor(name("c012"), "act1.c012"));
    SO::Actor* actor = player_->getEngineActor();
    std::thread other([this] { player_->releaseActor(); });
    other.join();
    EXPECT_EQ(nullptr, player_->getEngineActor());
    EXPECT_FALSE(player_->ownsEngineActor());
    ASSERT_EQ(1u, gDeferred.size());
    EXPECT_EQ(actor, gDeferred[0]);
    EXPECT_EQ(0u, actor->GetUserData()) << "the engine actor no longer names the player";
    EXPECT_EQ(1, world_->GetActorContainer()->GetActorCount()) << "left for the scene";
}

TEST_F(PlayerCreateTest, PhysicsAccessorsGoThroughTheProxyWhenThereIsOne) {
    using ::Varn::Kiva::Engine::Math::Matrix44;
    Matrix44 m;
    EXPECT_FALSE(player_->getWorldMatrix(m)) << "no engine actor";
    EXPECT_EQ(1.0f, m[0].x);
    EXPECT_EQ(1.0f, player_->getProxyPosition().w);
    EXPECT_EQ(0, player_->setWorldMatrix(m, 1));
    ASSERT_TRUE(player_->setUpCharacterActor(name("c012"), "act1.c012"));
    printed();
    const Vector trans = player_->getTransPosition();
    EXPECT_EQ(Vector(0, 0, 0, 1).w, trans.w);
    EXPECT_EQ(0.0f, trans.x);
    EXPECT_EQ(1u, count(printed(), "trans骨がないです。データチェックしてください<c012>"));
    EXPECT_EQ(1.0f, player_->getTransEuler().w);
    Matrix44 place;
    place.setIdentity();
    place[3] = Vector(1, 2, 3, 1);
    EXPECT_EQ(1, player_->setWorldMatrix(place, 0));
    EXPECT_FALSE(player_->getWorldMatrix(m)) << "no proxy: the model's matrix";
    EXPECT_FLOAT_EQ(2.0f, m[3].y);
    player_->releaseActor();

    bindBorrowed();
    ASSERT_TRUE(player_->createProxyAndBodies_(row("t3"), &physics_, true, true));
    place[3] = Vector(4, 5, 6, 1);
    EXPECT_EQ(1, player_->setWorldMatrix(place, 1));
    EXPECT_TRUE(player_->getWorldMatrix(m));
    EXPECT_NEAR(4.0f, m[3].x, 1e-4f);
    EXPECT_NEAR(6.0f, m[3].z, 1e-4f);
    EXPECT_NEAR(4.0f, player_->getProxyPosition().x, 1e-4f);
    SceneActorCharacterProxy* proxy = player_->characterProxy();
    proxy->SetFlag(0x2, false);
    player_->setProxyVelocity(Vector(0, 3, 0, 0));
    EXPECT_EQ(0.0f, proxy->GetVelocity().y) << "no velocity without the gravity flag";
    proxy->SetFlag(0x2, true);
    player_->setProxyVelocity(Vector(0, 3, 0, 0));
    EXPECT_EQ(3.0f, proxy->GetVelocity().y);
    player_->setPhysicsDriven(true);
    EXPECT_EQ(0.0f, proxy->GetVelocity().y);
    EXPECT_NE(0u, player_->behaviourFlags() & (1u << 3));
}

TEST_F(PlayerCreateTest, AWeaponPartTakesTheMainPartsPhysicsKind) {
    ASSERT_TRUE(controller_.setMainModel(name("c012"), "act1.c012"));
    controller_.mainPart->physicsState.setKind(5);
    controller_.createWeaponActor(0, name("c012"), "act1.w0.c012", nullptr, 0);
    SceneActorActionPlayer* weapon = controller_.getPart(1);
    ASSERT_NE(weapon, nullptr);
    ASSERT_NE(nullptr, weapon->getEngineActor());
    EXPECT_EQ(5, weapon->physicsState.kind());
    weapon->releaseActor();
    controller_.removePart(1);
}

TEST_F(PlayerCreateTest, WeaponPartsAndTheSceneActorsModelGetTheirEngineActors) {
    controller_.createWeaponActor(0, name("t3"), "act1.w0.c012", nullptr, 0);
    SceneActorActionPlayer* weapon = controller_.getPart(1);
    ASSERT_NE(weapon, nullptr);
    EXPECT_EQ(nullptr, weapon->getEngineActor()) << "t3 names no loaded model";
    controller_.deletePartsBySpecName(name("t3"));
    controller_.removePart(1);
    controller_.createWeaponActor(0, name("c012"), "act1.w0.c012", nullptr, 0);
    weapon = controller_.getPart(1);
    ASSERT_NE(weapon, nullptr);
    ASSERT_NE(nullptr, weapon->getEngineActor());
    EXPECT_STREQ("act1.w0.c012", weapon->getEngineActor()->GetName());
    EXPECT_EQ(nullptr, weapon->characterProxy());
    EXPECT_EQ(nullptr, weapon->bodyCapsule(0));
    EXPECT_EQ(0u, weapon->behaviourFlags() & (1u << 1)) << "collision mode A off";
    weapon->releaseActor();
    controller_.removePart(1);

    // The scene actor's model build makes its main part's engine actor.
    ASSERT_NE(owner_->actionController, nullptr);
    owner_->setInitialCharaSpec(name("c012"));
    EXPECT_EQ(1, owner_->setUpFromCharaSpec(name("c012"), 0, nullptr, false, false));
    SceneActorActionPlayer* main = owner_->actionController->mainPart;
    ASSERT_NE(main, nullptr);
    ASSERT_NE(nullptr, main->getEngineActor());
    EXPECT_EQ(name("c012"), main->modelName());
    // The scene and its API reach the main part's engine actor as the game's actor.
    SceneKivaActor* kiva = dynamic_cast<SceneKivaActor*>(main->getEngineActor());
    ASSERT_NE(kiva, nullptr);
    EXPECT_EQ(kiva, scene_->getKivaActor(owner_->handle()));
    EXPECT_EQ(kiva, api::GetKivaActor(owner_->handle()));
    EXPECT_EQ(kiva, api::GetActorPartKivaActor(owner_->handle(), 0));
    EXPECT_EQ(owner_, SceneKivaActor::getOwnerSceneActor(kiva));
    main->releaseActor();
}

// Releasing the scene actor's model lets go of the engine actors its parts made: deleted from
// the world with the model resources they hold. Unbinding alone used to drop the ownership,
// and the release after it then left the engine actor alive for good, so a zone's teardown
// found its characters' models still held.
TEST_F(PlayerCreateTest, ReleasingTheModelDeletesTheEngineActorItsMainPartMade) {
    owner_->setInitialCharaSpec(name("c012"));
    ASSERT_EQ(1, owner_->setUpFromCharaSpec(name("c012"), 0, nullptr, false, false));
    SceneActorActionPlayer* main = owner_->actionController->mainPart;
    ASSERT_NE(main, nullptr);
    ASSERT_NE(nullptr, main->getEngineActor());
    ASSERT_EQ(1, world_->GetActorContainer()->GetActorCount());
    owner_->releaseModel();
    EXPECT_EQ(nullptr, main->getEngineActor());
    EXPECT_FALSE(main->ownsEngineActor());
    EXPECT_EQ(0, world_->GetActorContainer()->GetActorCount());
    main->releaseActor();  // the rest of the part: nothing is deleted twice
    EXPECT_EQ(0, world_->GetActorContainer()->GetActorCount());
}

// An effect actor's placed instance answers the main engine actor of the scene actor that
// carries it; an instance without a carrier, an unknown name or no map answer none.
TEST_F(PlayerCreateTest, APlacedInstanceAnswersTheEngineActorOfItsCarrier) {
    owner_->setInitialCharaSpec(name("c012"));
    ASSERT_EQ(1, owner_->setUpFromCharaSpec(name("c012"), 0, nullptr, false, false));
    SceneActorActionPlayer* main = owner_->actionController->mainPart;
    auto* kiva = dynamic_cast<SceneKivaActor*>(main->getEngineActor());
    ASSERT_NE(kiva, nullptr);
    // The data sheet's own tables, beside the spec rows this fixture wrote.
    for (std::int32_t i = -1; i < SceneDataSheet::kTableCount; ++i) {
        const char* table = i < 0 ? "r_vireo" : SceneDataSheet::tableName(i);
        if (ds::DatasheetManager::instance()->find(FixedName::fromText(table)) == nullptr) addDemoSheet(table);
    }
    {
        SceneDataSheet sheet;
        Layout::VireoLayoutInstanceObject carried("train_car1", 0, 0), bare("train_car2", 0, 0);
        carried.ownerHandle = owner_->handle();
        ASSERT_TRUE(sheet.addMapInstance(5, 0, &carried));
        ASSERT_TRUE(sheet.addMapInstance(5, 0, &bare));
        setCurrentDataSheet(&sheet);
        EXPECT_EQ(kiva, SceneDataSheet::createVfxActor(name("train_car1")));
        EXPECT_EQ(nullptr, SceneDataSheet::createVfxActor(name("train_car2")));
        EXPECT_EQ(nullptr, SceneDataSheet::createVfxActor(name("train_car9")));
        setCurrentDataSheet(nullptr);
        EXPECT_EQ(nullptr, SceneDataSheet::createVfxActor(name("train_car1")));
        sheet.clearMapInstances();
    }
    main->releaseActor();
}

// A sound the sound layer binds to the scene actor follows the named attach point in the main
// part's engine actor's table; an outsider in the battle-to-field hand-over binds nothing.
TEST_F(PlayerCreateTest, ASoundBoundToTheActorJoinsItsEngineActorsBoundSounds) {
    owner_->setInitialCharaSpec(name("c012"));
    ASSERT_EQ(1, owner_->setUpFromCharaSpec(name("c012"), 0, nullptr, false, false));
    SceneActorActionPlayer* main = owner_->actionController->mainPart;
    auto* kiva = dynamic_cast<SceneKivaActor*>(main->getEngineActor());
    ASSERT_NE(kiva, nullptr);
    const sound::SoundHandle handle(sound::driver::NullSoundControllerProxy::shared(), name("se_step"));
    ASSERT_TRUE(handle.isStarted());
    owner_->roleCode = 0;
    owner_->objectFlagWord1 |= 1u << 31;
    owner_->objectFlagWord2 |= 1u << 31;
    ASSERT_FALSE(owner_->canBindSe());
    owner_->bindSe(handle, name("body_head"));
    EXPECT_EQ(0u, kiva->boundSe().count());
    owner_->objectFlagWord2 &= ~(1u << 31);
    owner_->bindSe(handle, name("body_head"));
    ASSERT_EQ(1u, kiva->boundSe().count());
    EXPECT_NE(0, kiva->boundSe().entry(0).flags & BoundSeTable::kUseAttachPoint);
    EXPECT_EQ(22, kiva->boundSe().entry(0).jointIndex);
    EXPECT_EQ(0, kiva->boundSe().entry(0).flags & BoundSeTable::kKeep);
    main->releaseActor();
}

// Effects bound to a game engine actor reach the game's effect actor, and through it the
// game view effect controls ask for.
TEST_F(PlayerCreateTest, AGameEngineActorsEffectActorIsTheGamesVfxActorBoundToIt) {
    auto* kiva = dynamic_cast<SceneKivaActor*>(world_->GetActorContainer()->CreateActor("c012_actor", 1));
    ASSERT_NE(kiva, nullptr);
    SO::VfxActor* vfx = kiva->GetVfxActor();
    ASSERT_NE(vfx, nullptr) << "made with the actor";
    EXPECT_EQ(vfx, kiva->CreateVfxActor()) << "one per actor";
    EXPECT_NE(dynamic_cast<effect::VireoVfxActor*>(vfx), nullptr);
    EXPECT_STREQ(vfx->GetName(), "c012_actor");
    EXPECT_EQ(vfx->GetParameter(0x1000, 0), reinterpret_cast<std::uintptr_t>(static_cast<SO::Actor*>(kiva)));
    auto* view = reinterpret_cast<effect::IVireoVfxActor*>(vfx->GetParameter(0x1002, 0));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view, static_cast<effect::IVireoVfxActor*>(dynamic_cast<effect::VireoVfxActor*>(vfx)));
    vfx->SetParameter(0x1200, 2);
    EXPECT_EQ(view->getParameter(0x1200, 0), 2u);
    EXPECT_EQ(vfx->GetTarget(), kiva);
    EXPECT_EQ(kiva->GetMemorySize(), kiva->SO::Actor::GetMemorySize() + sizeof(effect::VireoVfxActor))
        << "the memory answer counts the game's effect actor";
    world_->GetActorContainer()->DestroyActor(kiva);
    EXPECT_EQ(0, world_->GetActorContainer()->GetActorCount());
}

// A weapon part on a main part with an engine actor: attached to the right-hand weapon point,
// the main part's draw group, the setting flag of the six slots that take it; a used slot is
// reported and changes nothing.
TEST_F(PlayerCreateTest, WeaponActorsAttachToTheMainPartAndMarkTheirSlots) {
    ASSERT_TRUE(player_->setUpCharacterActor(name("c012"), "act1.c012"));
    player_->setDrawGroup(5);
    struct Case {
        std::int32_t slot;
        bool marked;
    };
    const Case cases[] = {{3, false}, {4, true}, {5, true}, {6, false}, {14, true}, {25, true}, {28, false}};
    for (const Case& c : cases) {
        controller_.createWeaponActor(c.slot, name("c012"), "act1.w.c012", nullptr, 0);
        SceneActorActionPlayer* weapon = controller_.getPart(c.slot + 1);
        ASSERT_NE(weapon, nullptr) << c.slot;
        auto* kiva = dynamic_cast<SceneKivaActor*>(weapon->getEngineActor());
        ASSERT_NE(kiva, nullptr) << c.slot;
        EXPECT_EQ(c.marked ? 0x40u : 0u, kiva->modelSettingFlags()) << c.slot;
        // Both engine actors exist but these models have no joints: the element is named,
        // reported missing, and the weapon stays unconstrained.
        EXPECT_EQ(nullptr, weapon->constraintTarget()) << c.slot;
        EXPECT_EQ(name("attach_active_weapon_right"), weapon->constraintElement()) << c.slot;
        EXPECT_EQ(5, weapon->getDrawGroup()) << c.slot;
    }
    SceneActorActionPlayer* first = controller_.getPart(4);
    const std::int32_t before = controller_.activeCount();
    printed();
    controller_.createWeaponActor(3, name("t3"), "act1.w3.t3", nullptr, 0);
    EXPECT_EQ(1u, count(printed(), "createWeaponActorで指定された武器スロット(3)は既に使用中です"));
    EXPECT_EQ(first, controller_.getPart(4));
    EXPECT_EQ(name("c012"), first->charaSpec());
    EXPECT_EQ(before, controller_.activeCount());

    // A named attach point goes to that element of the target part.
    controller_.createWeaponActor(7, name("c012"), "act1.w7.c012", "body_hand_0", 0);
    ASSERT_NE(controller_.getPart(8), nullptr);
    EXPECT_EQ(name("body_hand_0"), controller_.getPart(8)->constraintElement());

    // Without the main part's engine actor the part is built but not attached.
    for (const Case& c : cases) controller_.deleteWeaponActor(c.slot);
    controller_.deleteWeaponActor(7);
    EXPECT_EQ(1, controller_.activeCount());
    player_->releaseActor();
    controller_.createWeaponActor(3, name("c012"), "act1.w3.c012", nullptr, 0);
    ASSERT_NE(controller_.getPart(4), nullptr);
    EXPECT_EQ(nullptr, controller_.getPart(4)->constraintTarget());
    controller_.deleteWeaponActor(3);
    EXPECT_NE(controller_.getPart(4), nullptr) << "no main engine actor: nothing deleted";
    controller_.getPart(4)->releaseActor();
    controller_.removePart(4);
}

// A model with neither shadow joint leaves the actor without a shadow attachment; the build
// sets the shadow again whatever it was.
TEST_F(PlayerCreateTest, TheModelBuildSetsTheShadowAttachment) {
    owner_->setInitialCharaSpec(name("c012"));
    owner_->shadowAttachNode = 3;
    owner_->shadowSize[0] = owner_->shadowSize[1] = 2.0f;
    const float scale = owner_->scale;
    EXPECT_EQ(1, owner_->setUpFromCharaSpec(name("c012"), 0, nullptr, false, false));
    ASSERT_NE(nullptr, owner_->actionController->mainPart->getEngineActor());
    EXPECT_EQ(-1, owner_->shadowAttachNode);
    EXPECT_EQ(0.0f, owner_->shadowSize[0]);
    EXPECT_EQ(0.0f, owner_->shadowSize[1]);
    EXPECT_EQ(scale, owner_->scale) << "the actor's own scale stays";
    owner_->actionController->mainPart->releaseActor();
}

// The object's size is the main part's bounding half extents (no proxy here: 0.5, 1.08, 0.5)
// times the model scale, which a scale source may set; the size setter scales the extents
// only when they are not scaled already.
TEST_F(PlayerCreateTest, TheModelBuildSizesTheObjectByTheMainPartsExtents) {
    struct Doubling final : ISceneActorModelListener {
        void beforeCreate(SceneActor*) override {}
        void afterCreate(SceneActor*) override {}
        float actorScale(SceneActor*) override { return 2.0f; }
    } doubling;
    owner_->setInitialCharaSpec(name("c012"));
    ASSERT_EQ(1, owner_->setUpFromCharaSpec(name("c012"), 0, &doubling, false, false));
    SceneActorActionPlayer* main = owner_->actionController->mainPart;
    ASSERT_NE(nullptr, main->getEngineActor());
    EXPECT_EQ(2.0f, owner_->actionController->getModelScale());
    struct Case {
        float scale;
        bool scaled;
        float x, y;
    } cases[] = {{0.0f, false, 1.0f, 2.16f}, {3.0f, false, 1.5f, 3.24f}, {3.0f, true, 0.5f, 1.08f}};
    for (const Case& c : cases) {
        if (c.scale > 0.0f) owner_->setModelScaleAndSize(c.scale, c.scaled);
        const Varn::Kiva::Engine::Math::Vector size = owner_->pendingBlock().size;
        EXPECT_NEAR(c.x, size.x, 1e-5f) << c.scale << " " << c.scaled;
        EXPECT_NEAR(c.y, size.y, 1e-5f) << c.scale << " " << c.scaled;
        EXPECT_NEAR(c.x, size.z, 1e-5f) << c.scale << " " << c.scaled;
        EXPECT_EQ(1.0f, size.w);
    }
    main->releaseActor();
}

// Riding with engine actors on both sides: the carrier's constraint switch A and the rider's
// switch B are on while riding; the seat on "pc" is looked up on the carrier's model (these
// models have none: reported); getting on puts the rider's model where the carrier's is, and
// getting off lets switch B go and stands the model upright where the rider was.
TEST_F(PlayerCreateTest, RidingSwitchesTheEngineConstraintsAndPlacesTheModels) {
    SceneActor* carrier = scene_->findActor(scene_->createObject(kSceneObjectActor));
    ASSERT_NE(carrier, nullptr);
    for (SceneActor* a : {owner_, carrier}) {
        a->setInitialCharaSpec(name("c012"));
        ASSERT_EQ(1, a->setUpFromCharaSpec(name("c012"), 0, nullptr, false, false));
    }
    SO::Actor* riderEngine = owner_->actionController->mainPart->getEngineActor();
    SO::Actor* carrierEngine = carrier->actionController->mainPart->getEngineActor();
    ASSERT_TRUE(riderEngine && carrierEngine);
    Varn::Kiva::Engine::Math::Matrix44 away = SceneActorActionController::identity();
    away[3] = Varn::Kiva::Engine::Math::Vector(9.0f, 0.0f, 9.0f, 1.0f);
    carrierEngine->GetModelObject()->SetMatrix(away);
    owner_->setPosition(Varn::Kiva::Engine::Math::Vector(4.0f, 0.0f, 2.0f, 1.0f), false);
    printed();
    owner_->setCarrier(carrier->handle(), false, 'z');
    EXPECT_TRUE(carrierEngine->IsDrivenByChild());
    EXPECT_TRUE(riderEngine->IsFollowJointMatrix());
    EXPECT_EQ(1u, count(printed(), "(c012)を(c012)にコンストレイン時、指定のエレメントＩＤ<pc>がありません>"));
    EXPECT_EQ(20.0f, owner_->actionController->mainPart->constraintOffset().y);
    // The carrier comes to the rider, and the rider's model takes the carrier's.
    EXPECT_EQ(4.0f, carrier->getWorldPosition().x);
    for (SO::Actor* e : {carrierEngine, riderEngine}) {
        EXPECT_EQ(4.0f, e->GetModelObject()->GetMatrix()[3].x);
        EXPECT_EQ(2.0f, e->GetModelObject()->GetMatrix()[3].z);
    }

    owner_->setCarrier(-1, false, 0);
    EXPECT_FALSE(riderEngine->IsFollowJointMatrix());
    const Varn::Kiva::Engine::Math::Matrix44& m = riderEngine->GetModelObject()->GetMatrix();
    EXPECT_EQ(1.0f, m[1].y) << "upright";
    EXPECT_EQ(owner_->getWorldPosition().x, m[3].x);
    EXPECT_EQ(owner_->getWorldPosition().z, m[3].z);
    EXPECT_EQ(nullptr, owner_->actionController->linkedPart);
    owner_->actionController->mainPart->releaseActor();
    carrier->actionController->mainPart->releaseActor();
    scene_->lock(Scene::kObjectTableLock);
    scene_->removeObject(carrier->handle());
    scene_->unlock(Scene::kObjectTableLock);
}

// The model follows the scene object: each frame the object's own next transform (its
// pending matrix, as any writer left it) goes to the model, and after the engine actor's
// transform step the model stands there, turned the object's way.
TEST_F(PlayerCreateTest, TheDrawnModelFollowsTheObjectsMatrix) {
    owner_->setInitialCharaSpec(name("c012"));
    ASSERT_EQ(1, owner_->setUpFromCharaSpec(name("c012"), 0, nullptr, false, false));
    SO::Actor* actor = owner_->actionController->mainPart->getEngineActor();
    ASSERT_NE(nullptr, actor);
    Varn::Kiva::Engine::Math::Matrix44 placed = SceneActorActionController::identity();
    placed[0] = Vector(-1.0f, 0.0f, 0.0f, 0.0f);
    placed[2] = Vector(0.0f, 0.0f, -1.0f, 0.0f);
    placed[3] = Vector(0.0f, 0.0f, 6.0f, 1.0f);
    owner_->setObjectBit(21, true);
    owner_->setMatrix(placed, 0, 1);
    for (int frame = 0; frame < 2; ++frame) {
        owner_->runFrame(0.05f, 0.05f);
        std::int32_t ticks = 0;
        actor->UpdateAttachment(&ticks);
    }
    const Varn::Kiva::Engine::Math::Matrix44& drawn = actor->GetModelObject()->GetMatrix();
    EXPECT_NEAR(0.0f, drawn[3].x, 1e-4f);
    EXPECT_NEAR(6.0f, drawn[3].z, 1e-4f);
    EXPECT_NEAR(-1.0f, drawn[2].z, 1e-4f);
    EXPECT_NEAR(6.0f, owner_->offsetMatrix[3].z, 1e-4f) << "the frame's model matrix";
    owner_->actionController->mainPart->releaseActor();
}

// A forward move carries the actor's object, its engine model and the proxy's body along: each
// frame the move control starts from where the engine body stands, not from the spawn point.
TEST_F(PlayerCreateTest, AForwardMoveCarriesTheObjectAndItsModelAhead) {
    owner_->setInitialCharaSpec(name("c012"));
    ASSERT_EQ(1, owner_->setUpFromCharaSpec(name("c012"), 0, nullptr, false, false));
    SceneActorActionPlayer* main = owner_->actionController->mainPart;
    SO::Actor* actor = main->getEngineActor();
    ASSERT_NE(nullptr, actor);
    // The fixture's model is not skinned, so the proxy is made here as a skinned one gets it.
    ASSERT_TRUE(main->createProxyAndBodies_(row("c012"), &physics_, true, false));
    SceneActorCharacterProxy* proxy = main->characterProxy();
    ASSERT_NE(nullptr, proxy);
    ASSERT_NE(nullptr, proxy->GetBody());
    // A wide floor with its top at 0: without ground under it the proxy keeps its last
    // standing place.
    RD::RigidBody* floor = physics_.CreateRigidBody();
    floor->SetPosition(Vector(0.0f, -1.0f, 0.0f, 1.0f));
    floor->AddBoxShape(Vector(20.0f, 1.0f, 20.0f, 0.0f))->SetCollisionGroup(1);
    physics_.Simulate(1.0f / 60.0f);
    physics_.FetchResults();
    Varn::Kiva::Engine::Math::Matrix44 placed = SceneActorActionController::identity();
    placed[3] = Vector(0.0f, 0.0f, 6.0f, 1.0f);
    owner_->setMatrix(placed, 0, 1);
    owner_->syncTransform(0);
    owner_->actionController->setMatrix(placed, 1);
    proxy->SetFlag(SceneActorCharacterProxy::kStickToGround | SceneActorCharacterProxy::kOnGround, true);

    SceneObjectMoveControl move;
    const std::int32_t handle = scene_->addControlSlot(new SceneObjectControlBase(&move));
    owner_->setMoveControlHandle(handle);
    move.onAttach(owner_);
    move.setMoveDirection({0.0f, 0.0f, 1.0f, 1.0f});
    const float dt = 0.05f;
    const int frames = 10;
    for (int i = 0; i < frames; ++i) {
        move.updateWithStep(owner_, dt);
        owner_->syncTransform(0);
        owner_->requestFlags |= 1u << 25;
        owner_->applyModelMatrixStep(dt * 1000.0f);
        std::int32_t ticks = 15000;
        actor->UpdateAttachment(&ticks);
    }
    owner_->setMoveControlHandle(-1);
    scene_->removeControlSlot(handle);

    Varn::Kiva::Engine::Math::Matrix44 m;
    owner_->getPendingMatrix(&m);
    const float expected = 6.0f + move.travelSpeed * dt * (frames - 1);
    EXPECT_GT(move.travelSpeed, 0.0f);
    EXPECT_GT(m[3].z, expected - 1e-3f) << "the object stayed near its start";
    EXPECT_NEAR(0.0f, m[3].x, 1e-3f);
    const Varn::Kiva::Engine::Math::Matrix44& drawn = actor->GetModelObject()->GetMatrix();
    EXPECT_NEAR(m[3].z, drawn[3].z, 0.5f) << "the model lags the object by no more than a frame";
    EXPECT_GT(drawn[3].z, expected - 1e-3f);
    // After the transform task's hook the model stands where the object does; the proxy is
    // at most the frame's step ahead of it.
    Vector at;
    actor->GetPosition(at);
    EXPECT_FLOAT_EQ(m[3].z, at.z) << "the model's position is the object's";
    EXPECT_NEAR(proxy->GetPosition().z, at.z, move.travelSpeed * dt + 1e-3f);
    EXPECT_GT(proxy->GetPosition().z, expected - 1e-3f);
    EXPECT_NEAR(0.0f, proxy->GetPosition().y, 0.05f) << "it walks on the floor";
    main->releaseActor();
    delete floor;
}

// A held forward move walks the actor over a floor through the whole frame as the game runs
// it: the actor's frame, the move control, the object's sync, the model-matrix hand-over,
// the character controller's velocity step and the engine actor's transform task with its
// hook. Neither the velocity step's own move request nor the hook, which hands the proxy
// controller the object's matrix again, may pull her back to where the frame began.
TEST_F(PlayerCreateTest, AHeldMoveWalksTheActorThroughTheWholeFrame) {
    owner_->setInitialCharaSpec(name("c012"));
    ASSERT_EQ(1, owner_->setUpFromCharaSpec(name("c012"), 0, nullptr, false, false));
    SceneActorActionPlayer* main = owner_->actionController->mainPart;
    SO::Actor* actor = main->getEngineActor();
    ASSERT_NE(nullptr, actor);
    ASSERT_TRUE(main->createProxyAndBodies_(row("c012"), &physics_, true, false));
    SceneActorCharacterProxy* proxy = main->characterProxy();
    ASSERT_NE(nullptr, proxy);
    ISO::ICharacterController* controller = actor->GetCharacterController();
    ASSERT_NE(nullptr, controller);
    // The ground: a wide floor of group 1 with its top at 0, which the probe meets.
    RD::RigidBody* floor = physics_.CreateRigidBody();
    floor->SetPosition(Vector(0.0f, -1.0f, 0.0f, 1.0f));
    floor->AddBoxShape(Vector(20.0f, 1.0f, 20.0f, 0.0f))->SetCollisionGroup(1);
    physics_.Simulate(1.0f / 60.0f);
    physics_.FetchResults();
    // Placed as the model's creation places her: the object's matrix with a placement reset.
    Varn::Kiva::Engine::Math::Matrix44 placed = SceneActorActionController::identity();
    placed[3] = Vector(0.0f, 0.0f, 6.0f, 1.0f);
    owner_->setMatrix(placed, 1, 1);
    owner_->syncTransform(0);
    owner_->actionController->setMatrix(placed, 1);
    proxy->SetFlag(SceneActorCharacterProxy::kStickToGround | SceneActorCharacterProxy::kOnGround |
                       SceneActorCharacterProxy::kCollisionMove,
                   true);

    SceneObjectMoveControl move;
    const std::int32_t handle = scene_->addControlSlot(new SceneObjectControlBase(&move));
    owner_->setMoveControlHandle(handle);
    move.onAttach(owner_);
    move.setMoveDirection({0.0f, 0.0f, 1.0f, 1.0f});
    const float dt = 0.05f;
    const int frames = 20;
    std::int32_t ticks = std::int32_t(dt * 300000.0f);
    for (int i = 0; i < frames; ++i) {
        owner_->runFrame(dt, dt);
        move.updateWithStep(owner_, dt);
        owner_->syncTransform(0);
        owner_->requestFlags |= 1u << 25;
        owner_->applyModelMatrixStep(dt * 1000.0f);
        static_cast<SO::Controllers::CharacterController*>(controller)->Update(&ticks);
        actor->UpdateAttachment(&ticks);
    }
    owner_->setMoveControlHandle(-1);
    scene_->removeControlSlot(handle);

    ASSERT_GT(move.travelSpeed, 0.0f);
    // Each frame starts from where the last one left her, so she covers nearly all of it.
    const float walked = move.travelSpeed * dt * (frames - 2);
    EXPECT_GT(proxy->GetPosition().z, 6.0f + walked) << "she stayed near her start";
    EXPECT_NEAR(0.0f, proxy->GetPosition().x, 1e-3f);
    EXPECT_NEAR(0.0f, proxy->GetPosition().y, 0.05f) << "she walks on the floor";
    Varn::Kiva::Engine::Math::Matrix44 m;
    owner_->getPendingMatrix(&m);
    EXPECT_NEAR(proxy->GetPosition().z, m[3].z, move.travelSpeed * dt + 1e-3f) << "the object follows her body";
    main->releaseActor();
    delete floor;
}

// The hover height reaches the main engine model as its offset vector; switched off it is
// zero, unless flag bit 32 keeps the model as it is.
TEST_F(PlayerCreateTest, TheHoverHeightIsTheMainModelsOffset) {
    owner_->setInitialCharaSpec(name("c012"));
    EXPECT_EQ(1, owner_->setUpFromCharaSpec(name("c012"), 0, nullptr, false, false));
    SO::Actor* actor = owner_->actionController->mainPart->getEngineActor();
    ASSERT_NE(nullptr, actor);
    ASSERT_NE(nullptr, actor->GetModelObject());
    owner_->modelFlags |= 1u << 12;
    owner_->tuning[1] = 0.9f;
    owner_->runFrame(0.05f, 0.05f);
    const Vector& offset = actor->GetModelObject()->GetTranslationOffset();
    EXPECT_EQ(0.0f, offset.x);
    EXPECT_FLOAT_EQ(0.9f, offset.y);
    EXPECT_EQ(0.0f, offset.w);
    owner_->modelFlags |= 1u << 11;
    // Flag bit 32 follows the database character's state 3 every frame.
    const SceneActorDatabaseHooks savedHooks = sceneActorDatabaseHooks();
    SceneActorDatabaseHooks hooks = savedHooks;
    hooks.charaState = [](std::int32_t, std::int32_t* state) {
        *state = 3;
        return true;
    };
    setSceneActorDatabaseHooks(hooks);
    owner_->runFrame(0.05f, 0.05f);
    setSceneActorDatabaseHooks(savedHooks);
    EXPECT_NE(0u, owner_->objectFlagWord2 & 1u);
    EXPECT_FLOAT_EQ(0.9f, actor->GetModelObject()->GetTranslationOffset().y) << "bit 32 keeps the model";
    owner_->runFrame(0.05f, 0.05f);
    EXPECT_EQ(0u, owner_->objectFlagWord2 & 1u);
    EXPECT_EQ(0.0f, actor->GetModelObject()->GetTranslationOffset().y);
    owner_->actionController->mainPart->releaseActor();
    EXPECT_FALSE(owner_->actionController->setMainEngineModelVector(Vector(0, 1, 0, 0)));
}

// The actor's bound-sound operations reach its main engine actor; without one each is
// reported, the stops only while stateFlags bit 30 is clear.
TEST_F(PlayerCreateTest, BoundSoundOperationsNeedTheMainEngineActor) {
    const std::string missing = "Actorが実体化されていません <" + std::string(owner_->name().c_str()) + ">";
    struct Case {
        bool quietBit;
        std::size_t reports;
    };
    for (const Case& c : {Case{false, 3}, Case{true, 1}}) {
        owner_->stateFlags = c.quietBit ? owner_->stateFlags | (1u << 30) : owner_->stateFlags & ~(1u << 30);
        printed();
        owner_->stopBoundSe(7, 0.25f);
        owner_->stopAllBoundSe();
        owner_->disableSeBinding();
        EXPECT_EQ(c.reports, count(printed(), missing)) << c.quietBit;
    }
    owner_->stateFlags &= ~(1u << 30);
    owner_->setInitialCharaSpec(name("c012"));
    EXPECT_EQ(1, owner_->setUpFromCharaSpec(name("c012"), 0, nullptr, false, false));
    ASSERT_NE(nullptr, dynamic_cast<SceneKivaActor*>(owner_->actionController->mainPart->getEngineActor()));
    printed();
    owner_->stopBoundSe(7, 0.25f);
    owner_->stopAllBoundSe();
    owner_->disableSeBinding();
    EXPECT_EQ(0u, count(printed(), missing));
    owner_->actionController->mainPart->releaseActor();
}

// Nodes of the main engine actor by name and index; without it, or for an index outside its
// joints, nothing is answered and the matrix is left as it was.
TEST_F(PlayerCreateTest, MainModelNodesByNameAndIndex) {
    using ::Varn::Kiva::Engine::Math::Matrix44;
    Matrix44 m;
    m.setIdentity();
    m[3] = Vector(7, 7, 7, 1);
    EXPECT_EQ(-1, owner_->findModelNode("trans"));
    EXPECT_FALSE(owner_->getNodeMatrix(0, &m));
    owner_->setInitialCharaSpec(name("c012"));
    EXPECT_EQ(1, owner_->setUpFromCharaSpec(name("c012"), 0, nullptr, false, false));
    SO::Actor* actor = owner_->actionController->mainPart->getEngineActor();
    ASSERT_NE(nullptr, actor);
    EXPECT_EQ(-1, owner_->findModelNode("trans")) << "the test model has no skeleton";
    EXPECT_EQ(-1, owner_->findModelNode(nullptr));
    EXPECT_FALSE(owner_->getNodeMatrix(-1, &m));
    EXPECT_EQ(7.0f, m[3].x) << "untouched";
    EXPECT_FALSE(owner_->getNodeMatrix(0, nullptr));
    Matrix44 place;
    place.setIdentity();
    place[3] = Vector(1, 2, 3, 1);
    owner_->actionController->mainPart->setWorldMatrix(place, 0);
    EXPECT_FALSE(owner_->getNodeMatrix(0, &m)) << "no such joint";
    EXPECT_EQ(7.0f, m[3].x) << "untouched";
    owner_->actionController->mainPart->releaseActor();
}

// The main collision update: deferred marks it pending, immediate applies a pending one;
// the model build applies the role's collision at once.
TEST_F(PlayerCreateTest, TheMainCollisionUpdateIsDeferredOrImmediate) {
    ASSERT_TRUE(player_->setUpCharacterActor(name("c012"), "act1.c012"));
    player_->updateCollision_();
    EXPECT_FALSE(player_->collisionDirty());
    controller_.updateMainCollision(true);
    EXPECT_FALSE(player_->collisionDirty()) << "nothing pending";
    controller_.updateMainCollision(false);
    EXPECT_TRUE(player_->collisionDirty());
    controller_.updateMainCollision(true);
    EXPECT_FALSE(player_->collisionDirty());

    owner_->setInitialCharaSpec(name("c012"));
    EXPECT_EQ(1, owner_->setUpFromCharaSpec(name("c012"), 0, nullptr, false, false));
    SceneActorActionPlayer* main = owner_->actionController->mainPart;
    ASSERT_NE(nullptr, main->getEngineActor());
    EXPECT_FALSE(main->collisionDirty()) << "applied by the build";
    main->releaseActor();
}

TEST_F(PlayerCreateTest, AWorldThatGoesFirstTakesItsActorsFromThePlayers) {
    ASSERT_TRUE(player_->setUpCharacterActor(name("c012"), "act1.c012"));
    delete world_;
    world_ = nullptr;
    EXPECT_EQ(nullptr, player_->getEngineActor());
    EXPECT_FALSE(player_->ownsEngineActor());
    player_->releaseActor();
    EXPECT_TRUE(gDeferred.empty());
    // A world-less set-up makes nothing.
    EXPECT_FALSE(player_->setUpCharacterActor(name("c012"), "act1.c012"));
}

TEST_F(PlayerCreateTest, TheOwnerDecidesTheDrawLayerTheRowsAndDrawSetting65) {
    namespace DwR = Eng::Dw::Renderer;
    auto drawableOf = [](SceneKivaActor* actor) {
        SG::ReferencePtr<DwR::DrawableObject> drawable(new (Mem::MakeTag("Test")) DwR::DrawableObject());
        actor->SetUpdateLevelOffset(50);
        actor->OnModelCreated(drawable.Get());
        return drawable;
    };
    struct Case {
        const char* resource;
        bool movableFloor;
        std::uint8_t offset;
        std::int32_t setting65;
    };
    const Case cases[] = {{"f319", false, 0, 50}, {"c012", false, 50, 50}, {"c012", true, 50, 0}};
    for (const Case& c : cases) {
        owner_->resourceName = name(c.resource);
        owner_->setFlagBit(28, c.movableFloor);
        ASSERT_TRUE(player_->setUpCharacterActor(name("c012"), "act1.c012")) << c.resource;
        auto* actor = dynamic_cast<SceneKivaActor*>(player_->getEngineActor());
        ASSERT_NE(actor, nullptr);
        EXPECT_EQ(owner_, SceneKivaActor::getOwnerSceneActor(actor));
        EXPECT_EQ(c.setting65, actor->drawSetting65()) << c.resource << " " << c.movableFloor;
        SG::ReferencePtr<DwR::DrawableObject> drawable = drawableOf(actor);
        EXPECT_EQ(c.offset, actor->GetUpdateLevelOffset()) << c.resource;
        EXPECT_EQ(0, drawable->layerIndex) << "characters keep the model layer";
        EXPECT_FALSE(owner_->testFlagBit(SceneObject::kFlagBitHidden));
        player_->releaseActor();
    }
    owner_->setFlagBit(28, false);
    // An owner in its insertion state draws in the insertion layer and is hidden.
    owner_->resourceName = name("f319");
    owner_->stateFlags |= SceneActorCharacterProxy::kStateInsertion;
    ASSERT_TRUE(player_->setUpCharacterActor(name("c012"), "act1.c012"));
    auto* actor = dynamic_cast<SceneKivaActor*>(player_->getEngineActor());
    ASSERT_NE(actor, nullptr);
    SG::ReferencePtr<DwR::DrawableObject> drawable = drawableOf(actor);
    EXPECT_EQ(SceneKivaActor::kLayerInsertion, drawable->layerIndex);
    EXPECT_EQ(50, actor->GetUpdateLevelOffset()) << "the insertion case ends before the character rules";
    EXPECT_TRUE(owner_->testFlagBit(SceneObject::kFlagBitHidden));
    owner_->stateFlags &= ~SceneActorCharacterProxy::kStateInsertion;
    player_->releaseActor();
    // Without user data there is no owner: nothing changes.
    SceneKivaActor* bare =
        dynamic_cast<SceneKivaActor*>(world_->GetActorContainer()->CreateActor("bare", SceneKivaActor::kKindCharacter));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(nullptr, SceneKivaActor::getOwnerSceneActor(bare));
    drawable = drawableOf(bare);
    EXPECT_EQ(50, bare->GetUpdateLevelOffset());
    world_->GetActorContainer()->DestroyActor(bare);
}

TEST_F(PlayerCreateTest, ThePlayerInstallsTheHooksAndClearsThreeWhenItLetsGo) {
    ASSERT_TRUE(player_->setUpCharacterActor(name("c012"), "act1.c012"));
    auto* actor = dynamic_cast<SceneKivaActor*>(player_->getEngineActor());
    ASSERT_NE(actor, nullptr);
    EXPECT_TRUE(actor->physicsFirstHook() && actor->physicsSecondHook() && actor->physicsWaitHook() &&
                actor->transformUpdatedHook() && actor->attachmentHook());
    EXPECT_TRUE(actor->IsPhysicsStepEnabled());
    std::int32_t ticks = 10000;
    actor->OnUpdatePhysicsFirst(&ticks);
    actor->OnUpdatePhysicsSecondBegin(&ticks);
    actor->OnUpdatePhysicsSecondWait(&ticks);
    actor->UpdateAttachment(&ticks);
    // Released off the main thread the actor outlives the player: the remaining hooks find no
    // user data and do nothing.
    gMainThread = std::thread::id{};
    player_->releaseActor();
    gMainThread = std::this_thread::get_id();
    ASSERT_EQ(1u, gDeferred.size());
    EXPECT_EQ(actor, gDeferred[0]);
    EXPECT_EQ(nullptr, actor->physicsFirstHook());
    EXPECT_EQ(nullptr, actor->physicsSecondHook());
    EXPECT_EQ(nullptr, actor->transformUpdatedHook());
    EXPECT_NE(nullptr, actor->physicsWaitHook());
    EXPECT_NE(nullptr, actor->attachmentHook());
    EXPECT_FALSE(actor->IsPhysicsStepEnabled());
    actor->OnUpdatePhysicsSecondWait(&ticks);
    actor->UpdateAttachment(&ticks);
}

}  // namespace
}  // namespace vireo::scene::test
