// A character spec's engine actor over a real model and skeleton (written by the fixture
// writers under a resource root): the main part gets its proxy, its two body capsules and its
// physics, a weapon part none of them.
#include <Kiva/Engine/Common/ISceneObject/IPhysicsSystem.h>
#include <Kiva/Engine/Common/TaskScheduler.h>
#include <Kiva/Engine/Common/TaskTable.h>
#include <Kiva/Engine/Dw/Renderer/DrawableObject.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/MotionController.h>
#include <Kiva/Engine/Cut/Scheduler/CutSceneResourceNode.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/ScheduleController.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/ScheduleObjects.h>
#include <Kiva/Engine/Dw/SceneGraph/Skeleton.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/SceneObjectResourceNodes.h>
#include <Kiva/Engine/Kinet/Controller/BodyInstances.h>
#include <Kiva/Engine/Kinet/Controller/PhysicsHost.h>
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>
#include <Kiva/Engine/Fw/SceneObject/SceneObjectSupport.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayMemorySpace.h>
#include <Kiva/Engine/Common/Thread.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/Renderer/DrawManager.h>
#include <Kiva/Engine/Dw/Renderer/ModelResourceNode.h>
#include <Kiva/Engine/Dw/Renderer/RendererMemory.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceRoot.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/SkeletonResourceNode.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Fw/SceneObject/BaseWorld.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/CharacterController.h>
#include <Kiva/Engine/Fw/SceneObject/ResourceSceneGraph.h>
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>
#include <Kiva/Engine/Memory/Alternative/Handle.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/Space.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/cinema/CinemaAutomaticScheduler.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/scene/action/AdditionalCollisionDataResourceNode.h>
#include <app/common/scene/action/FootSeDebugView.h>
#include <app/common/scene/action/FootSeResourceNode.h>
#include <app/common/scene/action/SceneActorOverlapController.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/animation/FootAdjuster.h>
#include <app/common/animation/TargettingPoseController.h>
#include <app/common/scene/actor/ActorMotionComponent.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/action/SceneActorModelUpdateListener.h>
#include <app/common/animation/EnhanceAnimationController.h>
#include <app/common/scene/action/SceneActorAimHost.h>
#include <app/common/scene/action/SceneActorEnhanceHost.h>
#include <app/common/scene/action/SceneActorGround.h>
#include <app/common/scene/action/SceneActorJointHost.h>
#include <app/common/scene/datasheet/SceneDataSheetMapServices.h>
#include <app/common/scene/actor/SceneActorCharacterProxy.h>
#include <app/common/scene/actor/SceneActorDatabase.h>
#include <app/common/scene/action/SceneActorFootSe.h>
#include <app/common/scene/action/SceneActorParts.h>
#include <app/common/scene/actor/SceneActorKivaInterface.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/object/SceneElement.h>
#include <app/common/scene/object/SceneObjects.h>
#include <app/common/scene/core/SceneTaskIdServer.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ScreenMessages.h>
#include <gtest/gtest.h>
#include <util/lib_sys/ThreadUtil.h>
#include <plat/gpu/Testing.h>
#include <writers/AcdbWriter.h>
#include <writers/ChunkWriter.h>
#include <writers/PhbWriter.h>
#include <writers/ScheduleWriter.h>
#include <writers/FootSeWriter.h>
#include <writers/SkeletonWriter.h>
#include <writers/StreamWriter.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <map>
#include <memory>
#include <vector>

#include "../../../../../kiva/memory/MovableTestSupport.h"
#include "../DemoSheets.h"
#include "KvqWriter.h"

namespace vireo::scene::test {
namespace {

namespace Eng = ::Varn::Kiva::Engine;
namespace SO = Eng::Fw::SceneObject;
namespace ISO = Eng::Common::ISceneObject;
namespace RD = Eng::Kinet::RigidDynamics;
namespace Res = Eng::Dw::SceneGraph::Resource;
namespace SG = Eng::Dw::SceneGraph;
namespace DwR = Eng::Dw::Renderer;
namespace RI = Eng::Dw::RenderInterface;
namespace Alt = Eng::Memory::Alternative;
namespace Mem = Eng::Memory;
namespace Common = Eng::Common;
using fixtures::Bytes;
using fixtures::Chunk;
using fixtures::MakeChunk;

// The engine's log callback for the length of a test: it drops the text and answers 0. SetUp puts
// it in place of the callback it saved and TearDown puts the saved one back. The test of model
// memory swaps in capture and must set this one again before it ends.
int quiet(const char*, int) {
    return 0;
}

// PutU32 appends to an empty buffer, so the result is one 32-bit word of four bytes. Model copies
// such words into its chunk headers at fixed offsets, and also uses one alone as a whole chunk
// body.
Bytes Word(std::uint32_t v) {
    Bytes b;
    fixtures::PutU32(b, v);
    return b;
}

// A model of one part of one triangle mesh with one instance record on joint -1.
Bytes Model() {
    // The part header is 24 zero bytes with the count 1 copied over bytes 20 to 23, its last word.
    // The copy overwrites and does not insert, so the header keeps its length.
    Bytes head(24, 0);
    const Bytes count = Word(1);
    std::copy(count.begin(), count.end(), head.begin() + 20);
    // The closing zero is written out because a byte list gets no terminator of its own, unlike a
    // string literal. The part and the instance record both carry these five bytes as their name.
    Bytes nameBytes = {'b', 'o', 'd', 'y', 0};
    Chunk part = MakeChunk("MDL", {}, {MakeChunk("HEAD", head), MakeChunk("NAME", nameBytes)});
    fixtures::MeshDescription m;
    // Three numbers have to agree here: the mesh's vertex count, the position stream's count and
    // the index list, whose highest index is 2.
    m.vertexCount = 3;
    fixtures::Stream positions;
    positions.elements = {{0, 1, 3, 0, 0}};
    positions.count = 3;
    positions.stride = 12;
    // 36 bytes are the count 3 times the stride 12. They are all zero, so the three vertices
    // coincide and the triangle has no area: enough for a model to be created, while the tests
    // look at its joints, bodies and matrices.
    positions.data.assign(36, 0);
    m.streams = {fixtures::IndexStream({0, 1, 2}), positions};
    part.children.push_back(fixtures::MeshChunk(m));
    // The model header is four bytes longer than the part's: the same count goes to bytes 20 to
    // 23, and byte 24, the first beyond the part header's length, is set to 1. The last three
    // bytes stay zero.
    Bytes mhead(28, 0);
    std::copy(count.begin(), count.end(), mhead.begin() + 20);
    mhead[24] = 1;
    Chunk mdlc = MakeChunk("MDLC", {}, {MakeChunk("HEAD", mhead), part});
    // The instance header is put together by appending: a word of all ones, a zero word and eight
    // single bytes make 16 bytes. What follows is reached by growing the buffer to its full 36.
    Bytes mins = Word(0xFFFFFFFFu);
    const Bytes zero = Word(0);
    mins.insert(mins.end(), zero.begin(), zero.end());
    mins.insert(mins.end(), {7, 1, 0, 0, 0, 1, 2, 3});
    // The growth must come before the copy below it. Until here the buffer holds 16 bytes, and the
    // joint index goes to bytes 32 to 35, the last word of the grown one. Bytes 16 to 31 stay
    // zero.
    mins.resize(36, 0);
    const std::int32_t none = -1;
    std::memcpy(&mins[32], &none, 4);
    Chunk mict = MakeChunk("MICT", Word(1));
    mict.children.push_back(MakeChunk("MINS", {}, {MakeChunk("HEAD", mins), MakeChunk("NAME", nameBytes)}));
    return fixtures::WriteChunkData("wrb", 34, true, MakeChunk("ROOT", {}, {mdlc, mict}));
}

// Takes a sheet from text to a registered table: the text is parsed, built into its binary form,
// matched with the resident schema of the same name and handed to the datasheet manager. The
// manager must exist by then, so SetUp creates it first. A failed ASSERT leaves only this
// function, with the sheet's name in the message; the caller goes on with its next line.
void addSheet(const std::string& sheetName, const std::string& text) {
    pack::KvqSheet sheet;
    std::string error;
    ASSERT_TRUE(pack::parseKvqText(text, &sheet, &error)) << sheetName << ": " << error;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(pack::buildKvq(sheet, false, &bytes, &error)) << sheetName << ": " << error;
    const ds::ResidentSchema* schema = ds::findResidentSchema(sheetName.c_str());
    ASSERT_NE(schema, nullptr) << sheetName;
    // The bytes get a block of their own because the vector they were built in dies when this
    // function returns, while the tests look rows up in the sheet long after that.
    auto* package = new std::uint8_t[bytes.size()];
    std::memcpy(package, bytes.data(), bytes.size());
    // The manager answers 0 when it takes the sheet. The sheet's name, used above to find the
    // schema, is here turned into the fixed-size name under which the table is registered.
    ASSERT_EQ(0, ds::DatasheetManager::instance()->addSheet(FixedName::fromText(sheetName.c_str()), FixedName{},
                                                            package, std::uint32_t(bytes.size()), schema->schema(),
                                                            false));
}

// The least a world needs as its physics system: the one override answers an option word of 0, so
// no option bit is on in any of these tests.
struct TestPhysics final : ISO::IPhysicsSystem {
    std::uint32_t GetOptionWord() const override { return 0; }
};

// A world whose three services are filled in by its constructor. What matters most is the
// container: it is the game's SceneKivaActorContainer, so the actors made in this world are
// SceneKivaActor objects, and the dynamic_casts further down rely on that. GetPhysicsHost answers
// null until a test points host at a physics host of its own.
class TestWorld final : public SO::BaseWorld {
public:
    TestWorld() {
        resourceSceneGraph = new SO::ResourceSceneGraph();
        physicsSystem = new TestPhysics();
        // The container is given the world it belongs to, and it also becomes what
        // SceneKivaActorContainer::instance() answers, through which several tests create and find
        // actors without going through a part.
        actorContainer = new SceneKivaActorContainer(this);
    }
    ::Varn::Kiva::Engine::Kinet::Controller::PhysicsHost* GetPhysicsHost() override { return host; }
    ::Varn::Kiva::Engine::Kinet::Controller::PhysicsHost* host = nullptr;
};

// The resource root that the model lookup answers with. It is a bare pointer and keeps nothing
// alive: root_ or otherRoot_ holds the reference, and TearDown sets this to null before it lets
// them go. useOtherSkeleton turns it to the second root, which changes the models built from then
// on.
Res::ResourceNode* gModel = nullptr;
// Ignores the name, so every spec ends up with the same model whatever its row says. It is a free
// function reading a global because the services table stores plain function pointers, which
// cannot carry a fixture along.
Res::ResourceNode* findModel(const FixedName&) {
    return gModel;
}
// Says yes for any spec name, so that a part's set-up goes straight on to the build for each spec
// the tests ask for.
bool specLoaded(const FixedName&) {
    return true;
}

// Stands up what a character part needs to become a real engine actor: a render device, renderer
// memory, a running task scheduler, a physics world, an actor world, a resource root with one
// model and one skeleton, and the sheets with the specs. player_ is part 0 of a controller without
// an owner. A derived fixture changes the skeleton by assigning jointNames_ in its constructor,
// since SetUp reads the names when it writes the skeleton.
class SkinnedCreateTest : public ::testing::Test {
protected:
    // The order follows who uses whom: the device comes before the renderer's memory, the resource
    // heap before the first handle, the scheduler before the draw manager and the world, and the
    // model and skeleton before the lookup that offers them. TearDown takes the pieces down from
    // the other end, the actor first and the device last.
    void SetUp() override {
        plat::gpu::testing::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        saved_ = Eng::engineLogCallback;
        Eng::engineLogCallback = &quiet;
        DwR::CreateFixedMemoryContext();
        Alt::SetResourceSeparateHeap(heap_.Get());
        // The thread count is set before the scheduler starts and is reset in TearDown only after
        // the scheduler has shut down, so one number holds for the scheduler's whole life.
        Common::SetTaskThreadCountForTesting(3);
        ASSERT_TRUE(scheduler_.Initialize(550, Mem::GetGlobalSpace(), Mem::GetGlobalSpace()));
        Common::SetTaskScheduler(&scheduler_);
        drawManager_ = new (Mem::MakeTag("Test")) DwR::DrawManager();
        drawManager_->AddDrawLayer("MODEL", 0);
        ASSERT_TRUE(physics_.Initialize());
        // The scene code reaches the physics world through this static pointer, which does not own
        // it. TearDown clears the pointer before it finalizes the world, so no scene call can meet
        // a finalized one.
        Scene::setPhysicsWorld(&physics_);
        world_ = new TestWorld();
        root_ = SG::ReferencePtr<Res::ResourceNode>(new (Mem::MakeTag("Test")) Res::ResourceRoot(Res::NameKey("c012")));
        const Bytes bytes = Model();
        // Sixteen bytes more than the model needs, because the start is moved up to a multiple of
        // 16 and that skips at most 15. The unmoved pointer stays in store_, which is the one
        // delete[] has to be given.
        store_.reset(new std::uint8_t[bytes.size() + 16]());
        // Adding 15 and clearing the low four bits rounds the address up to a multiple of 16. An
        // address ending in 8 becomes one ending in 0x17 and then 0x10, so 8 bytes are skipped; an
        // address already aligned stays where it is.
        auto* aligned = reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(store_.get()) + 15) &
                                                        ~std::uintptr_t(15));
        std::memcpy(aligned, bytes.data(), bytes.size());
        // The handle refers to the aligned bytes inside store_ and the model is created on the
        // handle, so three lifetimes are nested: the bytes outlast the handle and the handle
        // outlasts the model. TearDown keeps to this by dropping the root and the model before it
        // resets the handle.
        handle_.reset(new (Mem::MakeTag("Test")) Alt::Handle(aligned, std::uint32_t(bytes.size())));
        const std::uint32_t type = DwR::kTypeModel;
        model_ = SG::ReferencePtr<DwR::ModelResourceNode>(
            DwR::ModelResourceNode::CreateOnHandle(&type, "c012.wrb", handle_.get(), nullptr));
        ASSERT_TRUE(model_.Get());
        root_->AddChild(SG::ReferencePtr<SG::DagNode>(model_.Get()));
        // Chain gives a row of joints with each the child of the one before, and the names are
        // then written over it by position. A name's place in jointNames_ is therefore its joint
        // index: with the default list "trans" is 0, "body_center" 1 and "head" 2, numbers that
        // many checks below use directly.
        skltest::Skeleton s = skltest::Chain(int(jointNames_.size()));
        for (std::size_t i = 0; i < jointNames_.size(); ++i) s.nodes[i].name = jointNames_[i];
        const std::vector<unsigned char> bin = skltest::Write(s);
        Res::SkeletonResourceNode* node =
            Res::SkeletonResourceNode::CreateCopy(bin.data(), std::uint32_t(bin.size()), "c012.skl");
        ASSERT_NE(nullptr, node);
        // The skeleton hangs beside the model under the same root, and this is the only reference
        // the fixture makes to it, so it goes when the root goes.
        root_->AddChild(SG::ReferencePtr<SG::DagNode>(node));
        gModel = root_.Get();
        // The whole services table is kept aside and a copy of it is changed in two places, so all
        // the other services stay as they were. Derived fixtures and tests change the table
        // further; TearDown undoes it all by writing back this first copy.
        saved_services_ = actionPlayerServices();
        ActionPlayerServices services = saved_services_;
        services.findModelResource = &findModel;
        services.isSpecLoaded = &specLoaded;
        setActionPlayerServices(services);
        ds::DatasheetManager::createInstance();
        // Three family rows are added to the demo sheet's text. fam_c013 sets no field at all, so
        // it has no foot-sound type; fam_c014 carries the single bit 0x40000000, which the physics
        // state's set-up picks up; fam_c015 has the foot-sound type 2 with a following word of all
        // ones, to show that the type is read without its neighbour's bits.
        addSheet("r_charafamily", readDemoSheetText("r_charafamily") +
                                      "keyed fam_c013\nkeyed fam_c014 iWord17=0x40000000\n"
                                      "keyed fam_c015 u6FootSeRacialType=2 iWord3=-1\n");
        // All added specs name the model c012 and differ in the rest. c012 has a proxy of shape
        // type 3, radius 0.5 and height 2, with 0.25 and 0.125 for its two body capsules, and
        // names no family. t9 has the same proxy sizes under shape type 9, which makes no proxy.
        // c013, c014 and c015 each point at the family row of their own number.
        addSheet("r_charaspec", readDemoSheetText("r_charaspec") +
                                    "keyed c012 s12ModelResourceName=c012 s10sSound1=se_c012 s10sFootAttr=fa_c012"
                                    " i5ProxyShapeType=3 f14ProxyShapeSizeX=0.5"
                                    " f14ProxyShapeSizeY=2 f14ProxyShapeSize_Battle=0.25 f14ProxyShapeSize_Add=0.125\n"
                                    "keyed c014 s12ModelResourceName=c012 s12FamilyResName=fam_c014\n"
                                    "keyed c013 s12ModelResourceName=c012 s12FamilyResName=fam_c013"
                                    " s10sFootAttr=fa_c012\n"
                                    "keyed c015 s12ModelResourceName=c012 s12FamilyResName=fam_c015"
                                    " s10sFootAttr=fa_c012\n"
                                    "keyed t9 s12ModelResourceName=c012 i5ProxyShapeType=9 f14ProxyShapeSizeX=0.5"
                                    " f14ProxyShapeSizeY=2\n");
        // Part 0 is the main part and is there without being created. A weapon made for slot 0
        // comes out as part 1, which is how the tests fetch it.
        player_ = controller_.getPart(0);
    }
    // Lets the engine actor go first, since it lives in the world deleted right after it. Many
    // tests have already released the actor, so this call also has to cope with a part that holds
    // none. The sheets, the services and the resources follow, then physics, the draw manager and
    // the scheduler, and last the memory and the device.
    void TearDown() override {
        player_->releaseActor();
        delete world_;
        ds::DatasheetManager::destroyInstance();
        setActionPlayerServices(saved_services_);
        // Cleared ahead of the references below, so the lookup never holds a root that has been
        // let go.
        gModel = nullptr;
        root_ = {};
        model_ = {};
        handle_.reset();
        // These stay empty unless the test called useOtherSkeleton, and resetting empty pointers
        // does nothing. The order is the same as for the first model: root, model, then the handle
        // under it.
        otherRoot_ = {};
        otherModel_ = {};
        otherHandle_.reset();
        Scene::setPhysicsWorld(nullptr);
        physics_.Finalize();
        delete drawManager_;
        // The factories go once the nodes held by the fixture are gone, and before the scheduler
        // and the resource heap are taken away.
        Res::DestroyResourceFactorySet();
        Common::SetTaskScheduler(nullptr);
        scheduler_.Shutdown();
        Common::ResetTaskThreadCountForTesting();
        Alt::SetResourceSeparateHeap(nullptr);
        DwR::DestroyFixedMemoryContext();
        Eng::engineLogCallback = saved_;
        RI::Finalize();
        plat::gpu::testing::reset();
    }

    // A second model resource (the same mesh) over a chain of other joint names; the models
    // built after this call use it.
    void useOtherSkeleton(const std::vector<const char*>& names) {
        // Builds a complete second set beside the first, with its own bytes, handle, model and
        // root under the same resource names. root_ and model_ are not touched, so an actor built
        // earlier keeps its skeleton. A test that wants two different skeletons must therefore
        // build the first actor, call this, and then build the second.
        otherRoot_ = SG::ReferencePtr<Res::ResourceNode>(new (Mem::MakeTag("Test")) Res::ResourceRoot(Res::NameKey("c012")));
        const Bytes bytes = Model();
        otherStore_.reset(new std::uint8_t[bytes.size() + 16]());
        auto* aligned = reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(otherStore_.get()) + 15) &
                                                        ~std::uintptr_t(15));
        std::memcpy(aligned, bytes.data(), bytes.size());
        otherHandle_.reset(new (Mem::MakeTag("Test")) Alt::Handle(aligned, std::uint32_t(bytes.size())));
        const std::uint32_t type = DwR::kTypeModel;
        otherModel_ = SG::ReferencePtr<DwR::ModelResourceNode>(
            DwR::ModelResourceNode::CreateOnHandle(&type, "c012.wrb", otherHandle_.get(), nullptr));
        ASSERT_TRUE(otherModel_.Get());
        otherRoot_->AddChild(SG::ReferencePtr<SG::DagNode>(otherModel_.Get()));
        skltest::Skeleton s = skltest::Chain(int(names.size()));
        for (std::size_t i = 0; i < names.size(); ++i) s.nodes[i].name = names[i];
        const std::vector<unsigned char> bin = skltest::Write(s);
        Res::SkeletonResourceNode* node =
            Res::SkeletonResourceNode::CreateCopy(bin.data(), std::uint32_t(bin.size()), "c012.skl");
        ASSERT_NE(nullptr, node);
        otherRoot_->AddChild(SG::ReferencePtr<SG::DagNode>(node));
        // The switch comes last. If an ASSERT above fails, the function returns with gModel still
        // on the first root, never on a half-built second one.
        gModel = otherRoot_.Get();
    }

    // The skeleton's joints, a chain each the child of the one before.
    std::vector<const char*> jointNames_{"trans", "body_center", "head"};
    Eng::EngineLogFunction saved_ = nullptr;
    // Declared before the handles and models, so that the language's reverse order of destruction
    // takes the heap away after them.
    memtest::SeparateHeap heap_{256 * 1024, 0, 64, 64};
    Common::TaskScheduler scheduler_;
    DwR::DrawManager* drawManager_ = nullptr;
    RD::World physics_;
    TestWorld* world_ = nullptr;
    std::unique_ptr<std::uint8_t[]> store_;
    std::unique_ptr<Alt::Handle> handle_;
    SG::ReferencePtr<DwR::ModelResourceNode> model_;
    SG::ReferencePtr<Res::ResourceNode> root_;
    std::unique_ptr<std::uint8_t[]> otherStore_;
    std::unique_ptr<Alt::Handle> otherHandle_;
    SG::ReferencePtr<DwR::ModelResourceNode> otherModel_;
    SG::ReferencePtr<Res::ResourceNode> otherRoot_;
    // The services as they stood before SetUp changed them, written back whole by TearDown.
    ActionPlayerServices saved_services_;
    // Has no owner here, so its parts act without a scene actor behind them. The fixtures that
    // need an owner either set one or use the controller of an actor they create in a scene.
    SceneActorActionController controller_;
    SceneActorActionPlayer* player_ = nullptr;
};

