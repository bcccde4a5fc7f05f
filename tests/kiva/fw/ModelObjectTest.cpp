// Model objects with real drawables: a model and a skeleton written by the fixture writers hang
// under a ResourceRoot, the drawable builder measures and fills the model's fixed block, and the
// draw manager lists what the model registers. Creation, visibility, light masks, matrices
// handed to the drawable, joint queries, alpha and deletion.
#include <gtest/gtest.h>

#include <Kiva/Engine/Common/ISceneObject/IPhysicsSystem.h>
#include <Kiva/Engine/Common/TaskScheduler.h>
#include <Kiva/Engine/Common/TaskTable.h>
#include <Kiva/Engine/Dw/Animation/AnimationResourceNode.h>
#include <Kiva/Engine/Dw/Animation/Curve.h>
#include <Kiva/Engine/Common/Thread.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/Renderer/DrawManager.h>
#include <Kiva/Engine/Dw/Renderer/DrawableBuilder.h>
#include <Kiva/Engine/Dw/Renderer/DrawableNodeController.h>
#include <Kiva/Engine/Dw/Renderer/DrawableObject.h>
#include <Kiva/Engine/Dw/Renderer/MeshDrawTag.h>
#include <Kiva/Engine/Dw/Renderer/ModelData.h>
#include <Kiva/Engine/Dw/Renderer/ModelInstanceCreation.h>
#include <Kiva/Engine/Dw/Renderer/ModelResourceNode.h>
#include <Kiva/Engine/Dw/Renderer/RendererMemory.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceRoot.h>
#include <Kiva/Engine/Dw/SceneGraph/CharacterSkeletonNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/SkeletonResourceNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Skeleton.h>
#include <Kiva/Engine/Fw/Assert.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Fw/SceneObject/BaseWorld.h>
#include <Kiva/Engine/Fw/SceneObject/CameraContainer.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/MotionController.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/PhysicsController.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/SceneObjectResourceNodes.h>
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>
#include <Kiva/Engine/Fw/SceneObject/ResourceSceneGraph.h>
#include <Kiva/Engine/Memory/Alternative/Handle.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/Space.h>
#include <plat/gpu/Testing.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../memory/MovableTestSupport.h"
#include "../common/TaskTestSupport.h"
#include <writers/SkeletonWriter.h>
#include <writers/StreamWriter.h>
#include <writers/MotionWriter.h>
#include "../phy/InstanceTestSupport.h"

