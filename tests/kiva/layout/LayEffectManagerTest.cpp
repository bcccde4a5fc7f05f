// The layout's effect bridge over a recording effects engine: the manager's factory, the
// manipulator's play states and listener answers, and the leaf's bind-target lookup.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <Kiva/Engine/KivaVfx/Kax/EffectCreator.h>
#include <Kiva/Engine/KivaVfx/Kax/KivaManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObjectProperty.h>
#include <Kiva/Engine/Lay/Default/External/Vfx/LayEffectManager.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Common/ISceneObject/IEffect.h>

#include "../memory/LogCapture.h"
#include "EffectDoubles.h"
#include "DrawableDoubles.h"
#include "LayoutDoubles.h"
#include "LayoutTestSupport.h"

namespace {

using efxtest::RecordingEffect;
using efxtest::RecordingEngine;
namespace Lay = Varn::Kiva::Engine::Lay::Calyra;
namespace L = Lay::Layout;
namespace CE = Lay::External;
namespace Kax = Varn::Kiva::Engine::KivaVfx::Kax;
namespace Mem = Varn::Kiva::Engine::Memory;
using Varn::Kiva::Engine::Lay::Default::External::Vfx::LayEffectManager;
using Varn::Kiva::Engine::Lay::Default::External::Vfx::LayEffectManipulator;
using Leaf = LayEffectManipulator::LayEffectManipulatorLeaf;
using IEffect = Varn::Kiva::Engine::Common::ISceneObject::IEffect;
using EffectVector = Varn::Kiva::Engine::Common::ISceneObject::EffectVector;
using IEffectListener = Varn::Kiva::Engine::Common::ISceneObject::IEffectListener;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;

// Runs a LayEffectManipulator against a recording engine whose effects write down each call they
// get. Setup binds a leaf, Create asks the installed engine for an effect through that leaf, and
// Play, Stop, Resume, Restart and the effect's own notices then move the play state. The hook list
// and the leaf counters are globals because the callbacks are plain functions, so SetUp clears
// them for each test. The last test swaps in a layout with named instances and follows the leaf's
// search from a name to an actor.
std::vector<IEffect*> gHooked;
void Hook(IEffect* effect) { gHooked.push_back(effect); }

// Only blocks with the leaf's label are counted, so other traffic in the same global space cannot
// upset the balance checked in TearDown.
int gLeafAllocs = 0;
int gLeafFrees = 0;
void CountAlloc(std::uint32_t, const char* label) {
    if (label && std::strcmp(label, "Kiva.Vfx.Framework.Kiva.Lay") == 0) ++gLeafAllocs;
}
void CountFree(std::uint32_t, const char* label) {
    if (label && std::strcmp(label, "Kiva.Vfx.Framework.Kiva.Lay") == 0) ++gLeafFrees;
}

// Distinct made-up addresses, 0x1000 for 1 and 0x2000 for 2. The tests compare them and never read
// through them.
const void* Resource(int n) { return reinterpret_cast<const void*>(std::uintptr_t(0x1000 * n)); }

class LayEffectManagerTest : public laytest::LayMemoryFixture {
protected:
    void SetUp() override {
        LayMemoryFixture::SetUp();
        Kax::SetInnerEffectCreator(&engine);
        Kax::SetEffectCreationHook(&Hook);
        gHooked.clear();
        gLeafAllocs = gLeafFrees = 0;
        // The leaves come from the game's effects space, here "GlobalSpace", labelled by category.
        Kax::KivaManager::InstallMemoryCallbacks(nullptr, nullptr);
        // The hooks go in before the manipulator exists, so the first leaf allocation is already
        // counted.
        Mem::GetGlobalSpace()->SetHooks(&CountAlloc, &CountFree, nullptr);
        manipulator = new (Lay::LayTag("Kiva.Lay.Extrn.Vfx")) LayEffectManipulator;
        ASSERT_NE(manipulator, nullptr);
    }
    void TearDown() override {
        // Goes first, while the hooks and the engine are still installed: the leaf's free is
        // counted and the effect's release is recorded. A test that deleted the manipulator itself
        // leaves null here, which delete accepts.
        delete manipulator;
        EXPECT_EQ(gLeafAllocs, gLeafFrees) << "every leaf is freed";
        Mem::GetGlobalSpace()->SetHooks(nullptr, nullptr, nullptr);
        Varn::Kiva::Engine::Vfx::Common::Memory::ResetCallbacks();
        // The switch is not part of the fixture, so a test that turned it on would otherwise
        // change how effects end in later tests.
        Kax::SetEffectAutoRelease(false);
        Kax::SetEffectCreationHook(nullptr);
        Kax::SetInnerEffectCreator(nullptr);
        // The engine keeps its effects after their release, which is why a late call can still be
        // counted here for every test.
        for (auto& e : engine.effects) EXPECT_EQ(e->callsAfterRelease, 0);
        LayMemoryFixture::TearDown();
    }
    // The 7 comes back as the leaf's companion value. The null layout is enough for tests that
    // look up no bind targets.
    bool Bind(void* instance) { return manipulator->Setup(CE::EffectBindRequest{instance, 7, nullptr}); }
    bool Bind() { return Bind(&boundInstance); }