// Follows one spec through the build and release, then sets it against a spec without a proxy and
// against a weapon part. The capsule numbers come from the row of c012, whose height is 2.
TEST_F(SkinnedCreateTest, TheMainPartOfASkinnedModelGetsItsProxyAndBodies) {
    ASSERT_TRUE(player_->setUpCharacterActor(FixedName::fromText("c012"), "act1.c012"));
    SO::Actor* actor = player_->getEngineActor();
    ASSERT_NE(actor, nullptr);
    ASSERT_GT(actor->GetJointCount(), 0);
    // Bit 28 records that the model has a skeleton, which goes with the joint count just checked.
    // The ground tests, which bind a finished engine actor to another part, have to set the bit
    // themselves.
    EXPECT_NE(0u, player_->behaviourFlags() & (1u << 28));
    ASSERT_NE(nullptr, player_->characterProxy());
    // The part and the engine actor must hold the same controller object, or the part would steer
    // one body while the engine moved another.
    EXPECT_EQ(actor->GetCharacterController(), player_->proxyController());
    EXPECT_NEAR(0.5f, player_->characterProxy()->GetRadius(), 1e-5f);
    RD::RigidBody* first = player_->bodyCapsule(0);
    RD::RigidBody* second = player_->bodyCapsule(1);
    ASSERT_TRUE(first && second);
    // Extents hold the radius in x and the straight length between the caps in y. For the first
    // capsule the radius is 0.25, and 2 less two caps of 0.25 leaves 1.5.
    EXPECT_NEAR(0.25f, first->GetFirstShape()->GetExtents().x, 1e-5f);
    EXPECT_NEAR(1.5f, first->GetFirstShape()->GetExtents().y, 1e-5f);
    // The second capsule has the radius 0.125. Its straight length of 1.25 is the first one's 1.5
    // less twice 0.125.
    EXPECT_NEAR(0.125f, second->GetFirstShape()->GetExtents().x, 1e-5f);
    EXPECT_NEAR(1.25f, second->GetFirstShape()->GetExtents().y, 1e-5f);
    // The proxy's body carries a pointer to the part's own user data, so the address must be
    // equal; a copy with the same contents would not do.
    EXPECT_EQ(&player_->userData(), player_->getProxyBodyUserData());
    player_->releaseActor();
    // After the release the part has no capsules and the world's container is empty, which the
    // next set-up on the same part needs in order to start afresh.
    EXPECT_EQ(nullptr, player_->bodyCapsule(0));
    EXPECT_EQ(0, world_->GetActorContainer()->GetActorCount());

    // Shape type 9: no proxy and no bodies, the engine actor all the same.
    ASSERT_TRUE(player_->setUpCharacterActor(FixedName::fromText("t9"), "act1.t9"));
    EXPECT_NE(nullptr, player_->getEngineActor());
    EXPECT_EQ(nullptr, player_->characterProxy());
    EXPECT_EQ(nullptr, player_->bodyCapsule(0));
    player_->releaseActor();

    // A weapon part never gets either.
    controller_.createWeaponActor(0, FixedName::fromText("c012"), "act1.w0.c012", nullptr, 0);
    // The weapon was made from c012, the very spec that gave the main part a proxy and two
    // capsules. That it has none is therefore due to its being a weapon part and not to its row.
    SceneActorActionPlayer* weapon = controller_.getPart(1);
    ASSERT_NE(weapon, nullptr);
    ASSERT_NE(nullptr, weapon->getEngineActor());
    EXPECT_GT(weapon->getEngineActor()->GetJointCount(), 0);
    EXPECT_EQ(nullptr, weapon->characterProxy());
    EXPECT_EQ(nullptr, weapon->bodyCapsule(0));
    weapon->releaseActor();
}

// The bounding half extents come from the proxy's capsule shape (radius 0.5 and, for the
// spec's height 2.0, a shape height of 1.0 between the caps), the
// defaults without one; the physics state is set up with the engine actor's physics and let go
// with it, and folds the ground mask in the engine actor's first physics phase.
TEST_F(SkinnedCreateTest, TheBuildSizesThePartAndSetsUpItsPhysicsState) {
    // Nothing of the physics state exists before the build. The same object is looked at again
    // after the release, so the test sees it go from unset to set up and back.
    EXPECT_FALSE(player_->physicsState.isSetUp());
    ASSERT_TRUE(player_->setUpCharacterActor(FixedName::fromText("c012"), "act1.c012"));
    ASSERT_NE(nullptr, player_->characterProxy());
    // The sizes are checked on the shape itself before the extents worked out from it, so a
    // failure shows whether the proxy or the derivation is off.
    const RD::Shape* shape = player_->characterProxy()->GetBody()->GetFirstShape();
    ASSERT_EQ(RD::kCapsule, shape->GetType());
    ASSERT_NEAR(0.5f, shape->GetExtents().x, 1e-6f);
    ASSERT_NEAR(1.0f, shape->GetExtents().y, 1e-6f);
    // With a straight length of 1.0 and a radius of 0.5 the half height is 0.5 + 0.5 + 0.1 = 1.1.
    // The capsule is round about its axis, so x and z come out equal, and w is 1.
    const Eng::Math::Vector e = player_->getBoundingExtents();
    EXPECT_NEAR(0.75f, e.x, 1e-6f);
    EXPECT_NEAR(1.1f, e.y, 1e-6f) << "half the height, the radius and 0.1";
    EXPECT_NEAR(0.75f, e.z, 1e-6f);
    EXPECT_EQ(1.0f, e.w);
    // Filled with nines beforehand, so a controller call that wrote nothing would leave 9 where
    // the part's own 1.1 is expected.
    Eng::Math::Vector out(9.0f, 9.0f, 9.0f, 9.0f);
    controller_.getMainPartBoundingExtents(&out);
    EXPECT_EQ(e.y, out.y);

    ActorPhysicsState& state = player_->physicsState;
    EXPECT_TRUE(state.isSetUp());
    EXPECT_TRUE(state.isMainPart());
    EXPECT_TRUE(state.isActive()) << "the model's physics controller";
    EXPECT_EQ(0u, state.setUpFlags()) << "no family flag, no object flag 28";
    // Setting the mask only stores it. It shows in featureMask after the first physics phase has
    // run, which is why the phase is called by hand before each of the two checks.
    state.setGroundMask(0x2026);
    std::int32_t ticks = 10000;
    auto* kiva = dynamic_cast<SceneKivaActor*>(player_->getEngineActor());
    ASSERT_NE(nullptr, kiva);
    kiva->OnUpdatePhysicsFirst(&ticks);
    EXPECT_EQ(0x2026u, state.featureMask());
    // The disabled bit works the same way: it takes effect in the next phase, where the folded
    // mask becomes 0 although the ground mask itself is still 0x2026.
    state.setFlagBits(1, ActorPhysicsState::kDisabledBit, true);
    kiva->OnUpdatePhysicsFirst(&ticks);
    EXPECT_EQ(0u, state.featureMask()) << "a disabled state offers nothing";
    state.setFlagBits(1, ActorPhysicsState::kDisabledBit, false);
    player_->releaseActor();
    EXPECT_FALSE(state.isSetUp());
    EXPECT_FALSE(state.isActive());

    // No proxy: the default extents; a weapon part's physics state is not the main part's.
    ASSERT_TRUE(player_->setUpCharacterActor(FixedName::fromText("t9"), "act1.t9"));
    // t9 has no proxy to measure, so the half extents are the defaults, 0.5 sideways and 1.08 in
    // height. The sizes in its row play no part.
    EXPECT_NEAR(1.08f, player_->getBoundingExtents().y, 1e-6f);
    EXPECT_NEAR(0.5f, player_->getBoundingExtents().x, 1e-6f);
    player_->releaseActor();
    controller_.createWeaponActor(0, FixedName::fromText("c012"), "act1.w0.c012", nullptr, 0);
    SceneActorActionPlayer* weapon = controller_.getPart(1);
    ASSERT_NE(weapon, nullptr);
    // A weapon does get a physics state set up along with its engine actor. What it lacks is the
    // mark of the main part and a proxy, so its extents are the defaults too.
    EXPECT_TRUE(weapon->physicsState.isSetUp());
    EXPECT_FALSE(weapon->physicsState.isMainPart());
    EXPECT_NEAR(1.08f, weapon->getBoundingExtents().y, 1e-6f) << "no proxy of its own";
    weapon->releaseActor();
}

// Switch 5 is the proxy's floor plane at the proxy value; asked for before the proxy exists it
// reaches the proxy when the build makes one.
TEST_F(SkinnedCreateTest, SwitchFiveIsTheProxysFloorPlane) {
    // There is no proxy yet, so the request can only be kept on the part, as behaviour bit 5 and
    // the value 2.5. The build then has to hand both to the proxy it makes, which is what the
    // checks after the set-up look at.
    player_->setProxySwitch5(true, 2.5f);
    EXPECT_NE(0u, player_->behaviourFlags() & (1u << 5));
    ASSERT_TRUE(player_->setUpCharacterActor(FixedName::fromText("c012"), "act1.c012"));
    SceneActorCharacterProxy* proxy = player_->characterProxy();
    ASSERT_NE(nullptr, proxy);
    EXPECT_TRUE(proxy->HasFlag(SceneActorCharacterProxy::kFloorPlane));
    EXPECT_EQ(2.5f, proxy->GetGroundPlaneHeight());
    // The second change goes through the controller with the proxy in place. It must reach the
    // proxy at once and also the part's own copy, or a later rebuild would bring back the old
    // plane. The value is handed on even though the switch is being turned off.
    controller_.setMainProxySwitch5(false, 0.75f);
    EXPECT_FALSE(proxy->HasFlag(SceneActorCharacterProxy::kFloorPlane));
    EXPECT_EQ(0.75f, proxy->GetGroundPlaneHeight());
    EXPECT_EQ(0.75f, player_->proxyValue());
    EXPECT_EQ(0u, player_->behaviourFlags() & (1u << 5));
}

