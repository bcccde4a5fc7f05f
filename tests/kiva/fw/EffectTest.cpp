// The effect actor's forwarding to its actor and the effect container over an effect double:
// listening, pausing, deleting finished effects, removal, moving all of them, and the list
// under its lock while an effects thread finishes effects.
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>
#include <Kiva/Engine/Fw/SceneObject/VfxActor.h>
#include <Kiva/Engine/Fw/SceneObject/VfxContainer.h>
#include <Kiva/Engine/KivaVfx/Kax/KivaActor.h>
#include <Kiva/Engine/KivaVfx/Kax/KivaManager.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Common/ISceneObject/IEffect.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "../common/TaskTestSupport.h"

namespace {

namespace SO = ::Varn::Kiva::Engine::Fw::SceneObject;
namespace ISO = ::Varn::Kiva::Engine::Common::ISceneObject;
namespace VfxMemory = ::Varn::Kiva::Engine::Vfx::Common::Memory;
using ::Varn::Kiva::Engine::Math::Matrix44;
using ::Varn::Kiva::Engine::Math::Vector;
using IEffect = ::Varn::Kiva::Engine::Common::ISceneObject::IEffect;

Matrix44 Translation(float x, float y, float z) {
    Matrix44 m;
    m.setIdentity();
    m[3] = Vector(x, y, z, 1);
    return m;
}

bool Same(const Matrix44& a, const Matrix44& b) {
    return std::memcmp(&a, &b, sizeof(Matrix44)) == 0;
}

// What happened to every effect, kept outside the effects so it can be read after they are gone.
struct Ledger {
    static constexpr int kMax = 256;
    std::array<std::atomic<int>, kMax> destroyed{};
    std::atomic<int> callsAfterDestruction{0};
};

// An effect the test's "effects engine" owns. Its storage belongs to the test, so a call on a
// destroyed effect is counted instead of reading freed memory. Like the effects engine, it
// never calls a listener while holding its own lock.
class TestEffect final : public IEffect {
public:
    TestEffect(int id, Ledger* ledger) : id_(id), ledger_(ledger) {}
    ~TestEffect() override {
        Touch();
        for (IEffectListener* l : Listeners()) l->OnEffectDestroyed(this, 0);
        ledger_->destroyed[std::size_t(id_)].fetch_add(1);
    }
    // The storage is the test's.
    static void operator delete(void*) noexcept {}

    void AddListener(IEffectListener* listener) override {
        Touch();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
                listeners_.push_back(listener);
        }
        if (onListened) onListened();
    }
    void RemoveListener(IEffectListener* listener) override {
        Touch();
        std::lock_guard<std::mutex> lock(mutex_);
        listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
    }
    void SetMatrix(const Matrix44& matrix) override {
        Touch();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            matrix_ = matrix;
            ++matrixCalls_;
        }
        std::this_thread::yield();  // widens the walk in which another thread could finish effects
    }

    // The effects engine's end of play: its listeners are told; with none, the engine deletes it.
    void Finish() {
        Touch();
        const std::vector<IEffectListener*> listeners = Listeners();
        if (listeners.empty()) {
            delete this;
            return;
        }
        for (IEffectListener* l : listeners) l->OnEffectFinished(this);
    }

    std::vector<IEffectListener*> Listeners() {
        std::lock_guard<std::mutex> lock(mutex_);
        return listeners_;
    }
    Matrix44 GetMatrix() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        return matrix_;
    }
    int MatrixCalls() {
        std::lock_guard<std::mutex> lock(mutex_);
        return matrixCalls_;
    }

    void (*onListened)() = nullptr;  // after a listener was added

private:
    void Touch() {
        if (ledger_->destroyed[std::size_t(id_)].load() != 0) ledger_->callsAfterDestruction.fetch_add(1);
    }

    int id_;
    Ledger* ledger_;
    mutable std::mutex mutex_;
    std::vector<IEffectListener*> listeners_;
    Matrix44 matrix_{};
    int matrixCalls_ = 0;
};

