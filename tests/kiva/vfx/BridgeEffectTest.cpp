// The bridge effects over writer-built "veff" blocks: what a leaf creates through the bridge
// factory, the engine interface's forwarding, its listeners (started, ended, released) and
// the rounds that listeners cut short, groups, and the casts.
#include "EffectScope.h"
#include "LogCapture.h"

#include <Kiva/Engine/Common/ISceneObject/IEffect.h>
#include <Kiva/Engine/KivaVfx/Kax/Factory/EffectFactory.h>
#include <Kiva/Engine/KivaVfx/Kax/KivaActor.h>
#include <Kiva/Engine/KivaVfx/Kax/KivaEffect.h>
#include <Kiva/Engine/Vfx/Kax/Data/Leaf.h>
#include <Kiva/Engine/Vfx/Kax/Data/Leafins.h>
#include <Kiva/Engine/Vfx/Kax/Leaf.h>

#include <writers/LeafTableWriter.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace vfxtest::scope;
namespace KV = Varn::Kiva::Engine::KivaVfx::Kax;
namespace SO = Varn::Kiva::Engine::Common::ISceneObject;
namespace Res = Varn::Kiva::Engine::KivaVfx::Resource;
using Vector = Varn::Kiva::Engine::Math::Vector;

// What an engine listener heard, in order, across every listener of a test.
struct Journal {
    // One string per callback, made of the listener's name, the event and, where there is one, its
    // code, for example "a started 0". Listeners share a journal, so the order between them can be
    // compared as well.
    std::vector<std::string> lines;
};

// The listener writes through a borrowed pointer, so the journal must outlive it and each effect
// that may still call it.
struct SceneListener : SO::IEffectListener {
    SceneListener(Journal* j, std::string n) : journal(j), name(std::move(n)) {}
    void OnEffectEvent(SO::IEffect*, std::int32_t event) override {
        journal->lines.push_back(name + " started " + std::to_string(event));
    }
    void OnEffectFinished(SO::IEffect* effect) override {
        // The line is written before onEnded runs. If onEnded deletes the effect, the resulting
        // "released" lines therefore come after "a ended".
        journal->lines.push_back(name + " ended");
        // An empty std::function throws when called, hence the test. The callback may destroy the
        // effect, so nothing may touch the effect after this call.
        if (onEnded) onEnded(effect);
    }
    void OnEffectDestroyed(SO::IEffect*, std::int32_t code) override {
        journal->lines.push_back(name + " released " + std::to_string(code));
    }
    Journal* journal;
    std::string name;
    std::function<void(SO::IEffect*)> onEnded;
};

// The leaf tables of an instance, in a block of their own.
struct InstanceImage {
    // The writer stays a member because View hands out a pointer into its image; that pointer is
    // good only while this object lives and the writer is not written to again.
    fixtures::RelocationTableWriter w;
    std::uint32_t tables = 0, data = 0;
    explicit InstanceImage(const fixtures::LeafTables& t) {
        // Both offsets come from the same write and belong to this image only, so they must be
        // passed on together with this object's View.
        std::tie(tables, data) = fixtures::WriteLeafTables(w, t);
        w.Finish(0);
    }
    Res::ChunkView View() { return Res::ChunkView(w.Image().data(), w.Size()); }
};

// Passed as the resolver, this object makes its category visible on the effect: 44 here, against
// the 11 that the unconformable effect below shows when it gets no resolver.
struct Resolver : Kax::Leaf {
    std::uint32_t GetMemoryCategory() const override { return 44; }
    std::uint32_t GetKind() const override { return 5; }
};

