/*
 * Drives the sound clips of a cut scene scheduler and checks what they ask of their listeners. A
 * test packs clip records into bytes, Build turns them into a running schedule, Frames executes
 * it, and the fake listeners write what they receive into string lists that the assertions
 * compare. Engine log output is captured the same way, through a global pointer set in SetUp and
 * cleared in TearDown. Build may run several times in a test while the recorded lists and look-up
 * counter carry on, so later cases clear what they are about to count.
 */
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Cut/CutScenePlayer/CutSceneObject.h>
#include <Kiva/Engine/Cut/Listeners/CutCharacterListener.h>
#include <Kiva/Engine/Cut/Plugins/IClipListenerHolder.h>
#include <Kiva/Engine/Cut/Plugins/ICutResourceListener.h>
#include <Kiva/Engine/Cut/Plugins/ICutSoundListener.h>
#include <Kiva/Engine/Cut/Plugins/SoundClips.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/ClipListenerHolderContainer.h>
#include <Kiva/Engine/Cut/Scheduler/ProxyActor.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../common/NullActor.h"
#include "CutTestClips.h"
#include "ScheduleStart.h"
#include <writers/ScheduleWriter.h>

namespace {

namespace Eng = ::Varn::Kiva::Engine;
namespace S = Eng::Cut::Scheduler;
namespace Pl = Eng::Cut::Plugins;
namespace P = Eng::Cut::CutScenePlayer;
namespace L = Eng::Cut::Listeners;
using cuttest::Bytes;
using cuttest::Put16;
using cuttest::Put32;
using Node = Eng::Dw::SceneGraph::Resource::ResourceNode;
using Controller = Eng::Sd::Driver::SoundController;

constexpr std::int32_t F = 10010;  // ticks per frame: 29 frames a second
// Gives the expected ticks for record fields that hold a frame count, such as fadeIn and fadeOut.
// The product is formed in 64 bits because frames * 300000 leaves the 32-bit range from 7159
// frames on; the division then truncates, so Ticks(10) is 103448.
std::int32_t Ticks(std::int32_t frames) { return static_cast<std::int32_t>(std::int64_t{frames} * 300000 / 29); }

// The log callback is a plain function with no context argument, so it reaches the running
// fixture's lines_ through this pointer. Null means no fixture is listening and Record drops the
// line.
std::vector<std::pair<std::string, int>>* gLines = nullptr;
int Record(const char* text, int level) {
    if (gLines) gLines->emplace_back(text, level);
    return 0;
}

// The length is bounded by 16 because a name that fills its field has no terminator to stop at.
std::string Name(const ::FixedName& n) { return std::string(n.chars, strnlen(n.chars, 16)); }

// Turns the calls the tests care about into text, in arrival order and in one list, so a test can
// check arguments, order and absence with string comparisons. Each line starts with a fixed word
// that Find and CountCalls use as a prefix; changing a word or the spacing breaks the expectations
// below.
class RecordingSounds : public Pl::ICutSoundListener {
public:
    std::vector<std::string> calls;
    // Volumes stay out of calls so that tests can compare them as floats and follow a fade from
    // value to value.
    std::vector<float> volumes;
    // The answer given by IsSoundReady; clearing it simulates a sound that has not finished
    // loading.
    bool ready = true;
    Controller made{};