namespace {

namespace SO = ::Varn::Kiva::Engine::Fw::SceneObject;
namespace Common = ::Varn::Kiva::Engine::Common;
namespace ISO = ::Varn::Kiva::Engine::Common::ISceneObject;
namespace Res = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
namespace DwR = ::Varn::Kiva::Engine::Dw::Renderer;
namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
namespace Mem = ::Varn::Kiva::Engine::Memory;
namespace Engine = ::Varn::Kiva::Engine;
using ::Varn::Kiva::Engine::Math::Matrix44;
using ::Varn::Kiva::Engine::Math::Vector;
using fixtures::Bytes;
using fixtures::Chunk;
using fixtures::MakeChunk;

// Captured log lines as (level, text). The vector is not locked, and SetUp empties it for each
// test.
std::vector<std::pair<int, std::string>> gLog;
// Stands in for the engine's log callback, which hands over the text first and the level second;
// the pair stores them the other way round.
int Capture(const char* text, int level) {
    gLog.emplace_back(level, text);
    return 0;
}
// Counts the lines of exactly this level that contain the part, so a test can require one line or
// none and not merely that something was logged.
int Logged(int level, const std::string& part) {
    return int(std::count_if(gLog.begin(), gLog.end(), [&](const auto& l) {
        return l.first == level && l.second.find(part) != std::string::npos;
    }));
}

Bytes Word(std::uint32_t v) {
    Bytes b;
    fixtures::PutU32(b, v);
    return b;
}

// One part of `meshes` triangle meshes.
void PutF32(Bytes& b, float f) {
    // The float's bit pattern is copied into an integer with memcpy, because reading it through a
    // cast pointer would break the aliasing rules.
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    fixtures::PutU32(b, v);
}

// Mesh streams beside the positions: stream 0 positions (v + 1, 2(v + 1), 3(v + 1)) as
// floats; stream 1 a byte normal (1, 0, -1) and a byte tangent (0, 1, 0) per vertex.
std::vector<fixtures::Stream> ShadedStreams() {
    fixtures::Stream positions;
    positions.elements = {{0, 1, 3, 0, 0}};
    positions.count = 3;
    positions.stride = 12;
    // Vertex 0 becomes (1, 2, 3), vertex 1 (2, 4, 6) and vertex 2 (3, 6, 9). Each vertex differs,
    // so a read with a wrong index or stride shows up in the mesh proxy test.
    for (int v = 0; v < 3; ++v)
        for (int k = 1; k <= 3; ++k) PutF32(positions.data, float(k * (v + 1)));
    fixtures::Stream frames;
    // The normal takes bytes 0 to 3 of a vertex and the tangent bytes 4 to 7, hence the stride of
    // 8; each uses three of its four bytes.
    frames.elements = {{0, 3, 3, 2, 0}, {4, 6, 3, 16, 0}};
    frames.count = 3;
    frames.stride = 8;
    // 128 stands for zero and 124 steps for one: 252 gives (252 - 128) / 124 = 1 and 4 gives (4 -
    // 128) / 124 = -1. The bytes 252, 128, 4 are therefore the normal (1, 0, -1).
    for (int v = 0; v < 3; ++v) frames.data.insert(frames.data.end(), {252, 128, 4, 0, 128, 252, 128, 0});
    return {positions, frames};
}

// Builds the chunk of one named part. The mesh count in the header has to match the number of mesh
// chunks appended below, and zero meshes is a legal part, which the visibility-lock test uses.
Chunk Part(const std::string& name, int meshes, bool shaded = false) {
    Bytes head(24, 0);
    const Bytes count = Word(std::uint32_t(meshes));
    // The mesh count goes into the last four bytes of the 24-byte header, at offset 20; the rest
    // stays zero.
    std::copy(count.begin(), count.end(), head.begin() + 20);
    Bytes nameBytes(name.begin(), name.end());
    // The name is stored with its terminating zero, which the string's own range does not include.
    nameBytes.push_back(0);
    Chunk part = MakeChunk("MDL", {}, {MakeChunk("HEAD", head), MakeChunk("NAME", nameBytes)});
    for (int j = 0; j < meshes; ++j) {
        fixtures::MeshDescription m;
        m.vertexCount = 3;
        fixtures::Stream positions;
        positions.elements = {{0, 1, 3, 0, 0}};
        positions.count = 3;
        positions.stride = 12;
        // 36 bytes are three vertices of 12 bytes, all at the origin: tests that do not read
        // vertices need only a well-formed stream.
        positions.data.assign(36, 0);
        m.streams = {fixtures::IndexStream({0, 1, 2}), positions};
        if (shaded) {
            // Cuts the list back to the index stream, which must stay first, and then appends the
            // two shaded streams. Positions become vertex stream 0 and the normals and tangents
            // vertex stream 1.
            m.streams.resize(1);
            for (const fixtures::Stream& stream : ShadedStreams()) m.streams.push_back(stream);
        }
        part.children.push_back(fixtures::MeshChunk(m));
    }
    return part;
}

// A model of one part with one instance record on joint -1.
Bytes Model(int meshes, bool shaded = false) {
    // The header is four bytes longer than a part's; the number of parts, 1, again goes in at
    // offset 20.
    Bytes head(28, 0);
    const Bytes count = Word(1);
    std::copy(count.begin(), count.end(), head.begin() + 20);
    head[24] = 1;
    Chunk mdlc = MakeChunk("MDLC", {}, {MakeChunk("HEAD", head), Part("body", meshes, shaded)});
    Bytes mins = Word(0xFFFFFFFFu);
    const Bytes part = Word(0);
    mins.insert(mins.end(), part.begin(), part.end());
    mins.insert(mins.end(), {7, 1, 0, 0, 0, 1, 2, 3});
    // The record holds 16 bytes so far and is filled up with zeros to 36, so that the joint index
    // written next lands in its last four bytes, 32 to 35.
    mins.resize(36, 0);
    const std::int32_t none = -1;
    std::memcpy(&mins[32], &none, 4);
    // The instance bears the name of the part it places, "body", written out with its zero.
    Bytes name = {'b', 'o', 'd', 'y', 0};
    Chunk mict = MakeChunk("MICT", Word(1));
    mict.children.push_back(MakeChunk("MINS", {}, {MakeChunk("HEAD", mins), MakeChunk("NAME", name)}));
    return fixtures::WriteChunkData("wrb", 34, true, MakeChunk("ROOT", {}, {mdlc, mict}));
}

// The least that can be instantiated: a physics system with no option bits set.
struct TestPhysics final : ISO::IPhysicsSystem {
    std::uint32_t GetOptionWord() const override { return 0; }
};

// A world with just the parts a model needs. It has no destructor of its own, so releasing the
// four objects is left to BaseWorld. The actor container comes last and is handed the world
// itself.
class TestWorld final : public SO::BaseWorld {
public:
    TestWorld() {
        resourceSceneGraph = new SO::ResourceSceneGraph();
        cameraContainer = new SO::CameraContainer();
        physicsSystem = new TestPhysics();
        actorContainer = new SO::ActorContainer(this);
    }
    // The base class holds the container under a more general type; the cast is right because the
    // constructor above puts an SO::ActorContainer there.
    SO::ActorContainer& Actors() { return *static_cast<SO::ActorContainer*>(actorContainer); }
};

class TestActor final : public SO::Actor {
public:
    using Actor::Actor;
    // Called from inside CreateModel. It only records what it sees, so that the test can look
    // afterwards at the state the drawable had at that moment.
    void OnModelCreated(DwR::DrawableObject* drawable) override {
        created = drawable;
        // Registration has not happened yet: the hook may still choose the layer.
        registeredBefore = (drawable->flags & DwR::CullingObject::kInTree) != 0 || drawable->next != nullptr;
    }
    DwR::DrawableObject* created = nullptr;
    // Starts as true so that the test's EXPECT_FALSE also fails when the hook is not called at
    // all.
    bool registeredBefore = true;
};

// An absolute tolerance, fit for the small numbers used here; a NaN on either side compares as not
// near.
bool Near(float a, float b) { return std::fabs(a - b) < 1e-4f; }

// Live blocks of the fixed-memory label in the global space.
std::atomic<int> gFixedBlocks{0};
// Counts blocks of one label only, since other allocations pass through the same hook. The counter
// is atomic because a hook can be called from a worker thread. Blocks without a label are ignored.
void CountAlloc(std::uint32_t, const char* label) {
    if (label && std::strcmp(label, "Kiva.Fw.FixedMemory") == 0) ++gFixedBlocks;
}
void CountFree(std::uint32_t, const char* label) {
    if (label && std::strcmp(label, "Kiva.Fw.FixedMemory") == 0) --gFixedBlocks;
}

std::vector<std::string> gAsserts;
// Replaces the assertion handler: it keeps the message and returns 0, so the test goes on and can
// check the state after the assertion. A null message is stored as empty text.
int RecordAssert(const char*, const char* message, const char*, int, const char*) {
    gAsserts.emplace_back(message ? message : "");
    return 0;
}

// Sets up the renderer, a task scheduler and a world around one resource tree, root_. Tests put
// nodes under the root with AddModel, AddSkeleton or Hero, make actors with Make and step them
// with RunFrame.
class ModelObjectTest : public ::testing::Test {
protected:
    // The order follows the dependencies: the device and the memory contexts come first, then the
    // scheduler, then the draw manager with its layer, and last the world and the resource tree
    // that use them.
    void SetUp() override {
        plat::gpu::testing::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        savedLog_ = Engine::engineLogCallback;
        Engine::engineLogCallback = Capture;
        gLog.clear();
        DwR::CreateFixedMemoryContext();
        Alt::SetResourceSeparateHeap(heap_.Get());
        // Has to be set before Initialize for the scheduler to start with this number of threads.
        // With three, the tasks of one row can overlap, which the test with many models relies on.
        Common::SetTaskThreadCountForTesting(3);
        ASSERT_TRUE(scheduler_.Initialize(550, Mem::GetGlobalSpace(), Mem::GetGlobalSpace()));
        Common::SetTaskScheduler(&scheduler_);
        drawManager_ = new (Mem::MakeTag("Test")) DwR::DrawManager();
        // This is layer 0, the one Listed searches and the one the models of these tests register
        // in.
        drawManager_->AddDrawLayer("MODEL", 0);
        world_ = new TestWorld();
        root_ = SG::ReferencePtr<Res::ResourceNode>(new (Mem::MakeTag("Test")) Res::ResourceRoot(Res::NameKey("hero")));
    }
    // Takes things down from the users to the used. The world goes first, because its actors still
    // unregister drawables from the draw manager; the tree and the model nodes go before the
    // handles whose memory they were built on.
    void TearDown() override {
        // May be null here: the test that ends the world itself clears the pointer, and deleting
        // null does nothing.
        delete world_;
        root_ = {};
        models_.clear();
        handles_.clear();
        delete drawManager_;
        drawManager_ = nullptr;
        Res::DestroyResourceFactorySet();
        Common::SetTaskScheduler(nullptr);
        scheduler_.Shutdown();
        Common::ResetTaskThreadCountForTesting();
        Alt::SetResourceSeparateHeap(nullptr);
        DwR::DestroyFixedMemoryContext();
        Engine::engineLogCallback = savedLog_;
        RI::Finalize();
        plat::gpu::testing::reset();
    }
    // Puts a model under the root without copying it into the node: the node is built on a handle
    // to these bytes. The bytes, the handle and a reference to the node are therefore all kept in
    // the fixture until the end of the test.
    void AddModel(const Bytes& bytes, const char* name) {
        // 16 spare bytes leave room to move the start up to the next multiple of 16. A block at an
        // address ending in 8 is used from 8 bytes in; one already aligned is used from its start.
        auto& store = stores_.emplace_back(new std::uint8_t[bytes.size() + 16]());
        auto* aligned =
            reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(store.get()) + 15) & ~std::uintptr_t(15));
        std::memcpy(aligned, bytes.data(), bytes.size());
        handles_.emplace_back(new (Mem::MakeTag("Test")) Alt::Handle(aligned, std::uint32_t(bytes.size())));
        const std::uint32_t type = DwR::kTypeModel;
        DwR::ModelResourceNode* node = DwR::ModelResourceNode::CreateOnHandle(&type, name, handles_.back().get(), nullptr);
        ASSERT_NE(nullptr, node);
        models_.emplace_back(node);
        root_->AddChild(SG::ReferencePtr<SG::DagNode>(node));
    }
    // The order of the nodes gives the joint numbers that the tests use: "trans" is 0, "sk" is 1
    // and "muki" is 2.
    void AddSkeleton(const char* name) {
        skltest::Skeleton s = skltest::Chain(3);
        s.nodes[0].name = "trans";
        s.nodes[1].name = "sk";
        s.nodes[2].name = "muki";
        const std::vector<unsigned char> bin = skltest::Write(s);
        // The copying form is needed here, since the written bytes are a local vector that goes
        // when this function returns.
        Res::SkeletonResourceNode* node = Res::SkeletonResourceNode::CreateCopy(bin.data(), std::uint32_t(bin.size()), name);
        ASSERT_NE(nullptr, node);
        root_->AddChild(SG::ReferencePtr<SG::DagNode>(node));
    }
    // The usual tree: a model with two meshes and the three-joint skeleton. With 0 meshes the
    // model node is still there, which is not the same as a tree without a model.
    void Hero(int meshes = 2) {
        AddModel(Model(meshes), "hero.wrb");
        AddSkeleton("hero.skl");
    }
    // SetUpParts has to follow the constructor before a model can be created. The actor belongs to
    // the world's container, so one that a test does not destroy goes with the world in TearDown.
    TestActor* Make(const char* name, std::int32_t kind = 1) {
        auto* actor = new TestActor(name, kind, &world_->Actors());
        actor->SetUpParts();
        return actor;
    }
    // Runs rows 100 to 499 of the scheduler's 550, among them the matrix and physics tasks of the
    // models. The tests read the results straight after the call, so they rely on the rows having
    // finished when it returns.
    void RunFrame() {
        std::int32_t frame = 10000;
        scheduler_.RunRows(100, 499, &frame);
    }
    // Returns a count and not just a yes or no, so that a drawable registered twice would show as
    // 2.
    std::size_t Listed(const DwR::DrawableObject* drawable) {
        const auto& objects = drawManager_->Layer(0)->objects;
        return std::size_t(std::count_if(objects.begin(), objects.end(),
                                         [&](const auto& o) { return o.Get() == drawable; }));
    }

    kiva_common_test::Watchdog watchdog_{120};
    Engine::EngineLogFunction savedLog_ = nullptr;
    memtest::SeparateHeap heap_{256 * 1024, 0, 64, 64};
    Common::TaskScheduler scheduler_;
    DwR::DrawManager* drawManager_ = nullptr;
    TestWorld* world_ = nullptr;
    // These members are destroyed in reverse order: the tree, then the nodes, then the handles and
    // last the bytes. Keep this order of declaration, since each of them may point into the one
    // before it.
    std::vector<std::unique_ptr<std::uint8_t[]>> stores_;
    std::vector<std::unique_ptr<Alt::Handle>> handles_;
    std::vector<SG::ReferencePtr<DwR::ModelResourceNode>> models_;
    SG::ReferencePtr<Res::ResourceNode> root_;
};