class BridgeEffectTest : public ::testing::Test {
protected:
    // The factory must be set before anything is created, since the leaf creates its effects
    // through the context. The leaf belongs to the loaded resource, so the raw pointer is good
    // only while that resource lives. A failed assertion here keeps the test body from running.
    void SetUp() override {
        scope = std::make_unique<Scope>();
        scope->context->SetEffectFactory(KV::Factory::EffectFactory::Get());
        loaded = std::make_unique<Loaded>(VeffWriter(Plain()).Build(1), scope->context);
        leaf = loaded->resource->GetLeaf();
        ASSERT_NE(leaf, nullptr);
    }
    // The order runs from dependent to owner: effects use the leaf, the leaf belongs to the loaded
    // resource, and that resource was built with the scope's context. Resetting the scope or the
    // resource first would leave the later steps with dangling pointers.
    void TearDown() override {
        scope->context->DestroyAllEffects();
        loaded.reset();
        scope.reset();
    }
    // One whole frame in the order the context expects: root update, calculation, draw
    // construction, then Settle. Tests that call Release(false) run a frame before they expect the
    // released news or an empty list.
    void Frame(std::int32_t step = 5000) {
        scope->context->UpdateRoot(step);
        scope->context->UpdateCalc(step);
        scope->context->UpdateDrawConstruct();
        scope->context->Settle();
    }
    // A failed creation passes through as null, because ToSceneEffect answers null for null.
    // Callers therefore assert the result before using it.
    SO::IEffect* Make(std::uint32_t word = 0, Kax::Leaf* resolver = nullptr) {
        return KV::ToSceneEffect(leaf->CreateEffect(word, resolver));
    }
    std::unique_ptr<Scope> scope;
    std::unique_ptr<Loaded> loaded;
    D::Leaf* leaf = nullptr;
};

TEST_F(BridgeEffectTest, ALeafMakesABridgeEffectThatPlaysToItsEndAndTellsItsListeners) {
    Resolver resolver;
    Kax::BaseUpdatableEffect* engine = leaf->CreateEffect(7, &resolver);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->memoryCategory, 44u) << "the resolver's category";
    SO::IEffect* effect = KV::ToSceneEffect(engine);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(KV::FromSceneEffect(effect), engine);
    EXPECT_EQ(effect->GetEffectKind(), 1);

    Journal journal;
    SceneListener a(&journal, "a"), b(&journal, "b");
    // This listener sits on the engine effect and the other two on the scene effect, so the test
    // can compare the two notification paths for the same events.
    Listener base;
    engine->AddListener(&base);
    effect->AddListener(&a);
    effect->AddListener(&b);
    effect->AddListener(&a);
    effect->RemoveListener(nullptr);
    // Three additions name only two different listeners and the removal names none, so the count
    // is 2. A second entry for a would also show up below as doubled journal lines.
    EXPECT_EQ(static_cast<KV::SceneEffect*>(effect)->GetSceneListenerCount(), 2u) << "kept once, absent ones ignored";

    effect->Play();
    Frame();
    EXPECT_TRUE(effect->IsPlaying());
    EXPECT_EQ(base.started, 1);
    root.lifeRunning = false;
    Frame();
    Frame();
    EXPECT_TRUE(effect->IsEnded());
    EXPECT_EQ(base.ended, 1) << "the effects listeners follow the engine listeners";
    effect->Release(false);
    Frame();
    EXPECT_EQ(base.released, 1);
    // Each event is a full round in the order the listeners were added, a before b, and a round
    // finishes before the next event starts.
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"a started 0", "b started 0", "a ended", "b ended",
                                                       "a released 0", "b released 0"}));
}

