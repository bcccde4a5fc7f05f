// The Sound, SoundSession and CharaQuery natives over a sound root on the real driver (null
// output), with the buses recorded: called as the machine calls them, and from a compiled
// script.
#include <Kiva/Engine/Sd/Driver/SoundDriver.h>
#include <Kiva/Engine/Sd/SoundSystem.h>
#include <app/common/lang/java/vm/ClassTable.h>
#include <app/common/lang/java/vm/JavaVm.h>
#include <app/common/lang/java/vm/VmContext.h>
#include <app/common/lang/java/vm/VmRegion.h>
#include <app/common/natives/JavaNativeInterfaceSound.h>
#include <app/common/natives/JavaNativeInterfaceVireo.h>
#include <app/common/field/FieldBGMPriorityManager.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/sound/BgmManager.h>
#include <app/common/sound/java/SessionRecord.h>
#include <util/lib_sys/DelegateQueue.h>
#include <util/lib_sys/GameHeapService.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../lang/java/JavaTestSupport.h"
#include "../sound/SoundRootFixture.h"

using namespace vireo::sound;
using roottest::count;
using roottest::N;
namespace vm = vireo::lang::java;
namespace SoundSystem = Varn::Kiva::Engine::Sd::SoundSystem;

namespace {

// Bus calls with their fades.
class FadeBusProxy final : public driver::IBusProxy {
public:
    // The kind is the call's letter: v volume, p pause, h hard pause, r resume, s stop. Only a
    // volume call carries a value; the others store 0 there.
    struct Call {
        char kind;
        std::int32_t bus;
        float value, fade;
    };
    explicit FadeBusProxy(std::vector<Call>* calls) : calls_(calls) {}
    void setVolume(std::int32_t bus, float volume, float fade) override {
        calls_->push_back({'v', bus, volume, fade});
    }
    void pause(std::int32_t bus, float fade) override { calls_->push_back({'p', bus, 0, fade}); }
    void pauseHard(std::int32_t bus, float fade) override { calls_->push_back({'h', bus, 0, fade}); }
    void resume(std::int32_t bus, float fade) override { calls_->push_back({'r', bus, 0, fade}); }
    void stopSounds(std::int32_t bus, float fade) override { calls_->push_back({'s', bus, 0, fade}); }

private:
    // Borrowed from the fixture, which reads and clears the same vector while the proxy is
    // installed.
    std::vector<Call>* calls_;
};

// Asks the driver for up to 32 playing banks and searches them for this one; the tests here load
// two at most, well inside that limit.
bool playing(std::uint32_t bank) {
    std::uint32_t ids[32];
    const std::int32_t n = SoundSystem::GetPlayingSoundBanks(ids, 32);
    for (std::int32_t i = 0; i < n; ++i)
        if (ids[i] == bank) return true;
    return false;
}

// A row is found by its class and method names together, compared exactly. The descriptor plays no
// part, so the first row with both names wins; null means there is none.
vm::NativeFunction rowOf(const char* cls, const char* method) {
    for (std::size_t i = 0; i < vm::natives::soundRowCount(); ++i) {
        const vm::NativeRow& row = vm::natives::soundRows()[i];
        if (std::strcmp(row.className, cls) == 0 && std::strcmp(row.methodName, method) == 0)
            return row.function;
    }
    return nullptr;
}

// The queue source and the scene host's callback are lambdas without captures, so what they need
// lives in these two globals. gQueue points at a queue local to one test and is valid only while
// that test runs.
vireo::DelegateQueue* gQueue = nullptr;
std::vector<std::string> gStopped;

}  // namespace

