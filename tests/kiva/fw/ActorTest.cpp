// Engine actors, their model objects and the world that owns them, on a test world with the
// frame's task table: rows read from the list heads, update levels, attachment, transforms,
// reports, destruction order and the transform tasks running on several task threads.
#include <gtest/gtest.h>

#include <Kiva/Engine/Common/ISceneObject/IPhysicsSystem.h>
#include <Kiva/Engine/Common/TaskScheduler.h>
#include <Kiva/Engine/Common/TaskTable.h>
#include <Kiva/Engine/Common/Thread.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceRoot.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/ScheduleController.h>
#include <Kiva/Engine/Fw/SceneObject/BaseWorld.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/CharacterController.h>

#include <limits>
#include <memory>
#include <Kiva/Engine/Fw/SceneObject/CameraContainer.h>
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>
#include <Kiva/Engine/Fw/SceneObject/ResourceSceneGraph.h>
#include <Kiva/Engine/Fw/SceneObject/VfxContainer.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/Space.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../common/TaskTestSupport.h"

namespace {

namespace SO = ::Varn::Kiva::Engine::Fw::SceneObject;
namespace Common = ::Varn::Kiva::Engine::Common;
namespace ISO = ::Varn::Kiva::Engine::Common::ISceneObject;
namespace R = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
namespace Mem = ::Varn::Kiva::Engine::Memory;
using ::Varn::Kiva::Engine::Math::Aabb;
using ::Varn::Kiva::Engine::Math::Matrix44;
using ::Varn::Kiva::Engine::Math::Vector;
using SO::Actor;
using SO::ModelObject;

constexpr std::int32_t kRows = 550;
constexpr float kPi = 3.14159265358979f;

// The engine log, captured.
class LogCapture {
public:
    LogCapture() : previous_(::Varn::Kiva::Engine::engineLogCallback) {
        Current() = this;
        ::Varn::Kiva::Engine::engineLogCallback = &Sink;
    }
    ~LogCapture() {
        ::Varn::Kiva::Engine::engineLogCallback = previous_;
        Current() = nullptr;
    }
    int Count(int level, const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex_);
        int n = 0;
        for (const auto& [l, t] : lines_) n += l == level && t.find(text) != std::string::npos;
        return n;
    }
    bool HasExactly(int level, const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [l, t] : lines_)
            if (l == level && t == text) return true;
        return false;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.clear();
    }
    std::vector<std::pair<int, std::string>> Lines() {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }

private:
    static LogCapture*& Current() {
        static LogCapture* current = nullptr;
        return current;
    }
    static int Sink(const char* text, int level) {
        if (LogCapture* c = Current()) {
            std::lock_guard<std::mutex> lock(c->mutex_);
            c->lines_.emplace_back(level, text);
        }
        return 0;
    }
    ::Varn::Kiva::Engine::EngineLogFunction previous_;
    std::mutex mutex_;
    std::vector<std::pair<int, std::string>> lines_;
};

std::vector<std::string>* gEvents = nullptr;

struct TestPhysics final : ISO::IPhysicsSystem {
    explicit TestPhysics(std::uint32_t options) : options(options) {}
    ~TestPhysics() override {
        if (gEvents) gEvents->push_back("physics");
    }
    std::uint32_t GetOptionWord() const override { return options; }
    std::uint32_t options;
};

struct TestGraph final : SO::ResourceSceneGraph {
    ~TestGraph() override {
        if (gEvents) gEvents->push_back("graph");
    }
};

class TestWorld final : public SO::BaseWorld {
public:
    explicit TestWorld(std::uint32_t physicsOptions) {
        resourceSceneGraph = new TestGraph();
        cameraContainer = new SO::CameraContainer();
        physicsSystem = new TestPhysics(physicsOptions);
        actorContainer = new SO::ActorContainer(this);
    }
    SO::ActorContainer& Actors() { return *static_cast<SO::ActorContainer*>(actorContainer); }
};

// Counts the hooks the model's physics rows call.
struct HookCounts {
    std::atomic<int> first{0}, begin{0}, end{0}, wait{0}, transform{0};
};

class TestActor final : public Actor {
public:
    using Actor::Actor;
    void OnUpdatePhysicsFirst(std::int32_t*) override { ++hooks.first; }
    void OnUpdatePhysicsSecondBegin(std::int32_t*) override { ++hooks.begin; }
    void OnUpdatePhysicsSecondEnd(std::int32_t*) override { ++hooks.end; }
    void OnUpdatePhysicsSecondWait(std::int32_t*) override { ++hooks.wait; }
    void OnTransformUpdated(std::int32_t*) override { ++hooks.transform; }
    HookCounts hooks;
};

struct ReleaseRecorder final : ISO::IActorListener {
    void OnActorReleased(ISO::IActor* actor) override {
        ++calls;
        if (gEvents) gEvents->push_back(std::string("released ") + actor->GetName());
    }
    int calls = 0;
};

// Every node whose object is one of objects, as (row, slot) pairs, from the table's lists.
std::vector<std::pair<std::int32_t, std::int32_t>> LinkedRows(const Common::TaskTable& table,
                                                              std::vector<const void*> objects) {
    std::vector<std::pair<std::int32_t, std::int32_t>> rows;
    for (std::int32_t row = 0; row < table.GetRowCount(); ++row)
        for (std::int32_t slot = -1; slot < table.GetThreadCount(); ++slot) {
            const Common::TaskLink* head = table.GetListHead(row, slot);
            for (const Common::TaskLink* link = head->next; link != head; link = link->next) {
                const auto* node = static_cast<const Common::TaskNode*>(link);
                for (const void* object : objects)
                    if (node->object == object) rows.emplace_back(row, slot);
            }
        }
    return rows;
}