    SoundController CreateSound(IClip*, IScheduleActor*, CutSceneObject*, ResourceReference*, ResourceNode* node,
                                std::int32_t sound) override {
        calls.push_back("create " + std::to_string(sound) + (node ? " node" : ""));
        // A recognisable id: finding id=41 in a later start or bind line shows that the controller
        // made here was passed on.
        made.id = 41;
        return made;
    }
    void RequestSound(IClip*, IScheduleActor*, CutSceneObject*, ResourceReference*, ResourceNode*,
                      std::int32_t sound, const SoundController&, bool fade, bool stopping) override {
        calls.push_back("request " + std::to_string(sound) + " fade=" + std::to_string(fade) +
                        " stopping=" + std::to_string(stopping));
    }
    bool StartSound(IClip*, IScheduleActor*, CutSceneObject*, const SoundController& c, ResourceNode*,
                    float fadeIn, float volume, std::int32_t ticks, std::int32_t kind, std::int32_t positional,
                    bool stopping, bool loop) override {
        // std::to_string prints six decimals and substr keeps four characters, so 0.8 becomes
        // 0.80. This cuts rather than rounds, and a value of 10 or more would keep only one
        // decimal.
        calls.push_back("start id=" + std::to_string(c.id) + " fadeIn=" + std::to_string(fadeIn).substr(0, 4) +
                        " vol=" + std::to_string(volume).substr(0, 4) + " ticks=" + std::to_string(ticks) +
                        " kind=" + std::to_string(kind) + " pos=" + std::to_string(positional) +
                        " stopping=" + std::to_string(stopping) + " loop=" + std::to_string(loop));
        return true;
    }
    void StopSound(IClip*, IScheduleActor*, CutSceneObject*, const SoundController&, ResourceNode*,
                   std::int32_t ticks, bool stopping) override {
        calls.push_back("stop ticks=" + std::to_string(ticks) + " stopping=" + std::to_string(stopping));
    }
    void SoundHook4(IClip*, IScheduleActor*, CutSceneObject*, const ::FixedName& name, std::uint32_t,
                    bool) override {
        calls.push_back("missing " + Name(name));
    }
    void SetSoundPosition(IClip*, IScheduleActor*, CutSceneObject*, const SoundController&, const Vector&) override {}
    void SetSoundVolume(IClip*, IScheduleActor*, CutSceneObject*, const SoundController&, float v,
                        std::int32_t) override {
        volumes.push_back(v);
    }
    void SetSoundTimedValue(IClip*, IScheduleActor*, CutSceneObject*, const SoundController&, float v,
                            std::int32_t) override {
        calls.push_back("pitch " + std::to_string(static_cast<int>(v)));
    }
    bool IsSoundReady(IClip*, IScheduleActor*, CutSceneObject*, ResourceNode*) override {
        calls.push_back("ready?");
        return ready;
    }
    void SoundHook9(IClip*, IScheduleActor*, CutSceneObject*, std::int32_t ticks, bool flag,
                    std::uint16_t value) override {
        calls.push_back("music " + std::to_string(ticks) + " " + std::to_string(flag) + " " + std::to_string(value));
    }
    void SoundHook10(IClip*, IScheduleActor*, CutSceneObject*, std::int32_t ticks, std::int32_t count,
                     const ::FixedName* names) override {
        std::string line = "effects " + std::to_string(ticks) + " " + std::to_string(count);
        // Only the first count names are read, so the line also shows how many the clip handed
        // over.
        for (std::int32_t i = 0; i < count; ++i) line += " " + Name(names[i]);
        calls.push_back(line);
    }
    void SetBGMVolume(IClip*, IScheduleActor*, CutSceneObject*, float v, std::int32_t ticks, bool flag,
                      std::uint8_t value) override {
        calls.push_back("bgm " + std::to_string(v).substr(0, 4) + " " + std::to_string(ticks) + " " +
                        std::to_string(flag) + " " + std::to_string(value));
    }
    bool PrepareSound(IClip*, IScheduleActor*, Pl::ICutResourceListener*, ResourceReference*, ::FixedName& name,
                      std::uint32_t, std::uint8_t flags) override {
        calls.push_back("prepare " + Name(name) + " " + std::to_string(flags));
        return false;
    }
};

// The sound's node appears on the n-th look-up (0: never).
class Resources : public Pl::ICutResourceListener {
public:
    // Look-ups are counted before the comparison, so 1 means found at the first attempt and 3
    // means two failures first. The counter is not reset by Build.
    int availableOn = 1;
    int lookups = 0;
    Node* node = nullptr;
    void RequestResource(IClip*, IScheduleActor*, ResourceReference*, const std::uint32_t (&)[4]) override {}
    std::int32_t ReleaseResource(IClip*, IScheduleActor*, ResourceReference*, std::int32_t) override { return 0; }
    ResourceNode* FindResource(IClip*, IScheduleActor*, ResourceReference*, const ::FixedName&,
                               std::uint32_t) override {
        ++lookups;
        return availableOn != 0 && lookups >= availableOn ? node : nullptr;
    }
    ResourceNode* FindResourceAlias(IClip*, IScheduleActor*, ResourceReference*, const ::FixedName&,
                                    std::uint32_t) override {
        return nullptr;
    }
    bool IsResourceReady(IClip*, IScheduleActor*, const ::FixedName&, std::uint32_t*, std::uint32_t value) override {
        // Bit 0 of the asked value decides the answer, so a test picks the result through the
        // record itself: 2 is not ready, 3 is ready.
        return (value & 1) != 0;
    }
};

class Characters : public L::CutCharacterListener {
public:
    std::vector<std::string> calls;
    // Joint and controller may each be null; they are then written as "none" and id=0, so an
    // unexpected null shows up as a failed comparison instead of a crash.
    void CheckConstrainJoint(IClip*, IScheduleActor*, const char* joint, const Controller* sound,
                             Node* node) override {
        calls.push_back(std::string("bind ") + (joint ? joint : "none") + " id=" + std::to_string(sound ? sound->id : 0) +
                        (node ? " node" : ""));
    }
    void CharacterHook23(IClip*, IScheduleActor*, const char* name, float value) override {
        calls.push_back(std::string("unbind ") + name + " " + std::to_string(value).substr(0, 4));
    }
};

// Hands out whatever the pointers hold at the time of the call. Setting one to null before a Build
// simulates a game that does not supply that listener.
class Holder : public cuttest::EmptyHolder {
public:
    Pl::ICutSoundListener* sounds = nullptr;
    Pl::ICutResourceListener* resources = nullptr;
    Pl::ICutCharacterListener* characters = nullptr;
    Pl::ICutSoundListener* GetSoundListener() override { return sounds; }
    Pl::ICutCharacterListener* GetCharacterListener() override { return characters; }
    Pl::ICutResourceListener* GetResourceListener() override { return resources; }
};

class NamedActor : public kivatest::NullActor {
public:
    // This name is expected in the log line about a sound that was not loaded in time.
    const char* GetName() const override { return "hero"; }
};

// Stands in for a running driver: the controller is valid and plays while gPlaying is set.
bool gPlaying = false;
class DriverSEClip : public Pl::SEClip {
public:
    using SEClip::SEClip;

protected:
    bool IsSoundValid() const override { return true; }
    // Read afresh on each call, so a test can end the sound between two frames by clearing
    // gPlaying.
    bool IsSoundPlaying() const override { return gPlaying; }
};

// These values index the clipTypes table in Build, whose entries in turn index its strings.
// Reordering either side alone would make a record create another clip class.
enum : std::uint8_t { kSE = 0, kBGMStop = 1, kStopBind = 2, kSEVolume = 3, kBGMVolume = 4 };

// Copies the float's bit pattern into an integer, which Put32 can store like the other 32-bit
// fields.
void PutF(Bytes& b, std::size_t at, float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    Put32(b, at, bits);
}

// The values of one sound record, with defaults for a plain sound: resource 0, volume 80 percent,
// no binding, and -1 for no alternative actor and no element. Tests set only the fields they are
// about. Start and end are times in ticks, while fadeIn and fadeOut count frames.
struct SE {
    std::int32_t start = 0, end = 0, index = 0, sound = 7, volume = 80, pitch = 3;
    std::uint8_t bind = 0, exitFade = 0, flags = 0;
    std::int32_t fadeIn = 0, fadeOut = 0;
    std::int16_t other = -1, element = -1;
    std::int32_t ready = 0;
    float fadeInValue = 0.0f;
    std::string inlineName;  // versions up to 5
    std::uint8_t headerFlags = 0;
};
// A 60-byte SEClip record with its fields at their record offsets.
Bytes SERecord(std::int16_t clipIndex, const SE& e, std::uint8_t inlineAt = 52) {
    // The 44-byte body follows a 16-byte header, which gives the 60 bytes; offsets below count
    // from the start of the record, so the first body field is at 16.
    Bytes r = cuttest::ClipRecord(kSE, 0, e.start, clipIndex, Bytes(44, 0), 0, e.headerFlags);
    Put32(r, 16, static_cast<std::uint32_t>(e.end));
    Put32(r, 20, static_cast<std::uint32_t>(e.index));
    Put32(r, 24, static_cast<std::uint32_t>(e.sound));
    Put32(r, 28, static_cast<std::uint32_t>(e.volume));
    Put32(r, 32, static_cast<std::uint32_t>(e.pitch));
    r[37] = e.bind;
    r[38] = e.exitFade;
    r[39] = e.flags;
    Put32(r, 40, static_cast<std::uint32_t>(e.fadeIn));
    Put32(r, 44, static_cast<std::uint32_t>(e.fadeOut));
    if (!e.inlineName.empty()) {
        // The inline name shares the tail of the record with the newer fields, so only one of the
        // two is written. It is cut at byte 60: room for 8 characters from offset 52 and 4 from
        // 56. The words at 48 and 50 then stay 0, not -1.
        for (std::size_t i = 0; i < e.inlineName.size() && inlineAt + i < 60; ++i) r[inlineAt + i] = e.inlineName[i];
    } else {
        Put16(r, 48, static_cast<std::uint16_t>(e.other));
        Put16(r, 50, static_cast<std::uint16_t>(e.element));
        Put32(r, 52, static_cast<std::uint32_t>(e.ready));
        PutF(r, 56, e.fadeInValue);
    }
    return r;
}

// Count n and its clip indices after a 12-byte head (SEVolume and BGMStop share the shape).
Bytes ListRecord(std::uint8_t type, std::int16_t clipIndex, std::int32_t start, const Bytes& head,
                 const std::vector<std::int16_t>& targets) {
    Bytes body = head;
    body.resize(12, 0);
    Put16(body, 8, static_cast<std::uint16_t>(targets.size()));
    for (std::int16_t t : targets) cuttest::Add16(body, static_cast<std::uint16_t>(t));
    // The size is even here, so the remainder is 0 or 2 and adding it once reaches a multiple of
    // four. Three targets make 18 bytes, padded to 20.
    body.resize(body.size() + (body.size() % 4), 0);
    return cuttest::ClipRecord(type, 0, start, clipIndex, body);
}

// Owns the listeners, factories, schedule bytes and scheduler for one test, and swaps the engine's
// log callback for the recorder while the test runs.
class SoundClipsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Makes "SEClip" create DriverSEClip and comes ahead of the stock registrations. The
        // looping test depends on this entry being the one used, as it is what reads gPlaying.
        clips_.Regist("SEClip", &S::CreateClip<DriverSEClip>);
        Pl::RegistSoundClips(clips_);
        holder_.sounds = &sounds_;
        holder_.resources = &resources_;
        holder_.characters = &characters_;
        nodeRef_ = new (Eng::Memory::MakeTag("test")) Node;  // the test's reference keeps it alive across the clips' releases
        resources_.node = nodeRef_.Get();
        // The callback is global to the process, so the previous one is kept and put back in
        // TearDown; otherwise later tests would still log through Record.
        saved_ = Eng::engineLogCallback;
        Eng::engineLogCallback = &Record;
        gLines = &lines_;
        gPlaying = false;
    }
    void TearDown() override {
        // Members are destroyed in reverse order of declaration, which would take lines_ first,
        // then object_, then scheduler_. Resetting here lets the scheduler go first, while the log
        // recorder can still write into lines_.
        scheduler_.reset();
        object_.reset();
        Eng::engineLogCallback = saved_;
        gLines = nullptr;
        gPlaying = false;
    }
    // Writes a one-actor, one-block schedule holding the given clips, starts it and returns the
    // scheduler, or null if it could not be started. seVersion applies to the sound clip type
    // alone; the other clip types stay at version 1. With bound false the proxy actor gets no
    // engine actor. The scheduler remains owned by the fixture.
    S::Scheduler* Build(const std::vector<Bytes>& clips, std::uint8_t seVersion = 6, bool bound = true,
                        std::int32_t length = 10 * F, const Bytes& elements = {}, bool loop = false) {
        cuttest::ScheduleSpec s;
        // The type tables below refer to these strings by position: actor type 0 is the first
        // string and clip types use 1 to 5.
        s.strings = {"ProxyActor", "SEClip", "BGMStopClip", "StopBindSeClip", "SEVolumeClip", "BGMVolumeClip"};
        s.actorTypes = {{0, 1}};
        s.actors = {cuttest::ActorRecord(0, 5, 0, Bytes(16, 0))};
        s.clipTypes = {{1, seVersion}, {2, 1}, {3, 1}, {4, 1}, {5, 1}};
        s.resourceIds = {{"se_hit", 0x687871}};
        // The Element resource exists only when a test supplies bytes for it.
        if (!elements.empty()) s.extraResources = {{"Element", elements}};
        cuttest::BlockSpec b;
        b.length = length;
        b.clips = clips;
        for (std::size_t i = 0; i < clips.size(); ++i) s.clipGids.push_back(static_cast<std::uint32_t>(100 + i));
        s.blocks = {b};
        // Connects the only instance back to index 0, so the block starts over when it ends.
        if (loop) s.instances[0].connections = {cuttest::Connection{0}};
        // Kept in a member so that the bytes outlive this call while the schedule runs.
        image_ = cuttest::WriteSchedule(s);
        if (!cuttest::StartSchedule(
                image_, cuttest::ScheduleSlots{binary_, actors_, clips_, scheduler_, object_}, &holders_))
            return nullptr;
        if (bound) static_cast<S::ProxyActor*>(scheduler_->GetActor(0))->BindEngineActor(&engineActor_);
        return scheduler_.get();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scheduler_->Execute();
    }
    // Counts the log lines that contain the text; two occurrences within one line count once.
    int Count(const std::string& text) const {
        int n = 0;
        for (const auto& l : lines_) n += l.first.find(text) != std::string::npos;
        return n;
    }
    int CountCalls(const std::string& prefix) const {
        int n = 0;
        // rfind with position 0 can match only at the start, which makes it a prefix test without
        // searching the rest of the string.
        for (const auto& c : sounds_.calls) n += c.rfind(prefix, 0) == 0;
        return n;
    }
    // Returns the first matching call or an empty string. Earlier calls hide later ones, which is
    // why tests with several cases clear the list in between.
    std::string Find(const std::string& prefix) const {
        for (const auto& c : sounds_.calls)
            if (c.rfind(prefix, 0) == 0) return c;
        return "";
    }

    RecordingSounds sounds_;
    Resources resources_;
    Characters characters_;
    Holder holder_;
    S::ClipListenerHolderContainer holders_{&holder_};
    NamedActor engineActor_;
    S::RegistClassFactory<S::IClip> clips_;
    S::ActorFactory actors_;
    Bytes image_;
    S::ScheduleBinary binary_;
    Eng::Dw::SceneGraph::ReferencePtr<Node> nodeRef_;
    std::unique_ptr<S::Scheduler> scheduler_;
    std::unique_ptr<P::CutSceneObject> object_;
    std::vector<std::pair<std::string, int>> lines_;
    Eng::EngineLogFunction saved_ = nullptr;
};