    RecordingEngine engine;
    LayEffectManipulator* manipulator = nullptr;
    int boundInstance = 0;
};

TEST_F(LayEffectManagerTest, ManagerHandsOutManipulatorsThroughItsOwnedFactory) {
    // Reports its deletion through a counter that outlives it, so ownership can be checked once
    // the factory is gone. Its null manipulator tells it apart from the default factory, which
    // makes a real one.
    struct CountingFactory : Lay::LayoutMemoryObject, CE::ILayEffectManipulatorFactory {
        explicit CountingFactory(int* deleted) : deleted(deleted) {}
        ~CountingFactory() override { ++*deleted; }
        CE::ILayEffectManipulator* CreateManipulator() override { return nullptr; }
        int* deleted;
    };
    auto* manager = new (Lay::LayTag("Kiva.Lay.Extrn.Vfx")) LayEffectManager;
    ASSERT_NE(manager->GetManipulatorFactory(), nullptr);
    CE::ILayEffectManipulator* made = manager->CreateManipulator();
    EXPECT_NE(dynamic_cast<LayEffectManipulator*>(made), nullptr);
    delete made;

    int deleted = 0;
    auto* first = new (Lay::LayTag("t")) CountingFactory(&deleted);
    manager->SetManipulatorFactory(first);
    EXPECT_EQ(manager->GetManipulatorFactory(), first);
    EXPECT_EQ(manager->CreateManipulator(), nullptr);
    // The counter goes 0 to 1 here, to 2 when null replaces this second factory, and to 3 when the
    // manager is deleted with the third one.
    manager->SetManipulatorFactory(new (Lay::LayTag("t")) CountingFactory(&deleted));
    EXPECT_EQ(deleted, 1) << "the factory held before is deleted";
    manager->SetManipulatorFactory(nullptr);
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(manager->CreateManipulator(), nullptr) << "no factory, no manipulator";
    manager->Reset();
    manager->SetManipulatorFactory(new (Lay::LayTag("t")) CountingFactory(&deleted));
    delete manager;
    EXPECT_EQ(deleted, 3) << "the destructor deletes the factory";
}

TEST_F(LayEffectManagerTest, SetupBindsALeafOfTheEffectsMemory) {
    // A request without an instance is refused before a leaf is made, so the allocation count is
    // still 1 after the next, valid Bind.
    EXPECT_FALSE(manipulator->Setup(CE::EffectBindRequest{nullptr, 7, nullptr})) << "no instance";
    EXPECT_EQ(manipulator->GetLeaf(), nullptr);
    ASSERT_TRUE(Bind());
    Leaf* leaf = manipulator->GetLeaf();
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(leaf) % 16, 0u);
    EXPECT_EQ(gLeafAllocs, 1);
    EXPECT_EQ(leaf->GetBindInstance(), &boundInstance);
    EXPECT_EQ(leaf->GetBindCompanion(), 7u);
    EXPECT_EQ(leaf->GetOwner(), &boundInstance) << "the creator is initialised with the bound instance";
    EXPECT_EQ(leaf->GetMemoryCategory(), 100u);
    EXPECT_EQ(leaf->GetQuery3(), 5u);
    EXPECT_EQ(leaf->GetQuery4(), 128u);
    EXPECT_FALSE(leaf->GetQuery5() || leaf->GetQuery7() || leaf->GetQuery8());
    EXPECT_EQ(leaf->Get6(1, 2), nullptr);