// A constraint to a joint the other model has attaches the engine actors (with the point
// offset), renewing it keeps the attachment, releasing lets it go; a joint the other model
// lacks is reported and leaves the part unconstrained.
TEST_F(SkinnedCreateTest, ConstraintsAttachTheEngineActorsToTheOthersJoint) {
    ASSERT_TRUE(player_->setUpCharacterActor(FixedName::fromText("c012"), "act1.c012"));
    controller_.createWeaponActor(0, FixedName::fromText("c012"), "act1.w0.c012", nullptr, 0);
    SceneActorActionPlayer* weapon = controller_.getPart(1);
    ASSERT_TRUE(weapon && weapon->getEngineActor());
    // The two names stand for the two ends of the attachment: own is the weapon's engine actor,
    // which is attached, and other is the character's, whose joint it hangs on.
    SO::Actor* own = weapon->getEngineActor();
    SO::Actor* other = player_->getEngineActor();
    const std::int32_t joint = other->FindJoint("body_center");
    ASSERT_GE(joint, 0);

    // The offset is set before there is a constraint and is used when one is made. It is given
    // with w = 0 and read back from the attachment with w = 1, since it is a point there.
    weapon->setConstraintOffset(Eng::Math::Vector(0.0f, 20.0f, 0.0f, 0.0f));
    weapon->constrainTo(player_, "body_center", false);
    EXPECT_EQ(other, own->GetAttachParent());
    EXPECT_EQ(joint, own->GetAttachJointIndex());
    Eng::Math::Vector at;
    own->GetAttachPosition(at);
    EXPECT_EQ(20.0f, at.y);
    EXPECT_EQ(1.0f, at.w);
    EXPECT_EQ(player_, weapon->constraintTarget());
    EXPECT_NE(0u, weapon->behaviourFlags() & (1u << 16));
    weapon->constrainTo(player_, "body_center", false);  // renewed, as every frame on a carrier
    // An offset changed while the constraint stands goes straight to the existing attachment: y
    // falls from 20 to 0 without a new constrainTo.
    weapon->setConstraintOffset(Eng::Math::Vector(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(other, own->GetAttachParent());
    own->GetAttachPosition(at);
    EXPECT_EQ(0.0f, at.y);

    // Releasing clears both records of the constraint, the engine actor's parent and the part's
    // behaviour bit 16.
    weapon->releaseConstraint();
    EXPECT_EQ(nullptr, own->GetAttachParent());
    EXPECT_EQ(0u, weapon->behaviourFlags() & (1u << 16));

    // A failed constraint must leave nothing half done: no parent, no target and no bit 16. The
    // earlier constraint was released just before, so all three were clear when this call began.
    weapon->constrainTo(player_, "no_such_joint", false);
    EXPECT_EQ(nullptr, own->GetAttachParent());
    EXPECT_EQ(nullptr, weapon->constraintTarget());
    EXPECT_EQ(0u, weapon->behaviourFlags() & (1u << 16));
    weapon->releaseActor();
}

// A constraint on "trans" makes the part follow the other's pose: its root joint is reset, a
// joint both models have copies the other's translation, rotation, scale and flag byte on the
// model's second update notice, and a joint the other lacks is left alone. Releasing the
// constraint ends the copy.
TEST_F(SkinnedCreateTest, ATransConstraintCopiesTheOthersPoseThroughTheJointRemap) {
    // The order of these first steps decides which skeleton each part gets. The character is built
    // on the first model, then the lookup is switched, and the weapon is built on a chain of
    // "trans", "tail" and "head". The two share "trans" and "head", and only the weapon has
    // "tail".
    ASSERT_TRUE(player_->setUpCharacterActor(FixedName::fromText("c012"), "act1.c012"));
    useOtherSkeleton({"trans", "tail", "head"});
    controller_.createWeaponActor(0, FixedName::fromText("c012"), "act1.w0.c012", nullptr, 0);
    SceneActorActionPlayer* weapon = controller_.getPart(1);
    ASSERT_TRUE(weapon && weapon->getEngineActor());
    SO::ModelObject* model = weapon->getEngineActor()->GetModelObject();
    ASSERT_NE(nullptr, model);
    // The part listens to its own model's updates, and the pose copy runs inside one of those
    // notices. Without the listener in place the remap table below would have no effect.
    EXPECT_EQ(&weapon->modelUpdateListener(), model->GetUpdateListener());
    SG::Skeleton* own = model->GetSkeleton();
    SG::Skeleton* from = player_->getEngineActor()->GetModelObject()->GetSkeleton();
    ASSERT_TRUE(own && from);
    ASSERT_EQ(3, own->GetJointCount());

    // The last argument asks for the constraint on "trans" and makes the name irrelevant:
    // "ignored" is a joint of neither model, and the constraint still holds.
    weapon->constrainTo(player_, "ignored", true);
    EXPECT_EQ(FixedName::fromText("trans"), weapon->constraintElement());
    EXPECT_EQ(player_->getEngineActor(), weapon->getEngineActor()->GetAttachParent());
    ASSERT_NE(nullptr, weapon->jointRemap());
    ASSERT_EQ(3, weapon->jointRemapCount());
    // The table has one entry for each joint of the weapon. Joint 0, "trans", is marked for reset,
    // joint 1, "tail", is left alone because the character has none, and joint 2, "head", holds
    // the index of the character's "head".
    const std::uint16_t expected[3] = {SceneActorActionPlayer::kRemapReset, SceneActorActionPlayer::kRemapLeave,
                                       static_cast<std::uint16_t>(from->FindJointIndex("head"))};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(expected[i], weapon->jointRemap()[i]) << own->GetJoint(i)->GetName();
    EXPECT_EQ(player_, weapon->modelUpdateListener().source());

    // Every joint of the weapon is first given this pose, so the three outcomes can be told apart
    // afterwards: the reset joint shows neutral values, the untouched one still shows these, and
    // the copied one shows the translation and rotation written to the source's head.
    const Eng::Math::Vector moved(5.0f, 6.0f, 7.0f, 1.0f);
    const Eng::Math::Vector turned(0.1f, 0.2f, 0.3f, 1.0f);
    const Eng::Math::Vector grown(2.0f, 2.0f, 2.0f, 1.0f);
    SG::JointPose* sourceHead = from->GetPose(from->FindJointIndex("head"));
    sourceHead->translation = Eng::Math::Vector(1.0f, 2.0f, 3.0f, 1.0f);
    sourceHead->rotation = Eng::Math::Vector(0.5f, 0.25f, 0.125f, 1.0f);
    sourceHead->scale = grown;
    // Only the low byte is replaced and the higher flag bits keep what they held. The comparison
    // after the copy masks the same byte.
    sourceHead->flags = (sourceHead->flags & ~0xFFu) | 0x09u;
    // The flag is set on the source skeleton and cleared on the weapon's, so finding it on the
    // weapon after the notice means the copy brought it over.
    from->SetFlags(from->GetFlags() | SG::Skeleton::kOperatorsEnabled);
    own->SetFlags(own->GetFlags() & ~SG::Skeleton::kOperatorsEnabled);
    for (int i = 0; i < 3; ++i) {
        own->GetPose(i)->translation = moved;
        own->GetPose(i)->rotation = turned;
        own->GetPose(i)->scale = grown;
    }
    std::int32_t frame = 1;
    // The notice is called directly in place of an engine update. constrainTo has only prepared
    // the table and the source; the weapon's poses change here.
    model->GetUpdateListener()->OnUpdateIKWait(&frame);

    // The reset gives a neutral pose, with no translation, the rotation (0, 0, 0, 1) and a scale
    // of 1. The weapon's root thus adds nothing of its own to the place the attachment gives it.
    const SG::JointPose* root = own->GetPose(0);
    EXPECT_EQ(0.0f, root->translation.x);
    EXPECT_EQ(0.0f, root->translation.z);
    EXPECT_EQ(0.0f, root->rotation.x);
    EXPECT_EQ(1.0f, root->rotation.w);
    EXPECT_EQ(1.0f, root->scale.y);
    const SG::JointPose* tail = own->GetPose(1);
    EXPECT_EQ(moved.y, tail->translation.y);
    EXPECT_EQ(turned.z, tail->rotation.z);
    const SG::JointPose* head = own->GetPose(2);
    EXPECT_EQ(2.0f, head->translation.y);
    EXPECT_EQ(0.25f, head->rotation.y);
    EXPECT_EQ(2.0f, head->scale.z);
    EXPECT_EQ(0x09u, head->flags & 0xFFu);
    EXPECT_NE(0u, own->GetFlags() & SG::Skeleton::kOperatorsEnabled);

    // Renewed every frame on a seat: the table stays.
    const std::uint16_t* table = weapon->jointRemap();
    // Pointer equality shows that a renewal neither frees nor rebuilds the table. A null name is
    // accepted here because the last argument already decides on "trans".
    weapon->constrainTo(player_, nullptr, true);
    EXPECT_EQ(table, weapon->jointRemap());

    // Once released, the listener has no source. The character's head is then moved to 9 and the
    // notice sent again, and the weapon's head must stay at the 2 it was given by the earlier
    // copy.
    weapon->releaseConstraint();
    EXPECT_EQ(nullptr, weapon->jointRemap());
    EXPECT_EQ(nullptr, weapon->modelUpdateListener().source());
    sourceHead->translation = Eng::Math::Vector(9.0f, 9.0f, 9.0f, 1.0f);
    model->GetUpdateListener()->OnUpdateIKWait(&frame);
    EXPECT_EQ(2.0f, own->GetPose(2)->translation.y);

    // A constraint without "trans" copies nothing.
    weapon->constrainTo(player_, "head", false);
    // A constraint on any other joint only attaches the engine actors. No table is made, so the
    // weapon keeps its own pose.
    EXPECT_EQ(nullptr, weapon->jointRemap());

    // Letting the engine actor go takes the listener off its model and frees the table.
    weapon->releaseConstraint();
    weapon->constrainTo(player_, nullptr, true);
    ASSERT_NE(nullptr, weapon->jointRemap());
    // The engine actor's pointer is kept because unbinding makes the part forget it. Unbinding
    // does not delete the actor, so its model can still be asked for its listener, and the test
    // has to delete the actor itself at the end.
    SO::Actor* engine = weapon->getEngineActor();
    ASSERT_NE(nullptr, weapon->overlapController());
    weapon->bindEngineActor(nullptr);
    EXPECT_EQ(nullptr, model->GetUpdateListener());
    EXPECT_EQ(nullptr, weapon->jointRemap());
    // Its overlap controller worked on the actor's physics instance, which the delete frees.
    EXPECT_EQ(nullptr, weapon->overlapController());
    // From here on the model pointer above is dead as well, which is why its listener was checked
    // before this call.
    deleteEngineActor(engine);
}

// The family's physics flag reaches the physics state's set-up.
TEST_F(SkinnedCreateTest, TheFamilysPhysicsFlagReachesThePhysicsState) {
    ASSERT_TRUE(player_->setUpCharacterActor(FixedName::fromText("c014"), "act1.c014"));
    // The comparison is for equality and not for a single bit, so it also shows that the family
    // row's word sets no other set-up flag.
    EXPECT_EQ(ActorPhysicsState::kSetUpFamily, player_->physicsState.setUpFlags());
}

// The model controls reach the skeleton's rotation offsets: their controller pass clears the
// offset of "trans" (nothing at 0 ticks), and an offset written turns the joint when posed.
TEST_F(SkinnedCreateTest, TheModelControlsClearAndPoseTheSkeletonsRotationOffsets) {
    ASSERT_TRUE(player_->setUpCharacterActor(FixedName::fromText("c012"), "act1.c012"));
    SO::Actor* engine = player_->getEngineActor();
    ASSERT_NE(engine, nullptr);
    SG::Skeleton* skeleton = engine->GetModelObject()->GetMotionController()->GetSkeleton();
    ASSERT_NE(skeleton, nullptr);
    SceneActorModelControls& controls = player_->modelControls();
    ASSERT_TRUE(controls.isSetUp());
    const std::int32_t trans = skeleton->FindJointIndex("trans");
    const std::int32_t head = skeleton->FindJointIndex("head");
    ASSERT_GE(trans, 0);
    ASSERT_GE(head, 0);
    // References into the skeleton's poses, so each check below reads the value as it stands at
    // that moment and no second lookup is needed.
    Eng::Math::Vector& transOffset = skeleton->GetPose(trans)->rotationOffset;
    Eng::Math::Vector& headOffset = skeleton->GetPose(head)->rotationOffset;
    transOffset = Eng::Math::Vector(0.3f, 0.0f, 0.0f, 0.0f);
    headOffset = Eng::Math::Vector(0.0f, 0.0f, 1.5707964f, 0.0f);
    // With no time passed the pass does nothing, so the offset of 0.3 survives. The same call with
    // 10000 ticks then clears it, which rules out that the joint was simply never reached.
    controls.runControllers(0);
    EXPECT_EQ(transOffset.x, 0.3f);
    controls.runControllers(10000);
    EXPECT_EQ(transOffset.x, 0.0f);
    EXPECT_EQ(headOffset.z, 1.5707964f);  // not one of the five joints the pass clears
    // An offset does not turn the joint by being written. It enters the joint's rotation when the
    // matrices are worked out, so this call must stand between the write and the reading of the
    // record.
    skeleton->UpdateAllMatrices();
    // A quarter turn about z has the quaternion parts z and w both equal to the sine of 45
    // degrees, 0.7071. The absolute values are compared because a quaternion and its negative
    // stand for the same rotation.
    const Eng::Math::Quaternion q = skeleton->GetMatrixRecord(head)->modelRotation;
    EXPECT_NEAR(std::fabs(q.z), 0.70710677f, 1e-4f);  // a quarter turn about z
    EXPECT_NEAR(std::fabs(q.w), 0.70710677f, 1e-4f);
    player_->releaseActor();
}

// The engine actor is built by the fixture's part and lent to the main part of a scene object, so
// that the scene's functions find a real skeleton behind a handle. GetActorNodeMatrix answers 1
// and fills the matrix for an index inside the skeleton, and 0 without touching it for any other.
TEST_F(SkinnedCreateTest, SceneApiReadsNodeMatricesInsideTheSkeletonOnly) {
    ASSERT_TRUE(player_->setUpCharacterActor(FixedName::fromText("c012"), "act1.c012"));
    SO::Actor* engine = player_->getEngineActor();
    ASSERT_NE(engine, nullptr);
    ASSERT_EQ(engine->GetJointCount(), 3);
    ThreadUtil::initialize();
    Scene* scene = new Scene;
    const std::int32_t handle = scene->createObject(kSceneObjectActor);
    SceneActorActionPlayer* main = scene->findActor(handle)->actionController->getPart(0);
    main->bindEngineActor(engine);  // borrowed

    const std::int32_t head = api::GetActorNodeIndex(handle, "head");
    EXPECT_EQ(head, 2);
    Eng::Math::Matrix44 expected, out;
    engine->GetJointWorldMatrix(expected, head);
    // A mark that the call has to overwrite, so the comparison cannot pass on what the matrix held
    // before.
    out.row[3].x = 99.0f;
    EXPECT_EQ(api::GetActorNodeMatrix(handle, head, &out), 1);
    EXPECT_EQ(0, std::memcmp(&out, &expected, sizeof out));
    // The skeleton has the joints 0 to 2. The values tried are the two just outside that range, -1
    // and 3, and two far outside it, and in each case the mark of 99 must survive.
    for (std::int32_t node : {-1, 3, 10000, -5}) {
        Eng::Math::Matrix44 kept;
        kept.row[3].x = 99.0f;
        EXPECT_EQ(api::GetActorNodeMatrix(handle, node, &kept), 0) << node;
        EXPECT_EQ(kept.row[3].x, 99.0f) << node;
    }
    // The loan ends before the object is destroyed, because the actor still belongs to player_,
    // which releases it in TearDown.
    main->bindEngineActor(nullptr);
    scene->destroyObjectFinal(handle);
    delete scene;
}

// The scene's node look-ups by name and by index resolve on the actor's engine skeleton: a
// present name gives its joint, an absent or empty one the object's own matrix (index -1), and
// a stale handle identity with 0.
TEST_F(SkinnedCreateTest, SceneApiNodeLookUpsResolveTheNamedJointOfTheActorsSkeleton) {
    ASSERT_TRUE(player_->setUpCharacterActor(FixedName::fromText("c012"), "act1.c012"));
    SO::Actor* engine = player_->getEngineActor();
    ASSERT_NE(engine, nullptr);
    ThreadUtil::initialize();
    Scene* scene = new Scene;
    const std::int32_t handle = scene->createObject(kSceneObjectActor);
    SceneActor* actor = scene->findActor(handle);
    SceneActorActionPlayer* main = actor->actionController->getPart(0);
    main->bindEngineActor(engine);  // borrowed
    // The model stands away from the origin, so no joint's world matrix is identity.
    Eng::Math::Matrix44 placed;
    placed.setIdentity();
    placed.row[3] = Eng::Math::Vector(3.0f, 4.0f, 5.0f, 1.0f);
    // The skeleton is placed at (3, 4, 5) and the object at (7, 8, 9), so a joint's world matrix
    // and the object's own matrix differ. Without that the rows below could not show which of the
    // two a call answered with.
    engine->GetModelObject()->GetMotionController()->GetSkeleton()->SkeletonMatrix() = placed;
    api::SetObjectPosition(handle, Eng::Math::Vector(7.0f, 8.0f, 9.0f, 1.0f), 0);
    Eng::Math::Matrix44 own;
    ASSERT_EQ(api::GetObjectMatrix(handle, &own), 1);
    ASSERT_EQ(own.row[3].x, 7.0f);

    struct Row {
        const char* name;
        std::int32_t joint;  // -1: the object's own matrix
    };
    const Row rows[] = {{"trans", 0}, {"body_center", 1}, {"head", 2}, {"nose", -1}, {"", -1}, {"Head", -1}};
    // Each name goes through three functions: the index lookup, the matrix by name and the matrix
    // by that index. A name without a joint, which includes "Head" because case counts, gives -1,
    // and both matrix functions then answer 1 with the object's own matrix. The expected matrix
    // starts as that one and is replaced only when the row has a joint.
    for (const Row& row : rows) {
        EXPECT_EQ(api::GetActorNodeIndex(handle, row.name), row.joint) << row.name;
        Eng::Math::Matrix44 expected = own, out, byIndex;
        if (row.joint >= 0) engine->GetJointWorldMatrix(expected, row.joint);
        EXPECT_EQ(api::GetObjectNodeMatrixByName(handle, &out, FixedName::fromText(row.name)), 1) << row.name;
        EXPECT_EQ(0, std::memcmp(&out, &expected, sizeof out)) << row.name;
        EXPECT_EQ(api::GetObjectJointMatrix(handle, &byIndex, row.joint), 1) << row.name;
        EXPECT_EQ(0, std::memcmp(&byIndex, &expected, sizeof out)) << row.name;
    }
    Eng::Math::Matrix44 head;
    engine->GetJointWorldMatrix(head, 2);
    EXPECT_NE(0, std::memcmp(&head, &own, sizeof head));  // the rows above tell the two apart
    // The battle's clip sweeps start from this actor's "trans" joint, not from the origin.
    float scale = 0.0f;
    Eng::Math::Matrix44 pose, trans;
    engine->GetJointWorldMatrix(trans, 0);
    Eng::Math::Matrix44 unit;
    unit.setIdentity();
    ASSERT_NE(0, std::memcmp(&trans, &unit, sizeof trans));  // identity is the sweep's answer without the joint
    EXPECT_TRUE(battle::battleServices().sweepActorPose(handle, &scale, &pose));
    EXPECT_EQ(0, std::memcmp(&pose, &trans, sizeof pose));
    // The sweep reports the actor's scale beside the pose, and it must be exactly what the scene
    // function gives for the same handle.
    EXPECT_EQ(scale, api::GetActorScale(handle));
    // By index too, a joint outside the skeleton falls back to the object's matrix with the answer
    // 1. GetActorNodeMatrix, in the test before, answers 0 in the same case, so the two cannot be
    // exchanged.
    for (std::int32_t node : {3, 10000, -5}) {
        Eng::Math::Matrix44 out;
        EXPECT_EQ(api::GetObjectJointMatrix(handle, &out, node), 1) << node;
        EXPECT_EQ(0, std::memcmp(&out, &own, sizeof out)) << node;
    }

    // While the object places itself, the joint's model-space matrix goes under its matrix.
    Eng::Math::Matrix44 local, composed, out;
    // GetJointMatrix gives the joint relative to the model, without the skeleton's placement.
    // own.multiply(composed, local) writes the joint under the object's matrix into composed, and
    // that is what the lookup must answer while bit 21 is set.
    engine->GetJointMatrix(local, 2);
    own.multiply(composed, local);
    actor->objectFlagWord1 |= 1u << 21;
    EXPECT_EQ(api::GetObjectNodeMatrixByName(handle, &out, FixedName::fromText("head")), 1);
    EXPECT_EQ(0, std::memcmp(&out, &composed, sizeof out));
    // The bit is cleared again before the next form is tried, so that form is seen to compose the
    // joint with the object's matrix by itself.
    actor->objectFlagWord1 &= ~(1u << 21);

    // The second form scales the joint's model-space translation by the model scale.
    actor->actionController->modelScale = 2.0f;
    // The scale touches only the translation row. With a scale of 2 the joint's distance from the
    // model's origin doubles, while the three rotation rows stay as they were.
    Eng::Math::Matrix44 scaled = local;
    scaled.row[3] = Eng::Math::Vector(local.row[3].x * 2.0f, local.row[3].y * 2.0f, local.row[3].z * 2.0f, 1.0f);
    own.multiply(composed, scaled);
    EXPECT_EQ(api::GetObjectNodeMatrix(handle, &out, 2), 1);
    EXPECT_EQ(0, std::memcmp(&out, &composed, sizeof out));

    main->bindEngineActor(nullptr);
    scene->destroyObjectFinal(handle);
    // After the object is gone its handle is stale for every name, present or not. The index is
    // then 0 and not the -1 of an unknown name, so a caller cannot tell a stale handle from joint
    // 0 by the index alone. The matrix is overwritten with identity: the 99 turns to 0 and the
    // first diagonal entry is 1.
    for (const char* name : {"head", "", "nose"}) {
        Eng::Math::Matrix44 stale;
        stale.row[3].x = 99.0f;
        EXPECT_EQ(api::GetActorNodeIndex(handle, name), 0) << name;
        EXPECT_EQ(api::GetObjectNodeMatrixByName(handle, &stale, FixedName::fromText(name)), 0) << name;
        EXPECT_EQ(stale.row[3].x, 0.0f) << name;
        EXPECT_EQ(stale.row[0].x, 1.0f) << name;
    }
    delete scene;
}

// Node names longer than sixteen characters are looked up whole: a joint named by the first
// sixteen characters alone is another joint.
class SkinnedLongNameTest : public SkinnedCreateTest {
protected:
    // Set in the constructor because the base SetUp reads the names when it writes the skeleton.
    // The first "fit_groundslope_" has exactly sixteen characters and the next name has one more.
    SkinnedLongNameTest() { jointNames_ = {"trans", "fit_groundslope_", "fit_groundslope_2", "head"}; }
};

TEST_F(SkinnedLongNameTest, SceneApiNodeIndexReadsTheWholeName) {
    ASSERT_TRUE(player_->setUpCharacterActor(FixedName::fromText("c012"), "act1.c012"));
    SO::Actor* engine = player_->getEngineActor();
    ASSERT_NE(engine, nullptr);
    ThreadUtil::initialize();
    Scene* scene = new Scene;
    const std::int32_t handle = scene->createObject(kSceneObjectActor);
    SceneActorActionPlayer* main = scene->findActor(handle)->actionController->getPart(0);
    main->bindEngineActor(engine);  // borrowed
    // A lookup that cut names to sixteen characters would find joint 1 for all three long names.
    // Expected are 1, 2 and, for the name with one character too many, -1.
    const std::pair<const char*, std::int32_t> rows[] = {
        {"fit_groundslope_", 1}, {"fit_groundslope_2", 2}, {"fit_groundslope_23", -1}, {"head", 3}};
    for (const auto& [name, joint] : rows) EXPECT_EQ(api::GetActorNodeIndex(handle, name), joint) << name;
    main->bindEngineActor(nullptr);
    scene->destroyObjectFinal(handle);
    delete scene;
}

// A skeleton with legs, one ground-slope point (hung on "L_tibia") and the four physics and
// constraint joint pairs of a four-legged model, standing on a real
// floor of the physics world whose top is at y = 0, reached through the scene data sheet's
// map services as the game installs them.
// The ground materials of the fixture's spec: 1 grass, 2 stone, 3 water, each a foot-sound
// pack (columns 0-33) and a material name (columns 34-67).
std::string attributeEffects() {
    // Declares all 68 columns and then one row that fills six of them. A material's number picks
    // its pack from the column of that number and its name from the column 34 further on: for
    // material 1 these are columns 1 and 35, se_grass and grass. A column the row does not mention
    // has no value.
    std::string text = "sheet r_attreff\n";
    for (int i = 0; i < 68; ++i) text += "field sColumn" + std::to_string(i) + "\n";
    return text + "keyed fa_c012 sColumn1=se_grass sColumn2=se_stone sColumn3=se_water sColumn35=grass"
                  " sColumn36=stone sColumn37=Water\n";
}

// Adds a scene, a floor and a scene actor to the base fixture, which leaves two parts in play.
// player_ builds and owns the engine actor; main_ is the main part of the scene actor and borrows
// it through bindEngineActor. Tests bind only after they have set the actor's role and flags,
// since the binding is what makes the controls that depend on them.
class SkinnedGroundTest : public SkinnedCreateTest {
protected:
    SkinnedGroundTest() {
        // The chain makes each joint the child of the name before it, so the order is part of the
        // data: "fit_groundslope_2" stands right after "L_tibia" and is therefore hung on it.
        // Moving a name changes which joint the slope point reports.
        jointNames_ = {"trans",         "body_center", "head",          "R_femur",     "L_femur",
                       "R_tibia",       "L_tibia",     "fit_groundslope_2", "L_physics_glF", "L_const_glF",
                       "L_physics_glR", "L_const_glR", "R_physics_glF", "R_const_glF", "R_physics_glR",
                       "R_const_glR"};
    }
    void SetUp() override {
        SkinnedCreateTest::SetUp();
        // The engine actor is finished before the scene exists, so it is made without an owner.
        // Nothing of the scene actor's role can have gone into it yet.
        ASSERT_TRUE(player_->setUpCharacterActor(FixedName::fromText("c012"), "act1.c012"));
        floor_ = physics_.CreateRigidBody();
        // The box has a half height of 1 and its centre at y = -1, which puts its top at 0. It
        // reaches 20 to each side in x and z, so a ray at x = 50 finds nothing.
        floor_->SetPosition(Eng::Math::Vector(0, -1, 0, 1));
        floor_->AddBoxShape(Eng::Math::Vector(20, 1, 20, 0))->SetCollisionGroup(1);
        physics_.Simulate(1.0f / 60.0f);  // the floor enters the query trees
        physics_.FetchResults();
        gWorld = &physics_;
        gCasts = gHits = 0;
        MapServiceHooks hooks;
        // Sends each ray into the fixture's physics world and counts it, and counts it again if it
        // hits a body. A lambda stored as a plain function pointer cannot capture, so the world
        // and the counters are static members. On a miss it answers false and leaves the output
        // unwritten.
        hooks.castPhysicsRay = [](const float origin[4], const float direction[4], float length, std::uint32_t mask,
                                  PhysicsRayHit* out) {
            ++gCasts;
            const Eng::Math::Vector from(origin[0], origin[1], origin[2], 1.0f);
            const Eng::Math::Vector along(direction[0], direction[1], direction[2], 0.0f);
            RD::RaycastHit hit;
            const RD::RaycastHit* r = gWorld->RaycastDirection(&hit, &from, &along, mask, length, nullptr, 0, nullptr);
            if (r == nullptr || r->body == nullptr) return false;
            ++gHits;
            for (int i = 0; i < 4; ++i) {
                // The four components are read through a pointer to x, which relies on x, y, z and
                // w lying next to each other in the vector.
                out->position[i] = (&r->point.x)[i];
                out->normal[i] = (&r->normal.x)[i];
            }
            out->body = r->body;
            out->shape = r->shapeObject;
            return true;
        };
        setMapServiceHooks(hooks);
        ThreadUtil::initialize();
        scene_ = new Scene;
        // The data sheet's other tables beside the two the fixture holds.
        addDemoSheet("r_vireo");
        // Registers the data sheet's other tables from the demo sheets. Three names are left out:
        // the base fixture has registered the family and spec tables with its own rows, and
        // r_attreff gets the fixture's own text just below. A new table in SceneDataSheet is
        // picked up here by itself, provided there is a demo sheet for it.
        for (std::int32_t i = 0; i < SceneDataSheet::kTableCount; ++i) {
            const std::string table = SceneDataSheet::tableName(i);
            if (table != "r_charafamily" && table != "r_charaspec" && table != "r_attreff") addDemoSheet(table);
        }
        addSheet("r_attreff", attributeEffects());
        // Made after every table has been registered, and then set as the current one. TearDown
        // clears the current pointer before it frees the object.
        sheet_ = std::make_unique<SceneDataSheet>();
        setCurrentDataSheet(sheet_.get());
        handle_ = scene_->createObject(kSceneObjectActor);
        actor_ = scene_->findActor(handle_);
        main_ = actor_->actionController->getPart(0);
    }
    // Adds a c012.fsb of the given joint entries to the scene graph and binds the engine actor.
    void bindWithFootSe(SO::Actor* engine, const std::vector<fixtures::FootSeEntryDesc>& entries) {
        // Writes a foot-sound resource with the given entries, hangs it under the model's root and
        // only then binds the engine actor. An ASSERT in here returns from this helper alone, so
        // the tests call it inside ASSERT_NO_FATAL_FAILURE to stop as well.
        fixtures::FootSeDesc desc;
        desc.count = std::int64_t(entries.size());
        desc.entries = entries;
        const std::vector<std::uint8_t> bytes = fixtures::WriteFootSe(desc);
        FootSeResourceNode* fsb =
            FootSeResourceNode::createByCopying("c012.fsb", bytes.data(), std::uint32_t(bytes.size()));
        ASSERT_NE(nullptr, fsb);
        root_->AddChild(SG::ReferencePtr<SG::DagNode>(fsb));
        main_->bindEngineActor(engine);
    }
    // Takes the borrowed engine actor off the scene's part first, since the base TearDown releases
    // it through player_. The ray hook is removed before gWorld is cleared, because the hook reads
    // it without a check, and the floor is deleted while the physics world it was created in still
    // stands.
    void TearDown() override {
        if (main_) main_->bindEngineActor(nullptr);
        setCurrentDataSheet(nullptr);
        sheet_.reset();
        if (scene_) scene_->destroyObjectFinal(handle_);
        delete scene_;
        setMapServiceHooks({});
        gWorld = nullptr;
        delete floor_;
        SkinnedCreateTest::TearDown();
    }
    // Static, because the ray hook is a plain function and sees no fixture. SetUp sets all three
    // anew, so no count carries over from one test to the next.
    static inline RD::World* gWorld = nullptr;
    static inline int gCasts = 0, gHits = 0;
    RD::RigidBody* floor_ = nullptr;
    Scene* scene_ = nullptr;
    std::unique_ptr<SceneDataSheet> sheet_;
    std::int32_t handle_ = -1;
    SceneActor* actor_ = nullptr;
    SceneActorActionPlayer* main_ = nullptr;
};

// The model set up on the scene actor's main part makes its foot adjuster for the player with
// legs (in player mode with the second flag word's 0x1000) and not for anyone else, the ground
// fit for the slope point and the ground joint pairs; their rays reach the floor.
TEST_F(SkinnedGroundTest, ARealModelOnTheScenesActorMakesItsFootAdjusterAndGroundFit) {
    SO::Actor* engine = player_->getEngineActor();
    ASSERT_NE(engine, nullptr);
    // One row for each combination of role and second flag word, with what the binding should make
    // of it. playerMode is looked at only where a foot adjuster is expected to exist.
    struct Case {
        std::int32_t role;
        std::uint32_t secondFlags;
        bool foot;
        bool playerMode;
    };
    const Case cases[] = {
        {SceneObject::kRoleNpc, 0, false, false},
        {SceneObject::kRolePlayer, 0, true, false},
        {SceneObject::kRolePlayer, 0x1000, true, true},
    };
    for (const Case& c : cases) {
        // Role and flags are set before the binding and the part is unbound at the end of each
        // round. The controls are made during the binding, so a change made afterwards would be
        // tested against the controls of the round before.
        actor_->setRole(c.role, false);
        actor_->objectFlagWord2 = c.secondFlags;
        main_->bindEngineActor(engine);
        SceneActorModelControls& controls = main_->modelControls();
        ASSERT_TRUE(controls.isSetUp());
        animation::FootAdjuster* foot = controls.footAdjuster();
        EXPECT_EQ(foot != nullptr, c.foot) << c.role << " " << c.secondFlags;
        if (foot) {
            EXPECT_EQ((foot->flags() & animation::FootAdjuster::kPlayerMode) != 0, c.playerMode) << c.secondFlags;
        }
        animation::GroundFitController* fit = controls.groundFit();
        ASSERT_NE(fit, nullptr);
        // Slope point 2 is the "fit_groundslope_2" of the skeleton, and the fit answers with the
        // joint the point hangs on, "L_tibia". The points 0, 1 and 3 have no joint in this model
        // and stay at -1.
        EXPECT_EQ(fit->pointJoint(2), engine->FindJointExact("L_tibia"));
        for (int point : {0, 1, 3}) EXPECT_EQ(fit->pointJoint(point), -1) << point;
        main_->bindEngineActor(nullptr);
    }
    // The ground fit on casts both its rays onto the floor and both hit it.
    actor_->setRole(SceneObject::kRolePlayer, false);
    main_->bindEngineActor(engine);
    animation::GroundFitController* fit = main_->modelControls().groundFit();
    ASSERT_NE(fit, nullptr);
    fit->setActive(true, 0.0f);
    // Binding and switching on may have used the hook already, so the counters are cleared right
    // before the one update whose rays are counted.
    gCasts = gHits = 0;
    fit->update(10000);
    EXPECT_EQ(fit->lastRays(), 2);
    EXPECT_EQ(gCasts, 2);
    EXPECT_EQ(gHits, 2);

    // The four ground joint pairs each cast one ray onto the floor: with the model 0.5 above
    // it, their offsets move a fifth of the way to -0.5.
    GroundJointPairControl* pairs = main_->modelControls().groundJointPairs();
    ASSERT_NE(pairs, nullptr);
    // Pair 0 is the left front pair and pair 3 the right rear one, so these two fix both ends of
    // the order in which the pairs are kept.
    EXPECT_EQ(pairs->physicsJoint(0), engine->FindJointExact("L_physics_glF"));
    EXPECT_EQ(pairs->physicsJoint(3), engine->FindJointExact("R_physics_glR"));
    engine->SetPosition(Eng::Math::Vector(0.0f, 0.5f, 0.0f, 1.0f));
    Eng::Math::Matrix44 model;
    engine->GetModelMatrix(model);
    ASSERT_NEAR(model.row[3].y, 0.5f, 1e-6f);
    gCasts = gHits = 0;
    // The model stands 0.5 above the floor, so each pair aims for an offset of -0.5. One step with
    // the argument 1.0 covers a fifth of the way from 0, which gives -0.1.
    pairs->update(1.0f);
    EXPECT_EQ(gHits, 4);
    for (int pair = 0; pair < GroundJointPairControl::kPairs; ++pair)
        EXPECT_NEAR(pairs->smoothedOffset(pair), -0.1f, 1e-4f) << pair;
    engine->SetPosition(Eng::Math::Vector(0.0f, 0.0f, 0.0f, 1.0f));
}

// A real model walked by its position over the floor: each foot hands the analyser its contact
// (manual: the frame a foot comes to rest; automatic: by height, none without the ground test),
// and the steps the analyser finds reach a recording sound layer on their frames, past the
// foot's cooldown.
std::vector<std::int32_t> gWalkPlays;
TEST_F(SkinnedGroundTest, AWalkingModelHandsItsFootContactsToTheAnalyserAndPlaysItsSteps) {
    SO::Actor* engine = player_->getEngineActor();
    ASSERT_NE(engine, nullptr);
    // The entries' height of 100 is far more than any joint of this model stands above the floor.
    // By height alone both feet are thus always close enough to count as down, and only the ground
    // test or the manual rule can say otherwise.
    ASSERT_NO_FATAL_FAILURE(bindWithFootSe(engine, {{"R_tibia", 100.0f}, {"L_tibia", 100.0f}}));
    gWalkPlays.clear();
    FootSeHooks hooks;
    // Records the sound entry and ignores the pack, the position and the rest, for this test is
    // about when a step sounds and which kind it is.
    hooks.playFootSe = [](sound::SoundHandle*, const FixedName&, std::int32_t entry, float, const float*, std::uint8_t) {
        gWalkPlays.push_back(entry);
    };
    setFootSeHooks(hooks);
    // The packs are named by hand because this walk drives only the listener and never runs the
    // ground query that would fill them in.
    main_->footGround().pack = FixedName::fromText("grass");
    main_->footGround().charaPack = FixedName::fromText("chara");
    SG::Skeleton* skeleton = engine->GetModelObject()->GetMotionController()->GetSkeleton();
    ASSERT_NE(nullptr, skeleton);

    struct Run {
        bool manual, groundTest;
        // A tenth of a second is 30000 ticks, so 10000 are a thirtieth. Between the frames 3 and 8
        // lie five frames: half a second in the first run, enough for the foot to sound again, but
        // only a sixth of a second in the second run, where the second step stays silent.
        std::uint32_t ticks;               // per frame
        // In manual mode a contact falls on the first frame on which the foot no longer moves. The
        // walk stands at 0.3 on frames 2 and 3 and at 0.6 on frames 7 and 8, which gives 3 and 8.
        std::vector<int> contacts;         // frames with foot 0 on the ground
        std::vector<std::pair<int, std::int32_t>> plays;  // (frame, sound entry)
    } runs[] = {
        // Planted on frames 3 and 8: both steps sound when a tenth of a second passes per
        // frame; at 30 frames a second the second falls in the foot's cooldown.
        {true, true, 30000, {3, 8}, {{3, 0}, {8, 0}}},
        {true, true, 10000, {3, 8}, {{3, 0}}},
        {false, true, 10000, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {{0, 0}}},
        // Off the ground test the feet never touch: the analyser reads a jump.
        {false, false, 10000, {}, {{0, 2}}},
    };
    // Moving for three frames, resting for two, twice.
    const float xs[10] = {0.1f, 0.2f, 0.3f, 0.3f, 0.3f, 0.4f, 0.5f, 0.6f, 0.6f, 0.6f};
    for (const Run& run : runs) {
        SCOPED_TRACE(std::to_string(run.manual) + std::to_string(run.groundTest) + " " + std::to_string(run.ticks));
        // Made with new and handed over: when setUpFootSounds_ succeeds the part keeps the
        // listener, and releaseFootSounds lets it go at the end of the round. When the set-up
        // fails the caller still owns it, as the tests that expect a failure show by deleting it.
        auto* listener = new FootSeEventListener();
        // The second argument gives the foot-sound type directly and the third is the first entry
        // to use. Type 2 with both entries makes two limbs.
        ASSERT_TRUE(main_->setUpFootSounds_(listener, 2, 0));
        ASSERT_EQ(2u, listener->limbCount());
        ASSERT_GE(listener->limbs()[0].footElement, 0);
        ASSERT_TRUE(listener->analyzer().HasFrames());
        listener->setManualContact(run.manual);
        // The flag says "no ground test" while the run's field says the opposite, hence the
        // negation.
        listener->setFlagBits(BaseFootSeEventListener::kNoGroundTest, !run.groundTest);
        std::vector<int> contacts;
        std::vector<std::pair<int, std::int32_t>> plays;
        gWalkPlays.clear();
        for (int frame = 0; frame < 10; ++frame) {
            // The model and its skeleton step along x.
            engine->SetPosition(Eng::Math::Vector(xs[frame], 0.0f, 0.0f, 1.0f));
            // The actor's position and the skeleton's matrix are moved together because no engine
            // update runs here to carry one to the other. UpdateAllMatrices then brings the new
            // placement to every joint, from which the listener reads its feet.
            skeleton->SkeletonMatrix().setTranslation(Eng::Math::Vector(xs[frame], 0.0f, 0.0f, 1.0f));
            skeleton->UpdateAllMatrices();
            // The count before the update marks where this frame's sounds begin in the shared
            // list, so each one can be noted with its frame.
            const std::size_t before = gWalkPlays.size();
            listener->update(run.ticks);
            // The w of the foot's first joint position tells contact: it differs from 0 on the
            // frames in which foot 0 is on the ground.
            if (listener->analyzer().CurrentFrame().feet[0].joint[0].position.w != 0.0f) contacts.push_back(frame);
            for (std::size_t i = before; i < gWalkPlays.size(); ++i) plays.push_back({frame, gWalkPlays[i]});
        }
        EXPECT_EQ(run.contacts, contacts);
        EXPECT_EQ(run.plays, plays);
        main_->releaseFootSounds();
    }
    // The hooks are global, so they are emptied here and do not go on recording for whatever test
    // comes next.
    setFootSeHooks(FootSeHooks{});
    main_->bindEngineActor(nullptr);
}

// The development switches over the same walk: a contact box per foot on the ground, the
// threshold crosses and drop line per foot, a marker per played step; a solo listener elsewhere
// stops this one's analysis and sounds altogether.
TEST_F(SkinnedGroundTest, TheFootSoundDebugSwitchesFollowAWalkingModel) {
    SO::Actor* engine = player_->getEngineActor();
    ASSERT_NE(engine, nullptr);
    ASSERT_NO_FATAL_FAILURE(bindWithFootSe(engine, {{"R_tibia", 100.0f}, {"L_tibia", 100.0f}}));
    gWalkPlays.clear();
    FootSeHooks hooks;
    hooks.playFootSe = [](sound::SoundHandle*, const FixedName&, std::int32_t entry, float, const float*, std::uint8_t) {
        gWalkPlays.push_back(entry);
    };
    setFootSeHooks(hooks);
    main_->footGround().pack = FixedName::fromText("grass");
    SG::Skeleton* skeleton = engine->GetModelObject()->GetMotionController()->GetSkeleton();
    ASSERT_NE(nullptr, skeleton);
    // The view and the other listener live on this stack frame while the global debug switches
    // point at them. The switches are therefore reset at the end of the test, before the two go
    // away.
    FootSeDebugView view;
    FootSeEventListener other;
    for (const bool solo : {false, true}) {
        SCOPED_TRACE(solo);
        footSeDebug() = FootSeDebugSwitches{};
        footSeDebug().collector = &view;
        footSeDebug().thresholdMarkers = true;
        // Solo names the one listener that may work. The second round names one that belongs to no
        // part, so the listener under test must stay quiet in every respect.
        footSeDebug().solo = solo ? &other : nullptr;
        auto* listener = new FootSeEventListener();
        ASSERT_TRUE(main_->setUpFootSounds_(listener, 2, 0));
        gWalkPlays.clear();
        std::size_t boxes = 0, valueMarkers = 0, lines = 0;
        for (int frame = 0; frame < 3; ++frame) {
            engine->SetPosition(Eng::Math::Vector(0.1f * float(frame), 0.0f, 0.0f, 1.0f));
            skeleton->SkeletonMatrix().setTranslation(Eng::Math::Vector(0.1f * float(frame), 0.0f, 0.0f, 1.0f));
            skeleton->UpdateAllMatrices();
            listener->update(30000);
            // Each marker of the frame raises one of two counters: a marker with the box flag is a
            // foot on the ground, any other is the marker of a played step.
            for (std::size_t i = 0; i < view.markerCount(); ++i)
                ++(view.marker(i).flags & FootSeMarker::kBox ? boxes : valueMarkers);
            lines += view.lineCount();
            // Comes after the counting because it ends the frame for the view. The totals show
            // that nothing is carried over: two boxes on each of three frames make 6, where a view
            // that kept its markers would add up to 2 + 4 + 6.
            drawFootSeDebugView(false);
        }
        if (solo) {
            EXPECT_TRUE(gWalkPlays.empty());
            EXPECT_EQ(0u, boxes + valueMarkers + lines);
        } else {
            // Both feet stand within their height on every frame; the first frame sounds once.
            EXPECT_EQ(6u, boxes);
            // One value marker for each sound that was played, and just one sound in all. Three
            // frames of a tenth of a second end before another step could sound.
            EXPECT_EQ(gWalkPlays.size(), valueMarkers);
            EXPECT_EQ(1u, valueMarkers);
            // Three frames, two feet, and five lines for each foot, which makes 30.
            EXPECT_EQ(3u * 2u * 5u, lines);
        }
        main_->releaseFootSounds();
    }
    // Puts the switches back to their defaults, which also drops the pointers to the two local
    // objects.
    footSeDebug() = FootSeDebugSwitches{};
    setFootSeHooks(FootSeHooks{});
    main_->bindEngineActor(nullptr);
}

// Each operation of the actor's ground view over the fixture actor on the fixture floor.
TEST_F(SkinnedGroundTest, TheActorsGroundViewAnswersFromTheActorItsModelAndTheFloor) {
    namespace M = Eng::Math;
    SO::Actor* engine = player_->getEngineActor();
    ASSERT_NE(engine, nullptr);
    main_->bindEngineActor(engine);
    // A local object behind a raw pointer on the actor. The last line of the test takes the
    // pointer back before the object goes out of scope.
    ActorMotionComponent motion;
    actor_->motionComponent = &motion;
    SceneActorGround ground(actor_, main_);
    // The same view over nothing. Its answers show what each operation falls back to without an
    // actor or a part: -1 for numbers and joints, false for questions and lookups.
    const SceneActorGround none(nullptr, nullptr);
    // Compares the first three components with a small tolerance and leaves out w, since positions
    // and direction rows differ there.
    auto same = [](const M::Vector& a, const M::Vector& b) {
        return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f;
    };

    actor_->setPosition(M::Vector(1.0f, 0.0f, 2.0f, 1.0f), true);
    M::Matrix44 global;
    actor_->getGlobalMatrix(&global);
    EXPECT_TRUE(same(ground.position(), global.row[3]));               // position
    EXPECT_TRUE(same(ground.objectPosition(), ground.position()));     // objectPosition
    ground.setObjectPosition(M::Vector(3.0f, 0.5f, -1.0f, 1.0f));      // setObjectPosition
    actor_->getGlobalMatrix(&global);
    EXPECT_TRUE(same(global.row[3], M::Vector(3.0f, 0.5f, -1.0f, 1.0f)));
    M::Matrix44 model;
    engine->GetModelMatrix(model);
    const M::Matrix44 answered = ground.modelMatrix();                 // modelMatrix
    for (int r = 0; r < 4; ++r) EXPECT_TRUE(same(answered.row[r], model.row[r])) << r;
    EXPECT_FALSE(ground.hasCurrentAction());                           // hasCurrentAction
    EXPECT_EQ(ground.currentMotionName(), "");                         // currentMotionName
    // What the view calls charaKind is the controller's state code, so setting one is enough to
    // change the other.
    actor_->actionController->setStateCode(5);
    EXPECT_EQ(ground.charaKind(), 5);                                  // charaKind
    EXPECT_EQ(none.charaKind(), -1);
    EXPECT_TRUE(ground.hasSceneObject());                              // hasSceneObject
    EXPECT_FALSE(none.hasSceneObject());
    actor_->setRole(SceneObject::kRoleNpc, false);
    EXPECT_EQ(ground.role(), 2);                                       // role
    // These operations have nothing behind them on this actor. The reading one answers 0 and the
    // writing one below returns without an effect, so callers may use both unconditionally.
    EXPECT_EQ(ground.rootOffsetHeight(), 0.0f);                        // rootOffsetHeight: absent
    ground.setVerticalModelOffset(M::Vector(0, -0.3f, 0, 0));          // setVerticalModelOffset: absent
    ground.setObjectSpeed(0.5f);                                       // setObjectSpeed
    EXPECT_FLOAT_EQ(actor_->speedFactor, 0.5f);
    EXPECT_FALSE(ground.alwaysCastRays());                             // alwaysCastRays
    // Bit 22 stays set for the rest of the test. everyFrame, checked further down, answers from
    // the same bit and needs it.
    actor_->stateFlags |= 1u << 22;
    EXPECT_TRUE(ground.alwaysCastRays());
    actor_->distanceFlags = 0x08;
    EXPECT_EQ(ground.levelOfDetailBits(), 0x08u);                      // levelOfDetailBits
    EXPECT_FALSE(ground.noGroundFit());                                // noGroundFit
    motion.setFlag(23, true);
    EXPECT_TRUE(ground.noGroundFit());
    EXPECT_FALSE(none.noGroundFit());
    for (std::int32_t interval : {3, 10, 60})                          // intervalFrame
        EXPECT_EQ(ground.intervalFrame(7, interval), scene_->isIntervalFrame(7, interval)) << interval;
    const std::uint8_t stamp = ground.nextStamp();                     // nextStamp
    // The stamp is one byte and wraps, so the expected value is cut to a byte as well: after 255
    // comes 0. It can tell two neighbouring frames apart but says nothing about which is the later
    // one.
    EXPECT_EQ(ground.nextStamp(), std::uint8_t(stamp + 1));
    M::Vector offset;                                                  // attachPoint
    std::string joint;
    // The point is a joint of its own in the skeleton. The view gives the name of the joint it
    // hangs on and, as the offset, the translation of the point's matrix. A point the model lacks
    // answers false.
    ASSERT_TRUE(ground.attachPoint("fit_groundslope_2", offset, joint));
    EXPECT_EQ(joint, "L_tibia");
    M::Matrix44 point;
    engine->GetJointMatrix(point, engine->FindJointExact("fit_groundslope_2"));
    EXPECT_TRUE(same(offset, point.row[3]));
    EXPECT_FALSE(ground.attachPoint("fit_groundslope_0", offset, joint));
    EXPECT_FALSE(none.attachPoint("fit_groundslope_2", offset, joint));
    M::Matrix44 world, expected;                                       // jointWorldMatrix
    engine->GetJointWorldMatrix(expected, 2);
    ASSERT_TRUE(ground.jointWorldMatrix(2, world));
    EXPECT_TRUE(same(world.row[3], expected.row[3]));
    // The joint count itself is the first index beyond the end, and -1 is what a failed search
    // gives. Both must be refused before the engine actor is asked.
    for (std::int32_t bad : {-1, engine->GetJointCount()}) EXPECT_FALSE(ground.jointWorldMatrix(bad, world)) << bad;

    M::Vector hit, normal;                                             // castRay
    // The ray is a segment with an end. From y = 1 to y = -1 it crosses the floor's top at 0 with
    // the normal pointing up. The first miss below runs beside the floor at x = 50, and the second
    // ends at y = 2, above it.
    ASSERT_TRUE(ground.castRay(M::Vector(0.5f, 1.0f, 0.5f, 1.0f), M::Vector(0.5f, -1.0f, 0.5f, 1.0f), hit, normal));
    EXPECT_NEAR(hit.y, 0.0f, 1e-4f);
    EXPECT_NEAR(normal.y, 1.0f, 1e-4f);
    EXPECT_FALSE(ground.castRay(M::Vector(50.0f, 1.0f, 0.0f, 1.0f), M::Vector(50.0f, -1.0f, 0.0f, 1.0f), hit, normal));
    EXPECT_FALSE(ground.castRay(M::Vector(0.0f, 3.0f, 0.0f, 1.0f), M::Vector(0.0f, 2.0f, 0.0f, 1.0f), hit, normal));
    // The ray goes through the current data sheet, so without one even the segment that just hit
    // must answer false. The sheet is put back at once for the operations that follow.
    setCurrentDataSheet(nullptr);  // no data sheet: nothing is hit
    EXPECT_FALSE(ground.castRay(M::Vector(0.5f, 1.0f, 0.5f, 1.0f), M::Vector(0.5f, -1.0f, 0.5f, 1.0f), hit, normal));
    setCurrentDataSheet(sheet_.get());

    // The ground joint pairs' operations.
    EXPECT_TRUE(ground.hasActor());                                    // hasActor
    EXPECT_FALSE(none.hasActor());
    EXPECT_TRUE(ground.everyFrame());                                  // everyFrame: state bit 22
    EXPECT_EQ(ground.updateClass(), 0x08);                             // updateClass
    EXPECT_FALSE(ground.turnFrame(0, 10));                             // turnFrame: absent
    EXPECT_EQ(ground.frameCount(), scene_->frameCounter());            // frameCount
    EXPECT_EQ(ground.findJoint("L_const_glR"), engine->FindJointExact("L_const_glR"));  // findJoint
    EXPECT_EQ(ground.findJoint("nothing"), -1);
    EXPECT_EQ(none.findJoint("trans"), -1);
    ground.markJointDriven(0);                                         // markJointDriven: absent
    // The height is read from the engine actor's model matrix. The object was moved to y = 0.5
    // earlier, but that did not move the engine actor, so the matrix fetched above still holds.
    EXPECT_NEAR(ground.rootHeight(), model.row[3].y, 1e-6f);           // rootHeight
    M::Matrix44 placed;                                                // setJointWorldMatrix
    placed.setIdentity();
    placed.row[3] = M::Vector(0.25f, 0.75f, -0.5f, 1.0f);
    const std::int32_t physics = engine->FindJointExact("L_physics_glF");
    // The write is checked by reading the joint's world matrix from the engine actor and not
    // through the view, so an error in the view cannot hide itself.
    ground.setJointWorldMatrix(physics, placed);
    engine->GetJointWorldMatrix(world, physics);
    EXPECT_TRUE(same(world.row[3], placed.row[3]));
    ground.setJointWorldMatrix(-1, placed);  // outside the joints: nothing
    ground.setJointWorldMatrix(engine->GetJointCount(), placed);

    float radius = 0.0f, height = 0.0f;                                // the proxy's capsule
    EXPECT_FALSE(ground.proxySize(radius, height));  // the borrowed model has no proxy here
    // A view may pair the scene's actor with any part, and the proxy is the part's. The height
    // counts both caps: the straight length plus twice the radius.
    ASSERT_TRUE(SceneActorGround(actor_, player_).proxySize(radius, height));
    EXPECT_NEAR(radius, player_->characterProxy()->GetRadius(), 1e-6f);
    EXPECT_NEAR(height, player_->characterProxy()->GetLength() + 2.0f * radius, 1e-6f);
    actor_->motionComponent = nullptr;
}

// The player's contact lean on its real model pushes through the actor: while its contact
// timer runs the actor's object flag 11 is set and its turning stopped (command 82), and the
// flag is taken back after; the host's other answers come from the actor and its model.
TEST_F(SkinnedGroundTest, TheContactLeanOfARealModelReachesTheActorThroughItsHost) {
    namespace M = Eng::Math;
    SO::Actor* engine = player_->getEngineActor();
    ASSERT_NE(engine, nullptr);
    // The role is set before the binding, like in the other ground tests, because the binding
    // decides which controls the part gets.
    actor_->setRole(SceneObject::kRolePlayer, false);
    main_->bindEngineActor(engine);
    SceneActorModelControls& controls = main_->modelControls();
    ContactLeanControl* lean = controls.contactLean();
    ASSERT_NE(lean, nullptr);
    lean->setEnabled(true);
    // A timer of 2.0 outlasts the first step of 1.0, so the push is on after one update. Two more
    // steps use it up, and the flag and the push bit are taken back.
    controls.setContactTimer(2.0f);
    lean->update(1.0f);
    EXPECT_TRUE(actor_->testFlagBit(11));
    EXPECT_EQ(actor_->pushWord & 1u, 1u);
    bool stopped = false;
    // The lean does not stop the turning itself, it lists command 82 with the actor's handle. The
    // lists are not run here, so the command can still be found in them.
    for (const SceneCommand& c : scene_->listedCommands(0))
        if (c.id == 82 && c.arg(0) == handle_) stopped = true;
    EXPECT_TRUE(stopped);
    lean->update(1.0f);
    lean->update(1.0f);  // the timer has run out: the push is taken back
    EXPECT_FALSE(actor_->testFlagBit(11));
    EXPECT_EQ(actor_->pushWord & 1u, 0u);

    SceneActorJointHost host(actor_, main_);
    const SceneActorJointHost none(nullptr, nullptr);
    EXPECT_EQ(host.motionState(), actor_->getMotionStateValue());
    EXPECT_TRUE(host.isPlayer());
    EXPECT_FALSE(none.isPlayer());
    host.setObjectFlag(30, true);
    EXPECT_TRUE(actor_->testFlagBit(30));
    EXPECT_TRUE(host.objectFlag(30));
    host.setObjectFlag(30, false);
    EXPECT_FALSE(host.objectFlag(30));
    EXPECT_FALSE(none.objectFlag(30));
    actor_->objectFlagWord2 = 0x10;
    EXPECT_EQ(host.secondFlags(), 0x10u);
    // The push word's bit 0 and the vector are the actor's; other bits stay.
    actor_->pushWord = 0x6;
    // The word starts as 0x6, goes to 0x7 with bit 0 set, and returns to 0x6 when the bit is
    // cleared. Bits 1 and 2 belong to others and must come through unchanged.
    host.setPushWordBit0(true);
    EXPECT_EQ(actor_->pushWord, 0x7u);
    host.handPushVector(M::Vector(1, 0, 2, 0));
    EXPECT_EQ(actor_->pushVector.x, 1.0f);
    EXPECT_EQ(actor_->pushVector.z, 2.0f);
    host.setPushWordBit0(false);
    EXPECT_EQ(actor_->pushWord, 0x6u);
    actor_->pushWord = 0;
    SceneActorJointHost(nullptr, nullptr).setPushWordBit0(true);  // no actor: nothing
    engine->SetRotation(M::Vector(0.0f, 1.5707964f, 0.0f, 0.0f));
    // The engine actor was turned by a quarter about y, so y and w are 0.7071 up to a common sign.
    // Without an engine actor the answer is the identity, whose w is 1.
    const M::Quaternion q = host.rootOrientation();
    EXPECT_NEAR(std::fabs(q.y), 0.70710677f, 1e-4f);  // a quarter turn about y
    EXPECT_NEAR(std::fabs(q.w), 0.70710677f, 1e-4f);
    const M::Quaternion identity = none.rootOrientation();
    EXPECT_EQ(identity.w, 1.0f);
    engine->SetRotation(M::Vector(0.0f, 0.0f, 0.0f, 0.0f));
}

// The player's contact lean on her real model finds the party member of the scene that she
// walks into, through her actor's host: the nearest-actor search by role over where the
// actors stand, her movement since the last sync, and the member's move stopped.
TEST_F(SkinnedGroundTest, ThePlayersLeanTouchesAPartyMemberOfTheScene) {
    namespace M = Eng::Math;
    SO::Actor* engine = player_->getEngineActor();
    ASSERT_NE(engine, nullptr);
    actor_->setRole(SceneObject::kRolePlayer, false);
    main_->bindEngineActor(engine);
    ContactLeanControl* lean = main_->modelControls().contactLean();
    ASSERT_NE(lean, nullptr);
    lean->setEnabled(true);
    // Two more actors beside the player: a party member the search must find and a townsman it
    // must pass over. They get no engine actor, so the host's answers about models differ between
    // them and the player.
    const std::int32_t member = scene_->createObject(kSceneObjectActor);
    const std::int32_t townsman = scene_->createObject(kSceneObjectActor);
    SceneActor* m = scene_->findActor(member);
    SceneActor* t = scene_->findActor(townsman);
    m->setRole(SceneObject::kRolePartyMember, false);
    t->setRole(2, false);
    m->stateFlags |= 1u << 30;  // materialised with its body
    t->stateFlags |= 1u << 30;
    // From the player at (1, 2) the member is about 0.78 away and the townsman about 0.22. A
    // search that looked at distance alone would pick the townsman.
    actor_->setPosition(M::Vector(1.0f, 0.0f, 2.0f, 1.0f), true);
    m->setPosition(M::Vector(1.6f, 0.0f, 2.5f, 1.0f), true);
    t->setPosition(M::Vector(1.2f, 0.0f, 2.1f, 1.0f), true);  // nearer, but no party member

    SceneActorJointHost host(actor_, main_);
    // Moved means away from where the last sync left the actor. The position was set after that,
    // so the answer is yes until syncTransform is called further down.
    EXPECT_TRUE(host.hasMoved());
    EXPECT_EQ(host.nearestPartyMember(), member);
    EXPECT_EQ(host.contactLeanOf(handle_), lean);
    EXPECT_EQ(host.contactLeanOf(member), nullptr);  // no model: no lean of its own
    EXPECT_TRUE(host.hasEngineActor(handle_));
    EXPECT_FALSE(host.hasEngineActor(member));
    M::Matrix44 placed;
    float radius = 0.0f;
    // Gives the other object's matrix and, as its radius, the x of its object size. An unknown
    // handle answers false.
    ASSERT_TRUE(host.placementOf(member, placed, radius));
    EXPECT_FLOAT_EQ(placed.row[3].x, 1.6f);
    EXPECT_FLOAT_EQ(radius, m->objectSize.x);
    EXPECT_FALSE(host.placementOf(-1, placed, radius));
    EXPECT_EQ(host.addGaze(handle_, member), -1);  // the actors keep no request lists yet

    // One step is enough for the contact to begin: the target is set, the lean angle leaves 0 and
    // command 57 is listed for the member, not for the player.
    lean->update(1.0f);
    EXPECT_EQ(lean->target, member);
    EXPECT_TRUE(lean->contactActive());
    EXPECT_NE(lean->angle, 0.0f);
    bool stopped = false;
    for (const SceneCommand& c : scene_->listedCommands(0))
        if (c.id == 57 && c.arg(0) == member) stopped = true;
    EXPECT_TRUE(stopped);

    // Out of reach, and standing where she stood at the last sync: the contact ends.
    m->setPosition(M::Vector(6.0f, 0.0f, 2.0f, 1.0f), true);
    EXPECT_EQ(host.nearestPartyMember(), -1);
    actor_->syncTransform(0);
    EXPECT_FALSE(host.hasMoved());
    // The contact does not end in a single step, so the loop gives it forty before the target is
    // expected to be gone.
    for (int i = 0; i < 40; ++i) lean->update(1.0f);
    EXPECT_EQ(lean->target, -1);
    EXPECT_FALSE(lean->contactActive());
    // The fixture destroys only its own actor, so these two have to go here, before it deletes the
    // scene.
    scene_->destroyObjectFinal(member);
    scene_->destroyObjectFinal(townsman);
}

// The live events light their speaker from the world matrix of its "body_center" node.
TEST_F(SkinnedCreateTest, TheLiveEventPortsReadTheBodyCentreOfANamedActor) {
    ASSERT_TRUE(player_->setUpCharacterActor(FixedName::fromText("c012"), "act1.c012"));
    SO::Actor* engine = player_->getEngineActor();
    ASSERT_NE(engine, nullptr);
    // A default object is enough: it finds the scene and its actors by name at the moment of the
    // call. The same port therefore answers false before there is a scene, false for an actor
    // without a model, and true once the engine actor is bound.
    vireo::cinema::AutomaticSchedulerPorts ports;
    Eng::Math::Matrix44 out;
    EXPECT_FALSE(ports.bodyCenterMatrix(FixedName::fromText("hero"), &out));  // no scene yet
    ThreadUtil::initialize();
    Scene* scene = new Scene;
    const std::int32_t handle = scene->createObject(kSceneObjectActor);
    api::SetObjectName(handle, FixedName::fromText("hero"));
    // Without its model the actor has no nodes.
    EXPECT_FALSE(ports.bodyCenterMatrix(FixedName::fromText("hero"), &out));
    SceneActorActionPlayer* main = scene->findActor(handle)->actionController->getPart(0);
    main->bindEngineActor(engine);  // borrowed

    Eng::Math::Matrix44 expected, head;
    // The comparison is with joint 1, "body_center". The head's matrix is fetched only to make
    // sure that the two differ, so that an answer taken from the wrong joint would be noticed.
    engine->GetJointWorldMatrix(expected, 1);
    engine->GetJointWorldMatrix(head, 2);
    ASSERT_NE(0, std::memcmp(&head, &expected, sizeof head));  // the nodes tell apart
    EXPECT_TRUE(ports.bodyCenterMatrix(FixedName::fromText("hero"), &out));
    EXPECT_EQ(0, std::memcmp(&out, &expected, sizeof out));
    EXPECT_FALSE(ports.bodyCenterMatrix(FixedName::fromText("nobody"), &out));

    main->bindEngineActor(nullptr);
    scene->destroyObjectFinal(handle);
    delete scene;
}

// Walks the (row, any-thread) list of the scene's task table; the names of its nodes.
std::vector<std::string> taskNames(std::int32_t row) {
    // The list is a ring whose head is no task but only the place where it closes. The walk starts
    // at the link after the head and ends on coming back to it, so an empty ring gives no names,
    // and neither does a missing table or row. Only the links after the head may be cast to a task
    // node.
    std::vector<std::string> names;
    const Common::TaskTable* table = SO::SceneTaskTable();
    const Common::TaskLink* head = table ? table->GetListHead(row, Common::kSharedSlot) : nullptr;
    if (!head) return names;
    // Limits the walk to 1000 links. If a link were left pointing outside the ring, the test would
    // fail with a message and not run for ever.
    int guard = 0;
    for (const Common::TaskLink* l = head->next; l != head && guard < 1000; l = l->next, ++guard)
        names.push_back(static_cast<const Common::TaskNode*>(l)->name);
    EXPECT_LT(guard, 1000) << "the list must close";
    return names;
}

// Shared by all hooks of the test below, which sets it to 0 first and then reads off how many of
// them ran.
std::int32_t hookCalls = 0;
std::int32_t countingHook(SceneKivaActor*, std::int32_t*) {
    return ++hookCalls;
}

TEST_F(SkinnedCreateTest, TheCharacterEngineActorIsTheGamesActorWithItsEarlyTaskAndModelSettings) {
    ASSERT_TRUE(player_->setUpCharacterActor(FixedName::fromText("c012"), "act1.c012"));
    auto* actor = dynamic_cast<SceneKivaActor*>(player_->getEngineActor());
    ASSERT_NE(actor, nullptr) << "the world's container makes the game's actors";
    // The actor can be found in the container under the name the set-up was given, and the cast
    // pointer is the same object.
    EXPECT_EQ(actor, SceneKivaActorContainer::instance()->FindActor("act1.c012"));
    EXPECT_TRUE(actor->modelReady());
    EXPECT_EQ(50, actor->drawSetting65()) << "no movable floor without an owner";
    EXPECT_EQ(actor->FindJointExact("body_center"), actor->centreJoint());
    EXPECT_GE(actor->centreJoint(), 0);
    EXPECT_TRUE(actor->IsPhysicsStepEnabled()) << "the player installed its second hook";
    // The drawable showed its one group 0: the model keeps groups 0 and 1, never 2, and the
    // drawable still shows the group it has.
    DwR::DrawableObject* drawable = actor->GetModelObject()->GetDrawable();
    ASSERT_NE(drawable, nullptr);
    // The model's mask 0x3 stands for the groups 0 and 1. The drawable has only group 0, so its
    // visibility is 1: the model's mask says what may show, the drawable what is there to show.
    EXPECT_EQ(0x3, actor->GetModelObject()->GetMeshGroupMask());
    EXPECT_EQ(1u, drawable->GetMeshGroupVisibility());
    // The early task sits in row 109, one row before the actors' rows.
    const std::vector<std::string> names = taskNames(SceneKivaActor::kUpdateBeforeRow);
    // The name must occur exactly once. A second entry would mean that the task had been linked
    // twice and would run twice in a frame.
    EXPECT_EQ(1, std::count(names.begin(), names.end(), std::string("UPDATE_ACTOR_BEFORE_VIREO")));
    EXPECT_TRUE(actor->updateBeforeTask().IsLinked());
    // The early update runs only while the model exists.
    ASSERT_NE(nullptr, player_->overlapController()) << "made over the model's physics controller";
    // Only the model is deleted and the engine actor lives on. The part must react at once, since
    // its overlap controller and model controls work on objects that go with the model, and the
    // release that follows must manage without them.
    actor->DeleteModel();
    EXPECT_FALSE(actor->modelReady());
    EXPECT_EQ(nullptr, player_->overlapController()) << "it goes before the physics controller it works on";
    EXPECT_FALSE(player_->modelControls().isSetUp());
    player_->releaseActor();
    EXPECT_EQ(0, world_->GetActorContainer()->GetActorCount());
    const std::vector<std::string> after = taskNames(SceneKivaActor::kUpdateBeforeRow);
    EXPECT_EQ(0, std::count(after.begin(), after.end(), std::string("UPDATE_ACTOR_BEFORE_VIREO")))
        << "destruction unlinks the early task and the list walks cleanly";
}

TEST_F(SkinnedCreateTest, ActorKindsDecideTheEarlyTaskAndTheScheduleController) {
    struct Case {
        std::int32_t kind;
        bool scheduled;
    };
    // The kinds 1 and 2 get a schedule controller and the early task, 0 and 3 get neither. The two
    // always come together, so one field covers both.
    const Case cases[] = {{0, false}, {1, true}, {2, true}, {3, false}};
    auto* container = SceneKivaActorContainer::instance();
    ASSERT_NE(container, nullptr);
    for (const Case& c : cases) {
        auto* actor = dynamic_cast<SceneKivaActor*>(container->CreateActor("kind", c.kind));
        ASSERT_NE(actor, nullptr) << c.kind;
        EXPECT_EQ(c.scheduled, actor->GetScheduleController() != nullptr) << c.kind;
        EXPECT_EQ(c.scheduled, actor->updateBeforeTask().IsLinked()) << c.kind;
        // The whole row is counted and not one name, which works because this test builds no
        // character and each actor is destroyed before the next is made.
        EXPECT_EQ(c.scheduled ? 1 : 0, static_cast<int>(taskNames(SceneKivaActor::kUpdateBeforeRow).size())) << c.kind;
        EXPECT_FALSE(actor->modelReady());
        container->DestroyActor(actor);
        EXPECT_TRUE(taskNames(SceneKivaActor::kUpdateBeforeRow).empty()) << c.kind;
    }
}

TEST_F(SkinnedCreateTest, TheHooksRunOnlyOnceInstalled) {
    auto* actor = dynamic_cast<SceneKivaActor*>(SceneKivaActorContainer::instance()->CreateActor("hooks", 1));
    ASSERT_NE(actor, nullptr);
    std::int32_t ticks = 10000;
    // The counter is global and may still hold the calls of an earlier run, so it starts from 0
    // here.
    hookCalls = 0;
    actor->OnUpdatePhysicsFirst(&ticks);
    actor->OnUpdatePhysicsSecondBegin(&ticks);
    actor->OnUpdatePhysicsSecondWait(&ticks);
    actor->UpdateAttachment(&ticks);
    EXPECT_EQ(0, hookCalls) << "null hooks are skipped";
    EXPECT_FALSE(actor->IsPhysicsStepEnabled());
    // All five hooks get the same function, so only the total can be checked. Setting the second
    // hook is also what turns the actor's physics step on.
    actor->setPhysicsFirstHook(&countingHook);
    actor->setPhysicsSecondHook(&countingHook);
    actor->setPhysicsWaitHook(&countingHook);
    actor->setTransformUpdatedHook(&countingHook);
    actor->setAttachmentHook(&countingHook);
    EXPECT_TRUE(actor->IsPhysicsStepEnabled());
    actor->OnUpdatePhysicsFirst(&ticks);
    actor->OnUpdatePhysicsSecondBegin(&ticks);
    actor->OnUpdatePhysicsSecondWait(&ticks);
    EXPECT_EQ(3, hookCalls);
    // This one call runs two hooks, which takes the count from 3 to 5.
    actor->UpdateAttachment(&ticks);
    EXPECT_EQ(5, hookCalls) << "the attachment hook inside, the transform hook after";
    SceneKivaActorContainer::instance()->DestroyActor(actor);
}

TEST_F(SkinnedCreateTest, TheFirstListedBackgroundBecomesTheSpecialOneUntilItGoes) {
    auto* container = SceneKivaActorContainer::instance();
    // Makes a background actor and tells it of a drawable without building a model. That notice is
    // when the actor sets the drawable's layer and its own row offset, and when a listed map
    // registers itself. The lambda returns a value, so it can only use EXPECT and not ASSERT.
    auto made = [&](const char* name) {
        auto* actor = dynamic_cast<SceneKivaActor*>(container->CreateActor(name, SceneKivaActor::kKindBackground));
        EXPECT_NE(actor, nullptr) << name;
        SG::ReferencePtr<DwR::DrawableObject> drawable(new (Mem::MakeTag("Test")) DwR::DrawableObject());
        actor->OnModelCreated(drawable.Get());
        EXPECT_EQ(SceneKivaActor::kLayerBg, drawable->layerIndex) << name;
        EXPECT_EQ(SceneKivaActor::kBackgroundRowOffset, actor->GetUpdateLevelOffset()) << name;
        return actor;
    };
    ASSERT_EQ(nullptr, SceneKivaActor::specialBackground());
    SceneKivaActor* other = made("lbg_100_00001");
    EXPECT_EQ(nullptr, SceneKivaActor::specialBackground()) << "not a listed map";
    SceneKivaActor* first = made("lbg_460_00001");
    EXPECT_EQ(first, SceneKivaActor::specialBackground());
    EXPECT_TRUE(first->isSpecialBackground());
    SceneKivaActor* second = made("lbg_461_00001");
    EXPECT_EQ(first, SceneKivaActor::specialBackground()) << "a second listed map does not replace it";
    EXPECT_FALSE(second->isSpecialBackground());
    // Destroying the registered actor clears the entry and does not pass it on to the second
    // listed map, which had its chance when its own drawable came. Only a new drawable notice
    // registers again.
    container->DestroyActor(first);
    EXPECT_EQ(nullptr, SceneKivaActor::specialBackground()) << "cleared while the other still exists";
    container->DestroyActor(second);
    EXPECT_EQ(nullptr, SceneKivaActor::specialBackground());
    // Once cleared, the next listed map's drawable registers it again.
    SceneKivaActor* again = made("lbg_462_00001");
    EXPECT_EQ(again, SceneKivaActor::specialBackground());
    container->DestroyActor(again);
    container->DestroyActor(other);
}

// What the field is told of engine actors: a background drawable offers its name and engine
// actor (a character's does not); every actor's end names it.
std::vector<std::string> gOffered, gReleased;
// Kept as an untyped pointer, just as the field's hook receives it.
const void* gOfferedActor = nullptr;

TEST_F(SkinnedCreateTest, BackgroundDrawablesAreOfferedToTheFieldByNameAndEveryActorsEndIsTold) {
    // The hooks are global. A copy of the present set is changed and installed, and the saved one
    // is put back before the test ends.
    const SceneActorFieldHooks saved = sceneActorFieldHooks();
    SceneActorFieldHooks hooks = saved;
    // Plain function pointers again, so both hooks write to globals. The names are copied into
    // strings because they are compared after the actors they belong to are gone.
    hooks.backgroundActorCreated = [](const FixedName& name, void* actor) {
        gOffered.emplace_back(name.c_str());
        gOfferedActor = actor;
    };
    hooks.engineActorDestroyed = [](const FixedName& name) { gReleased.emplace_back(name.c_str()); };
    setSceneActorFieldHooks(hooks);
    auto* container = SceneKivaActorContainer::instance();
    auto withDrawable = [&](const char* name, std::int32_t kind) {
        auto* actor = dynamic_cast<SceneKivaActor*>(container->CreateActor(name, kind));
        EXPECT_NE(actor, nullptr) << name;
        SG::ReferencePtr<DwR::DrawableObject> drawable(new (Mem::MakeTag("Test")) DwR::DrawableObject());
        actor->OnModelCreated(drawable.Get());
        return actor;
    };
    SceneKivaActor* board = withDrawable("brd_harbor", SceneKivaActor::kKindBackground);
    SceneKivaActor* chara = withDrawable("c001", SceneKivaActor::kKindCharacter);
    EXPECT_EQ(std::vector<std::string>{"brd_harbor"}, gOffered);
    // The pointer the field gets is the engine actor's, as a lookup by name answers it.
    EXPECT_EQ(static_cast<const Eng::Fw::SceneObject::Actor*>(board), gOfferedActor);
    EXPECT_TRUE(gReleased.empty());
    container->DestroyActor(board);
    container->DestroyActor(chara);
    // Both kinds are told of at their end, in the order in which they were destroyed, although
    // only the background was offered at its start.
    EXPECT_EQ((std::vector<std::string>{"brd_harbor", "c001"}), gReleased);
    setSceneActorFieldHooks(saved);
    gOffered.clear();
    gReleased.clear();
}

std::vector<std::string> gLogLines;
// Keeps only lines of level 2, so the comparison is not disturbed by anything the engine says at
// other levels.
int capture(const char* text, int level) {
    if (level == 2) gLogLines.emplace_back(text);
    return 0;
}

TEST_F(SkinnedCreateTest, ModelMemoryComesFromTheLayoutSpaceAndFallsBackToTheDefaultOneWithAMessage) {
    namespace Lay = Eng::Lay::Calyra;
    // The line is counted by comparing it whole, with its line break, so a changed wording fails
    // the first half of the test.
    const std::string fallback =
        "\xE2\x86\x91[Actor-Fixed] Don't worry lay memory fail, You got memory from default space\n";
    Eng::engineLogCallback = &capture;
    // No layout space bound: the default space serves the model, with the message.
    Lay::LayMemorySpace::ReleaseAll();
    gLogLines.clear();
    ASSERT_TRUE(player_->setUpCharacterActor(FixedName::fromText("c012"), "act1.c012"));
    ASSERT_NE(nullptr, player_->getEngineActor()->GetModelObject()->GetDrawable());
    EXPECT_EQ(1, std::count(gLogLines.begin(), gLogLines.end(), fallback));
    player_->releaseActor();
    // With the layout space the model takes its memory there, silently, and gives it back.
    ASSERT_TRUE(Lay::LayMemorySpace::Initialize(Mem::GetGlobalSpace(), 4));
    // The bytes in use before the build are the base for both checks: more while the model lives,
    // and exactly the same again after the release. The layout space therefore gets back
    // everything the model took.
    const auto before = Lay::LayMemorySpace::GetStatistics();
    gLogLines.clear();
    ASSERT_TRUE(player_->setUpCharacterActor(FixedName::fromText("c012"), "act1.c012"));
    ASSERT_NE(nullptr, player_->getEngineActor()->GetModelObject()->GetDrawable());
    EXPECT_EQ(0, std::count(gLogLines.begin(), gLogLines.end(), fallback));
    EXPECT_GT(Lay::LayMemorySpace::GetStatistics().caller.liveBytes, before.caller.liveBytes);
    player_->releaseActor();
    EXPECT_EQ(before.caller.liveBytes, Lay::LayMemorySpace::GetStatistics().caller.liveBytes);
    Lay::LayMemorySpace::ReleaseAll();
    // The quiet callback returns before the test ends, so what TearDown logs is not collected. The
    // callback from before the fixture is restored by TearDown itself.
    Eng::engineLogCallback = &quiet;
}

TEST_F(SkinnedCreateTest, ResourceRequestsByKind) {
    auto* container = SceneKivaActorContainer::instance();
    auto* bg = dynamic_cast<SceneKivaActor*>(container->CreateActor("lbg_100_00001", SceneKivaActor::kKindBackground));
    auto* chara = dynamic_cast<SceneKivaActor*>(container->CreateActor("chara", SceneKivaActor::kKindCharacter));
    ASSERT_TRUE(bg && chara);
    // The three-letter tags are spelled with an explicit zero so that each one has four
    // characters, like "sniv" and "btmx".
    const std::uint32_t tags[] = {SceneKivaActor::tagOf("btm\0"), SceneKivaActor::tagOf("bcm\0"),
                                  SceneKivaActor::tagOf("sniv"), SceneKivaActor::tagOf("btmx"),
                                  SceneKivaActor::tagOf("wrb\0")};
    for (std::uint32_t tag : tags) EXPECT_EQ(0u, bg->requestResource(tag, "lbg_100_00001_long_name")) << tag;
    EXPECT_STREQ("", bg->lastRequestName()) << "a background actor remembers no request";
    EXPECT_EQ(0u, chara->requestResource(SceneKivaActor::tagOf("wrb\0"), "c012_a_very_long_name"));
    // The name asked for is longer than what the actor remembers: "c012_a_very_long_name" is kept
    // as its first fifteen characters.
    EXPECT_STREQ("c012_a_very_lon", chara->lastRequestName()) << "the first 15 characters";

    // With the game's resource request installed every request of a character actor goes to
    // it, and so do the lookups its own references miss when an action part bound the actor
    // (it has a character); a background actor's never do.
    ASSERT_TRUE(player_->setUpCharacterActor(FixedName::fromText("c012"), "act1.c012"));
    auto* bound = dynamic_cast<SceneKivaActor*>(player_->getEngineActor());
    ASSERT_NE(nullptr, bound);
    FixedName spec{};
    ASSERT_TRUE(SceneKivaActor::boundCharaSpec(bound, &spec));
    EXPECT_STREQ("c012", spec.c_str());
    EXPECT_FALSE(SceneKivaActor::boundCharaSpec(chara, &spec));
    // Static, because the request below is installed as a plain function and can use these without
    // capturing them. Both are given fresh values before use.
    static Res::ResourceNode* answer = nullptr;
    static std::vector<std::string> asked;
    answer = gModel;
    asked.clear();
    setActorResourceRequest([](Varn::Kiva::Engine::Fw::SceneObject::Actor* actor, std::uint32_t,
                               const ::FixedName& name) -> Res::ResourceNode* {
        // Notes who asked and for what, and answers for a single name only. The order of these
        // notes is compared at the end, so the test sees which calls came here and also that the
        // others did not.
        asked.push_back(std::string(actor->GetName()) + " " + name.c_str());
        return std::string(name.c_str()) == "a2z_idle1_m" ? answer : nullptr;
    });
    const std::uint32_t mtb = Res::MakeTypeCode("mtb");
    // requestResource answers with a number, so the resource's address is compared in that form.
    // FindResource on the bound actor gives the same resource as a pointer.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(gModel), chara->requestResource(mtb, "a2z_idle1_m"));
    EXPECT_EQ(gModel, bound->FindResource(mtb, FixedName::fromText("a2z_idle1_m")));
    EXPECT_EQ(nullptr, bound->FindResource(mtb, FixedName::fromText("a2z_none")));
    EXPECT_EQ(nullptr, chara->FindResource(mtb, FixedName::fromText("a2z_idle1_m"))) << "no character: not asked";
    EXPECT_EQ(nullptr, bg->FindResource(mtb, FixedName::fromText("a2z_idle1_m")));
    EXPECT_EQ(0u, bg->requestResource(mtb, "a2z_idle1_m"));
    // The bound actor's request goes to the resource manager first-hand, not through its own
    // references and the world's graph before them (whose miss would be reported); an actor no
    // part bound looks there, the engine's way.
    const ::FixedName modelId = gModel->GetResourceId();
    const std::uint32_t modelKind = gModel->GetResourceType();
    // Both actors now hold the model among their references. The bound one asks the request first,
    // gets nothing for this name and answers null, while the unbound one finds it in its own
    // references. The references are taken off again so that the actors do not keep the root
    // alive.
    bound->AddReference(gModel, 0);
    chara->AddReference(gModel, 0);
    EXPECT_EQ(nullptr, bound->FindResource(modelKind, modelId));
    EXPECT_EQ(gModel, chara->FindResource(modelKind, modelId));
    bound->RemoveReference(gModel);
    chara->RemoveReference(gModel);
    const std::string boundName = bound->GetName();
    // Four notes and no more: the character's direct request and three lookups of the bound actor.
    // The lookups of the unbound character and everything of the background actor are missing
    // because they never reach the request.
    EXPECT_EQ(asked, (std::vector<std::string>{"chara a2z_idle1_m", boundName + " a2z_idle1_m", boundName + " a2z_none",
                                               boundName + " " + modelId.c_str()}));
    setActorResourceRequest(nullptr);
    EXPECT_EQ(nullptr, bound->FindResource(mtb, FixedName::fromText("a2z_idle1_m")));
    container->DestroyActor(bg);
    container->DestroyActor(chara);
}

// The footstep listener's set-up from the model's "fsb" resource: one record per entry, filled
// from the first entry asked for, feet found on the engine actor, a type-5 resource of another
// count than six without records, and no listener without an engine actor.
// A model with overlap volumes and additional collision data: the player makes its overlap
// controller with the physics, binds the named body, switches it by prop clips, rescales it
// with the model and lets it go with the actor; its result is its own, in mode 1.
TEST_F(SkinnedCreateTest, ThePlayerMakesItsOverlapControllerWithThePhysics) {
    EXPECT_EQ(player_->overlapResult().mode(), 1);
    EXPECT_EQ(player_->overlapResult().owner(), player_);
    ::Varn::Kiva::Engine::Kinet::Controller::PhysicsHost host;
    ASSERT_TRUE(host.Initialize());
    // The host lives in this test. It is put in the world before the part is built, since the
    // overlap controller is made during the build, and it is taken out again before it goes out of
    // scope.
    world_->host = &host;
    phbtest::PhbWriter w(false);
    w.Header(288);
    const std::size_t object = w.Object(2, "o_touch", true, 0, 40);
    const float at[3] = {0, 1, 0}, none[3] = {0, 0, 0};
    // The writer's calls answer with the offsets at which they put their records, and later calls
    // fill in or refer to those places. Both shapes stand at (0, 1, 0) and differ in name and in
    // the value written next.
    const std::size_t body = w.Shape(1, "body", "", 64, at, none), tail = w.Shape(1, "tail", "", 64, at, none);
    w.F32(body + 40, 0.5f);
    w.F32(tail + 40, 0.25f);
    // Room for two references twelve bytes apart, 24 bytes in all. The list then names this place
    // with a length of 2.
    const std::size_t entries = w.Take(24);
    w.Ref(entries, body);
    w.Ref(entries + 12, tail);
    w.List(object + 24, entries, 2);
    w.Objects({object});
    auto* phb = SO::Controllers::PhysicsResourceNode::CreateFromBytes(
        Res::MakeTypeCode("phb"), "c012.phb", w.bytes.data(), std::uint32_t(w.bytes.size()));
    ASSERT_NE(nullptr, phb);
    root_->AddChild(SG::ReferencePtr<SG::DagNode>(phb));
    fixtures::AcdbDesc desc;
    // Only "body" is named here, although the physics resource has a "tail" as well. That is why
    // one body is bound and not two.
    desc.entries = {{"body", "", 0.0f, 0, 0, 0x3}};
    const fixtures::Bytes data = fixtures::WriteAcdb(desc);
    root_->AddChild(SG::ReferencePtr<SG::DagNode>(
        AdditionalCollisionDataResourceNode::createByCopying("c012.acdb", data.data(), std::uint32_t(data.size()))));

    ASSERT_TRUE(player_->setUpCharacterActor(FixedName::fromText("c012"), "act1.c012"));
    SceneActorOverlapController* overlap = player_->overlapController();
    ASSERT_NE(nullptr, overlap);
    ASSERT_FALSE(overlap->inert());
    ASSERT_NE(nullptr, overlap->resource());
    ASSERT_EQ(1, overlap->boundCount());
    RD::RigidBody* bound = overlap->boundRecord(0)->body;
    ActionPropOperands clip;
    clip.name = FixedName::fromText("body");
    // A clip of kind 7 switches the named body off and one of kind 6 switches it on again. The
    // clip names the body by its shape's name.
    player_->onPropClip(7, clip, true);
    EXPECT_FALSE(bound->IsActive());
    player_->onPropClip(6, clip, true);
    EXPECT_TRUE(bound->IsActive());
    player_->setModelScale(2.0f);
    // The shape was written with 0.5 and stood at a height of 1. Under a model scale of 2 both its
    // size and its place double, to 1.0 and 2.0.
    EXPECT_FLOAT_EQ(1.0f, bound->GetFirstShape()->GetShapeData()->params.x);
    EXPECT_FLOAT_EQ(2.0f, bound->GetFirstShape()->GetShapeData()->local.row[3].y);
    player_->releaseActor();
    EXPECT_EQ(nullptr, player_->overlapController());
    world_->host = nullptr;
}

TEST_F(SkinnedCreateTest, TheFootstepListenerIsFilledFromTheFootSoundResource) {
    // Tried before there is an engine actor, so the set-up must refuse. The part has not taken the
    // listener then, and the test deletes it.
    auto* refused = new FootSeEventListener();
    EXPECT_FALSE(player_->setUpFootSounds_(refused, 2, 0)) << "no engine actor";
    EXPECT_EQ(nullptr, player_->footSeListener());
    delete refused;

    fixtures::FootSeDesc desc;
    desc.count = 3;
    // Three entries whose names are joints of the model, each with another height, so a record can
    // be matched with its entry by joint and by height.
    desc.entries = {{"trans", 0.25f}, {"body_center", 0.5f}, {"head", 1.0f}};
    const std::vector<std::uint8_t> bytes = fixtures::WriteFootSe(desc);
    FootSeResourceNode* fsb = FootSeResourceNode::createByCopying("c012.fsb", bytes.data(), std::uint32_t(bytes.size()));
    ASSERT_NE(nullptr, fsb);
    // The resource is added under the model's root before the part is built, where the set-up
    // looks for it.
    root_->AddChild(SG::ReferencePtr<SG::DagNode>(fsb));
    ASSERT_TRUE(player_->setUpCharacterActor(FixedName::fromText("c012"), "act1.c012"));
    SO::Actor* actor = player_->getEngineActor();
    ASSERT_NE(actor, nullptr);

    auto* listener = new FootSeEventListener();
    ASSERT_TRUE(player_->setUpFootSounds_(listener, 2, 0));
    EXPECT_EQ(listener, player_->footSeListener());
    EXPECT_EQ(player_, listener->owner());
    EXPECT_EQ(2u, listener->racialType());
    EXPECT_EQ(3u, listener->limbCount());
    EXPECT_TRUE(player_->areFootSoundsEnabled());
    EXPECT_NE(0u, listener->flags() & BaseFootSeEventListener::kEffectsEnabled);
    ASSERT_NE(nullptr, listener->limbs());
    // Record and entry have the same index when the first entry asked for is 0: record 0 is
    // "trans" and record 2 is "head" with its height of 1.0.
    EXPECT_EQ(actor->FindJointExact("trans"), listener->limbs()[0].footElement);
    EXPECT_EQ(actor->FindJointExact("head"), listener->limbs()[2].footElement);
    EXPECT_NEAR(1.0f, listener->limbs()[2].heightThreshold, 1e-6f) << "no owner scene actor adds no offset";
    EXPECT_EQ(-1, listener->limbs()[0].lowerJoint) << "an entry name of no row names no joints";

    // Rebuilt from the third entry: record 0 is entry 2, the rest stay empty.
    ASSERT_TRUE(player_->rebuildFootSounds(true));
    // A rebuild makes a new listener, so the pointer has to be fetched again and the earlier one
    // may no longer be used.
    FootSeEventListener* rebuilt = player_->footSeListener();
    ASSERT_NE(nullptr, rebuilt);
    ASSERT_NE(nullptr, rebuilt->limbs());
    EXPECT_EQ(actor->FindJointExact("head"), rebuilt->limbs()[0].footElement);
    EXPECT_EQ(-1, rebuilt->limbs()[1].footElement);

    // The six-legged kind builds records only for six entries.
    auto* sixLegs = new FootSeEventListener();
    ASSERT_TRUE(player_->setUpFootSounds_(sixLegs, 5, 0));
    EXPECT_EQ(nullptr, sixLegs->limbs());
    // The winged kind needs its four attach points.
    auto* winged = new FootSeEventListener();
    // A failed set-up also leaves the part without a listener: the six-legged one from before is
    // gone, and the refused one is the test's to delete.
    EXPECT_FALSE(player_->setUpFootSounds_(winged, 3, 0));
    EXPECT_EQ(nullptr, player_->footSeListener());
    delete winged;
    player_->releaseActor();
}


// ---- Actor elements: a skinned model of their own, schedules made by the schedule writer ----

std::map<std::string, SG::ReferencePtr<Res::ResourceNode>>* gElementSchedules = nullptr;
// The journal of schedule lookups and the table they are answered from are reached through
// globals, because the service is a plain function. The pointers lead into the running fixture or
// test and are cleared when it ends.
std::vector<std::string>* gLookups = nullptr;

Res::ResourceNode* gBareRoot = nullptr;  // a resource root without a model in it
// Gives the three cases a load can meet: a root with a model, a root without one, from which no
// model can be made, and no root at all.
Res::ResourceNode* findHero(const FixedName& model) {
    if (model == FixedName::fromText("c_bare")) return gBareRoot;
    return model == FixedName::fromText("c_hero") ? gModel : nullptr;
}
Res::ResourceNode* journalSchedule(std::int32_t kind, const FixedName& id, const FixedName& set, const FixedName&,
                                   const FixedName&) {
    // Each lookup is noted before it is answered, as the kind, the name and the set, so failed
    // lookups are in the journal too. Kind 2 reads the entries under "acb:" and any other kind
    // those under "mcb:", which lets "atk1" exist as an action and "walk3" only as a motion.
    gLookups->push_back(std::to_string(kind) + " " + id.c_str() + " " + set.c_str());
    auto it = gElementSchedules->find(std::string(kind == 2 ? "acb:" : "mcb:") + id.c_str());
    return it == gElementSchedules->end() ? nullptr : it->second.Get();
}

// Joins all messages now on the screen into one text. The tests search it for a phrase, so they
// depend neither on the row nor on what else is shown.
std::string screenReports() {
    std::string text;
    ScreenMessage m{};
    for (std::int32_t row = 0; row < screenMessageRowCount(); ++row)
        if (getScreenMessage(row, &m)) text += std::string(m.text) + "\n";
    return text;
}

// Gives scene elements of the actor kind everything they need to load a model and play a schedule:
// a scene with an owner object, the schedule singletons, and four small schedules under known
// names. The elements' engine actors live in the base fixture's world, so actorCount sees them
// appear and go.
class SceneElementActorTest : public SkinnedCreateTest {
protected:
    void SetUp() override {
        SkinnedCreateTest::SetUp();
        ThreadUtil::initialize();
        initDebugLog();
        ::vireo::testing::clearScreenMessages();
        // Set before the scene is created, so the scene finds a source of task ids from the start.
        setSceneTaskIdServerFactory([]() -> SceneTaskIdServer* { return new TaskIds; });
        scene_ = new Scene;
        namespace C = SO::Controllers;
        ASSERT_TRUE(C::SetupScheduleSingletons(nullptr));
        cuttest::LightSpec spec;
        spec.actors = {cuttest::MotionRecord(0, 0, 1)};
        // One motion on a block of ten frames. The same image serves all four names, so what tells
        // the schedules apart in these tests is the name looked up and not the content.
        spec.blocks[0].length = 10 * C::kScheduleTicksPerFrame;
        image_ = cuttest::WriteLightSchedule(spec);
        for (const char* key : {"mcb:idle1", "mcb:walk3", "mcb:walk4", "acb:atk1"}) {
            // The key is cut in two: its first three letters give the resource type, and the text
            // from the fifth character on is the name, past the colon. "mcb:walk3" becomes type
            // mcb, name walk3, while the table keeps the whole key.
            std::uint32_t type = Res::MakeTypeCode(std::string(key, 3).c_str());
            SG::ReferencePtr<Res::ResourceNode> node;
            factory_.CreateNodeFromMemory(node, &type, key + 4, image_.data(), std::uint32_t(image_.size()), 0);
            ASSERT_TRUE(node);
            schedules_[key] = node;
        }
        gElementSchedules = &schedules_;
        gLookups = &lookups_;
        // Starts from the table the base SetUp has already changed and replaces two more services.
        // The base TearDown restores the first saved copy, so nothing has to be undone here.
        ActionPlayerServices services = actionPlayerServices();
        services.findModelResource = &findHero;
        services.findSchedule = &journalSchedule;
        setActionPlayerServices(services);
        owner_ = scene_->createObject(kSceneObjectActor);
        bare_ = SG::ReferencePtr<Res::ResourceNode>(new (Mem::MakeTag("Test")) Res::ResourceRoot(Res::NameKey("c_bare")));
        gBareRoot = bare_.Get();
    }
    // The schedules are dropped after the scene, whose elements may still play them, and before
    // the schedule singletons are released. The base TearDown then takes away the world. Each
    // element is looked up by its id again, since a test may have deleted it.
    void TearDown() override {
        gBareRoot = nullptr;
        bare_ = {};
        // The elements' models go before the world that holds their actors.
        for (std::int32_t id : elements_)
            if (SceneElement* e = scene_->findElement(id)) e->asActor()->releaseModel();
        delete scene_;
        setSceneTaskIdServerFactory(nullptr);
        schedules_.clear();
        gElementSchedules = nullptr;
        gLookups = nullptr;
        SO::Controllers::ReleaseScheduleSingletons();
        ::vireo::testing::clearScreenMessages();
        SkinnedCreateTest::TearDown();
    }
    // Every element made is remembered by id, so TearDown can release the models of those that are
    // left. elements_.back() is therefore the latest one, which the deletion test uses.
    SceneElementActor* element() {
        elements_.push_back(scene_->createElement(kSceneElementActor, owner_));
        return scene_->findElement(elements_.back())->asActor();
    }
    // Counts the engine actors in the world's container. The base fixture's part builds none in
    // these tests, so the count is that of the elements' models.
    std::int32_t actorCount() { return world_->GetActorContainer()->GetActorCount(); }

    // Hands out rising numbers and takes none back. An id counts as known when it is not 0 and
    // lies below the next one to be given.
    struct TaskIds : SceneTaskIdServer {
        std::uint32_t issueId() override { return next++; }
        void releaseId(std::uint32_t) override {}
        bool isKnownId(std::uint32_t id) const override { return id != 0 && id < next; }
        std::uint32_t next = 0x30000001;
    };
    Scene* scene_ = nullptr;
    cuttest::Bytes image_;
    Eng::Cut::Scheduler::CutSceneResourceNodeFactory factory_;
    std::map<std::string, SG::ReferencePtr<Res::ResourceNode>> schedules_;
    std::vector<std::string> lookups_;
    std::vector<std::int32_t> elements_;
    std::int32_t owner_ = -1;
    SG::ReferencePtr<Res::ResourceNode> bare_;
};

TEST_F(SceneElementActorTest, TheMotionIsLookedUpAsAnActionThenAMotionWithIdle1InEach) {
    struct Case {
        const char* motion;
        std::vector<std::string> lookups;
        bool played;
    };
    // The order tried is the motion as an action, "idle1" as an action, the motion as a motion,
    // and "idle1" as a motion, up to the first that is found. "walk3" exists only as a motion and
    // is found third; "run9" exists nowhere and ends at "idle1"; an empty name skips its own
    // lookups and tries "idle1" twice.
    const Case cases[] = {
        {"walk3", {"2 walk3 set_a", "2 idle1 set_a", "1 walk3 set_a"}, true},
        {"atk1", {"2 atk1 set_a"}, true},
        {"run9", {"2 run9 set_a", "2 idle1 set_a", "1 run9 set_a", "1 idle1 set_a"}, true},
        {"", {"2 idle1 set_a", "1 idle1 set_a"}, true},
    };
    for (const Case& c : cases) {
        SceneElementActor* a = element();
        lookups_.clear();
        EXPECT_EQ(a->load("c_hero", "set_a", c.motion), c.played ? 1 : 0) << c.motion;
        EXPECT_EQ(lookups_, c.lookups) << c.motion;
        ASSERT_NE(a->model, nullptr) << c.motion;
        ASSERT_NE(a->motionLayer, nullptr) << c.motion;
        EXPECT_TRUE(a->motionLayer->IsLoop());
        // State 1 is a layer that plays. The layer also loops, for an element keeps its motion
        // until it is given another.
        EXPECT_EQ(a->motionLayer->GetState(), 1u);
        EXPECT_STREQ(a->modelName.c_str(), "c_hero");
        EXPECT_STREQ(a->attachName.c_str(), "set_a");
    }
}

TEST_F(SceneElementActorTest, WithoutAnyMotionTheModelStaysWithoutALayer) {
    // The lookup reads this very table through its global pointer, so emptying it makes every
    // lookup fail, the two for "idle1" included. The load then answers 0 although the model was
    // made and stays, so the result speaks of the motion.
    schedules_.clear();
    SceneElementActor* a = element();
    EXPECT_EQ(a->load("c_hero", "set_a", "walk3"), 0);
    EXPECT_NE(a->model, nullptr);
    EXPECT_EQ(a->motionLayer, nullptr);
    EXPECT_EQ(actorCount(), 1);
}

TEST_F(SceneElementActorTest, ANewMotionEndsThePreviousLayer) {
    SceneElementActor* a = element();
    ASSERT_EQ(a->load("c_hero", "set_a", "walk3"), 1);
    // The old layer is kept to be looked at afterwards. A new motion does not reuse it: the layer
    // goes to state 3 while another one starts in state 1.
    auto* first = a->motionLayer;
    ASSERT_EQ(a->playMotion("walk4"), 1);
    EXPECT_NE(a->motionLayer, first);
    EXPECT_EQ(first->GetState(), 3u);
    EXPECT_EQ(a->motionLayer->GetState(), 1u);
}

TEST_F(SceneElementActorTest, AMissingModelIsReportedAndLeavesNoActor) {
    SceneElementActor* a = element();
    EXPECT_EQ(a->load("c_none", "set_a", "walk3"), 0);
    EXPECT_EQ(a->model, nullptr);
    EXPECT_EQ(actorCount(), 0);
    EXPECT_NE(screenReports().find("モデル<c_none>が見つかりません。"), std::string::npos) << screenReports();
    // Without a model there is nothing to play on, so a motion asked for later is refused as well.
    EXPECT_EQ(a->playMotion("walk3"), 0);
}

TEST_F(SceneElementActorTest, AResourceThatMakesNoModelIsReportedAndLeavesNoActor) {
    SceneElementActor* a = element();
    EXPECT_EQ(a->load("c_bare", "set_a", "walk3"), 0);
    EXPECT_EQ(a->model, nullptr);
    EXPECT_EQ(actorCount(), 0);
    EXPECT_NE(screenReports().find("モデル<c_bare>の生成に失敗。"), std::string::npos) << screenReports();
    // The set's name is stored only by a load that gets its model, so here it is still empty.
    EXPECT_TRUE(a->attachName.c_str()[0] == '\0');
}

TEST_F(SceneElementActorTest, TwoElementsOfOneModelGetTwoEngineActorsOfTheirOwnNames) {
    SceneElementActor* a = element();
    SceneElementActor* b = element();
    ASSERT_EQ(a->load("c_hero", "set_a", "walk3"), 1);
    ASSERT_EQ(b->load("c_hero", "set_a", "walk3"), 1);
    ASSERT_EQ(actorCount(), 2);
    // The engine actor's name is built from the element's handle and the model's name. The handle
    // keeps two elements of the same model from sharing a name in the container.
    const std::string expected = "elemact" + std::to_string(a->handle()) + ".c_hero";
    EXPECT_EQ(expected, a->model->GetName());
    EXPECT_STRNE(a->model->GetName(), b->model->GetName());
    EXPECT_TRUE(a->releaseModel());
    // The second release finds no model and answers false. Only the first one takes an actor out
    // of the container.
    EXPECT_FALSE(a->releaseModel());
    EXPECT_EQ(actorCount(), 1);
}

std::vector<SO::Actor*>* gLater = nullptr;

TEST_F(SceneElementActorTest, AModelReleasedOffTheMainThreadIsLeftForTheScenesDeferredDeletion) {
    SceneElementActor* a = element();
    ASSERT_EQ(a->load("c_hero", "set_a", "walk3"), 1);
    // The pointer is kept because the element forgets its model on release, and the test has to
    // finish the deletion itself.
    SO::Actor* actor = a->model;
    std::vector<SO::Actor*> later;
    gLater = &later;
    ActionPlayerServices services = actionPlayerServices();
    // The answer makes the release believe that it runs on another thread. It then must not delete
    // the actor and only hands it to the second service, so the container still counts one.
    services.isMainThread = [] { return false; };
    services.destroyEngineActorLater = [](SO::Actor* made) { gLater->push_back(made); };
    setActionPlayerServices(services);
    EXPECT_TRUE(a->releaseModel());
    EXPECT_EQ(later, std::vector<SO::Actor*>{actor});
    EXPECT_EQ(actorCount(), 1);
    // The scene's safe point deletes it on the main thread.
    services.isMainThread = nullptr;
    setActionPlayerServices(services);
    // With the thread service set back to null the call is treated as one on the main thread, and
    // the actor is deleted at once.
    deleteEngineActor(actor);
    EXPECT_EQ(actorCount(), 0);
    gLater = nullptr;
}

TEST_F(SceneElementActorTest, TheModelFollowsTheOwnerAndPlaysAtTheScenesSpeed) {
    SceneElementActor* a = element();
    ASSERT_EQ(a->load("c_hero", "set_a", "walk3"), 1);
    Eng::Math::Matrix44 m;
    m.setIdentity();
    m[3] = Eng::Math::Vector(1.0f, 2.0f, 3.0f, 1.0f);
    // The owner is moved and the element is not told. It reads the owner's matrix in its own
    // update and places its model there.
    scene_->findObject(owner_)->setGlobalMatrix(m, false, false);
    // A speed the scene would not give, so that the two updates can be told apart: the one without
    // a step leaves 0.25, the one with a step replaces it by the scene's factor.
    a->motionLayer->SetSpeed(0.25f);
    a->update(0);  // no step: the speed stays
    EXPECT_FLOAT_EQ(a->motionLayer->GetSpeed(), 0.25f);
    a->update(33);
    ASSERT_NE(a->model->GetModelObject(), nullptr);
    const Eng::Math::Matrix44& placed = a->model->GetModelObject()->GetMatrix();
    EXPECT_FLOAT_EQ(placed[3].x, 1.0f);
    EXPECT_FLOAT_EQ(placed[3].y, 2.0f);
    EXPECT_FLOAT_EQ(placed[3].z, 3.0f);
    EXPECT_FLOAT_EQ(a->motionLayer->GetSpeed(), Scene::speedFactor());
    // While the scene is paused the update sets the speed to 0. The layer stays in place and only
    // stands still.
    scene_->setPaused(true);
    a->update(33);
    EXPECT_FLOAT_EQ(a->motionLayer->GetSpeed(), 0.0f);
    scene_->setPaused(false);
}

TEST_F(SceneElementActorTest, CommandOneFiftyNineShowsAndHidesEveryElementModel) {
    SceneElementActor* a = element();
    SceneElementActor* b = element();
    SceneElementActor* none = element();  // never loaded: nothing to show
    ASSERT_EQ(a->load("c_hero", "set_a", "walk3"), 1);
    ASSERT_EQ(b->load("c_hero", "set_a", "walk3"), 1);
    ASSERT_TRUE(a->model->IsVisible());
    // Posting only queues the command, and the models change when the lists are run. The value 0
    // hides and 1 shows, for all element models at once, and an element without a model is passed
    // over.
    scene_->post(0, false, 159, SceneValue16::ofInt(0));
    scene_->runMainCommandLists();
    EXPECT_FALSE(a->model->IsVisible());
    EXPECT_FALSE(b->model->IsVisible());
    EXPECT_EQ(none->model, nullptr);
    scene_->post(0, false, 159, SceneValue16::ofInt(1));
    scene_->runMainCommandLists();
    EXPECT_TRUE(a->model->IsVisible());
    EXPECT_TRUE(b->model->IsVisible());
}

TEST_F(SceneElementActorTest, DeletingTheElementReleasesItsActor) {
    SceneElementActor* a = element();
    ASSERT_EQ(a->load("c_hero", "set_a", "walk3"), 1);
    // The release is queued too, so the element can no longer be found only after the command
    // lists have run. Its id stays in elements_, and TearDown skips it because the lookup gives
    // null.
    scene_->releaseElement(elements_.back());
    scene_->runMainCommandLists();
    EXPECT_EQ(scene_->findElement(elements_.back()), nullptr);
    EXPECT_EQ(actorCount(), 0);
}

// The aiming pose of a real model on the scene's actor: the current action "idle" starts
// "t_idle" as an additive slot of the main part, posed at frame 10 for a target straight
// ahead; "walk" has no "t_walk", so the aiming slot goes and none is started.
TEST_F(SkinnedGroundTest, TheAimingPoseOfARealModelPlaysItsAimingMotionBesideTheAction) {
    namespace C = SO::Controllers;
    ASSERT_TRUE(C::SetupScheduleSingletons(nullptr));
    std::map<std::string, SG::ReferencePtr<Res::ResourceNode>> schedules;
    std::vector<std::string> lookups;
    {
        cuttest::LightSpec spec;
        spec.actors = {cuttest::MotionRecord(0, 0, 1)};
        // Sixty frames, long enough to hold the frame 10 at which the aiming motion is posed.
        spec.blocks[0].length = 60 * C::kScheduleTicksPerFrame;
        const cuttest::Bytes image = cuttest::WriteLightSchedule(spec);
        Eng::Cut::Scheduler::CutSceneResourceNodeFactory factory;
        // There is a "t_idle" to aim with for "idle" but no "t_walk" for "walk", and that
        // difference is what the two halves of the test are about.
        for (const char* key : {"mcb:idle", "mcb:t_idle", "mcb:walk"}) {
            std::uint32_t type = Res::MakeTypeCode(std::string(key, 3).c_str());
            SG::ReferencePtr<Res::ResourceNode> node;
            factory.CreateNodeFromMemory(node, &type, key + 4, image.data(), std::uint32_t(image.size()), 0);
            ASSERT_TRUE(node);
            schedules[key] = node;
        }
    }
    // Both globals point at local objects of this test. At the end the services are restored first
    // and the globals cleared after, so the lookup, which reads them unchecked, is no longer
    // installed when they become null.
    gElementSchedules = &schedules;
    gLookups = &lookups;
    const ActionPlayerServices saved = actionPlayerServices();
    ActionPlayerServices services = saved;
    services.findSchedule = &journalSchedule;
    setActionPlayerServices(services);

    SO::Actor* engine = player_->getEngineActor();
    ASSERT_NE(engine, nullptr);
    actor_->setRole(SceneObject::kRolePlayer, false);
    main_->bindEngineActor(engine);
    animation::TargettingPoseController* aim = main_->modelControls().targettingPose();
    ASSERT_NE(aim, nullptr);
    ASSERT_TRUE(main_->requestAction(FixedName::fromText("idle"), ActionRequest{}, nullptr));
    aim->setFlags(animation::TargettingPoseController::kActive | animation::TargettingPoseController::kDirection);
    aim->update(33);
    EXPECT_EQ(aim->aimMotion(), "t_idle");
    // The controller keeps its layer without knowing its type; in a real part it is an action
    // slot, and the cast brings it back.
    auto* slot = static_cast<ActionSlot*>(aim->aimLayer());
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->actionId, FixedName::fromText("t_idle"));
    EXPECT_NE(slot->flags & ActionSlot::kAdditive, 0u);
    EXPECT_NE(main_->currentSlot(), slot);  // the action goes on playing
    EXPECT_NEAR(aim->lastFrame(), 10.0f, 1e-4f);
    std::int32_t at = 0;
    slot->clip->GetCurrentTime(&at);
    // The controller's own record of the frame is one thing and the clip's time another. Frame 10
    // has to arrive in the clip as ten times the ticks of a frame.
    EXPECT_EQ(at, 10 * std::int32_t(C::kScheduleTicksPerFrame));

    ASSERT_TRUE(main_->requestAction(FixedName::fromText("walk"), ActionRequest{}, nullptr));
    aim->update(33);
    // The name follows the action even when there is no such motion. Whether something aims can be
    // told only by the layer, which is null here.
    EXPECT_EQ(aim->aimMotion(), "t_walk");
    EXPECT_EQ(aim->aimLayer(), nullptr);
    EXPECT_FALSE(main_->isActionPlaying(FixedName::fromText("t_idle")));

    // Target joints of other objects come from their models.
    SceneActorAimHost host(actor_, main_);
    Eng::Math::Vector at3;
    Eng::Math::Matrix44 head;
    engine->GetJointWorldMatrix(head, 2);
    // The host finds the other object by its handle and asks that object's model for the joint. An
    // index at the joint count or an unknown handle answers false.
    ASSERT_TRUE(host.objectJointPosition(handle_, 2, at3));
    EXPECT_NEAR(at3.y, head.row[3].y, 1e-6f);
    EXPECT_FALSE(host.objectJointPosition(handle_, engine->GetJointCount(), at3));
    EXPECT_FALSE(host.objectJointPosition(-1, 2, at3));
    EXPECT_EQ(host.objectAttachJoint(handle_, 0), -1);  // entry 0 names nothing
    EXPECT_EQ(host.objectAttachJoint(-1, 1), -1);
    // Goes through the whole table of attach points and leaves out entries without a name. A point
    // whose joint this model lacks gives -1 on both sides of the comparison.
    for (std::int32_t point = 1; point < SceneActorActionPlayer::kAttachPoints; ++point) {
        const char* name = SceneActorActionPlayer::getAttachPointName(point);
        if (name) {
            EXPECT_EQ(host.objectAttachJoint(handle_, point), engine->FindJointExact(name)) << name;
        }
    }

    main_->bindEngineActor(nullptr);
    setActionPlayerServices(saved);
    gElementSchedules = nullptr;
    gLookups = nullptr;
    schedules.clear();
    C::ReleaseScheduleSingletons();
}

}  // namespace
}  // namespace vireo::scene::test

