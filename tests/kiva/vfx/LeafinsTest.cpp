// Leaf instances and their groups under the leaf of a writer-built "veff" block, and effects
// whose actors a resolver names.
#include "EffectScope.h"
#include "LogCapture.h"

#include <Kiva/Engine/Vfx/Kax/BaseActor.h>
#include <Kiva/Engine/Vfx/Kax/Data/Leaf.h>
#include <Kiva/Engine/Vfx/Kax/Data/Leafins.h>
#include <Kiva/Engine/Vfx/Kax/Effect/Effect.h>
#include <Kiva/Engine/Vfx/Kax/Effect/GroupEffect.h>
#include <Kiva/Engine/Vfx/Kax/EffectFactory.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExResourceListing.h>
#include <Kiva/Engine/Vfx/Kax/Leaf.h>

#include <writers/LeafTableWriter.h>

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>

namespace {

using namespace vfxtest::scope;
namespace IVfx = Varn::Kiva::Engine::Vfx::IVfxObject;
namespace Res = Varn::Kiva::Engine::KivaVfx::Resource;
using fixtures::LeafTables;

// The leaf tables of an instance, in a block of their own.
struct InstanceImage {
    // Instances read from this writer's buffer, so the image has to outlive them.
    fixtures::RelocationTableWriter w;
    std::uint32_t tables = 0, data = 0;
    explicit InstanceImage(const LeafTables& t) {
        std::tie(tables, data) = fixtures::WriteLeafTables(w, t);
        w.Finish(0);
    }
    Res::ChunkView View() { return Res::ChunkView(w.Image().data(), w.Size()); }
};

// The parent's own controls: the three built-ins.
LeafTables SameAsParent() { return Plain().leaf; }

// A counting actor (the engine's default actor counts its listeners).
struct Actor : Kax::BaseActor {};

// A creator that knows some actors by name.
struct Resolver : Kax::Leaf {
    // Borrowed actors. A name missing here answers null, which the effect reports before it falls
    // back on the default actor.
    std::map<std::string, IVfx::IActor*> actors;
    std::vector<std::string> asked;
    IVfx::IActor* GetActor(const char* name, std::int32_t length) override {
        asked.push_back(name);
        EXPECT_EQ(std::int32_t(std::string(name).size()), length);
        auto it = actors.find(name);
        return it == actors.end() ? nullptr : it->second;
    }
    // Differs from the base's 97 and from the 11 of an effect made without a resolver, so a test
    // can tell whose category was taken.
    std::uint32_t GetMemoryCategory() const override { return 44; }
    std::uint32_t GetKind() const override { return 5; }
};
// Every answer the base gives.
struct PlainResolver : Kax::Leaf {
    std::uint32_t GetKind() const override { return 6; }
};

class LeafinsTest : public ::testing::Test {
protected:
    void SetUp() override {
        scope = std::make_unique<Scope>();
        loaded = std::make_unique<Loaded>(VeffWriter(Plain()).Build(1), scope->context);
        leaf = loaded->resource->GetLeaf();
        ASSERT_NE(leaf, nullptr);
    }
    void TearDown() override {
        // Goes backwards through SetUp: effects use the loaded data and the data uses the context,
        // so effects are destroyed first and the scope last. Instances local to a test body are
        // already gone by now, and leaf dangles once loaded is reset.
        scope->context->DestroyAllEffects();
        loaded.reset();
        scope.reset();
    }
    // Runs one frame of the context's stages in order. Starts and releases are carried out here,
    // so a test that plays or releases an effect has to call it before looking at the outcome. The
    // default step of 5,000 ticks is what the listing prints as 1.0.
    void Frame(std::int32_t step = 5000) {
        scope->context->UpdateRoot(step);
        scope->context->UpdateCalc(step);
        scope->context->UpdateDrawConstruct();
        scope->context->Settle();
    }
    // Whether the context's list holds the effect, found by its address alone: an effect
    // that went with its instance is freed, and asking it would read freed memory.
    bool Listed(std::uint32_t list, const Kax::BaseUpdatableEffect* effect) const {
        for (const auto* node = scope->context->GetList(list).Head(); node; node = node->next)
            if (node->owner == effect) return true;
        return false;
    }
    std::unique_ptr<Scope> scope;
    std::unique_ptr<Loaded> loaded;
    D::Leaf* leaf = nullptr;
};

TEST_F(LeafinsTest, AnInstanceWithItsParentsModulesSharesItsUnitInstance) {
    InstanceImage image(SameAsParent());
    // The instance asks for the same modules as its parent leaf, so the parent's unit instance
    // serves both and the instance makes none. Its data, context and frame time match the parent's
    // too.
    D::Leafins instance(14, leaf, image.View(), image.tables, image.data);
    ASSERT_FALSE(D::LeafConstructError);
    EXPECT_FALSE(instance.HasOwnUnitInstance());
    EXPECT_EQ(instance.GetUnitInstance(), leaf->GetUnitInstance());
    EXPECT_EQ(instance.GetEffectData(), leaf->GetEffectData());
    EXPECT_EQ(instance.GetContext(), scope->context);
    EXPECT_EQ(instance.GetFrameTime(), leaf->GetFrameTime());
    EXPECT_EQ(instance.GetFrameTime(), std::uint32_t(leaf->GetEffectData()->GetLength()));
}

TEST_F(LeafinsTest, AnInstanceDifferingOnlyInTheSecondListMakesItsOwnUnitInstance) {
    LeafTables t = SameAsParent();
    t.controlNames.push_back("test/Child");
    // Control id 7 with name index 3, the name just added, and no parameter. The first list stays
    // as the parent's, so the second list alone has to count as a difference.
    t.secondControls = {{7, 3, {}}};
    InstanceImage image(t);
    D::Leafins own(14, leaf, image.View(), image.tables, image.data);
    ASSERT_FALSE(D::LeafConstructError);
    EXPECT_TRUE(own.HasOwnUnitInstance());
    EXPECT_NE(own.GetUnitInstance(), nullptr);

    InstanceImage sameImage(SameAsParent());
    D::Leafins shared(14, leaf, sameImage.View(), sameImage.tables, sameImage.data);
    EXPECT_GT(own.GetMemorySize(), shared.GetMemorySize()) << "the own unit instance is counted";
}

TEST_F(LeafinsTest, AnInstanceOfItsOwnWhoseDataMakesNoUnitInstanceFailsItsConstruction) {
    // Data of an older version is refused: its stand-in has no units to make instances from.
    VeffDescription old = Plain();
    old.version = 27;
    Loaded refused(VeffWriter(old).Build(1), scope->context);
    D::Leaf* parent = refused.resource->GetLeaf();
    ASSERT_NE(parent, nullptr);
    ASSERT_FALSE(parent->GetEffectData()->IsConformable());
    LeafTables t = SameAsParent();
    t.controlNames.push_back("test/Child");
    t.secondControls = {{7, 3, {}}};
    InstanceImage image(t);
    vfxtest::LogCapture log;
    D::Leafins own(14, parent, image.View(), image.tables, image.data);
    EXPECT_TRUE(D::LeafConstructError);
    EXPECT_TRUE(log.Contains("[Data::Leafins] construct error."));
    EXPECT_FALSE(own.HasOwnUnitInstance());

    // Sharing the parent's modules needs no unit instance of its own; its effects are asked
    // of the factory as unconformable ones.
    InstanceImage same(SameAsParent());
    D::Leafins shared(14, parent, same.View(), same.tables, same.data);
    EXPECT_FALSE(D::LeafConstructError);
    // Records the kind and the leaf it is asked for and makes nothing, so the null that
    // CreateEffect answers is the factory's own.
    struct Kinds : Kax::EffectFactory {
        Kax::BaseUpdatableEffect* Create(std::uint32_t kind, const D::BaseLeaf* leaf, Kax::Leaf*,
                                         std::uint32_t) override {
            asked.push_back({kind, leaf});
            return nullptr;
        }
        std::vector<std::pair<std::uint32_t, const D::BaseLeaf*>> asked;
    } factory;
    // The factory is a local, so the context must let go of it once the call is over, before the
    // end of the test destroys it.
    scope->context->SetEffectFactory(&factory);
    EXPECT_EQ(shared.CreateEffect(0, nullptr), nullptr);
    scope->context->SetEffectFactory(nullptr);
    ASSERT_EQ(factory.asked.size(), 1u);
    EXPECT_EQ(factory.asked[0].first, Kax::EffectFactory::kKindUnconformable);
    EXPECT_EQ(factory.asked[0].second, &shared);
    // The line appears even though the factory made nothing, so it tells the kind that was asked
    // for and not a success.
    EXPECT_TRUE(log.Contains("] ... created UnconformableEffect"));
}

TEST_F(LeafinsTest, AnInstanceCreatesThroughItsContextsFactoryAndTakesItsEffectsWithIt) {
    InstanceImage image(SameAsParent());
    auto* instance = new D::Leafins(14, leaf, image.View(), image.tables, image.data);
    vfxtest::LogCapture log;
    Kax::BaseUpdatableEffect* effect = instance->CreateEffect(9, nullptr);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetEffectKind(), 1);
    EXPECT_EQ(effect->GetLeaf(), instance);
    EXPECT_EQ(effect->GetCallerWord(), 9u);
    EXPECT_TRUE(log.Contains("[Data::Leafins(x"));
    Listener listener;
    effect->AddListener(&listener);
    effect->Play();
    Frame();
    EXPECT_EQ(listener.started, 1);
    EXPECT_TRUE(scope->context->IsInList(Kax::kListRoot, effect));

