/*
 * Tests the building blocks of cut schedules on their own: the registries that create clips and
 * actors by type name, the clip and actor base classes, proxy actors, and the scene object that
 * passes notifications to its listeners. The fixture writes a small schedule image, opens it as a
 * binary and captures the engine log. Type entries point into that binary by index, while the clip
 * and actor records are mostly built by hand, so that a test can make one too short or give it
 * chosen fields. Creation is checked both for measuring a record and for placing an object in an
 * arena.
 */
#include <Kiva/Engine/Common/ISceneObject/IActor.h>
#include <Kiva/Engine/Cut/Scheduler/PreviewParameter.h>
#include <Kiva/Engine/Cut/CutScenePlayer/CutSceneObject.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Cut/Scheduler/IfClip.h>
#include <Kiva/Engine/Cut/Scheduler/ProxyActor.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "CutTestClips.h"
#include <writers/ScheduleWriter.h>

namespace {

namespace Eng = ::Varn::Kiva::Engine;
namespace S = Eng::Cut::Scheduler;
namespace P = Eng::Cut::CutScenePlayer;
using cuttest::Bytes;

// Set by the fixture for the length of a test, because the log callback has no other way to reach
// it. While it is null, log lines are dropped.
std::vector<std::pair<std::string, int>>* gLines = nullptr;
int Record(const char* text, int level) {
    if (gLines) gLines->emplace_back(text, level);
    return 0;
}

class CutClassTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = Eng::engineLogCallback;
        Eng::engineLogCallback = &Record;
        gLines = &lines_;
        spec_.strings = {"CommonActor", "IfClip", "RecClip"};
        // Each pair is an index into the strings above and a data version. Clip type 0 is
        // therefore "RecClip" at version 4 and type 1 is "IfClip" at version 1, and the tests
        // below refer to them by these numbers.
        spec_.clipTypes = {{2, 4}, {1, 1}};
        spec_.actors = {cuttest::ActorRecord(0, 77, 2)};
        spec_.blocks[0].clips = {cuttest::ClipRecord(0, 0, 0, 0, cuttest::RecExtra(0))};
        image_ = cuttest::WriteSchedule(spec_);
        // A fatal failure in SetUp keeps the test body from running, so no test works on a binary
        // that did not open.
        ASSERT_TRUE(binary_.Open(image_.data(), image_.size()));
    }
    void TearDown() override {
        Eng::engineLogCallback = saved_;
        gLines = nullptr;
    }
    cuttest::ScheduleSpec spec_;
    Bytes image_;
    S::ScheduleBinary binary_;
    std::vector<std::pair<std::string, int>> lines_;
    Eng::EngineLogFunction saved_ = nullptr;
};

// A creator that builds nothing and is recognised by its address alone. The size pointer may be
// null, as for real creators.
S::ClipBase* Other(const std::uint8_t*, const S::TypeEntry&, S::ScheduleArena*, std::uint32_t* size) {
    if (size) *size = 4;
    return nullptr;
}

TEST_F(CutClassTest, RegistriesKeepTheFirstEntryUntilItIsRemoved) {
    S::RegistClassFactory<S::IClip> clips;
    S::ActorFactory actors;
    EXPECT_TRUE(clips.Contains("IfClip"));
    EXPECT_TRUE(actors.Contains("CommonActor"));
    // Kept so that the refused registration below can be shown to leave the built-in creator in
    // place, not merely to return false.
    const Eng::Cut::ClipCreate builtIn = clips.Find("IfClip");
    EXPECT_FALSE(clips.Regist("IfClip", &Other));
    EXPECT_EQ(clips.Find("IfClip"), builtIn);
    // Built-in entries can be removed as well, but only once. After that the name is free and the
    // same registration that failed above succeeds.
    EXPECT_TRUE(clips.Remove("IfClip"));
    EXPECT_FALSE(clips.Remove("IfClip"));
    EXPECT_TRUE(clips.Regist("IfClip", &Other));
    EXPECT_EQ(clips.Find("IfClip"), &Other);
    EXPECT_EQ(clips.Find("Nothing"), nullptr);
    EXPECT_FALSE(clips.Regist(nullptr, &Other));
}