namespace vireo::scene::test {
namespace {

// A model with facial joints: the main part's enhance controller faces it through the engine
// skeleton, and the part's frame hook turns the eyes by the look.
class SkinnedFaceTest : public SkinnedCreateTest {
protected:
    // Two eyes and a jaw are enough for the face to find something, while the model has no brows,
    // so both kinds of rig entries occur.
    SkinnedFaceTest() { jointNames_ = {"trans", "body_center", "head", "R_eye", "L_eye", "C_jaw"}; }
    void SetUp() override {
        SkinnedCreateTest::SetUp();
        // The enhance controller is looked at on a part that has an actor behind it, and this
        // plain SceneActor serves as one without any scene.
        controller_.setOwner(&owner_);
    }
    void TearDown() override {
        // The engine actor is released while the owner is still in place, and the owner is taken
        // off only then. It has to be taken off, because owner_ belongs to the derived fixture and
        // is destroyed before controller_, which would keep pointing at it.
        SkinnedCreateTest::TearDown();
        controller_.setOwner(nullptr);
    }
    SceneActor owner_;
};

TEST_F(SkinnedFaceTest, TheMainPartsFaceIsTheModelsSkeletonAndTheEyesFollowTheLook) {
    ASSERT_TRUE(player_->setUpCharacterActor(FixedName::fromText("c012"), "act1.c012"));
    animation::EnhanceAnimationController* enhance = player_->getEnhanceController();
    ASSERT_NE(enhance, nullptr);
    animation::FacialController* face = enhance->facial();
    ASSERT_NE(face, nullptr);
    SO::Actor* engine = player_->getEngineActor();
    SG::Skeleton* skeleton = engine->GetModelObject()->GetMotionController()->GetSkeleton();
    const std::int32_t rightEye = skeleton->FindJointIndex("R_eye");
    const std::int32_t jaw = skeleton->FindJointIndex("C_jaw");
    ASSERT_GE(rightEye, 0);
    // The rig is a table from the face's own joint numbers to the skeleton's: 7 is the right eye
    // and 23 the jaw. A face joint the model lacks holds -1.
    EXPECT_EQ(face->rig().jointIndex[7], rightEye);
    EXPECT_EQ(face->rig().jointIndex[23], jaw);
    EXPECT_EQ(face->rig().jointIndex[0], -1);  // no brows on this model

    // With the snap flag the eyes take their targets at once, so a single run of the hook must
    // show the full values.
    face->controllerFlags |= animation::FacialController::kEyesSnap;
    face->eyeYawTarget = 0.25f;
    face->eyePitchTarget = -0.125f;
    skeleton->GetPose(rightEye)->rotationOffset = Eng::Math::Vector(0, 0, 0, 0);
    std::int32_t ticks = 10000;
    // The hook is static and gets only the engine actor, from which it has to find the part. The
    // yaw of 0.25 arrives in the offset's y and the pitch of -0.125 in its z.
    SceneActorActionPlayer::transformUpdatedHook(engine, &ticks);
    EXPECT_FLOAT_EQ(skeleton->GetPose(rightEye)->rotationOffset.y, 0.25f);
    EXPECT_FLOAT_EQ(skeleton->GetPose(rightEye)->rotationOffset.z, -0.125f);

    // The facial joints read and write the skeleton's local poses.
    SceneActorFacialJoints joints(player_);
    animation::FacialPose pose;
    ASSERT_TRUE(joints.readPose(jaw, pose));
    pose.translation = Eng::Math::Vector(0.5f, 0.25f, 0.0f, 1.0f);
    // A turn about a single axis, so only z and w of the quaternion are of interest. They are
    // compared without sign, since reading back may give the negative of the same rotation.
    pose.rotation = Eng::Math::Quaternion::fromEuler(0.0f, 0.0f, 0.5f);
    joints.writePose(jaw, pose);
    animation::FacialPose back;
    ASSERT_TRUE(joints.readPose(jaw, back));
    EXPECT_FLOAT_EQ(back.translation.x, 0.5f);
    EXPECT_NEAR(std::fabs(back.rotation.z), std::fabs(pose.rotation.z), 1e-5f);
    EXPECT_NEAR(std::fabs(back.rotation.w), std::fabs(pose.rotation.w), 1e-5f);
    EXPECT_FALSE(joints.readPose(skeleton->GetJointCount(), back));
    EXPECT_FALSE(joints.readPose(-1, back));
    player_->releaseActor();
    EXPECT_FALSE(joints.readPose(jaw, back));  // the engine actor went: nothing to read
}

// A matrix handed to the controller reaches what is drawn: after the engine actor's transform
// step the drawable's world matrix stands where the controller put it, and the controller
// reads it back (a part without a proxy: the model object alone carries it).
TEST_F(SkinnedCreateTest, TheControllersMatrixMovesTheDrawnModel) {
    using Eng::Math::Matrix44;
    using Eng::Math::Vector;
    ASSERT_TRUE(player_->setUpCharacterActor(FixedName::fromText("t9"), "act1.t9"));
    SO::Actor* actor = player_->getEngineActor();
    ASSERT_NE(nullptr, actor);
    ASSERT_EQ(nullptr, player_->proxyController());
    DwR::DrawableObject* drawable = actor->GetModelObject()->GetDrawable();
    ASSERT_NE(nullptr, drawable);
    // The negated x and z axes are a half turn about y, and the model stands at z = 6. A
    // transposed or partly copied matrix would show in the checks of the drawable's translation
    // and its z axis.
    Matrix44 placed;
    placed.setIdentity();
    placed[0] = Vector(-1.0f, 0.0f, 0.0f, 0.0f);
    placed[2] = Vector(0.0f, 0.0f, -1.0f, 0.0f);
    placed[3] = Vector(0.0f, 0.0f, 6.0f, 1.0f);
    controller_.setMatrix(placed, 1);
    std::int32_t frame = 0;
    // The matrix reaches the drawable in the engine actor's transform step and not when it is set,
    // so the step is run by hand before the drawable is read.
    actor->UpdateAttachment(&frame);
    EXPECT_NEAR(0.0f, drawable->matrix[3].x, 1e-4f);
    EXPECT_NEAR(6.0f, drawable->matrix[3].z, 1e-4f);
    EXPECT_NEAR(-1.0f, drawable->matrix[2].z, 1e-4f);
    Matrix44 back;
    controller_.getMatrix(back);  // answers 0 without a proxy, the model's matrix all the same
    EXPECT_NEAR(6.0f, back[3].z, 1e-4f);
    player_->releaseActor();
}

}  // namespace
}  // namespace vireo::scene::test