// The effects engine's store: effects live in slots that outlive them.
class EffectPool {
public:
    explicit EffectPool(int count) : slots_(std::size_t(count)) {}
    ~EffectPool() {
        // Effects the test left alive go the engine's way.
        for (std::size_t i = 0; i < slots_.size(); ++i)
            if (made_[i] && ledger.destroyed[i].load() == 0) delete Get(int(i));
    }
    TestEffect* Make(int id) {
        made_[std::size_t(id)] = true;
        return new (&slots_[std::size_t(id)]) TestEffect(id, &ledger);
    }
    TestEffect* Get(int id) { return std::launder(reinterpret_cast<TestEffect*>(&slots_[std::size_t(id)])); }
    bool Destroyed(int id) const { return ledger.destroyed[std::size_t(id)].load() != 0; }

    Ledger ledger;

private:
    struct alignas(TestEffect) Slot {
        unsigned char bytes[sizeof(TestEffect)];
    };
    std::vector<Slot> slots_;
    std::array<bool, Ledger::kMax> made_{};
};

// An actor whose joint operations record what reached them.
class JointActor final : public SO::Actor {
public:
    using Actor::Actor;
    std::int32_t FindJoint(const char* name) override {
        calls.push_back(std::string("FindJoint ") + name);
        return 7;
    }
    void GetJointRelativeMatrix(Matrix44& out, std::int32_t joint) override {
        calls.push_back("GetJointRelativeMatrix " + std::to_string(joint));
        out = Translation(1, 0, 0);
    }
    void GetJointWorldMatrix(Matrix44& out, std::int32_t joint) override {
        calls.push_back("GetJointWorldMatrix " + std::to_string(joint));
        out = Translation(2, 0, 0);
    }
    void SetJointWorldMatrix(std::int32_t joint, const Matrix44& m) override {
        calls.push_back("SetJointWorldMatrix " + std::to_string(joint) + " " + std::to_string(int(m[3].x)));
    }
    void SetJointMatrix(std::int32_t joint, const Matrix44& m) override {
        calls.push_back("SetJointMatrix " + std::to_string(joint) + " " + std::to_string(int(m[3].x)));
    }
    std::vector<std::string> calls;
};

TEST(VfxActor, ForwardsTheJointOperationsToItsActor) {
    JointActor actor("hero", 1, nullptr);
    SO::VfxActor* vfx = actor.CreateVfxActor();
    ASSERT_NE(vfx, nullptr);
    EXPECT_EQ(actor.CreateVfxActor(), vfx);  // made once
    EXPECT_STREQ(vfx->GetName(), "hero");
    EXPECT_EQ(vfx->GetTarget(), &actor);
    // From the effects engine's memory, 16-byte aligned.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(vfx) % 16, 0u);

    ISO::IVfxActor* face = vfx;
    EXPECT_EQ(face->GetJointIndex(nullptr), 0);  // the root, without asking the actor
    EXPECT_TRUE(actor.calls.empty());
    EXPECT_EQ(face->GetJointIndex("sk"), 7);
    Matrix44 out = Translation(9, 9, 9);
    EXPECT_EQ(&face->GetJointLocalMatrix(out, 3), &out);
    EXPECT_EQ(out[3].x, 1.0f);
    EXPECT_EQ(&face->GetJointWorldMatrix(out, 4), &out);
    EXPECT_EQ(out[3].x, 2.0f);
    face->SetJointMatrix(5, Translation(6, 0, 0));
    face->SetJointLocalMatrix(8, Translation(3, 0, 0));
    const std::vector<std::string> want = {"FindJoint sk", "GetJointRelativeMatrix 3",
                                           "GetJointWorldMatrix 4", "SetJointWorldMatrix 5 6",
                                           "SetJointMatrix 8 3"};
    EXPECT_EQ(actor.calls, want);
}

TEST(VfxActor, WorldMatrixIsTheModelMatrixOrTheSharedIdentity) {
    SO::Actor actor("hero", 1, nullptr);
    actor.SetPosition(Vector(1, 2, 3, 1));
    SO::VfxActor* vfx = actor.CreateVfxActor();
    EXPECT_TRUE(Same(vfx->GetWorldMatrix(), actor.GetModelObject()->GetMatrix()));
    EXPECT_EQ(vfx->GetWorldMatrix()[3].z, 3.0f);

    // Without a model object: the effects engine's own answer.
    std::unique_ptr<SO::VfxActor> orphan(new SO::VfxActor(nullptr));
    Matrix44 identity;
    identity.setIdentity();
    EXPECT_TRUE(Same(orphan->GetWorldMatrix(), identity));
    EXPECT_EQ(&orphan->GetWorldMatrix(), &::Varn::Kiva::Engine::KivaVfx::Kax::KivaActor::SharedIdentity());
    EXPECT_EQ(orphan->GetJointIndex("sk"), 0);
}