// Listener a acts from inside its own ended callback while b and c are still waiting their turn.
// Each case states who may still be called afterwards and whether the engine-side listener hears
// the end.
TEST_F(BridgeEffectTest, ListenersThatCutTheEndedRoundShort) {
    enum Act { kRemoveNext, kRelease, kDelete };
    struct Case {
        Act act;
        std::vector<std::string> heard;
        // How many ended calls the engine-side listener gets. It is notified after the scene
        // listeners, so 0 means the round stopped before reaching it.
        int baseEnded;
    };
    const Case cases[] = {
        // The removed one is not called; the round and the base go on.
        {kRemoveNext, {"a ended", "c ended"}, 1},
        // Released (or deleted) during the round: nobody after it, no base notification; the
        // released news comes with the deletion.
        {kRelease, {"a ended", "a released 0", "b released 0", "c released 0"}, 0},
        {kDelete, {"a ended", "a released 0", "b released 0", "c released 0"}, 0},
    };
    for (const Case& c : cases) {
        SO::IEffect* effect = Make();
        ASSERT_NE(effect, nullptr);
        Journal journal;
        SceneListener a(&journal, "a"), b(&journal, "b"), cc(&journal, "c");
        Listener base;
        KV::FromSceneEffect(effect)->AddListener(&base);
        // The order matters: a must come first so that its action meets a round in which b and c
        // have not been called yet.
        for (SceneListener* l : {&a, &b, &cc}) effect->AddListener(l);
        switch (c.act) {
        // Taking b out moves c up in the list while it is being walked. The walk must skip b
        // without also skipping c, which is why "c ended" is expected.
        case kRemoveNext: a.onEnded = [&b](SO::IEffect* e) { e->RemoveListener(&b); }; break;
        case kRelease: a.onEnded = [](SO::IEffect* e) { e->Release(false); }; break;
        // The effect is destroyed while its own notification is still on the stack, so the round
        // must notice this and read nothing more from the effect.
        case kDelete: a.onEnded = [](SO::IEffect* e) { delete e; }; break;
        }
        // The flag is shared by the cases and the previous one left it false. Without this line
        // the next effect would find its life already over when it starts to play.
        root.lifeRunning = true;
        effect->Play();
        Frame();
        root.lifeRunning = false;
        Frame();
        Frame();
        // Every case begins with the same started lines, which the table leaves out, so they are
        // removed before comparing.
        journal.lines.erase(std::remove_if(journal.lines.begin(), journal.lines.end(),
                                           [](const std::string& s) { return s.find("started") != std::string::npos; }),
                            journal.lines.end());
        EXPECT_EQ(journal.lines, c.heard) << c.act;
        EXPECT_EQ(base.ended, c.baseEnded) << c.act;
        // Only in the first case is the effect still alive here. In the other two it has been
        // deleted, as the released lines show, and a call on it would use freed memory.
        if (c.act == kRemoveNext) effect->Release(false);
        // This frame carries out the release while the listeners still exist. They are locals of
        // the loop body, and the released news calls them.
        Frame();
        for (SceneListener* l : {&a, &b, &cc}) l->onEnded = nullptr;
    }
}