    // The leaf's own effects stay.
    Kax::BaseUpdatableEffect* other = leaf->CreateEffect(0, nullptr);
    ASSERT_NE(other, nullptr);
    // Deleting the instance frees its effect at once, with no Frame in between: the listener hears
    // of it and the list no longer holds it. From here on, effect is an address to compare and
    // nothing more. other was made by the parent leaf and stays.
    delete instance;
    EXPECT_EQ(listener.released, 1);
    EXPECT_FALSE(Listed(Kax::kListAll, effect));
    EXPECT_TRUE(Listed(Kax::kListAll, other));
}

// Under the context's root effect the instance's effects hang from the root, and they still
// go with the instance.
TEST_F(LeafinsTest, UnderTheRootEffectAnInstanceStillTakesItsEffectsWithIt) {
    // The root effect has to exist before the instance's effect, which takes it as parent when
    // made. Hanging from the root must not detach the effect from its instance, and the delete
    // below still frees it.
    scope->context->RecreateRootEffect();
    ASSERT_NE(scope->context->GetRootEffect(), nullptr);
    InstanceImage image(SameAsParent());
    auto* instance = new D::Leafins(14, leaf, image.View(), image.tables, image.data);
    Kax::BaseUpdatableEffect* effect = instance->CreateEffect(9, nullptr);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetParent(), scope->context->GetRootEffect());
    delete instance;
    EXPECT_FALSE(Listed(Kax::kListAll, effect));
}