bool Near(const Vector& a, const Vector& b, float eps = 1e-4f) {
    return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps && std::fabs(a.z - b.z) < eps &&
           std::fabs(a.w - b.w) < eps;
}
float Length3(const Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

class ActorWorldTest : public ::testing::Test {
protected:
    void SetUp() override { Start(0); }
    void TearDown() override { Stop(); }

    void Start(std::uint32_t physicsOptions, std::int32_t threads = 4) {
        Common::SetTaskThreadCountForTesting(threads);
        ASSERT_TRUE(scheduler_.Initialize(kRows, Mem::GetGlobalSpace(), Mem::GetGlobalSpace()));
        Common::SetTaskScheduler(&scheduler_);
        world_ = new TestWorld(physicsOptions);
    }
    void Stop() {
        delete world_;
        world_ = nullptr;
        R::DestroyResourceFactorySet();
        Common::SetTaskScheduler(nullptr);
        scheduler_.Shutdown();
        Common::ResetTaskThreadCountForTesting();
    }
    TestActor* Make(const char* name, std::int32_t kind = 1, bool parts = true) {
        auto* actor = new TestActor(name, kind, &world_->Actors());
        if (parts) actor->SetUpParts();
        return actor;
    }
    Common::TaskTable& Table() { return *scheduler_.GetTable(); }
    std::int32_t Row(const Common::TaskNode& node) {
        const auto rows = LinkedRows(Table(), {node.object});
        for (const auto& [row, slot] : rows)
            if (row == node.row && slot == node.threadSlot) return row;
        return -1;
    }
    void RunFrame(std::int32_t ticks = 10000) {
        std::int32_t frame = ticks;
        scheduler_.RunRows(100, 499, &frame);
    }

    kiva_common_test::Watchdog watchdog_{120};
    LogCapture log_;
    Common::TaskScheduler scheduler_;
    TestWorld* world_ = nullptr;
};

TEST_F(ActorWorldTest, AFreshActorAndModelSitAtTheirRows) {
    TestActor* actor = Make("a");
    ModelObject* model = actor->GetModelObject();
    ASSERT_NE(nullptr, model);
    EXPECT_EQ(166, Row(actor->GetTransformTask()));
    struct Expect {
        ModelObject::Task task;
        std::int32_t row;
    } linked[] = {{ModelObject::kRootMoveTask, 162}, {ModelObject::kIKInitTask, 176}, {ModelObject::kIKTask, 178},
                  {ModelObject::kIKWaitTask, 180},   {ModelObject::kMatrixTask, 182}, {ModelObject::kKineDriverTask, 190},
                  {ModelObject::kMatrixSecondTask, 194}};
    for (const Expect& e : linked) EXPECT_EQ(e.row, Row(model->GetTaskNode(e.task))) << e.task;
    // Without the physics option the physics tasks and the spare node are never linked.
    for (ModelObject::Task task : {ModelObject::kPhysicsFirstTask, ModelObject::kPhysicsSecondTask,
                                   ModelObject::kPhysicsWaitTask, ModelObject::kSpareTask})
        EXPECT_FALSE(model->GetTaskNode(task).IsLinked()) << task;
    EXPECT_EQ(8u, LinkedRows(Table(), {actor, model}).size());

    // The model-object container's two tasks, on thread slot 0.
    SO::ModelObjectContainer* models = world_->Actors().GetModelObjectContainer();
    EXPECT_EQ(452, Row(models->GetSkinningTask()));
    EXPECT_EQ(456, Row(models->GetUpdateTask()));
    EXPECT_EQ(0, models->GetSkinningTask().threadSlot);
    EXPECT_EQ(0, models->GetUpdateTask().threadSlot);
    EXPECT_EQ(1u, models->GetCount());

    // Destruction leaves no node of the actor or its model in any list.
    world_->Actors().DestroyActor(actor);
    EXPECT_TRUE(LinkedRows(Table(), {actor, model}).empty());
    EXPECT_EQ(0u, models->GetCount());
    EXPECT_EQ(0, world_->Actors().GetActorCount());
}

TEST_F(ActorWorldTest, ThePhysicsOptionLinksThePhysicsTasksAndTheirHooksRun) {
    Stop();
    Start(ISO::IPhysicsSystem::kModelsStepOwnPhysics);
    TestActor* actor = Make("p");
    ModelObject* model = actor->GetModelObject();
    EXPECT_EQ(186, Row(model->GetTaskNode(ModelObject::kPhysicsFirstTask)));
    EXPECT_EQ(198, Row(model->GetTaskNode(ModelObject::kPhysicsSecondTask)));
    EXPECT_EQ(200, Row(model->GetTaskNode(ModelObject::kPhysicsWaitTask)));
    EXPECT_EQ(0, model->GetTaskNode(ModelObject::kPhysicsWaitTask).threadSlot);
    EXPECT_FALSE(model->GetTaskNode(ModelObject::kSpareTask).IsLinked());

    RunFrame();
    EXPECT_EQ(1, actor->hooks.first);
    EXPECT_EQ(1, actor->hooks.begin);
    EXPECT_EQ(1, actor->hooks.end);
    EXPECT_EQ(1, actor->hooks.wait);
    EXPECT_EQ(1, actor->hooks.transform);

    // Hooks off: the first and second rows call nothing, and the wait row only closes the step.
    model->SetPhysicsHooksEnabled(false);
    RunFrame();
    EXPECT_EQ(1, actor->hooks.first);
    EXPECT_EQ(1, actor->hooks.begin);
    EXPECT_EQ(1, actor->hooks.wait);

    // An offset moves the physics rows too (the wait stays on its slot).
    actor->SetUpdateLevelOffset(10);
    EXPECT_EQ(196, Row(model->GetTaskNode(ModelObject::kPhysicsFirstTask)));
    EXPECT_EQ(210, Row(model->GetTaskNode(ModelObject::kPhysicsWaitTask)));
    EXPECT_EQ(0, model->GetTaskNode(ModelObject::kPhysicsWaitTask).threadSlot);
    world_->Actors().DestroyActor(actor);
    EXPECT_TRUE(LinkedRows(Table(), {actor, model}).empty());
}

TEST_F(ActorWorldTest, UpdateLevelsFollowAttachmentAndTheOffsetMovesEveryRow) {
    TestActor* a = Make("A");
    TestActor* b = Make("B");
    TestActor* c = Make("C");
    const Vector zero(0, 0, 0, 0);
    ASSERT_TRUE(a->AttachToActor(b, -1, zero, zero));
    ASSERT_TRUE(b->AttachToActor(c, -1, zero, zero));
    struct Level {
        TestActor* actor;
        int level;
    };
    for (const Level& l : {Level{c, 0}, Level{b, 50}, Level{a, 100}}) {
        EXPECT_EQ(l.level, l.actor->GetUpdateLevel()) << l.actor->GetName();
        EXPECT_EQ(166 + l.level, Row(l.actor->GetTransformTask())) << l.actor->GetName();
        EXPECT_EQ(182 + l.level, Row(l.actor->GetModelObject()->GetTaskNode(ModelObject::kMatrixTask)));
    }
    // Attaching to itself or into its own chain is refused and changes nothing.
    log_.Clear();
    EXPECT_FALSE(a->AttachToActor(a, -1, zero, zero));
    EXPECT_FALSE(c->AttachToActor(a, -1, zero, zero));
    EXPECT_EQ(2, log_.Count(3, "itself or its own descendant"));
    EXPECT_EQ(nullptr, c->GetAttachParent());
    EXPECT_EQ(b, a->GetAttachParent());
    EXPECT_EQ(0, c->GetUpdateLevel());
    EXPECT_EQ(100, a->GetUpdateLevel());

    b->DetachFromActor();
    EXPECT_EQ(0, b->GetUpdateLevel());
    EXPECT_EQ(50, a->GetUpdateLevel());
    EXPECT_EQ(216, Row(a->GetTransformTask()));
    EXPECT_EQ(0, c->GetAttachedChildCount());

    // The offset moves the rows although the level stays.
    TestActor* d = Make("D");
    d->SetUpdateLevelOffset(50);
    EXPECT_EQ(0, d->GetUpdateLevel());
    EXPECT_EQ(50, d->GetUpdateLevelOffset());
    EXPECT_EQ(216, Row(d->GetTransformTask()));
    EXPECT_EQ(212, Row(d->GetModelObject()->GetTaskNode(ModelObject::kRootMoveTask)));
    EXPECT_EQ(232, Row(d->GetModelObject()->GetTaskNode(ModelObject::kMatrixTask)));
    EXPECT_EQ(230, Row(d->GetModelObject()->GetTaskNode(ModelObject::kIKWaitTask)));
}

TEST_F(ActorWorldTest, LevelsStopAtTwoHundredInsteadOfWrapping) {
    std::vector<TestActor*> chain;
    const Vector zero(0, 0, 0, 0);
    for (int i = 0; i < 7; ++i) {
        chain.push_back(Make(("L" + std::to_string(i)).c_str()));
        if (i > 0) {
            ASSERT_TRUE(chain[std::size_t(i)]->AttachToActor(chain[std::size_t(i) - 1], -1, zero, zero));
        }
    }
    const int expected[] = {0, 50, 100, 150, 200, 200, 200};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(expected[i], chain[std::size_t(i)]->GetUpdateLevel()) << i;
        EXPECT_EQ(166 + expected[i], Row(chain[std::size_t(i)]->GetTransformTask())) << i;
    }
    EXPECT_GE(log_.Count(2, "kept at 200"), 1);
    // Level and offset together stay within 200 as well; frames do not move the rows again.
    chain[1]->SetUpdateLevelOffset(180);
    EXPECT_EQ(20, chain[1]->GetUpdateLevel());
    EXPECT_EQ(366, Row(chain[1]->GetTransformTask()));
    RunFrame();
    EXPECT_EQ(366, Row(chain[1]->GetTransformTask()));
    EXPECT_EQ(200, chain[6]->GetUpdateLevel());
}

