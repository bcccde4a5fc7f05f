// The leaf life control over a recording effect: life types and their alpha, start delays,
// one-shot requests, the timing check, merging a child leaf's record and the module row.
#include <app/common/effect/KaxControl/Controls/LeafLifeEx/LeafLifeEx.h>

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include "PrinterHistory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace vireo::effect::KaxControl::Controls;
namespace L = vireo::effect::KaxControl::Controls::LeafLifeEx;
using Varn::Kiva::Engine::Vfx::Common::Io::Printer;

// The clock and flags are plain fields that a test sets by hand, while the calls the control makes
// back are kept in endRuns, frameTimes and startDelays. A test can therefore tell which call was
// made, and with how many ticks.
class FakeEffect final : public L::LifeEffect {
public:
    std::int32_t now = 0;
    std::int32_t end = 600000;
    bool continuation = false;
    bool stop = false;
    int endRuns = 0;
    std::vector<std::int32_t> frameTimes, startDelays;
    std::int32_t elapsed() const override { return now; }
    std::int32_t endTime() const override { return end; }
    bool hasContinuation() const override { return continuation; }
    bool toldToStop() const override { return stop; }
    // Clears the same field that a test sets, so a leaf that used up the stop request can be told
    // from one that left it standing.
    void clearToldToStop() override { stop = false; }
    void endRun() override { ++endRuns; }
    void addFrameTime(std::int32_t ticks) override { frameTimes.push_back(ticks); }
    void addStartDelay(std::int32_t ticks) override { startDelays.push_back(ticks); }
};

// Bundles all that one leaf needs. Changes to record or timing must come before construct(),
// because the control reads the serialised bytes and not the record itself.
struct Leaf {
    L::LeafRecord record;
    std::uint8_t bytes[L::kRecordSize] = {};
    L::LeafLifeExWork work{};
    FakeEffect effect;
    EffectRandom random{11};
    Leaf(std::uint8_t type, std::int32_t life = 0, std::int32_t fade = 0) {
        record.lifeType = type;
        record.life = life;
        record.fade = fade;
        // Byte 2 is the timing kind. A default of 2 passes the check; 0 and 3 are rejected in
        // BrokenTimingIsReportedAndCleared, and a start delay is then dropped.
        record.timing.bytes[2] = 2;
    }
    // Writes the flags to byte 3, the base to bytes 4 to 7 and the range to bytes 8 to 11, low
    // byte first. The cast to unsigned keeps the shifts well defined for a negative base: -60000
    // is 0xFFFF15A0 and is stored as A0 15 FF FF.
    void timing(std::int32_t base, std::int32_t range, std::uint8_t flags = 0) {
        std::uint8_t* t = record.timing.bytes;
        t[3] = flags;
        for (int i = 0; i < 4; ++i) {
            t[4 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(base) >> (8 * i));
            t[8 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(range) >> (8 * i));
        }
    }
    // May be called again on the same leaf. The record is serialised anew, but random carries on
    // from where the last call left it, which StartDelays depends on.
    void construct() {
        L::writeRecord(record, bytes);
        L::leafConstruct(work, bytes, &effect, random);
    }
    // Runs one frame at the given time. The work keeps its state between calls, so their order
    // matters: once type 5 has been run at its life it is type 1 for later calls.
    float at(std::int32_t now) {
        effect.now = now;
        L::calc(work, &effect);
        return work.alpha;
    }
};

using effect_test::lastLine;

TEST(LeafLifeEx, RecordRoundTripsThroughItsWriter) {
    L::LeafRecord r;
    r.life = -7;
    r.fade = 0x12345678;
    r.lifeType = 3;
    r.extra[2] = 9;
    r.timing.bytes[31] = 0xAB;
    std::uint8_t bytes[L::kRecordSize];
    L::writeRecord(r, bytes);
    // Pins the byte offsets as well as the round trip, since a reader and writer sharing the same
    // wrong offset would still agree with each other.
    EXPECT_EQ(bytes[4], 0x78);  // little-endian
    EXPECT_EQ(bytes[8], 3);
    const L::LeafRecord back = L::readRecord(bytes);
    EXPECT_EQ(back.life, -7);
    EXPECT_EQ(back.fade, 0x12345678);
    EXPECT_EQ(back.extra[2], 9);
    EXPECT_EQ(back.timing.bytes[31], 0xAB);
}