TEST_F(SoundClipsTest, ASoundWhoseResourceAppearsLaterStartsThenWithTheRecordsFadeIn) {
    resources_.availableOn = 3;
    SE e;
    e.end = 8 * F;
    e.flags = 2;
    e.fadeIn = 30;
    e.fadeInValue = 0.5f;
    ASSERT_NE(Build({SERecord(0, e)}), nullptr);
    Frames(1);
    // The test does not assume how many frames three look-ups take; the loop that follows steps
    // until the third has happened, the one that returns the node.
    EXPECT_EQ(CountCalls("start"), 0);
    while (resources_.lookups < 3) Frames(1);
    // One warning for each of the two failed look-ups, none for the third.
    EXPECT_EQ(Count("[WARNING]SEClip:Resourceが見つかりません。"), 2);
    EXPECT_EQ(Find("prepare"), "prepare se_hit 2");
    EXPECT_EQ(Find("create"), "create 7 node");
    // The record's 80 percent arrives as 0.80, and its 30 fade frames arrive as 310344 ticks.
    EXPECT_EQ(Find("start"), "start id=41 fadeIn=0.50 vol=0.80 ticks=" + std::to_string(Ticks(30)) +
                                 " kind=1 pos=1 stopping=0 loop=0");
    EXPECT_EQ(Find("pitch"), "pitch 3");
    // One reference is the fixture's nodeRef_, the other the clip's. The count back at 1 after the
    // end shows that the clip gave its reference up exactly once.
    EXPECT_EQ(nodeRef_->GetRefCount(), 2u);  // held by the clip while it plays
    Frames(12);
    EXPECT_EQ(Find("request"), "request 7 fade=0 stopping=0");
    EXPECT_EQ(nodeRef_->GetRefCount(), 1u);
    EXPECT_EQ(Count("読み込むことができませんでした"), 0);
}