namespace vireo::scene::test {
namespace {

// The layout ground of the walk: material 1 below x = 1, material 2 (with rain, slope 3 and no
// foot IK) below x = 2, water below x = 3, nothing beyond.
struct WalkGround {
    // The tests compare the number of entries and the last height, so this list tells both whether
    // the query cast at all and from where.
    std::vector<float> castFrom;  // each cast's start height
    std::map<std::string, std::int32_t> attributes[3];
    std::int32_t face = 0;
};
// The ground in use. The hooks read it without a check, so a test sets it before a query can cast
// and clears it when it is done.
WalkGround* gWalkGround = nullptr;
// The two behaviour bits, 22 and 28, that the walk expects on its part before any foot sound can
// be asked for.
constexpr std::uint32_t kVisibleSkinned = (1u << 22) | (1u << 28);

MapServiceHooks walkGroundHooks() {
    MapServiceHooks hooks;
    // Answers from the start point's x alone. At 1.5 it is neither below 1 nor beyond 2, so face 1
    // is chosen. The hit is at height 0 under the start, and from x = 3 on the cast misses without
    // writing the output.
    hooks.castLayoutSegment = [](const float from[4], const float*, std::uint32_t, LayoutCollisionHit* out) {
        gWalkGround->castFrom.push_back(from[1]);
        if (from[0] >= 3.0f) return false;
        *out = LayoutCollisionHit{};
        gWalkGround->face = from[0] < 1.0f ? 0 : (from[0] < 2.0f ? 1 : 2);
        out->position[0] = from[0];
        out->position[2] = from[2];
        out->hasAttributes = true;
        out->face = gWalkGround;
        // The attributes are asked for by name after the cast. The face pointer is the ground
        // itself and the set is the one the latest cast chose, so they have to be read before the
        // next cast. A name the set lacks answers false and leaves the value alone.
        out->attribute = [](const void* face, const char* name, std::int32_t* value) {
            const auto* ground = static_cast<const WalkGround*>(face);
            const auto& set = ground->attributes[ground->face];
            auto it = set.find(name);
            if (it == set.end()) return false;
            *value = it->second;
            return true;
        };
        return true;
    };
    return hooks;
}

// The pack and the entry of each sound asked for, in order. Each event in the walk clears the list
// first.
std::vector<std::pair<std::string, std::int32_t>> gGroundPlays;

// A walking character's ground query fills what its foot sounds read: over each material its
// steps come from that material's pack, its other foot events from the spec's own pack, on
// water from the water entries of the spec's pack; off the ground nothing sounds, and the
// query leaves the ground attributes on the actor.
TEST_F(SkinnedGroundTest, AWalkOverTwoMaterialsAndWaterRequestsEachGroundsPacks) {
    SO::Actor* engine = player_->getEngineActor();
    ASSERT_NE(engine, nullptr);
    ASSERT_NO_FATAL_FAILURE(bindWithFootSe(engine, {{"R_tibia", 100.0f}, {"L_tibia", 100.0f}}));
    main_->setBehaviourFlag(28, true);  // the model has a skeleton, as its creation records
    main_->setEngineActorUserData(true);  // the hooks find this part
    ASSERT_EQ(kVisibleSkinned, main_->behaviourFlags() & kVisibleSkinned);
    // The spec row leads to both kinds of packs: its sound name se_c012 is the character's own
    // pack, and its foot attribute set fa_c012 gives the one for each material.
    main_->setCharaSpec(FixedName::fromText("c012"));
    auto* listener = new FootSeEventListener();
    ASSERT_TRUE(main_->setUpFootSounds_(listener, 2, 0));
    WalkGround ground;
    ground.attributes[0] = {{"Material", 1}};
    ground.attributes[1] = {{"Material", 2}, {"Raindrop", 1}, {"Slope", 3}, {"Ik", 1}, {"BattleArea", 5}};
    ground.attributes[2] = {{"Material", 3}};
    gWalkGround = &ground;
    setMapServiceHooks(walkGroundHooks());
    // A map must count as loaded, or the query would miss without casting.
    sheet_->setMapLoaded(7, 0);
    actor_->objectFlagWord1 |= 1u << 22;  // queried on every frame
    main_->setCollisionModeB(false);      // one collision mode: the ray starts 100 higher
    FootSeHooks hooks;
    hooks.playFootSe = [](sound::SoundHandle*, const FixedName& pack, std::int32_t entry, float, const float*,
                          std::uint8_t) { gGroundPlays.push_back({pack.c_str(), entry}); };
    setFootSeHooks(hooks);
    SG::Skeleton* skeleton = engine->GetModelObject()->GetMotionController()->GetSkeleton();
    ASSERT_NE(nullptr, skeleton);

    using Plays = std::vector<std::pair<std::string, std::int32_t>>;
    struct Step {
        float x;
        // On the second ground rain gives bit 0, the slope 3 goes to bit 2 and up, and the battle
        // area 5 to bit 11 and up: 0x1 + 0xC + 0x2800 = 0x280D. Bit 1 stands on the two grounds
        // that do not switch foot IK off, which leaves them with 0x2. Without ground nothing is
        // set.
        std::uint32_t layoutBits;  // the ground attributes the query leaves
        Plays walk, squat;         // what a step and a squat request there
    } steps[] = {
        {0.5f, 0x2, {{"se_grass", 0}}, {{"se_c012", 6}}},
        {1.5f, 0x1 | (3u << 2) | (5u << 11), {{"se_stone", 0}}, {{"se_c012", 6}}},
        {2.5f, 0x2, {{"se_c012", 12}}, {}},
        {3.5f, 0x0, {}, {{"se_c012", 6}}},
    };
    std::int32_t elapsed = 10000;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.x);
        engine->SetPosition(Eng::Math::Vector(step.x, 0.0f, 0.0f, 1.0f));
        skeleton->SkeletonMatrix().setTranslation(Eng::Math::Vector(step.x, 0.0f, 0.0f, 1.0f));
        skeleton->UpdateAllMatrices();
        const std::size_t casts = ground.castFrom.size();
        // The hook is called as the engine's physics would call it, and it must cast exactly once
        // for a step. The count is an ASSERT because the height check reads the last entry.
        SceneActorActionPlayer::physicsSecondHook(engine, &elapsed);
        ASSERT_EQ(casts + 1, ground.castFrom.size());
        EXPECT_NEAR(main_->getTransPosition().y + 100.0f + 1.0f, ground.castFrom.back(), 1e-3f)
            << "100 above the trans point, the lookup's 1.0 above that";
        // The mask takes in the bits the query writes and leaves out bit 10, so whatever else the
        // actor keeps in this word does not matter.
        EXPECT_EQ(step.layoutBits, actor_->layoutFlags & 0x7BFFu);
        EXPECT_EQ(step.x < 3.0f, (main_->stateFlags() & 4u) != 0) << "ground found";
        EXPECT_EQ("se_c012", std::string(main_->footGround().charaPack.c_str()));
        // Event 0 is a step and 6 a squat. A step uses the ground's pack, on water entry 12 of the
        // character's own pack; a squat uses the character's pack everywhere but on water, where
        // nothing is asked for.
        for (int event : {0, 6}) {
            gGroundPlays.clear();
            FootFrameEvents events;
            events.foot.kind = event;
            events.foot.index = 0;
            events.foot.strength = 0.5f;
            FootFrameState state;
            state.seconds = 1.0f;  // past the foot's cooldown
            listener->dispatchEvents(events, state);
            EXPECT_EQ(event == 0 ? step.walk : step.squat, gGroundPlays) << event;
        }
    }
    EXPECT_EQ(0.0f, main_->groundQueryPoint().x) << "a miss forgets the query point";
    setFootSeHooks(FootSeHooks{});
    gWalkGround = nullptr;
    main_->releaseFootSounds();
    main_->bindEngineActor(nullptr);
}

