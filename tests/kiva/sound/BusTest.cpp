// Buses with test sounds behind their controllers: capacity, links, purging and dropping,
// ducking, pause, the least important sound, and the volumes that reach the sounds.
#include <Kiva/Engine/Sd/Driver/Bus.h>
#include <Kiva/Engine/Sd/Driver/ConfigReader.h>
#include <Kiva/Engine/Sd/Driver/SoundEnvironment.h>
#include <Kiva/Engine/Sd/Driver/XA2/AudioXA2.h>
#include <gtest/gtest.h>
#include <plat/audio/Audio.h>
#include <plat/audio/AudioTesting.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../memory/LogCapture.h"
#include "../../../src/app/common/GameMain/sound/SoundConfigurationText.h"
#include "support/TestSounds.h"

namespace Driver = Varn::Kiva::Engine::Sd::Driver;
using Driver::Bus;
using Driver::BusConfig;
using Driver::SoundController;

namespace {

// Buses 1..n made in order, each linking through this table.
std::vector<std::unique_ptr<Bus>>* gBuses = nullptr;
// Bus numbers start at 1, so slot number - 1 holds the bus. Zero, negative numbers and numbers
// past the end give null, which a bus takes as having nothing to link to.
Bus* Lookup(std::int32_t number) {
    return number >= 1 && number <= std::int32_t(gBuses->size()) ? (*gBuses)[number - 1].get() : nullptr;
}

class BusTest : public ::testing::Test {
protected:
    void SetUp() override {
        gBuses = &buses_;
        Driver::SetBusSoundAccess(&sounds_);
    }
    // gBuses points at a member of this fixture, and gtest builds a new fixture for each test, so
    // the pointer must not survive this one. Clearing buses_ here also destroys the buses while
    // log_ still captures.
    void TearDown() override {
        Driver::SetBusSoundAccess(nullptr);
        buses_.clear();
        gBuses = nullptr;
    }
    Bus* Make(std::int16_t count) {
        BusConfig entry;
        entry.count = count;
        // The constructor runs before the vector grows, so size() + 1 is the position the bus will
        // take, and a lookup made during construction finds only the buses before it.
        buses_.emplace_back(new (Varn::Kiva::Engine::Sd::kLabelSoundDriver) Bus(std::int32_t(buses_.size()) + 1, entry, &Lookup));
        return buses_.back().get();
    }
    // A sound of bus `bus` registered through `through` (its own bus unless given).
    std::int32_t Register(std::int32_t bus, std::int32_t state = 4, std::int32_t priority = 100,
                          std::uint32_t order = 0, Bus* through = nullptr) {
        // The sound carries `bus` as its own number whichever bus it is registered through. Buses
        // sharing one list are told apart by that number.
        const std::int32_t id = sounds_.Add(bus, state, priority, order);
        (through ? through : buses_[bus - 1].get())->AddSound(SoundController{id, nullptr});
        return id;
    }
    // The appended newline means the text must end its line. Anything may stand before it, so a
    // prefix in the captured log does no harm.
    bool Logged(const std::string& line) const { return log_.Text().find(line + "\n") != std::string::npos; }

