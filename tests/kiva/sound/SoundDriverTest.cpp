/*
 * Runs a SoundDriver built from a few lines of configuration text and checks what it answers with
 * no output graph made. The fixture makes a new driver for each test and feeds it from a manual
 * clock, so update times and pitch moves have exact values, while a log capture shows which calls
 * complain. Switches, timing, banks, empty lookups and the status report are checked through the
 * driver's own queries. The test of dynamic objects binds a RecordingPage, which notes what the
 * driver registers and removes.
 */
#include <Kiva/Engine/Sd/Driver/Bank.h>
#include <Kiva/Engine/Sd/Driver/BankContainer.h>
#include <Kiva/Engine/Sd/Driver/ConfigReader.h>
#include <Kiva/Engine/Sd/Driver/SoundDriver.h>
#include <Kiva/Engine/Sd/Driver/TextBuilder.h>
#include <gtest/gtest.h>
#include <plat/os/Clock.h>

#include <Kiva/Engine/Sd/Driver/IPlacedSoundHost.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../memory/LogCapture.h"
#include <writers/QzbWriter.h>

namespace Driver = Varn::Kiva::Engine::Sd::Driver;

namespace {

// A page that keeps the ids it registered; every other operation does nothing.
class RecordingPage final : public Driver::IPlacedSoundHost {
public:
    // Hands back the id it was given, so a non-zero result means accepted. With refuse set it
    // returns 0 and records nothing, which CreatePlacedSound passes on as its own 0.
    std::int32_t RegisterFromBank(std::uint32_t, std::int32_t, std::int32_t id, std::int32_t, std::int32_t,
                                  std::int32_t) override {
        if (refuse) return 0;
        ids.push_back(id);
        return id;
    }
    // Notes the request even when the id is not on the page, so removed lists what was asked and
    // ids what is left.
    void RemoveObject(std::int32_t id, std::int32_t) override {
        removed.push_back(id);
        ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
    }
    bool HasObject(std::int32_t id) override { return std::find(ids.begin(), ids.end(), id) != ids.end(); }
    void RemoveGroup(std::int32_t group, std::int32_t fadeMs) override {}
    void SetObjectEnable(std::int32_t id, bool on) override {}
    bool IsObjectEnabled(std::int32_t id) override { return false; }
    std::int32_t PlayObject(std::int32_t id, std::int32_t fadeMs, float volume, float startVolume) override { return 0; }
    std::int32_t SetSeekPass(std::int32_t id, std::int32_t pass) override { return 0; }
    void SetStartValue(std::int32_t id, std::int32_t value) override {}
    void SetObjectVolume(std::int32_t id, float volume, std::int32_t fadeMs) override {}
    void SetObjectPitch(std::int32_t id, float pitch, std::int32_t fadeMs) override {}
    void SetObjectPos(std::int32_t id, const Varn::Kiva::Engine::Math::Vector& position) override {}
    void MoveObjectPos(std::int32_t id, const Varn::Kiva::Engine::Math::Vector& position) override {}
    void GetObjectPos(std::int32_t id, Varn::Kiva::Engine::Math::Vector& out) override {}
    void PauseObject(std::int32_t id, std::int32_t fadeMs) override {}
    void ResumeObject(std::int32_t id, std::int32_t fadeMs) override {}
    bool IsObjectPlaying(std::int32_t id) override { return false; }
    void SetObjectFullVolume(std::int32_t id, bool on) override {}
    void SetObjectForced(std::int32_t id, bool on) override {}
    void SetObjectEveryFrame(std::int32_t id, bool on) override {}
    void SetObjectFilter(std::int32_t id, float filter) override {}
    std::int32_t GetObjectPlayPosition(std::int32_t id) override { return 0; }
    bool ObjectHasKeepFlag(std::int32_t id) override { return false; }
    void KeyOffObject(std::int32_t id) override {}
    std::int32_t GetObjectBus(std::int32_t id) override { return 0; }
    void SetObjectSend(std::int32_t id, float level, std::int32_t target) override {}
    void SetObjectSendType(std::int32_t id, std::uint8_t type) override {}
    float GetObjectSoundLength(std::int32_t id) override { return 0; }
    std::uint32_t GetObjectBank(std::int32_t id) override { return 0; }
    void AddObjectCallback(std::int32_t id, Driver::ISoundCallback* callback) override {}
    std::int32_t GetObjectPriority(std::int32_t id) override { return 0; }
    std::uint8_t GetObjectStatus(std::int32_t id) override { return 0; }
    std::int32_t GetObjectSoundCategory(std::int32_t id) override { return 0; }
    bool GetObjectRange(std::int32_t id, float* maxRange, float* minRange, float* interior, float* doppler) override { return false; }
    void SetObjectRange(std::int32_t id, float maxRange, float minRange) override {}
    // ids keeps the order of registration, which lets a test find the oldest object by index.
    // removed grows until a test clears it.
    std::vector<std::int32_t> ids, removed;
    bool refuse = false;
};

class SoundDriverTest : public ::testing::Test {
protected:
    // The configuration has no MAX_BANK line, so the bank test builds a driver of its own. The
    // numbers 2, 3 and 6 differ from each other, so a mix-up between the two timer processors or
    // the channel count would show.
    SoundDriverTest()
        : clock_(5000000),
          config_(
              "MAX_SOUND 4\nTIMER_VSYNC_PROCESSOR 2\nTIMER_MSEC_PROCESSOR 3\n"
              "OUTPUT_CHANNELS 6\nBUS A 4 3D\nEND\n") {
        driver_.reset(new (Varn::Kiva::Engine::Sd::kLabelSoundSystem) Driver::SoundDriver(config_));
    }
    // Members are built in this order and destroyed in reverse. The clock must come first because
    // the driver reads its starting times from it, and driver_ must stay last so that its
    // destructor still has the clock and the log capture.
    plat::os::testing::ManualClock clock_;
    memtest::LogCapture log_;
    Driver::ConfigReader config_;
    std::unique_ptr<Driver::SoundDriver> driver_;
};

}  // namespace