TEST_F(LeafinsTest, AnInvalidatedParentMakesEveryInstanceAnswerNull) {
    InstanceImage a(SameAsParent()), b(SameAsParent());
    D::Leafins first(14, leaf, a.View(), a.tables, a.data), second(14, leaf, b.View(), b.tables, b.data);
    // The shared parent is invalidated, not the instances. Both were built while it was valid, so
    // they have to ask it when CreateEffect is called.
    leaf->Invalidate();
    for (const D::Leafins* instance : {&first, &second}) {
        vfxtest::LogCapture log;
        EXPECT_EQ(instance->CreateEffect(0, nullptr), nullptr);
        EXPECT_TRUE(log.Contains("[Data::Leafins(x"));
        EXPECT_TRUE(log.Contains(")] invalid"));
    }
}

TEST_F(LeafinsTest, AGroupTakesMembersUpToItsCapacity) {
    InstanceImage a(SameAsParent()), b(SameAsParent()), c(SameAsParent());
    D::Leafins first(14, leaf, a.View(), a.tables, a.data), second(14, leaf, b.View(), b.tables, b.data),
        third(14, leaf, c.View(), c.tables, c.data);
    // The capacity is fixed here. Two members take two pointers, 16 bytes where a pointer has 8,
    // and a third is turned down with false and a log line while the first two stay.
    D::LeafinsGroup group(14, scope->context, 2);
    EXPECT_TRUE(group.IsEnabled());
    EXPECT_EQ(group.GetMemberBytes(), std::int32_t(2 * sizeof(void*)));
    EXPECT_TRUE(group.AddDataLeafins(&first));
    EXPECT_TRUE(group.AddDataLeafins(&second));
    vfxtest::LogCapture log;
    EXPECT_FALSE(group.AddDataLeafins(&third));
    EXPECT_TRUE(log.Contains("[vfx][Data::LeafinsGroup::AddDataLeafins] 確保数を超える登録"));
    EXPECT_EQ(group.GetCount(), 2);
    EXPECT_TRUE(group.IsMember(&second));
    EXPECT_FALSE(group.IsMember(&third));
    EXPECT_EQ(group.GetMember(1), &second);
    EXPECT_EQ(group.GetMember(2), nullptr);
}

