// Placed sounds from several threads: game threads register, move, play and remove objects
// through page controllers and steer placed sounds through their sound controllers while
// the frame (here) runs the layout's PreUpdate and PostUpdate on the manual clock. Built
// with SANITIZE=thread it must stay free of reports; any build must finish in bounded time.
#include <Kiva/Engine/Sd/Driver/Controller.h>
#include <Kiva/Engine/Sd/Layout/LayoutManager.h>
#include <Kiva/Engine/Sd/Layout/ListenerManager.h>
#include <Kiva/Engine/Sd/Layout/PageController.h>
#include <Kiva/Engine/Sd/Layout/PointSound.h>
#include <Kiva/Engine/Sd/Layout/SoundPage.h>
#include <plat/os/Clock.h>
#include <plat/os/Sync.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "../support/SoundFixture.h"
#include "LayoutTestSupport.h"

namespace {

using namespace soundtest;
namespace Layout = Varn::Kiva::Engine::Sd::Layout;
using Driver::SoundController;

// Sets up a small sound system and a bank whose two sounds both carry point sound parameters, so
// that playing them through the driver places them in the layout. The test then lets two kinds of
// worker and the frame loop compete for the same pages, sounds and listener, joins the workers,
// empties everything and checks that the counts return to zero and that a new object still plays.
class LayoutConcurrencyTest : public SoundFixture {
protected:
    const char* Config() const override {
        // Eight objects per page match the ids 0 to 7 the page workers use, and the low limits
        // make the workers run into full pages and a short supply of sounds.
        return "MAX_SOUND 16\nOUTPUT_CHANNELS 2\nBUS A 3 3D\nBUS B 4 2D\nMAX_LAY_SOUNDPAGE 4\n"
               "MAX_LAY_SOUNDOBJECT 8\nMAX_LAY_OBSTRUCTION 4\nEND\n";
    }
    void SetUp() override {
        SoundFixture::SetUp();
        // Reset before and after the test, so that a count left by another test does not come in
        // and this one's does not go out.
        Driver::testing::ResetPlacedSerial();
        qzbtest::BankSpec spec;
        spec.sounds = {Sound(1, {0}, 1, 4), Sound(1, {0}, 1, 8, 1)};
        // The track waits 100000 ms, which is 6250 frames of 16 ms, so sounds stay alive long
        // enough to be steered and stopped by the workers.
        spec.tracks = {tracktest::Assemble("Wait ms=100000\nEnd")};
        spec.audio = {qzbtest::PcmAudio(Tone(4800, 16000.0), 1, 48000)};
        Layout::PointSoundRecord r;
        Layout::PointSound::FillDefaults(r);
        r.maxRange = 10.0f;
        r.minRange = 20.0f;
        spec.params.resize(2);
        for (auto& p : spec.params) std::memcpy(p.data(), &r, sizeof r);
        bank_ = AddSpec(spec);
    }
    void TearDown() override {
        Driver::testing::ResetPlacedSerial();
        SoundFixture::TearDown();
    }
    std::uint32_t bank_ = 0;
};

TEST_F(LayoutConcurrencyTest, GameThreadsSteerPlacedSoundsWhileTheFrameRuns) {
    plat::os::testing::ManualClock clock;
    // Time moves only where the frame loop advances it; a sleeping thread does not push it on.
    clock.SetSleepAdvances(false);
    rig::setGate(false);
    Layout::LayoutManager* manager = SoundSystem::GetLayoutManager();
    Layout::ListenerManager* listeners = SoundSystem::GetListenerManager();
    ASSERT_NE(nullptr, manager);
    ASSERT_NE(nullptr, listeners);
    for (std::int32_t page : {1, 2}) ASSERT_EQ(page, manager->CreatePage(page));
    SoundSystem::StartMsecTimer(1, 0xFFFF);

    constexpr int kPageWorkers = 2, kSoundWorkers = 2, kRounds = 200;
    // The counters are atomic because all workers add to them while the frame loop reads done.
    std::atomic<int> done{0};
    std::atomic<int> registered{0}, placed{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kPageWorkers; ++w)
        workers.emplace_back([&, w] {
            Layout::PageController page;
            manager->GetPageController(&page, w + 1);
            Layout::PointSoundRecord r;
            Layout::PointSound::FillDefaults(r);
            r.header.bankId = bank_;
            r.header.localId = std::uint16_t(w);
            r.header.groupNo = std::uint8_t(w);
            r.maxRange = 10.0f;
            r.minRange = 20.0f;
            for (int i = 0; i < kRounds; ++i) {
                // Ids come round every eight rounds, so registering also meets ids that are still
                // in use or on their way out.
                const std::int32_t id = i % 8;
                if (page.RegisterObject(&r, id, true) == id) registered.fetch_add(1);
                page.SetPos(id, Layout::Vector(float(i % 15), 0.0f, float(w), 1.0f));
                (void)page.Play(id, i % 2 ? 0 : 20, 0.8f, 0.0f, 0, i % 3);
                page.SetVolume(id, 0.5f, 10);
                page.TouchObject(id, i);
                (void)page.HasObject(id), (void)page.GetObject(id), (void)page.GetSoundLength(id);
                // Four ids away from the one just registered, so objects from earlier rounds are
                // removed and the slot may also be empty already.
                if (i % 3 == 0) page.RemoveObject((id + 4) % 8, i % 2 ? 0 : 15);
                // All objects of this worker carry group w, so this empties its page, the last
                // time in round 199.
                if (i % 50 == 49) page.RemoveGroup(w);
                if (i % 40 == 20) page.SetEnable(false, -1), page.SetEnable(true, -1);
                std::this_thread::yield();
            }
            done.fetch_add(1);
        });
    for (int w = 0; w < kSoundWorkers; ++w)
        workers.emplace_back([&, w] {
            for (int i = 0; i < kRounds; ++i) {
                SoundController c;
                SoundSystem::PlaySound(c, bank_, (w + i) % 2, 0, 0);
                // A placed sound is known by its negative id.
                if (c.GetId() >= 0) continue;  // the driver's page is full
                placed.fetch_add(1);
                // x runs from 0 to 24 and so crosses the MinRange of 20: some sounds are placed
                // out of hearing.
                const float at[4] = {float(i % 25), 0.0f, 0.0f, 1.0f};
                c.SetPosition(at);
                (void)c.Start(0, 0);
                c.SetVolume(0.5f, 20);
                (void)c.IsPlaying(), (void)c.GetStatus(), (void)c.IsValid();
                if (i % 2) c.Stop(i % 4 ? 0 : 30);
                std::this_thread::yield();
            }
            done.fetch_add(1);
        });

    // The frame: the listener walks back and forth across the ranges, 16 ms per frame.
    const int workerCount = kPageWorkers + kSoundWorkers;
    // Measured on the real clock, since the manual one moves only with this loop and could not
    // time out a stuck worker.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int frame = 0; done.load() < workerCount && std::chrono::steady_clock::now() < deadline; ++frame) {
        clock.AdvanceMilliseconds(16);
        // The matrix is set before UpdateVSYNC so that this frame already measures from the new
        // place.
        listeners->SetMatrix(1, sdlayouttest::ViewAt(float(frame % 30), 0.0f, 0.0f));
        SoundSystem::UpdateVSYNC(16);
        std::this_thread::yield();
    }
    if (done.load() != workerCount) {
        ADD_FAILURE() << "the game threads did not finish in time";
        std::abort();  // a deadlock: nothing below could end
    }
    for (std::thread& t : workers) t.join();
    // Only more than zero is asked for, because the exact numbers depend on how the threads were
    // scheduled.
    EXPECT_GT(registered.load(), 0);
    EXPECT_GT(placed.load(), 0);

