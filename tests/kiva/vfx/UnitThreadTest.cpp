/*
 * Runs unit trees inside effects of a context and checks that nothing is lost or counted twice
 * when two calc threads work on them. Each threaded test builds one shared tree description, hangs
 * 200 effects on it and steps the context for up to 12 frames, during which keys create the child
 * units. Handlers and effects report through atomic counters, which the test thread compares with
 * exact totals once the frames are over. A smaller test fills a birth buffer on the test thread
 * alone. Trees are freed before their effects, and effects are deleted before the manager.
 */
#include "UnitTreeFixture.h"

#include <Kiva/Engine/Vfx/Common/Thread/Thread.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlNode.h>
#include <Kiva/Engine/Vfx/Kax/Manager.h>
#include <Kiva/Engine/Vfx/Kax/Thread/ThreadManager.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

namespace {

namespace CT = Varn::Kiva::Engine::Vfx::Common::Thread;
using namespace vfxtest;

// An effect of the context whose calc pass advances its own unit tree.
class TreeEffect : public Kax::BaseUpdatableEffect {
public:
    // The deque is borrowed and shared by all effects of a test, so it must outlive them and stay
    // unchanged while they are stepped.
    TreeEffect(Kax::Context* context, const std::deque<Data::UnitInstance>* instances)
        : BaseUpdatableEffect(context), instances_(instances) {}
    const Data::UnitInstance* GetUnitInstance(std::uint32_t i) const override {
        return i < instances_->size() ? &(*instances_)[i] : nullptr;
    }
    std::uint32_t GetUnitInstanceCount() const override { return static_cast<std::uint32_t>(instances_->size()); }
    // A failed update is counted and the step still reports fine, so the frame carries on and the
    // test sees the total afterwards.
    std::int32_t UpdateUnits_() override {
        if (root && root->UpdateTime(5000, false, true) == Unit::kUpdateFailed) failures.fetch_add(1);
        return Kax::kStepFine;
    }
    // Not owned: the test frees the tree with UnitTree::Free before it deletes the effect.
    Unit::UnitNode* root = nullptr;
    // Shared by all effects, BirthEffect included, and never reset between tests, so a failure in
    // one test also shows in a later one.
    static inline std::atomic<int> failures{0};

private:
    const std::deque<Data::UnitInstance>* instances_;
};

std::atomic<int> constructs{0};
std::atomic<int> strangers{0};

// Construct handler of the child control. It may run on several threads at once, so it records a
// mismatch in an atomic for the test thread to check.
bool ConstructOnThread(void* work) {
    // The node being constructed is this thread's current one.
    if (Control::ControlNode::GetCurrent() != Control::ControlNode::FromWork(work)) strangers.fetch_add(1);
    constructs.fetch_add(1);
    return true;
}

TEST(UnitThreadTest, EffectThreadsGrowTwoHundredTreesAndEveryUnitIsFreed) {
    CT::SetProcessorCountForTesting(4);
    Kax::ManagerSettings settings;
    settings.mask = Kax::ManagerSettings::kThreadsGiven;
    // Two bits set, matching the two threads asserted below. With fewer threads the test would
    // pass without exercising any concurrency.
    settings.threads.mask = 3;
    auto manager = std::make_unique<Kax::Manager>(&settings);
    manager->CreateDefaultContext();
    Kax::Context* context = manager->GetDefaultContext();
    context->GetThreadManager()->SetThreadModeByIndex(1);
    ASSERT_EQ(context->GetThreadManager()->GetThreadCount(), 2u);

    // Root: keys every 5,000 ticks create children, each with a control.
    UnitTree tree;
    UnitFields root;
    // Key times run from 0 to 45,000, each naming unit instance 1.
    for (int k = 0; k < 10; ++k) root.keys.push_back({k * 5000, 1});
    // Far beyond the 60,000 ticks the test runs, so no unit reaches its end before the counts are
    // taken.
    root.end = 1000000;
    tree.AddUnit(root);
    Control::ControlModule module;
    module.name = "test/Threaded";
    module.workSize = Data::kWorkHeaderSize + 16;
    module.handlers.construct = &ConstructOnThread;
    UnitFields child;
    child.controls = {static_cast<std::uint16_t>(tree.AddControl(&module))};
    child.end = 1000000;
    child.flags = 1;
    tree.AddUnit(child);
    // Order matters: the first instance is index 0 and uses unit 0, the root. The second is index
    // 1, the number the root's keys name.
    tree.AddInstance({});
    tree.AddInstance({.unit = 1});
    ASSERT_TRUE(tree.Build());

    std::vector<TreeEffect*> effects;
    for (int i = 0; i < 200; ++i) {
        auto* effect = new TreeEffect(context, &tree.effect.instances);
        effect->state = Kax::kStatePlaying;
        context->InsertIntoList(Kax::kListAll, effect);
        context->InsertIntoList(Kax::kListCalc, effect);
        // Roots are created here on the test thread. Their children come later, from the keys met
        // during UpdateCalc.
        effect->root = Unit::UnitNode::CreateUnitNode_Static(effect, nullptr, &tree.effect.instances[0], 0);
        ASSERT_NE(effect->root, nullptr);
        effects.push_back(effect);
    }
    // Checked between frames, so it cuts a slow run short but does not interrupt a frame. A run
    // cut too early fails the exact counts below.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Twelve steps of 5,000 make 60,000 ticks, past the last key at 45,000.
    for (int frame = 0; frame < 12 && std::chrono::steady_clock::now() < deadline; ++frame) context->UpdateCalc(5000);
    EXPECT_EQ(TreeEffect::failures.load(), 0);
    EXPECT_EQ(constructs.load(), 200 * 10);
    EXPECT_EQ(strangers.load(), 0);
    for (TreeEffect* effect : effects) {
        EXPECT_EQ(effect->GetUnitCount(), 11);  // the root and one child per key
        EXPECT_EQ(effect->GetControlCount(), 10);
        // All ten keys are used up, so none is left to wait for.
        EXPECT_EQ(effect->root->GetNextKey(), -1);
        UnitTree::Free(effect->root);
        EXPECT_EQ(effect->GetUnitCount(), 0);
        delete effect;
    }
    manager.reset();
    CT::SetProcessorCountForTesting(0);
}

// An effect whose units are all stepped each frame: graphs, time, then the births of the
// step and the rest.
class BirthEffect : public TreeEffect {
public:
    using TreeEffect::TreeEffect;
    // The base call advances the root first, so children its keys create are in place before the
    // list is walked. The root is then skipped, or its time would advance twice in one frame.
    std::int32_t UpdateUnits_() override {
        TreeEffect::UpdateUnits_();
        for (auto* tag = GetUnitProcessList(0).Head(); tag; tag = tag->next) {
            Unit::UnitNode* unit = tag->owner;
            if (unit == root) continue;
            // Graphs run before UpdateTime, so the time the unit is about to reach is worked out
            // here: a unit at 10,000 passes 15,000.
            unit->CalcGraphs(5000, false, unit->GetTime() + 5000);
            unit->UpdateTime(5000, false, false);
            // The second call runs only if the first succeeds, so a unit adds at most one failure
            // per frame.
            if (!unit->GenerationStep(5000, false, true) || !unit->GenerationStep(0, false, false))
                failures.fetch_add(1);
        }
        return Kax::kStepFine;
    }
};

// A rate of 1e20 asks for far more births than a buffer can hold. The count must then equal the
// capacity: less would mean births stopped early, more that the buffer was overrun.
TEST(UnitGenesisTest, BirthsRecordedThroughTheContextStopAtItsBufferCapacity) {
    Kax::ManagerSettings settings;
    auto manager = std::make_unique<Kax::Manager>(&settings);
    manager->CreateDefaultContext();
    Kax::Context* context = manager->GetDefaultContext();
    UnitTree tree;
    const float huge = 1e20f;
    tree.setRecords.push_back(tree.builder.GraphSet(
        0x05, 0, {{{0}, std::vector<std::uint8_t>(reinterpret_cast<const std::uint8_t*>(&huge),
                                                  reinterpret_cast<const std::uint8_t*>(&huge) + 4)}}));
    UnitFields root;
    const std::uint32_t control = tree.AddControl(&tree.plain);
    root.controls = {static_cast<std::uint16_t>(control)};
    root.graphs[0] = {{2, 1}};
    root.end = 1000000;
    tree.AddUnit(root);
    tree.AddInstance({});
    ASSERT_TRUE(tree.Build());
    const Control::GraphBinding binding{0, 0, 0};
    tree.controls[control].SetGraphBindings(&binding, 1, 0);
    // This effect joins no list and its root member stays null, since the test calls the unit
    // directly instead of going through UpdateCalc.
    auto* effect = new TreeEffect(context, &tree.effect.instances);
    Unit::UnitNode* unit = Unit::UnitNode::CreateUnitNode_Static(effect, nullptr, &tree.effect.instances[0], 0);
    ASSERT_NE(unit, nullptr);
    unit->CalcGraphs(5000, false, 5000);  // no manager given: the context's buffers
    Kax::Graph::GenesisManager* genesis = context->GetGenesisManager();
    EXPECT_EQ(genesis->GetBuffer(0)->GetCount(), genesis->GetBuffer(0)->GetCapacity());
    UnitTree::Free(unit);
    delete effect;
    manager.reset();
}

std::atomic<int> born{0};

TEST(UnitThreadTest, EffectThreadsRecordAndHandOverBirthsConsistently) {
    CT::SetProcessorCountForTesting(4);
    Kax::ManagerSettings settings;
    settings.mask = Kax::ManagerSettings::kThreadsGiven;
    settings.threads.mask = 3;
    auto manager = std::make_unique<Kax::Manager>(&settings);
    manager->CreateDefaultContext();
    Kax::Context* context = manager->GetDefaultContext();
    context->GetThreadManager()->SetThreadModeByIndex(1);
    ASSERT_EQ(context->GetThreadManager()->GetThreadCount(), 2u);

    // Children, one per key, emit one birth per sixtieth through their control.
    UnitTree tree;
    // Both floats belong to one key, because the graph is given a single time.
    const float key[] = {0, 1};
    tree.setRecords.push_back(tree.builder.GraphSet(0x15, 0, {{{0}, std::vector<std::uint8_t>(
                                                                         reinterpret_cast<const std::uint8_t*>(key),
                                                                         reinterpret_cast<const std::uint8_t*>(key) + 8)}}));
    UnitFields root;
    for (int k = 0; k < 10; ++k) root.keys.push_back({k * 5000, 1});
    root.end = 1000000;
    tree.AddUnit(root);
    Control::ControlModule module;
    module.name = "test/Births";
    module.workSize = Data::kWorkHeaderSize + 16;
    // Counts the birth, then yields true through the comma operator, so the handler itself never
    // reports a failure.
    module.handlers.generation = [](void*, std::int32_t, void*) { return born.fetch_add(1), true; };
    UnitFields child;
    const std::uint32_t control = tree.AddControl(&module);
    child.controls = {static_cast<std::uint16_t>(control)};
    child.graphs[0] = {{2, 1}};
    child.end = 1000000;
    child.flags = 1;
    tree.AddUnit(child);
    tree.AddInstance({});
    tree.AddInstance({.unit = 1});
    ASSERT_TRUE(tree.Build());
    const Control::GraphBinding binding{0, 0, 0};
    tree.controls[control].SetGraphBindings(&binding, 1, 0);

    std::vector<BirthEffect*> effects;
    for (int i = 0; i < 200; ++i) {
        auto* effect = new BirthEffect(context, &tree.effect.instances);
        effect->state = Kax::kStatePlaying;
        context->InsertIntoList(Kax::kListAll, effect);
        context->InsertIntoList(Kax::kListCalc, effect);
        effect->root = Unit::UnitNode::CreateUnitNode_Static(effect, nullptr, &tree.effect.instances[0], 0);
        ASSERT_NE(effect->root, nullptr);
        effects.push_back(effect);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int frame = 0; frame < 12 && std::chrono::steady_clock::now() < deadline; ++frame) {
        // Runs ahead of the calc pass, never between recording and handing over, as CalcGraphs and
        // GenerationStep both happen inside UpdateCalc.
        context->UpdateGenesis();
        context->UpdateCalc(5000);
    }
    EXPECT_EQ(TreeEffect::failures.load(), 0);
    // Every birth recorded was handed over once, and no chain keeps an entry.
    float emitted = 0;
    Kax::Graph::GenesisManager* genesis = context->GetGenesisManager();
    for (BirthEffect* effect : effects) {
        // Sums what the children's graphs say they emitted. The root is left out because it has no
        // graphs to ask.
        for (auto* tag = effect->GetUnitProcessList(0).Head(); tag; tag = tag->next)
            if (tag->owner != effect->root)
                emitted += static_cast<Kax::Graph::GenesisWork*>(tag->owner->GetGraphSet(0, 0)->GetState(0)->GetWork())
                               ->emitted;
        // A null from the first Next means the effect's chain is empty.
        Kax::Graph::GenesisManager::Iterator it;
        genesis->BeginIteration(&effect->genesisTag, &it);
        EXPECT_EQ(genesis->Next(&effect->genesisTag, &it), nullptr);
    }
    // Keeps the equality below from passing on two zeros, and asks for more than one birth per
    // child on average.
    EXPECT_GT(born.load(), 200 * 10);
    // Exact comparison works because a float holds whole numbers up to 16,777,216 without
    // rounding.
    EXPECT_EQ(float(born.load()), emitted);
    EXPECT_LE(genesis->GetBuffer(0)->GetCount(), genesis->GetBuffer(0)->GetCapacity());
    for (BirthEffect* effect : effects) {
        EXPECT_EQ(effect->GetUnitCount(), 11);
        // Freed only now, since the sum above reads graph state out of the living units.
        UnitTree::Free(effect->root);
        EXPECT_EQ(effect->GetUnitCount(), 0);
        EXPECT_EQ(effect->GetCalcUnitCount(), 0);
        delete effect;
    }
    manager.reset();
    CT::SetProcessorCountForTesting(0);
}

}  // namespace