TEST_F(LeafinsTest, AGroupPlaysOneChildPerValidMemberAndNothingWhileDisabled) {
    InstanceImage a(SameAsParent()), b(SameAsParent()), c(SameAsParent());
    D::Leafins first(14, leaf, a.View(), a.tables, a.data), second(14, leaf, b.View(), b.tables, b.data),
        third(14, leaf, c.View(), c.tables, c.data);
    D::LeafinsGroup group(14, scope->context, 3);
    for (D::Leafins* member : {&first, &second, &third}) group.AddDataLeafins(member);

    // Disabling stops the group as a whole: no effect is made and no group is counted. The members
    // are kept, so Enable is enough to bring it back.
    group.Disable();
    {
        vfxtest::LogCapture log;
        EXPECT_EQ(group.CreateEffect(0, nullptr), nullptr);
        EXPECT_TRUE(log.Contains("[vfx][Data::LeafinsGroup(x"));
        EXPECT_TRUE(log.Contains(")] invalid"));
        EXPECT_EQ(scope->context->GetGroupCount(), 0);
    }
    group.Enable();
    // An invalid member does not fail the group. Children are packed without a gap: the second
    // member is skipped, so child 1 is made from the third.
    second.Invalidate();
    vfxtest::LogCapture log;
    Resolver resolver;
    Kax::BaseUpdatableEffect* made = group.CreateEffect(0, &resolver);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetEffectKind(), 2);
    auto* effect = static_cast<Kax::GroupEffect*>(made);
    EXPECT_TRUE(log.Contains("] CreateEffect_Static_ invalid")) << "the invalidated member is skipped";
    ASSERT_EQ(effect->GetChildCount(), 2);
    EXPECT_EQ(effect->GetChild(0)->GetLeaf(), &first);
    EXPECT_EQ(effect->GetChild(1)->GetLeaf(), &third);
    EXPECT_EQ(effect->memoryCategory, 44u) << "the resolver's category";
    EXPECT_EQ(effect->GetChild(0)->memoryCategory, 44u);
    EXPECT_EQ(scope->context->GetGroupCount(), 1);

    Listener listener;
    effect->AddListener(&listener);
    effect->Play();
    Frame();
    EXPECT_EQ(listener.started, 1);
    // Ending and being released are separate steps. With this flag cleared the group ends within
    // two frames and tells its listener, but the object lives on until Release and a further
    // Frame. The pointer must not be used after that.
    root.lifeRunning = false;
    Frame();
    Frame();
    EXPECT_TRUE(effect->IsEnded());
    EXPECT_EQ(listener.ended, 1);
    effect->Release(false);
    Frame();
    EXPECT_EQ(scope->context->GetGroupCount(), 0);
    EXPECT_EQ(listener.released, 1);
}

