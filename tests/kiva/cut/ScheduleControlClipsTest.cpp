/*
 * Runs the built-in control clips (sync, frame sync, random, kill, number, string, message and
 * label) inside a real scheduler and checks their state, values, log lines and journal frame by
 * frame. Helper functions build the raw clip records, Spec places them in a single block, Build
 * writes the image and starts the schedule, and Frames advances it. Two clips defined here support
 * the tests: one notes message hooks in the journal, the other ends itself or requests a stop on a
 * chosen update. Tick length, log callback and journal are global, so TearDown resets them after
 * each test.
 */
#include <Kiva/Engine/Common/ThreadRandom.h>
#include <Kiva/Engine/Cut/Plugins/ScheduleControlClips.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerFactory.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CutTestClips.h"
#include "ScheduleStart.h"
#include <writers/ScheduleWriter.h>

namespace {

namespace Eng = ::Varn::Kiva::Engine;
namespace S = Eng::Cut::Scheduler;
namespace Pl = Eng::Cut::Plugins;
namespace P = Eng::Cut::CutScenePlayer;
using cuttest::Bytes;
using cuttest::ClipRecord;
using cuttest::Put16;
using cuttest::Put32;

// Start and end times in the records are ticks, so the tests write them as multiples of F: 3 * F
// is frame 3.
constexpr std::int32_t F = 10010;  // ticks per frame until set

// Clip type indices of the fixture's type table.
enum : std::uint8_t {
    // Each value is a position in the clipTypes list of Spec, which in turn points into its
    // strings. kKill is 4, entry 4 is {5, 1}, and string 5 is "KillClip". A new type has to be
    // added in the same place in all of them.
    kRec, kClipSync, kFrameSync, kRandom, kKill, kGetNumber, kGetString, kSendMessage, kLabel, kActing
};

// Target of the log callback while a fixture is active, null otherwise.
std::vector<std::pair<std::string, int>>* gLines = nullptr;
int Record(const char* text, int level) {
    if (gLines) gLines->emplace_back(text, level);
    return 0;
}

// Counts the hook calls of the message clip (the game's own derives the same way).
class CountingMessageClip : public Pl::SendMessageClip {
public:
    using SendMessageClip::SendMessageClip;
    void OnNumber(std::int32_t first, std::int32_t second, S::ClipParameter&) override {
        cuttest::Note("number " + std::to_string(first) + " " + std::to_string(second));
    }
    void OnText(const char* first, const char* second, S::ClipParameter&) override {
        // A text field is 32 bytes wide and has no terminator when it is full, so the length is
        // limited to the field.
        cuttest::Note("text " + std::string(first, strnlen(first, 32)) + " " +
                      std::string(second, strnlen(second, 32)));
    }
};

// Acts on its own n-th update (record byte 16): byte 17 0 forces its own end, 1 asks the
// scheduler to stop. It never ends by time.
struct ActingRecord {
    // The 16-byte clip header plus the four bytes that Acting appends.
    static constexpr std::size_t kRecordLength = 20;
};
class ActingClip : public S::BaseClipImpl<ActingRecord> {
public:
    using BaseClipImpl::BaseClipImpl;
    // Lies beyond the default block length of 100 frames, so the clip's own action decides when it
    // ends.
    std::int32_t GetEndTime() const override { return 1000 * F; }
    void OnEnter(S::ClipParameter& p) override {
        BaseClipImpl::OnEnter(p);
        // Counting starts again on every entry.
        updates_ = 0;
    }
    void OnUpdate(S::ClipParameter& p) override {
        BaseClipImpl::OnUpdate(p);
        // The counter goes up before the comparison, so a record byte of 2 acts on the second
        // update and on no other. A byte of 0 would not match at the first update or soon after.
        if (++updates_ != record_[16]) return;
        if (record_[17] == 0) SetForceEnd(true);
        else p.RequestStop();
    }

private:
    int updates_ = 0;
};
Bytes Acting(std::int16_t index, std::uint8_t updates, std::uint8_t action = 0) {
    return ClipRecord(kActing, 0, 0, index, Bytes{updates, action, 0, 0});
}

Bytes Rec(std::int16_t index, std::int32_t start, std::int32_t end, std::uint8_t wait = 0,
          std::uint8_t waits = 0) {
    return ClipRecord(kRec, 0, start, index, cuttest::RecExtra(end, wait, waits));
}

// Puts the head at byte 0 and the indices from byte 4 on, two bytes each. padded is the total size
// and must be at least 4 + 2 * n, because the buffer does not grow.
Bytes Indices(std::uint16_t head, const std::vector<std::int16_t>& indices, std::size_t padded) {
    Bytes b(padded, 0);
    Put16(b, 0, head);
    for (std::size_t i = 0; i < indices.size(); ++i)
        Put16(b, 4 + 2 * i, static_cast<std::uint16_t>(indices[i]));
    return b;
}
// The top bit of the head selects the mode in which all listed clips must exit, and the lower bits
// hold the count. The size comes to 8 bytes for one index and 12 for two or three: 3 / 2 is 1, and
// 8 + 4 is 12.
Bytes Sync(std::int16_t index, bool all, const std::vector<std::int16_t>& indices, std::int32_t start = 0) {
    const std::size_t n = indices.size();
    return ClipRecord(
        kClipSync, 0, start, index,
        Indices(static_cast<std::uint16_t>(n | (all ? 0x8000u : 0u)), indices, 8 + (n / 2) * 4));
}
// Same layout as Sync without the mode bit. An empty list still takes 8 bytes.
Bytes Kill(std::int16_t index, const std::vector<std::int16_t>& indices, std::int32_t start = 0) {
    const std::size_t n = indices.size();
    return ClipRecord(kKill, 0, start, index,
                      Indices(static_cast<std::uint16_t>(n), indices, 8 + (n / 2) * 4));
}
Bytes FrameSync(std::int16_t index, std::int32_t frame, std::uint16_t range) {
    Bytes b(8, 0);
    Put32(b, 0, static_cast<std::uint32_t>(frame));
    Put16(b, 4, range);
    return ClipRecord(kFrameSync, 0, 0, index, b);
}
// A choice of the random clip: the range its value is drawn from, and the threshold that the first
// draw is compared with.
struct Entry {
    std::int16_t low, high;
    float threshold;
};
// A 32-bit count is followed by 8 bytes for each entry: low, high and the threshold. Three entries
// take 4 + 24 bytes.
Bytes Random(std::int16_t index, std::int32_t start, const std::vector<Entry>& entries) {
    Bytes b(4 + 8 * entries.size(), 0);
    Put32(b, 0, static_cast<std::uint32_t>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Put16(b, 4 + 8 * i, static_cast<std::uint16_t>(entries[i].low));
        Put16(b, 6 + 8 * i, static_cast<std::uint16_t>(entries[i].high));
        std::uint32_t bits;
        // Copies the float's bit pattern, since Put32 takes an integer and a conversion would lose
        // the fraction.
        std::memcpy(&bits, &entries[i].threshold, 4);
        Put32(b, 8 + 8 * i, bits);
    }
    return ClipRecord(kRandom, 0, start, index, b);
}
// In the first word, bit 0 marks the text form and bit 1 an open end. A number record therefore
// starts with 0 or 2, and its end time is the last of its four words.
Bytes NumberForm(std::uint8_t type, std::int16_t index, std::int32_t first, std::int32_t second,
                 std::int32_t end, bool openEnd = false) {
    Bytes b(16, 0);
    Put32(b, 0, openEnd ? 2u : 0u);
    Put32(b, 4, static_cast<std::uint32_t>(first));
    Put32(b, 8, static_cast<std::uint32_t>(second));
    Put32(b, 12, static_cast<std::uint32_t>(end));
    return ClipRecord(type, 0, 0, index, b);
}
// Uses the same flags as the number form with bit 0 set, giving 1 or 3. Two 32-byte texts and the
// end time follow, so the record is 16 + 4 + 64 + 4 = 88 bytes long.
Bytes TextForm(std::uint8_t type, std::int16_t index, const std::string& first, const std::string& second,
               std::int32_t end, bool openEnd = false) {
    Bytes b;
    cuttest::Add32(b, openEnd ? 3u : 1u);
    cuttest::AddText(b, first, 32);
    cuttest::AddText(b, second, 32);
    cuttest::Add32(b, static_cast<std::uint32_t>(end));
    return ClipRecord(type, 0, 0, index, b);
}

class ControlClipTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = Eng::engineLogCallback;
        Eng::engineLogCallback = &Record;
        gLines = &lines_;
        cuttest::gJournal = &journal_;
        clips_.Regist("RecClip", &S::CreateClip<cuttest::RecClip>);
        Pl::RegistScheduleControlClips(clips_);
        // The line above has already registered the stock message clip under this name, so it is
        // removed before the counting one takes its place.
        clips_.Remove("SendMessageClip");
        clips_.Regist("SendMessageClip", &S::CreateClip<CountingMessageClip>);
        clips_.Regist("ActingClip", &S::CreateClip<ActingClip>);
    }
    void TearDown() override {
        // Goes first, while the log and journal pointers are still set, so anything recorded
        // during destruction still has somewhere to go.
        scheduler_.reset();
        object_.reset();
        // Some tests change the tick length to 10000, and the setting would otherwise carry over
        // to the next test.
        S::SetTicksPerFrame(F);
        Eng::engineLogCallback = saved_;
        gLines = nullptr;
        cuttest::gJournal = nullptr;
    }
    cuttest::ScheduleSpec Spec(std::vector<Bytes> clips, std::int32_t length = 100 * F) {
        cuttest::ScheduleSpec s;
        s.strings = {"CommonActor",   "RecClip",       "ClipSyncClip",  "FrameSyncClip",
                     "RandomClip",    "KillClip",      "GetNumberClip", "GetStringClip",
                     "SendMessageClip", "MotionLabelClip", "ActingClip"};
        s.actorTypes = {{0, 1}};
        s.clipTypes = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}};
        cuttest::BlockSpec b;
        b.length = length;
        b.clips = std::move(clips);
        // Every clip gets its own gid, 1000 for the first, so the gid list is as long as the clip
        // list.
        for (std::uint32_t k = 0; k < b.clips.size(); ++k) s.clipGids.push_back(1000 + k);
        s.blocks = {b};
        return s;
    }
    // Returns null when the schedule does not start, which the tests assert on. The scheduler
    // stays owned by scheduler_, and the pointer is only borrowed. Tests may call this several
    // times to run several cases.
    S::Scheduler* Build(const cuttest::ScheduleSpec& spec) {
        image_ = cuttest::WriteSchedule(spec);
        return cuttest::StartSchedule(
                   image_, cuttest::ScheduleSlots{binary_, actors_, clips_, scheduler_, object_}, nullptr)
                   ? scheduler_.get()
                   : nullptr;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scheduler_->Execute();
    }
    // Looks a clip up by the index written in its record. The result is null for a clip that was
    // left out.
    S::ClipBase* Clip(std::int32_t index) const { return scheduler_->GetClip(index); }
    int CountLogged(const std::string& prefix) const {
        int n = 0;
        // rfind with position 0 matches only at the start of the line, so this is a prefix test.
        for (const auto& l : lines_) n += l.first.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }

    // Declared before the binary and the scheduler that read from it, so it is destroyed after
    // them.
    Bytes image_;
    S::ScheduleBinary binary_;
    S::ActorFactory actors_;
    S::RegistClassFactory<S::IClip> clips_;
    std::unique_ptr<S::Scheduler> scheduler_;
    std::unique_ptr<P::CutSceneObject> object_;
    std::vector<std::string> journal_;
    std::vector<std::pair<std::string, int>> lines_;
    Eng::EngineLogFunction saved_ = nullptr;
};