    soundtest::TestSounds sounds_;
    std::vector<std::unique_ptr<Bus>> buses_;
    memtest::LogCapture log_;
};

TEST_F(BusTest, AFullBusPurgesItsWaitingSoundsOrDropsTheNewOne) {
    Bus* bus = Make(2);
    const std::int32_t waiting = Register(1, 1);
    Register(1, 4);
    Register(1, 1);
    Register(1, 4);
    // Four sounds fit in the list although the count is 2. IsFull already holds because the two in
    // state 4 are running; the two in state 1 are registered but not counted as running.
    EXPECT_EQ(4, bus->GetRegisteredCount());
    EXPECT_TRUE(bus->IsFull());
    EXPECT_EQ(2, bus->GetRunningCount());
    const std::int32_t fifth = Register(1, 4);
    // Both waiting sounds left the list to make room: 4 - 2 + 1 = 3.
    EXPECT_EQ(3, bus->GetRegisteredCount());
    EXPECT_EQ(1, sounds_.Get(waiting).stops);
    EXPECT_EQ(0, sounds_.Get(waiting).lastFade);
    EXPECT_FLOAT_EQ(1.0f, sounds_.Get(fifth).parentVolume);

    Register(1, 4);  // four playing: the pool is full and nobody waits
    log_.Clear();
    const std::int32_t dropped = Register(1, 4);
    EXPECT_TRUE(Logged("[SD][Driver]Bus Sound List overflow!! sound is dropped."));
    EXPECT_EQ(4, bus->GetRegisteredCount());
    EXPECT_LT(sounds_.Get(dropped).parentVolume, 0.0f);  // never registered
}

TEST_F(BusTest, ALinkedBusCountsAgainstItsRootAndCommandsOnlyItsOwnSounds) {
    // Buses 1, 3 and 4 only take up numbers, so that the root is bus 2 and the linked bus is 5.
    Make(4);
    Bus* two = Make(3);
    Make(2);
    Make(1);
    // A negative count is a link: -2 names bus 2. The capacity then comes from that bus, hence 3
    // below.
    Bus* five = Make(-2);
    EXPECT_EQ(two, five->GetLinkedBus());
    EXPECT_EQ(3, five->GetCapacity());
    const std::int32_t a = Register(2);
    const std::int32_t b = Register(5, 4, 100, 0, five);
    const std::int32_t c = Register(5, 4, 100, 0, five);
    EXPECT_EQ(3, two->GetRegisteredCount());
    EXPECT_EQ(3, five->GetRegisteredCount());
    EXPECT_TRUE(five->IsFull());
    five->StopAllSounds(30);
    // Sound a sits in the same shared list but carries number 2, so stopping bus 5 passes it by.
    EXPECT_EQ(0, sounds_.Get(a).stops);
    EXPECT_EQ(1, sounds_.Get(b).stops);
    EXPECT_EQ(30, sounds_.Get(c).lastFade);
    // Gone sounds leave the root's list at the next update.
    sounds_.Get(b).valid = false;
    // Updating the linked bus prunes the root's list. Only b is invalid; c was stopped but stays
    // listed, so 3 becomes 2.
    five->Update(16);
    EXPECT_EQ(2, two->GetRegisteredCount());
}

TEST_F(BusTest, ALinkThatNamesNoEarlierBusIsRefusedAndTheBusTakesNoSounds) {
    struct Case {
        std::int16_t count;
        const char* why;
    };
    const Case cases[] = {{-2, "itself"}, {-3, "a later bus"}, {-40, "no bus"}};
    Make(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        log_.Clear();
        BusConfig entry;
        entry.count = c.count;
        // This bus has number 2 but never enters the table, which holds just bus 1. Lookups of 2,
        // 3 and 40 therefore all give null.
        Bus bus(2, entry, &Lookup);
        EXPECT_EQ(nullptr, bus.GetLinkedBus());
        EXPECT_EQ(0, bus.GetCapacity());
        // ASSERT rather than EXPECT, because the next line indexes the first entry.
        ASSERT_EQ(2u, log_.Lines().size());
        EXPECT_EQ(2, log_.Lines()[0].first);
        EXPECT_TRUE(Logged("[SD][DRIVER] バス[#2]のサウンド入力数が 0です。コンフィグ設定を確認してください。"));
        bus.AddSound(SoundController{sounds_.Add(2, 4, 1, 0), nullptr});
        EXPECT_TRUE(Logged("[SD][Driver]Bus Sound List overflow!! sound is dropped."));
        EXPECT_EQ(0, bus.GetRegisteredCount());
        // With a capacity of 0 the bus is empty and full at once.
        EXPECT_TRUE(bus.IsFull());
    }
}

TEST_F(BusTest, DuckingKeepsTheFirstLevelUntilTheLastDuckerEnds) {
    Bus* bus = Make(4);
    const std::int32_t id = Register(1);
    bus->BeginDucking(0.5f, 0);
    bus->BeginDucking(0.3f, 0);
    EXPECT_EQ(2, bus->GetDuckerCount());
    // The second ducker raises the count but its 0.3 is ignored. The count then falls 2, 1, 0, and
    // only the step to 0 restores 1.0.
    EXPECT_FLOAT_EQ(0.5f, bus->GetVolume());
    EXPECT_FLOAT_EQ(0.5f, sounds_.Get(id).parentVolume);
    bus->EndDucking(0);
    EXPECT_FLOAT_EQ(0.5f, bus->GetVolume());
    bus->EndDucking(0);
    EXPECT_FLOAT_EQ(1.0f, bus->GetVolume());
    EXPECT_FLOAT_EQ(1.0f, sounds_.Get(id).parentVolume);
    bus->EndDucking(0);  // no ducker left: nothing
    EXPECT_EQ(0, bus->GetDuckerCount());

    // A timed move reaches the sounds through the update.
    bus->BeginDucking(0.25f, 100);
    bus->Update(50);
    // 50 + 60 ms overshoots the 100 ms move, and the volume must stop at 0.25 rather than run past
    // it.
    bus->Update(60);
    EXPECT_FLOAT_EQ(0.25f, bus->GetVolume());
    EXPECT_FLOAT_EQ(0.25f, sounds_.Get(id).parentVolume);
}

TEST_F(BusTest, AStaticPauseRefusesANormalPauseUntilResumed) {
    Bus* bus = Make(4);
    const std::int32_t id = Register(1);
    bus->Pause(10, true);
    EXPECT_TRUE(bus->IsPaused());
    EXPECT_TRUE(bus->IsStaticPaused());
    log_.Clear();
    bus->Pause(10, false);
    EXPECT_TRUE(Logged("[SD][DRIVER] スタティックポーズ中は通常ポーズを受け付けません。"));
    // The refused pause never reaches the sound, so the count stays at the one from the static
    // pause.
    EXPECT_EQ(1, sounds_.Get(id).pauses);
    EXPECT_TRUE(bus->IsStaticPaused());
    bus->Resume(5);
    EXPECT_FALSE(bus->IsPaused());
    EXPECT_FALSE(bus->IsStaticPaused());
    EXPECT_EQ(1, sounds_.Get(id).resumes);
    bus->Pause(0, false);
    bus->StopAllSounds(0);  // clears the pause
    EXPECT_FALSE(bus->IsPaused());
    log_.Clear();
    bus->SetReverb(0.5f);
    EXPECT_TRUE(Logged("[SD][DRIVER] リバーブ設定はリバーブコントローラで。"));
}

TEST_F(BusTest, TheMostInconsequentialSoundIsTheLowestPriorityAndWithTakeOldestTheOldest) {
    Bus* bus = Make(8);
    // An empty bus answers 0, meaning no sound.
    EXPECT_EQ(0, bus->FindMostInconsequentialSound(true));
    // This sound has the smallest order among the candidates, yet it must not win: priority is
    // compared first, and order only settles the tie between the two sounds of priority 3.
    Register(1, 4, 10, 5);
    const std::int32_t newer = Register(1, 4, 3, 9);
    const std::int32_t older = Register(1, 4, 3, 7);
    Register(1, 8, 1, 1);  // stopping: no candidate
    EXPECT_EQ(older, bus->FindMostInconsequentialSound(true));
    EXPECT_EQ(newer, bus->FindMostInconsequentialSound(false));
}

TEST_F(BusTest, TheBusVolumeAndTheMasterMultiplierReachTheSounds) {
    Bus* bus = Make(4);
    const std::int32_t id = Register(1);
    bus->SetVolume(0.5f, 0);
    EXPECT_FLOAT_EQ(0.5f, sounds_.Get(id).parentVolume);
    bus->SetMasterVolume(0.5f);
    bus->Update(16);
    // Bus volume times master multiplier: 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(0.25f, sounds_.Get(id).parentVolume);
    bus->SetVolume(1.0f, 32);
    bus->Update(16);
    bus->Update(16);
    EXPECT_FLOAT_EQ(0.5f, sounds_.Get(id).parentVolume);

    BusConfig entry;
    entry.count = 4;
    Driver::MasterBus master(entry);
    Bus* table[] = {bus};
    master.SetBusTable(table, 1);
    master.SetVolume(0.2f, 0);
    bus->Update(16);
    // The master's 0.2 replaces the earlier multiplier of 0.5 instead of stacking with it: 1.0 *
    // 0.2, not 0.1.
    EXPECT_FLOAT_EQ(0.2f, sounds_.Get(id).parentVolume);
    log_.Clear();
    master.AddSound(SoundController{id, nullptr});
    EXPECT_TRUE(Logged("[SD][DRIVER] MasterBus(#0) cannot add SoundController."));
    master.Pause(0, false);
    EXPECT_TRUE(master.IsPaused());
    EXPECT_EQ(1, sounds_.Get(id).pauses);
}

// The bus layout of the game's default text, on an engine over the null output.
class DefaultBusesTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::audio::setOutput(plat::audio::Output::Null);
        Driver::SetBusSoundAccess(&sounds_);
    }
    // The environment was created after AudioXA2, so it goes first. The sound access stays set
    // until both are gone.
    void TearDown() override {
        Driver::SoundEnvironment::Destroy();
        Driver::XA2::testing::Reset();
        Driver::SetBusSoundAccess(nullptr);
        plat::audio::testing::reset();
    }
    soundtest::TestSounds sounds_;
    memtest::LogCapture log_;
};