TEST_F(ModelObjectTest, TheDrawableFillsAMeasuredFixedBlockAndStaysHiddenUntilTheFirstMatrixTask) {
    Hero();
    TestActor* actor = Make("hero01", 2);
    SO::ModelObject* model = actor->GetModelObject();
    // Taken before there is a model, so that the growth after CreateModel can be compared exactly
    // with the size of the fixed block.
    const std::uint32_t bare = actor->GetMemorySize();
    ASSERT_TRUE(actor->CreateModel(root_.Get()));
    EXPECT_EQ(bare + model->GetFixedBlockSize(), actor->GetMemorySize()) << "the fixed block counts as its space says";
    EXPECT_EQ(drawManager_, world_->GetDrawManager()) << "the world's draw manager is the renderer's";
    DwR::DrawableObject* drawable = model->GetDrawable();
    ASSERT_NE(nullptr, drawable);
    EXPECT_TRUE(drawable->placedInArena) << "built inside the model's fixed block";
    EXPECT_STREQ("hero01", drawable->GetName());
    EXPECT_EQ(drawable, actor->created);
    // Both sides must be the same object and not equal copies, or root motion would move a
    // skeleton that is not drawn.
    EXPECT_EQ(drawable->GetSkeleton()->GetSkeleton(), model->GetMotionController()->GetSkeleton())
        << "root motion works on the drawable's skeleton";
    EXPECT_FALSE(actor->registeredBefore);
    EXPECT_EQ(1u, Listed(drawable));
    EXPECT_EQ(2u, drawable->words[5]) << "light mask of kind 2";
    EXPECT_GT(model->GetFixedBlockSize(), 0u);
    // The use is a percentage of the block: above 0 because something was built in it, and at most
    // 100 because the measured size has to hold it.
    EXPECT_GT(model->GetFixedBlockUse(), 0);
    EXPECT_LE(model->GetFixedBlockUse(), 100);
    EXPECT_EQ(0, Logged(2, "Error Fixed Memory")) << "the measured size holds the whole build";
    EXPECT_EQ(1, Logged(2, "create model(Create DrawableObject) took "));
    EXPECT_EQ(1, Logged(2, "create model took "));
    // Two different states: the actor already wants to be visible, while bit 0 of the drawable's
    // flags stays clear until a matrix task has given it a place. Without that wait a new model
    // could be drawn for a frame in the wrong spot.
    EXPECT_TRUE(actor->IsVisible());
    EXPECT_EQ(0u, drawable->flags & 0x1u) << "not drawn before the first model-matrix task";
    RunFrame();
    EXPECT_EQ(0x1u, drawable->flags & 0x1u);
    actor->SetVisible(false);
    EXPECT_EQ(0u, drawable->flags & 0x1u) << "live: the flag writes through";

    // A second model frees the first block before taking its own.
    const std::uint32_t firstSize = model->GetFixedBlockSize();
    gFixedBlocks = 0;
    // The hooks are in place only around the second CreateModel, so the counter holds the net
    // change of that call: minus one for the old block, plus one for the new, 0 in all.
    Mem::GetGlobalSpace()->SetHooks(CountAlloc, CountFree, nullptr);
    ASSERT_TRUE(actor->CreateModel(root_.Get()));
    Mem::GetGlobalSpace()->SetHooks(nullptr, nullptr, nullptr);
    EXPECT_EQ(0, gFixedBlocks.load()) << "one block out, one block in";
    EXPECT_EQ(firstSize, model->GetFixedBlockSize());
    EXPECT_EQ(1u, Listed(model->GetDrawable()));
    EXPECT_EQ(1u, drawManager_->Layer(0)->objects.size()) << "the first drawable was unregistered";

    actor->DeleteModel();
    // After the deletion both the drawable and the motion controller's skeleton pointer are null;
    // a pointer left behind would lead into a drawable that is gone.
    EXPECT_EQ(nullptr, model->GetDrawable());
    EXPECT_EQ(nullptr, model->GetMotionController()->GetSkeleton());
    EXPECT_TRUE(drawManager_->Layer(0)->objects.empty());
    EXPECT_EQ(firstSize, model->GetFixedBlockSize()) << "the block stays until the next model";
    world_->Actors().DestroyActor(actor);
}