TEST_F(ControlClipTest, DataTailsFollowTheCountsAndForms) {
    struct Case {
        const char* what;
        Bytes record;
        std::ptrdiff_t tail;
    };
    const Case cases[] = {
        {"sync 1", Sync(0, false, {5}), 24},
        {"sync 2", Sync(0, false, {5, 6}), 28},
        {"sync 3", Sync(0, false, {5, 6, 7}), 28},
        {"kill 0", Kill(0, {}), 24},
        {"kill 2", Kill(0, {5, 6}), 28},
        {"frame sync", FrameSync(0, 1, 0), 24},
        {"random 3", Random(0, 0, {{0, 1, 0.f}, {0, 1, 0.f}, {0, 1, 0.f}}), 44},
        {"number form", NumberForm(kGetNumber, 0, 1, 2, 3), 32},
        {"string text form", TextForm(kGetString, 0, "a", "b", 3), 88},
        {"message number form", NumberForm(kSendMessage, 0, 1, 2, 3), 32},
        {"label", ClipRecord(kLabel, 0, 0, 0, Bytes(24, 0)), 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(Build(Spec({c.record})), nullptr);
        ASSERT_NE(Clip(0), nullptr);
        // Measures from the start of the record, header included. "random 3" gives 16 + 4 + 3 * 8
        // = 44, and "sync 2" and "sync 3" share 28 because the index list is padded.
        EXPECT_EQ(Clip(0)->GetDataTail() - Clip(0)->GetRecord(), c.tail);
    }
}

// A count that runs past the record leaves the clip out instead of reading beyond it.
TEST_F(ControlClipTest, CountsPastTheRecordLeaveTheClipOut) {
    // Shortens the record and also stores the new length in it, so the record itself stays well
    // formed. Only the count or form inside no longer fits.
    auto cut = [](Bytes record, std::size_t length) {
        record.resize(length);
        Put16(record, 0, static_cast<std::uint16_t>(length));
        return record;
    };
    Bytes manyRandom = Random(1, 0, {{0, 1, 1.f}});
    // Multiplied by 8 bytes an entry, this count gives 0x80000000, more than a signed 32-bit size
    // can hold.
    Put32(manyRandom, 16, 0x10000000u);
    const Bytes cases[] = {
        cut(Sync(1, false, {5, 6, 7}), 24),           // three indices need 26 bytes
        cut(Kill(1, {5, 6, 7}), 24),                  //
        manyRandom,                                   // a huge count
        cut(TextForm(kGetString, 1, "a", "b", 3), 40),  // text form needs 88
        cut(NumberForm(kGetNumber, 1, 1, 2, 3), 28),    // number form needs 32
        cut(FrameSync(1, 1, 0), 20),
    };
    for (const Bytes& record : cases) {
        // The intact clip in front shows that the schedule still starts and that only the faulty
        // clip is dropped.
        ASSERT_NE(Build(Spec({Rec(0, 0, F), record})), nullptr);
        EXPECT_NE(Clip(0), nullptr);
        EXPECT_EQ(Clip(1), nullptr);
    }
}

TEST_F(ControlClipTest, AllModeSyncStopsOnTheUpdateWhereTheLastListedClipExits) {
    // Clips 0-2 end themselves on their 2nd, 3rd and 6th update; the sync clip enters with them.
    ASSERT_NE(
        Build(Spec({Acting(0, 2), Acting(1, 3), Acting(2, 6), Sync(3, true, {0, 1, 2}), Rec(4, F, 90 * F)})),
        nullptr);
    // -1 means that the event has not happened yet; otherwise these hold the frame in which it was
    // first seen.
    int lastExit = -1, syncDone = -1;
    for (int frame = 0; frame < 12; ++frame) {
        Frames(1);
        // A state of 3 or more means the clip has exited.
        if (lastExit < 0 && Clip(2)->GetState() >= 3) lastExit = frame;
        if (syncDone < 0 && (Clip(3)->GetWaiting() == 0 || Clip(3)->GetState() >= 3) &&
            Clip(3)->GetState() != 0)
            syncDone = frame;
        if (lastExit < 0) {
            EXPECT_EQ(Clip(3)->GetWaiting(), 1) << "frame " << frame;
            // Clip 4 would start at frame 1. Its state stays 0 because a waiting clip holds back
            // the schedule's time.
            EXPECT_EQ(Clip(4)->GetState(), 0) << "time held, frame " << frame;
        }
    }
    ASSERT_GE(lastExit, 2);  // the other two exited earlier while the sync kept waiting
    EXPECT_GE(Clip(0)->GetState(), 3);
    // The wait has to end in the same frame as the last exit, not one frame later.
    EXPECT_EQ(syncDone, lastExit);
}

TEST_F(ControlClipTest, AnyModeSyncStopsAtTheFirstExitedClipButAMissingFirstClipBlocksIt) {
    // The clip that exits first is listed second, so the sync has to look past the first entry to
    // notice it.
    ASSERT_NE(Build(Spec({Acting(0, 2), Acting(1, 6), Sync(2, false, {1, 0})})), nullptr);
    int done = -1;
    for (int frame = 0; frame < 10 && done < 0; ++frame) {
        Frames(1);
        if (Clip(2)->GetWaiting() == 0) done = frame;
    }
    EXPECT_GE(done, 0);
    EXPECT_LT(Clip(1)->GetState(), 3);  // clip 0 alone ended the wait

    // No clip has index 7. With that entry in front, the wait goes on even though clip 0, listed
    // after it, has exited.
    ASSERT_NE(Build(Spec({Acting(0, 2), Sync(1, false, {7, 0})})), nullptr);
    Frames(20);
    EXPECT_GE(Clip(0)->GetState(), 3);
    EXPECT_EQ(Clip(1)->GetWaiting(), 1);
    EXPECT_LT(Clip(1)->GetState(), 3);
}

TEST_F(ControlClipTest, FrameSyncWaitsUntilTheElapsedTicksPassTheTargetFrame) {
    S::SetTicksPerFrame(10000);
    ASSERT_NE(Build(Spec({FrameSync(0, 10, 0)})), nullptr);
    Frames(1);
    auto* clip = static_cast<Pl::FrameSyncClip*>(Clip(0));
    // The target is the frame times the ticks per frame, 10 * 10000, and is known once the clip
    // has been entered.
    EXPECT_EQ(clip->GetTarget(), 100000);
    for (int frame = 0; frame < 30 && clip->GetWaiting() != 0; ++frame) {
        // Reaching the target exactly is not enough: at 100000 the clip still waits.
        EXPECT_LE(clip->GetElapsed(), 100000);
        Frames(1);
    }
    EXPECT_EQ(clip->GetWaiting(), 0);
    EXPECT_GT(clip->GetElapsed(), 100000);
    // Time moves in steps of 10000, so the wait can overshoot by one frame at most.
    EXPECT_LE(clip->GetElapsed(), 110000);  // the first update past the target
}

TEST_F(ControlClipTest, FrameSyncStopsWaitingAtOnceWhenAStopIsPending) {
    S::SetTicksPerFrame(10000);
    // Clip 0 asks for the stop on its 4th update, before the frame sync's update of that frame.
    ASSERT_NE(Build(Spec({Acting(0, 4, 1), FrameSync(1, 1000, 0)})), nullptr);
    // After three updates nothing has been requested yet and the sync clip is still waiting, so
    // the next frame alone accounts for the change.
    Frames(3);
    ASSERT_EQ(Clip(1)->GetWaiting(), 1);
    ASSERT_EQ(scheduler_->GetStopRequest(), S::kNoStop);
    Frames(1);
    ASSERT_NE(scheduler_->GetStopRequest(), S::kNoStop);
    EXPECT_EQ(Clip(1)->GetWaiting(), 0);
    // The target is 1000 * 10000 ticks, so the wait cannot have ended through elapsed time.
    EXPECT_LT(Clip(1)->GetElapsed(), 100000);
}

// The target is kept in 64 bits: frame 2,000,000,000 times 10,000 does not wrap.
TEST_F(ControlClipTest, FrameSyncTargetOfAHugeFrameDoesNotOverflow) {
    S::SetTicksPerFrame(10000);
    ASSERT_NE(Build(Spec({FrameSync(0, 2000000000, 0)})), nullptr);
    Frames(3);
    auto* clip = static_cast<Pl::FrameSyncClip*>(Clip(0));
    EXPECT_EQ(clip->GetTarget(), std::int64_t{2000000000} * 10000);
    // A target that had wrapped to a small or negative number would already be passed after three
    // frames.
    EXPECT_EQ(clip->GetWaiting(), 1);
}

TEST_F(ControlClipTest, FrameSyncAddsTheRandomDrawToTheFrame) {
    S::SetTicksPerFrame(10000);
    // Seeding restarts the same sequence, so the test can draw first, seed again and know what the
    // clip will get. This works only if nothing else draws between the second seeding and the
    // clip's entry.
    Eng::Common::SeedThreadRandom();
    const std::int32_t draw = Eng::Common::RandomRangeShort(0, 50);
    Eng::Common::SeedThreadRandom();
    ASSERT_NE(Build(Spec({FrameSync(0, 10, 50)})), nullptr);
    Frames(1);
    EXPECT_EQ(static_cast<Pl::FrameSyncClip*>(Clip(0))->GetTarget(), (10 + draw) * 10000);
}

// The first entry whose threshold is greater than the draw is chosen; equal is not enough.
TEST_F(ControlClipTest, RandomPicksTheFirstThresholdAboveTheDraw) {
    Eng::Common::SeedThreadRandom();
    // The clip draws the unit float first and the value second. The test has to draw in the same
    // order and with the same range to predict both.
    const float x = Eng::Common::RandomUnitFloat();
    const std::int32_t value = Eng::Common::RandomRangeShort(-20, 40);
    ASSERT_GT(x, 0.0f);
    // With the draw kept away from 0 and 1, the derived thresholds lie clearly on either side of
    // it: for 0.5 they are 0.25 and 0.75.
    ASSERT_LT(x, 0.99f);
    const float below = x / 2, above = x + (1.0f - x) / 2;
    struct Case {
        std::vector<Entry> entries;
        std::int32_t expected;  // -1: nothing set
    };
    const Case cases[] = {
        {{{1, 2, below}, {-20, 40, above}, {3, 4, 1.0f}}, value},
        {{{1, 2, x}, {-20, 40, above}, {3, 4, 1.0f}}, value},  // equal to the draw: passed over
        {{{1, 2, below}, {3, 4, x}}, -1},
        {{}, -1},
    };
    for (const Case& c : cases) {
        lines_.clear();
        ASSERT_NE(Build(Spec({Random(0, 3 * F, c.entries)})), nullptr);
        // Seeded after Build and before the clip starts at frame 3, so that its draws are the
        // first of the sequence.
        Eng::Common::SeedThreadRandom();
        Frames(4);
        ASSERT_GE(Clip(0)->GetState(), 1);
        EXPECT_EQ(Clip(0)->GetValue(), c.expected);
        // The line names the clip's start in ticks, 30030 for frame 3, followed by the chosen
        // value. When no entry is chosen, nothing is logged.
        const std::string line =
            "RandomClip(" + std::to_string(3 * F) + ")=" + std::to_string(c.expected) + "\n";
        EXPECT_EQ(CountLogged("RandomClip("), c.expected == -1 ? 0 : 1);
        if (c.expected != -1) {
            EXPECT_EQ(CountLogged(line), 1);
        }
    }
}

TEST_F(ControlClipTest, KillForcesTheListedClipsToEndAndNamesAMissingOneByPosition) {
    // Index 9 does not exist and stands between two valid ones, so the test also shows that the
    // clip goes on with the rest of the list after a miss.
    ASSERT_NE(Build(Spec({Rec(0, 0, 50 * F), Rec(1, 0, 50 * F), Rec(2, 0, 50 * F), Kill(3, {0, 9, 2}, F)})),
              nullptr);
    Frames(4);
    EXPECT_GE(Clip(0)->GetState(), 3);
    // State 2 is a clip that is still running: clip 1 is not on the list and must be left alone.
    EXPECT_EQ(Clip(1)->GetState(), 2);
    EXPECT_GE(Clip(2)->GetState(), 3);
    const std::string prefix = "[ERROR:kiva/cut/Kiva/Engine/Cut/Plugins/KillClip:";
    // The number in the message is the position in the kill list, 1 for the second entry, and not
    // the missing clip index 9.
    const std::string tail = "] Killの対象となるクリップ(index:1)が存在しません。\n\n";
    int found = 0;
    for (const auto& l : lines_) {
        if (l.first.rfind(prefix, 0) != 0) continue;
        ++found;
        EXPECT_EQ(l.second, 3);
        // Ensures that the subtraction in the next line does not go below zero.
        ASSERT_GE(l.first.size(), tail.size());
        EXPECT_EQ(l.first.substr(l.first.size() - tail.size()), tail);
    }
    EXPECT_EQ(found, 1);
}

TEST_F(ControlClipTest, NumberAndStringClipsProduceTheirValueAndText) {
    const std::string full32(32, 'x');
    struct Case {
        const char* what;
        Bytes record;
        std::int32_t value;
        std::string text;
    };
    // A number clip given a text yields its length, 5 for "Hello". A string clip given a number
    // yields its digits and leaves the value at -1. Only the exact text "Name" is replaced by the
    // actor's name, and a full 32-byte field is cut to 31 characters.
    const Case cases[] = {
        {"number -12", NumberForm(kGetNumber, 0, -12, 7, 5 * F), -12, ""},
        {"number of a text", TextForm(kGetNumber, 0, "Hello", "x", 5 * F), 5, ""},
        {"text -12", NumberForm(kGetString, 0, -12, 7, 5 * F), -1, "-12"},
        {"text", TextForm(kGetString, 0, "Door", "x", 5 * F), -1, "Door"},
        {"actor name", TextForm(kGetString, 0, "Name", "x", 5 * F), -1, "Hero"},
        {"not quite Name", TextForm(kGetString, 0, "Names", "x", 5 * F), -1, "Names"},
        {"full field", TextForm(kGetString, 0, full32, "x", 5 * F), -1, std::string(31, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cuttest::ScheduleSpec spec = Spec({c.record});
        Bytes name(16, 0);
        std::memcpy(name.data(), "Hero", 4);
        Bytes actor = cuttest::ActorRecord(0, 1);
        // The actor's name is a 16-byte field at byte 4 of its record.
        std::memcpy(actor.data() + 4, name.data(), name.size());
        spec.actors = {actor};
        ASSERT_NE(Build(spec), nullptr);
        Frames(1);
        EXPECT_EQ(Clip(0)->GetValue(), c.value);
        EXPECT_EQ(std::string(Clip(0)->GetText()), c.text);
    }
}

TEST_F(ControlClipTest, SetTextKeepsThirtyOneCharactersAndATerminator) {
    ASSERT_NE(Build(Spec({NumberForm(kGetString, 0, 1, 2, F)})), nullptr);
    const std::string forty(40, 'k');
    Clip(0)->SetText(forty.c_str());
    EXPECT_EQ(std::string(Clip(0)->GetText()), std::string(31, 'k'));
    // A shorter text after a longer one needs its own terminator, otherwise the old characters
    // would show up behind "ab".
    Clip(0)->SetText("ab");
    EXPECT_EQ(std::string(Clip(0)->GetText()), "ab");
    // Clips without a text ignore it.
    ASSERT_NE(Build(Spec({NumberForm(kGetNumber, 0, 1, 2, F)})), nullptr);
    Clip(0)->SetText("ab");
    EXPECT_STREQ(Clip(0)->GetText(), "");
}

TEST_F(ControlClipTest, EndTimesComeFromTheRecordUnlessOpen) {
    struct Case {
        Bytes record;
        std::int32_t end;
    };
    const Case cases[] = {
        {NumberForm(kGetNumber, 0, 1, 2, 7 * F), 7 * F},
        {NumberForm(kGetNumber, 0, 1, 2, 7 * F, true), std::numeric_limits<std::int32_t>::max()},
        {TextForm(kGetString, 0, "a", "b", 9 * F), 9 * F},
        {TextForm(kSendMessage, 0, "a", "b", 9 * F, true), std::numeric_limits<std::int32_t>::max()},
    };
    for (const Case& c : cases) {
        ASSERT_NE(Build(Spec({c.record})), nullptr);
        // The end time is available as soon as the schedule has started, before any frame has run.
        // With an open end the time in the record is ignored and the largest 32-bit value is
        // returned.
        EXPECT_EQ(Clip(0)->GetEndTime(), c.end);
    }
}

TEST_F(ControlClipTest, MessageClipHandsItsFieldsToTheHooksOnEveryUpdate) {
    ASSERT_NE(Build(Spec({TextForm(kSendMessage, 0, "open", "door", 3 * F),
                          NumberForm(kSendMessage, 1, 4, -5, 2 * F)})),
              nullptr);
    // Five frames go past both end times, so the counts below also show that the hooks stop being
    // called.
    Frames(5);
    int texts = 0, numbers = 0;
    for (const auto& line : journal_) {
        if (line == "text open door") {
            ++texts;
        } else if (line == "number 4 -5") {
            ++numbers;
        } else {
            // The journal may hold nothing but the two expected lines, so swapped or damaged
            // fields fail here.
            ADD_FAILURE() << line;
        }
    }
    EXPECT_EQ(texts, 4);    // frames 0-3: entering frame and through the end frame
    EXPECT_EQ(numbers, 3);  // frames 0-2
}

TEST_F(ControlClipTest, LabelClipIsAPlainMarker) {
    ASSERT_NE(Build(Spec({ClipRecord(kLabel, 0, 0, 0, Bytes(24, 0)), Rec(1, 0, 3 * F)})), nullptr);
    Frames(2);
    // The label has exited within two frames while the clip beside it runs until frame 3, and it
    // does not hold up time.
    EXPECT_GE(Clip(0)->GetState(), 3);
    EXPECT_EQ(Clip(0)->GetWaiting(), 0);
}

}  // namespace