    // A second set-up releases the first binding and its effect.
    ASSERT_TRUE(manipulator->Create(true, Resource(1)));
    // The pointer stays readable after the release because the engine holds the recording, so the
    // old effect can be inspected after the second Bind.
    RecordingEffect* first = engine.Last();
    int other = 0;
    ASSERT_TRUE(Bind(&other));
    EXPECT_TRUE(first->released);
    EXPECT_FALSE(manipulator->HasEffect());
    EXPECT_EQ(manipulator->GetLeaf()->GetBindInstance(), &other);
    // Two leaves were made and one is freed so far. The second goes with the manipulator in
    // TearDown.
    EXPECT_EQ(gLeafFrees, 1);
}

TEST_F(LayEffectManagerTest, RestartBeforeCreateAnswersFalseAndCreatesNothing) {
    ASSERT_TRUE(Bind());
    // A restart uses the resource kept by an earlier Create. Binding alone supplies none, so the
    // engine is not even asked, as the empty owner list shows.
    EXPECT_FALSE(manipulator->Restart());
    EXPECT_TRUE(engine.owners.empty());
    manipulator->Resume();  // without an effect: a restart, which has nothing to make
    EXPECT_TRUE(engine.owners.empty());
}

TEST_F(LayEffectManagerTest, CreateWithoutPlayMakesTheEffectAndPlayStartsIt) {
    // The resource is stored even when the call fails for want of a leaf, so failure here does not
    // mean that nothing changed.
    EXPECT_FALSE(manipulator->Create(true, Resource(1))) << "no leaf yet";
    EXPECT_EQ(manipulator->GetResource(), Resource(1)) << "the resource is kept for a restart";
    ASSERT_TRUE(Bind());
    // With false the effect is created and listened to but not started, so "listen" is its only
    // call until Play.
    ASSERT_TRUE(manipulator->Create(false, Resource(2)));
    RecordingEffect* effect = engine.Last();
    EXPECT_EQ(engine.owners.back(), &boundInstance);
    EXPECT_EQ(engine.resources.back(), Resource(2));
    EXPECT_EQ(manipulator->GetEffect(), effect);
    EXPECT_EQ(gHooked, std::vector<IEffect*>{effect}) << "the creation hook sees the new effect";
    EXPECT_EQ(effect->calls, std::vector<std::string>{"listen"});
    manipulator->Play();
    EXPECT_EQ(effect->calls.back(), "play");
    EXPECT_EQ(manipulator->GetPlayState(), 0);

    // A restart destroys the effect (stop, detach, release) and makes the next one, playing.
    ASSERT_TRUE(manipulator->Restart());
    // The listener comes off before the release, because the manipulator may not touch the effect
    // afterwards: TearDown expects zero calls on released effects.
    EXPECT_EQ(effect->calls, (std::vector<std::string>{"listen", "play", "stop", "unlisten", "release 0"}));
    RecordingEffect* next = engine.Last();
    ASSERT_NE(next, effect);
    // The restart used the stored Resource(2). It also starts the new effect, although the Create
    // that stored the resource had asked for no play.
    EXPECT_EQ(engine.resources.back(), Resource(2));
    EXPECT_EQ(next->calls, (std::vector<std::string>{"listen", "play"}));
    EXPECT_EQ(gHooked.size(), 2u);
}

TEST_F(LayEffectManagerTest, AFailedCreationAnswersFalseAndHoldsNoEffect) {
    ASSERT_TRUE(Bind());
    // Binding still works and only the engine refuses. The creation hook runs for effects that
    // exist, so it must stay silent here.
    engine.fail = true;
    EXPECT_FALSE(manipulator->Create(true, Resource(1)));
    EXPECT_FALSE(manipulator->HasEffect());
    EXPECT_TRUE(gHooked.empty());
}

TEST_F(LayEffectManagerTest, ModeOneHoldsThePlayAndTheEndResumesTheEffect) {
    ASSERT_TRUE(Bind());
    ASSERT_TRUE(manipulator->Create(false, Resource(1)));
    RecordingEffect* effect = engine.Last();
    // Mode 1 takes the play state from 0 to 3 and is also passed to the effect as "flags 1". Play
    // then turns 3 into 2 without starting anything, and the end notice turns 2 into 0 with a
    // "restart" call on the same effect.
    manipulator->SetEffectMode(1);
    EXPECT_EQ(manipulator->GetPlayState(), 3);
    EXPECT_EQ(effect->calls.back(), "flags 1");
    manipulator->Play();
    EXPECT_EQ(std::count(effect->calls.begin(), effect->calls.end(), "play"), 0) << "held, not started";
    EXPECT_EQ(manipulator->GetPlayState(), 2);
    effect->Finish();
    EXPECT_EQ(effect->calls.back(), "restart");
    EXPECT_EQ(manipulator->GetPlayState(), 0);
    EXPECT_TRUE(manipulator->HasEffect());
}