TEST_F(ModelObjectTest, PhysicsControllerOnlyForTreesWithPhysicsData) {
    Hero();
    TestActor* actor = Make("hero01", 2);
    SO::ModelObject* model = actor->GetModelObject();
    ASSERT_TRUE(actor->CreateModel(root_.Get()));
    // The tree is searched when the model is created. This first pass has no physics data, and the
    // node added below counts only from the next CreateModel.
    EXPECT_EQ(nullptr, model->GetPhysicsController()) << "no phb node, no controller";

    insttest::Image image;
    image.Object(9, "hair_wind", true, 32);
    std::vector<unsigned char>& bytes = image.Finish();
    SG::ReferencePtr<Res::ResourceNode> physics(SO::Controllers::PhysicsResourceNode::CreateFromBytes(
        Res::MakeTypeCode("phb"), "hero01_phb", bytes.data(), std::uint32_t(bytes.size())));
    ASSERT_TRUE(physics);
    root_->AddChild(SG::ReferencePtr<SG::DagNode>(physics.Get()));
    ASSERT_TRUE(actor->CreateModel(root_.Get()));
    SO::Controllers::PhysicsController* controller = model->GetPhysicsController();
    ASSERT_NE(nullptr, controller);
    EXPECT_EQ(1, controller->GetObjectCount());
    EXPECT_EQ(0, controller->FindObject("hair_wind"));
    ASSERT_NE(nullptr, controller->GetJointProxy());
    // The joint and mesh proxies must refer to the new drawable, not to the one from the first
    // CreateModel, which no longer exists.
    EXPECT_EQ(model->GetDrawable()->GetSkeleton(), controller->GetJointProxy()->GetSkeleton());
    EXPECT_EQ(model->GetDrawable(), controller->GetMeshProxy()->GetDrawable());
    EXPECT_EQ(actor, controller->GetActor());
    RunFrame();  // the physics rows step the instance without touching anything freed
    // The root outlives this test body, but the image with the bytes does not. The node therefore
    // leaves the tree before the locals go.
    root_->RemoveChild(physics.Get());
}

TEST_F(ModelObjectTest, ActorKindsGiveTheLightMasks) {
    Hero();
    const struct {
        std::int32_t kind;
        // Kinds 1 to 3 each give one bit, 1 << (kind - 1), so kind 3 gives 4. Kinds 0 and 4 lie
        // outside that range and give no light at all.
        std::uint32_t mask;
    } cases[] = {{1, 1}, {2, 2}, {3, 4}, {4, 0}, {0, 0}};
    for (const auto& c : cases) {
        TestActor* actor = Make("a", c.kind);
        ASSERT_TRUE(actor->CreateModel(root_.Get()));
        EXPECT_EQ(c.mask, actor->GetModelObject()->GetDrawable()->words[5]) << "kind " << c.kind;
        world_->Actors().DestroyActor(actor);
    }
    EXPECT_TRUE(drawManager_->Layer(0)->objects.empty());
}

TEST_F(ModelObjectTest, NoModelInTheTreeMeansNoDrawable) {
    AddSkeleton("hero.skl");
    TestActor* actor = Make("empty");
    // A tree without a model is an ordinary failure: the call returns false and leaves the actor
    // usable, with no joints and -1 from every lookup made below.
    EXPECT_FALSE(actor->CreateModel(root_.Get()));
    EXPECT_EQ(nullptr, actor->GetModelObject()->GetDrawable());
    EXPECT_TRUE(drawManager_->Layer(0)->objects.empty());
    EXPECT_EQ(0, actor->GetJointCount());
    EXPECT_EQ(-1, actor->FindJoint("sk"));
    world_->Actors().DestroyActor(actor);
}

TEST_F(ModelObjectTest, TheDrawableTakesTheModelMatrixWithTheUniformScaleOnlyInMatrixMode) {
    Hero();
    TestActor* actor = Make("hero01");
    ASSERT_TRUE(actor->CreateModel(root_.Get()));
    SO::ModelObject* model = actor->GetModelObject();
    DwR::DrawableObject* drawable = model->GetDrawable();
    // Without an explicit matrix the scale is part of the model matrix itself: row 0 starts with
    // 2, while the translation in row 3 stays as given.
    actor->SetPosition(Vector(1, 2, 3, 1));
    actor->SetUniformScale(2.0f);
    RunFrame();
    EXPECT_TRUE(Near(2.0f, drawable->matrix[0].x));
    EXPECT_TRUE(Near(3.0f, drawable->matrix[3].z));

    Matrix44 m;
    m.setIdentity();
    m[3] = Vector(5, 6, 7, 1);
    // Switches the model to an explicit matrix. The uniform scale of 2 set above stays in force
    // and is now applied only to the copy the drawable gets: rows 0 to 2 are doubled and the
    // translation (5, 6, 7) is not.
    model->SetMatrix(m);
    RunFrame();
    EXPECT_TRUE(Near(2.0f, drawable->matrix[0].x)) << "rows 0-2 doubled for the drawable";
    EXPECT_TRUE(Near(2.0f, drawable->matrix[2].z));
    EXPECT_TRUE(Near(1.0f, model->GetMatrix()[0].x)) << "the cached matrix keeps the explicit one";
    EXPECT_TRUE(Near(6.0f, drawable->matrix[3].y));
    // Changes row 3 of the explicit matrix at once, without a frame and without leaving matrix
    // mode.
    actor->SetPosition(Vector(8, 9, 10, 1));
    EXPECT_TRUE(Near(9.0f, model->GetMatrix()[3].y)) << "the position goes into the explicit matrix";
    world_->Actors().DestroyActor(actor);
}