TEST(LeafinsDeathTest, AGroupOfNoMembersStops) {
    // A capacity of zero ends the process with a message, unlike damaged leaf data, which is
    // reported through LeafConstructError.
    EXPECT_DEATH(D::LeafinsGroup(14, nullptr, 0), "zero で初期化しようとした");
}

// Plain, whose leaf names three actors: "hand", an empty name and "foot".
VeffDescription WithActors() {
    VeffDescription d = Plain();
    d.leaf.actorNames = {"hand", "", "foot"};
    d.leaf.actorIndices = {0, 1, 2};
    return d;
}

TEST_F(LeafinsTest, AResolverNamesTheEffectsActorsAndMissingOnesAreReported) {
    Loaded actors(VeffWriter(WithActors()).Build(1), scope->context);
    ASSERT_NE(actors.resource->GetLeaf(), nullptr);
    Actor hand;
    Resolver resolver;
    resolver.actors["hand"] = &hand;
    vfxtest::LogCapture log;
    Kax::BaseUpdatableEffect* effect = actors.resource->GetLeaf()->CreateEffect(0, &resolver);
    ASSERT_NE(effect, nullptr);
    // The nameless entry is asked for too, with an empty string and length 0, so a resolver has to
    // cope with an empty name.
    EXPECT_EQ(resolver.asked, (std::vector<std::string>{"hand", "", "foot"}));
    EXPECT_EQ(effect->memoryCategory, 44u);
    ASSERT_EQ(effect->GetActorCount(), 3u);
    EXPECT_EQ(effect->GetActor(0), &hand);
    // The effect registers itself with the actor it binds. The delete below must take it off
    // again, or the actor would keep a listener that is gone.
    EXPECT_EQ(hand.GetListenerCount(), 1u);
    EXPECT_EQ(effect->GetActor(2), scope->effects.GetDefaultActor()) << "unbound: the default actor";
    EXPECT_TRUE(log.Contains("unespied VfxActor(foot), info(x"));
    EXPECT_TRUE(log.Contains("unespied VfxActor(), info(x"));
    // The host hears only of named actors, one line each.
    std::vector<std::string> host;
    for (const vfxtest::LoggedLine& line : vfxtest::LogCapture::Lines())
        if (line.kind == 1) host.push_back(line.text);
    EXPECT_EQ(host, (std::vector<std::string>{"[VFX] unespied VfxActor(foot), veff() bind error!\n"}));
    delete effect;
    EXPECT_EQ(hand.GetListenerCount(), 0u);
}

TEST_F(LeafinsTest, WithoutAResolverOrWithThePlainOneNoActorIsBound) {
    Loaded actors(VeffWriter(WithActors()).Build(1), scope->context);
    PlainResolver plain;
    EXPECT_EQ(plain.GetMemoryCategory(), 97u);
    EXPECT_EQ(plain.GetActor("hand", 4), nullptr);
    EXPECT_EQ(plain.GetQuery4(), 128u);
    EXPECT_FALSE(plain.GetQuery5() || plain.GetQuery7() || plain.GetQuery8());
    // The casts give both elements the one type a braced list needs. Both cases end with the
    // default actors and differ in the category: 97 from the plain resolver, 11 without one.
    for (Kax::Leaf* resolver : {static_cast<Kax::Leaf*>(nullptr), static_cast<Kax::Leaf*>(&plain)}) {
        Kax::BaseUpdatableEffect* effect = actors.resource->GetLeaf()->CreateEffect(0, resolver);
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->GetActorCount(), 3u);
        EXPECT_EQ(effect->memoryCategory, resolver ? 97u : 11u);
        for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(effect->GetActor(i), scope->effects.GetDefaultActor());
        delete effect;
    }
}

