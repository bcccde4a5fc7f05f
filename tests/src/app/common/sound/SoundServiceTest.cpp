/*
 * Runs SoundService against the real driver on a null audio output, then SoundHandle alone against
 * a recording proxy. The service looks a sound up in the storage by group and name, starts it in
 * the driver and gives back a handle whose proxy talks to that driver sound. Much of what is
 * checked is report text, caught by a DebugOutputCapture that lives for the block under test.
 * Driver changes show only after settle(), so checks on which banks play usually follow one.
 */
#include <Kiva/Engine/Sd/SoundSystem.h>
#include <app/common/sound/ResourceStorage.h>
#include <app/common/sound/driver/BankService.h>
#include <app/common/sound/driver/SoundService.h>
#include <plat/audio/Audio.h>
#include <plat/audio/AudioTesting.h>
#include <plat/os/Process.h>
#include <plat/os/Thread.h>

#include <writers/QzbWriter.h>
#include <writers/TrackAssembler.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "SoundFileFixture.h"

using namespace vireo::sound;
using namespace vireo::sound::driver;
namespace SoundSystem = Varn::Kiva::Engine::Sd::SoundSystem;

namespace {

FixedName N(const char* text) { return FixedName::fromText(text); }
// For names built at run time, such as the numbered keys that fill the table.
FixedName N(const std::string& text) { return FixedName::fromText(text.c_str()); }
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
// Builds the role name in parentheses as it appears in a report, so a test can look for the role
// by its code.
std::string role(std::uint32_t code) { return std::string("(") + vireo::getReportRoleName(code) + ")"; }
std::int32_t count(const std::string& text, const std::string& part) {
    std::int32_t n = 0;
    // Moves on by one character after each hit, so overlapping matches would count as well.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

const char kConfig[] = "MAX_SOUND 160\nMAX_BANK 16\nBUS A 160 2D\nEND\n";
// The position that play3d reports for sounds other than footsteps; kHere is an ordinary place
// that draws no such report.
const float kOrigin[4] = {0.0f, 0.0f, 0.0f, 1.0f};
const float kHere[4] = {10.0f, 0.0f, 5.0f, 1.0f};

// The real driver on the null output, the bank service and the storage over it, and banks
// made by the QZB writer (one held tone each) loaded into groups as the load command would.
class SoundServiceTest : public SoundFiles {
protected:
    // Built from the bottom up: the driver must run before the bank service, the storage keeps a
    // pointer to that service, and the sound service one to the storage.
    void SetUp() override {
        SoundFiles::SetUp();
        plat::audio::setOutput(plat::audio::Output::Null);
        SoundSystem::Initialize(0, kConfig);
        ASSERT_FALSE(SoundSystem::IsSilentMode());
        banks = std::make_unique<BankService>();
        storage = std::make_unique<ResourceStorage>(banks.get());
        service.reset(new SoundService(storage.get(), false));
    }
    // Undone in the opposite order. The sounds are stopped and the driver updated before the
    // storage gives up its banks, because collectReleased has to succeed completely: a bank still
    // in use would leave it false. The driver shuts down only after the storage and bank service
    // are gone.
    void TearDown() override {
        service.reset();
        SoundSystem::StopEverything();
        settle();
        storage->releaseAll();
        EXPECT_TRUE(storage->collectReleased());
        storage.reset();
        banks.reset();
        SoundSystem::Shutdown(false);
        SoundSystem::testing::Reset();
        plat::audio::testing::reset();
        SoundFiles::TearDown();
    }
    // Runs one round of the driver's two updates by hand. No timer is started in this fixture, so
    // stops take effect when a test calls this.
    static void settle() {
        SoundSystem::UpdateMSEC();
        SoundSystem::UpdateVSYNC(10);
    }
    // Loads one bank as (group, name); its bank id.
    std::uint32_t load(const char* group, const char* name,
                       qzbtest::AudioSpec audio = qzbtest::PcmAudio(std::vector<std::int16_t>(480, 1000), 1, 48000)) {
        qzbtest::BankSpec spec;
        qzbtest::SoundSpec sound;
        sound.bus = 1;
        sound.tracks = {0};
        // The declared length, which getPlayTime later gives back as 2.5 seconds. It is
        // independent of the 60 second wait in the track below.
        sound.lengthMs = 2500;
        spec.sounds = {sound};
        // The note is held for 60 seconds, far longer than a test runs, so a sound that ended was
        // stopped and did not run out.
        spec.tracks = {tracktest::Assemble("SelectAudio bank=1 index=0\nNoteOn\nWait ms=60000\nKeyOff\nEnd")};
        spec.audio = {std::move(audio)};
        const qzbtest::Bytes image = qzbtest::Build(spec);
        SoundBlock* block = MemoryBank::getInstance()->allocate(std::int32_t(image.size()));
        std::memcpy(block->Lock(), image.data(), image.size());
        block->Unlock();
        MemoryBank::getInstance()->account(block, true);
        // The child covers the whole image, and the storage takes both: the block and the part of
        // it that holds the bank.
        SoundBlock* child = block->CreateSubHandle(0, std::uint32_t(image.size()), 128, "child");
        EXPECT_TRUE(storage->addSingleResource(N(group), N(name), block, child));
        return storage->getDataId(N(group), N(name));
    }
    // The driver fills the array and returns how many ids it wrote; only that many are copied, as
    // the rest is uninitialised.
    static std::vector<std::uint32_t> playingBanks() {
        std::uint32_t ids[32];
        const std::int32_t n = SoundSystem::GetPlayingSoundBanks(ids, 32);
        return std::vector<std::uint32_t>(ids, ids + n);
    }
    static bool playing(std::uint32_t bank) {
        for (std::uint32_t id : playingBanks())
            if (id == bank) return true;
        return false;
    }

    std::unique_ptr<BankService> banks;
    std::unique_ptr<ResourceStorage> storage;
    std::unique_ptr<SoundService> service;
};

// Both sounds start at the origin, but only the one that is no footstep is reported, and the
// report does not keep it from playing.
TEST_F(SoundServiceTest, APlayStartsADriverSoundAndOnlyFootstepsMayPlayAtTheOrigin) {
    const std::uint32_t step = load("a", "fstep");
    const std::uint32_t bang = load("a", "bang");
    SoundHandle handle;
    {
        plat::os::testing::DebugOutputCapture capture;
        service->play3d(&handle, N("a"), N("fstep"), kOrigin, 0.0f, 1, 0.0f, 0.0f);
        EXPECT_FALSE(has(capture.Text(), "座標(0,0,0)")) << capture.Text();
    }
    EXPECT_TRUE(handle.isStarted());
    EXPECT_TRUE(handle.isValid());
    EXPECT_TRUE(handle.isPlaying());
    EXPECT_EQ(handle.getBankId(), step);
    EXPECT_TRUE(handle.isFromBank(step));
    // Bank id 0 stands for no bank, so even a playing handle must not match it.
    EXPECT_FALSE(handle.isFromBank(0));
    EXPECT_EQ(std::string(handle.name()), "fstep");
    // The handle holds the only reference to its proxy. A copy shares the proxy and raises the
    // count to 2, and the end of the copy's scope brings it back to 1.
    EXPECT_EQ(handle.proxy()->refCount(), 1);
    {
        SoundHandle copy = handle;
        EXPECT_EQ(handle.proxy()->refCount(), 2);
    }
    EXPECT_EQ(handle.proxy()->refCount(), 1);

    plat::os::testing::DebugOutputCapture capture;
    SoundHandle other;
    service->play3d(&other, N("a"), N("bang"), kOrigin, 0.5f, 1, 0.0f, 0.0f);
    EXPECT_TRUE(has(capture.Text(), "サウンド: [bang]が座標(0,0,0)で再生されています")) << capture.Text();
    EXPECT_TRUE(has(capture.Text(), role(37 | 0x8000)));
    EXPECT_TRUE(other.isStarted()) << "it still plays (with a fade-in)";
    EXPECT_TRUE(playing(bang));

    handle.stop(0.0f);
    settle();
    // isValid follows the driver sound and turns false when it ends, while isStarted remembers
    // that the start once succeeded.
    EXPECT_FALSE(handle.isValid());
    EXPECT_TRUE(handle.isStarted()) << "started stays";
}

TEST_F(SoundServiceTest, AMissingSoundIsReportedAndStandsInAsTheErrorSound) {
    const std::uint32_t syserr = load("resident", "system_syserr");
    {
        plat::os::testing::DebugOutputCapture capture;
        SoundHandle handle;
        service->play3d(&handle, N("a"), N("se_gone"), kHere, 0.0f, 1, 0.0f, 0.0f);
        EXPECT_FALSE(handle.isStarted());
        EXPECT_FALSE(handle.isValid());
        EXPECT_EQ(count(capture.Text(), "がグループ[a]に読み込まれていない"), 1) << capture.Text();
        EXPECT_TRUE(has(capture.Text(), "Sound素材 [se_gone] がグループ[a]")) << capture.Text();
        EXPECT_TRUE(playing(syserr)) << "the error sound plays instead";
    }
    SoundSystem::StopEverything();
    settle();
    {
        // The sentinel group reports nothing but the stand-in still plays.
        plat::os::testing::DebugOutputCapture capture;
        SoundHandle handle;
        service->play2d(&handle, kErrorGroup, N("se_gone"), 0.0f, 1);
        EXPECT_TRUE(capture.Text().empty()) << capture.Text();
        EXPECT_TRUE(playing(syserr));
    }
    SoundSystem::StopEverything();
    settle();
    {
        // A second service over the same storage, differing only in the silent flag, with the
        // error sound still loaded.
        SoundService silent(storage.get(), true);
        SoundHandle handle;
        silent.play2d(&handle, N("a"), N("se_gone"), 0.0f, 1);
        EXPECT_TRUE(playingBanks().empty()) << "silent-missing plays nothing";
    }
    storage->releaseGroup(N("resident"));
    storage->collectReleased();
    plat::os::testing::DebugOutputCapture capture;
    SoundHandle handle;
    service->play2d(&handle, N("a"), N("se_gone"), 0.0f, 1);
    EXPECT_EQ(count(capture.Text(), "に読み込まれていない"), 2) << capture.Text();
    EXPECT_TRUE(has(capture.Text(), "[system_syserr] がグループ[resident]")) << capture.Text();
    EXPECT_TRUE(playingBanks().empty());
}

// Codes 0, 1, 5 and 8 count as a start; the others in the table give "fail" and one of two texts,
// chosen by whether a fade-in was asked for. readStartOutcome takes the code as an argument, so no
// driver sound has to fail for real.
TEST_F(SoundServiceTest, StartCodesOutsideTheSuccessSetFailWithTheirReports) {
    struct Case {
        std::int32_t code;
        bool fadeIn;
        bool success;
    } cases[] = {{0, false, true}, {1, false, true}, {5, true, true}, {8, false, true},
                 {2, false, false}, {3, true, false}, {4, false, false}, {6, false, false},
                 {7, true, false},  {9, false, false}};
    for (const Case& c : cases) {
        plat::os::testing::DebugOutputCapture capture;
        const FixedName outcome = readStartOutcome(c.code, N("se_x"), c.fadeIn);
        EXPECT_EQ(outcome, N(c.success ? "success" : "fail")) << c.code;
        const std::string text = capture.Text();
        if (c.success) {
            EXPECT_TRUE(text.empty()) << text;
            continue;
        }
        // The text shows the code in hexadecimal and then in decimal. All codes here are below 10,
        // where both look the same, so to_string serves for both.
        EXPECT_TRUE(has(text, "エラーコード: 0x" + std::to_string(c.code) + "(" + std::to_string(c.code) + ")"))
            << text;
        EXPECT_TRUE(has(text, c.fadeIn ? "[se_x]のSoundController#FadeInが失敗" : "[se_x]の SoundController#Start()が失敗"))
            << text;
        EXPECT_TRUE(has(text, role(7)));
    }
}

// One table holds the keys. A key in use refuses a second play, a full table refuses a new key,
// and entries whose sounds have ended are cleared out by the next keyed play.
TEST_F(SoundServiceTest, KeyedPlaysRefuseDuplicatesAndAFullTable) {
    ASSERT_NE(load("a", "se_key"), 0u);
    EXPECT_TRUE(service->play3dByKey(N("k0"), N("a"), N("se_key"), kHere, 0.0f, 1));
    {
        plat::os::testing::DebugOutputCapture capture;
        EXPECT_FALSE(service->play3dByKey(N("k0"), N("a"), N("se_key"), kHere, 0.0f, 1));
        EXPECT_TRUE(has(capture.Text(), "重複した'キー'[k0]で [se_key]を再生したので")) << capture.Text();
    }
    settle();
    EXPECT_EQ(playingBanks().size(), 1u) << "the second sound stopped at once";
    // k0 is already in the table, so counting from 1 to 127 brings it to exactly 128.
    for (int i = 1; i < SoundService::kKeyCapacity; ++i) {
        plat::os::testing::DebugOutputCapture capture;
        EXPECT_TRUE(service->play3dByKey(N("k" + std::to_string(i)), N("a"), N("se_key"), kHere, 0.0f, 1)) << i;
        // After the play with index i the table holds i + 1 keys. The warning starts at i = 102,
        // that is 103 keys, the first count above 80 percent of 128 (102.4), and repeats with
        // every later play.
        EXPECT_EQ(has(capture.Text(), "キーによる再生の容量が上限を越えつつあります"), i + 1 >= 103) << i;
        if (i + 1 == 103) {
            EXPECT_TRUE(has(capture.Text(), "vireo::sound::driver::SoundService::play3dByKey():  ")) << capture.Text();
            EXPECT_TRUE(has(capture.Text(), "(103/128)")) << capture.Text();
        }
    }
    EXPECT_EQ(service->keyCount(), 128);
    {
        plat::os::testing::DebugOutputCapture capture;
        // The 129th key. The play is refused with a report, and no older entry is pushed out for
        // it.
        EXPECT_FALSE(service->play3dByKey(N("k128"), N("a"), N("se_key"), kHere, 0.0f, 1));
        EXPECT_TRUE(has(capture.Text(), "'キー'[k128]の記憶容量が不足のため")) << capture.Text();
    }
    // The key leaves the table at once, although the sound has a second to fade. The same stop
    // then finds nothing and answers false, and the count drops from 128 to 127.
    EXPECT_TRUE(service->stopByKey(N("k5"), 1.0f));
    EXPECT_FALSE(service->stopByKey(N("k5"), 1.0f));
    EXPECT_EQ(service->keyCount(), 127);
    // Ended sounds leave the table at the next keyed play.
    service->stopEverything(0.0f);
    settle();
    // The 127 entries left over belong to ended sounds and are dropped first. That is why k0 is
    // accepted again and the count is 1.
    EXPECT_TRUE(service->play3dByKey(N("k0"), N("a"), N("se_key"), kHere, 0.0f, 1));
    EXPECT_EQ(service->keyCount(), 1);
}

// The kept bank is good for one stop only. The first call spares it and forgets it, so the second
// call, with nothing kept, stops everything and empties the key table.
TEST_F(SoundServiceTest, StopAllExceptKeptSparesTheKeptBankAndTheKeys) {
    const std::uint32_t music = load("a", "se_kept");
    const std::uint32_t other = load("a", "se_other");
    // Played by key so that the table has an entry whose sound the first stop ends.
    ASSERT_TRUE(service->play3dByKey(N("k"), N("a"), N("se_other"), kHere, 0.0f, 1));
    SoundHandle kept;
    service->play2d(&kept, N("a"), N("se_kept"), 0.0f, 1);
    service->selectKeptBank(N("a"), N("se_kept"));
    EXPECT_EQ(service->keptBank(), std::int32_t(music));
    service->stopAllExceptKept(0.0f);
    settle();
    EXPECT_TRUE(playing(music));
    EXPECT_FALSE(playing(other));
    // The entry stays although its sound was stopped; a keyed play or a full stop clears it later.
    EXPECT_EQ(service->keyCount(), 1) << "the table is not touched";
    // -1 means that no bank is kept.
    EXPECT_EQ(service->keptBank(), -1);

    service->stopAllExceptKept(0.0f);
    settle();
    EXPECT_TRUE(playingBanks().empty());
    EXPECT_EQ(service->keyCount(), 0) << "without a kept bank it is stopAll";
}

// The same operations are run on a loaded sound and on one that is not there. The second group
// answers false and leaves a report naming the sound.
TEST_F(SoundServiceTest, BankOperationsReportWhatIsNotLoaded) {
    const std::uint32_t bank = load("a", "se_loop");
    SoundHandle handle;
    service->play2d(&handle, N("a"), N("se_loop"), 0.0f, 1);
    EXPECT_TRUE(service->isLoaded(N("a"), N("se_loop")));
    EXPECT_TRUE(service->setVolume(N("a"), N("se_loop"), 0.5f, 0.1f));
    EXPECT_TRUE(service->pause(N("a"), N("se_loop"), 0.0f));
    EXPECT_TRUE(service->resume(N("a"), N("se_loop"), 0.0f));
    service->stop(N("a"), N("se_loop"), 0.0f);
    settle();
    EXPECT_FALSE(playing(bank));

    // Opened only now, so the text holds nothing from the operations that succeeded.
    plat::os::testing::DebugOutputCapture capture;
    EXPECT_FALSE(service->isLoaded(N("a"), N("se_none")));
    EXPECT_FALSE(service->setVolume(N("a"), N("se_none"), 0.5f, 0.0f));
    EXPECT_FALSE(service->pause(N("a"), N("se_none"), 0.0f));
    EXPECT_FALSE(service->resume(N("a"), N("se_none"), 0.0f));
    service->stop(N("a"), N("se_none"), 0.0f);
    // The same stop on a missing name that begins with music stays silent, which the last check
    // confirms.
    service->stop(N("a"), N("music_none"), 0.0f);
    const std::string text = capture.Text();
    EXPECT_TRUE(has(text, "音[se_none]が再生されていない状態で、ボリュームチェンジを発行した")) << text;
    EXPECT_TRUE(has(text, "pauseしようとした音素材 [se_none]")) << text;
    EXPECT_TRUE(has(text, "pause解除しようとした 音素材 [se_none]")) << text;
    EXPECT_TRUE(has(text, "読み込まれていないSound素材 [se_none] (グループ[a])を停止しようとした")) << text;
    EXPECT_FALSE(has(text, "music_none")) << "music names are not reported";
}

// Play time and sound index come from the driver's view of the running sound: 2500 ms in the bank
// gives 2.5 seconds, and the single track entry gives index 0.
TEST_F(SoundServiceTest, TheProxyAsksTheDriverItself) {
    load("a", "se_tone");
    SoundHandle handle;
    plat::os::testing::DebugOutputCapture capture;
    service->play2d(&handle, N("a"), N("se_tone"), 0.0f, 1);
    settle();
    ASSERT_TRUE(handle.isPlaying());
    EXPECT_FLOAT_EQ(handle.proxy()->getPlayTime(), 2.5f);
    EXPECT_EQ(handle.getSoundIndex(), 0) << "the one track-list entry, chosen at the start";
    handle.setControlValue(0.5f);
    handle.setLayoutFlagA(true);  // placed objects only: a driver sound ignores both
    handle.proxy()->setLayoutFlagB(true);
    EXPECT_TRUE(handle.isPlaying());
    // The ignored calls must not leave a report either; the capture has been open since before the
    // play.
    EXPECT_EQ(capture.Text(), "");
}

// Bytes that are no Ogg stream: the voice cannot open a decoder and the driver says so through
// the callback the service installed, which reports the text without its "[sd]".
TEST_F(SoundServiceTest, DriverMessagesAreReportedWithoutTheirHead) {
    // Starts from valid audio and replaces only the format, its header and the data, so the bank
    // itself still loads and the fault appears when the voice opens its stream.
    qzbtest::AudioSpec broken = qzbtest::PcmAudio(std::vector<std::int16_t>(480, 0), 1, 48000);
    broken.format = 6;
    broken.formatHeader.assign(28, 0);
    broken.formatHeader[0] = 2;
    broken.formatHeader[1] = 28;
    broken.formatHeader[2] = 0x5A;
    broken.data.assign(4096, 'x');
    load("a", "se_broken", broken);
    plat::os::testing::DebugOutputCapture capture;
    SoundHandle handle;
    service->play2d(&handle, N("a"), N("se_broken"), 0.0f, 1);
    // The message may take several updates to arrive. Up to 200 rounds with 5 ms of sleep give it
    // about a second, and the loop ends as soon as the text is there.
    for (int i = 0; i < 200 && !has(capture.Text(), "[ogg]"); ++i) {
        settle();
        plat::os::sleepMilliseconds(5);
    }
    const std::string text = capture.Text();
    EXPECT_TRUE(has(text, "[driver][ogg] ")) << text;
    EXPECT_FALSE(has(text, "[sd][driver][ogg]")) << text;
    EXPECT_TRUE(has(text, role(35))) << text;

    // Texts shorter than the head, and one that fills its record without an end.
    const auto callback = SoundSystem::GetErrorCallback();
    // The service installed this callback when it was made. Calling it directly allows records
    // that the driver would hardly produce on demand.
    ASSERT_NE(callback, nullptr);
    plat::os::testing::DebugOutputCapture edges;
    // Two characters are shorter than the four of "[sd]", so cutting the head without a length
    // check would run past the text.
    Varn::Kiva::Engine::Sd::Driver::ErrorRecord record{3, "ab"};
    callback(&record);
    // Overwrites the terminator too, so the callback must find the end by the size of the field.
    std::memset(record.text, 'z', sizeof record.text);
    callback(&record);
    EXPECT_EQ(count(edges.Text(), role(35)), 2) << edges.Text();
    // Exactly 252 letters come through: the first check shows that none is lost, the second that
    // nothing beyond them is read.
    EXPECT_TRUE(has(edges.Text(), std::string(252, 'z'))) << edges.Text();
    EXPECT_FALSE(has(edges.Text(), std::string(253, 'z'))) << edges.Text();
}

// Records what the handle asks of its proxy.
class RecordingProxy final : public ISoundControllerProxy {
public:
    // Both position calls log their own name and store the point, so the next getPos gives the
    // handle the place it was last moved to.
    void setPos(const float p[4]) override {
        calls.push_back("setPos");
        at(p);
    }
    void movePos(const float p[4]) override {
        calls.push_back("movePos");
        at(p);
    }
    // Not logged, like the other queries, so the call list holds only commands that change the
    // sound.
    void getPos(float out[4]) override {
        for (int i = 0; i < 4; ++i) out[i] = position[i];
    }
    void setVolume(float, float) override { calls.push_back("setVolume"); }
    void pause(float) override { calls.push_back("pause"); }
    void resume(float) override { calls.push_back("resume"); }
    void stop(float) override { calls.push_back("stop"); }
    void setControlValue(float) override { calls.push_back("setControlValue"); }
    // Logs the pitch cut to a whole number, which keeps the text free of decimals.
    void setPitch(float pitch, float) override { calls.push_back("setPitch " + std::to_string(int(pitch))); }
    float getPlayTime() override { return 0.0f; }
    void getBankId(std::uint32_t* out) override { *out = 7; }
    std::int32_t getSoundIndex() override { return 3; }
    // Both answers follow the one flag, so clearing it makes the sound look gone to the handle.
    bool isPlaying() override { return valid; }
    bool isValid() override { return valid; }
    std::int32_t getSoundId() override { return 42; }
    void setLayoutFlagA(bool) override {}
    void setLayoutFlagB(bool) override {}
    void at(const float p[4]) {
        for (int i = 0; i < 4; ++i) position[i] = p[i];
    }
    // The starting point from which the handle measures its first move.
    float position[4] = {0, 0, 0, 1};
    bool valid = true;
    std::vector<std::string> calls;
};

// The first move goes from the origin to x = 100, a distance of 100, and must jump with setPos.
// The second changes only y by 99.9 and must glide with movePos. So the border lies above 99.9 and
// no higher than 100.
TEST(SoundHandleTest, FarMovesJumpAndNearMovesGlide) {
    // On the heap because proxies are reference counted. The test keeps the raw pointer to read
    // the calls and to end the sound while the handle is still using it.
    auto* proxy = new RecordingProxy;
    proxy->addRef();
    SoundHandle handle(proxy, N("se_move"));
    const float far[4] = {100.0f, 0.0f, 0.0f, 1.0f};
    handle.updatePosition(far);
    const float near[4] = {100.0f, 99.9f, 0.0f, 1.0f};
    handle.updatePosition(near);
    EXPECT_EQ(proxy->calls, (std::vector<std::string>{"setPos", "movePos"}));
    handle.silencePitch();
    handle.restorePitch();
    EXPECT_EQ(handle.getSoundIndex(), 3);
    EXPECT_TRUE(handle.isFromBank(7));
    EXPECT_FALSE(handle.isFromBank(8));
    proxy->valid = false;
    // Removes the moves and pitch calls made so far, so that an empty list afterwards speaks for
    // the invalid handle alone.
    proxy->calls.clear();
    handle.stop(0.0f);
    handle.setPosition(far);
    handle.pause(0.0f);
    handle.setVolume(1.0f, 0.0f);
    handle.silencePitch();
    EXPECT_TRUE(proxy->calls.empty()) << "a handle whose sound went asks nothing";
    // The proxy would still write 7, so the handle must check validity before it compares bank
    // ids.
    EXPECT_FALSE(handle.isFromBank(7));
}

// Code may hold and call a handle that never played. The queries give fixed answers, -1 for
// indexes and 0 for ids, and the commands pass without effect.
TEST(SoundHandleTest, ADefaultHandleDoesNothingAndAnswersTheDefaults) {
    SoundHandle handle;
    EXPECT_FALSE(handle.isStarted());
    EXPECT_FALSE(handle.isValid());
    EXPECT_FALSE(handle.isPlaying());
    EXPECT_EQ(handle.getSoundIndex(), -1);
    EXPECT_EQ(handle.getBankId(), 0u);
    EXPECT_EQ(handle.getSoundId(), 0);
    EXPECT_EQ(handle.stateIndex(), -1);
    EXPECT_EQ(std::string(handle.name()), "");
    handle.stop(0.0f);
    handle.updatePosition(kHere);
    handle.setControlValue(1.0f);
    handle.setLayoutFlagA(true);
    // A default handle has a proxy too, and so does one after reset, so callers of proxy() need no
    // null check.
    ASSERT_NE(handle.proxy(), nullptr);
    SoundHandle copy = handle;
    // Resets the copy and not the original, which shared its proxy until then.
    copy.reset();
    EXPECT_NE(copy.proxy(), nullptr) << "never null";
}

}  // namespace