TEST_F(ModelObjectTest, JointQueriesReadTheDrawablesSkeleton) {
    Hero();
    TestActor* actor = Make("hero01");
    ASSERT_TRUE(actor->CreateModel(root_.Get()));
    EXPECT_EQ(3, actor->GetJointCount());
    EXPECT_EQ(1, actor->FindJoint("sk"));
    EXPECT_EQ(2, actor->FindJointExact("muki"));
    EXPECT_EQ(-1, actor->FindJointExact("KivaDefault"));

    // Model at (10, 0, 0); joint 1 at (11, 2, 0) turned 90 degrees about y.
    actor->SetPosition(Vector(10, 0, 0, 1));
    // Brings the cached model matrix up to date directly, so the new position counts in the
    // queries below without a frame being run.
    actor->GetModelObject()->UpdateModelMatrix();
    Matrix44 joint;
    joint[0] = Vector(0, 0, -1, 0);
    joint[1] = Vector(0, 1, 0, 0);
    joint[2] = Vector(1, 0, 0, 0);
    joint[3] = Vector(11, 2, 0, 1);
    actor->SetJointWorldMatrix(1, joint);
    Matrix44 world;
    actor->GetJointWorldMatrix(world, 1);
    EXPECT_TRUE(Near(11.0f, world[3].x));
    Matrix44 relative;
    // The joint seen from the model: (11, 2, 0) less the model's place (10, 0, 0) is (1, 2, 0).
    // The model has no rotation, so the joint's own turn comes through unchanged.
    actor->GetJointRelativeMatrix(relative, 1);
    EXPECT_TRUE(Near(1.0f, relative[3].x) && Near(2.0f, relative[3].y) && Near(0.0f, relative[3].z))
        << relative[3].x << " " << relative[3].y << " " << relative[3].z;
    EXPECT_TRUE(Near(-1.0f, relative[0].z)) << "the joint's turn stays";
    // The skeleton has joints 0 to 2. For index 7 even the relative query answers with a world
    // matrix, so a caller that needs a true relative one has to check the index first.
    actor->GetJointRelativeMatrix(relative, 7);
    EXPECT_TRUE(Near(10.0f, relative[3].x)) << "out of range: the model's world matrix";
    actor->GetJointWorldMatrix(world, 7);
    EXPECT_TRUE(Near(10.0f, world[3].x)) << "out of range: the model matrix";
    Matrix44 stored;
    // Bit 24 marks an index of the second joint table. This drawable has none, and the
    // stored-matrix query answers with identity instead of reading skeleton joint 1.
    actor->GetJointMatrix(stored, 1 | (1 << 24));
    EXPECT_TRUE(Near(1.0f, stored[0].x) && Near(0.0f, stored[3].x)) << "a second-skeleton index: identity";
    world_->Actors().DestroyActor(actor);
}

// A drawable with a second joint table: its names win (with bit 24), the skeleton comes next,
// and only FindJoint falls back on the table's "KivaDefault"; its matrices answer the world
// and relative queries of such indices.
TEST_F(ModelObjectTest, TheSecondJointTableIsSearchedFirstAndGivesTheKivaDefaultFallback) {
    Hero();
    TestActor* actor = Make("hero01");
    ASSERT_TRUE(actor->CreateModel(root_.Get()));
    DwR::DrawableObject* drawable = actor->GetModelObject()->GetDrawable();
    constexpr std::int32_t kBit = DwR::DrawableNodeController::kAttachmentBit;
    // Pins the bit's value: the test above writes it as a plain 1 << 24, and the two must agree.
    ASSERT_EQ(kBit, 1 << 24);
    EXPECT_EQ(-1, actor->FindJoint("nothing")) << "no table: no fallback";

    DwR::DrawableNodeController table;
    Matrix44 hand;
    hand[3] = Vector(12, 1, 0, 1);
    Matrix44 origin;
    origin[3] = Vector(10, 3, 0, 1);
    EXPECT_EQ(0, table.AddAttachment("muki", hand));  // shadows the skeleton's "muki"
    EXPECT_EQ(1, table.AddAttachment("KivaDefault", origin));
    // The drawable gets a plain pointer to a local object, so it has to be taken out again before
    // the table goes out of scope, which the end of the test does.
    drawable->nodeController = &table;
    // Entry 0 comes back as 0x01000000 and entry 1 as 0x01000001, while a skeleton joint keeps its
    // plain number. An unknown name falls back on entry 1 in FindJoint only, and a null name gives
    // -1 in both without any fallback.
    const struct {
        const char* name;
        std::int32_t joint, exact;
    } cases[] = {
        {"muki", 0 | kBit, 0 | kBit},
        {"sk", 1, 1},
        {"KivaDefault", 1 | kBit, 1 | kBit},
        {"nothing", 1 | kBit, -1},
        {nullptr, -1, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.joint, actor->FindJoint(c.name)) << (c.name ? c.name : "null");
        EXPECT_EQ(c.exact, actor->FindJointExact(c.name)) << (c.name ? c.name : "null");
    }

    actor->SetPosition(Vector(10, 0, 0, 1));
    actor->GetModelObject()->UpdateModelMatrix();
    Matrix44 out;
    actor->GetJointWorldMatrix(out, 0 | kBit);
    EXPECT_TRUE(Near(12.0f, out[3].x) && Near(1.0f, out[3].y));
    // Entry 1 lies at (10, 3, 0) and the model at (10, 0, 0), so the relative place is (0, 3, 0).
    actor->GetJointRelativeMatrix(out, 1 | kBit);
    EXPECT_TRUE(Near(0.0f, out[3].x) && Near(3.0f, out[3].y)) << out[3].x << " " << out[3].y;
    actor->GetJointWorldMatrix(out, 5 | kBit);
    EXPECT_TRUE(Near(10.0f, out[3].x)) << "an entry the table lacks: the drawable's matrix";
    actor->GetJointWorldMatrix(out, -1);
    EXPECT_TRUE(Near(10.0f, out[3].x)) << "negative: the model matrix";
    // The same name again replaces the matrix in place.
    EXPECT_EQ(0, table.AddAttachment("muki", origin));
    // Still two entries after the repeated name, so indices 0 and 1 are valid. The checks below
    // take the nearest wrong index on each side, 2 and -1: setting returns false and reading
    // returns null.
    EXPECT_EQ(2, table.GetAttachmentCount());
    EXPECT_FALSE(table.SetAttachmentMatrix(2, hand));
    EXPECT_EQ(nullptr, table.GetAttachmentMatrix(-1));

    // Without a skeleton nothing is found, the table included.
    DwR::DrawableObject bare;
    // Here even the fallback is off: the table holds "KivaDefault", yet an unknown name gives -1
    // because the search ends when there is no skeleton.
    bare.nodeController = &table;
    EXPECT_EQ(-1, bare.FindJoint("muki"));
    EXPECT_EQ(-1, bare.FindJoint("nothing"));
    // Clears the pointer before the actor is destroyed, so the drawable's end does not reach into
    // the local table.
    drawable->nodeController = nullptr;
    world_->Actors().DestroyActor(actor);
}