class SoundNativesTest : public SoundRootTest {
protected:
    void SetUp() override {
        SoundRootTest::SetUp();
        ASSERT_TRUE(vm::initVmRegion());
        context = vm::JavaVm::acquireContext(vm::kPoolNorm);
        SoundModule::getInstance();
        BusManager::setInstance(new BusManager(new FadeBusProxy(&calls)));
        // Drops whatever the set-up itself sent to the buses, so that a test sees only the calls
        // it caused.
        calls.clear();
    }
    void TearDown() override {
        // Undone here and not in the tests, so that a test that stops at a failed ASSERT cannot
        // leave its local queue or a refusing pool to the next one.
        vireo::scene::setMainQueueSource(nullptr);
        vireo::sound::testing::setSoundPoolRefusing(false);
        // The script texts and vectors live until here, after the last native call of the test, so
        // no test has to free its own arguments.
        for (void* block : blocks) vm::vmFree(block);
        vm::JavaVm::releaseContext(context);
        BusManager::setInstance(nullptr);
        gStopped.clear();
        SoundRootTest::TearDown();
    }
    // Pushes a string argument as a script would. Null becomes an object slot with value 0; any
    // other text is copied into the machine's memory with its terminator, while the slot's length
    // leaves the terminator out: "grp" takes 4 bytes and has length 3.
    void text(const char* t) {
        if (!t) {
            vm::pushSlot(context, vm::VmSlot{vm::kSlotObject, 0, 0});
            return;
        }
        const std::size_t length = std::strlen(t);
        auto* block = static_cast<char*>(vm::vmAllocate(length + 1));
        std::memcpy(block, t, length + 1);
        blocks.push_back(block);
        vm::pushSlot(context, vm::VmSlot{vm::kSlotCharArray, std::uint16_t(length), vm::vmOffset(block)});
    }
    // A float travels as its raw 32 bits in a primitive slot, not converted to an integer: 0.5f is
    // pushed as 0x3F000000.
    void real(float f) {
        std::uint32_t bits;
        std::memcpy(&bits, &f, 4);
        vm::pushSlot(context, vm::VmSlot{vm::kSlotPrimitive, 0, bits});
    }
    void integer(std::int32_t v) { vm::pushInt(context, v); }
    // Runs the row directly on the context. The arguments must already be pushed in declared
    // order, and any answer is left on top of the stack for the test to pop.
    void call(const char* cls, const char* method) {
        vm::NativeFunction f = rowOf(cls, method);
        ASSERT_NE(f, nullptr) << method;
        f(context);
    }
    // Slots in use, counted down from the empty stack. A test that ends at 0 has shown that its
    // natives took all their arguments and that it popped every answer.
    std::int32_t depth() const { return std::int32_t(context->emptyStack() - context->stackTop); }
    // The volume calls on the driver buses a game bus drives.
    std::vector<FadeBusProxy::Call> volumesOf(std::int32_t gameBus) const {
        std::vector<FadeBusProxy::Call> out;
        for (const auto& c : calls)
            if (c.kind == 'v' && BusManager::ownerOf(c.bus) == gameBus) out.push_back(c);
        return out;
    }

    vm::VmContext* context = nullptr;
    std::vector<void*> blocks;
    std::vector<FadeBusProxy::Call> calls;
};

TEST_F(SoundNativesTest, BusNamesAreExactAndUnknownNamesReportAndFallToTheMasterBus) {
    struct Case {
        const char* name;
        std::int32_t bus;
        bool reported;
    };
    // The last two cases are the refusals: "Music" differs from "music" only in its capital, and
    // null is no name at all. Both give bus 0, the same number as "master", so only the report
    // tells them apart.
    for (const Case& k :
         {Case{"master", 0, false}, Case{"music", 1, false}, Case{"se", 2, false}, Case{"voice", 3, false},
          Case{"system", 4, false}, Case{"env", 5, false}, Case{"foot_step", 6, false},
          Case{"menu", 7, false}, Case{"Music", 0, true}, Case{nullptr, 0, true}}) {
        SCOPED_TRACE(k.name ? k.name : "<null>");
        plat::os::testing::DebugOutputCapture capture;
        EXPECT_EQ(vm::natives::busNumberFromName(k.name), k.bus);
        EXPECT_EQ(count(capture.Text(), "というbus名は存在しない"), k.reported ? 1 : 0) << capture.Text();
    }
    plat::os::testing::DebugOutputCapture capture;
    text("Music");
    real(0.5f);
    call("Sound", "setScriptBusVolume");
    EXPECT_EQ(count(capture.Text(), "[Music] というbus名は存在しない"), 1) << capture.Text();
    // The unknown name still has an effect: the volume lands on bus 0 of layer 3, the layer the
    // script rows write.
    EXPECT_FLOAT_EQ(getBusLayerVolume(3, 0), 0.5f);
    ASSERT_FALSE(volumesOf(0).empty());
    // The script passed a name and a volume but no fade, so the quarter second comes from the
    // native.
    EXPECT_FLOAT_EQ(volumesOf(0).back().fade, 0.25f);
    EXPECT_EQ(depth(), 0);
}