// Values are written through the scene interface and read back from the engine effect, and often
// from the scene side too. A forwarder wired to the wrong operation, or a value kept only in the
// wrapper, would fail one of the two reads.
TEST_F(BridgeEffectTest, EngineSlotsReachTheEffectsOperations) {
    SO::IEffect* effect = Make(3);
    ASSERT_NE(effect, nullptr);
    Kax::BaseUpdatableEffect* engine = KV::FromSceneEffect(effect);

    // Slot 26 writes and 27 reads the screen position.
    effect->Set2DPosition(Vector(12, 34, 0, 1));
    EXPECT_EQ(engine->Get2DPosition().x, 12.0f);
    EXPECT_EQ(effect->Get2DPosition().y, 34.0f);
    effect->SetUserData(0x55);
    EXPECT_EQ(engine->GetUserData(), 0x55u);
    EXPECT_EQ(effect->GetUserData(), 0x55u);
    effect->SetTag(0x1234);
    EXPECT_EQ(engine->GetTag(), 0x1234u);
    EXPECT_EQ(effect->GetTag(), 0x1234u);
    effect->SetSpeedScale(0.5f);
    EXPECT_EQ(engine->GetSpeedScale(), 0.5f);
    effect->SetCullingMode(2);
    EXPECT_EQ(engine->GetCullingMode(), 2);
    effect->SetVisible(false);
    EXPECT_FALSE(engine->IsVisible());
    EXPECT_FALSE(effect->IsVisible());
    effect->AddUpdateFlags(1);
    EXPECT_TRUE(engine->TestUpdateFlags(1));
    EXPECT_TRUE(effect->TestUpdateFlags(1));
    effect->AddStartDelay(5000);
    EXPECT_TRUE(engine->HasStartDelay());
    EXPECT_TRUE(effect->HasStartDelay());
    std::uint32_t frames = 99;
    // The scene side delivers the frame count through a reference, the engine side as its return
    // value. The variable starts at 99 so that a call which writes nothing does not look like a
    // small valid count.
    effect->GetFrameTime(frames);
    EXPECT_EQ(frames, engine->GetFrameTime());
    effect->Play();
    EXPECT_TRUE(engine->IsPlaying());
    effect->Suspend();
    // Suspending is visible as a state bit on the engine effect, and resuming must clear that same
    // bit.
    EXPECT_TRUE(engine->HasState(Kax::kStateSuspended));
    effect->Resume();
    EXPECT_FALSE(engine->HasState(Kax::kStateSuspended));
    effect->Stop();
    EXPECT_FALSE(effect->IsPlaying());

    // The draw switch: bit 0 of the requested draw-state byte.
    effect->SetDrawEnabled(false);
    EXPECT_FALSE(effect->IsDrawEnabled());
    // The bit has the opposite sense of the call: SetDrawEnabled(false) sets it to 1. Code that
    // reads drawState directly must treat 1 as not drawing.
    EXPECT_EQ(engine->drawState[1] & 1, 1);
    effect->SetDrawEnabled(true);
    EXPECT_TRUE(effect->IsDrawEnabled());

    // The actor goes last to the effect's own binding; a bridge actor's effects view is bound.
    KV::KivaActor actor("hero");
    EXPECT_TRUE(effect->SetActorByIndex(&actor, 0));
    // The actor is reached through two different interfaces, whose base parts may lie at different
    // addresses. Each expectation casts to the type its side returns, so that the same base part
    // is compared.
    EXPECT_EQ(engine->GetActor(0), static_cast<Varn::Kiva::Engine::Vfx::IVfxObject::IActor*>(&actor));
    EXPECT_EQ(effect->GetActor(0), static_cast<SO::IVfxActor*>(&actor));
    // The actor is a local and dies before TearDown destroys the effect. This registration is how
    // the effect learns that its bound pointer is about to go.
    EXPECT_EQ(actor.GetListenerCount(), 1u) << "the effect listens for the actor's going";
}

TEST_F(BridgeEffectTest, AnUnconformableEffectAlwaysAnswersItDraws) {
    // The factory is bypassed here: the static creator is called directly, without actors and
    // without a resolver.
    SO::IEffect* effect = KV::KivaUnconformableEffect::CreateEffect_Static_(nullptr, 0, leaf, nullptr);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetEffectKind(), 0);
    EXPECT_EQ(KV::FromSceneEffect(effect)->memoryCategory, 11u);
    effect->SetDrawEnabled(false);
    // The switch was just turned off, yet the answer stays true. Callers cannot use IsDrawEnabled
    // to read back their own request on this kind of effect.
    EXPECT_TRUE(effect->IsDrawEnabled());
    effect->Release(false);
}

TEST_F(BridgeEffectTest, AFailedConstructionLogsAndAnswersNull) {
    Loaded child(VeffWriter(WithChild()).Build(1), scope->context);
    // Only the child is told to fail, which shows that one failing child makes the whole creation
    // answer null instead of giving a parent without it.
    root.childConstructs = false;
    vfxtest::LogCapture log;
    EXPECT_EQ(KV::KivaEffect::CreateEffect_Static_(nullptr, 0, child.resource->GetLeaf(), nullptr), nullptr);
    EXPECT_TRUE(log.Contains("[KivaEffect][CreateEffect_Static_] construct error."));
    // The effect that failed halfway must not stay in the context's list, where later frames would
    // still update it.
    EXPECT_TRUE(scope->context->GetList(Kax::kListAll).IsEmpty());
}