    manager->RemoveAllObjects(0);
    // Page 0 exists without a CreatePage call and is checked along with the two made above.
    for (std::int32_t page : {0, 1, 2}) EXPECT_EQ(0, manager->FindPage(page)->GetSoundCount()) << page;
    SoundSystem::StopAllSoundsMs(0);
    const auto drain = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Bounded by frames and by real time. The short sleep gives other threads a chance to finish
    // while the manual clock stands still.
    for (int i = 0; i < 5000 && !SoundSystem::AreAllSoundsStopped() && std::chrono::steady_clock::now() < drain; ++i) {
        clock.AdvanceMilliseconds(16);
        SoundSystem::UpdateVSYNC(16);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // One more frame after the last sound has stopped, before the sounds and tracks in use are
    // counted.
    clock.AdvanceMilliseconds(16);
    SoundSystem::UpdateVSYNC(16);
    EXPECT_TRUE(SoundSystem::AreAllSoundsStopped());
    EXPECT_EQ(0, sounds_->GetSoundCount());
    EXPECT_EQ(0, sounds_->GetTracksInUse());

    // The layout still works afterwards: a sound beside the listener starts in the frame.
    Layout::PageController page;
    manager->GetPageController(&page, 1);
    Layout::PointSoundRecord r;
    Layout::PointSound::FillDefaults(r);
    r.header.bankId = bank_;
    // Id 3 must be free again after RemoveAllObjects, and the page must still accept objects after
    // all the removals.
    ASSERT_EQ(3, page.RegisterObject(&r, 3, true));
    page.SetEnable(true, -1);
    for (int i = 0; i < 12; ++i) {
        clock.AdvanceMilliseconds(16);
        listeners->SetMatrix(1, sdlayouttest::ViewAt(1.0f, 0.0f, 0.0f));
        SoundSystem::UpdateVSYNC(16);
    }
    {
        // GetObject hands out a plain pointer into the page, so the global lock is held for as
        // long as it is used. The braces release the lock before the timer is stopped.
        plat::os::ScopedCriticalSection global(SoundSystem::GetGlobalLock());
        const Layout::SoundObject* o = page.GetObject(3);
        ASSERT_NE(nullptr, o);
        EXPECT_FALSE(o->GetController().IsEmpty());
        EXPECT_TRUE(o->IsPlaying());
    }
    SoundSystem::StopMsecTimer();
    SoundSystem::StopAllSoundsMs(0);
}

}  // namespace