TEST_F(LayEffectManagerTest, ABusyEffectIsHeldByPlayAndResume) {
    ASSERT_TRUE(Bind());
    ASSERT_TRUE(manipulator->Create(false, Resource(1)));
    RecordingEffect* effect = engine.Last();
    // A busy effect is not started or restarted; the request is remembered as state 2 instead.
    // Stop drops that request, back to 0. Resume sets it again while the effect is busy, and
    // reaches the effect once it is free.
    effect->busy = true;
    manipulator->Play();
    EXPECT_EQ(manipulator->GetPlayState(), 2);
    manipulator->Stop();
    EXPECT_EQ(manipulator->GetPlayState(), 0);
    manipulator->Resume();
    EXPECT_EQ(manipulator->GetPlayState(), 2);
    EXPECT_EQ(std::count(effect->calls.begin(), effect->calls.end(), "restart"), 0);
    effect->busy = false;
    manipulator->Resume();
    EXPECT_EQ(effect->calls.back(), "restart");
    EXPECT_EQ(manipulator->GetPlayState(), 0);
}

TEST_F(LayEffectManagerTest, AnEndedEffectIsDestroyedAtOnceOnlyWithAutoRelease) {
    ASSERT_TRUE(Bind());
    ASSERT_TRUE(manipulator->Create(true, Resource(1)));
    RecordingEffect* kept = engine.Last();
    kept->Finish();
    EXPECT_TRUE(manipulator->HasEffect()) << "switch off: it stays until Destroy";
    EXPECT_FALSE(kept->released);
    // Releases the effect but not the leaf, which is why the Create below works without another
    // Bind.
    manipulator->Destroy();
    EXPECT_TRUE(kept->released);
    EXPECT_NE(manipulator->GetLeaf(), nullptr) << "Destroy keeps the binding";

    Kax::SetEffectAutoRelease(true);
    ASSERT_TRUE(manipulator->Create(true, Resource(1)));
    RecordingEffect* dropped = engine.Last();
    // The effect is dropped before Finish returns, so the release happens during the effect's own
    // end notice. The empty listener list shows that the manipulator detached itself as well.
    dropped->Finish();
    EXPECT_FALSE(manipulator->HasEffect());
    EXPECT_TRUE(dropped->released);
    EXPECT_TRUE(dropped->listeners.empty());
    EXPECT_EQ(manipulator->GetPlayState(), 0);
}

TEST_F(LayEffectManagerTest, AReleaseNoticeForgetsTheEffect) {
    ASSERT_TRUE(Bind());
    ASSERT_TRUE(manipulator->Create(true, Resource(1)));
    RecordingEffect* effect = engine.Last();
    // Puts the play state at 3, so that the 0 expected after the notice is a real reset and not
    // just the starting value.
    manipulator->SetEffectMode(1);
    // Called directly, as the effect would when it goes away by itself. The manipulator must only
    // forget its pointer: stopping, detaching or releasing would be calls on a dead effect.
    manipulator->OnEffectDestroyed(effect, 0);
    EXPECT_FALSE(manipulator->HasEffect());
    EXPECT_EQ(manipulator->GetPlayState(), 0);
    effect->released = true;  // from here any call on it is counted
    // Play, Destroy and Release would each normally reach the effect. The count checked in
    // TearDown stays zero only if the pointer was really dropped.
    manipulator->Play();
    manipulator->Destroy();
    manipulator->Release();
    EXPECT_EQ(manipulator->GetLeaf(), nullptr);

    // Another effect's notice leaves this one alone.
    ASSERT_TRUE(Bind());
    ASSERT_TRUE(manipulator->Create(true, Resource(1)));
    // The notice names the old effect while a new one is held, so the manipulator has to compare
    // the sender before it lets go.
    manipulator->OnEffectDestroyed(effect, 0);
    EXPECT_EQ(manipulator->GetEffect(), engine.Last());
}