TEST_F(BridgeEffectTest, GroupsFromMembers) {
    // Each instance gets its own image with its own offsets, although both describe the same leaf
    // tables. The images are declared before the instances, so they are destroyed after them.
    InstanceImage ia(Plain().leaf), ib(Plain().leaf);
    D::Leafins first(14, leaf, ia.View(), ia.tables, ia.data), second(14, leaf, ib.View(), ib.tables, ib.data);
    D::Leafins* members[] = {&first, &second};
    Resolver resolver;
    {
        SO::IEffect* group = KV::KivaGroupEffect::CreateEffect_Static_(members, 2, &resolver);
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->GetEffectKind(), 2);
        // The cast is unchecked and relies on the kind 2 just seen; other kinds are not
        // GroupEffect objects.
        auto* engine = static_cast<Kax::GroupEffect*>(KV::FromSceneEffect(group));
        ASSERT_EQ(engine->GetChildCount(), 2);
        EXPECT_EQ(engine->memoryCategory, 44u);
        EXPECT_NE(KV::ToSceneEffect(engine->GetChild(0)), nullptr) << "the children are bridge effects";
        group->SetDrawEnabled(false);
        EXPECT_FALSE(group->IsDrawEnabled()) << "the first child's answer";
        // Switching a group reaches each child, while reading it asks only the first. The second
        // child's bit is therefore checked directly, as the group's own answer would not reveal a
        // child left drawing.
        EXPECT_EQ(engine->GetChild(1)->drawState[1] & 1, 1);
        Journal journal;
        SceneListener a(&journal, "a");
        group->AddListener(&a);
        group->Play();
        Frame();
        // Both children read this one flag, so they end together and the group can report its end.
        root.lifeRunning = false;
        Frame();
        Frame();
        EXPECT_TRUE(group->IsEnded());
        group->Release(false);
        // The frame must run inside this block, because the listener and the journal go out of
        // scope at its end and the release still calls them.
        Frame();
        EXPECT_EQ(journal.lines, (std::vector<std::string>{"a started 0", "a ended", "a released 0"}));
    }
    // Every member invalid: a group without children that has ended already.
    first.Invalidate();
    second.Invalidate();
    vfxtest::LogCapture log;
    // An array of invalid members and an empty array differ: two invalid members give an empty
    // group that has to be released, while a count of 0 gives null and nothing to release.
    SO::IEffect* empty = KV::KivaGroupEffect::CreateEffect_Static_(members, 2, nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(log.Contains("] CreateEffect_Static_ invalid"));
    EXPECT_EQ(static_cast<Kax::GroupEffect*>(KV::FromSceneEffect(empty))->GetChildCount(), 0);
    EXPECT_TRUE(empty->IsEnded());
    // With no first child to ask, the group falls back to answering that it draws.
    EXPECT_TRUE(empty->IsDrawEnabled());
    EXPECT_EQ(KV::KivaGroupEffect::CreateEffect_Static_(members, 0, nullptr), nullptr);
    empty->Release(false);
    Frame();
    EXPECT_EQ(scope->context->GetGroupCount(), 0);
}