// Past the fourth link every level is the last row's. Side by side there, a child would read
// its parent's matrix while the parent writes it; they run on the main thread instead, each
// parent before its children, so the whole chain follows a root moved this very frame.
TEST_F(ActorWorldTest, TheLastRowsTransformsRunOnTheMainThreadParentsFirst) {
    std::vector<TestActor*> chain;
    const Vector zero(0, 0, 0, 0);
    for (int i = 0; i < 7; ++i) {
        chain.push_back(Make(("C" + std::to_string(i)).c_str()));
        if (i > 0) {
            ASSERT_TRUE(chain[std::size_t(i)]->AttachToActor(chain[std::size_t(i) - 1], -1, Vector(1, 0, 0, 1), zero));
        }
    }
    for (int i = 0; i < 7; ++i) {
        TestActor* a = chain[std::size_t(i)];
        const bool last = a->GetUpdateLevel() + a->GetUpdateLevelOffset() >= Actor::kMaxRowOffset;
        EXPECT_EQ(last ? Common::kMainThreadSlot : Common::kSharedSlot, a->GetTransformTask().threadSlot) << i;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int frame = 1; frame <= 200 && std::chrono::steady_clock::now() < deadline; ++frame) {
        chain[0]->SetPosition(Vector(float(frame), 0, 0, 1));
        RunFrame();
        for (int i = 1; i < 7; ++i) {
            Vector position;
            chain[std::size_t(i)]->GetPosition(position);
            ASSERT_TRUE(Near(Vector(float(frame + i), 0, 0, 1), position)) << "frame " << frame << ", link " << i;
        }
    }
}

// Children of one parent share a row and run side by side; each reads the parent's matrix,
// which the parent's own row, earlier, has left ready, so none of them computes it.
TEST_F(ActorWorldTest, SiblingsReadAParentMatrixMadeInTheParentsRow) {
    TestActor* root = Make("root");
    std::vector<TestActor*> children;
    const Vector zero(0, 0, 0, 0);
    for (int i = 0; i < 6; ++i) {
        children.push_back(Make(("S" + std::to_string(i)).c_str()));
        ASSERT_TRUE(children.back()->AttachToActor(root, -1, Vector(float(i), 0, 0, 1), zero));
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int frame = 1; frame <= 200 && std::chrono::steady_clock::now() < deadline; ++frame) {
        root->SetPosition(Vector(0, float(frame), 0, 1));
        RunFrame();
        for (int i = 0; i < 6; ++i) {
            Vector position;
            children[std::size_t(i)]->GetPosition(position);
            ASSERT_TRUE(Near(Vector(float(i), float(frame), 0, 1), position)) << "frame " << frame << ", child " << i;
        }
    }
}

TEST_F(ActorWorldTest, AttachedActorsTakeTheParentMatrixWithTheOffsetFirst) {
    TestActor* parent = Make("parent");
    TestActor* child = Make("child");
    parent->SetPosition(Vector(10, 0, 0, 1));
    parent->SetRotation(Vector(0, kPi / 2, 0, 0));
    parent->SetUniformScale(2.0f);
    ASSERT_TRUE(child->AttachToActor(parent, -1, Vector(1, 0, 0, 7), Vector(0, 0, 0, 7)));
    Vector stored;
    child->GetAttachPosition(stored);
    EXPECT_TRUE(Near(Vector(1, 0, 0, 1), stored));  // w is always 1
    child->GetAttachRotation(stored);
    EXPECT_TRUE(Near(Vector(0, 0, 0, 0), stored));

    RunFrame();
    Matrix44 m;
    child->GetModelMatrix(m);
    // (1, 0, 0) through the parent's y turn, scale 2 and translation.
    EXPECT_TRUE(Near(Vector(10, 0, -2, 1), m[3]));
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(2.0f, Length3(m[i]), 1e-4f) << i;  // the parent's scale stays
    Vector position;
    child->GetPosition(position);
    EXPECT_TRUE(Near(Vector(10, 0, -2, 1), position));
    EXPECT_TRUE(child->GetModelObject()->GetStateFlags() & ModelObject::kMatrixMode);

    // Following the joint matrix gives the same matrix; the parent moved this very frame is
    // seen, since the child's row comes 50 rows later.
    child->SetFollowJointMatrix(true);
    parent->SetPosition(Vector(0, 5, 0, 1));
    RunFrame();
    child->GetModelMatrix(m);
    EXPECT_TRUE(Near(Vector(0, 5, -2, 1), m[3]));

    // An offset rotation applies before the parent's: 90 degrees about z turns (1, 0, 0) of
    // the child's own x axis into the parent's y.
    child->SetAttachRotation(Vector(0, 0, kPi / 2, 0));
    RunFrame();
    child->GetModelMatrix(m);
    EXPECT_TRUE(Near(Vector(0, 2, 0, 0), m[0]));

    // Detached, the child keeps its last matrix.
    const Matrix44 last = m;
    child->DetachFromActor();
    parent->SetPosition(Vector(-50, 0, 0, 1));
    RunFrame();
    child->GetModelMatrix(m);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Near(last[i], m[i])) << i;
    EXPECT_EQ(0, child->GetUpdateLevel());
}

TEST_F(ActorWorldTest, ChildrenListsAndTheirBounds) {
    TestActor* parent = Make("parent");
    TestActor* child = Make("child");
    const Vector zero(0, 0, 0, 0);
    ASSERT_TRUE(child->AttachToActor(parent, 3, zero, zero));
    EXPECT_EQ(3, child->GetAttachJointIndex());
    EXPECT_EQ(1, parent->GetAttachedChildCount());
    EXPECT_EQ(child, parent->GetAttachedChild(0));
    EXPECT_EQ(nullptr, parent->GetAttachedChild(5));
    EXPECT_EQ(nullptr, parent->GetAttachedChild(1));
    EXPECT_EQ(nullptr, parent->GetAttachedChild(-1));
    EXPECT_EQ(nullptr, parent->FindDrivingChild());
    // Re-attaching to the same parent only stores the joint and offsets.
    EXPECT_TRUE(child->AttachToActor(parent, -1, Vector(1, 2, 3, 0), zero));
    EXPECT_EQ(1, parent->GetAttachedChildCount());
    EXPECT_EQ(-1, child->GetAttachJointIndex());
    // Attaching to null detaches and answers false.
    EXPECT_FALSE(child->AttachToActor(nullptr, 0, zero, zero));
    EXPECT_EQ(0, parent->GetAttachedChildCount());
    EXPECT_EQ(0, child->GetUpdateLevel());

    // A removed child that followed the joint matrix stops following, and the parent stops
    // being driven by it.
    ASSERT_TRUE(child->AttachToActor(parent, -1, zero, zero));
    child->SetFollowJointMatrix(true);
    parent->SetDrivenByChild(true);
    parent->RemoveAttachedChild(child);
    EXPECT_FALSE(child->IsFollowJointMatrix());
    EXPECT_FALSE(parent->IsDrivenByChild());
    // The child no longer points at the parent, which may now go first.
    EXPECT_EQ(nullptr, child->GetAttachParent());
    world_->Actors().DestroyActor(parent);
    world_->Actors().DestroyActor(child);
}