// The resource is never found, so the message is due when the clip ends at 3 F. No sound was
// started, hence no request to release one either. The two cases differ in whether an engine actor
// can supply a name.
TEST_F(SoundClipsTest, ASoundThatNeverAppearsIsReportedAtExitWithTheActorsName) {
    struct Case {
        bool bound;
        const char* line;
    };
    for (const Case& c :
         {Case{true, "[SEClip] 'hero'に'se_hit'というSEを時間内に読み込むことができませんでした。Resourceが無いのかもしれません。\n"},
          Case{false, "[SEClip] Unknown Objectに'se_hit'というSEを時間内に読み込むことができませんでした。Resourceが無いのかもしれません。\n"}}) {
        lines_.clear();
        sounds_.calls.clear();
        resources_.availableOn = 0;
        SE e;
        e.end = 3 * F;
        ASSERT_NE(Build({SERecord(0, e)}, 6, c.bound, 5 * F), nullptr);
        Frames(8);
        EXPECT_EQ(Count(c.line), 1) << c.line;
        EXPECT_EQ(CountCalls("start"), 0);
        EXPECT_EQ(CountCalls("request"), 0);
    }
}

TEST_F(SoundClipsTest, ExitFadesAreCutToFifteenFramesWhileStopping) {
    struct Case {
        bool stop;
        std::int32_t fadeOut, ticks;
        int warnings;
    };
    // A stop cuts 40 frames to 15 (155172 ticks) and warns. 10 frames are already below the limit
    // and pass unchanged without a warning, and without a stop 40 frames stay 413793 ticks.
    for (const Case& c : {Case{true, 40, Ticks(15), 1}, Case{true, 10, Ticks(10), 0}, Case{false, 40, Ticks(40), 0}}) {
        lines_.clear();
        sounds_.calls.clear();
        SE e;
        e.end = 4 * F;
        e.exitFade = 1;
        e.fadeOut = c.fadeOut;
        ASSERT_NE(Build({SERecord(0, e)}), nullptr);
        // The sound has to be playing before the stop is requested, otherwise there would be
        // nothing to fade out.
        Frames(2);
        ASSERT_EQ(CountCalls("start"), 1);
        if (c.stop) scheduler_->RequestStop();
        Frames(8);
        SCOPED_TRACE(c.fadeOut);
        EXPECT_EQ(Count("[WARNING]SEClip : Skipによってフェード時間が抑制されました 40 → 15\n"), c.warnings);
        EXPECT_EQ(Find("stop"), "stop ticks=" + std::to_string(c.ticks) + " stopping=" + std::to_string(c.stop));
        EXPECT_EQ(Find("request"), "request 7 fade=1 stopping=" + std::to_string(c.stop));
    }
}