TEST_F(CutClassTest, SizeAnswersPerRecordAndRefusesRecordsShorterThanTheClass) {
    S::RegistClassFactory<S::IClip> clips;
    clips.Regist("RecClip", &S::CreateClip<cuttest::RecClip>);
    const S::TypeEntry rec{&binary_, 0, false};
    const Bytes fits = cuttest::ClipRecord(0, 0, 0, 0, cuttest::RecExtra(5));
    const Bytes shortRecord = cuttest::ClipRecord(0, 0, 0, 0, Bytes(4, 0));
    // Both start at values the first call must change, so the checks prove that Size writes them
    // even when it succeeds.
    std::uint32_t size = 1;
    bool misfit = true;
    EXPECT_TRUE(clips.Size(fits.data(), rec, &size, &misfit));
    EXPECT_EQ(size, S::ArenaSize(sizeof(cuttest::RecClip)));
    EXPECT_FALSE(misfit);
    EXPECT_FALSE(clips.Size(shortRecord.data(), rec, &size, &misfit));
    EXPECT_TRUE(misfit);
    EXPECT_EQ(size, 0u);
    // Index 9 is past the two clip types of the image. Size fails, but misfit is false: an unknown
    // type is reported differently from a record that is too short.
    EXPECT_FALSE(clips.Size(fits.data(), S::TypeEntry{&binary_, 9, false}, &size, &misfit));
    EXPECT_FALSE(misfit);
    // An IfClip whose branch runs past its record does not fit.
    Bytes branchy = cuttest::ClipRecord(1, 0, 0, 0, Bytes{0, 0, 1, 0, 0, 0, 3, 0});
    EXPECT_FALSE(clips.Size(branchy.data(), S::TypeEntry{&binary_, 1, false}, &size, &misfit));
    EXPECT_TRUE(misfit);
}

