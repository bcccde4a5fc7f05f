/*
 * Checks how a CutEffectListener finds the effect actor behind a schedule actor, passes effect
 * calls on and combines two transforms. The fakes only record what reaches them: effect calls
 * become strings in a journal, container calls become pointer lists, and engine log lines land in
 * a vector through a global pointer. The fixture puts its own log callback in place around each
 * test and binds one schedule actor to the fake engine actor while another stays unbound. The
 * tests compare whole records, so an extra call or a changed order fails as well as a lost one.
 */
#include <Kiva/Engine/Common/ISceneObject/IVfxActor.h>
#include <Kiva/Engine/Common/ISceneObject/IVfxContainer.h>
#include <Kiva/Engine/Cut/Listeners/CutEffectListener.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Cut/Scheduler/ProxyActor.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Common/ISceneObject/IEffect.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "../common/NullActor.h"

namespace {

namespace Eng = ::Varn::Kiva::Engine;
namespace S = Eng::Cut::Scheduler;
namespace L = Eng::Cut::Listeners;
namespace SO = Eng::Common::ISceneObject;
namespace Math = Eng::Math;

// Points at the running test's lines_, and is null between tests. The log callback is a plain
// function without a context argument, so it needs a global to reach the fixture.
std::vector<std::pair<std::string, int>>* gLines = nullptr;
int Record(const char* text, int level) {
    if (gLines) gLines->emplace_back(text, level);
    return 0;
}

// Each override adds one string, so the journal shows both which calls arrived and in what order.
// Arguments are kept just for Release, SetVisible and SetSpeedScale; a matrix or listener call
// leaves its name alone.
struct JournalEffect : Eng::Common::ISceneObject::IEffect {
    void Release(bool immediate) override { journal.push_back(std::string("release ") + (immediate ? "1" : "0")); }
    void Play() override { journal.push_back("play"); }
    void SetVisible(bool on) override { journal.push_back(on ? "show" : "hide"); }
    // std::to_string prints a float with six decimals, so 0.5f is recorded as "speed 0.500000" and
    // expectations must spell it that way.
    void SetSpeedScale(float scale) override { journal.push_back("speed " + std::to_string(scale)); }
    void Stop() override { journal.push_back("stop"); }
    void SetMatrix(const Math::Matrix44&) override { journal.push_back("matrix"); }
    void AddListener(IEffectListener*) override { journal.push_back("add listener"); }
    void RemoveListener(IEffectListener*) override { journal.push_back("remove listener"); }
    std::vector<std::string> journal;
};

// Keeps the pointers without owning the effects. Adding and removing go to separate lists, so a
// removal doesn't shorten added, and the count stays 0 whatever was added.
struct JournalContainer : SO::IVfxContainer {
    void AddEffect(SO::IEffect* e) override { added.push_back(e); }
    void RemoveEffectAt(std::int32_t) override {}
    void RemoveEffect(SO::IEffect* e) override { removed.push_back(e); }
    void RemoveAllEffects() override {}
    std::int32_t GetEffectCount() override { return 0; }
    SO::IEffect* GetEffect(std::int32_t) override { return nullptr; }
    void SetMatrix(const Matrix44&) override {}
    std::vector<SO::IEffect*> added, removed;
};

// The tests use only the address of this object, to tell which effect actor the listener picked.
// The getters hand back their out argument unchanged.
struct VfxActor : SO::IVfxActor {
    std::int32_t GetJointIndex(const char*) override { return 0; }
    Matrix44& GetJointLocalMatrix(Matrix44& out, std::int32_t) override { return out; }
    Matrix44& GetJointWorldMatrix(Matrix44& out, std::int32_t) override { return out; }
    void SetJointMatrix(std::int32_t, const Matrix44&) override {}
    void SetJointLocalMatrix(std::int32_t, const Matrix44&) override {}
    const Matrix44& GetWorldMatrix() override { return world; }
    const char* GetName() const override { return "stub"; }
    Vector& GetPosition(Vector& out) override { return out; }
    Vector& GetLocalPosition(Vector& out) override { return out; }
    Vector& GetScale(Vector& out) override { return out; }
    bool AddVfxActorListener(SO::IVfxActorListener*) override { return true; }
    bool RemoveVfxActorListener(SO::IVfxActorListener*) override { return true; }
    void NotifyVfxActorListeners() override {}
    Matrix44 world;
};

// An engine actor with an effect actor and an effect container.
struct EffectActor : kivatest::NullActor {
    SO::IVfxActor* GetVfxActor() override { return &vfx; }
    SO::IVfxContainer* GetVfxContainer() override { return &container; }
    VfxActor vfx;
    JournalContainer container;
};

class EffectListenerTest : public ::testing::Test {
protected:
    // The previous callback has to be saved before it is overwritten, since TearDown puts that
    // value back.
    void SetUp() override {
        saved_ = Eng::engineLogCallback;
        Eng::engineLogCallback = &Record;
        gLines = &lines_;
        bound_.SetIActor(&engine_);
    }
    // lines_ dies with the fixture, so the global must not keep pointing at it; Record drops its
    // text once gLines is null.
    void TearDown() override {
        Eng::engineLogCallback = saved_;
        gLines = nullptr;
    }