TEST(LeafLifeEx, AlphaByLifeTypeOverTime) {
    struct Case {
        const char* name;
        std::uint8_t type;
        std::int32_t life, fade;
        std::vector<std::pair<std::int32_t, float>> samples;
    };
    // Type 2 is already off at its life, while types 3 and 4 are still at 1 there and then fall as
    // 1 - (now - life) / fade: at 375000 that is 1 - 75000 / 150000 = 0.5. Type 4 ignores the
    // record's fade of 7 and uses 150000. A fade of 0 drops to 0 one tick after the life, and a
    // negative fade is not capped at 1: 1 - 50 / -100 = 1.5.
    const Case cases[] = {
        {"0 lasts as the effect", 0, 0, 0, {{0, 1}, {599999, 1}, {600000, 0}}},
        {"2 until life", 2, 300000, 0, {{0, 1}, {299999, 1}, {300000, 0}}},
        {"3 fade", 3, 300000, 150000, {{300000, 1}, {375000, 0.5f}, {449999, 1.0f / 150000}, {450000, 0}, {900000, 0}}},
        {"3 fade 0", 3, 300000, 0, {{300000, 1}, {300001, 0}}},
        {"3 negative fade rises", 3, 0, -100, {{50, 1.5f}}},
        {"4 default fade", 4, 300000, 7, {{300000, 1}, {375000, 0.5f}, {450000, 0}}},
        {"6 until told", 6, 0, 0, {{0, 1}, {900000, 1}}},
    };
    for (const Case& c : cases) {
        // A new leaf for each case, because calc can change the type and life held in the work.
        Leaf leaf(c.type, c.life, c.fade);
        leaf.construct();
        // The tolerance must stay below 1 / 150000, about 6.7e-6, or the last tick of the fade
        // could not be told from 0.
        for (const auto& [now, alpha] : c.samples) EXPECT_NEAR(leaf.at(now), alpha, 1e-6f) << c.name << " at " << now;
    }
}

// Type 1 takes its life from the effect at construction, then asks about a continuation on each
// frame. The same tick, 700000, gives 1 or 0 depending on that flag alone.
TEST(LeafLifeEx, WholeRunHoldsWhileTheEffectContinues) {
    Leaf leaf(1);
    leaf.construct();
    EXPECT_EQ(leaf.work.life, 600000);  // the effect's end time
    leaf.effect.continuation = true;
    EXPECT_EQ(leaf.at(700000), 1.0f);
    leaf.effect.continuation = false;
    EXPECT_EQ(leaf.at(700000), 0.0f);
}

// The rejected type ends up as 0 in the work, yet it does not act like a record of type 0, which
// shows alpha 1 until the effect ends. Here alpha is 0 from the first tick.
TEST(LeafLifeEx, TypeBeyondSevenIsReportedAndStaysOff) {
    Leaf leaf(9, 300000);
    leaf.construct();
    EXPECT_NE(lastLine(3).find("[LeafLifeEx] life type error !!!\n"), std::string::npos) << lastLine(3);
    EXPECT_EQ(leaf.work.lifeType, 0);
    for (std::int32_t now : {0, 1, 300000, 10000000}) EXPECT_EQ(leaf.at(now), 0.0f);
}

TEST(LeafLifeEx, OneTimeSwitches) {
    Leaf ends(5, 300000);
    ends.construct();
    EXPECT_EQ(ends.at(299999), 1.0f);
    EXPECT_EQ(ends.effect.endRuns, 0);
    // Reaching the life ends the run once, turns type 5 into type 1 and sets bit 0 of latched to
    // mark the switch as done.
    ends.at(300000);
    EXPECT_EQ(ends.effect.endRuns, 1);
    EXPECT_EQ(ends.work.lifeType, 1);
    EXPECT_EQ(ends.work.latched & 1, 1);

    Leaf vanish(6);
    vanish.construct();
    vanish.effect.stop = true;
    EXPECT_EQ(vanish.at(120000), 0.0f);  // life = now, and type 2 is off at its life
    EXPECT_EQ(vanish.work.lifeType, 2);
    // Type 6 leaves the stop request set, in contrast to type 7 below.
    EXPECT_TRUE(vanish.effect.stop);

    // On a stop request type 7 becomes type 3 with its life set to the current time. The record's
    // fade is 0, but the fade still takes 150000 ticks: from 120000 it is half done at 195000 and
    // over at 270000.
    Leaf fades(7);
    fades.construct();
    EXPECT_EQ(fades.at(100000), 1.0f);
    fades.effect.stop = true;
    EXPECT_EQ(fades.at(120000), 1.0f);
    EXPECT_FALSE(fades.effect.stop);  // the effect keeps running while the leaf fades
    EXPECT_EQ(fades.work.lifeType, 3);
    EXPECT_EQ(fades.work.life, 120000);
    EXPECT_NEAR(fades.at(195000), 0.5f, 1e-6f);
    EXPECT_EQ(fades.at(270000), 0.0f);
}