TEST_F(SoundClipsTest, FlagBitThreeFadesOnlyWhenStoppingOrEndingAFullSchedule) {
    SE e;
    e.end = 2 * F;
    // exitFade stays 0, so the fade seen at the end comes from this flag and not from the record's
    // own exit fade.
    e.flags = 8;
    e.fadeOut = 3;
    ASSERT_NE(Build({SERecord(0, e)}), nullptr);
    Frames(12);
    // A full schedule whose flags B bit 3 is clear fades its sounds at their natural end too.
    EXPECT_EQ(Find("stop"), "stop ticks=" + std::to_string(Ticks(3)) + " stopping=0");
}

TEST_F(SoundClipsTest, ALoopingSoundWithTheWaitFlagRunsPastItsEndUntilItStopsPlaying) {
    gPlaying = true;
    SE e;
    e.end = 1 * F;
    e.flags = 1 | 4;
    // The block is far longer than the clip, so the end of the schedule cannot be what finishes
    // it.
    ASSERT_NE(Build({SERecord(0, e)}, 6, true, 30 * F), nullptr);
    Frames(10);
    EXPECT_NE(Find("start").find("loop=1"), std::string::npos);
    // State 2 is the clip still running nine frames after its own end; once gPlaying is cleared, a
    // single frame takes it to 4, finished, and the sound is requested for release.
    EXPECT_EQ(scheduler_->GetClip(0)->GetState(), 2);
    EXPECT_EQ(CountCalls("request"), 0);
    gPlaying = false;
    Frames(1);
    EXPECT_EQ(CountCalls("request"), 1);
    EXPECT_EQ(scheduler_->GetClip(0)->GetState(), 4);
}

// Both failures must be found before the clip touches the sound listener, hence the empty call
// lists. Counting one warning over three frames shows that the clip ended and did not try again.
TEST_F(SoundClipsTest, BadIndexAndMissingListenersEndTheClipAtOnce) {
    SE bad;
    bad.index = -1;
    ASSERT_NE(Build({SERecord(0, bad)}), nullptr);
    Frames(3);
    EXPECT_EQ(Count("[WARNING][SEClip] 不正Resourceです index=-1\n"), 1);
    EXPECT_TRUE(sounds_.calls.empty());

    holder_.resources = nullptr;
    ASSERT_NE(Build({SERecord(0, SE{})}), nullptr);
    Frames(3);
    EXPECT_EQ(Count("[WARNING]SEClip:必要な ICutSoundListener / ICutResourceListener の取得に失敗しました。\n"), 1);
    EXPECT_TRUE(sounds_.calls.empty());
}

TEST_F(SoundClipsTest, TheResourceReadinessWordIsAskedFromVersionSix) {
    struct Case {
        std::uint8_t version;
        std::int32_t word;
        bool plays;
    };
    // Word 2 has bit 0 clear, so the listener answers no and nothing starts; 3 answers yes. Word 0
    // plays although the listener would answer no, so zero must mean that no condition is set.
    // Version 5 plays with 2 because it does not consult the word.
    for (const Case& c : {Case{6, 2, false}, Case{6, 3, true}, Case{6, 0, true}, Case{5, 2, true}}) {
        sounds_.calls.clear();
        SE e;
        e.ready = c.word;
        ASSERT_NE(Build({SERecord(0, e)}, c.version), nullptr);
        Frames(2);
        EXPECT_EQ(CountCalls("start"), c.plays ? 1 : 0) << int(c.version) << " " << c.word;
    }
}

TEST_F(SoundClipsTest, TheAlternativeActorStandsInFromVersionFiveWhenTheActorIsUnbound) {
    SE e;
    e.other = 0;  // the only actor: still unbound, so the clip plays on it without a scene actor
    ASSERT_NE(Build({SERecord(0, e)}, 5, false), nullptr);
    Frames(2);
    EXPECT_EQ(CountCalls("start"), 1);
}