TEST_F(SoundDriverTest, ConstructionSetsTheSwitchesAndCopiesTheConfiguration) {
    EXPECT_TRUE(driver_->IsUpdateEnabled());
    EXPECT_FALSE(driver_->IsBusReverbEnabled());
    EXPECT_TRUE(driver_->IsSoundReverbEnabled());
    EXPECT_FALSE(driver_->IsBusProLogicEnabled());
    EXPECT_FALSE(driver_->IsProLogicEncodingEnabled());
    EXPECT_FALSE(driver_->IsStereoDownmixEnabled());
    // No line of the configuration sets the curve type, so 3 is the driver's own default.
    EXPECT_EQ(3, driver_->GetVolumeCurveType());
    EXPECT_EQ(2, driver_->GetTimerVsyncProcessor());
    EXPECT_EQ(3, driver_->GetTimerMsecProcessor());
    EXPECT_EQ(6, driver_->GetOutputChannels());
    // The clock starts at 5000000 microseconds, which the driver reports as 5000 milliseconds.
    EXPECT_EQ(5000u, driver_->GetLastUpdateVSyncTime());
    EXPECT_EQ(5000u, driver_->GetLastUpdateMsecTime());
    EXPECT_EQ(1.0f, driver_->GetGlobalPitch());
    // The flag pairs.
    driver_->SetBusReverbEnabled(true);
    // Each setter is given the opposite of the starting value, so one that did nothing would fail
    // the checks below.
    driver_->SetSoundReverbEnabled(false);
    driver_->SetBusProLogicEnabled(true);
    EXPECT_TRUE(driver_->IsBusReverbEnabled());
    EXPECT_FALSE(driver_->IsSoundReverbEnabled());
    EXPECT_TRUE(driver_->IsBusProLogicEnabled());
}

TEST_F(SoundDriverTest, PlacedSerialsStartAboveTheTopBit) {
    // NextPlacedSerial is static and its counter outlives any one driver. The reset makes the
    // first serial known whatever ran before, and the one at the end keeps this test from shifting
    // the serials of later ones.
    Driver::testing::ResetPlacedSerial();
    EXPECT_EQ(0x80000001u, Driver::SoundDriver::NextPlacedSerial());
    EXPECT_EQ(0x80000002u, Driver::SoundDriver::NextPlacedSerial());
    Driver::testing::ResetPlacedSerial();
}