TEST_F(ActorWorldTest, PartsMissingAreReportedWithTheActorsName) {
    TestActor* bare = Make("bare", 1, /*parts=*/false);
    const std::string noConstraint = "ConstraintInfoが初期化されていません[bare]\n";
    const std::string noReference = "ReferenceResourceが初期化されていません[bare]\n";
    const Vector zero(0, 0, 0, 0);
    TestActor* other = Make("other");
    Vector v;
    EXPECT_FALSE(bare->AttachToActor(other, 0, zero, zero));
    EXPECT_EQ(nullptr, bare->GetAttachParent());
    EXPECT_EQ(0, bare->GetAttachedChildCount());
    EXPECT_EQ(-1, bare->GetAttachJointIndex());
    bare->GetAttachPosition(v);
    EXPECT_TRUE(Near(Vector(0, 0, 0, 1), v));
    bare->GetAttachRotation(v);
    EXPECT_TRUE(Near(Vector(0, 0, 0, 0), v));
    EXPECT_FALSE(bare->IsFollowJointMatrix());
    EXPECT_EQ(nullptr, bare->FindDrivingChild());
    EXPECT_EQ(7, log_.Count(3, noConstraint));
    EXPECT_TRUE(log_.HasExactly(3, noConstraint));

    {
        auto* node = new (Mem::MakeTag("Test")) R::ResourceRoot(FixedName::fromText("t"));
        SG::ReferencePtr<R::ResourceNode> held(node);
        bare->AddReference(node, 0);
        EXPECT_EQ(0, bare->GetReferenceCount());
        EXPECT_EQ(nullptr, bare->GetReference(0));
        EXPECT_EQ(nullptr, bare->FindResource(0, FixedName::fromText("t")));
        EXPECT_EQ(0, bare->GetResourceCount(0));
        bare->RemoveReference(node);
        bare->ClearReferences();
        EXPECT_EQ(1u, node->GetRefCount());
    }
    EXPECT_EQ(7, log_.Count(3, noReference));
    EXPECT_TRUE(log_.HasExactly(3, noReference));

    // Made once; the forwarding then works and the actor takes no resource listeners.
    ISO::IReferenceResource* resource = bare->CreateReferenceResource();
    EXPECT_EQ(resource, bare->CreateReferenceResource());
    struct Listener final : ISO::IReferenceResourceListener {
        void OnReferenceResourceReleased(ISO::IReferenceResource*) override {}
    } listener;
    EXPECT_FALSE(bare->AddListener(static_cast<ISO::IReferenceResourceListener*>(&listener)));
    EXPECT_FALSE(bare->RemoveListener(static_cast<ISO::IReferenceResourceListener*>(&listener)));
}

TEST_F(ActorWorldTest, CreateModelNeedsAResourceRootAndRemembersTheTree) {
    TestActor* actor = Make("hero");
    auto* plain = new (Mem::MakeTag("Test")) R::DefaultResourceNode();
    SG::ReferencePtr<R::ResourceNode> heldPlain(plain);
    log_.Clear();
    EXPECT_FALSE(actor->CreateModel(plain));
    EXPECT_TRUE(log_.HasExactly(4,
                                "kiva/fw/Kiva/Engine/Fw/SceneObject/Actor(228): "
                                "[Varn::Kiva::Engine::Fw::SceneObject::Actor::CreateModel]"
                                "CreateModel-ResourceRootが指定されていない[hero]\n"));
    EXPECT_FALSE(actor->GetModelObject()->HasDrawable());
    EXPECT_EQ(plain, actor->GetReference(0));

    // A root is accepted by the actor; an empty tree gives the builder no model to build.
    R::ResourceNode* root = world_->GetResourceSceneGraph()->AddNode("hero_root", nullptr, 0, nullptr);
    EXPECT_FALSE(actor->CreateModel(root, true, true));
    EXPECT_EQ(root, actor->GetReference(0));  // the newest tree is searched first
    EXPECT_EQ(plain, actor->GetReference(1));
    EXPECT_EQ(0, log_.Count(2, "create model took")) << "no drawable: false without the closing log";
    EXPECT_EQ(nullptr, actor->FindResource(0, FixedName::fromText("missing")));
    EXPECT_EQ(root, actor->FindResource(R::kTypeRoot, FixedName::fromText("hero_root")));
    // The engine has no player of "bcm" motions: a built model does not make one appear.
    EXPECT_EQ(nullptr, static_cast<ISO::IActor*>(actor)->GetSpecialMotionController());
}

TEST_F(ActorWorldTest, ModelMatrixFromScalesRotationAndPosition) {
    TestActor* actor = Make("m");
    ModelObject* model = actor->GetModelObject();
    EXPECT_EQ(ModelObject::kPhysicsHooks | ModelObject::kTransformChanged, model->GetStateFlags());
    EXPECT_EQ(ModelObject::kPhysicsStep | ModelObject::kPhysicsWait, model->GetControlFlags());

    actor->SetScale(Vector(2, 1, 1, 1));
    model->SetBaseScale(Vector(1, 3, 1, 1));
    actor->SetUniformScale(2.0f);
    actor->SetRotation(Vector(0.3f, -0.7f, 1.1f, 0));
    actor->SetPosition(Vector(4, 5, 6, 1));
    EXPECT_FALSE(model->GetStateFlags() & ModelObject::kMatrixValid);
    Matrix44 m;
    actor->GetModelMatrix(m);
    EXPECT_TRUE(model->GetStateFlags() & ModelObject::kMatrixValid);
    EXPECT_NEAR(4.0f, Length3(m[0]), 1e-4f);
    EXPECT_NEAR(6.0f, Length3(m[1]), 1e-4f);
    EXPECT_NEAR(2.0f, Length3(m[2]), 1e-4f);
    EXPECT_TRUE(Near(Vector(4, 5, 6, 1), m[3]));
    // The rows of the Euler angles, x first (c, s of each angle).
    const float cx = std::cos(0.3f), sx = std::sin(0.3f), cy = std::cos(-0.7f), sy = std::sin(-0.7f),
                cz = std::cos(1.1f), sz = std::sin(1.1f);
    EXPECT_TRUE(Near(Vector(4 * cy * cz, 4 * cy * sz, -4 * sy, 0), m[0]));
    EXPECT_TRUE(Near(Vector(6 * (sx * sy * cz - cx * sz), 6 * (sx * sy * sz + cx * cz), 6 * sx * cy, 0), m[1]));
    EXPECT_TRUE(Near(Vector(2 * (cx * sy * cz + sx * sz), 2 * (cx * sy * sz - sx * cz), 2 * cx * cy, 0), m[2]));

    // Matrix mode: the explicit matrix is the model matrix; SetPosition writes its
    // translation; the uniform scale is applied only where the matrix is used.
    Matrix44 explicitMatrix;
    explicitMatrix.setIdentity();
    explicitMatrix[3] = Vector(1, 2, 3, 1);
    model->SetMatrix(explicitMatrix);
    actor->SetPosition(Vector(7, 8, 9, 1));
    actor->GetModelMatrix(m);
    EXPECT_TRUE(Near(Vector(7, 8, 9, 1), m[3]));
    EXPECT_TRUE(Near(Vector(1, 0, 0, 0), m[0]));  // the cached matrix is not scaled
    EXPECT_TRUE(model->GetStateFlags() & ModelObject::kMatrixValid);
    Aabb bounds;
    model->GetWorldBounds(bounds);
    EXPECT_TRUE(Near(Vector(5, 6, 7, bounds.min.w), bounds.min));  // (-1..1) x 2 around (7, 8, 9)
    EXPECT_TRUE(Near(Vector(9, 10, 11, bounds.max.w), bounds.max));
}