TEST_F(LayEffectManagerTest, ForwardingWithAndWithoutAnEffect) {
    const EffectVector in{1, 2, 3, 4};
    Matrix44 m;
    m.row[3].x = 5;
    // Without an effect: false everywhere except slot 11, the argument back, nothing touched.
    EXPECT_FALSE(manipulator->Query9());
    EXPECT_FALSE(manipulator->Query10());
    EXPECT_TRUE(manipulator->Query11());
    EXPECT_FALSE(manipulator->IsFinished());
    EXPECT_EQ(manipulator->Apply16(in)[2], 3.0f);
    // The nines are markers: without an effect Get17 must leave the caller's vector as it was.
    EffectVector out{9, 9, 9, 9};
    manipulator->Get17(&out);
    EXPECT_EQ(out[0], 9.0f);
    manipulator->SetWorldMatrix(&m);
    manipulator->SetEffectMode(1);
    EXPECT_EQ(manipulator->GetPlayState(), 0) << "the mode needs an effect";

    ASSERT_TRUE(Bind());
    ASSERT_TRUE(manipulator->Create(false, Resource(1)));
    RecordingEffect* effect = engine.Last();
    // Drops the "listen" from Create, so the list compared below starts with the first forwarded
    // call.
    effect->calls.clear();
    // The recorded list shows where each slot ends up: Query9 asks "playing", Query10 "delay",
    // Query11 "ended", and IsFinished asks "visible". Go by that list rather than by the slot
    // names when changing the forwarding.
    EXPECT_TRUE(manipulator->Query9());
    EXPECT_TRUE(manipulator->Query10());
    EXPECT_FALSE(manipulator->Query11());
    EXPECT_TRUE(manipulator->IsFinished());
    manipulator->SetActive(1);
    // The effect receives the colour, but the return value is the argument itself, the same answer
    // as without an effect.
    EXPECT_EQ(manipulator->Apply16(in)[3], 4.0f) << "the colour goes back as it came";
    EXPECT_EQ(effect->colour[2], 3.0f);
    manipulator->Get17(&out);
    EXPECT_EQ(out[3], 4.0f);
    manipulator->SetWorldMatrix(&m);
    EXPECT_EQ(effect->matrix.row[3].x, 5.0f);
    manipulator->SetEffectMode(2);
    manipulator->SetValue19(19);
    manipulator->SetValue20(20);
    manipulator->SetValue21(21);
    manipulator->Action22();
    EXPECT_EQ(effect->calls,
              (std::vector<std::string>{"playing", "delay", "ended", "visible", "visible 1", "colour", "get colour",
                                        "matrix", "flags 2", "time mode 19", "time start 20", "time end 21",
                                        "reset frame"}));
    EXPECT_EQ(manipulator->GetPlayState(), 0) << "only mode 1 holds";
}

TEST_F(LayEffectManagerTest, TheDestructorDetachesAndReleasesTheEffect) {
    ASSERT_TRUE(Bind());
    ASSERT_TRUE(manipulator->Create(true, Resource(1)));
    RecordingEffect* effect = engine.Last();
    delete manipulator;
    // Keeps TearDown from deleting the manipulator a second time.
    manipulator = nullptr;
    EXPECT_TRUE(effect->released);
    EXPECT_TRUE(effect->listeners.empty());
    EXPECT_EQ(gLeafFrees, 1);
}

TEST_F(LayEffectManagerTest, WithoutTheEffectsEngineNothingIsMadeAndTheAbsenceIsLoggedOnce) {
    Kax::SetInnerEffectCreator(nullptr);
    memtest::LogCapture log;
    ASSERT_TRUE(Bind()) << "the leaf itself needs no engine";
    EXPECT_FALSE(manipulator->Create(true, Resource(1)));
    EXPECT_FALSE(manipulator->Create(true, Resource(1)));
    EXPECT_FALSE(manipulator->HasEffect());
    // The bound is at most one, not exactly one, so the test also holds when the line was already
    // logged earlier in the same process.
    EXPECT_LE(log.Lines().size(), 1u) << log.Text();
    EXPECT_TRUE(engine.owners.empty());
}

// ---- bind targets ----

class ActorDrawable : public laytest::RecordingDrawable {
public:
    // A recognisable value that the table below expects back; it is compared as a number and not
    // used as an address.
    std::uintptr_t GetActorValue() override { return 0xAC7; }
};