TEST_F(SoundNativesTest, TheLayer2PairSilencesAndRestoresItsFiveBusesOverOneSecond) {
    call("Sound", "silenceLayer2Buses");
    for (std::int32_t bus = 0; bus < 8; ++bus) {
        // By the names checked above these are music, se, voice, env and foot_step; master, system
        // and menu must keep their full volume.
        const bool member = bus == 1 || bus == 2 || bus == 3 || bus == 5 || bus == 6;
        EXPECT_FLOAT_EQ(getBusLayerVolume(2, bus), member ? 0.0f : 1.0f) << bus;
    }
    ASSERT_FALSE(calls.empty());
    // Checked before the restore is called, so these are the fades of the silencing alone.
    for (const auto& c : calls) EXPECT_FLOAT_EQ(c.fade, 1.0f) << c.bus;
    call("Sound", "restoreLayer2Buses");
    for (std::int32_t bus : {1, 2, 3, 5, 6}) EXPECT_FLOAT_EQ(getBusLayerVolume(2, bus), 1.0f) << bus;
    // The scripts' mute layer is 3: a mute holds the bus until the same layer lets it go.
    text("se");
    real(0.0f);
    call("Sound", "muteBus");
    text("se");
    real(0.0f);
    call("Sound", "unmuteBus");
    // Counts over the whole test. The first check below matters: without it, a mute that never
    // reached the driver would pass as 0 pauses equal to 0 resumes.
    std::int32_t pauses = 0, resumes = 0;
    for (const auto& c : calls) {
        pauses += c.kind == 'p';
        resumes += c.kind == 'r';
    }
    EXPECT_GT(pauses, 0);
    EXPECT_EQ(pauses, resumes);
    EXPECT_EQ(depth(), 0);
}

TEST_F(SoundNativesTest, PlaysGoTwoDimensionalWithoutAPositionAndKeyedPlaysRefuseNone) {
    const std::uint32_t tone = load("grp", "tone");
    const std::uint32_t keyed = load("grp", "keyed");
    text("grp");
    text("tone");
    // A null position, pushed between the sound's name and its fade. playSe accepts it and plays
    // without a place; the same slot given to playSeByKey below cancels the play.
    vm::pushSlot(context, vm::VmSlot{vm::kSlotObject, 0, 0});
    real(0.0f);
    call("Sound", "playSe");
    settle();
    EXPECT_TRUE(playing(tone));
    {
        // Opened only around the keyed play, so the count covers that one call.
        plat::os::testing::DebugOutputCapture capture;
        text("k1");
        text("grp");
        text("keyed");
        vm::pushSlot(context, vm::VmSlot{vm::kSlotObject, 0, 0});
        real(0.0f);
        call("Sound", "playSeByKey");
        EXPECT_EQ(
            count(capture.Text(),
                  "サウンド: playSeByKeyは、座標 null を受け付けません。[keyed] の再生をキャンセルします"),
            1)
            << capture.Text();
    }
    settle();
    // The report alone would not prove the cancel; the bank must be silent too.
    EXPECT_FALSE(playing(keyed));
    text("grp");
    text("tone");
    real(0.0f);
    call("Sound", "stopSe");
    settle();
    settle();
    EXPECT_FALSE(playing(tone));
    EXPECT_EQ(depth(), 0);
}

// A keyed sound plays placed and stops at once by its key, whatever fade the script gives.
TEST_F(SoundNativesTest, AKeyedSoundStopsAtOnceByItsKey) {
    const std::uint32_t keyed = load("grp", "keyed");
    const float here[3] = {1.0f, 0.0f, 1.0f};
    // A script vector is an object whose x, y and z fields are one slot each. The block has room
    // for four slots, and three are filled.
    auto* fields = static_cast<vm::VmSlot*>(vm::vmAllocate(4 * sizeof(vm::VmSlot)));
    blocks.push_back(fields);
    for (int i = 0; i < 3; ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, &here[i], 4);
        fields[i] = vm::VmSlot{vm::kSlotPrimitive, 0, bits};
    }
    text("k1");
    text("grp");
    text("keyed");
    // 24 is the size in bytes of the three fields, 8 for each slot.
    vm::pushSlot(context, vm::VmSlot{vm::kSlotObject, 24, vm::vmOffset(fields)});
    real(0.0f);
    call("Sound", "playSeByKey");
    settle();
    EXPECT_TRUE(playing(keyed));
    text("k1");
    // A deliberately long fade: if the native passed it on, the bank would still be playing after
    // the two settles below.
    real(30.0f);
    call("Sound", "stopSeByKey");
    settle();
    settle();
    EXPECT_FALSE(playing(keyed)) << "a 30-second fade would still be sounding";
    EXPECT_EQ(depth(), 0);
}