TEST_F(DefaultBusesTest, TheSoundEffectGroupSharesFiftyNineSounds) {
    const Driver::ConfigReader config(vireo::kDefaultSoundConfigurationText);
    ASSERT_TRUE(Driver::XA2::AudioXA2::Create(config));
    Driver::SoundEnvironment::Create(config);
    ASSERT_EQ(18, Driver::SoundEnvironment::GetBusCount());
    for (std::int32_t bus : {2, 8, 9, 10, 11, 12, 13}) EXPECT_EQ(59, Driver::SoundEnvironment::GetCapacity(bus)) << bus;
    Bus* eight = Driver::SoundEnvironment::GetBus(8);
    // Even turns add a sound of bus 2 and odd turns one of bus 8, 29 each, all through bus 8. That
    // leaves one place of the 59.
    for (int i = 0; i < 58; ++i) eight->AddSound(SoundController{sounds_.Add(i % 2 ? 8 : 2, 4, 1, 0), nullptr});
    EXPECT_FALSE(eight->IsFull());
    Driver::SoundEnvironment::GetBus(2)->AddSound(SoundController{sounds_.Add(2, 4, 1, 0), nullptr});
    EXPECT_TRUE(eight->IsFull());
    // Bus 13 was given no sound of its own, so 59 can only be the count of the shared list.
    EXPECT_EQ(59, Driver::SoundEnvironment::GetRegisteredCount(13));
}

}  // namespace
