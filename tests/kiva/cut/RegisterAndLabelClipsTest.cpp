/*
 * Builds small schedules in memory, runs them frame by frame and checks how register, value, label
 * and skip clips behave. Byte helpers write the clip records, Spec wraps them in a one-block
 * schedule, Build starts it, and Frames advances it so that clips enter at their start times.
 * Clips exchange numbers and texts through the scheduler's registers, which a test has to set
 * after Build, because Build makes a new scheduler. Log lines and resource questions are captured
 * on the side, since labels show their effect only there.
 */
#include <Kiva/Engine/Cut/CutScenePlayer/CutSceneObject.h>
#include <Kiva/Engine/Cut/Listeners/CutResourceListener.h>
#include <Kiva/Engine/Cut/Plugins/LabelAndSkipClips.h>
#include <Kiva/Engine/Cut/Scheduler/ClipListenerHolderContainer.h>
#include <Kiva/Engine/Cut/Scheduler/RegisterClips.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleRegister.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerFactory.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <gtest/gtest.h>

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

// Ticks in one frame; start and end times are written as multiples of it, so 5 * F (50050) lies
// five frames in.
constexpr std::int32_t F = 10010;

// Positions in the clipTypes list of Spec, which must keep the same order: kLabel is 8 and picks
// {9, 2}, kLabelV1 is 9 and picks {9, 1}, the same clip name with another data version.
enum : std::uint8_t {
    kRec, kCalc, kGetNum, kSetNum, kGetStr, kSetStr, kNumber, kString, kLabel, kLabelV1, kStopSkip, kSelectSkip
};

// The log callback is a plain function without a context argument, so it finds the running test's
// list through this pointer; while it is null, lines are dropped.
std::vector<std::pair<std::string, int>>* gLines = nullptr;
int Record(const char* text, int level) {
    if (gLines) gLines->emplace_back(text, level);
    return 0;
}

// The engine's default resource listener, counting the questions.
struct CountingResources : Eng::Cut::Listeners::CutResourceListener {
    bool IsResourceReady(IClip* clip, IScheduleActor* actor, const ::FixedName& name, std::uint32_t* word,
                         std::uint32_t value) override {
        ++asked;
        lastValue = value;
        return CutResourceListener::IsResourceReady(clip, actor, name, word, value);
    }
    int asked = 0;
    // Means something only once asked is above 0; it isn't reset between cases.
    std::uint32_t lastValue = 0;
};
struct ResourceHolder : cuttest::EmptyHolder {
    decltype(std::declval<P>().GetResourceListener()) GetResourceListener() override { return &resources; }
    CountingResources resources;
};

// Twelve payload bytes: destination, mode, operation and the two source registers in bytes 0 to 4,
// zeros in 5 to 7, and the literal as a 32-bit word at offset 8.
Bytes Calc(std::int16_t index, std::int8_t destination, std::uint8_t mode, std::int8_t operation, std::int8_t first,
           std::int8_t second, std::int32_t literal) {
    Bytes b(12, 0);
    b[0] = static_cast<std::uint8_t>(destination);
    b[1] = mode;
    b[2] = static_cast<std::uint8_t>(operation);
    b[3] = static_cast<std::uint8_t>(first);
    b[4] = static_cast<std::uint8_t>(second);
    Put32(b, 8, static_cast<std::uint32_t>(literal));
    return ClipRecord(kCalc, 0, 0, index, b);
}
// One layout serves the four transfer clips: the clip index at offset 0 and the register index at
// offset 2. The type alone decides the direction, so kSetNum copies clip to register and kGetNum
// register to clip.
Bytes Transfer(std::uint8_t type, std::int16_t index, std::int16_t target, std::int16_t reg, std::int32_t start) {
    Bytes b(4, 0);
    Put16(b, 0, static_cast<std::uint16_t>(target));
    Put16(b, 2, static_cast<std::uint16_t>(reg));
    return ClipRecord(type, 0, start, index, b);
}
Bytes Number(std::int16_t index, std::int32_t value) {
    Bytes b(4, 0);
    Put32(b, 0, static_cast<std::uint32_t>(value));
    return ClipRecord(kNumber, 0, 0, index, b);
}
Bytes String(std::int16_t index, const std::string& text) {
    Bytes b;
    cuttest::AddText(b, text, 32);
    return ClipRecord(kString, 0, 0, index, b);
}
// The text fills exactly what it is given (no terminator when it is 32 bytes long).
Bytes Label(std::uint8_t type, std::int16_t index, const std::string& text, std::uint32_t value,
            std::int32_t end = 5 * F) {
    // End time at offset 0, text in bytes 4 to 35, value at 36. A 32-character text therefore runs
    // straight into the value word with no zero between them.
    Bytes b(40, 0);
    Put32(b, 0, static_cast<std::uint32_t>(end));
    for (std::size_t i = 0; i < text.size() && i < 32; ++i) b[4 + i] = static_cast<std::uint8_t>(text[i]);
    Put32(b, 36, value);
    return ClipRecord(type, 0, 0, index, b);
}

class RegisterClipTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = Eng::engineLogCallback;
        Eng::engineLogCallback = &Record;
        gLines = &lines_;
        clips_.Regist("RecClip", &S::CreateClip<cuttest::RecClip>);
        S::RegistRegisterClips(clips_);
        Pl::RegistLabelAndSkipClips(clips_);
    }
    // The scheduler goes first, while the log callback and lines_ are still in place for anything
    // it logs on the way out. The tick length and the callback are global, so they are put back
    // for the next test, and gLines is cleared because lines_ dies with the fixture.
    void TearDown() override {
        scheduler_.reset();
        object_.reset();
        S::SetTicksPerFrame(F);
        Eng::engineLogCallback = saved_;
        gLines = nullptr;
    }
    cuttest::ScheduleSpec Spec(std::vector<Bytes> clips) {
        cuttest::ScheduleSpec s;
        s.strings = {"CommonActor",   "RecClip",    "CalculateRegisterClip", "GetNumberRegisterClip",
                     "SetNumberRegisterClip", "GetStringRegisterClip", "SetStringRegisterClip",
                     "NumberClip",    "StringClip", "TextLabelClip", "StopSkipClip", "SelectSkipClip"};
        // Type entries pair an index into strings with a data version, so {1, 1} is RecClip in
        // version 1.
        s.actorTypes = {{0, 1}};
        // The label type twice: data version 2, then 1.
        s.clipTypes = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1},  {7, 1},
                       {8, 1}, {9, 2}, {9, 1}, {10, 1}, {11, 1}};
        cuttest::BlockSpec b;
        b.length = 20 * F;
        b.clips = std::move(clips);
        // One gid for each clip record, counted up from 1000 so that no two are equal.
        for (std::uint32_t k = 0; k < b.clips.size(); ++k) s.clipGids.push_back(1000 + k);
        s.blocks = {b};
        return s;
    }
    // Can be called repeatedly in one test: the old scheduler is destroyed before the image it was
    // built from is overwritten. Returns null when the schedule doesn't start, so callers assert
    // on the result before using Clip or Registers.
    S::Scheduler* Build(const cuttest::ScheduleSpec& spec) {
        scheduler_.reset();
        image_ = cuttest::WriteSchedule(spec);
        return cuttest::StartSchedule(
                   image_, cuttest::ScheduleSlots{binary_, actors_, clips_, scheduler_, object_}, &holders_)
                   ? scheduler_.get()
                   : nullptr;
    }
    // The first Execute handles frame 0, so Frames(1) is enough for clips that start at time 0.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scheduler_->Execute();
    }
    S::ClipBase* Clip(std::int32_t index) const { return scheduler_->GetClip(index); }
    S::ScheduleRegister& Registers() { return scheduler_->GetRegister(); }
    // Keeps only lines that begin with the label prefix (rfind at position 0 is a starts-with
    // test), so other engine output doesn't disturb the counts.
    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        for (const auto& l : lines_)
            if (l.first.rfind("[MESSAGE CLIP]", 0) == 0) out.push_back(l.first);
        return out;
    }

    Bytes image_;
    S::ScheduleBinary binary_;
    S::ActorFactory actors_;
    S::RegistClassFactory<S::IClip> clips_;
    // holders_ is built with the address of holder_, so holder_ is declared first and outlives it.
    ResourceHolder holder_;
    S::ClipListenerHolderContainer holders_{&holder_};
    std::unique_ptr<S::Scheduler> scheduler_;
    std::unique_ptr<P::CutSceneObject> object_;
    std::vector<std::pair<std::string, int>> lines_;
    Eng::EngineLogFunction saved_ = nullptr;
};