TEST_F(SoundNativesTest, NamesAreCutToFifteenAndOnlyTheExactDeleteCommandReachesTheDriver) {
    // A 20-character session name is the session of its first 15.
    text("sess_abcdefghijklmno");
    integer(2);
    call("SoundSession", "createSoundSession");
    EXPECT_TRUE(SoundModule::getSessionRecord()->hasSession(N("sess_abcdefghij")));
    text("sess_abcdefghij");
    real(0.0f);
    call("SoundSession", "destroySoundSession");
    EXPECT_FALSE(SoundModule::getSessionRecord()->hasSession(N("sess_abcdefghij")));
    // Three near misses come first: a small first letter, an added s, and null. The exact command
    // is last, and every one of them must take its single argument off the stack.
    for (const char* command : {"deleteAllDynamicSoundObject", "DeleteAllDynamicSoundObjects",
                                static_cast<const char*>(nullptr), "DeleteAllDynamicSoundObject"}) {
        text(command);
        call("Sound", "deleteDynamicSoundObjects");
    }
    EXPECT_EQ(SoundSystem::GetSoundDriver()->dynamicSoundObjectCount(), 0);
    EXPECT_EQ(depth(), 0);
}

TEST_F(SoundNativesTest, SessionsReturnTheirProxyAndAnExhaustedPoolCreatesNone) {
    // Taken before the first session is made, so that an equal count after the destroy shows that
    // create and destroy balance.
    const std::uint32_t before = vireo::getSoundObjectPools()->freeBlockCount(0);
    text("sess");
    integer(4);
    call("SoundSession", "createSoundSession");
    text("sess");
    call("SoundSession", "hasSoundSession");
    EXPECT_EQ(std::int32_t(vm::popSlot(context).value), 1);
    text("sess");
    real(0.0f);
    call("SoundSession", "destroySoundSession");
    EXPECT_EQ(vireo::getSoundObjectPools()->freeBlockCount(0), before) << "the proxy went back to its pool";

    // Stays on for the rest of the test, and TearDown turns it off. The failed create must report
    // itself and leave no session in the record, not a half-made entry.
    vireo::sound::testing::setSoundPoolRefusing(true);
    plat::os::testing::DebugOutputCapture capture;
    text("sess");
    integer(4);
    call("SoundSession", "createSoundSession");
    EXPECT_EQ(count(capture.Text(), "SoundSession[sess] を作れません"), 1) << capture.Text();
    EXPECT_EQ(SoundModule::getSessionRecord()->count(), 0);

    text("abc");
    call("SoundSession", "duplicateString");
    const vm::VmSlot copy = vm::popSlot(context);
    // Unlike the slots that text() pushes, the returned string counts its terminator: "abc" gives
    // 4, not 3.
    EXPECT_EQ(copy.aux, 4) << "the length field counts the terminator";
    EXPECT_STREQ(vm::vmText(copy.value), "abc");
    // A null name and a name nobody has give the same answer, so a script needs only one check.
    for (const char* name : {static_cast<const char*>(nullptr), "nobody_here"}) {
        text(name);
        call("CharaQuery", "getCharaSceneHandle");
        EXPECT_EQ(std::int32_t(vm::popSlot(context).value), -1) << (name ? name : "<null>");
    }
    EXPECT_EQ(depth(), 0);
}