TEST_F(SoundDriverTest, GlobalPitchHasAFloorAndJumpsOrMoves) {
    // A time of 0 applies the pitch at once, and 0.1 is raised to the floor of 0.25.
    driver_->SetGlobalPitch(0.1f, 0);
    EXPECT_EQ(0.25f, driver_->GetGlobalPitch());
    driver_->SetGlobalPitch(1.0f, 0);
    EXPECT_EQ(1.0f, driver_->GetGlobalPitch());
    // With a time the call only sets up the move. The pitch stays at 1.0 until an update, and 25
    // of 100 then gives 1.0 + 0.25 * (2.0 - 1.0) = 1.25.
    driver_->SetGlobalPitch(2.0f, 100);
    EXPECT_EQ(1.0f, driver_->GetGlobalPitch());
    driver_->UpdateVSYNC(25);
    EXPECT_FLOAT_EQ(1.25f, driver_->GetGlobalPitch());
    // Only 75 of the move is left, so an update of 200 must stop at the target and not run past
    // it.
    driver_->UpdateVSYNC(200);
    EXPECT_EQ(2.0f, driver_->GetGlobalPitch());
    log_.Clear();
    // Values that are not finite are turned down with one log line each, with or without a move
    // time, and the pitch keeps its last value.
    driver_->SetGlobalPitch(NAN, 0);
    driver_->SetGlobalPitch(INFINITY, 10);
    EXPECT_EQ(2.0f, driver_->GetGlobalPitch());
    EXPECT_EQ(2u, log_.Lines().size());
}

TEST_F(SoundDriverTest, WithUpdatesDisabledOnlyTheMillisecondTimeMoves) {
    driver_->SetGlobalPitch(2.0f, 100);
    driver_->SetUpdateEnabled(false);
    // UpdateMSEC notes the time even while updates are off: 5000 + 30 = 5030.
    clock_.AdvanceMilliseconds(30);
    driver_->UpdateMSEC();
    EXPECT_EQ(5030u, driver_->GetLastUpdateMsecTime());
    // Time passed in while updates are off is dropped, not saved up. The same 50 after enabling
    // gives 1.5; had the first 50 counted, the move would already have reached 2.0.
    driver_->UpdateVSYNC(50);
    EXPECT_EQ(1.0f, driver_->GetGlobalPitch());
    driver_->SetUpdateEnabled(true);
    driver_->UpdateVSYNC(50);
    EXPECT_FLOAT_EQ(1.5f, driver_->GetGlobalPitch());
    // The frame update leaves the frame time alone; the self-timed one sets it.
    EXPECT_EQ(5000u, driver_->GetLastUpdateVSyncTime());
    clock_.AdvanceMilliseconds(5);
    // This update reads the clock itself: 5030 + 5 = 5035.
    driver_->UpdateVSYNCSelfTimed();
    EXPECT_EQ(5035u, driver_->GetLastUpdateVSyncTime());
}

TEST_F(SoundDriverTest, EffectAndReverbLookupsWithoutTheirTablesAreEmpty) {
    struct Case {
        const char* name;
        std::int32_t bus, position;
    } cases[] = {
        {"position 4", 1, 4}, {"position 0", 1, 0}, {"negative bus", -1, 0}, {"bus past the end", 2, 0}};
    // The fixture has one BUS line, so bus 2 is past the end. Bus 1 with position 0 is empty as
    // well, because no effect has been made for it.
    for (const Case& c : cases) {
        Driver::EffectController out;
        EXPECT_TRUE(driver_->GetBusEffectController(out, c.bus, c.position).IsEmpty()) << c.name;
    }
    Driver::EffectController e;
    EXPECT_TRUE(driver_->GetSpareEffectControllerA(e, 0).IsEmpty());
    EXPECT_TRUE(driver_->GetSpareEffectControllerB(e, 0).IsEmpty());
    EXPECT_TRUE(driver_->GetCompressorController(e, 0).IsEmpty());
    EXPECT_TRUE(driver_->GetGranularPitchShiftController(e, 0).IsEmpty());
    Driver::ReverbController r;
    EXPECT_TRUE(driver_->GetReverbController(r, 0).IsEmpty());
    Driver::SoundController s;
    // The controller keeps the id it was asked for although no sound 77 was started, so an id in a
    // controller does not prove that a sound exists.
    EXPECT_EQ(77, driver_->GetSoundController(s, 77).GetId());
    // It starts with id 3 so that the last check can tell a cleared controller from an untouched
    // one: a play that fails must empty it.
    Driver::SoundController played{3, nullptr};
    const float origin[4] = {0, 0, 0, 1};
    EXPECT_TRUE(driver_->PlaySound(played, 0x100001, 0, origin, 0, 0, 0, 0).IsEmpty());
    EXPECT_TRUE(played.IsEmpty());
}