TEST_F(ActorWorldTest, VisibilityAlphaSuspendAndExternalControl) {
    TestActor* actor = Make("v");
    ModelObject* model = actor->GetModelObject();
    EXPECT_FALSE(actor->IsVisible());
    actor->SetVisible(true);
    EXPECT_TRUE(actor->IsVisible());

    model->SetAlpha(0.5f);
    model->SetMeshAlpha(0.5f);
    model->SetMeshAlphaMultiplied(true);
    EXPECT_TRUE(model->GetControlFlags() & ModelObject::kMeshAlphaMultiplied);
    model->SetMeshAlphaMultiplied(false);
    EXPECT_FALSE(model->GetControlFlags() & ModelObject::kMeshAlphaMultiplied);
    EXPECT_FLOAT_EQ(0.5f, model->GetAlpha());
    EXPECT_FLOAT_EQ(0.5f, model->GetMeshAlpha());

    EXPECT_TRUE(actor->IsUpdateEnabled());
    actor->SetUpdateEnabled(false, 0x6);
    EXPECT_EQ(0x6u, model->GetSuspendMask());
    actor->SetUpdateEnabled(true, 0x2);
    EXPECT_FALSE(actor->IsUpdateEnabled());
    actor->SetUpdateEnabled(true, 0x4);
    EXPECT_TRUE(actor->IsUpdateEnabled());

    // External control follows the actor's wish for physics (none here).
    model->SetExternalControl(true);
    EXPECT_EQ(ModelObject::kExternalControl, model->GetControlFlags());
    model->SetExternalControl(false);
    EXPECT_EQ(0, model->GetControlFlags());
}

TEST_F(ActorWorldTest, ListenersUserDataAndMemorySize) {
    TestActor* actor = Make("l", 1, /*parts=*/false);
    const std::uint32_t bare = actor->GetMemorySize();
    EXPECT_EQ(sizeof(Actor) + Actor::kModelObjectMemorySize, bare);
    actor->SetUpParts();
    EXPECT_EQ(bare + sizeof(Actor::ConstraintInfo) + sizeof(SO::ReferenceResource) + sizeof(SO::VfxActor) +
                  sizeof(SO::VfxContainer) + sizeof(SO::Controllers::ScheduleController),
              actor->GetMemorySize());

    int word = 0;
    actor->SetUserData(reinterpret_cast<std::uintptr_t>(&word));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&word), actor->GetUserData());

    ReleaseRecorder first, second;
    EXPECT_TRUE(actor->AddListener(&first));
    EXPECT_FALSE(actor->AddListener(&first));
    EXPECT_TRUE(actor->AddListener(&second));
    EXPECT_TRUE(actor->RemoveListener(&second));
    EXPECT_FALSE(actor->RemoveListener(&second));
    world_->Actors().DestroyActor(actor);
    EXPECT_EQ(1, first.calls);
    EXPECT_EQ(0, second.calls);
}

TEST_F(ActorWorldTest, ContainerFindsCountsAndRefusesStrangers) {
    SO::ActorContainer& actors = world_->Actors();
    ISO::IActor* first = actors.CreateActor("twin", 1);
    ISO::IActor* second = actors.CreateActor("twin", 2);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(2, actors.GetActorCount());
    EXPECT_EQ(first, actors.FindActor("twin"));
    EXPECT_EQ(nullptr, actors.FindActor("twi"));
    EXPECT_EQ(second, actors.GetActor(1));
    EXPECT_EQ(nullptr, actors.GetActor(2));
    EXPECT_EQ(nullptr, actors.GetActor(-1));
    EXPECT_EQ(world_, actors.GetWorld());
    EXPECT_EQ(&actors, first->GetContainer());

    SO::ActorContainer stranger(nullptr);
    ISO::IActor* foreign = stranger.CreateActor("foreign", 1);
    EXPECT_FALSE(actors.AddActor(foreign));
    EXPECT_FALSE(actors.RemoveActor(foreign));
    EXPECT_FALSE(actors.AddActor(nullptr));
    EXPECT_EQ(2, log_.Count(3, "foreign belongs to another container"));
    EXPECT_EQ(2, actors.GetActorCount());
    actors.DestroyActor(nullptr);
    actors.DestroyActor(first);
    EXPECT_EQ(second, actors.FindActor("twin"));
}

TEST_F(ActorWorldTest, TheModelContainerDestroysTheModelsLeftInItAndUnlinksEverything) {
    auto* container = new SO::ModelObjectContainer();
    auto* first = new ModelObject(nullptr, container);
    auto* second = new ModelObject(nullptr, container);
    EXPECT_EQ(2u, container->GetCount());
    EXPECT_EQ(second, container->Get(1));
    EXPECT_EQ(16u, LinkedRows(Table(), {first, second, container}).size());  // 7 + 7 + 2
    container->RemoveModelObject(nullptr);  // absent: nothing
    EXPECT_EQ(2u, container->GetCount());
    delete container;
    EXPECT_TRUE(LinkedRows(Table(), {first, second, container}).empty());
}

TEST_F(ActorWorldTest, DestroyingAParentDetachesItsChildrenWhoKeepTheirMatrices) {
    TestActor* parent = Make("parent");
    TestActor* child = Make("child");
    parent->SetPosition(Vector(3, 0, 0, 1));
    ASSERT_TRUE(child->AttachToActor(parent, -1, Vector(0, 1, 0, 0), Vector(0, 0, 0, 0)));
    RunFrame();
    world_->Actors().DestroyActor(parent);
    EXPECT_EQ(0, child->GetUpdateLevel());
    EXPECT_EQ(166, Row(child->GetTransformTask()));
    Matrix44 m;
    child->GetModelMatrix(m);
    EXPECT_TRUE(Near(Vector(3, 1, 0, 1), m[3]));
    RunFrame();
    child->GetModelMatrix(m);
    EXPECT_TRUE(Near(Vector(3, 1, 0, 1), m[3]));
}

TEST(BaseWorldOwnership, TheActorsGoBeforeTheResourceTreesAndThePhysicsFirst) {
    std::vector<std::string> events;
    gEvents = &events;
    ReleaseRecorder recorder;
    {
        TestWorld world(0);
        EXPECT_EQ(&world, SO::GetCurrentWorld());
        EXPECT_EQ(&world, SO::ModelObject::GetWorld());
        ISO::IActor* actor = world.Actors().CreateActor("last", 0);
        actor->AddListener(&recorder);
    }
    gEvents = nullptr;
    R::DestroyResourceFactorySet();
    EXPECT_EQ(nullptr, SO::GetCurrentWorld());
    EXPECT_EQ((std::vector<std::string>{"physics", "released last", "graph"}), events);
}

TEST(BGLayoutController, AnswersTheLayoutEnginesSystemObject) {
    SO::BGLayoutController controller;
    EXPECT_EQ(static_cast<void*>(::Varn::Kiva::Engine::Lay::Calyra::GetLayoutSystem()), controller.GetLayoutSystem());
    EXPECT_EQ(nullptr, controller.GetLayoutSystem());  // before the layout engine's start-up
}

TEST(ActorContainerMemory, CreateActorAnswersNullWhenTheActorOrItsModelCannotBeHad) {
    Common::SetTaskThreadCountForTesting(1);
    Common::TaskScheduler scheduler;
    ASSERT_TRUE(scheduler.Initialize(kRows, Mem::GetGlobalSpace(), Mem::GetGlobalSpace()));
    Common::SetTaskScheduler(&scheduler);
    {
        SO::ActorContainer actors(nullptr);  // from the global space
        alignas(16) static unsigned char region[16 * 1024];
        // The space's own header and its three sentinel block headers come first.
        const std::size_t base = Mem::kComplexLinkSpaceHeaderSize + 3 * Mem::kComplexLinkHeaderSize;
        const std::size_t sizes[] = {
            base + 64,                                                                  // not even the actor
            base + (sizeof(Actor) + 2 * Mem::kComplexLinkHeaderSize + 64 + 15) / 16 * 16,  // no model
        };
        for (std::size_t size : sizes) {
            Mem::Space* tiny = Mem::CreateSpace(Mem::kComplexLink, size, region, "Tiny");
            ASSERT_NE(nullptr, tiny);
            SO::MemorySpace(tiny);
            EXPECT_EQ(nullptr, actors.CreateActor("x", 1)) << size;
            SO::MemorySpace(Mem::GetGlobalSpace());
            EXPECT_EQ(0, actors.GetActorCount());
            EXPECT_EQ(0u, actors.GetModelObjectContainer()->GetCount());
            Mem::DestroySpace(tiny);
        }
        // Only the model-object container's own two tasks stay linked.
        EXPECT_EQ(2u, LinkedRows(*scheduler.GetTable(), {actors.GetModelObjectContainer()}).size());
    }
    Common::SetTaskScheduler(nullptr);
    scheduler.Shutdown();
    Common::ResetTaskThreadCountForTesting();
}