// The count and the drawable are set separately, so a property can claim one shape and still
// return null for it. Only index 0 ever answers with a drawable.
class ShapeProperty : public L::LayoutInstanceObjectProperty<L::ILayoutInstanceObjectProperty> {
public:
    std::int32_t GetType() override { return 0; }
    void UpdateWorldMatrix(const Matrix44&, L::ILayoutInstanceObject*) override {}
    void TerminateTypeSpec() override {}
    bool InitializeTypeSpec() override { return true; }
    void Dump(Lay::Common::ILayoutStringList*) override {}
    Drawable* GetShape(std::int32_t index) override { return index == 0 ? first : nullptr; }
    std::int32_t GetShapeCount() override { return count; }
    Drawable* first = nullptr;
    std::int32_t count = 0;
};

class NamedLayout : public L::testdoubles::NullLayoutManager {
public:
    using NullLayoutManager::FindInstanceObjectByName;
    // Notes each name before searching, so the test can tell which ids reached the layout at all.
    L::ILayoutInstanceObject* FindInstanceObjectByName(const char* name) override {
        asked.push_back(name);
        auto it = instances.find(name);
        return it == instances.end() ? nullptr : it->second;
    }
    std::map<std::string, L::ILayoutInstanceObject*> instances;
    std::vector<std::string> asked;
};

TEST_F(LayEffectManagerTest, BindTargetsResolveToTheFirstDrawablesActorOrLogOneLine) {
    NamedLayout layout;
    // Each instance gets one step further than the one before: bare has no property, hidden has a
    // property with zero shapes, empty has one shape that is null, and drawn has a real drawable.
    L::LayoutInstanceObject bare, hidden, empty, drawn;
    ShapeProperty noDrawable, nullDrawable, withDrawable;
    ActorDrawable drawable;
    nullDrawable.count = 1;
    // Two shapes are claimed but only the first exists, so the expected actor can come only from
    // index 0.
    withDrawable.count = 2;
    withDrawable.first = &drawable;
    hidden.SetInstanceProperty(&noDrawable);
    empty.SetInstanceProperty(&nullDrawable);
    drawn.SetInstanceProperty(&withDrawable);
    layout.instances = {{"bare", &bare}, {"hidden", &hidden}, {"empty", &empty}, {"drawn", &drawn}};
    ASSERT_TRUE(manipulator->Setup(CE::EffectBindRequest{&boundInstance, 0, &layout}));
    Leaf* leaf = manipulator->GetLeaf();

    struct Case {
        const char* id;
        std::uintptr_t actor;
        const char* line;
    };
    const Case cases[] = {
        {nullptr, 0, "lay:vfx bind target id == NULL\n"},
        {"ghost", 0, "lay:vfx bind target not found [ghost]\n"},
        {"bare", 0, "lay:vfx bind target no have property [bare]\n"},
        {"hidden", 0, "lay:vfx bind target no have drawable [hidden]\n"},
        {"empty", 0, "lay:vfx bind target drawable == NULL [empty]\n"},
        {"drawn", 0xAC7, nullptr},
    };
    for (const Case& c : cases) {
        // A fresh capture for each case, so the one-line check sees only what this lookup logged.
        memtest::LogCapture log;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(leaf->GetActor(c.id, 0)), c.actor) << (c.id ? c.id : "null");
        if (c.line) {
            ASSERT_EQ(log.Lines().size(), 1u) << log.Text();
            EXPECT_EQ(log.Lines()[0].first, 1);
            EXPECT_EQ(log.Lines()[0].second, c.line);
        } else {
            EXPECT_TRUE(log.Lines().empty()) << log.Text();
        }
    }
    // Six cases but five names: the null id is turned away before the layout is asked, and every
    // other id is looked up exactly once.
    EXPECT_EQ(layout.asked, (std::vector<std::string>{"ghost", "bare", "hidden", "empty", "drawn"}));

    // A name too long for one line is cut at 1022 characters and still ends the line.
    memtest::LogCapture log;
    const std::string longName(2000, 'x');
    EXPECT_EQ(leaf->GetActor(longName.c_str(), 0), nullptr);
    ASSERT_EQ(log.Lines().size(), 1u);
    // The text before the name takes 31 characters, so 1022 - 31 = 991 of the 2000 x's remain. The
    // closing bracket is lost, and the newline makes 1023.
    EXPECT_EQ(log.Lines()[0].second.size(), 1023u);
    EXPECT_EQ(log.Lines()[0].second.back(), '\n');

    // The properties are declared after the instances and so are destroyed before them. Detaching
    // them here keeps the instances from holding pointers to dead properties. The bare instance
    // never had one.
    for (L::LayoutInstanceObject* i : {&hidden, &empty, &drawn}) i->SetInstanceProperty(nullptr);
}

}  // namespace