// Operations 0 to 4 are add, subtract, multiply, divide and remainder; other codes give 0.
// Division truncates toward zero, so -7 / 2 is -3 with remainder -1. A zero divisor gives 0, and
// so does kMin by -1, whose quotient doesn't fit 32 bits and would be undefined in plain C++.
// Overflow wraps: kMax + 1 becomes kMin, and 65536 * 65536 keeps only its low 32 bits, which are
// 0.
TEST(CalculateRegisterValue, OperationsOnSignedWords) {
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    struct Case {
        std::int32_t operation, a, b, result;
    } const cases[] = {
        {0, 10, 4, 14},     {1, 10, 4, 6},      {2, 10, -4, -40},  {3, -7, 2, -3},  {4, -7, 2, -1},
        {3, 7, 0, 0},       {4, 7, 0, 0},       {3, kMin, -1, 0},  {4, kMin, -1, 0}, {0, kMax, 1, kMin},
        {2, 65536, 65536, 0}, {5, 10, 4, 0},    {9, 10, 4, 0},     {-1, 10, 4, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S::CalculateRegisterValue(c.operation, c.a, c.b), c.result)
            << "op " << c.operation << " on " << c.a << ", " << c.b;
}

TEST_F(RegisterClipTest, CalculateStoresTheResultInTheRegisterAndItsLow16BitsAsTheValue) {
    // Mode 0 combines register 3 with the literal, 10 - 4 = 6. Mode 1 combines registers 3 and 4
    // and ignores the literal, 10 * 7 = 70. Mode 2 stores the literal and ignores the operation:
    // the register gets the whole 70000, while the clip's 16-bit value keeps 4464.
    struct Case {
        const char* what;
        std::uint8_t mode;
        std::int8_t operation;
        std::int32_t literal, reg3, reg4;
        std::int32_t stored, value;
    } const cases[] = {
        {"register minus literal", 0, 1, 4, 10, 0, 6, 6},
        {"unknown operation", 0, 9, 4, 10, 0, 0, 0},
        {"register times register", 1, 2, 99, 10, 7, 70, 70},
        {"literal in other modes", 2, 1, 70000, 10, 7, 70000, 70000 - 65536},
        {"division by a zero register", 1, 3, 0, 10, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(Build(Spec({Calc(0, 5, c.mode, c.operation, 3, 4, c.literal)})), nullptr);
        Registers().SetNumber(3, c.reg3);
        Registers().SetNumber(4, c.reg4);
        Frames(1);
        ASSERT_GE(Clip(0)->GetState(), 1);
        EXPECT_EQ(Registers().GetNumber(5), c.stored);
        EXPECT_EQ(Clip(0)->GetValue(), c.value);
    }
}

TEST_F(RegisterClipTest, TransfersMoveNumbersAndTextsBetweenClipsAndRegisters) {
    // Frame 0: the value clips enter; frame 1: into the registers; frame 2: back out to clips
    // 5 and 6; a transfer naming no clip does nothing.
    ASSERT_NE(Build(Spec({Number(0, 1234), String(1, "hello"), Transfer(kSetNum, 2, 0, 2, F),
                          Transfer(kSetStr, 3, 1, 4, F), Transfer(kGetNum, 4, 5, 2, 2 * F),
                          ClipRecord(kRec, 0, 0, 5, cuttest::RecExtra(10 * F)), String(6, ""),
                          Transfer(kGetStr, 7, 6, 4, 2 * F), Transfer(kSetNum, 8, 99, 1, F)})),
              nullptr);
    // The last transfer points register 1 at clip 99, which doesn't exist; 77 must survive, where
    // a reset to 0 would go unnoticed without this preset.
    Registers().SetNumber(1, 77);
    // The last transfers start at 2 * F, so they have run by the third of these four frames.
    Frames(4);
    EXPECT_EQ(Registers().GetNumber(2), 1234);
    EXPECT_STREQ(Registers().GetText(4), "hello");
    EXPECT_EQ(Clip(5)->GetValue(), 1234);
    EXPECT_STREQ(Clip(6)->GetText(), "hello");
    EXPECT_EQ(Registers().GetNumber(1), 77);
}

TEST_F(RegisterClipTest, StringClipKeepsAFull32ByteTextTerminated) {
    const std::string full(32, 'x');
    Bytes record = String(0, "");
    // Written by hand behind the 16-byte record header, so the 32 bytes are full and hold no
    // terminator.
    for (std::size_t i = 0; i < 32; ++i) record[16 + i] = 'x';
    ASSERT_NE(Build(Spec({record})), nullptr);
    Frames(1);
    EXPECT_EQ(std::string(Clip(0)->GetText()), full);
    // Setting a text at run time has the same limit: 40 characters are cut to 32, and the result
    // is still terminated.
    Clip(0)->SetText(std::string(40, 'y').c_str());
    EXPECT_EQ(std::string(Clip(0)->GetText()), std::string(32, 'y'));
}

TEST_F(RegisterClipTest, LabelsLogTheirTextUnlessTheirResourceIsNotReady) {
    // Only a version 2 label with a non-zero value asks the listener, and the default listener
    // answers from bit 0: 3 (binary 11) is ready, 2 (binary 10) is not. The version 1 case uses 2
    // as well, so it would fail to log if it did ask.
    struct Case {
        const char* what;
        std::uint8_t type;
        std::uint32_t value;
        int asked;
        bool logged;
    } const cases[] = {
        {"version 1 never asks", kLabelV1, 2, 0, true},
        {"value 0 never asks", kLabel, 0, 0, true},
        {"bit 0 set is ready", kLabel, 3, 1, true},
        {"bit 0 clear ends the label", kLabel, 2, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both records are cleared before Build, so the checks below count this case alone.
        holder_.resources.asked = 0;
        lines_.clear();
        ASSERT_NE(Build(Spec({Label(c.type, 0, "scene two", c.value)})), nullptr);
        Frames(1);
        EXPECT_EQ(holder_.resources.asked, c.asked);
        if (c.asked) {
            EXPECT_EQ(holder_.resources.lastValue, c.value);
        }
        if (c.logged) {
            ASSERT_EQ(Messages().size(), 1u);
            EXPECT_EQ(Messages()[0], "[MESSAGE CLIP] scene two\n");
            EXPECT_EQ(lines_.back().second, 2);
        } else {
            EXPECT_TRUE(Messages().empty());
            EXPECT_GE(Clip(0)->GetState(), 3);  // ended at once although its end time is 5 frames on
        }
    }
}

TEST_F(RegisterClipTest, AFullLabelFieldIsLoggedWithoutReadingPastIt) {
    // The value word right after the text is non-zero ASCII: reading on would show it.
    ASSERT_NE(Build(Spec({Label(kLabelV1, 0, std::string(32, 'L'), 0x41414141u)})), nullptr);
    Frames(1);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "[MESSAGE CLIP] " + std::string(32, 'L') + "\n");
}

TEST_F(RegisterClipTest, LabelsTakeTheirEndFromTheRecordAndPassEveryFilter) {
    ASSERT_NE(Build(Spec({Label(kLabel, 0, "a", 0, 7 * F)})), nullptr);
    // Checked without running a frame: the end time is already known once the schedule is built.
    EXPECT_EQ(Clip(0)->GetEndTime(), 7 * F);
    EXPECT_TRUE(Clip(0)->AcceptsFilter(0x1000));
    EXPECT_TRUE(Clip(0)->AcceptsFilter(0xFFFF));
}

TEST_F(RegisterClipTest, StopSkipCancelsAPendingRequestAndHoldsForOneUpdate) {
    // The clip starts five frames in and no frame is run, so the direct calls below are the only
    // ones it gets and the wait can be followed step by step: 0, 1, 1, 0.
    ASSERT_NE(Build(Spec({ClipRecord(kStopSkip, 0, 5 * F, 0)})), nullptr);
    S::ClipParameter parameter(scheduler_.get());
    S::ClipBase* clip = Clip(0);

    clip->OnEnter(parameter);  // nothing pending: no wait
    EXPECT_EQ(clip->GetWaiting(), 0);

    scheduler_->RequestSkip();
    ASSERT_NE(scheduler_->GetStopRequest(), S::kNoStop);
    clip->OnEnter(parameter);
    EXPECT_EQ(scheduler_->GetStopRequest(), S::kNoStop);
    EXPECT_EQ(clip->GetWaiting(), 1);
    clip->OnUpdate(parameter);  // the frame it entered in
    EXPECT_EQ(clip->GetWaiting(), 1);
    clip->OnUpdate(parameter);
    EXPECT_EQ(clip->GetWaiting(), 0);

    // A stop requested at a block is cancelled with its block name.
    scheduler_->RequestStopAtBlock("b1");
    clip->OnEnter(parameter);
    EXPECT_EQ(scheduler_->GetStopRequest(), S::kNoStop);
    // A plain stop must come back as kStop, with nothing left over from the cancelled block
    // request.
    scheduler_->RequestStop();
    EXPECT_EQ(scheduler_->GetStopRequest(), S::kStop);  // a later request is taken again
}

TEST_F(RegisterClipTest, SelectSkipSetsTheSchedulesSkipSelection) {
    Bytes b(4, 0);
    // The selection is the first payload byte; it takes effect when the clip enters, so it still
    // reads 0 before the first frame.
    b[0] = 2;
    ASSERT_NE(Build(Spec({ClipRecord(kSelectSkip, 0, 0, 0, b)})), nullptr);
    EXPECT_EQ(scheduler_->GetSkipSelection(), 0);
    Frames(1);
    EXPECT_EQ(scheduler_->GetSkipSelection(), 2);
}

}  // namespace