TEST_F(CutClassTest, CreatedClipsStopAtTheArenaEnd) {
    // Room for one clip plus 8 bytes, too little for a second. The alignment suits the objects
    // placed in the buffer.
    alignas(16) std::uint8_t block[S::ArenaSize(sizeof(cuttest::RecClip)) + 8];
    S::ScheduleArena arena{sizeof block, block, block};
    const S::TypeEntry rec{&binary_, 0, false};
    const Bytes record = cuttest::ClipRecord(0, 0, 0, 0, cuttest::RecExtra(5));
    S::ClipBase* first = S::CreateClip<cuttest::RecClip>(record.data(), rec, &arena, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(S::CreateClip<cuttest::RecClip>(record.data(), rec, &arena, nullptr), nullptr);
    // The refused clip took nothing: the arena still counts exactly one.
    EXPECT_EQ(arena.Used(), S::ArenaSize(sizeof(cuttest::RecClip)));
    // The clip lives inside the local buffer, so its destructor is called by hand and nothing is
    // deleted.
    first->~ClipBase();
}

TEST_F(CutClassTest, ClipBaseStatesAndTheHeaderFields) {
    // Actor 3, start 4 * 10010 = 40040, clip index 7, track 5, and 0x1F, which sets the five low
    // flag bits that the five getters below read.
    const Bytes record = cuttest::ClipRecord(0, 3, 4 * 10010, 7, cuttest::RecExtra(9), 5, 0x1F);
    cuttest::RecClip clip(record.data(), S::TypeEntry{&binary_, 0, false});
    S::ClipParameter parameter(nullptr);
    // The lateness becomes the elapsed time on the first update. The second update adds a step of
    // 10010, giving 1234 + 10010 = 11244.
    parameter.SetLateness(1234);
    clip.OnEnter(parameter);
    EXPECT_EQ(clip.GetState(), 1);
    clip.OnUpdate(parameter);  // the entering frame does not advance
    EXPECT_EQ(clip.GetState(), 2);
    EXPECT_EQ(clip.GetElapsed(), 1234);
    clip.OnUpdate(parameter);
    EXPECT_EQ(clip.GetElapsed(), 1234 + 10010);
    EXPECT_EQ(clip.GetDelta(), 10010);
    EXPECT_EQ(clip.GetValue(), -1);
    // Set before the exit so that the check after OnRelease can show the flag is cleared by then
    // and does not outlive the clip's run.
    clip.SetForceEnd(true);
    clip.OnExit(parameter);
    EXPECT_EQ(clip.GetState(), 3);
    clip.OnRelease(parameter);
    EXPECT_EQ(clip.GetState(), 4);
    EXPECT_FALSE(clip.IsForceEnd());
    EXPECT_EQ(clip.GetActorIndex(), 3);
    EXPECT_EQ(clip.GetStartTime(), 4 * 10010);
    EXPECT_EQ(clip.GetTrackIndex(), 5);
    EXPECT_EQ(clip.GetClipIndex(), 7);
    EXPECT_TRUE(clip.IsPersistent() && clip.GetFlag1() && clip.SkipsOnStop() && clip.SkipsWithoutStop() &&
                clip.IsHourRestricted());
    EXPECT_TRUE(clip.AcceptsFilter(0x0FFF));
    EXPECT_FALSE(clip.AcceptsFilter(0x1000));
    // The clip header is 24 bytes long, and the tail is a pointer into the record itself, so the
    // record has to outlive the clip.
    EXPECT_EQ(clip.GetDataTail(), record.data() + 24);
}

TEST_F(CutClassTest, DataVersionMismatchLogsAndForcesTheEnd) {
    const Bytes record = cuttest::ClipRecord(0, 0, 0, 0, cuttest::RecExtra(0));
    cuttest::RecClip clip(record.data(), S::TypeEntry{&binary_, 0, false});
    // The image gives type 0 version 4, so this matches and logs nothing. Asking for 3 then writes
    // the single line checked below and sets the forced end.
    EXPECT_TRUE(clip.CheckDataVersion(4));
    EXPECT_FALSE(clip.IsForceEnd());
    EXPECT_FALSE(clip.CheckDataVersion(3));
    EXPECT_TRUE(clip.IsForceEnd());
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(lines_[0].first, "[ERROR]バイナリのリビジョンが違います。bin:4 != rev:3 | clip=RecClip");
    EXPECT_EQ(lines_[0].second, 3);
}

// Does nothing when called; the test needs only two distinct addresses to add and remove.
struct Listener : Eng::Common::ISceneObject::IActorListener {
    void OnActorReleased(Eng::Common::ISceneObject::IActor*) override {}
};

TEST_F(CutClassTest, ActorsReadTheirHeaderAndKeepListenersOnce) {
    S::CommonActor actor(binary_.Actor(0), nullptr, S::TypeEntry{&binary_, 0, true});
    EXPECT_STREQ(actor.GetType().Name(), "CommonActor");
    EXPECT_EQ(actor.GetId(), 77u);
    EXPECT_TRUE(actor.IsAddressable());
    EXPECT_TRUE(actor.IsUsable());
    // The actor's data starts 4 bytes into its record, and the pointer leads into the binary
    // rather than to a copy.
    EXPECT_EQ(actor.GetData(), binary_.Actor(0) + 4);
    EXPECT_FALSE(actor.HasSceneActor());
    Listener a, b;
    EXPECT_TRUE(actor.AddListener(&a));
    EXPECT_FALSE(actor.AddListener(&a));
    EXPECT_TRUE(actor.AddListener(&b));
    EXPECT_TRUE(actor.RemoveListener(&a));
    EXPECT_FALSE(actor.RemoveListener(&a));
    EXPECT_EQ(actor.ListenerCount(), 1u);
    S::IScheduleActor::Vector scale;
    // There is no scene actor behind this one, yet the vector is still filled in, with w at 1.
    actor.GetScale(scale);
    EXPECT_EQ(scale.w, 1.0f);
    S::VirtualActor virtualActor;
    EXPECT_TRUE(virtualActor.IsUsable());
    EXPECT_EQ(virtualActor.GetData(), nullptr);
    // An actor record shorter than the common header is refused.
    Bytes shortActor(20, 0);
    // The record states its own length in its first 16 bits, so this has to agree with the 20
    // bytes allocated.
    cuttest::Put16(shortActor, 0, 20);
    std::uint32_t size = 0;
    // With a null arena nothing is built, and the answer is in size: kRecordMisfit for a refused
    // record, the arena size for one that fits, as the proxy test below shows.
    EXPECT_EQ(S::CreateActor<S::CommonActor>(shortActor.data(), nullptr, S::TypeEntry{}, nullptr, &size), nullptr);
    EXPECT_EQ(size, Eng::Cut::kRecordMisfit);
}

TEST_F(CutClassTest, CutSceneObjectKeepsListenersInOrderWithoutDuplicates) {
    P::CutSceneObject unbound;
    cuttest::RecListener a, b;
    // An object without a scheduler takes no listeners at all, so removing one fails too.
    EXPECT_FALSE(unbound.AddListener(&a));
    EXPECT_FALSE(unbound.RemoveListener(&a));

    S::Scheduler empty(nullptr, S::kFullSchedule, nullptr, nullptr);  // no actors, nothing runs
    P::CutSceneObject object(&empty);
    EXPECT_TRUE(object.AddListener(&a));
    EXPECT_FALSE(object.AddListener(&a));
    EXPECT_TRUE(object.AddListener(&b));
    // Neither listener has a replacement yet, so the proposed block comes back unchanged. Once b
    // answers 6 it wins, because a still returns the 4 it was given.
    EXPECT_EQ(object.NotifySelectNextBlock(4), 4);
    b.replace = 6;
    EXPECT_EQ(object.NotifySelectNextBlock(4), 6);
    a.replace = 5;
    EXPECT_EQ(object.NotifySelectNextBlock(4), 5);  // the first different answer wins
    EXPECT_FALSE(object.NotifyQueryPause());
    // One listener asking for a pause is enough, even though a does not.
    b.pause = true;
    EXPECT_TRUE(object.NotifyQueryPause());
    EXPECT_TRUE(object.RemoveListener(&a));
    EXPECT_FALSE(object.RemoveListener(&a));
    EXPECT_EQ(object.ListenerCount(), 1u);
    std::vector<std::string> journal;
    // The journal is a global pointer to a local vector, so it is set only around these three
    // calls and cleared before the vector goes away. By now only b is registered, so each
    // notification appears once.
    cuttest::gJournal = &journal;
    object.NotifyStart(3);
    object.NotifyBlockChange(4, 1, 2);
    object.NotifyEnd(9);
    cuttest::gJournal = nullptr;
    EXPECT_EQ(journal, (std::vector<std::string>{"start 3", "block 1/2 at 4", "end 9"}));
}

// Builds a proxy actor record of the given total length. The common part takes 28 bytes and
// offsets are counted from the start of the record, hence the repeated - 28. The length must be at
// least 33 so that the flags byte at 32 exists.
Bytes ProxyRecord(std::uint8_t flags, std::size_t length) {
    Bytes extra(length - 28, 0);
    extra[32 - 28] = flags;
    // A field is written only where the record holds it: a short record ends inside them.
    auto text = [&](std::size_t at, const char* t) {
        // A text field is 32 bytes wide and already zero, so copying without the terminator still
        // leaves a terminated string. With a length of 96, the field at 68 would end at 100 and is
        // left out.
        if (at + 32 <= length) std::memcpy(extra.data() + at - 28, t, std::strlen(t));
    };
    auto word = [&](std::size_t at, std::uint32_t v) {
        if (at + 4 <= length) cuttest::Put32(extra, at - 28, v);
    };
    if (flags & 2) {
        text(36, "hero");
        text(68, "second");
    } else {
        word(36, 41);
        word(40, 42);
    }
    // With flag 1 the name follows the keys: at 100 after two texts (36 + 64), or at 44 after two
    // numbers (36 + 8). Without flag 1 it shares offset 36 with the first key and overwrites it,
    // so "hero" becomes "named".
    if (flags & 4) text((flags & 1) ? ((flags & 2) ? 100 : 44) : 36, "named");
    return cuttest::ActorRecord(1, 9, 0, extra);
}

TEST_F(CutClassTest, ProxyActorsReadTheirKeysAndRefuseShortRecords) {
    struct Case {
        std::uint8_t flags;
        std::size_t fits;  // the shortest record that holds the fields
        const char* textKey;
        std::int32_t id;
        const char* name;
    };
    // The lengths add up from offset 36: two numbers end at 44, two texts at 100, and a separate
    // name adds 32, giving 76 or 132. For flags 4 and 2 without 1, the name is also the key, so
    // the record still ends at 100.
    for (const Case& c : {Case{0, 44, nullptr, 41, nullptr}, Case{2, 100, "hero", -1, nullptr},
                          Case{4 | 1, 76, nullptr, 41, "named"}, Case{4 | 2 | 1, 132, "hero", -1, "named"},
                          Case{4 | 2, 100, "named", -1, "named"}}) {
        SCOPED_TRACE(int{c.flags});
        std::uint32_t size = 0;
        // Four bytes less cuts into the last field, so the record must be refused even though all
        // the fields before it are whole.
        const Bytes tooShort = ProxyRecord(c.flags, c.fits - 4);
        S::CreateActor<S::ProxyActor>(tooShort.data(), nullptr, S::TypeEntry{}, nullptr, &size);
        EXPECT_EQ(size, Eng::Cut::kRecordMisfit);
        const Bytes record = ProxyRecord(c.flags, c.fits);
        S::CreateActor<S::ProxyActor>(record.data(), nullptr, S::TypeEntry{}, nullptr, &size);
        EXPECT_EQ(size, S::ArenaSize(sizeof(S::ProxyActor)));
        S::ProxyActor proxy(record.data(), nullptr, S::TypeEntry{});
        const S::IProxyActor& view = proxy;
        EXPECT_EQ(view.IsKeyedByText(), (c.flags & 2) != 0);
        // A null text is turned into "-" on both sides, so a missing key can be compared without
        // building a string from null.
        EXPECT_EQ(view.GetTextKey() ? std::string(view.GetTextKey()) : "-", c.textKey ? c.textKey : "-");
        EXPECT_EQ(view.GetIdKey(), c.id);
        EXPECT_EQ(view.GetName() ? std::string(view.GetName()) : "-", c.name ? c.name : "-");
        // The second number exists only in records keyed by number. Text keys give -1, as GetIdKey
        // does.
        EXPECT_EQ(proxy.GetSecondNumber(), (c.flags & 2) ? -1 : 42);
    }
}

TEST_F(CutClassTest, BindingAProxyWithoutAnEngineActorWarns) {
    const Bytes record = ProxyRecord(0, 44);
    S::ProxyActor proxy(record.data(), nullptr, S::TypeEntry{});
    S::VirtualActor empty;
    // Binding reports failure because the actor has no engine actor behind it, but it is kept all
    // the same, as the next check shows.
    EXPECT_FALSE(proxy.Bind(&empty));
    EXPECT_EQ(proxy.GetBoundActor(), &empty);
    EXPECT_FALSE(proxy.Bind(nullptr));
    // The first bind logs one line and the second logs two, starting with the notice that the
    // proxy was already bound.
    ASSERT_EQ(lines_.size(), 3u);
    EXPECT_EQ(lines_[0], (std::pair<std::string, int>{"[WARNING] ProxyActor : pActor=NULL|IActor=NULL でBind処理が呼ばれました。", 2}));
    EXPECT_EQ(lines_[1], (std::pair<std::string, int>{"[WARNING] ProxyActor : 2 times call bind", 2}));
    proxy.UnbindEngineActor(nullptr);
    EXPECT_EQ(proxy.GetBoundActor(), nullptr);
    EXPECT_EQ(proxy.GetIActor(), nullptr);
}

TEST(PreviewParameterTest, StartsClearAndLoopsOnTheLowByteOfTheSeventhWord) {
    S::PreviewParameter preview;
    for (std::uint32_t word : preview.words) EXPECT_EQ(word, 0u);
    EXPECT_FALSE(preview.IsPreviewLoop());
    // Only the low byte counts: 0x100 leaves it at zero although the word is not zero, while 0x101
    // sets it.
    preview.words[6] = 0x100;
    EXPECT_FALSE(preview.IsPreviewLoop());
    preview.words[6] = 0x101;
    EXPECT_TRUE(preview.IsPreviewLoop());
}

}  // namespace