TEST_F(SoundClipsTest, ElementBindingNamesTheElementAndMakesTheSoundNonPositional) {
    // One element entry: index table of one, its block (a word, then the name) at the data area.
    Bytes elements(16, 0);
    Put16(elements, 0, 1);
    Put16(elements, 2, 0);
    Bytes block(20, 0);
    // Copies four letters without a terminator; the zero-filled rest of the block ends the name.
    std::memcpy(block.data() + 4, "hand", 4);
    elements.insert(elements.end(), block.begin(), block.end());

    struct Case {
        std::uint8_t version;
        std::int16_t element;
        std::string inlineName;
        std::uint8_t inlineAt;
        std::string bind;  // "" when nothing is bound
    };
    // Version 6 names the element by index: 0 finds "hand", while -1 and 9 find nothing in a table
    // of one. Older versions carry the name inline, version 4 at offset 52 and version 5 at 56.
    // Version 3 does not bind at all and, unlike a failed binding, logs no warning.
    for (const Case& c : {Case{6, 0, "", 52, "bind hand id=41 node"}, Case{6, -1, "", 52, ""}, Case{6, 9, "", 52, ""},
                          Case{4, -1, "tail", 52, "bind tail id=41 node"}, Case{5, -1, "head", 56, "bind head id=41 node"},
                          Case{3, -1, "tail", 52, ""}}) {
        lines_.clear();
        sounds_.calls.clear();
        characters_.calls.clear();
        SE e;
        e.bind = 1;
        e.element = c.element;
        e.inlineName = c.inlineName;
        ASSERT_NE(Build({SERecord(0, e, c.inlineAt)}, c.version, true, 10 * F, elements), nullptr);
        Frames(2);
        SCOPED_TRACE(testing::Message() << int(c.version) << " " << c.element);
        if (c.bind.empty()) {
            EXPECT_TRUE(characters_.calls.empty());
            EXPECT_NE(Find("start").find("pos=1"), std::string::npos);
            EXPECT_EQ(Count("[WARNING]SEClip : エレメントＩＤが設定されていません。\n"), c.version >= 4 ? 1 : 0);
        } else {
            EXPECT_EQ(characters_.calls, std::vector<std::string>{c.bind});
            // A bound sound is started with pos=0; where binding fails, it still starts, but with
            // pos=1.
            EXPECT_NE(Find("start").find("pos=0"), std::string::npos);
        }
    }
    // A table that claims more entries than it holds binds nothing.
    Bytes shortTable(16, 0);
    // Element 30 passes a check against the claimed 40 entries, yet its 16-bit index would sit at
    // offset 62 of a 16-byte table. Only a check against the real size can refuse it.
    Put16(shortTable, 0, 40);
    lines_.clear();
    characters_.calls.clear();
    SE far;
    far.bind = 1;
    far.element = 30;
    ASSERT_NE(Build({SERecord(0, far)}, 6, true, 10 * F, shortTable), nullptr);
    Frames(2);
    EXPECT_TRUE(characters_.calls.empty());
    EXPECT_EQ(Count("[WARNING]SEClip : エレメントＩＤが設定されていません。\n"), 1);

    // Without a character listener the sound stays positional.
    lines_.clear();
    sounds_.calls.clear();
    holder_.characters = nullptr;
    SE e;
    e.bind = 1;
    e.element = 0;
    ASSERT_NE(Build({SERecord(0, e)}, 6, true, 10 * F, elements), nullptr);
    Frames(2);
    EXPECT_EQ(Count("[WARNING]SEClip : 必要な ICutCharacterListener の取得に失敗しました。\n"), 1);
    EXPECT_NE(Find("start").find("pos=1"), std::string::npos);
}

TEST_F(SoundClipsTest, ASoundThatIsNotReadyIsNotStartedWhileSkipping) {
    // The skip is requested before the clip's start at 2 F, so the clip is entered while skipping.
    // It asks once whether the sound is ready, creates nothing, and still sends the closing
    // request, with a fade although exitFade is 0.
    sounds_.ready = false;
    SE e;
    e.start = 2 * F;
    e.end = 4 * F;
    ASSERT_NE(Build({SERecord(0, e)}), nullptr);
    Frames(1);
    scheduler_->RequestSkip();
    Frames(3);
    EXPECT_EQ(CountCalls("ready?"), 1);
    EXPECT_EQ(CountCalls("create"), 0);
    EXPECT_EQ(Find("request"), "request 7 fade=1 stopping=0");
}

TEST_F(SoundClipsTest, AMissingResourceWhileSkippingIsHandedToTheGameAndEndsTheClip) {
    resources_.availableOn = 0;
    SE e;
    e.start = 2 * F;
    e.end = 4 * F;
    ASSERT_NE(Build({SERecord(0, e)}), nullptr);
    Frames(1);
    scheduler_->RequestSkip();
    Frames(6);
    // While skipping, the missing name goes to the listener once and the clip is done, so the
    // not-loaded-in-time message of the normal exit path must not appear.
    EXPECT_EQ(CountCalls("missing se_hit"), 1);
    EXPECT_EQ(Count("読み込むことができませんでした"), 0);
}