    L::CutEffectListener listener_;
    // Declared before the schedule actors that get bound to it. Members are destroyed in reverse
    // order, so engine_ outlives bound_ and proxy_.
    EffectActor engine_;
    S::VirtualActor bound_;
    S::VirtualActor unbound_;
    S::ProxyActor proxy_{nullptr, nullptr, S::TypeEntry{}};
    std::vector<std::pair<std::string, int>> lines_;
    Eng::EngineLogFunction saved_ = nullptr;
};

// The expected line is compared byte for byte, including the closing newline, and the level must
// be 3.
const std::pair<std::string, int> kNoActor{"CutEffectListener::GetVfxActor : アクターが存在しません\n", 3};

TEST_F(EffectListenerTest, GetVfxActorAnswersTheBoundActorOrTheUnboundProxysOwnOne) {
    VfxActor own;
    struct Case {
        S::IScheduleActor* actor;
        SO::IVfxActor* ownOfProxy;
        SO::IVfxActor* expected;
        bool logged;
    };
    // An unbound proxy without an effect actor gives null silently, while an unbound VirtualActor
    // or a null actor gives null and logs. The logged flag keeps these null answers apart.
    const Case cases[] = {
        {&bound_, nullptr, &engine_.vfx, false}, {&proxy_, &own, &own, false},
        {&proxy_, nullptr, nullptr, false},  // a proxy answers its own one even when it has none
        {&unbound_, nullptr, nullptr, true},     {nullptr, nullptr, nullptr, true},
    };
    for (const Case& c : cases) {
        lines_.clear();
        // Set again for every row, so the actor given to the proxy in the second row can't leak
        // into the third, which expects null.
        proxy_.SetOwnVfxActor(c.ownOfProxy);
        EXPECT_EQ(listener_.GetVfxActor(nullptr, c.actor, 0), c.expected);
        using Lines = std::vector<std::pair<std::string, int>>;
        // With logged set, exactly one line is expected; otherwise the log must be empty.
        const Lines expected = c.logged ? Lines{kNoActor} : Lines{};
        EXPECT_EQ(lines_, expected);
    }
    // Once bound, the proxy's engine actor wins over its own one.
    proxy_.SetOwnVfxActor(&own);
    // Passes if the bind call reports success or if the proxy holds an engine actor afterwards, so
    // the check doesn't depend on the return value alone.
    ASSERT_TRUE(proxy_.BindEngineActor(&engine_) || proxy_.GetBoundActor() != nullptr);
    EXPECT_EQ(listener_.GetVfxActor(nullptr, &proxy_, 0), &engine_.vfx);
    proxy_.UnbindEngineActor(&engine_);
}

TEST_F(EffectListenerTest, EffectsAreDrivenAndReleasedThroughTheBoundActorsContainer) {
    JournalEffect effect;
    // Attaching shows up in the container's added list and not in the effect's journal, which is
    // why the journal expected below begins with "add listener".
    listener_.AttachEffectToActor(nullptr, &bound_, &effect);
    listener_.AddEffectListener(nullptr, &bound_, &effect, nullptr);
    listener_.SetEffectMatrix(nullptr, &bound_, &effect, Math::Matrix44{});
    listener_.StartEffect(nullptr, &bound_, &effect);
    listener_.StopEffect(nullptr, &bound_, &effect);
    listener_.ShowEffect(nullptr, &bound_, &effect);
    listener_.SetEffectSpeed(nullptr, &bound_, &effect, 0.5f);
    listener_.RemoveEffectListener(nullptr, &bound_, &effect, nullptr);
    // A last argument of 1 leaves both the container and the effect untouched. The journal
    // therefore ends with a single "release 0", from the second call, although ReleaseEffect ran
    // twice.
    listener_.ReleaseEffect(nullptr, &bound_, &effect, 1);  // kept: it ends on its own
    EXPECT_TRUE(engine_.container.removed.empty());
    listener_.ReleaseEffect(nullptr, &bound_, &effect, 0);
    EXPECT_EQ(engine_.container.added, std::vector<SO::IEffect*>{&effect});
    EXPECT_EQ(engine_.container.removed, std::vector<SO::IEffect*>{&effect});
    EXPECT_EQ(effect.journal, (std::vector<std::string>{"add listener", "matrix", "play", "stop", "show",
                                                        "speed 0.500000", "remove listener", "release 0"}));
    // Without an engine actor the effect is still handed back; null effects are ignored.
    JournalEffect loose;
    // With no engine actor there is no container to add to, and the effect hears nothing of it;
    // only the release reaches the journal.
    listener_.AttachEffectToActor(nullptr, &unbound_, &loose);
    listener_.ReleaseEffect(nullptr, &unbound_, &loose, 0);
    EXPECT_EQ(loose.journal, std::vector<std::string>{"release 0"});
    // The casts give both list elements one type, which the range-for needs to deduce its
    // initializer list. The loop then tries null effects with a bound actor and with no actor at
    // all.
    for (S::IScheduleActor* a :
         {static_cast<S::IScheduleActor*>(&bound_), static_cast<S::IScheduleActor*>(nullptr)}) {
        listener_.StartEffect(nullptr, a, nullptr);
        listener_.ShowEffect(nullptr, a, nullptr);
        listener_.SetEffectSpeed(nullptr, a, nullptr, 2.0f);
        listener_.ReleaseEffect(nullptr, a, nullptr, 0);
    }
    // Still the one removal from above: neither the loose effect nor the null effects got as far
    // as this container.
    EXPECT_EQ(engine_.container.removed.size(), 1u);
    // No schedule or no leaf: nothing is made.
    EXPECT_EQ(listener_.CreateEffect(nullptr, &bound_, nullptr, nullptr), nullptr);
}

TEST_F(EffectListenerTest, RelativeTransformPlacesTheLocalOneInTheOriginFrame) {
    const float h = std::sqrt(0.5f);
    // Components are in x, y, z, w order. sqrt(0.5) is both the sine and the cosine of 45 degrees,
    // half the angle, so this is a 90 degree turn about Y.
    const Math::Quaternion quarterY(0.0f, h, 0.0f, h);
    struct Case {
        Math::Quaternion originRotation;
        Math::Vector originPosition;
        Math::Quaternion rotation;
        Math::Vector position;
        Math::Quaternion expectedRotation;
        Math::Vector expectedPosition;
    };
    // In the first row the origin has no rotation, so positions simply add: 10 + 1 = 11, 20 + 2 =
    // 22, 30 + 3 = 33. In the second the local transform is neutral and the origin comes back. In
    // the third the point (0, 5, 0) lies on the turning axis and stays put.
    const Case cases[] = {
        {{0, 0, 0, 1}, {10, 20, 30, 1}, quarterY, {1, 2, 3, 1}, quarterY, {11, 22, 33, 1}},
        {quarterY, {10, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, quarterY, {10, 0, 0, 1}},
        // A quarter turn about Y, twice, is a half turn.
        {quarterY, {0, 0, 0, 1}, quarterY, {0, 5, 0, 1}, {0, 1, 0, 0}, {0, 5, 0, 1}},
    };
    for (const Case& c : cases) {
        // r and p carry the local transform in and the result out, so each row works on copies.
        Math::Quaternion r = c.rotation;
        Math::Vector p = c.position;
        // The (2, 2, 2, 1) argument must not stretch the result: the first row still expects 11
        // and not 12.
        listener_.ComputeRelativeTransform(nullptr, nullptr, c.originRotation, c.originPosition, {2, 2, 2, 1},
                                           r, p);
        // q and -q are the same rotation, so the result is flipped to the expected sign first. The
        // dot product needs only y and w because each expected rotation has x = z = 0; a result of
        // (0, -1, 0, 0) against (0, 1, 0, 0) gives -1 and is then compared as equal.
        const float sign = (r.w * c.expectedRotation.w + r.y * c.expectedRotation.y) < 0 ? -1.0f : 1.0f;
        EXPECT_NEAR(sign * r.x, c.expectedRotation.x, 1e-5f);
        EXPECT_NEAR(sign * r.y, c.expectedRotation.y, 1e-5f);
        EXPECT_NEAR(sign * r.z, c.expectedRotation.z, 1e-5f);
        EXPECT_NEAR(sign * r.w, c.expectedRotation.w, 1e-5f);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(p[i], c.expectedPosition[i], 1e-4f) << i;
    }
}

}  // namespace
