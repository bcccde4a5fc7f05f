#include "Waiting.h"

#include <Kiva/Engine/Vfx/Common/Thread/Thread.h>
#include <Kiva/Engine/Vfx/Kax/List/ListTTT.h>
#include <Kiva/Engine/Vfx/Kax/Thread/ThreadManager.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace CT = Varn::Kiva::Engine::Vfx::Common::Thread;
namespace KT = Varn::Kiva::Engine::Vfx::Kax::Thread;
namespace List = Varn::Kiva::Engine::Vfx::Kax::List;
using Settings = Varn::Kiva::Engine::Vfx::Kax::ManagerSettings;

// A stand-in for an effect: counts how often each pass processed it.
struct TestEffect {
    // The tag carries the pointer back to its effect, through which RunPass reaches the counters.
    List::Tag<TestEffect> tag{this};
    std::atomic<int> processed[KT::kPassTypeCount] = {};
    // Index of the participant that processed the effect last; -1 until then.
    std::atomic<int> thread{-1};
};

// A stand-in for a context: one list for every pass, walked through the shared work pointer.
class TestOwner : public KT::PassOwner {
public:
    // The vector gets its full size before any tag is linked and is not resized later, so the tag
    // addresses in the list stay valid.
    explicit TestOwner(int count) : effects(count) {
        for (TestEffect& effect : effects) list.PushBack(&effect.tag);
    }
    // Unlinks the tags while the effects that hold them still exist.
    ~TestOwner() override { list.Clear(); }
    bool IsPassListEmpty(std::uint32_t) const override { return list.IsEmpty(); }
    std::int32_t RunPass(std::uint32_t type, std::int32_t index, std::int32_t participants,
                         std::int32_t step) override {
        // Arrive answers true to one participant, which publishes the list head. Leave holds the
        // others back until that is done; without it they could read the work pointer of an
        // earlier pass.
        if (manager->Arrive(participants)) manager->PublishWork(type, list.Head());
        manager->Leave(participants);
        std::int32_t count = 0;
        while (auto* tag = manager->TakeWork<List::Tag<TestEffect>>(type)) {
            tag->owner->thread = index;
            tag->owner->processed[type].fetch_add(1);
            ++count;
        }
        lastParticipants = participants;
        lastStep = step;
        calls.fetch_add(1);
        // For a pass run by effect threads this count is what GetResult later reports for the
        // thread.
        return count;
    }

    std::vector<TestEffect> effects;
    List::QueueListTTT<List::Tag<TestEffect>> list;
    KT::ThreadManager* manager = nullptr;
    std::atomic<int> calls{0};
    std::atomic<int> lastParticipants{0};
    std::atomic<int> lastStep{0};
};

// Each test sets the rig's processor count and puts it back.
class EffectThreadTest : public ::testing::Test {
protected:
    void TearDown() override { CT::SetProcessorCountForTesting(0); }
    // The processor count has to be set before the manager is made and its mode chosen, and
    // owner.manager before the first pass, because TestOwner::RunPass uses it. The tests declare
    // the owner before the manager, so the manager is destroyed first.
    std::unique_ptr<KT::ThreadManager> Make(TestOwner& owner, std::uint32_t mask, std::int32_t processors) {
        CT::SetProcessorCountForTesting(processors);
        settings.mask = mask;
        auto manager = std::make_unique<KT::ThreadManager>(&owner, &settings);
        owner.manager = manager.get();
        manager->CreateEffectThreads();
        return manager;
    }
    Settings::Threads settings;
};

TEST_F(EffectThreadTest, ThreadsExistOnlyInModeOneWithOnePerBitOfBothMasks) {
    // The thread count is the number of mask bits below the processor count: mask 6 on 2
    // processors is 0b110 & 0b11 = 0b10, one thread. Mask 0 still gives one. With 48 processors
    // the 32-bit mask is not cut, so 0xF00 gives four. Mode indexes other than 1 give none.
    const struct {
        std::uint32_t mask;
        std::int32_t processors;
        std::uint32_t index;
        std::uint32_t threads;
    } cases[] = {{3, 1, 1, 1}, {3, 4, 1, 2}, {0xFFFFFFFF, 4, 1, 4}, {0x6, 2, 1, 1}, {0, 8, 1, 1},
                 {3, 48, 1, 2}, {3, 4, 0, 0}, {3, 4, 2, 0}, {3, 4, 3, 0}, {3, 4, 4, 0}, {0xF00, 48, 1, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << c.mask << " processors " << c.processors << " index "
                                        << c.index);
        TestOwner owner(4);
        auto manager = Make(owner, c.mask, c.processors);
        EXPECT_EQ(manager->GetThreadCount(), 0u) << "mode 0 at first";
        manager->SetThreadModeByIndex(c.index);
        EXPECT_EQ(manager->GetThreadCount(), c.threads);
        EXPECT_EQ(manager->IsRunning(), c.threads > 0);
        for (std::uint32_t i = 0; i < c.threads; ++i) {
            const std::string expected = "vfx-kax-effect-thread-" + std::to_string(i);
            EXPECT_EQ(manager->GetThread(i)->GetName(), expected);
            EXPECT_EQ(manager->GetThread(i)->GetStackSize(), 0x8000u);
            EXPECT_EQ(manager->GetThread(i)->GetPriority(), 1);
        }
    }
}