TEST_F(LeafinsTest, ActorsAreBoundByTheirNameOrCodeThroughTheEffectInterface) {
    Loaded actors(VeffWriter(WithActors()).Build(1), scope->context);
    Kax::BaseUpdatableEffect* made = actors.resource->GetLeaf()->CreateEffect(0, nullptr);
    ASSERT_NE(made, nullptr);
    IVfx::IEffect* effect = made;
    Actor foot, hand;
    EXPECT_TRUE(effect->SetActor("foot", 4, &foot));
    EXPECT_EQ(effect->GetActor(2), &foot);
    EXPECT_FALSE(effect->SetActor("foo", 3, &foot)) << "names compare whole";
    EXPECT_FALSE(effect->SetActor("knee", 4, &foot));
    // The letters pack low byte first, with 'h' (0x68) lowest: 0x646E6168.
    EXPECT_TRUE(effect->SetActor(std::uint32_t('h' | 'a' << 8 | 'n' << 16 | 'd' << 24), &hand));
    EXPECT_EQ(effect->GetActor(0), &hand);
    EXPECT_FALSE(effect->SetActor(0x656E6F6Eu, &hand));
    EXPECT_EQ(effect->GetFrameTime(), std::uint32_t(actors.resource->GetLeaf()->GetEffectData()->GetLength()));

    // What is left of the data's length, and nothing once past it.
    const std::int32_t length = actors.resource->GetLeaf()->GetEffectData()->GetLength();
    // ResetFrameTime works from the elapsed time: with a length of 6,000, say, 1,000 elapsed would
    // give an offset of 5,000. A pending start delay is dropped as well.
    made->elapsedTime = 1000;
    made->startDelay = 300;
    effect->ResetFrameTime();
    EXPECT_EQ(made->startDelay, 0);
    EXPECT_EQ(made->frameTimeOffset, length - 1000);
    made->elapsedTime = length;
    // Elapsed equal to the length is the boundary, with nothing left. The 5 is there to be
    // overwritten, which shows that the call itself sets the 0.
    made->frameTimeOffset = 5;
    effect->ResetFrameTime();
    EXPECT_EQ(made->frameTimeOffset, 0);
    // Release counts at once for callers, so binding is refused straight away. The listener on
    // foot is looked at after the next Frame, and made is not used from then on.
    made->Release(false);
    EXPECT_FALSE(effect->SetActor("foot", 4, &foot)) << "released";
    Frame();
    EXPECT_EQ(foot.GetListenerCount(), 0u);
}