TEST(LeafLifeEx, StartDelays) {
    {
        Leaf leaf(1);
        // A negative base starts the leaf part way in: the amount is passed as a positive frame
        // time, and no start delay is added.
        leaf.timing(-60000, 0);
        leaf.construct();
        EXPECT_EQ(leaf.effect.frameTimes, std::vector<std::int32_t>{60000});
        EXPECT_TRUE(leaf.effect.startDelays.empty());
    }
    {
        Leaf leaf(1);
        leaf.timing(30000, 0);
        leaf.construct();
        EXPECT_EQ(leaf.effect.startDelays, std::vector<std::int32_t>{30000});
    }
    // Two ways to get no call at all: flag 1 suppresses a base of 30000, and a base of 0 with no
    // range has nothing to apply.
    for (std::uint8_t flags : {std::uint8_t(1), std::uint8_t(0)}) {
        Leaf leaf(1);
        leaf.timing(flags ? 30000 : 0, 0, flags);
        leaf.construct();
        EXPECT_TRUE(leaf.effect.startDelays.empty() && leaf.effect.frameTimes.empty()) << int(flags);
    }
    std::set<std::int32_t> seen;
    // One leaf is constructed 200 times so that its generator moves on; a new leaf each time would
    // start from seed 11 again and repeat the same draw.
    Leaf leaf(1);
    leaf.timing(0, 10000);
    for (int i = 0; i < 200; ++i) {
        leaf.effect.frameTimes.clear();
        leaf.effect.startDelays.clear();
        leaf.construct();
        for (std::int32_t t : leaf.effect.startDelays) seen.insert(t);
        // Frame times are negated to put both kinds of call on one signed scale, where a negative
        // value would show a draw below the base.
        for (std::int32_t t : leaf.effect.frameTimes) seen.insert(-t);
    }
    // A range of 10000 is drawn in steps of 5000. A drawn 0 is still passed on to the effect,
    // unlike the case of base 0 with range 0 above.
    EXPECT_EQ(seen, (std::set<std::int32_t>{0, 5000, 10000}));
}

TEST(LeafLifeEx, RootOnceRequests) {
    Leaf leaf(3, 300000, 150000);
    leaf.construct();
    // Starts at a value that is neither 0 nor 1, so the first check proves that the request wrote
    // the flag.
    std::uint8_t flag = 9;
    leaf.at(375000);
    // Request 0 returns the current alpha and sets the flag when it is above 0. Request 4 returns
    // the alpha too, but its flag tells whether the leaf is fading, so it is 0 at full alpha.
    EXPECT_EQ(L::rootOnce(leaf.work, 0, 0, &flag, &leaf.effect), 0.5f);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(L::rootOnce(leaf.work, 4, 0, &flag, &leaf.effect), 0.5f);
    EXPECT_EQ(flag, 1);
    leaf.at(0);
    L::rootOnce(leaf.work, 4, 0, &flag, &leaf.effect);
    EXPECT_EQ(flag, 0);  // not fading at full alpha

    // Set type runs the frame at once; an unknown value leaves the type.
    EXPECT_EQ(L::rootOnce(leaf.work, 1, 1, &flag, &leaf.effect), 1.0f);
    // The request's value is not the life type itself: 1 selects type 2, and in the next test 4
    // selects type 7 and 3 selects type 5.
    EXPECT_EQ(leaf.work.lifeType, 2);
    L::rootOnce(leaf.work, 1, 99, &flag, &leaf.effect);
    EXPECT_EQ(leaf.work.lifeType, 2);
    leaf.effect.now = 400000;
    // Request 2 replaces the life and evaluates at once. At 400000 a life of 500000 is still
    // ahead, while a life of 400000 has been reached, which is off for type 2.
    EXPECT_EQ(L::rootOnce(leaf.work, 2, 500000, &flag, &leaf.effect), 1.0f);
    EXPECT_EQ(L::rootOnce(leaf.work, 2, 400000, &flag, &leaf.effect), 0.0f);
    L::rootOnce(leaf.work, 3, 777, &flag, &leaf.effect);
    EXPECT_EQ(leaf.work.fade, 777);
    EXPECT_EQ(L::rootOnce(leaf.work, 0, 0, &flag, &leaf.effect), 0.0f);
    EXPECT_EQ(flag, 0);
}