TEST_F(EffectThreadTest, WithThreadsOffTheCallerRunsThePassAlone) {
    TestOwner owner(10);
    auto manager = Make(owner, 3, 4);
    manager->RunPass(KT::kPassCalc, 5000);
    EXPECT_EQ(owner.calls.load(), 1);
    EXPECT_EQ(owner.lastParticipants.load(), 1);
    EXPECT_EQ(owner.lastStep.load(), 5000);
    for (TestEffect& effect : owner.effects) {
        EXPECT_EQ(effect.processed[KT::kPassCalc].load(), 1);
        // The caller takes part as index 0 of a team of one.
        EXPECT_EQ(effect.thread.load(), 0);
    }
    manager->RunPass(KT::kPassCalcAfter, 5000);
    EXPECT_EQ(owner.lastStep.load(), 0) << "calc-after takes no step";
}

TEST_F(EffectThreadTest, AnEmptyListNeitherWakesTheThreadsNorBlocks) {
    TestOwner owner(0);
    auto manager = Make(owner, 3, 4);
    manager->SetThreadModeByIndex(1);
    ASSERT_EQ(manager->GetThreadCount(), 2u);
    // The pass code still changes for an empty list, but the owner is not called.
    manager->Kick(KT::kPassCalc, 5000);
    EXPECT_EQ(manager->GetPassCode(), 4);
    // No thread was woken, so a wait for one to report back would hang here.
    manager->WaitDone();
    EXPECT_EQ(owner.calls.load(), 0);
    manager->RunPass(KT::kPassCalcAfter, 5000);
    EXPECT_EQ(manager->GetPassCode(), 18);
    EXPECT_EQ(owner.calls.load(), 0);
}

TEST_F(EffectThreadTest, TwoThreadsProcessEveryEffectOncePerPassOver200Frames) {
    constexpr int kEffects = 1000;
    TestOwner owner(kEffects);
    auto manager = Make(owner, 3, 4);
    manager->SetThreadModeByIndex(1);
    ASSERT_EQ(manager->GetThreadCount(), 2u);
    // The processed counters are not reset between frames, so after each frame they must equal the
    // frame number.
    for (int frame = 1; frame <= 200; ++frame) {
        for (std::uint32_t type : {KT::kPassRoot, KT::kPassGraph, KT::kPassCalc, KT::kPassCalcAfter}) {
            manager->RunPass(type, 5000);
            std::int32_t sum = 0;
            // How the effects are split between the threads varies from run to run; the sum does
            // not.
            for (std::uint32_t i = 0; i < manager->GetThreadCount(); ++i) sum += manager->GetThread(i)->GetResult(type);
            ASSERT_EQ(sum, kEffects) << "frame " << frame << " pass " << type;
        }
        // A higher count means an effect was taken twice, a lower one that it was skipped. The
        // inner loop also needs the four passes above to cover each index below kPassTypeCount.
        for (TestEffect& effect : owner.effects)
            for (std::uint32_t type = 0; type < KT::kPassTypeCount; ++type)
                ASSERT_EQ(effect.processed[type].load(), frame) << "frame " << frame;
    }
    EXPECT_EQ(owner.lastParticipants.load(), 2);
    manager->ResetThreadResults();
    EXPECT_EQ(manager->GetThread(0)->GetResult(KT::kPassCalc), 0);
}

