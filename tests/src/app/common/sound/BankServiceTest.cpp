/*
 * Runs BankService against the sound system itself on the null output, with bank images built in
 * memory. A block given to addData becomes a bank in the driver under a new id; removeData takes
 * it out again unless a sound from it is playing. Successful adds and removals are checked against
 * the driver's own bank count, not just the service's answers.
 */
#include <Kiva/Engine/Sd/SoundSystem.h>
#include <app/common/sound/driver/BankService.h>
#include <plat/audio/Audio.h>
#include <plat/audio/AudioTesting.h>
#include <plat/os/Process.h>

#include <writers/QzbWriter.h>
#include <writers/TrackAssembler.h>

#include <memory>
#include <string>

#include "SoundFileFixture.h"

using namespace vireo::sound;
using namespace vireo::sound::driver;
namespace SoundSystem = Varn::Kiva::Engine::Sd::SoundSystem;

namespace {

const char kConfig[] = "MAX_SOUND 4\nMAX_BANK 8\nBUS A 4 2D\nEND\n";

// The sound system on the null output, and a bank image (made by the QZB writer) in a
// movable block.
class BankServiceTest : public SoundFiles {
protected:
    void SetUp() override {
        SoundFiles::SetUp();
        // Chosen before Initialize, so the sound system starts on the null output.
        plat::audio::setOutput(plat::audio::Output::Null);
        SoundSystem::Initialize(0, kConfig);
        // A fatal failure here makes gtest skip the test body yet still run TearDown, where
        // resetting the empty service does nothing.
        ASSERT_FALSE(SoundSystem::IsSilentMode());
        service.reset(new BankService);
    }
    void TearDown() override {
        service.reset();
        SoundSystem::Shutdown(false);
        SoundSystem::testing::Reset();
        plat::audio::testing::reset();
        // The blocks go last because the banks read from them: service and sound system must be
        // gone first.
        for (SoundBlock* block : blocks) MemoryBank::getInstance()->release(block, FixedName{});
        SoundFiles::TearDown();
    }
    SoundBlock* bankBlock() {
        qzbtest::BankSpec spec;
        qzbtest::SoundSpec sound;
        sound.bus = 1;
        sound.tracks = {0};
        spec.sounds = {sound};
        // A tone held for a minute: the sound plays until it is stopped.
        spec.tracks = {tracktest::Assemble("SelectAudio bank=1 index=0\nNoteOn\nWait ms=60000\nKeyOff\nEnd")};
        // 4800 samples at 48000 a second are a tenth of a second of constant level.
        std::vector<std::int16_t> tone(4800, 1000);
        spec.audio = {qzbtest::PcmAudio(tone, 1, 48000)};
        const qzbtest::Bytes image = qzbtest::Build(spec);
        SoundBlock* block = MemoryBank::getInstance()->allocate(std::int32_t(image.size()));
        // The block can move, so its address is good only between Lock and Unlock.
        std::memcpy(block->Lock(), image.data(), image.size());
        block->Unlock();
        MemoryBank::getInstance()->account(block, true);
        // Adding a block to the service does not hand it over; TearDown frees it whether or not
        // its bank was removed.
        blocks.push_back(block);
        return block;
    }
    std::unique_ptr<BankService> service;
    std::vector<SoundBlock*> blocks;
};

TEST_F(BankServiceTest, DataBecomesABankAndGoesAgain) {
    std::uint32_t id = 0;
    // gtest takes both operands by reference, so id is compared after addData has written it.
    EXPECT_EQ(service->addData(&id, bankBlock()), id);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(SoundSystem::GetBankCountInUse(), 1);
    EXPECT_FALSE(service->isInUse(id)) << "nothing plays from it";

    FixedName outcome{};
    EXPECT_EQ(service->removeData(&outcome, id), FixedName::fromText("success"));
    EXPECT_EQ(outcome, FixedName::fromText("success"));
    EXPECT_EQ(SoundSystem::GetBankCountInUse(), 0);
    EXPECT_FALSE(service->isInUse(id)) << "the bank controller reports it gone";
}

TEST_F(BankServiceTest, ABankPlayingASoundIsInUseAndStays) {
    std::uint32_t id = 0;
    service->addData(&id, bankBlock());
    ASSERT_NE(id, 0u);
    const float origin[4] = {0, 0, 0, 1};
    ASSERT_NE(SoundSystem::PlaySoundForId(id, 0, 1.0f, origin), 0);
    EXPECT_TRUE(service->isInUse(id));
    FixedName outcome{};
    EXPECT_EQ(service->removeData(&outcome, id), FixedName::fromText("fail"));
    EXPECT_EQ(SoundSystem::GetBankCountInUse(), 1) << "a refused removal leaves the bank bound";
    SoundSystem::StopEverything();
    // The bank is checked again after these updates, not straight after the stop call.
    SoundSystem::UpdateMSEC();
    SoundSystem::UpdateVSYNC(10);
    EXPECT_FALSE(service->isInUse(id));
    EXPECT_EQ(service->removeData(&outcome, id), FixedName::fromText("success"));
}

// A bank reads its data through the service's block source: the service going takes its
// banks from the driver first, a sound still playing one stopped, so nothing reads a freed
// source afterwards.
TEST_F(BankServiceTest, TheServiceGoingTakesItsBanksFromTheDriverFirst) {
    // One idle bank and one with a sound playing, so the destructor has to deal with both kinds.
    std::uint32_t quiet = 0, playing = 0;
    service->addData(&quiet, bankBlock());
    service->addData(&playing, bankBlock());
    ASSERT_NE(quiet, 0u);
    ASSERT_NE(playing, 0u);
    const float origin[4] = {0, 0, 0, 1};
    ASSERT_NE(SoundSystem::PlaySoundForId(playing, 0, 1.0f, origin), 0);
    SoundSystem::UpdateMSEC();
    ASSERT_EQ(SoundSystem::GetBankCountInUse(), 2);
    // TearDown resets the service again, which does nothing on the empty pointer.
    service.reset();
    EXPECT_EQ(SoundSystem::GetBankCountInUse(), 0);
    EXPECT_TRUE(SoundSystem::AreAllSoundsStopped());
}

TEST_F(BankServiceTest, NoDataOrBadDataAddsNoBank) {
    // Preset to a non-zero value, so the 0 found later proves that addData writes the id on
    // failure too.
    std::uint32_t id = 7;
    EXPECT_EQ(service->addData(&id, nullptr), 0u);
    EXPECT_EQ(id, 0u);
    SoundBlock* junk = MemoryBank::getInstance()->allocate(64);
    // A block filled with one repeated byte is no bank image, so addData has to turn it down by
    // its content.
    std::memset(junk->Lock(), 0x5a, 64);
    junk->Unlock();
    MemoryBank::getInstance()->account(junk, true);
    blocks.push_back(junk);
    id = 7;
    EXPECT_EQ(service->addData(&id, junk), 0u);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(SoundSystem::GetBankCountInUse(), 0);
}

// A stream needs its name in the sound dictionary: otherwise its bank goes again at once.
TEST_F(BankServiceTest, AStreamTheDictionaryLacksMakesNoBank) {
    plat::os::testing::DebugOutputCapture capture;
    std::uint32_t id = 9;
    EXPECT_EQ(service->createStreamBank(&id, FixedName::fromText("music_field"), true), 0u);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(service->findReader(1), nullptr);
    EXPECT_EQ(SoundSystem::GetBankCountInUse(), 0);
    const std::string text = capture.Text();
    EXPECT_NE(text.find("辞書に存在しないストリームファイル[music_field]"), std::string::npos) << text;

    capture.Clear();
    DummyStreamBankService dummy;
    // The dummy makes no stream bank either, but its message names music_vireo_e3 and not the name
    // it was asked for.
    EXPECT_EQ(dummy.createStreamBank(&id, FixedName::fromText("music_field"), true), 0u);
    EXPECT_NE(capture.Text().find("[music_vireo_e3]"), std::string::npos) << capture.Text();
    std::uint32_t added = 0;
    // Plain data still works through the dummy: it becomes a bank and can be removed.
    dummy.addData(&added, bankBlock());
    ASSERT_NE(added, 0u);
    FixedName outcome{};
    EXPECT_EQ(dummy.removeData(&outcome, added), FixedName::fromText("success"));
}

}  // namespace