// An engine effect that records which of its operations the engine interface reached.
class RecordingEngineEffect final : public Kax::BaseUpdatableEffect {
public:
    using BaseUpdatableEffect::BaseUpdatableEffect;
    using Vector = Varn::Kiva::Engine::Math::Vector;
    using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
    // Mutable because the const getters record their calls too.
    mutable std::vector<std::string> calls;
    void Note(const std::string& s) const { calls.push_back(s); }
    // The comma expression records the call and then yields the value after it. The getters below
    // use the same form with fixed answers.
    std::int32_t GetEffectKind() const override { return Note("kind"), 1; }
    void Release(bool immediate) override { Note(std::string("release ") + (immediate ? "1" : "0")); }
    void Play() override { Note("play"); }
    void Stop() override { Note("stop"); }
    void Restart() override { Note("restart"); }
    bool IsPlaying() const override { return Note("playing"), true; }
    void Suspend() override { Note("suspend"); }
    void Resume() override { Note("resume"); }
    bool IsPlayingNow() const override { return Note("playing now"), true; }
    bool HasStartDelay() const override { return Note("delay"), true; }
    bool IsEnded() const override { return Note("ended"), true; }
    void SetVisible(bool v) override { Note(std::string("visible ") + (v ? "1" : "0")); }
    bool IsVisible() const override { return Note("visible"), true; }
    void AddUpdateFlags(std::uint32_t b) override { Note("flags " + std::to_string(b)); }
    bool TestUpdateFlags(std::uint32_t b) const override { return Note("test " + std::to_string(b)), true; }
    // A fixed answer other than the caller's starting 0, so that the value itself can be followed
    // to the caller's variable and not just the call.
    std::uint32_t GetFrameTime() const override { return Note("frame time"), 77; }
    // Only the first component is recorded, cut to an integer: a colour of (2, 0, 0, 1) becomes
    // "colour 2".
    void SetColor(const Vector& c) override { Note("colour " + std::to_string(int(c.x))); }
    Vector GetColor() const override { return Note("get colour"), Vector(); }
    Vector GetResultColor() const override { return Note("result colour"), Vector(); }
    void SetMatrix(const Matrix44&) override { Note("matrix"); }
    void SetPosition(const Matrix44&) override { Note("position"); }
    void MoveMatrix(const Matrix44&) override { Note("move"); }
    Matrix44 GetMatrix() const override { return Note("get matrix"), Matrix44(); }
    Matrix44 GetLocalMatrix() const override { return Note("local matrix"), Matrix44(); }
    Matrix44 GetResultMatrix() const override { return Note("result matrix"), Matrix44(); }
    void Set2DPosition(const Vector& p) override { Note("set 2d " + std::to_string(int(p.x))); }
    const Vector& Get2DPosition() const override { return Note("get 2d"), position_; }
    bool SetActor(const char* name, std::uint32_t length, IActor* actor) override {
        // The name is cut by the given length and not by a terminator, so a wrong length would
        // show in the record.
        return Note(std::string("actor ") + std::string(name, length) + (actor ? " bound" : " null")), true;
    }
    bool SetActor(std::uint32_t code, IActor* actor) override {
        return Note("actor code " + std::to_string(code) + (actor ? " bound" : " null")), true;
    }
    bool SetActorByIndex(std::uint32_t index, IActor* actor) override {
        return Note("actor index " + std::to_string(index) + (actor ? " bound" : " null")), true;
    }
    IActor* GetActor(std::uint32_t index) const override { return Note("get actor " + std::to_string(index)), nullptr; }
    void AddFrameTime(std::int32_t t) override { Note("add frame " + std::to_string(t)); }
    void ResetFrameTime() override { Note("reset frame"); }
    void AddStartDelay(std::int32_t t) override { Note("add delay " + std::to_string(t)); }
    void SetTimeControlMode(std::uint32_t m) override { Note("tc mode " + std::to_string(m)); }
    void SetTimeControlStart(std::int32_t t) override { Note("tc start " + std::to_string(t)); }
    void SetTimeControlEnd(std::int32_t t) override { Note("tc end " + std::to_string(t)); }
    void SetTimeControlFromNow(std::int32_t t) override { Note("tc now " + std::to_string(t)); }
    std::uint8_t GetTimeControlMode() const override { return Note("get tc mode"), 0; }
    // Multiplying by ten keeps one decimal through the integer conversion: 0.5 is recorded as
    // "speed 5", where a plain conversion would give 0.
    void SetSpeedScale(float f) override { Note("speed " + std::to_string(int(f * 10))); }
    void SetCullingMode(std::uint32_t m) override { Note("culling " + std::to_string(m)); }
    void SetUserData(std::uint32_t w) override { Note("user " + std::to_string(w)); }
    std::uint32_t GetUserData() const override { return Note("get user"), 0; }
    bool SetUnitParameterByName(const char* n, std::uintptr_t a, std::uintptr_t b) override {
        return Note(std::string("unit ") + n + " " + std::to_string(a) + " " + std::to_string(b)), true;
    }
    void SetTag(std::uintptr_t w) override { Note("tag " + std::to_string(w)); }
    std::uintptr_t GetTag() const override { return Note("get tag"), 0; }

private:
    // Get2DPosition returns a reference, so the value needs storage that outlives the call.
    Vector position_;
};