struct Collected {
    std::vector<std::string> lines;
    std::vector<float> xs, ys;
};
void Collect(void* out, float x, float y, const char* text) {
    auto* c = static_cast<Collected*>(out);
    c->lines.push_back(text), c->xs.push_back(x), c->ys.push_back(y);
}
// Declared apart from its body to carry the attribute, which lets the compiler check the arguments
// against the format.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}
std::uintptr_t At(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

TEST_F(LeafinsTest, TheEffectAndGroupListingsPrintTheirLinesSixteenPixelsApart) {
    Kax::BaseUpdatableEffect* effect = leaf->CreateEffect(0, nullptr);
    ASSERT_NE(effect, nullptr);
    // The first frame starts the effect and the second moves it on by 5,000 ticks, which gives the
    // 1.0 of the stime line.
    effect->Play();
    Frame();
    Frame();
    X::DebugCursor cursor;
    cursor.startX = 8, cursor.startY = 40;
    cursor.Reset();
    Collected out;
    // The answer is where the next line would go: 40 + 4 * 16 = 104, after lines at 40, 56, 72 and
    // 88.
    EXPECT_EQ(X::DrawEffect(*effect, cursor, Collect, &out), 40 + 4 * 16.0f);
    ASSERT_EQ(out.lines.size(), 4u);
    EXPECT_EQ(out.lines[0], Format("Effect(x%08" PRIxPTR "), LeafId(xffffffff), size(%7d), memo(unknown), filename()",
                                   At(effect), int(X::GetEffectMemorySize(*effect))));
    EXPECT_GT(X::GetEffectMemorySize(*effect), sizeof(Kax::BaseUpdatableEffect)) << "the root unit's block counts";
    const X::ExEffectResource* resource = loaded->resource.get();
    EXPECT_EQ(out.lines[1], Format("data(x%08" PRIxPTR "), exres(x%08" PRIxPTR "), %s", At(effect->GetEffectData()),
                                   At(resource), X::ExBaseResource::IdText(resource->GetResourceId())));
    EXPECT_EQ(out.lines[2], Format("process(Root), flag(x%08x), invisible(x0000), debug(x00), signal(x00), play(1), "
                                   "cull(0), alpha(1.000), draw(1), wait(   0)",
                                   effect->state));
    EXPECT_EQ(out.lines[3], "stime(1.0)") << "5,000 ticks after the start";
    EXPECT_EQ(out.ys, (std::vector<float>{40, 56, 72, 88}));

    InstanceImage a(SameAsParent()), b(SameAsParent());
    D::Leafins first(14, leaf, a.View(), a.tables, a.data), second(14, leaf, b.View(), b.tables, b.data);
    D::LeafinsGroup members(14, scope->context, 2);
    members.AddDataLeafins(&first);
    members.AddDataLeafins(&second);
    auto* group = static_cast<Kax::GroupEffect*>(members.CreateEffect(0, nullptr));
    ASSERT_NE(group, nullptr);
    cursor.Reset();
    Collected listed;
    EXPECT_EQ(X::DrawGroupEffect(*group, cursor, Collect, &listed), 40 + 9 * 16.0f);
    ASSERT_EQ(listed.lines.size(), 9u);
    EXPECT_EQ(listed.lines[0], Format("GroupEffect(x%08" PRIxPTR "), count(2)", At(group)));
    EXPECT_EQ(listed.xs[0], 8.0f);
    // rfind from position 0 can match at the start alone, so a result of 0 means that the line
    // begins with this text.
    EXPECT_EQ(listed.lines[1].rfind(Format("Effect(x%08" PRIxPTR ")", At(group->GetChild(0))), 0), 0u);
    EXPECT_EQ(listed.lines[5].rfind(Format("Effect(x%08" PRIxPTR ")", At(group->GetChild(1))), 0), 0u);
    EXPECT_EQ(listed.lines[3].rfind("process(Exception)", 0), 0u) << "not started yet";
    // Children are indented by 16 pixels, 8 + 16 = 24, and the cursor's x must be back at 8 for
    // whatever is drawn next.
    for (std::size_t i = 1; i < 9; ++i) EXPECT_EQ(listed.xs[i], 24.0f) << i;
    EXPECT_EQ(cursor.x, 8.0f);
    // Deleted while the two instances its children come from still exist. The single effect is
    // left to TearDown.
    delete group;
}

TEST(BaseActor, KeepsEachListenerOnceAndTellsThemWhenItGoes) {
    struct Counting : IVfx::IActorListener {
        int released = 0;
        IVfx::IActor* last = nullptr;
        void OnActorReleased(IVfx::IActor* actor) override { ++released, last = actor; }
    } a, b;
    auto* actor = new Kax::BaseActor;
    EXPECT_TRUE(actor->AddListener(&a));
    // Adding a listener again answers true but keeps one entry, so a is told once at the end. True
    // means that the listener is in the list, not that this call put it there.
    EXPECT_TRUE(actor->AddListener(&a));
    EXPECT_TRUE(actor->AddListener(&b));
    EXPECT_EQ(actor->GetListenerCount(), 2u);
    EXPECT_TRUE(actor->RemoveListener(&b));
    EXPECT_TRUE(actor->RemoveListener(&b)) << "absent: still true";
    EXPECT_FALSE(actor->QueryFlag(2, nullptr));
    actor->AddListener(&b);
    // Saved before the delete, as the interface pointer the listener receives. Afterwards it
    // serves for comparing addresses and must not be followed.
    IVfx::IActor* self = actor;
    delete actor;
    EXPECT_EQ(a.released, 1);
    EXPECT_EQ(b.released, 1);
    EXPECT_EQ(a.last, self);
}

}  // namespace