// The mesh proxy reads vertices from the bytes the drawable's streams were built on: each
// entry from its own stream, absent elements as the readers' defaults, and an entry whose
// stream or vertex the mesh lacks left untouched.
TEST_F(ModelObjectTest, TheMeshProxyReadsVerticesFromTheStreamsOfTheModelData) {
    AddModel(Model(2, true), "hero.wrb");
    AddSkeleton("hero.skl");
    TestActor* actor = Make("hero01");
    ASSERT_TRUE(actor->CreateModel(root_.Get()));
    SO::Controllers::PhysicsController::MeshProxy proxy(actor->GetModelObject()->GetDrawable());
    ASSERT_EQ(0, proxy.FindMesh("mesh"));  // both meshes share the name: the first
    // A value that no vertex and no default equals, so an entry that was written by mistake can be
    // told from one that was left alone.
    const Vector untouched(9, 9, 9, 9);
    // Stream 0 holds positions only, so its normal and tangent come back as the defaults (1, 0, 0,
    // 0) and (0, 0, 1, 0). Stream 1 holds no position, which reads as (0, 0, 0, 1). Vertex 2 of
    // stream 0 is 3 times (1, 2, 3).
    const struct {
        std::uint16_t stream, vertex;
        Vector position, normal, tangent;
    } cases[] = {
        {0, 0, Vector(1, 2, 3, 1), Vector(1, 0, 0, 0), Vector(0, 0, 1, 0)},
        {0, 2, Vector(3, 6, 9, 1), Vector(1, 0, 0, 0), Vector(0, 0, 1, 0)},
        {1, 1, Vector(0, 0, 0, 1), Vector(1, 0, -1, 0), Vector(0, 1, 0, 0)},
        {0, 3, untouched, untouched, untouched},   // past the stream's vertices
        {2, 0, untouched, untouched, untouched},   // a stream the mesh lacks
        {64, 0, untouched, untouched, untouched},  // past the stream limit
    };
    const std::int32_t n = std::int32_t(std::size(cases));
    std::vector<std::uint16_t> streams, vertices;
    // Streams and vertices are parallel arrays: entry i of both names one vertex, and its results
    // go to index i of the three outputs.
    for (const auto& c : cases) streams.push_back(c.stream), vertices.push_back(c.vertex);
    std::vector<Vector> p(std::size_t(n), untouched), nn(std::size_t(n), untouched), t(std::size_t(n), untouched);
    // Emptied so that the count at the end covers GetVertices alone and nothing from building the
    // model.
    gLog.clear();
    // The call returns true although half of the entries cannot be read, so the return value does
    // not say that each entry was filled.
    ASSERT_TRUE(proxy.GetVertices(p.data(), nn.data(), t.data(), 1, streams.data(), vertices.data(), n));
    auto same = [](const Vector& a, const Vector& b) {
        return Near(a.x, b.x) && Near(a.y, b.y) && Near(a.z, b.z) && Near(a.w, b.w);
    };
    for (std::int32_t i = 0; i < n; ++i) {
        EXPECT_TRUE(same(cases[i].position, p[std::size_t(i)])) << i;
        EXPECT_TRUE(same(cases[i].normal, nn[std::size_t(i)])) << i;
        EXPECT_TRUE(same(cases[i].tangent, t[std::size_t(i)])) << i;
    }
    // One message in all for the three entries that were left untouched, not one for each.
    EXPECT_EQ(1, Logged(2, "is not in the mesh"));
    world_->Actors().DestroyActor(actor);
}

TEST_F(ModelObjectTest, MeshAlphaIsMultipliedByTheModelAlphaOnlyWhenAsked) {
    Hero();
    TestActor* actor = Make("hero01");
    ASSERT_TRUE(actor->CreateModel(root_.Get()));
    SO::ModelObject* model = actor->GetModelObject();
    DwR::DrawableObject* drawable = model->GetDrawable();
    // Instance 0 is used below without a further check, so an empty drawable has to stop the test
    // here.
    ASSERT_GT(drawable->GetInstanceCount(), 0);
    DwR::ModelInstanceNode* instance = drawable->GetInstance(0);
    model->SetAlpha(0.5f);
    model->SetMeshAlpha(0.5f);
    EXPECT_FLOAT_EQ(0.5f, drawable->colour[3]);
    EXPECT_FLOAT_EQ(0.5f, instance->GetColorGroupAlpha(0));
    // Switching the option recomputes the mesh alpha at once, without a frame: 0.5 x 0.5 = 0.25.
    // Switching it off gives exactly 0.5 again, so the mesh alpha is kept apart from the product.
    model->SetMeshAlphaMultiplied(true);
    EXPECT_FLOAT_EQ(0.25f, instance->GetColorGroupAlpha(0));
    model->SetMeshAlphaMultiplied(false);
    EXPECT_FLOAT_EQ(0.5f, instance->GetColorGroupAlpha(0));
    world_->Actors().DestroyActor(actor);
}

// Every mesh of the drawable is marked animated exactly while a motion plays, each time the
// matrix task updates the skeleton.
TEST_F(ModelObjectTest, TheMatrixTaskMarksEveryMeshAnimatedWhileAMotionPlays) {
    namespace A = ::Varn::Kiva::Engine::Dw::Animation;
    A::CreateCurveHeaps();
    Hero();
    TestActor* actor = Make("hero01");
    ASSERT_TRUE(actor->CreateModel(root_.Get()));
    SO::ModelObject* model = actor->GetModelObject();
    DwR::DrawableObject* drawable = model->GetDrawable();
    // Collected once for the whole test: the model is not created again, so the tags stay the same
    // objects through all four frames.
    std::vector<DwR::MeshDrawTag*> tags;
    for (std::int32_t i = 0; i < drawable->GetInstanceCount(); ++i)
        for (std::uint32_t t = 0; t < drawable->GetInstance(i)->GetDrawTagCount(); ++t)
            tags.push_back(drawable->GetInstance(i)->GetDrawTag(t));
    ASSERT_EQ(2u, tags.size());
    auto animated = [&] {
        std::vector<int> out;
        for (const DwR::MeshDrawTag* tag : tags) out.push_back(tag->animated);
        return out;
    };

    // The smallest useful motion: one target, found by the joint name "sk", with one constant
    // channel. What it does to the joint does not matter here, only that a motion is playing.
    motiontest::Motion m;
    m.endFrame = 30.0f;
    motiontest::Target target;
    target.name = "sk";
    target.byName = true;
    target.mask = 0x1;
    motiontest::Channel constant;
    constant.constant = 1.0f;
    target.channels = {constant};
    m.targets = {target};
    const std::vector<std::uint8_t> bytes = motiontest::WriteMotion(m).bytes;
    A::AnimationResourceNodeFactory factory;
    SG::ReferencePtr<A::AnimationResourceNode> motion(
        factory.CreateFromMemory(&A::kTypeMotion, "walk", bytes.data(), std::uint32_t(bytes.size()), nullptr));
    ASSERT_TRUE(motion);
    SO::MotionController* controller = model->GetMotionController();
    // Returns the number of the layer that holds the motion; a negative one means it could not be
    // loaded, and play and stop below need a valid one.
    const std::int32_t layer = controller->LoadMotion(motion.Get());
    ASSERT_GE(layer, 0);

    // The second playing frame shows that the mark is written on each update and not only when the
    // motion starts; the last one shows that stopping clears it.
    const struct {
        bool play;
        std::vector<int> expected;
    } frames[] = {{false, {0, 0}}, {true, {1, 1}}, {true, {1, 1}}, {false, {0, 0}}};
    for (const auto& f : frames) {
        if (f.play) controller->PlayLayer(layer, 1);
        else controller->StopLayer(layer);
        // Each tag is first set to the opposite of what is expected, so a task that wrote nothing
        // would fail the check instead of passing on the last frame's value.
        for (DwR::MeshDrawTag* tag : tags) tag->animated = f.play ? 0 : 1;
        RunFrame();
        EXPECT_EQ(f.expected, animated()) << f.play;
    }
    world_->Actors().DestroyActor(actor);
}

