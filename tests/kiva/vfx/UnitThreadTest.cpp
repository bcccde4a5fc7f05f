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
    TreeEffect(Kax::Context* context, const std::deque<Data::UnitInstance>* instances)
        : BaseUpdatableEffect(context), instances_(instances) {}
    const Data::UnitInstance* GetUnitInstance(std::uint32_t i) const override {
        return i < instances_->size() ? &(*instances_)[i] : nullptr;
    }
    std::uint32_t GetUnitInstanceCount() const override { return static_cast<std::uint32_t>(instances_->size()); }
    std::int32_t UpdateUnits_() override {
        if (root && root->UpdateTime(5000, false, true) == Unit::kUpdateFailed) failures.fetch_add(1);
        return Kax::kStepFine;
    }
    Unit::UnitNode* root = nullptr;
    static inline std::atomic<int> failures{0};

private:
    const std::deque<Data::UnitInstance>* instances_;
};

std::atomic<int> constructs{0};
std::atomic<int> strangers{0};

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
    settings.threads.mask = 3;
    auto manager = std::make_unique<Kax::Manager>(&settings);
    manager->CreateDefaultContext();
    Kax::Context* context = manager->GetDefaultContext();
    context->GetThreadManager()->SetThreadModeByIndex(1);
    ASSERT_EQ(context->GetThreadManager()->GetThreadCount(), 2u);

    // Root: keys every 5,000 ticks create children, each with a control.
    UnitTree tree;
    UnitFields root;
    for (int k = 0; k < 10; ++k) root.keys.push_back({k * 5000, 1});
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
    tree.AddInstance({});
    tree.AddInstance({.unit = 1});
    ASSERT_TRUE(tree.Build());

    std::vector<TreeEffect*> effects;
    for (int i = 0; i < 200; ++i) {
        auto* effect = new TreeEffect(context, &tree.effect.instances);
        effect->state = Kax::kStatePlaying;
        context->InsertIntoList(Kax::kListAll, effect);
        context->InsertIntoList(Kax::kListCalc, effect);
        effect->root = Unit::UnitNode::CreateUnitNode_Static(effect, nullptr, &tree.effect.instances[0], 0);
        ASSERT_NE(effect->root, nullptr);
        effects.push_back(effect);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int frame = 0; frame < 12 && std::chrono::steady_clock::now() < deadline; ++frame) context->UpdateCalc(5000);
    EXPECT_EQ(TreeEffect::failures.load(), 0);
    EXPECT_EQ(constructs.load(), 200 * 10);
    EXPECT_EQ(strangers.load(), 0);
    for (TreeEffect* effect : effects) {
        EXPECT_EQ(effect->GetUnitCount(), 11);  // the root and one child per key
        EXPECT_EQ(effect->GetControlCount(), 10);
        EXPECT_EQ(effect->root->GetNextKey(), -1);
        UnitTree::Free(effect->root);
        EXPECT_EQ(effect->GetUnitCount(), 0);
        delete effect;
    }
    manager.reset();
    CT::SetProcessorCountForTesting(0);
}

}  // namespace