TEST(SceneObjectManager, MadeOncePublishedAndUnpublished) {
    SO::SceneObjectManager* manager = SO::CreateSceneObjectManager();
    ASSERT_NE(nullptr, manager);
    EXPECT_TRUE(manager->IsStarted());
    EXPECT_EQ(manager, SO::GetSceneObjectManager());
    delete manager;
    EXPECT_EQ(nullptr, SO::GetSceneObjectManager());
}

// 64 model objects whose actors' transform tasks run on the main thread and three task
// threads for 100 frames: three children attached to each parent read its matrix from their
// later row, each writing only its own model, while another thread moves parents' rows
// between frames (through the table's lock). Every child ends on its parent's matrix and no
// task is lost or run twice.
TEST_F(ActorWorldTest, TransformTasksRunOnSeveralThreadsAndNodesMoveBetweenFrames) {
    constexpr int kParents = 16, kChildrenEach = 3;
    std::vector<TestActor*> parents, children;
    for (int i = 0; i < kParents; ++i) {
        parents.push_back(Make(("p" + std::to_string(i)).c_str()));
        for (int k = 0; k < kChildrenEach; ++k) {
            children.push_back(Make(("c" + std::to_string(i) + "_" + std::to_string(k)).c_str()));
            ASSERT_TRUE(
                children.back()->AttachToActor(parents.back(), -1, Vector(0, float(k), 0, 0), Vector(0, 0, 0, 0)));
        }
    }
    ASSERT_EQ(64u, world_->Actors().GetModelObjectContainer()->GetCount());
    for (int frame = 0; frame < 100; ++frame) {
        for (int i = 0; i < kParents; ++i) parents[std::size_t(i)]->SetPosition(Vector(float(i), float(frame), 0, 1));
        std::thread mover([&] {
            for (int i = frame % 4; i < kParents; i += 4)
                parents[std::size_t(i)]->SetUpdateLevelOffset(std::uint8_t(frame % 2 ? 10 : 0));
        });
        mover.join();
        RunFrame();
    }
    for (int i = 0; i < kParents; ++i) {
        EXPECT_EQ(100, parents[std::size_t(i)]->hooks.transform);
        for (int k = 0; k < kChildrenEach; ++k) {
            TestActor* child = children[std::size_t(i * kChildrenEach + k)];
            Matrix44 m;
            child->GetModelMatrix(m);
            EXPECT_TRUE(Near(Vector(float(i), 99.0f + float(k), 0, 1), m[3])) << i << "/" << k;
            EXPECT_EQ(100, child->hooks.transform);
        }
    }
}


// --- character proxy and controller over an analytic world of bounded planes ---

// n . x = h, only for contact points whose x lies in [minX, maxX].
struct Plane {
    Vector n;
    float h;
    float minX = -1e9f, maxX = 1e9f;
};

class AnalyticProxy final : public SO::Controllers::CharacterProxy {
public:
    AnalyticProxy() : CharacterProxy(nullptr) {}
    std::vector<Plane> planes;
    int sweeps = 0;

protected:
    std::int32_t QueryContacts(const Vector& step, Contact* out, std::int32_t capacity) override {
        const Vector p = GetPosition();
        const Vector c(p.x + GetCentre().x + step.x, p.y + GetCentre().y + step.y, p.z + GetCentre().z + step.z, 1);
        std::int32_t n = 0;
        for (const Plane& plane : planes) {
            if (n >= capacity || c.x < plane.minX || c.x > plane.maxX) continue;
            const float d = plane.n.x * c.x + plane.n.y * c.y + plane.n.z * c.z - plane.h;
            float reach;
            if (GetShapeKind() == kBox)
                reach = std::fabs(plane.n.x) * GetRadius() + std::fabs(plane.n.y) * GetLength() * 0.5f +
                        std::fabs(plane.n.z) * GetRadius();
            else
                reach = GetRadius() + std::fabs(plane.n.y) * GetLength() * 0.5f;
            if (d < reach) out[n++] = Contact{c, plane.n, reach - d};
        }
        return n;
    }
    bool SweepSphere(const Vector& from, float radius, const Vector& dir, float distance, float& travel) override {
        ++sweeps;
        bool hit = false;
        for (const Plane& plane : planes) {
            const float approach = -(plane.n.x * dir.x + plane.n.y * dir.y + plane.n.z * dir.z);
            if (approach <= 0) continue;
            const float d = plane.n.x * from.x + plane.n.y * from.y + plane.n.z * from.z - plane.h;
            if (d < -radius) continue;  // behind it
            const float t = std::max(0.0f, (d - radius) / approach);
            const float x = from.x + dir.x * t;
            if (t > distance || x < plane.minX || x > plane.maxX) continue;
            if (!hit || t < travel) travel = t;
            hit = true;
        }
        return hit;
    }
};

const Plane kFloor{Vector(0, 1, 0, 0), 0};

class CharacterTest : public ActorWorldTest {
protected:
    // A controller over an analytic proxy, on an actor of the kind given.
    SO::Controllers::CharacterController* Controller(std::int32_t kind = 1) {
        actor_ = Make("walker", kind);
        proxy_ = new AnalyticProxy();
        controller_.reset(new SO::Controllers::CharacterController(actor_, proxy_));
        return controller_.get();
    }
    void TearDown() override {
        controller_.reset();
        ActorWorldTest::TearDown();
    }
    TestActor* actor_ = nullptr;
    AnalyticProxy* proxy_ = nullptr;
    std::unique_ptr<SO::Controllers::CharacterController> controller_;
};