TEST_F(SoundNativesTest, ActorSoundsRunOnTheMainQueueInALaterTurnWithCopiedNames) {
    vireo::DelegateQueue queue(nullptr, 0x4000);
    gQueue = &queue;
    // Set before any actor row is called: the rows post their work to this queue instead of doing
    // it on the spot.
    vireo::scene::setMainQueueSource([] { return gQueue; });
    SoundSceneHost host;
    host.stopSceneActorSound = [](const FixedName& object, const FixedName& sound, float) {
        // The length is bounded by 16, so a name that filled its whole array would still be read
        // inside it.
        gStopped.push_back(std::string(object.chars, strnlen(object.chars, 16)) + "/" +
                           std::string(sound.chars, strnlen(sound.chars, 16)));
        return true;
    };
    setSoundSceneHost(host);
    // The sound comes first and the actor second in the script's order, while the host gets the
    // object first; hence "hero/tone" below.
    text("tone");
    text("hero");
    real(0.0f);
    call("Sound", "stopSeOnActor");
    // Eighty characters, far longer than the fifteen a name keeps, to send an oversized joint name
    // through the deferred call.
    const std::string joint(80, 'j');
    text("grp");
    text("tone");
    text("nobody");
    text(joint.c_str());
    real(0.0f);
    integer(1);
    call("Sound", "playSeOnActorOfGroup");
    EXPECT_EQ(depth(), 0);
    // The script's texts are gone before the main thread's turn: the blocks hold copies.
    for (void* block : blocks) std::memset(block, 'x', 4);
    EXPECT_TRUE(gStopped.empty()) << "nothing runs before the main thread's turn";
    // One entry for each of the two calls, even though no actor is called "nobody": the actor is
    // not looked for until the queue runs.
    EXPECT_EQ(queue.getPendingCount(), 2);
    queue.run();
    ASSERT_EQ(gStopped.size(), 1u);
    EXPECT_EQ(gStopped[0], "hero/tone");
    EXPECT_EQ(queue.getPendingCount(), 0);
    gQueue = nullptr;
}

TEST_F(SoundNativesTest, FieldMusicRowsWithoutAFieldChangeNothingAndBattleMusicRowsRefuse) {
    // One capture spans all three rows, yet each count stays 1: the search minds capitals, so
    // "playBgmBattle" is not found inside "lazyPlayBgmBattle".
    plat::os::testing::DebugOutputCapture capture;
    for (const char* method : {"playBgmBattle", "lazyPlayBgmBattle", "stopBgmBattle"}) {
        text("music_x");
        real(0.0f);
        call("Sound", method);
        EXPECT_EQ(count(capture.Text(),
                        std::string(method) + ":バトル曲の操作はシネマからかBGMマネージャからのみ受け付ける"),
                  1)
            << method;
    }
    text("ignored");
    real(1.0f);
    call("Sound", "stopFieldBgm");
    // Takes no arguments, like getCurrentBgm after it, which still pushes a string slot without a
    // field to ask.
    call("Sound", "holdFieldBgmForCinema");
    call("Sound", "getCurrentBgm");
    const vm::VmSlot current = vm::popSlot(context);
    EXPECT_STREQ(vm::vmText(current.value), "");
    EXPECT_EQ(depth(), 0);
}

// The field's music as the field music rows drive it: every bank loaded, the calls kept.
class RecordingFieldMusic final : public vireo::field::FieldBgmSound {
public:
    // Always loaded, so a requested tune never has to wait for its bank and a few updates are
    // enough to start it.
    bool isLoaded(const FixedName&) override { return true; }
    void play(const FixedName& name, float, float) override { calls.push_back("play " + std::string(name.c_str())); }
    void stop(const FixedName& name, float) override { calls.push_back("stop " + std::string(name.c_str())); }
    void pause(const FixedName& name, float) override { calls.push_back("pause " + std::string(name.c_str())); }
    void resume(const FixedName& name, float) override { calls.push_back("resume " + std::string(name.c_str())); }
    FixedName currentBgm() override { return FixedName{}; }
    float currentVolume() override { return 1.0f; }
    void setCurrentVolume(float, float) override {}
    std::int32_t requestBank(const FixedName&, const FixedName&, std::int32_t, bool) override { return 1; }
    std::int32_t loadedBanks(const FixedName&, FixedName*, std::int32_t) override { return 0; }
    // One line for each call, the verb and then the tune, such as "stop bgm_field"; volumes and
    // fades are not kept.
    std::vector<std::string> calls;
};