TEST_F(SoundClipsTest, BGMStopStopsTheMusicOrHandsOverAtMostSixteenEffectNames) {
    Bytes head(12, 0);
    Put32(head, 0, 20);  // fade frames
    // Byte 4 comes back as the flag and the 16 bits at 6 as the value; 0x1234 is printed as 4660.
    // With an empty target list the clip makes the music call instead of the effects call.
    head[4] = 1;
    Put16(head, 6, 0x1234);
    ASSERT_NE(Build({ListRecord(kBGMStop, 0, 0, head, {})}), nullptr);
    Frames(2);
    EXPECT_EQ(Find("music"), "music " + std::to_string(Ticks(20)) + " 1 4660");

    sounds_.calls.clear();
    // Records go in start order, each at the position its clip index names.
    std::vector<Bytes> clips;
    std::vector<std::int16_t> targets;
    for (std::int16_t i = 1; i <= 20; ++i) {
        SE e;
        e.start = 50 * F;  // never entered; listed only
        // One sound among those kept has an invalid resource index, to show that its slot is
        // filled with "error" rather than left out.
        e.index = i == 2 ? -1 : 0;
        clips.push_back(SERecord(i, e));
        targets.push_back(i);
    }
    targets.push_back(0);   // itself: not a sound clip
    targets.push_back(99);  // no such clip
    clips.insert(clips.begin(), ListRecord(kBGMStop, 0, 0, head, targets));
    ASSERT_NE(Build(clips), nullptr);
    Frames(2);
    std::string expected = "effects " + std::to_string(Ticks(20)) + " 16";
    // Targets start at clip 1, so clip 2 with the invalid index lands in the second slot, i == 1.
    for (int i = 0; i < 16; ++i) expected += i == 1 ? " error" : " se_hit";
    EXPECT_EQ(Find("effects"), expected);

    // Of the 22 targets, two are not sound clips and take no slot. That leaves 20 sounds for 16
    // slots, hence four warnings.
    EXPECT_EQ(Count("[WARNING] BGMStopClip Id Buffer over\n"), 4);
    EXPECT_EQ(Count("[WARNING][SEClip] 不正Resourceです index=-1\n"), 1);
}

TEST_F(SoundClipsTest, StopBindSeHandsNameAndValueToTheCharacterListener) {
    Bytes body(20, 0);
    std::memcpy(body.data(), "0123456789abcdef", 16);  // a full field, no terminator
    PutF(body, 16, 2.5f);
    ASSERT_NE(Build({cuttest::ClipRecord(kStopBind, 0, 0, 0, body)}), nullptr);
    Frames(2);
    EXPECT_EQ(characters_.calls, std::vector<std::string>{"unbind 0123456789abcdef 2.50"});

    // Without a sound listener the clip warns and stops there; the character listener is present
    // but must not be called.
    holder_.sounds = nullptr;
    characters_.calls.clear();
    ASSERT_NE(Build({cuttest::ClipRecord(kStopBind, 0, 0, 0, body)}), nullptr);
    Frames(2);
    EXPECT_EQ(Count("[WARNING] BGMStopClip:必要な ICutSoundListener の取得に失敗しました。\n"), 1);
    EXPECT_TRUE(characters_.calls.empty());
}

// The list record's head for a volume fade: the end time in ticks, then the target volume as a
// percentage of the sound's own volume. ListRecord fills in the count behind them.
Bytes SEVolume(std::int16_t clipIndex, std::int32_t start, std::int32_t end, std::int32_t percent,
               const std::vector<std::int16_t>& targets) {
    Bytes head(12, 0);
    Put32(head, 0, static_cast<std::uint32_t>(end));
    Put32(head, 4, static_cast<std::uint32_t>(percent));
    return ListRecord(kSEVolume, clipIndex, start, head, targets);
}

TEST_F(SoundClipsTest, AnSEVolumeSpanOfNoTimeSetsEachTargetAtOnce) {
    SE a, b;
    a.end = b.end = 9 * F;
    b.volume = 50;
    ASSERT_NE(Build({SERecord(0, a), SERecord(1, b), SEVolume(2, 2 * F, 2 * F, 50, {0, 1})}), nullptr);
    Frames(4);
    ASSERT_GE(sounds_.volumes.size(), 2u);
    // The percentage scales each sound's own volume: 0.8 * 0.5 is 0.4 and 0.5 * 0.5 is 0.25, in
    // the order of the target list.
    EXPECT_FLOAT_EQ(sounds_.volumes[0], 0.4f);
    EXPECT_FLOAT_EQ(sounds_.volumes[1], 0.25f);
}

TEST_F(SoundClipsTest, ATargetFirstSeenHalfwayFadesFromItsVolumeThen) {
    SE late;
    // The sound begins halfway through the fade from 0 to 10 F and outlasts it, so it is still
    // there to receive the final value.
    late.start = 5 * F;
    late.end = 20 * F;
    ASSERT_NE(Build({SEVolume(0, 0, 10 * F, 0, {1}), SERecord(1, late)}, 6, true, 20 * F), nullptr);
    Frames(14);
    ASSERT_GE(sounds_.volumes.size(), 2u);
    // Captured at 0.8 with x near one half: the first value is 0.8 (1 - x).
    EXPECT_GT(sounds_.volumes.front(), 0.8f * 0.3f);
    EXPECT_LT(sounds_.volumes.front(), 0.8f * 0.6f);
    // From the captured volume the fade may only fall or hold; a rise would mean that the starting
    // volume had been captured again midway.
    for (std::size_t i = 1; i < sounds_.volumes.size(); ++i) EXPECT_LE(sounds_.volumes[i], sounds_.volumes[i - 1]);
    EXPECT_FLOAT_EQ(sounds_.volumes.back(), 0.0f);
}