TEST_F(EffectThreadTest, DestroyingTheManagerWhileThreadsWaitJoinsThem) {
    TestOwner owner(3);
    auto manager = Make(owner, 0xFF, 8);
    manager->SetThreadModeByIndex(1);
    ASSERT_EQ(manager->GetThreadCount(), 8u);
    for (std::uint32_t i = 0; i < 8; ++i) {
        KT::EffectThread* thread = manager->GetThread(i);
        // Waits until each thread is blocked, so that the reset below has to wake and join waiting
        // threads and not ones still starting.
        ASSERT_TRUE(vfxtest::WaitUntil([thread] { return thread->GetState() == KT::EffectThread::kStateWaiting; }));
    }
    manager.reset();
    // A new team after the old one has gone: the shared start gate is made again.
    TestOwner again(5);
    auto second = Make(again, 3, 4);
    second->SetThreadModeByIndex(1);
    second->RunPass(KT::kPassRoot, 5000);
    for (TestEffect& effect : again.effects) EXPECT_EQ(effect.processed[KT::kPassRoot].load(), 1);
    // Mode 0 ends the team; the next pass runs on the caller and raises each count to 2.
    second->SetThreadModeByIndex(0);
    EXPECT_EQ(second->GetThreadCount(), 0u);
    second->RunPass(KT::kPassRoot, 5000);
    for (TestEffect& effect : again.effects) EXPECT_EQ(effect.processed[KT::kPassRoot].load(), 2);
}

TEST_F(EffectThreadTest, TheFirstArrivalFinishesItsSetUpBeforeAnyoneLeaves) {
    TestOwner owner(0);
    // The manager serves only as a barrier here: the team is made of plain std::thread objects and
    // the effect threads stay off.
    auto manager = Make(owner, 1, 1);
    constexpr int kParticipants = 4, kRounds = 2000;
    std::atomic<int> published{0};
    std::atomic<int> wrong{0};
    std::atomic<int> firsts{0};
    std::vector<std::thread> team;
    for (int p = 0; p < kParticipants; ++p) {
        team.emplace_back([&] {
            for (int round = 1; round <= kRounds; ++round) {
                // The yield gives the others a chance to run ahead of the store. The store and the
                // load are relaxed, so the order between them has to come from Leave itself.
                if (manager->Arrive(kParticipants)) {
                    ++firsts;
                    std::this_thread::yield();
                    published.store(round, std::memory_order_relaxed);
                }
                manager->Leave(kParticipants);
                if (published.load(std::memory_order_relaxed) != round) ++wrong;
                // A second barrier, so nobody publishes the next round while others still read.
                manager->Arrive(kParticipants);
                manager->Leave(kParticipants);
            }
        });
    }
    for (std::thread& t : team) t.join();
    EXPECT_EQ(wrong.load(), 0);
    // Exactly one first arrival in each round, over 2000 rounds.
    EXPECT_EQ(firsts.load(), kRounds);
}

TEST_F(EffectThreadTest, ThreadOverAndLockedModeAndUnknownPassesStop) {
    // Mask 0xFFFF on 16 processors asks for 16 threads, which is over the limit; the 8 of an
    // earlier test are accepted.
    EXPECT_DEATH(
        {
            TestOwner owner(1);
            auto manager = Make(owner, 0xFFFF, 16);
            manager->SetThreadModeByIndex(1);
        },
        "thread over\\.");
    // Once the lock bit is set, even a change to mode 0 stops the program.
    EXPECT_DEATH(
        {
            TestOwner owner(1);
            auto manager = Make(owner, 3, 2);
            manager->SetThreadMode(KT::ThreadManager::kModeLocked | 1);
            manager->SetThreadMode(0);
        },
        "not change now\\.");
    // The pass type is checked with the threads off too.
    EXPECT_DEATH(
        {
            TestOwner owner(1);
            auto manager = Make(owner, 3, 2);
            manager->Kick(7, 0);
        },
        "unknown update type = 0x7");
}

TEST(EffectThreadParams, NamesAreCutOrDefaulted) {
    KT::ThreadManager manager(nullptr, nullptr);
    // The thread is never started, so a manager without owner or settings is enough. Its index 3
    // ends the default name.
    KT::EffectThread thread(&manager, 3);
    thread.SetThreadParams(0, 0, nullptr);
    EXPECT_STREQ(thread.GetName(), "Vfx-Kax-Thread.3");
    thread.SetThreadParams(0, 0, "");
    EXPECT_STREQ(thread.GetName(), "Vfx-Kax-Thread.3");
    const std::string forty(40, 'e');
    thread.SetThreadParams(0, 0, forty.c_str());
    // Of 40 characters the first 31 are kept.
    EXPECT_EQ(std::string(thread.GetName()), forty.substr(0, 31));
    EXPECT_EQ(thread.GetState(), KT::EffectThread::kStateNew);
}

}  // namespace