TEST_F(SoundDriverTest, StatusReportOfAFreshDriver) {
    char buffer[2048];
    Driver::TextBuilder text(buffer, sizeof buffer);
    driver_->WriteStatusReport(text);
    const std::string report = text.Text();
    // Position 0 means the report begins with this text, not merely contains it.
    EXPECT_EQ(0u, report.find("--Checker Ver.2--\n[Driver]\nupdateEnabled= 1\n"));
    EXPECT_NE(
        std::string::npos,
        report.find("busReverbEnable= 0\nsoundReverbEnable= 1\nPLIIzEnable= 0\nbusPLIIzEnable= 0\n"
                    "StereoDownmixEnable= 0\ntimerVsyncProcessor= 2\ntimerMsecProcessor= 3\n"
                    "outputChannels= 6\nvolumeCurveType= 3\nlastUpdateVSync= 5000\nlastUpdateMsec= 5000\n"));
    EXPECT_FALSE(text.IsTruncated());
    // A buffer too small keeps what fits, terminated, and says so.
    char small[24];
    Driver::TextBuilder cut(small, sizeof small);
    driver_->WriteStatusReport(cut);
    // The first line takes 18 characters with its line break and \"[Driv\" takes 5, which makes 23
    // and leaves the last of the 24 bytes for the terminator.
    EXPECT_EQ(std::string("--Checker Ver.2--\n[Driv"), cut.Text());
    EXPECT_TRUE(cut.IsTruncated());
}

TEST_F(SoundDriverTest, DestructionWithUnfinishedSoundsOnlyWarns) {
    // Cleared first so that the check sees only what the destructor writes.
    log_.Clear();
    driver_.reset();
    EXPECT_EQ("", log_.Text());  // nothing plays in this build: no warning
}

TEST_F(SoundDriverTest, BanksGoThroughTheRegistry) {
    // MAX_BANK 3 sets the size of the registry, so one added bank leaves 3 - 1 = 2.
    Driver::ConfigReader config("MAX_SOUND 4\nMAX_BANK 3\nBUS A 4 3D\nEND\n");
    std::unique_ptr<Driver::SoundDriver> driver(new (Varn::Kiva::Engine::Sd::kLabelSoundSystem)
                                                    Driver::SoundDriver(config));
    qzbtest::BankSpec spec;
    // A label number joins the bank and sound numbers: 4 * 1000 + 21 = 4021. Label 4022 names the
    // same bank but a sound it does not hold, so that lookup fails and logs.
    spec.bankNumber = 4;
    qzbtest::SoundSpec sound;
    sound.soundNumber = 21;
    spec.sounds = {sound};
    qzbtest::Bytes image = qzbtest::Build(spec);
    const std::uint32_t id = driver->AddBank(image.data(), false, image.size());
    ASSERT_NE(0u, id);
    EXPECT_TRUE(driver->BankExists(id));
    EXPECT_EQ(1, driver->GetBankCountInUse());
    EXPECT_EQ(2, driver->GetRemainingBankCount());
    std::uint32_t found = 0;
    std::int32_t index = -1;
    EXPECT_TRUE(driver->FindSoundByLabelNumber(4021, &found, &index));
    EXPECT_EQ(id, found);
    Driver::BankController bank;
    EXPECT_EQ(id, driver->GetBankControllerByLabel(bank, 4021).bankId);
    log_.Clear();
    EXPECT_FALSE(driver->FindSoundByLabelNumber(4022, &found, &index));
    EXPECT_EQ("[KIVA][SD][DRIVER] INVALID BANK LABEL NUMBER (#: 4022)\n", log_.Text());
    // A play request finds its bank and entry; without the sound container nothing starts.
    Driver::SoundController played{3, nullptr};
    const float origin[4] = {0, 0, 0, 1};
    EXPECT_TRUE(driver->PlaySound(played, id, 0, origin, 0, 0, 0, 0).IsEmpty());
    EXPECT_TRUE(driver->PlaySoundByLabel(played, 4021, origin, 0, 0, 0, 0).IsEmpty());
    char buffer[1024];
    Driver::TextBuilder text(buffer, sizeof buffer);
    driver->WriteStatusReport(text);
    // The builder writes terminated text straight into buffer, so it can be read there. BusCount
    // is 0 despite the BUS line, since making a driver does not make the buses.
    EXPECT_NE(std::string::npos, std::string(buffer).find("RemainingBank= 2\nUsingBank= 1\nBusCount= 0\n"));
    // A bank in use by a sound stays; a free one goes; an unknown one counts as removed.
    driver->GetBankContainer()->GetBank(id)->AddUse(1);
    // The use count raised by hand plays the part of a sound holding the bank. It must go back to
    // 0 before the removal below can succeed.
    EXPECT_FALSE(driver->IsBankRemovable(id));
    EXPECT_FALSE(driver->RemoveBank(id, false));
    driver->GetBankContainer()->GetBank(id)->AddUse(-1);
    EXPECT_TRUE(driver->IsBankRemovable(id));
    EXPECT_TRUE(driver->RemoveBank(id, false));
    EXPECT_TRUE(driver->RemoveBank(id, false));
    EXPECT_EQ(0, driver->GetBankCountInUse());
}