TEST(VfxMemory, BlocksComeAlignedFromTheGlobalSpaceThroughTheBridge) {
    ::Varn::Kiva::Engine::KivaVfx::Kax::KivaManager::InstallMemoryCallbacks(nullptr, nullptr);
    for (std::uint32_t alignment : {16u, 64u}) {
        void* block = VfxMemory::Malloc(40, VfxMemory::kCategoryActor, alignment, "test");
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignment, 0u);
        EXPECT_EQ(::Varn::Kiva::Engine::Memory::OwnerOf(block),
                  ::Varn::Kiva::Engine::Memory::GetGlobalSpace());
        EXPECT_STREQ(::Varn::Kiva::Engine::Memory::GetGlobalSpace()->GetBlockLabel(block),
                     "Kiva.Vfx.Framework.Kiva.Fw");
        VfxMemory::Free(block);
    }
    VfxMemory::Free(nullptr);
    VfxMemory::ResetCallbacks();
}

class VfxContainerTest : public ::testing::Test {
protected:
    SO::Actor actor_{"hero", 1, nullptr};
    EffectPool pool_{8};
    SO::VfxContainer box_{&actor_};
};

TEST_F(VfxContainerTest, AddListensAndRemovalLetsGo) {
    TestEffect* a = pool_.Make(0);
    TestEffect* b = pool_.Make(1);
    TestEffect* c = pool_.Make(2);
    box_.AddEffect(nullptr);
    EXPECT_EQ(box_.GetEffectCount(), 0);
    for (TestEffect* e : {a, b, c}) box_.AddEffect(e);
    EXPECT_EQ(box_.GetEffectCount(), 3);
    for (TestEffect* e : {a, b, c}) {
        EXPECT_EQ(e->Listeners(), std::vector<ISO::IEffectListener*>{&box_});
    }
    EXPECT_EQ(box_.GetEffect(1), b);
    for (std::int32_t bad : {-1, 3, 100}) EXPECT_EQ(box_.GetEffect(bad), nullptr) << bad;

    // An effect that is not attached changes nothing; neither does an index outside the list.
    TestEffect* stranger = pool_.Make(3);
    box_.RemoveEffect(stranger);
    box_.RemoveEffectAt(3);
    box_.RemoveEffectAt(-1);
    EXPECT_EQ(box_.GetEffectCount(), 3);

    box_.RemoveEffectAt(0);
    EXPECT_TRUE(a->Listeners().empty());
    EXPECT_EQ(box_.GetEffect(0), b);
    box_.RemoveEffect(c);
    EXPECT_TRUE(c->Listeners().empty());
    EXPECT_EQ(box_.GetEffectCount(), 1);
    box_.RemoveAllEffects();
    EXPECT_TRUE(b->Listeners().empty());
    EXPECT_EQ(box_.GetEffectCount(), 0);
    // Removal only lets go: the effects engine still owns them.
    for (int id : {0, 1, 2, 3}) EXPECT_FALSE(pool_.Destroyed(id));
}

TEST_F(VfxContainerTest, FinishedEffectsAreDeletedAndUnlisted) {
    TestEffect* a = pool_.Make(0);
    TestEffect* b = pool_.Make(1);
    box_.AddEffect(a);
    box_.AddEffect(b);
    a->Finish();
    EXPECT_TRUE(pool_.Destroyed(0));
    EXPECT_EQ(box_.GetEffectCount(), 1);
    EXPECT_EQ(box_.GetEffect(0), b);
    // Destroyed by the effects engine itself: unlisted too.
    delete b;
    EXPECT_EQ(box_.GetEffectCount(), 0);
    EXPECT_EQ(pool_.ledger.callsAfterDestruction.load(), 0);
}

TEST_F(VfxContainerTest, SetMatrixReachesEveryEffect) {
    TestEffect* a = pool_.Make(0);
    TestEffect* b = pool_.Make(1);
    box_.AddEffect(a);
    box_.AddEffect(b);
    box_.SetMatrix(Translation(4, 5, 6));
    for (TestEffect* e : {a, b}) {
        EXPECT_EQ(e->MatrixCalls(), 1);
        EXPECT_TRUE(Same(e->GetMatrix(), Translation(4, 5, 6)));
    }
}