TEST_F(ModelObjectTest, AModelWithoutMeshesLocksItsVisibility) {
    Hero(0);
    TestActor* actor = Make("bare");
    ASSERT_TRUE(actor->CreateModel(root_.Get()));
    DwR::DrawableObject* drawable = actor->GetModelObject()->GetDrawable();
    // Bit 0x100 locks the visibility. It is set when a drawable is built without meshes, as there
    // is nothing to show.
    EXPECT_EQ(0x100u, drawable->flags & 0x100u);
    // The visible bit is compared with its own earlier value, because what matters is that neither
    // the matrix task nor SetVisible changes it.
    const std::uint32_t before = drawable->flags & 0x1u;
    RunFrame();
    actor->SetVisible(false);
    actor->SetVisible(true);
    EXPECT_EQ(before, drawable->flags & 0x1u) << "a locked drawable's visible bit is never written";
    world_->Actors().DestroyActor(actor);
}

TEST_F(ModelObjectTest, TheBuilderSizesAreTheRendererEstimateOfTheTree) {
    // A null tree needs no memory and must give 0 instead of being read.
    EXPECT_EQ(0u, DwR::DrawableBuilder::GetFixedMemorySize(nullptr, 1, nullptr));
    EXPECT_EQ(0u, DwR::DrawableBuilder::GetWorkMemorySize(nullptr, 1, nullptr));
    Hero();
    Res::ResourceNode* trees[] = {root_.Get()};
    const std::uint32_t size = DwR::DrawableBuilder::GetFixedMemorySize(root_.Get(), 1, nullptr);
    // The builder's single-root call has to agree exactly with the renderer's estimate for the
    // same tree: this size becomes the model's fixed block, and too small a figure would make the
    // build run out of room.
    EXPECT_EQ(DwR::EstimateModelInstanceArenaSize(trees, 1, nullptr), size);
    EXPECT_GE(DwR::DrawableBuilder::GetWorkMemorySize(root_.Get(), 1, nullptr), size);
}

TEST_F(ModelObjectTest, AttachedModelsFollowTheJointOrHandItsScaleToTheSkeletonRoot) {
    Hero();
    TestActor* parent = Make("parent");
    TestActor* child = Make("child");
    ASSERT_TRUE(parent->CreateModel(root_.Get()));
    ASSERT_TRUE(child->CreateModel(root_.Get()));
    RunFrame();  // the parent's skeleton is evaluated once; the joint written below then stays
    Matrix44 joint;
    joint.setIdentity();
    // A scale of 2 on the diagonal of the joint, so that the checks can tell whether the child
    // took the scale along or only the place.
    for (int i = 0; i < 3; ++i) joint[i][i] = 2.0f;
    joint[3] = Vector(1, 2, 3, 1);
    parent->SetJointWorldMatrix(1, joint);
    ASSERT_TRUE(child->AttachToActor(parent, 1, Vector(0, 0, 0, 1), Vector(0, 0, 0, 0)));
    std::int32_t frame = 10000;

    child->SetFollowJointMatrix(true);
    // UpdateAttachment is called directly and not through a frame, so the parent's skeleton is not
    // evaluated again over the joint written above.
    child->UpdateAttachment(&frame);
    Matrix44 m;
    child->GetModelMatrix(m);
    EXPECT_TRUE(Near(2.0f, m[0].x) && Near(2.0f, m[2].z) && Near(3.0f, m[3].z)) << "L x M with the joint's scale";
    EXPECT_TRUE(Near(2.0f, child->GetModelObject()->GetDrawable()->matrix[1].y));

    child->SetFollowJointMatrix(false);
    SG::Skeleton* skeleton = child->GetModelObject()->GetDrawable()->GetSkeleton()->GetSkeleton();
    // The flag is added to those already set. It makes the skeleton root take the translation and
    // scale that the attachment hands over in this mode.
    skeleton->SetFlags(std::uint8_t(skeleton->GetFlags() | SG::Skeleton::kRootOverride));
    // The joint's place is divided by a scale on its way to the root, so a scale near zero is
    // refused. The comparison below is exact because the matrix must not be written at all.
    child->SetUniformScale(0.001f);
    Matrix44 before;
    child->GetModelMatrix(before);
    child->UpdateAttachment(&frame);
    child->GetModelMatrix(m);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(before[i][j], m[i][j]) << "a tiny scale leaves the matrix alone";

    child->SetUniformScale(2.0f);
    child->UpdateAttachment(&frame);
    // The joint's place (1, 2, 3) is halved to (0.5, 1, 1.5), with w at 0.
    const Vector& t = skeleton->GetRootOverrideTranslation();
    EXPECT_TRUE(Near(0.5f, t.x) && Near(1.0f, t.y) && Near(1.5f, t.z) && Near(0.0f, t.w));
    const Vector& scale = skeleton->GetRootOverrideScale();
    EXPECT_TRUE(Near(2.0f, scale.x) && Near(2.0f, scale.y) && Near(2.0f, scale.z) && Near(1.0f, scale.w));
    child->GetModelMatrix(m);
    // The child's own matrix carries neither the scale nor the joint's offset in this mode: both
    // went to the skeleton root, and the parent stands at the origin.
    EXPECT_TRUE(Near(1.0f, m[0].x) && Near(0.0f, m[3].x) && Near(0.0f, m[3].z)) << "the parent's place, no rotation";

    // A detached child keeps its last matrix.
    child->DetachFromActor();
    child->UpdateAttachment(&frame);
    Matrix44 after;
    child->GetModelMatrix(after);
    // Compared exactly: after the detach the update must leave the matrix as it was, not work out
    // a nearly equal one.
    EXPECT_EQ(m[3].x, after[3].x);
    EXPECT_EQ(0, child->GetUpdateLevel());
    world_->Actors().DestroyActor(child);
    world_->Actors().DestroyActor(parent);
}