TEST_F(CharacterTest, CapsuleAndBoxSizingFromTheModelAndTheStoredSize) {
    auto* c = Controller();
    // The model without a drawable has the box -1..1: 2 wide and 2 high.
    struct Case {
        float radiusScale, heightScale, radius, height;
    };
    const Case cases[] = {{0.8f, 1.0f, 0.8f, 2.0f}, {0.2f, 1.0f, 0.3f, 2.0f}, {1.0f, 0.3f, 1.0f, 1.0f}};
    for (const Case& k : cases) {
        ASSERT_TRUE(c->CreateCapsuleProxy(k.radiusScale, k.heightScale));
        EXPECT_FLOAT_EQ(k.radius, c->GetRadius());
        EXPECT_FLOAT_EQ(k.height, c->GetHeight());
        EXPECT_EQ(SO::Controllers::CharacterProxy::kCapsule, proxy_->GetShapeKind());
        EXPECT_EQ(6, c->GetCollisionGroup());
    }
    // A capsule too short for its radius keeps a cylinder of 0.01, centred above the base.
    ASSERT_TRUE(c->SetupCapsule(0.5f, 0.8f, Vector(0, 0, 0, 1)));
    EXPECT_FLOAT_EQ(0.01f, proxy_->GetLength());
    EXPECT_FLOAT_EQ(0.505f, proxy_->GetCentre().y);
    ASSERT_TRUE(c->SetupCapsule(0.5f, 1.8f, Vector(0, 0, 0, 1)));
    ASSERT_TRUE(c->BlendCapsuleRadius(0));
    EXPECT_FLOAT_EQ(0.2f, proxy_->GetRadius());
    EXPECT_FLOAT_EQ(1.4f, proxy_->GetLength());
    ASSERT_TRUE(c->BlendCapsuleRadius(1));
    EXPECT_FLOAT_EQ(0.5f, proxy_->GetRadius());
    ASSERT_TRUE(c->SetCapsuleSize(0.25f, 1.0f, Vector(0, 0, 0, 1)));
    EXPECT_FLOAT_EQ(0.5f, c->GetRadius()) << "not stored";
    ASSERT_TRUE(c->RestoreCapsuleSize(Vector(0, 0, 0, 1)));
    EXPECT_FLOAT_EQ(0.5f, proxy_->GetRadius());
    ASSERT_TRUE(c->CreateCubeProxy(0.5f, 2.0f));
    EXPECT_EQ(SO::Controllers::CharacterProxy::kBox, proxy_->GetShapeKind());
    EXPECT_FLOAT_EQ(0.5f, proxy_->GetRadius());
    EXPECT_FLOAT_EQ(4.0f, proxy_->GetLength());
    EXPECT_FLOAT_EQ(2.0f, proxy_->GetCentre().y);
    EXPECT_EQ(6, c->GetCollisionGroup());
    c->DestroyProxyBody();
    EXPECT_FALSE(c->BlendCapsuleRadius(1));
    EXPECT_FALSE(c->RestoreCapsuleSize(Vector(0, 0, 0, 1)));
    EXPECT_EQ(0, c->GetCollisionGroup());
}

TEST_F(CharacterTest, WithoutAModelTheBuildersReportAtLevel4) {
    proxy_ = new AnalyticProxy();
    controller_.reset(new SO::Controllers::CharacterController(nullptr, proxy_));
    EXPECT_FALSE(controller_->CreateCapsuleProxy(0.8f, 1.0f));
    EXPECT_FALSE(controller_->CreateCubeProxy(1.0f, 1.0f));
    int found = 0;
    for (const auto& [level, text] : log_.Lines()) {
        if (text.find("[Kiva]CharacterControllerを作成しようとしましたが、Modelがありません。\n") == std::string::npos) continue;
        EXPECT_EQ(4, level);
        ++found;
        EXPECT_TRUE(text.find(found == 1 ? "(91): [" : "(210): [") != std::string::npos) << text;
    }
    EXPECT_EQ(2, found);
    EXPECT_FALSE(proxy_->HasBody());
}

TEST_F(CharacterTest, PendingMovesWaitForProcessingAndTeleportPlacesAtOnce) {
    auto* c = Controller();
    proxy_->SetFlag(SO::Controllers::CharacterProxy::kFallbackPlane, false);
    ASSERT_TRUE(c->SetupCapsule(0.5f, 1.8f, Vector(0, 0, 0, 1)));
    Vector out;
    const Vector target(1, 0, 0, 1);
    EXPECT_EQ(&out, c->RequestMoveTo(&out, target));
    EXPECT_TRUE(Near(target, out));
    EXPECT_FLOAT_EQ(0.0f, proxy_->GetPosition().x) << "not before processing";
    EXPECT_EQ(1, c->GetPendingKind());
    c->ProcessPendingMove();
    EXPECT_NEAR(1.0f, proxy_->GetPosition().x, 1e-4f);
    EXPECT_EQ(0, c->GetPendingKind());
    // A move of 1.0 with radius 0.5 runs in 20 steps of 0.05.
    EXPECT_EQ(20u, proxy_->GetStepCount());
    c->RequestMoveBy(Vector(0, 0, 0.5f, 0));
    c->ProcessPendingMove();
    EXPECT_NEAR(0.5f, proxy_->GetPosition().z, 1e-4f);
    c->Teleport(Vector(7, 0, 7, 1));
    EXPECT_TRUE(Near(Vector(7, 0, 7, 1), proxy_->GetPosition()));
    EXPECT_EQ(0, c->GetPendingKind());
}

// A transform places the actor's position with the matrix (what the proxy's velocity step
// reads and moves on from), so the next step does not pull the model back to where it stood.
// A teleporting one places the proxy at once; a plain one asks the proxy to move there, and
// the frame's velocity step keeps that move.
TEST_F(CharacterTest, ATeleportingTransformMovesTheActorsPositionWithTheMatrix) {
    auto* c = Controller();
    proxy_->SetFlag(SO::Controllers::CharacterProxy::kFallbackPlane, false);
    ASSERT_TRUE(c->SetupCapsule(0.5f, 1.8f, Vector(0, 0, 0, 1)));
    Matrix44 m;
    m.setIdentity();
    m[0] = Vector(-1, 0, 0, 0);
    m[2] = Vector(0, 0, -1, 0);
    m[3] = Vector(0, 0, 6, 1);
    c->SetTransform(m, true);
    Vector at;
    actor_->GetPosition(at);
    EXPECT_TRUE(Near(Vector(0, 0, 6, 1), at));
    EXPECT_TRUE(Near(Vector(0, 0, 6, 1), proxy_->GetPosition()));
    Matrix44 back;
    c->GetTransform(&back);
    EXPECT_TRUE(Near(Vector(0, 0, -1, 0), back[2]));
    EXPECT_TRUE(Near(Vector(0, 0, 6, 1), back[3]));
    m[3] = Vector(2, 0, 6, 1);
    c->SetTransform(m, false);
    EXPECT_EQ(1, c->GetPendingKind());
    EXPECT_TRUE(Near(Vector(0, 0, 6, 1), proxy_->GetPosition())) << "a request, not yet carried out";
    actor_->GetPosition(at);
    EXPECT_TRUE(Near(Vector(2, 0, 6, 1), at));
    // The controller's frame step asks again from the actor's position, then the move runs.
    std::int32_t frame = 3000;
    c->Update(&frame);
    c->ProcessPendingMove();
    EXPECT_NEAR(2.0f, proxy_->GetPosition().x, 1e-4f) << "the step's request kept the move";
    EXPECT_NEAR(6.0f, proxy_->GetPosition().z, 1e-4f);
}

TEST_F(CharacterTest, MovesThatCouldNeverEndReturn) {
    auto* c = Controller();
    // A box of half width 0 has a step length of 0: the move is one step.
    ASSERT_TRUE(c->SetupBox(0.0f, 1.0f, Vector(0, 0, 0, 1)));
    bool blocked = false;
    proxy_->Move(Vector(1, 0, 0, 0), &blocked);
    EXPECT_EQ(1u, proxy_->GetStepCount());
    EXPECT_NEAR(1.0f, proxy_->GetPosition().x, 1e-5f);
    // A delta that is not finite moves nothing, with one report.
    ASSERT_TRUE(c->SetupCapsule(0.5f, 1.8f, Vector(0, 0, 0, 1)));
    const std::size_t before = log_.Lines().size();
    proxy_->Move(Vector(std::numeric_limits<float>::infinity(), 0, 0, 0), &blocked);
    proxy_->Move(Vector(std::nanf(""), 0, 0, 0), &blocked);
    EXPECT_EQ(before + 2, log_.Lines().size());
    EXPECT_EQ(1u, proxy_->GetStepCount());
    // A distance far past the float's step precision still ends after its counted steps.
    ASSERT_TRUE(c->SetupCapsule(1e-6f, 1.0f, Vector(0, 0, 0, 1)));
    proxy_->SetPosition(Vector(0, 0, 0, 1));
    proxy_->Move(Vector(1e-3f, 0, 0, 0), &blocked);
    // 10000 steps of the float nearest 1e-7, give or take the rounding of the count.
    EXPECT_GE(proxy_->GetStepCount(), 1u + 10000u);
    EXPECT_LE(proxy_->GetStepCount(), 1u + 10001u);
}