TEST(VfxContainerActor, TheActorMakesOneContainerAndDeleteModelEmptiesIt) {
    EffectPool pool(4);
    {
        SO::Actor actor("hero", 1, nullptr);
        actor.SetUpParts();
        ISO::IVfxContainer* box = actor.GetVfxContainer();
        ASSERT_NE(box, nullptr);
        ASSERT_NE(actor.GetVfxActor(), nullptr);
        EXPECT_EQ(actor.CreateVfxContainer(), nullptr);  // one exists
        box->AddEffect(pool.Make(0));
        box->AddEffect(pool.Make(1));
        actor.DeleteModel();
        EXPECT_EQ(box->GetEffectCount(), 0);
        EXPECT_TRUE(pool.Get(0)->Listeners().empty());
        box->AddEffect(pool.Make(2));
    }
    // The actor's destruction let go of effect 2 without deleting it.
    EXPECT_FALSE(pool.Destroyed(2));
    EXPECT_TRUE(pool.Get(2)->Listeners().empty());
}

// The effect that a finishing thread ends between its registration and its append.
std::atomic<bool> gFinisherWaiting{false};
TestEffect* gRacer = nullptr;
std::thread* gFinisher = nullptr;

TEST_F(VfxContainerTest, AnEffectFinishingWhileItIsAddedIsDeletedOnlyOnceListed) {
    kiva_common_test::Watchdog watchdog(60);
    gRacer = pool_.Make(0);
    std::thread finisher;
    gFinisher = &finisher;
    gFinisherWaiting = false;
    gRacer->onListened = [] {
        // Between the registration and the append: the effects engine finishes the effect.
        *gFinisher = std::thread([] {
            gFinisherWaiting = true;
            gRacer->Finish();
        });
        while (!gFinisherWaiting) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    };
    box_.AddEffect(gRacer);
    finisher.join();
    EXPECT_TRUE(pool_.Destroyed(0));
    EXPECT_EQ(box_.GetEffectCount(), 0);
    EXPECT_EQ(pool_.ledger.callsAfterDestruction.load(), 0);
    gRacer = nullptr;
    gFinisher = nullptr;
}

TEST(VfxContainerThreads, EffectsFinishOnAnotherThreadWhileTheSceneChangesTheList) {
    kiva_common_test::Watchdog watchdog(120);
    constexpr int kEffects = 200;
    EffectPool pool(kEffects);
    SO::Actor actor("hero", 1, nullptr);
    SO::VfxContainer box(&actor);
    std::array<std::atomic<bool>, kEffects> handed{};
    std::array<std::atomic<bool>, kEffects> finished{};
    std::atomic<int> handedCount{0};
    std::atomic<bool> sceneDone{false};

    std::thread effects([&] {
        std::mt19937 random(12345);
        while (!sceneDone.load()) {
            const int count = handedCount.load();
            if (count == 0) {
                std::this_thread::yield();
                continue;
            }
            const int id = int(random() % unsigned(count));
            bool expected = false;
            if (handed[std::size_t(id)].load() &&
                finished[std::size_t(id)].compare_exchange_strong(expected, true))
                pool.Get(id)->Finish();
        }
    });

    for (int i = 0; i < kEffects; ++i) {
        box.AddEffect(pool.Make(i));
        handed[std::size_t(i)] = true;
        handedCount = i + 1;
        box.SetMatrix(Translation(float(i), 0, 0));
        if (i % 3 == 2) box.RemoveEffect(pool.Get(i - 1));  // possibly finished already
        if (i % 10 == 9) box.RemoveEffectAt(0);
        (void)box.GetEffect(box.GetEffectCount() - 1);
    }
    for (int i = 0; i < 200; ++i) box.SetMatrix(Translation(0, float(i), 0));
    sceneDone = true;
    effects.join();

    box.RemoveAllEffects();
    EXPECT_EQ(box.GetEffectCount(), 0);
    // The rest end with no listener: the effects engine deletes them.
    for (int i = 0; i < kEffects; ++i)
        if (!finished[std::size_t(i)].load()) pool.Get(i)->Finish();
    for (int i = 0; i < kEffects; ++i) EXPECT_EQ(pool.ledger.destroyed[std::size_t(i)].load(), 1) << i;
    EXPECT_EQ(pool.ledger.callsAfterDestruction.load(), 0);
}

}  // namespace