// The drawables know their actor and the drawable of the actor they are attached to, in
// whichever order models and attachments come, and lose the link with the parent's model.
TEST_F(ModelObjectTest, DrawablesLinkToTheirOwnerAndTheParentsDrawable) {
    Hero();
    TestActor* parent = Make("parent");
    TestActor* child = Make("child");
    // Made by hand before the attachment, while the child has neither a model nor a parent.
    child->CreateConstraintInfo();
    ASSERT_TRUE(child->CreateModel(root_.Get()));
    DwR::DrawableObject* childDrawable = child->GetModelObject()->GetDrawable();
    EXPECT_EQ(childDrawable->ownerActor, child);
    ASSERT_TRUE(child->AttachToActor(parent, -1, Vector(0, 0, 0, 1), Vector(0, 0, 0, 0)));
    EXPECT_EQ(childDrawable->parentDrawable, nullptr);  // the parent has no model yet
    ASSERT_TRUE(parent->CreateModel(root_.Get()));
    DwR::DrawableObject* parentDrawable = parent->GetModelObject()->GetDrawable();
    EXPECT_EQ(parentDrawable->ownerActor, parent);
    EXPECT_EQ(childDrawable->parentDrawable, parentDrawable);
    // The parent's drawable goes away while the child stays attached, so the child's pointer to it
    // has to be cleared in the same step. The attachment itself remains, and the next CreateModel
    // sets the link again without a new AttachToActor.
    parent->DeleteModel();
    EXPECT_EQ(childDrawable->parentDrawable, nullptr);
    ASSERT_TRUE(parent->CreateModel(root_.Get()));
    parentDrawable = parent->GetModelObject()->GetDrawable();
    EXPECT_EQ(childDrawable->parentDrawable, parentDrawable);
    child->DetachFromActor();
    EXPECT_EQ(childDrawable->parentDrawable, nullptr);
    ASSERT_TRUE(child->AttachToActor(parent, -1, Vector(0, 0, 0, 1), Vector(0, 0, 0, 0)));
    EXPECT_EQ(childDrawable->parentDrawable, parentDrawable);
    // Attaching to null returns false, yet it is not without effect: it ends the attachment made
    // just before, and the link is gone.
    EXPECT_FALSE(child->AttachToActor(nullptr, -1, Vector(0, 0, 0, 1), Vector(0, 0, 0, 0)));
    EXPECT_EQ(childDrawable->parentDrawable, nullptr);
    world_->Actors().DestroyActor(child);
    world_->Actors().DestroyActor(parent);
}

// The skeleton's update runs only while no reason suspends it, also for a model made while
// suspended.
TEST_F(ModelObjectTest, SuspendingTheUpdateClearsTheSkeletonsUpdateFlag) {
    Hero();
    TestActor* actor = Make("hero");
    // The second argument is a set of reason bits, and the update runs only when the set is empty.
    // Here it goes from {4} to {4, 1}, then {1}, then empty, so removing reason 4 alone does not
    // start it again.
    actor->SetUpdateEnabled(false, 0x4);
    ASSERT_TRUE(actor->CreateModel(root_.Get()));
    SG::Skeleton* skeleton = actor->GetModelObject()->GetDrawable()->GetSkeleton()->GetSkeleton();
    // The suspension came before there was a skeleton, so CreateModel has to pass the current
    // state on to the one it builds.
    EXPECT_FALSE(skeleton->IsUpdateActive());
    actor->SetUpdateEnabled(false, 0x1);
    actor->SetUpdateEnabled(true, 0x4);
    EXPECT_FALSE(skeleton->IsUpdateActive());
    EXPECT_FALSE(actor->IsUpdateEnabled());
    actor->SetUpdateEnabled(true, 0x1);
    EXPECT_TRUE(skeleton->IsUpdateActive());
    EXPECT_TRUE(actor->IsUpdateEnabled());
    world_->Actors().DestroyActor(actor);
}

// Each model's tasks of a row may run on any of the three workers at once; each writes only its
// own drawable, so every drawable ends with its own model's matrix.
TEST_F(ModelObjectTest, ManyModelsRunTheirRowsOnSeveralWorkers) {
    Hero();
    std::vector<TestActor*> actors;
    for (int i = 0; i < 64; ++i) {
        actors.push_back(Make(("m" + std::to_string(i)).c_str()));
        ASSERT_TRUE(actors.back()->CreateModel(root_.Get()));
    }
    for (int frame = 0; frame < 100; ++frame) {
        // Positions are set between frames, when no task is running, so this thread does not write
        // what a worker is reading.
        for (int i = 0; i < 64; ++i) actors[std::size_t(i)]->SetPosition(Vector(float(i), float(frame), 0, 1));
        RunFrame();
    }
    for (int i = 0; i < 64; ++i) {
        const DwR::DrawableObject* drawable = actors[std::size_t(i)]->GetModelObject()->GetDrawable();
        // Compared exactly: whole numbers this small are exact as floats and are only copied. The
        // last frame is number 99, so any drawable still at 98 or less missed its final update.
        EXPECT_EQ(float(i), drawable->matrix[3].x);
        EXPECT_EQ(99.0f, drawable->matrix[3].y);
        EXPECT_EQ(0x1u, drawable->flags & 0x1u);
    }
    for (TestActor* actor : actors) world_->Actors().DestroyActor(actor);
    EXPECT_TRUE(drawManager_->Layer(0)->objects.empty());
}

TEST_F(ModelObjectTest, DeletingAModelWhoseDrawableIsStillHeldIsAnAssertionNamingTheCount) {
    Hero();
    TestActor* actor = Make("held");
    ASSERT_TRUE(actor->CreateModel(root_.Get()));
    DwR::DrawableObject* drawable = actor->GetModelObject()->GetDrawable();
    const auto previous = ::Varn::Kiva::Engine::Fw::Framework::GetAssertHandler();
    ::Varn::Kiva::Engine::Fw::Framework::SetAssertHandler(RecordAssert);
    gAsserts.clear();
    // With this extra reference the count stands at 3 when the model is deleted, which is the
    // number the message must give together with the actor's name.
    drawable->AddRef();  // a holder the model does not know about
    actor->DeleteModel();
    ::Varn::Kiva::Engine::Fw::Framework::SetAssertHandler(previous);
    // The previous handler is back in place before this check, so a failure here cannot leave the
    // recording handler on for later tests.
    ASSERT_EQ(1u, gAsserts.size());
    EXPECT_NE(std::string::npos, gAsserts[0].find("3 references")) << gAsserts[0];
    EXPECT_NE(std::string::npos, gAsserts[0].find("held"));
    // The deletion is carried through after the assertion: the model lets go of the drawable
    // although another holder still counts.
    EXPECT_EQ(nullptr, actor->GetModelObject()->GetDrawable());
    // The holder's reference went with the fixed block's drawable; the block goes with the actor.
    world_->Actors().DestroyActor(actor);
}

// The world clears itself as the current world before it deletes its actors: their drawables
// still leave the draw manager they were registered with.
TEST_F(ModelObjectTest, EndingTheWorldUnregistersTheDrawablesOfItsActors) {
    Hero();
    TestActor* actor = Make("hero01");
    ASSERT_TRUE(actor->CreateModel(root_.Get()));
    ASSERT_EQ(1u, drawManager_->Layer(0)->objects.size());
    const auto previous = ::Varn::Kiva::Engine::Fw::Framework::GetAssertHandler();
    ::Varn::Kiva::Engine::Fw::Framework::SetAssertHandler(RecordAssert);
    gAsserts.clear();
    delete world_;
    // Cleared so that TearDown does not delete the world a second time.
    world_ = nullptr;
    ::Varn::Kiva::Engine::Fw::Framework::SetAssertHandler(previous);
    // No assertion means that each drawable had no unexpected holder when its actor went, so the
    // draw manager's reference was given back in time.
    EXPECT_TRUE(gAsserts.empty());
    EXPECT_TRUE(drawManager_->Layer(0)->objects.empty());
}

}  // namespace