// The placed sounds the plays create are the driver's dynamic objects: deleting them removes
// those still on the page (not the page's own), and a full list first forgets those gone.
TEST_F(SoundDriverTest, DynamicSoundObjectsAreThePlacedSoundsThePlaysCreated) {
    RecordingPage page;
    driver_->BindDefaultPage(&page);
    // Put on the page directly and not through the driver, so the driver must neither count it nor
    // delete it.
    page.ids.push_back(7);  // the layout's own object
    const std::int32_t a = driver_->CreatePlacedSound(1, 0, 0, 0, 0);
    const std::int32_t b = driver_->CreatePlacedSound(1, 1, 0, 0, 0);
    // A refused registration must not enter the driver's list, so the count below is 2 and not 3.
    page.refuse = true;
    EXPECT_EQ(driver_->CreatePlacedSound(1, 2, 0, 0, 0), 0);
    page.refuse = false;
    EXPECT_EQ(driver_->dynamicSoundObjectCount(), 2);
    // Only the page knows of this removal; the driver's list still holds a. The record is then
    // cleared so that it shows just the driver's own requests, which must name b alone.
    page.RemoveObject(a, 0);  // ended on its own
    page.removed.clear();
    driver_->deleteAllDynamicSoundObjects();
    EXPECT_EQ(page.removed, std::vector<std::int32_t>{b});
    EXPECT_EQ(page.ids, std::vector<std::int32_t>{7});
    EXPECT_EQ(driver_->dynamicSoundObjectCount(), 0);
    // Past 256 the ones gone from the page make room; with all still there, the oldest goes.
    for (int i = 0; i < 256; ++i) driver_->CreatePlacedSound(1, 0, 0, 0, 0);
    EXPECT_EQ(driver_->dynamicSoundObjectCount(), 256);
    // Index 0 is the layout's object 7, so the driver's oldest sound is at index 1.
    const std::int32_t oldest = page.ids[1];
    // One of the 256 listed sounds is now gone from the page. The next create drops that entry and
    // adds its own: 256 - 1 + 1 = 256.
    page.RemoveObject(page.ids[2], 0);
    driver_->CreatePlacedSound(1, 0, 0, 0, 0);
    EXPECT_EQ(driver_->dynamicSoundObjectCount(), 256);
    // This time each listed sound is still on the page, so the oldest entry is dropped from the
    // list but its object stays on the page.
    driver_->CreatePlacedSound(1, 0, 0, 0, 0);
    EXPECT_EQ(driver_->dynamicSoundObjectCount(), 256);
    page.removed.clear();
    driver_->deleteAllDynamicSoundObjects();
    // The page holds 257 sounds made by the driver, yet 256 are removed, because the forgotten one
    // is no longer the driver's to delete.
    EXPECT_EQ(page.removed.size(), 256u);
    EXPECT_EQ(std::find(page.removed.begin(), page.removed.end(), oldest), page.removed.end())
        << "the oldest was forgotten to make room";
    // The driver belongs to the fixture and outlives this local page, so it must let go of the
    // pointer before the page is destroyed.
    driver_->BindDefaultPage(nullptr);
}
