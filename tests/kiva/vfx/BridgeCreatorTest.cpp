// The effect creator over effect resource nodes of writer-built "veff" blocks: the default
// effect of the bound node, the leaf-instance binding taking over, the resolver's memory
// category, nodes that make nothing, and leaves from the effects memory.
#include "EffectNodeScope.h"
#include "LogCapture.h"

#include <Kiva/Engine/Common/ISceneObject/IEffect.h>
#include <Kiva/Engine/KivaVfx/Kax/EffectCreator.h>
#include <Kiva/Engine/KivaVfx/Kax/KivaEffect.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExEffectResource.h>

#include <gtest/gtest.h>

namespace {

using namespace vfxtest::nodes;
namespace KV = Varn::Kiva::Engine::KivaVfx::Kax;
namespace SO = Varn::Kiva::Engine::Common::ISceneObject;
namespace X = Varn::Kiva::Engine::Vfx::Kax::ExResource;
namespace Kax = Varn::Kiva::Engine::Vfx::Kax;

// Category44 inherits GetKind from here and changes the memory category alone, so a different
// category on an effect can only come from that override.
struct Creator : KV::EffectCreator {
    std::uint32_t GetKind() const override { return 5; }
};
struct Category44 : Creator {
    std::uint32_t GetMemoryCategory() const override { return 44; }
};

// The cast is unchecked and the resource is dereferenced at once, so the node must already hold a
// runtime resource of the effect kind. The first test asserts that it is not null before calling
// this.
const Kax::Data::BaseLeaf* LeafOf(Sg::EffectResourceSgnode* node) {
    return static_cast<X::ExEffectResource*>(node->GetRuntimeResource())->GetLeaf();
}

TEST(EffectCreatorTest, ABoundEffectNodeMakesItsDefaultEffectWhichPlaysToItsEnd) {
    NodeScope scope;
    Sg::EffectResourceSgnode* node = scope.Make("spark");
    ASSERT_NE(node->GetRuntimeResource(), nullptr);
    Creator creator;
    creator.SetLeafNode(node);
    vfxtest::LogCapture log;
    // The argument is typed because CreateEffect also takes a const void*; a plain 0 converts
    // equally well to either, and the call would be ambiguous.
    SO::IEffect* effect = creator.CreateEffect(std::uint32_t{0});
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(log.Contains("[ExEffectResource(rid(spark))] CreateDefaultEffect"));
    EXPECT_EQ(effect->GetEffectKind(), 1);
    Kax::BaseUpdatableEffect* engine = KV::FromSceneEffect(effect);
    EXPECT_EQ(engine->GetLeaf(), LeafOf(node));
    EXPECT_EQ(engine->memoryCategory, Kax::Leaf::kDefaultCategory) << "the creator is the resolver";
    effect->Play();
    scope.Frame();
    EXPECT_TRUE(effect->IsPlaying());
    // The effect ends through the shared life flag, not through Stop, and IsEnded is expected to
    // hold two frames later.
    vfxtest::scope::root.lifeRunning = false;
    scope.Frame();
    scope.Frame();
    EXPECT_TRUE(effect->IsEnded());
    effect->Release(false);
    // The list is inspected only after a further frame, because Release(false) leaves the removal
    // to the frame's work. The effect pointer must not be used past this point.
    scope.Frame();
    EXPECT_TRUE(scope.effects.context->GetList(Kax::kListAll).IsEmpty());
}

TEST(EffectCreatorTest, TheLeafInstanceBindingTakesOverFromTheLeafBinding) {
    NodeScope scope;
    Sg::EffectResourceSgnode* first = scope.Make("first");
    Sg::EffectResourceSgnode* second = scope.Make("second");
    Creator creator;
    creator.SetLeafNode(first);
    creator.SetLeafinsNode(second);
    // Binding one kind of node clears the other, so at most one binding is set here. Both
    // directions are checked: second replaces first, then first replaces second, and each new
    // effect carries the leaf of the node bound last.
    EXPECT_EQ(creator.GetLeafNode(), nullptr);
    SO::IEffect* effect = creator.CreateEffect(std::uint32_t{7});
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(KV::FromSceneEffect(effect)->GetLeaf(), LeafOf(second));
    creator.SetLeafNode(first);
    EXPECT_EQ(creator.GetLeafinsNode(), nullptr);
    SO::IEffect* other = creator.CreateEffect(std::uint32_t{7});
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(KV::FromSceneEffect(other)->GetLeaf(), LeafOf(first));
    std::vector<KV::EffectCreator::Id16> ids;
    EXPECT_FALSE(creator.CollectIds(0, ids)) << "no leaf-instance resource answers";
    EXPECT_TRUE(ids.empty());
}

TEST(EffectCreatorTest, TheDefaultEffectTakesTheResolversCategoryAndOtherNodesMakeNothing) {
    NodeScope scope;
    Sg::EffectResourceSgnode* node = scope.Make("spark");
    Category44 resolver;
    // No creator holds the node here: node and resolver are passed directly, so 44 must come from
    // the resolver argument.
    SO::IEffect* effect = KV::CreateDefaultEffect(node, &resolver);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(KV::FromSceneEffect(effect)->memoryCategory, 44u);
    EXPECT_EQ(KV::CreateDefaultEffect(nullptr, &resolver), nullptr);

    // A node of another kind (the root of an effect tree) makes nothing, said once.
    SG::ReferencePtr<R::ResourceNode> root(new (mem::MakeTag("test")) Sg::RootResourceSgnode());
    Creator creator;
    creator.SetLeafNode(root.Get());
    vfxtest::LogCapture log;
    EXPECT_EQ(creator.CreateEffect(std::uint32_t{0}), nullptr);
    EXPECT_EQ(creator.CreateEffect(std::uint32_t{0}), nullptr);
    // Both calls above must answer null, yet together they may log the message at most once. The
    // bound also accepts zero.
    int said = 0;
    for (const auto& line : vfxtest::LogCapture::Lines())
        said += line.text.find("is no effect, leaf or leaf-instance node") != std::string::npos;
    EXPECT_LE(said, 1);
}

TEST(EffectCreatorTest, AnEntryWithoutInnerCreatorOrNodeMakesNothing) {
    Creator creator;
    // This overload answers null without a node, whereas the integer overload stops the process,
    // as the death test below shows.
    EXPECT_EQ(creator.CreateEffect(static_cast<const void*>("entry")), nullptr);
}

TEST(EffectCreatorTest, LeavesComeFromTheEffectsMemory) {
    void* leaf = KV::AllocateLeaf(64, 99);
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(leaf) % 16, 0u);
    KV::FreeLeaf(leaf);
    // Freeing null must be accepted, so callers need no test of their own.
    KV::FreeLeaf(nullptr);
}

TEST(EffectCreatorDeathTest, CreatingWithoutANodeStops) {
    // The block runs in a child process, so the stop ends that child and not the test run. The
    // creator is built inside it and never gets a node.
    EXPECT_DEATH(
        {
            Creator creator;
            creator.CreateEffect(std::uint32_t{0});
        },
        "CreateEffect without a leaf node");
}

}  // namespace