// The field music rows reach the field's priority manager on layer 1: a stop takes the
// layer's own request whatever name the script gives; the cinema hold and the keep flag are
// the manager's.
TEST_F(SoundNativesTest, FieldMusicRowsDriveLayerOneOfThePriorityManager) {
    RecordingFieldMusic music;
    // The recorder is a local, so it must be taken out again before the test returns.
    vireo::field::setFieldBgmSound(&music);
    vireo::field::FieldObjectManager* objects = vireo::field::FieldObjectManager::create();
    vireo::field::FieldBGMPriorityManager& priority = objects->bgmPriority();
    text("bgm_field");
    real(0.0f);
    call("Sound", "playFieldBgm");
    // The row only files a request; the manager acts on it in its updates, so it is given several
    // before the layer is looked at.
    for (int i = 0; i < 8; ++i) priority.update(30000);
    EXPECT_STREQ(priority.m_layers[1].getActiveRequest().c_str(), "bgm_field");
    text("not_the_one");
    real(0.0f);
    call("Sound", "stopFieldBgm");
    for (int i = 0; i < 8; ++i) priority.update(30000);
    // The script named "not_the_one", but the tune stopped is the one that layer 1 had active.
    EXPECT_NE(std::find(music.calls.begin(), music.calls.end(), "stop bgm_field"), music.calls.end());
    call("Sound", "holdFieldBgmForCinema");
    EXPECT_EQ(priority.m_layers[1].m_held, 1);
    call("Sound", "releaseFieldBgmFromCinema");
    EXPECT_EQ(priority.m_layers[1].m_held, 0);
    call("Sound", "keepBgmOnNextChange");
    EXPECT_EQ(priority.m_skipNextStop, 1u);
    EXPECT_EQ(depth(), 0);
    // The field's objects go first, while the recorder is still registered, so a call to the music
    // during their destruction would still find it.
    vireo::field::FieldObjectManager::destroy();
    vireo::field::setFieldBgmSound(nullptr);
}

// A compiled script over the classes as the program ships them.
class SoundScriptTest : public SoundNativesTest {
protected:
    void SetUp() override {
        SoundNativesTest::SetUp();
        table_.assign(vm::natives::soundRows(), vm::natives::soundRows() + vm::natives::soundRowCount());
        table_.insert(table_.end(), vm::natives::gameScriptRows(),
                      vm::natives::gameScriptRows() + vm::natives::gameScriptRowCount());
        // The table is handed over as a bare pointer without a length, so this empty row marks its
        // end.
        table_.push_back(vm::NativeRow{nullptr, nullptr, nullptr});
        vm::setNativeTable(table_.data());
        for (const char* cls : {"Game", "Sound", "SoundSession", "CharaQuery", "SoundDemo"})
            ASSERT_NE(vm::test::loadFixture("sound", cls), nullptr) << cls;
    }
    void TearDown() override {
        // The machine is restored while table_ still exists, since the natives were bound from its
        // rows.
        vm::test::restoreMachine();
        SoundNativesTest::TearDown();
    }
    std::vector<vm::NativeRow> table_;
};

TEST_F(SoundScriptTest, EveryListedNativeBindsToItsRow) {
    const std::vector<vm::test::ListedNative> listed = vm::test::listedNatives(VIREO_SOUND_NATIVES);
    // Equal counts catch what the loop cannot see: a row that is missing from the list.
    ASSERT_EQ(listed.size(), vm::natives::soundRowCount());
    for (const auto& n : listed) {
        SCOPED_TRACE(n.className + "." + n.method + n.descriptor);
        const vm::ClassRecord* cls = vm::findClass(n.className.c_str());
        ASSERT_NE(cls, nullptr);
        // Looked up with its descriptor as well, so a class whose method has other parameter types
        // fails here, before the function is compared.
        const vm::MethodRecord* method = vm::findMethod(cls, n.method.c_str(), n.descriptor.c_str());
        ASSERT_NE(method, nullptr);
        EXPECT_EQ(vm::nativeFunctionOf(method), rowOf(n.className.c_str(), n.method.c_str()));
    }
}

TEST_F(SoundScriptTest, AScriptPlaysTurnsABusDownAndKeepsASession) {
    const std::uint32_t tone = load("grp", "tone");
    int code = -1;
    // The script's own return value and the machine's code are checked apart: a call can finish
    // normally and still give the wrong answer.
    EXPECT_EQ(vm::test::callInt(context, "SoundDemo", "playAndSession", &code), 1111);
    EXPECT_EQ(code, vm::kCallDone);
    settle();
    EXPECT_TRUE(playing(tone));
    // Bus 1 is "music". The script's volume sits on layer 3, as it does when the row is called
    // directly, and its last volume call to the driver carries a fade of 2.
    EXPECT_FLOAT_EQ(getBusLayerVolume(3, 1), 0.5f);
    ASSERT_FALSE(volumesOf(1).empty());
    EXPECT_FLOAT_EQ(volumesOf(1).back().fade, 2.0f);
}