// The query's throttle and its answers without ground: with both collision modes the ray
// starts at the trans point, a move of 0.2 asks nothing and 0.3 asks again; without a loaded
// map, or without a data sheet, the query misses and clears what a hit left.
TEST_F(SkinnedGroundTest, TheGroundQueryWaitsForAMoveAndMissesWithoutAMapOrASheet) {
    SO::Actor* engine = player_->getEngineActor();
    ASSERT_NE(engine, nullptr);
    main_->bindEngineActor(engine);
    main_->setCharaSpec(FixedName::fromText("c012"));
    WalkGround ground;
    ground.attributes[0] = {{"Material", 1}};
    gWalkGround = &ground;
    setMapServiceHooks(walkGroundHooks());
    sheet_->setMapLoaded(7, 0);
    actor_->objectFlagWord1 |= 1u << 22;
    SG::Skeleton* skeleton = engine->GetModelObject()->GetMotionController()->GetSkeleton();
    // Places the engine actor and its skeleton, brings the joints up to date and runs the query.
    // The result tells whether a query was made at all; whether it found ground shows in the
    // part's state bit 4 and its names.
    auto moveTo = [&](float x) {
        engine->SetPosition(Eng::Math::Vector(x, 0.0f, 0.0f, 1.0f));
        skeleton->SkeletonMatrix().setTranslation(Eng::Math::Vector(x, 0.0f, 0.0f, 1.0f));
        skeleton->UpdateAllMatrices();
        return main_->updateGroundSurface(actor_);
    };
    main_->setCollisionModeA(true);
    main_->setCollisionModeB(true);
    EXPECT_TRUE(moveTo(0.5f));
    EXPECT_NEAR(main_->getTransPosition().y + 1.0f, ground.castFrom.back(), 1e-3f) << "no lift";
    EXPECT_EQ("se_grass", std::string(main_->footGround().pack.c_str()));
    // The distance is taken from the point of the last query, not from the last place. From 0.5 to
    // 0.7 nothing is asked, so 0.8 is again measured from 0.5, which makes 0.3 and is enough. Two
    // casts in all.
    EXPECT_FALSE(moveTo(0.7f)) << "0.2 sideways";
    EXPECT_TRUE(moveTo(0.8f)) << "0.3 sideways";
    EXPECT_EQ(2u, ground.castFrom.size());

    sheet_->clearMapLoaded();
    // All the bits are set by hand, so the check below sees them cleared by the miss and not
    // simply never set.
    actor_->layoutFlags |= 0x7BFFu;
    // The answer is true although nothing was found: the query ran, and its result is that there
    // is no ground. A caller that wants to know of the ground has to look at the state bit.
    EXPECT_TRUE(moveTo(0.0f));
    EXPECT_EQ(2u, ground.castFrom.size()) << "no map: nothing is cast";
    EXPECT_EQ(0u, actor_->layoutFlags & 0x7BFFu);
    EXPECT_TRUE(main_->footGround().pack.isEmpty());
    EXPECT_TRUE(main_->footGround().material.isEmpty());
    EXPECT_EQ(0u, main_->stateFlags() & 4u);

    sheet_->setMapLoaded(7, 0);
    EXPECT_TRUE(moveTo(0.5f));
    EXPECT_EQ("grass", std::string(main_->footGround().material.c_str()));
    // The ground was found again just before, so the material name goes from "grass" to empty
    // because of the missing sheet. The sheet is put back afterwards, as TearDown's other steps
    // expect it.
    setCurrentDataSheet(nullptr);
    EXPECT_TRUE(moveTo(1.0f));
    EXPECT_TRUE(main_->footGround().material.isEmpty()) << "no data sheet: a miss";
    setCurrentDataSheet(sheet_.get());
    gWalkGround = nullptr;
    main_->bindEngineActor(nullptr);
}