// A scene effect is placed straight over the recorder, without leaf or factory, and each interface
// call is compared with the operation it reached. A new slot needs an override in the recorder and
// a row here.
TEST_F(BridgeEffectTest, EveryEngineSlotReachesItsEffectsOperation) {
    RecordingEngineEffect engine(scope->context);
    KV::SceneEffect face(&engine);
    SO::IEffect* e = &face;
    KV::KivaActor actor("hero");
    const Varn::Kiva::Engine::Math::Matrix44 m{};
    std::uint32_t frames = 0;
    const struct {
        std::function<void()> call;
        // The last text the recorder must hold after the call. Argument order differs between the
        // sides: the scene call takes the actor first, the engine call takes it last, so "actor
        // hand bound" also proves the reordering. Codes appear in decimal: 0x64636261 is
        // 1684234849.
        const char* reached;
    } slots[] = {
        {[&] { e->GetEffectKind(); }, "kind"},
        {[&] { e->Release(true); }, "release 1"},
        {[&] { e->Play(); }, "play"},
        {[&] { e->Stop(); }, "stop"},
        {[&] { e->Restart(); }, "restart"},
        {[&] { e->IsPlaying(); }, "playing"},
        {[&] { e->Suspend(); }, "suspend"},
        {[&] { e->Resume(); }, "resume"},
        {[&] { e->IsPlayingNow(); }, "playing now"},
        {[&] { e->HasStartDelay(); }, "delay"},
        {[&] { e->IsEnded(); }, "ended"},
        {[&] { e->SetVisible(true); }, "visible 1"},
        {[&] { e->IsVisible(); }, "visible"},
        {[&] { e->AddUpdateFlags(1); }, "flags 1"},
        {[&] { e->TestUpdateFlags(4); }, "test 4"},
        {[&] { e->GetFrameTime(frames); }, "frame time"},
        {[&] { e->SetColor(Vector(2, 0, 0, 1)); }, "colour 2"},
        {[&] { e->GetColor(); }, "get colour"},
        {[&] { e->GetResultColor(); }, "result colour"},
        {[&] { e->SetMatrix(m); }, "matrix"},
        {[&] { e->SetPosition(m); }, "position"},
        {[&] { e->MoveMatrix(m); }, "move"},
        {[&] { e->GetMatrix(); }, "get matrix"},
        {[&] { e->GetLocalMatrix(); }, "local matrix"},
        {[&] { e->GetResultMatrix(); }, "result matrix"},
        {[&] { e->Set2DPosition(Vector(5, 0, 0, 1)); }, "set 2d 5"},
        {[&] { e->Get2DPosition(); }, "get 2d"},
        {[&] { e->SetActor(&actor, "hand", 4); }, "actor hand bound"},
        {[&] { e->SetActor(&actor, 0x64636261u); }, "actor code 1684234849 bound"},
        {[&] { e->SetActorByIndex(nullptr, 2); }, "actor index 2 null"},
        {[&] { e->GetActor(1); }, "get actor 1"},
        {[&] { e->AddFrameTime(300); }, "add frame 300"},
        {[&] { e->ResetFrameTime(); }, "reset frame"},
        {[&] { e->AddStartDelay(600); }, "add delay 600"},
        {[&] { e->SetTimeControlMode(3); }, "tc mode 3"},
        {[&] { e->SetTimeControlStart(10); }, "tc start 10"},
        {[&] { e->SetTimeControlEnd(20); }, "tc end 20"},
        {[&] { e->SetTimeControlFromNow(30); }, "tc now 30"},
        {[&] { e->GetTimeControlMode(); }, "get tc mode"},
        {[&] { e->SetSpeedScale(0.5f); }, "speed 5"},
        {[&] { e->SetCullingMode(2); }, "culling 2"},
        {[&] { e->SetUserData(9); }, "user 9"},
        {[&] { e->GetUserData(); }, "get user"},
        {[&] { e->SetUnitParameterByName("GTA", 1, 2); }, "unit GTA 1 2"},
        {[&] { e->SetTag(8); }, "tag 8"},
        {[&] { e->GetTag(); }, "get tag"},
    };
    for (const auto& slot : slots) {
        // Clearing first means the entry read below comes from this slot and not from the previous
        // one.
        engine.calls.clear();
        slot.call();
        // Calling back() on an empty vector is undefined, so a slot that reached nothing must end
        // the test here.
        ASSERT_FALSE(engine.calls.empty()) << slot.reached;
        // Only the last record counts; a slot may call other operations before the one it is named
        // for.
        EXPECT_EQ(engine.calls.back(), slot.reached);
    }
    EXPECT_EQ(frames, 77u) << "slot 16 writes through its argument";
}