// Setting a type by request must also clear bit 0 of latched, so that the one-time switch can
// happen again. The second stop request, at 20000, shows that it does.
TEST(LeafLifeEx, RootOnceRearmsALatchedLeaf) {
    Leaf leaf(7);
    leaf.construct();
    leaf.effect.stop = true;
    leaf.at(10000);
    ASSERT_EQ(leaf.work.lifeType, 3);
    std::uint8_t flag = 0;
    L::rootOnce(leaf.work, 1, 4, &flag, &leaf.effect);
    EXPECT_EQ(leaf.work.lifeType, 7);
    EXPECT_EQ(leaf.work.latched & 1, 0);
    leaf.effect.stop = true;
    leaf.at(20000);
    EXPECT_EQ(leaf.work.lifeType, 3);
    EXPECT_EQ(leaf.work.life, 20000);
    // Re-armed as type 5 past its life, it ends the run at once.
    L::rootOnce(leaf.work, 1, 3, &flag, &leaf.effect);
    // The life is still 20000 from the second stop and the clock stands at 20000, so the frame run
    // inside the request already finds the life reached.
    EXPECT_EQ(leaf.effect.endRuns, 1);
    EXPECT_EQ(leaf.work.lifeType, 1);
}

// The suite name ends in DeathTest so that googletest runs it before the other suites. The null
// flag is never needed, as the call does not return.
TEST(LeafLifeExDeathTest, UnknownRequestStops) {
    Leaf leaf(1);
    leaf.construct();
    EXPECT_DEATH(L::rootOnce(leaf.work, 5, 0, nullptr, &leaf.effect), "\\[LeafLifeEx\\] non interface");
}

TEST(LeafLifeEx, BrokenTimingIsReportedAndCleared) {
    L::TimingRecord from{};
    from.bytes[2] = 0;
    L::TimingRecord to{};
    // Filling the target with 0x55 shows which bytes the check clears and which it leaves alone.
    std::memset(to.bytes, 0x55, sizeof to.bytes);
    EXPECT_FALSE(L::checkTiming(to, from));
    EXPECT_NE(lastLine(3).find("[LeafLifeEx] binary が腐っとる\n"), std::string::npos) << lastLine(3);
    EXPECT_EQ(to.bytes[0], 0);
    EXPECT_EQ(to.bytes[1], 0);
    EXPECT_EQ(L::timingKind(to), 0);
    EXPECT_EQ(L::delayBase(to), 0);
    EXPECT_EQ(to.bytes[3], 0x55);  // the rest is left as it was
    EXPECT_EQ(to.bytes[8], 0x55);

    // A leaf with broken timing still constructs, without a delay.
    Leaf leaf(2, 1000);
    leaf.timing(-60000, 0);
    // Set after timing(), which leaves byte 2 alone. With a valid kind, the base of -60000 would
    // have produced a frame time of 60000.
    leaf.record.timing.bytes[2] = 3;
    leaf.construct();
    EXPECT_TRUE(leaf.effect.frameTimes.empty());
    EXPECT_EQ(leaf.at(999), 1.0f);
}