TEST_F(CharacterTest, WallsSlideSlopesByTheirCosineAndLedgesDrop) {
    auto* c = Controller();
    proxy_->SetFlag(SO::Controllers::CharacterProxy::kFallbackPlane, false);
    ASSERT_TRUE(c->SetupCapsule(0.5f, 1.8f, Vector(0, 0, 0, 1)));
    proxy_->planes = {kFloor, Plane{Vector(-1, 0, 0, 0), -2}};  // a wall at x = 2 facing -x
    proxy_->SettleOnGround();
    EXPECT_TRUE(c->IsGrounded());
    c->MoveProxyTo(Vector(3, 0, 3, 1));
    EXPECT_LE(proxy_->GetPosition().x, 1.5f + 1e-3f) << "stopped at the wall";
    EXPECT_GT(proxy_->GetPosition().z, 2.0f) << "slid along it";
    EXPECT_NEAR(0.0f, proxy_->GetPosition().y, 1e-3f);

    // 30 degrees is walkable, 45 is a wall with the default cosine 0.7986.
    struct Case {
        float degrees;
        bool ground;
    };
    for (const Case& k : {Case{30, true}, Case{45, false}}) {
        const float a = k.degrees * 3.14159265f / 180.0f;
        AnalyticProxy probe;
        probe.CreateCapsule(0.5f, 0.8f, Vector(0, 0.9f, 0, 1));
        probe.planes = {Plane{Vector(-std::sin(a), std::cos(a), 0, 0), 0}};
        probe.SetPosition(Vector(0, -0.05f, 0, 1));  // a little into the slope
        bool blocked = false;
        const float before = probe.GetPosition().x;
        probe.MoveStep(Vector(0.05f, 0, 0, 0), 2, &blocked, 0);
        if (k.ground) EXPECT_NEAR(before + 0.05f, probe.GetPosition().x, 1e-4f) << "walkable: no slide";
        else EXPECT_LT(probe.GetPosition().x, before + 0.05f) << "a wall takes part of the step";
    }

    // Off a ledge: the floor ends at x = 5; grounded clears and gravity builds velocity.
    proxy_->planes = {Plane{Vector(0, 1, 0, 0), 0, -100, 5}};
    c->Teleport(Vector(4, 0, 0, 1));
    proxy_->SettleOnGround();
    c->MoveProxyTo(Vector(8, 0, 0, 1));
    EXPECT_FALSE(c->IsGrounded());
    c->SetGravityEnabled(true);
    std::int32_t frame = 30000;  // 0.1 s
    c->Update(&frame);
    EXPECT_NEAR(-0.980665f, proxy_->GetVelocity().y, 1e-4f);
}

TEST_F(CharacterTest, GravityStepAndTheFallbackPlane) {
    auto* c = Controller();
    ASSERT_TRUE(c->SetupCapsule(0.5f, 1.8f, Vector(0, 0, 0, 1)));
    using P = SO::Controllers::CharacterProxy;
    proxy_->SetFlag(P::kFollowVelocity, false);
    // Grounded: a downward velocity is removed and returned; an upward one keeps gravity.
    proxy_->SetFlag(P::kGrounded, true);
    proxy_->SetVelocity(Vector(1, -2, 0, 0));
    const Vector removed = proxy_->Step(0.1f);
    EXPECT_NEAR(-2.0f, removed.y, 1e-5f);
    EXPECT_NEAR(0.0f, proxy_->GetVelocity().y, 1e-5f);
    EXPECT_NEAR(1.0f, proxy_->GetVelocity().x, 1e-5f);
    proxy_->SetVelocity(Vector(0, 3, 0, 0));
    EXPECT_NEAR(0.0f, proxy_->Step(0.1f).y, 1e-6f);
    EXPECT_NEAR(3.0f - 0.980665f, proxy_->GetVelocity().y, 1e-5f);

    // Flag 0x20 and nothing below: 0.1 above the plane is not grounded, 0.05 above is.
    proxy_->planes.clear();
    proxy_->SetFlag(P::kSnap, false);
    proxy_->SetVelocity(Vector(0, 0, 0, 0));
    proxy_->SetPosition(Vector(0, 0.1f, 0, 1));
    proxy_->UpdateGround(false, false);
    EXPECT_FALSE(c->IsGrounded());
    proxy_->SetPosition(Vector(0, 0.05f, 0, 1));
    proxy_->SetFlag(P::kMayLiftOff, true);
    proxy_->UpdateGround(false, false);
    EXPECT_TRUE(c->IsGrounded());
    EXPECT_FALSE(c->IsMayLiftOff());
}

TEST_F(CharacterTest, TheFrameTaskSitsAtRow164AndFollowsTheUpdateLevel) {
    auto* c = Controller();
    EXPECT_TRUE(c->IsTaskLinked());
    EXPECT_EQ(164, Row(c->GetTaskNode()));
    c->SetUpdateLevel(50);
    EXPECT_EQ(214, Row(c->GetTaskNode()));
    controller_.reset();
    auto* none = Controller(2);
    EXPECT_FALSE(none->IsTaskLinked());
    EXPECT_TRUE(LinkedRows(Table(), {none}).empty());
    none->SetUpdateLevel(50);
    EXPECT_TRUE(LinkedRows(Table(), {none}).empty());
}

TEST_F(CharacterTest, TheActorRoutesItsPositionThroughItsController) {
    actor_ = Make("hero");
    proxy_ = new AnalyticProxy();
    SO::Controllers::CharacterController* c = actor_->CreateCharacterController(proxy_);
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(c, actor_->GetCharacterController());
    EXPECT_EQ(nullptr, actor_->CreateCharacterController(new AnalyticProxy()));  // the extra proxy is deleted
    proxy_->SetFlag(SO::Controllers::CharacterProxy::kFallbackPlane, false);
    ASSERT_TRUE(c->SetupCapsule(0.5f, 1.8f, Vector(0, 0, 0, 1)));
    proxy_->planes = {kFloor, Plane{Vector(-1, 0, 0, 0), -2}};

    // SetPosition places the body at once.
    actor_->SetPosition(Vector(0, 0, 0, 1));
    EXPECT_TRUE(Near(Vector(0, 0, 0, 1), proxy_->GetPosition()));
    // A move request: the model takes the target now, the body moves in the transform task
    // and the model then takes the body's position (held by the wall at x = 2).
    actor_->SetPositionThroughController(Vector(4, 0, 0, 1));
    Vector at;
    actor_->GetPosition(at);
    EXPECT_FLOAT_EQ(4.0f, at.x);
    EXPECT_FLOAT_EQ(0.0f, proxy_->GetPosition().x);
    RunFrame();
    actor_->GetPosition(at);
    EXPECT_NEAR(1.5f, at.x, 1e-3f);
    EXPECT_NEAR(1.5f, proxy_->GetPosition().x, 1e-3f);
    // SyncPositionFromController settles on the ground and hands the position to the model.
    proxy_->SetPosition(Vector(1, 0.3f, 0, 1));
    actor_->SyncPositionFromController();
    actor_->GetPosition(at);
    EXPECT_NEAR(0.0f, at.y, 1e-4f);
    // The actor's update level moves the controller's task with its own rows.
    actor_->SetUpdateLevel(50);
    EXPECT_EQ(214, Row(c->GetTaskNode()));
    delete actor_;  // deletes the controller and its proxy (AddressSanitizer)
    actor_ = nullptr;
    proxy_ = nullptr;
}

}  // namespace