// In battle the query's names go to the part the battle style picks (this part when that one
// is missing), and the scene's probe-exclusion body sits out each query and is back after it.
std::int32_t gQueryStyleSlot = 0;
// Starts as true and is set to true again before each case, so only a cast made while the body was
// switched off can turn it to false.
bool gExcludedActiveDuringCast = true;
RD::RigidBody* gExcluded = nullptr;
TEST_F(SkinnedGroundTest, TheQueryNamesTheBattleStylesPartAndSparesTheExcludedBody) {
    SO::Actor* engine = player_->getEngineActor();
    ASSERT_NE(engine, nullptr);
    main_->bindEngineActor(engine);
    main_->setCharaSpec(FixedName::fromText("c012"));
    SceneActorActionController* controller = main_->actionController();
    ASSERT_NE(nullptr, controller);
    // A second part beside the main one, to receive the names when the battle style picks it. It
    // needs no engine actor, only the spec.
    ASSERT_TRUE(controller->createPart(10));
    SceneActorActionPlayer* styled = controller->getPart(10);
    styled->setCharaSpec(FixedName::fromText("c012"));
    WalkGround ground;
    // The same material on all three faces, so the pack's name is the same in every case and only
    // the part that receives it differs.
    for (auto& face : ground.attributes) face = {{"Material", 1}};
    gWalkGround = &ground;
    MapServiceHooks hooks = walkGroundHooks();
    hooks.castLayoutSegment = [](const float from[4], const float* to, std::uint32_t options, LayoutCollisionHit* out) {
        // Looks at the body's state in the middle of the query, which no check before or after
        // could see, and then lets the usual walk ground answer.
        gExcludedActiveDuringCast = gExcluded->IsActive();
        return walkGroundHooks().castLayoutSegment(from, to, options, out);
    };
    setMapServiceHooks(hooks);
    sheet_->setMapLoaded(7, 0);
    actor_->objectFlagWord1 |= 1u << 22;
    gExcluded = floor_;
    ASSERT_TRUE(floor_->IsActive());
    scene_->probeExclusionBody = floor_;
    SceneActorFieldHooks field;
    field.battleStylePartIndex = [] { return gQueryStyleSlot; };
    setSceneActorFieldHooks(field);
    SG::Skeleton* skeleton = engine->GetModelObject()->GetMotionController()->GetSkeleton();
    struct Case {
        std::int32_t slot;
        float x;
        SceneActorActionPlayer* receiver;
    } cases[] = {{1, 0.5f, styled}, {0, 1.5f, main_}, {2, 2.5f, main_}};
    // Style 1 leads to the created part, 0 to the main part, and 2 to a part that does not exist,
    // for which the main part steps in. The places lie 1.0 apart, so the query's wait for a move
    // never holds a case back.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        gQueryStyleSlot = c.slot;
        main_->footGround() = {};
        styled->footGround() = {};
        gExcludedActiveDuringCast = true;
        engine->SetPosition(Eng::Math::Vector(c.x, 0.0f, 0.0f, 1.0f));
        skeleton->SkeletonMatrix().setTranslation(Eng::Math::Vector(c.x, 0.0f, 0.0f, 1.0f));
        skeleton->UpdateAllMatrices();
        ASSERT_TRUE(main_->updateGroundSurface(actor_));
        EXPECT_EQ("se_grass", std::string(c.receiver->footGround().pack.c_str()));
        SceneActorActionPlayer* other = c.receiver == main_ ? styled : main_;
        EXPECT_TRUE(other->footGround().pack.isEmpty());
        EXPECT_FALSE(gExcludedActiveDuringCast);
        // The body must be active again after each query. It is the fixture's floor, and every
        // other physics ray would miss if it stayed off.
        EXPECT_TRUE(floor_->IsActive());
    }
    // The scene must not keep the floor, which TearDown deletes, and the field hooks are global.
    // The created part is removed while the controller is still at hand.
    scene_->probeExclusionBody = nullptr;
    setSceneActorFieldHooks(SceneActorFieldHooks{});
    gWalkGround = nullptr;
    gExcluded = nullptr;
    controller->removePart(10);
    main_->bindEngineActor(nullptr);
}