TEST(LeafLifeEx, ChildRecordMergesOverParent) {
    L::LeafRecord parent, child;
    parent.lifeType = 4;
    parent.timing.bytes[2] = 2;
    parent.timing.bytes[20] = 0x11;
    child.life = 123;
    child.fade = 45;
    // Type 0 in the child means "not given", so the parent's type 4 survives, while life, fade and
    // extra come from the child.
    child.lifeType = 0;
    child.extra[0] = 7;
    child.timing.bytes[2] = 1;
    L::LeafRecord out;
    L::mergeRecords(out, parent, child);
    EXPECT_EQ(out.life, 123);
    EXPECT_EQ(out.fade, 45);
    EXPECT_EQ(out.lifeType, 4);
    EXPECT_EQ(out.extra[0], 7);
    EXPECT_EQ(out.timing.bytes[20], 0x11);

    child.lifeType = 6;
    child.timing.bytes[2] = 0;  // broken: reported, left at 0
    out = child;
    // Puts a known line last in the log, so that the check for "binary" below cannot be met by an
    // earlier report.
    Printer::GetInstance()->Print(3, "marker");
    L::mergeRecords(out, parent, child);
    EXPECT_EQ(out.lifeType, 6);
    EXPECT_EQ(L::timingKind(out.timing), 0);
    EXPECT_NE(lastLine(3).find("binary"), std::string::npos);

    // Through the hook slot: no target merges nothing.
    Varn::Kiva::Engine::Vfx::Kax::Control::LeafMergeContext context;
    std::uint8_t p[L::kRecordSize], c[L::kRecordSize], merged[L::kRecordSize] = {};
    child.timing.bytes[2] = 2;
    L::writeRecord(parent, p);
    L::writeRecord(child, c);
    // The context has no cursor yet, so the hook returns false. Once cursor points at a buffer, it
    // writes the merged record there and reports its size.
    EXPECT_FALSE(L::leafHookSlot(&context, "p", p, "c", c));
    context.cursor = merged;
    EXPECT_TRUE(L::leafHookSlot(&context, "p", p, "c", c));
    EXPECT_EQ(context.size, L::kRecordSize);
    EXPECT_EQ(L::readRecord(merged).lifeType, 6);
}

// The slots are called with no effect attached: construction still succeeds and the elapsed time
// counts as 0.
TEST(LeafLifeEx, SlotsWithoutAnEffect) {
    L::LeafLifeExWork work{};
    L::LeafRecord r;
    r.lifeType = 2;
    r.life = 5;
    r.timing.bytes[2] = 2;
    std::uint8_t bytes[L::kRecordSize];
    L::writeRecord(r, bytes);
    EXPECT_TRUE(L::leafConstructSlot(&work, bytes));
    EXPECT_TRUE(L::calcSlot(&work, 0));
    EXPECT_EQ(work.alpha, 1.0f);  // now 0 < life 5
    Varn::Kiva::Engine::Vfx::Kax::Control::ControlCommand command;
    command.command = 0;
    L::rootOnceSlot(&work, &command);
    EXPECT_EQ(command.words[0], 1u);
    float alpha;
    // The answer comes back as raw words: the flag in words[0] and the bits of the float alpha in
    // words[1]. memcpy turns the bits back into a float without breaking the aliasing rules.
    const std::uint32_t bits = static_cast<std::uint32_t>(command.words[1]);
    std::memcpy(&alpha, &bits, sizeof alpha);
    EXPECT_EQ(alpha, 1.0f);
}

TEST(LeafLifeEx, ModuleRow) {
    const ControlModule* m = findGameModule("LeafLifeEx");
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->baseName, "Varn/Kiva/Engine/Vfx/KaxControl/Controls/LeafLife");
    // The slots treat the work memory as a LeafLifeExWork, so the size in the row must follow that
    // type when it changes.
    EXPECT_EQ(m->workSize, sizeof(L::LeafLifeExWork));
    EXPECT_EQ(m->leafParameterSize, L::kRecordSize);  // the record must lie within the data
    EXPECT_EQ(m->leafMergeSize, 128u);
    EXPECT_EQ(m->leafParameterAlignment, 4u);
    // One check for three counts: this control has no parameters, static links or expression links
    // of its own.
    EXPECT_EQ(m->parameterCount + m->staticLinkCount + m->expressionLinkCount, 0u);
    EXPECT_EQ(m->eventMask, 0u);
    EXPECT_EQ(m->handlers.calc, &L::calcSlot);
    EXPECT_EQ(m->handlers.leafConstruct, &L::leafConstructSlot);
    EXPECT_EQ(m->handlers.byKax, &L::rootOnceSlot);
    EXPECT_EQ(m->handlers.debugPrint, &L::debugPrintSlot);
    EXPECT_EQ(m->leafMerge, &L::leafHookSlot);
}

}  // namespace
