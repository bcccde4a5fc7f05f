// Sounds from several threads: four workers start, steer and stop sounds through controllers
// while the frame update (here) and the millisecond timer thread run on the manual clock;
// the three state queries answer while another thread holds the global lock; the sound
// registry keeps its population whole under its own lock.
#include <Kiva/Engine/Sd/Driver/BankContainer.h>
#include <Kiva/Engine/Sd/Driver/Controller.h>
#include <plat/os/Clock.h>
#include <plat/os/Sync.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "support/SoundFixture.h"

namespace {

using namespace soundtest;
using Driver::SoundController;

class SoundConcurrencyTest : public SoundFixture {
protected:
    // Bus 1 holds three sounds, so workers also meet a full bus and waiting sounds.
    const char* Config() const override { return "MAX_SOUND 16\nOUTPUT_CHANNELS 2\nBUS A 3 2D\nBUS B 8 2D\nEND\n"; }
};

TEST_F(SoundConcurrencyTest, WorkersSteerSoundsWhileTheUpdatesRun) {
    plat::os::testing::ManualClock clock;
    clock.SetSleepAdvances(false);
    rig::setGate(false);  // the mixer runs on its own as well
    const std::uint32_t bank = AddBank({Sound(1, {0}, 1, 10, 0), Sound(1, {1}, 2, 20, 1), Sound(1, {0}, 2, 30, 2)},
                                       {"SelectAudio bank=1 index=0\nNoteOn\nWait ms=40\nKeyOff\nEnd",
                                        "SelectAudio bank=1 index=0\nNoteOn\nWait ms=100000\nEnd"});
    SoundSystem::StartMsecTimer(1, 0xFFFF);
    constexpr int kWorkers = 4, kRounds = 150;
    std::atomic<int> done{0};
    std::atomic<int> started{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([&, w] {
            for (int i = 0; i < kRounds; ++i) {
                SoundController c;
                SoundSystem::PlaySound(c, bank, (w + i) % 3, 0, 0);
                if (c.IsEmpty()) continue;
                const std::int32_t r = c.Start(0, 0);
                if (r == Driver::kStarted || r == Driver::kWaitingForBus) started.fetch_add(1);
                c.SetVolume(0.5f, 20);
                c.SetPitch(1.5f, 0);
                c.SetPanOffset(0.25f, 10);
                if (i % 3 == 0) c.Pause(5), c.Resume(0);
                (void)c.IsFinished(), (void)c.IsWaitingForBus(), (void)c.GetCreateOrder();
                if (i % 2) c.Stop(i % 4 ? 0 : 30);
                std::this_thread::yield();
            }
            done.fetch_add(1);
        });
    // The frame update, 16 ms of manual time per frame, until the workers are through.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (done.load() < kWorkers && std::chrono::steady_clock::now() < deadline) {
        clock.AdvanceMilliseconds(16);
        SoundSystem::UpdateVSYNC(16);
        std::this_thread::yield();
    }
    const bool finished = done.load() == kWorkers;
    if (!finished) {
        ADD_FAILURE() << "the workers did not finish in time";
        std::abort();  // a deadlock: nothing below could end
    }
    for (std::thread& t : workers) t.join();
    EXPECT_GT(started.load(), 0);
    SoundSystem::StopAllSoundsMs(0);
    // Stopped voices end once the mixer has passed them: bounded in frames and real time.
    const auto drain = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int i = 0; i < 5000 && !SoundSystem::AreAllSoundsStopped() && std::chrono::steady_clock::now() < drain; ++i) {
        clock.AdvanceMilliseconds(16);
        SoundSystem::UpdateVSYNC(16);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    clock.AdvanceMilliseconds(16);
    SoundSystem::UpdateVSYNC(16);
    SoundSystem::StopMsecTimer();
    EXPECT_TRUE(SoundSystem::AreAllSoundsStopped());
    EXPECT_EQ(0, sounds_->GetSoundCount());
    EXPECT_EQ(0, sounds_->GetTracksInUse());
    EXPECT_EQ(0, Driver::SoundEnvironment::GetRegisteredCount(1));
}

TEST_F(SoundConcurrencyTest, StateQueriesDoNotWaitForTheGlobalLock) {
    const std::uint32_t bank = AddBank({Sound(1, {0}, 2)}, {"Wait ms=100000\nEnd"});
    SoundController c;
    SoundSystem::PlaySound(c, bank, 0, 0, 0);
    ASSERT_FALSE(c.IsEmpty());
    ASSERT_EQ(Driver::kStarted, c.Start(0, 0));
    std::promise<void> holding, release;
    std::thread holder([&] {
        plat::os::ScopedCriticalSection lock(SoundSystem::GetGlobalLock());
        holding.set_value();
        release.get_future().wait();
    });
    holding.get_future().wait();
    auto answers = std::async(std::launch::async, [&] {
        return std::make_tuple(c.IsFinished(), c.IsWaitingForBus(), c.GetCreateOrder());
    });
    const bool answered = answers.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    release.set_value();
    holder.join();
    ASSERT_TRUE(answered);
    const auto [finished, waiting, order] = answers.get();
    EXPECT_FALSE(finished);
    EXPECT_FALSE(waiting);
    EXPECT_NE(0u, order);
}

// The sound registry's own lock, without the global lock: two threads build sounds straight
// in the container and stop and drop them while a third walks the population.
TEST_F(SoundConcurrencyTest, ContainerAddsAndRemovesWhileAnotherThreadReads) {
    const std::uint32_t bankId = AddBank({Sound(1, {0}, 2), Sound(1, {0, 1}, 2)},
                                         {"Wait ms=100000\nEnd", "Wait ms=100000\nEnd"});
    Driver::BankContainer* banks = driver_->GetBankContainer();
    Driver::Bank* bank = banks->GetBank(bankId);
    ASSERT_NE(nullptr, bank);
    const std::uint8_t* records[2] = {banks->GetSoundRecord(bankId, 0), banks->GetSoundRecord(bankId, 1)};
    ASSERT_NE(nullptr, records[0]);
    ASSERT_NE(nullptr, records[1]);
    const std::int32_t units = sounds_->GetUnitCount();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    std::atomic<int> adders{2};
    std::atomic<int> created{0};
    auto adder = [&](int which) {
        std::vector<std::int32_t> mine;
        for (int i = 0; std::chrono::steady_clock::now() < deadline; ++i) {
            if (RootSound* s = sounds_->CreateSound(bank, records[(which + i) % 2], 0, 1, 0)) {
                mine.push_back(s->GetId());
                created.fetch_add(1);
            }
            if (mine.size() >= 3 || (i % 5 == 4 && !mine.empty())) {
                {
                    plat::os::ScopedCriticalSection lock(sounds_->Lock());
                    for (std::int32_t id : mine)
                        if (RootSound* s = sounds_->FindSound(id)) s->StopNow();
                }
                mine.clear();
                sounds_->Update(0);
            }
        }
        plat::os::ScopedCriticalSection lock(sounds_->Lock());
        for (std::int32_t id : mine)
            if (RootSound* s = sounds_->FindSound(id)) s->StopNow();
        adders.fetch_sub(1);
    };
    std::thread a(adder, 0), b(adder, 1);
    int reads = 0;
    bool inRange = true;
    std::int32_t ids[SoundContainer::kMaxUnits];
    while (adders.load() > 0) {
        const std::int32_t count = sounds_->GetSoundCount();
        const std::int32_t tracks = sounds_->GetTracksInUse();
        const std::int32_t listed = sounds_->GetSoundIds(ids, SoundContainer::kMaxUnits, false);
        inRange = inRange && count >= 0 && count <= units && tracks >= 0 && tracks <= units && listed >= 0 &&
                  listed <= units;
        ++reads;
    }
    a.join();
    b.join();
    sounds_->Update(0);
    EXPECT_TRUE(inRange);
    EXPECT_GT(reads, 0);
    EXPECT_GT(created.load(), 0);
    EXPECT_EQ(0, sounds_->GetSoundCount());
    EXPECT_EQ(0, sounds_->GetTracksInUse());
}

}  // namespace