// A spec with an attribute-effect set whose family gives no foot-sound type is reported to the
// sound planner; a spec without a family row gets no listener and its own report.
TEST_F(SkinnedGroundTest, AFamilyWithoutAFootSoundTypeIsReportedForASpecWithAnAttributeEffectSet) {
    SO::Actor* engine = player_->getEngineActor();
    ASSERT_NE(engine, nullptr);
    ASSERT_NO_FATAL_FAILURE(bindWithFootSe(engine, {{"R_tibia", 100.0f}}));
    initDebugLog();
    struct Case {
        const char* spec;
        const char* report;
    } cases[] = {{"c013", "<c013>の charafamily.xls の u6FootSeRacialType の項目が入力されていません"},
                 {"c012", "<c012> が charafamily.xls に存在しません。確認してください。"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        ::vireo::testing::clearScreenMessages();
        // c013 has a family row without a foot-sound type and c012 has no family at all. Both name
        // an attribute-effect set, so the set is not what tells them apart, and each must give its
        // own report.
        main_->setCharaSpec(FixedName::fromText(c.spec));
        auto* listener = new FootSeEventListener();
        // A type of 0 asks the part to take the type from the spec's family. The other tests give
        // 2 and never get this far. After the refusal the listener is the test's to delete.
        EXPECT_FALSE(main_->setUpFootSounds_(listener, 0, 0));
        EXPECT_EQ(nullptr, main_->footSeListener());
        delete listener;
        EXPECT_NE(std::string::npos, screenReports().find(c.report)) << screenReports();
    }
    ::vireo::testing::clearScreenMessages();
    main_->bindEngineActor(nullptr);
}

// A sound that keeps playing and records where it was put.
class PlacedSound final : public sound::driver::NullSoundControllerProxy {
public:
    // The handle given to the actor counts its own references. This extra one keeps the object
    // readable until the test releases it in its last line.
    PlacedSound() { addRef(); }  // the test's own reference
    // Placing and gliding are counted apart though both store the position, because the test has
    // to know which of the two was used.
    void setPos(const float p[4]) override { std::memcpy(at, p, sizeof at), ++sets; }
    void movePos(const float p[4]) override { std::memcpy(at, p, sizeof at), ++moves; }
    bool isPlaying() override { return true; }
    bool isValid() override { return true; }
    float at[4] = {};
    int sets = 0, moves = 0;
};

// The family row's racial type reaches the listener: the set-up succeeds with it and says
// nothing (the word after it, all ones, stays out of the six bits).
TEST_F(SkinnedGroundTest, TheFamilysFootSoundTypeIsTheListenersRacialType) {
    SO::Actor* engine = player_->getEngineActor();
    ASSERT_NE(engine, nullptr);
    ASSERT_NO_FATAL_FAILURE(bindWithFootSe(engine, {{"R_tibia", 100.0f}, {"L_tibia", 100.0f}}));
    initDebugLog();
    ::vireo::testing::clearScreenMessages();
    // c015's family has type 2. With the argument 0 the type can only have come from that row, and
    // the word of all ones beside it must not leak in, or the type would not be exactly 2.
    main_->setCharaSpec(FixedName::fromText("c015"));
    auto* listener = new FootSeEventListener();
    ASSERT_TRUE(main_->setUpFootSounds_(listener, 0, 0)) << screenReports();
    EXPECT_EQ(listener, main_->footSeListener());
    EXPECT_EQ(2u, listener->racialType());
    EXPECT_EQ(2u, listener->limbCount());
    EXPECT_EQ(std::string::npos, screenReports().find("charafamily.xls")) << screenReports();
    main_->bindEngineActor(nullptr);
}

// A playing sound attached to the engine actor's "trans" joint is placed there at once and
// follows the joint's world position on each physics wait; a missing joint, an engine actor
// that is not the game's or none at all bind nothing.
TEST_F(SkinnedCreateTest, ASoundAttachedToAJointFollowsItsWorldPositionEachFrame) {
    ASSERT_TRUE(player_->setUpCharacterActor(FixedName::fromText("c012"), "act1.c012"));
    auto* actor = dynamic_cast<SceneKivaActor*>(player_->getEngineActor());
    ASSERT_NE(actor, nullptr);
    SG::Skeleton* skeleton = actor->GetModelObject()->GetMotionController()->GetSkeleton();
    // Reads the joint's position anew on each call, so the sound's place is compared with where
    // the joint is at that moment.
    auto jointAt = [&](std::int32_t joint) {
        Eng::Math::Matrix44 m;
        actor->GetJointWorldMatrix(m, joint);
        return m[3];
    };
    skeleton->SkeletonMatrix().setTranslation(Eng::Math::Vector(2.0f, 0.0f, -3.0f, 1.0f));
    skeleton->UpdateAllMatrices();

    auto* proxy = new PlacedSound;
    const sound::SoundHandle handle(proxy, true, "sharedtrains");
    const std::int32_t trans = actor->FindJoint("trans");
    ASSERT_GE(trans, 0);
    // Four refusals in a row: an unknown joint, no joint name, no engine actor, and below them an
    // engine actor that is not the game's class and so has no list of bound sounds. The list must
    // still be empty after them.
    EXPECT_FALSE(SceneKivaActor::attachSoundToJoint(actor, handle, "nose"));
    EXPECT_FALSE(SceneKivaActor::attachSoundToJoint(actor, handle, nullptr));
    EXPECT_FALSE(SceneKivaActor::attachSoundToJoint(nullptr, handle, "trans"));
    SO::Actor plain("plain", 1, nullptr);
    EXPECT_FALSE(SceneKivaActor::attachSoundToJoint(&plain, handle, "trans"));
    EXPECT_EQ(0u, actor->boundSe().count());
    EXPECT_FALSE(SceneKivaActor::attachSoundToJoint(actor, sound::SoundHandle(), "trans"));
    EXPECT_EQ(0u, actor->boundSe().count()) << "nothing plays: nothing follows";

    // Binding places the sound at once with setPos, so it does not start at the origin and glide
    // in. That is the single set counted here, before any frame has run.
    ASSERT_TRUE(SceneKivaActor::attachSoundToJoint(actor, handle, "trans"));
    ASSERT_EQ(1u, actor->boundSe().count());
    EXPECT_EQ(trans, actor->boundSe().entry(0).jointIndex);
    EXPECT_EQ(0, actor->boundSe().entry(0).flags);
    EXPECT_EQ(1, proxy->sets);
    EXPECT_EQ(2.0f, proxy->at[0]);
    EXPECT_EQ(jointAt(trans).z, proxy->at[2]);

    // Frame by frame the joint moves on and the sound glides after it; a far jump is set.
    std::int32_t ticks = 0;
    for (int frame = 1; frame <= 3; ++frame) {
        // The joint moves on by 1 a frame, from 2 to 3, 4 and 5, and each physics wait answers
        // with one movePos. The number of moves is therefore the number of the frame.
        skeleton->SkeletonMatrix().setTranslation(Eng::Math::Vector(2.0f + float(frame), 1.0f, -3.0f, 1.0f));
        skeleton->UpdateAllMatrices();
        actor->OnUpdatePhysicsSecondWait(&ticks);
        EXPECT_EQ(frame, proxy->moves);
        EXPECT_EQ(jointAt(trans).x, proxy->at[0]) << frame;
        EXPECT_EQ(2.0f + float(frame), proxy->at[0]) << frame;
        EXPECT_EQ(1.0f, proxy->at[1]);
    }
    // From 5 to 500 is too far to glide. The sound is placed anew, which raises the sets to 2.
    skeleton->SkeletonMatrix().setTranslation(Eng::Math::Vector(500.0f, 1.0f, -3.0f, 1.0f));
    skeleton->UpdateAllMatrices();
    actor->OnUpdatePhysicsSecondWait(&ticks);
    EXPECT_EQ(2, proxy->sets);
    EXPECT_EQ(500.0f, proxy->at[0]);
    player_->releaseActor();
    // Gives up the reference taken in the constructor, once the last check has read the object.
    proxy->release();
}

}  // namespace
}  // namespace vireo::scene::test