TEST(BridgeCastTest, NullStaysNull) {
    EXPECT_EQ(KV::ToSceneEffect(nullptr), nullptr);
    EXPECT_EQ(KV::FromSceneEffect(nullptr), nullptr);
}

TEST(BridgeFactoryDeathTest, KindsBeyondTheEnginesStop) {
    EXPECT_DEATH(KV::Factory::EffectFactory::Get()->Create(3, nullptr, nullptr, 0), "unhandled");
    // The group entry point refuses kind 1 although a plain effect reports that kind, so the two
    // factory functions do not accept the same kinds.
    EXPECT_DEATH(KV::Factory::EffectFactory::Get()->CreateGroup(1, nullptr, 0, nullptr, 0), "unhandled");
}

TEST_F(BridgeEffectTest, TheGamesListOfEngineEffectsHoldsTheCurrentContextsBridgeEffectsInBatches) {
    SO::IEffect* out[100] = {};
    // The listing reads the current context, so this must be set before the first call. A context
    // without effects then answers 0, unlike the -1 given when no manager exists.
    scope->effects.SetCurrentContext(scope->context);
    EXPECT_EQ(KV::ListSceneEffects(out, 100, 0), 0);
    std::vector<SO::IEffect*> made;
    for (int i = 0; i < 70; ++i) {
        made.push_back(Make());
        ASSERT_NE(made.back(), nullptr);
    }
    ASSERT_EQ(KV::ListSceneEffects(out, 100, 0), 70) << "past one batch of the context's list";
    // The list keeps the order of creation, and the checks below rely on it to name the expected
    // element.
    EXPECT_EQ(std::vector<SO::IEffect*>(out, out + 70), made);
    // The third argument is the number of effects to skip: 70 made minus 65 skipped leaves 5,
    // written from out[0] on.
    EXPECT_EQ(KV::ListSceneEffects(out, 100, 65), 5);
    EXPECT_EQ(out[0], made[65]);
    // The capacity limits the answer: starting at 1 with room for 3 gives made[1] to made[3], so
    // out[2] is made[3].
    EXPECT_EQ(KV::ListSceneEffects(out, 3, 1), 3);
    EXPECT_EQ(out[2], made[3]);
    EXPECT_EQ(KV::ListSceneEffects(out, 0, 0), 0);
    for (SO::IEffect* e : made) e->Release(false);
}

// A plain test without the fixture, whose scope sets up an effects manager. The first assertion
// states the precondition: no earlier test may have left one behind.
TEST(BridgeEffectList, WithoutAnEffectsManagerThereIsNothingToListFrom) {
    ASSERT_EQ(Varn::Kiva::Engine::Vfx::Kax::Manager::GetInstance(), nullptr);
    SO::IEffect* out[4] = {};
    EXPECT_EQ(KV::ListSceneEffects(out, 4, 0), -1);
}

}  // namespace