TEST_F(SoundClipsTest, AnSEVolumeClipWithoutTargetsEnds) {
    ASSERT_NE(Build({SEVolume(0, 0, 5 * F, 50, {})}), nullptr);
    Frames(1);
    const auto* clip = static_cast<const Pl::SEVolumeClip*>(scheduler_->GetClip(0));
    EXPECT_EQ(clip->GetState(), 4);  // released at once, long before its end
    // With no targets there is nothing to remember, so no state array is made.
    EXPECT_EQ(clip->GetStates(), nullptr);
}

TEST_F(SoundClipsTest, AnSEVolumeClipEnteredOnEveryPassHoldsOneStateArray) {
    SE a;
    a.end = 3 * F;
    ASSERT_NE(Build({SERecord(0, a), SEVolume(1, 1 * F, 2 * F, 50, {0})}, 6, true, 3 * F, {}, true), nullptr);
    auto* clip = static_cast<Pl::SEVolumeClip*>(scheduler_->GetClip(1));
    Frames(2);
    const Pl::SEVolumeClip::State* first = clip->GetStates();
    ASSERT_NE(first, nullptr);
    std::size_t passes = 0;
    std::int32_t lastEntries = 0;
    // A pass is counted when the number of started sounds changes, and the first iteration counts
    // the sound already started. The limit of 40 frames keeps the test from hanging if the
    // schedule does not loop.
    for (int i = 0; i < 40 && passes < 5; ++i) {
        Frames(1);
        // The same address on each frame shows that entering the clip again reuses the array
        // instead of allocating another.
        EXPECT_EQ(clip->GetStates(), first);
        const std::int32_t entries = CountCalls("start");
        if (entries != lastEntries) ++passes;
        lastEntries = entries;
    }
    EXPECT_GE(passes, 5u);
    // Each pass fades its own sound from the record volume again.
    ASSERT_FALSE(sounds_.volumes.empty());
    // 0.8 * 0.5 on the last pass as on the first. Capturing from the already faded 0.4 would give
    // 0.2.
    EXPECT_FLOAT_EQ(sounds_.volumes.back(), 0.4f);
}

TEST_F(SoundClipsTest, BGMVolumeClampsAndCanSetAStartVolumeFirst) {
    struct Case {
        std::uint8_t percent, bits, startPercent;
        std::vector<std::string> calls;
    };
    // The fade time is end minus start, 8 F - 2 F, already in ticks; no frame conversion applies.
    const std::string span = std::to_string(6 * F);
    // 150 percent is limited to 1.00, as is a start volume of 200. Bit 0 of the bits field adds a
    // first call with zero ticks, which sets the start volume before the fade begins. Comparing
    // whole lists also rules out extra calls.
    for (const Case& c : {Case{150, 0, 0, {"bgm 1.00 " + span + " 1 9"}},
                          Case{40, 1, 200, {"bgm 1.00 0 1 9", "bgm 0.40 " + span + " 1 9"}},
                          Case{40, 1, 20, {"bgm 0.20 0 1 9", "bgm 0.40 " + span + " 1 9"}}}) {
        sounds_.calls.clear();
        Bytes body(12, 0);
        Put32(body, 0, 8 * F);
        body[4] = 1;
        body[5] = c.percent;
        body[6] = 9;
        body[8] = c.bits;
        body[9] = c.startPercent;
        ASSERT_NE(Build({cuttest::ClipRecord(kBGMVolume, 0, 2 * F, 0, body)}), nullptr);
        Frames(4);
        EXPECT_EQ(sounds_.calls, c.calls);
    }
    // An end far before the start: the fade stays the most negative 32-bit time, no overflow.
    sounds_.calls.clear();
    Bytes back(12, 0);
    // Read as signed, this is -2147483643. Subtracting the start of 20020 would fall below the
    // 32-bit minimum, so the expected time is that minimum.
    Put32(back, 0, 0x80000005u);
    back[5] = 50;
    ASSERT_NE(Build({cuttest::ClipRecord(kBGMVolume, 0, 2 * F, 0, back)}), nullptr);
    Frames(4);
    EXPECT_EQ(sounds_.calls, std::vector<std::string>{"bgm 0.50 -2147483648 0 0"});

    holder_.sounds = nullptr;
    lines_.clear();
    Bytes body(12, 0);
    Put32(body, 0, 8 * F);
    ASSERT_NE(Build({cuttest::ClipRecord(kBGMVolume, 0, 0, 0, body)}), nullptr);
    Frames(1);
    // The missing listener finishes the clip within its first frame, although its end lies at 8 F.
    EXPECT_EQ(scheduler_->GetClip(0)->GetState(), 4);
    EXPECT_EQ(Count("[WARNING]BGMVolumeClip:必要な ICutSoundListener の取得に失敗しました。\n"), 1);
}

TEST_F(SoundClipsTest, ShortRecordsAreRefusedAtBuild) {
    Bytes shortSE = cuttest::ClipRecord(kSE, 0, 0, 0, Bytes(40, 0));  // 56 of 60 bytes
    Bytes shortList = ListRecord(kSEVolume, 1, 0, Bytes(12, 0), {});
    // Offset 24 is the count field: 16 bytes of header plus 8 of the body. Nine targets would need
    // 18 bytes after the 28 that the record has.
    Put16(shortList, 24, 9);  // nine targets in a record with room for none
    // Refusal applies to the single clip: the schedule itself still starts, and the slots of the
    // refused clips are null, so callers of GetClip have to check.
    ASSERT_NE(Build({shortSE, shortList}), nullptr);
    EXPECT_EQ(scheduler_->GetClip(0), nullptr);
    EXPECT_EQ(scheduler_->GetClip(1), nullptr);
}

}  // namespace
