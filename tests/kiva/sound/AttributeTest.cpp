// Attribute records: what a starting sound does to the sounds already playing (the main
// condition, the extra conditions and the action codes) and to itself (its own action).
#include <Kiva/Engine/Sd/Driver/QzbFormat.h>

#include <array>
#include <cstring>
#include <functional>

#include "support/SoundFixture.h"

namespace {

using namespace soundtest;
using Attribute = std::array<std::uint8_t, 124>;

// The wait of 100000 ms is far longer than the time each test runs, so a sound ends here because
// something stopped it and not because its track ran out.
const char kLong[] = "Wait ms=100000\nEnd";

void Put32(std::uint8_t* p, std::uint32_t v) {
    Driver::Qzb::PutU32(p, v);
}
// Copies the bytes of the float, not its value, because a record holds float parameters in the
// same 32-bit field as integers: 0.5f goes in as 0x3F000000.
std::uint32_t Bits(float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

// A record of attribute id 5 whose main action has the given codes and parameters.
Attribute Record(std::uint8_t version, std::uint8_t flags, std::uint8_t code, std::uint32_t parameter,
                 std::uint8_t ownCode = 0, std::uint32_t ownParameter = 0) {
    // The braces zero all 124 bytes, so whatever a test doesn't set reads as absent: no extra
    // conditions (byte 7), target id 0 (byte 4) and an empty label range (bytes 8 and 12). The
    // action block takes bytes 16 to 27, and four extra conditions of 24 bytes fill the rest: 28 +
    // 4 x 24 = 124.
    Attribute a{};
    a[0] = version;
    a[2] = 5;
    a[6] = flags;
    a[16] = ownCode;
    a[17] = code;
    Put32(&a[20], ownParameter);
    Put32(&a[24], parameter);
    return a;
}

// Fixture with three running sounds and a fourth whose start applies the record under test. The
// using-declarations make the inherited names public, because the checks in the case tables are
// lambdas that reach them through an AttributeTest&.
class AttributeTest : public SoundFixture {
public:
    using SoundFixture::Logged;
    using SoundFixture::Run;
    using SoundFixture::sounds_;
    // Stopping alone leaves the sounds in the list in their stopping state; the 10 ms run gives
    // the driver the update in which they go. The pointers in live_ must not be used after this.
    void StopAllAndUpdate() {
        driver_->StopAllSounds(0);
        Run(10);
    }

    const char* Config() const override { return "MAX_SOUND 8\nOUTPUT_CHANNELS 2\nBUS A 8 2D\nBUS B 8 2D\nEND\n"; }
    // Sounds 0-2 (priorities 10, 20, 30; labels 1000-1002) are started with user data 30,
    // 10 and 20; sound 3 (label 1003) carries the record under test. Extra records go to
    // attribute indices 1 and 2 of sounds 0 and 1 when given.
    void Start3(const Attribute& record, std::uint16_t index0 = 0, std::uint16_t index1 = 0,
                const std::vector<Attribute>& own = {}) {
        qzbtest::BankSpec spec;
        for (std::uint16_t i = 0; i < 4; ++i) {
            // Priorities are 10 x (i + 1), so sound 3 starts with 40. The last argument is the
            // index that the labels 1000 to 1003 follow.
            qzbtest::SoundSpec s = Sound(1, {0}, 1, std::uint8_t(10 * (i + 1)), i);
            // Sound 3 takes slot 3 and sounds 0 and 1 the slots asked for. Sound 2 stays on slot
            // 0, which is left all zero, so it has attribute id 0.
            s.attributeIndex = i == 3 ? 3 : i == 0 ? index0 : i == 1 ? index1 : 0;
            spec.sounds.push_back(s);
        }
        spec.tracks = {tracktest::Assemble(kLong)};
        spec.audio = {qzbtest::PcmAudio(Tone(480, 1000.0), 1, 48000)};
        spec.attributes.resize(4);
        // Entries past the second are ignored, so slot 3 stays free for the record under test.
        for (std::size_t i = 0; i < own.size() && i < 2; ++i) spec.attributes[i + 1] = own[i];
        spec.attributes[3] = record;
        bank_ = AddSpec(spec);
        // The order differs from that of the priorities on purpose: the smallest user data belongs
        // to sound 1, the lowest priority to sound 0, so a check can tell which of the two values
        // picked the target.
        const std::uint32_t users[3] = {30, 10, 20};
        for (std::int32_t i = 0; i < 3; ++i) {
            Driver::SoundController c;
            driver_->PlaySoundUnplaced(c, bank_, i, nullptr, users[i], 0, 0);
            live_[i] = sounds_->FindSound(c.GetId());
            // A fatal assertion needs a function that returns void, so the results leave through
            // bank_ and live_.
            ASSERT_NE(nullptr, live_[i]);
            ASSERT_EQ(Driver::kStarted, live_[i]->Play());
        }
    }
    // Starts sound 3 (user data user); its id or 0.
    std::int32_t StartNew(std::uint32_t user = 0) {
        // Play is not called on the new sound. Its record has already acted on the other sounds
        // when PlaySoundUnplaced returns, which is why the tests can check them straight after
        // this call.
        Driver::SoundController c;
        driver_->PlaySoundUnplaced(c, bank_, 3, nullptr, user, 0, 0);
        return c.GetId();
    }
    bool Stopping(int i) const { return live_[i]->GetState() == Driver::kSoundStopping; }
    std::uint32_t bank_ = 0;
    // Borrowed pointers, in the order the sounds were started. Start3 has to fill them again after
    // each TearDown and SetUp.
    RootSound* live_[3] = {};
};

// The records have flags 0 and own action 0, so each of the three sounds meets the main condition
// and the action code alone decides which are changed. The version matters too: code 7 reads its
// parameter differently in versions 1 and 2.
TEST_F(AttributeTest, EachActionCodeReachesItsTargets) {
    struct Case {
        const char* name;
        std::uint8_t version, code;
        std::uint32_t parameter;
        std::function<void(AttributeTest&)> check;
    };
    const Case cases[] = {
        {"stop", 1, 1, 0,
         [](AttributeTest& t) {
             // No time has run since the start, so the stopped sounds can still be found in their
             // stopping state.
             for (int i = 0; i < 3; ++i) EXPECT_TRUE(t.Stopping(i));
             EXPECT_TRUE(t.Logged("[sd][driver] Stop By Attribute [LABEL:1001][ID:" + std::to_string(t.live_[1]->GetId()) + "]"));
         }},
        {"priority up, clamped", 1, 2, 240,
         [](AttributeTest& t) {
             // 10 + 240 = 250 fits; 20 + 240 = 260 and 30 + 240 = 270 are held at 255.
             EXPECT_EQ(250, t.live_[0]->GetPriority());
             EXPECT_EQ(255, t.live_[1]->GetPriority());
             EXPECT_EQ(255, t.live_[2]->GetPriority());
         }},
        {"priority down, clamped", 1, 2, std::uint32_t(-15),
         [](AttributeTest& t) {
             // The parameter is signed although it is stored unsigned: 10 - 15 = -5 is held at 0,
             // and 20 - 15 = 5.
             EXPECT_EQ(0, t.live_[0]->GetPriority());
             EXPECT_EQ(5, t.live_[1]->GetPriority());
         }},
        {"stop with fade", 1, 3, 500,
         [](AttributeTest& t) {
             for (int i = 0; i < 3; ++i) EXPECT_TRUE(t.Stopping(i));
             t.Run(100);
             // 100 ms into a fade of 500 ms the three stopping sounds are still counted next to
             // the new one. After 600 ms only the new one is left.
             EXPECT_EQ(4, t.sounds_->GetSoundCount());  // still fading
             t.Run(500);
             EXPECT_EQ(1, t.sounds_->GetSoundCount());
         }},
        {"pitch factor", 1, 4, Bits(0.5f),
         [](AttributeTest& t) {
             for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(0.5f, t.live_[i]->GetPitch());
         }},
        {"stop the lowest priority", 1, 5, 0,
         [](AttributeTest& t) {
             // Sound 0 has priority 10 against 20 and 30.
             EXPECT_TRUE(t.Stopping(0));
             EXPECT_FALSE(t.Stopping(1));
             EXPECT_FALSE(t.Stopping(2));
         }},
        {"pan offset", 1, 6, Bits(0.25f),
         [](AttributeTest& t) {
             for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(0.25f, t.live_[i]->GetPanOffset());
         }},
        {"sub volume as a float", 1, 7, Bits(0.5f),
         [](AttributeTest& t) {
             for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(0.5f, t.live_[i]->GetSubVolume());
             // In version 1 the whole parameter is the float, which leaves no room for a fade
             // time, so the log shows 0 after the volume.
             EXPECT_TRUE(t.Logged("[sd][driver] Change Volume By Attribute 0.500000 0[LABEL:1000]"));
         }},
        {"sub volume packed with a fade", 2, 7, 40u | 200u << 8,
         [](AttributeTest& t) {
             // Version 2 holds a percentage in the low byte and the fade in milliseconds from bit
             // 8: 40 and 200 mean 0.4 over 200 ms. Before any time runs the volume is still the
             // old 1.0.
             EXPECT_FLOAT_EQ(1.0f, t.live_[0]->GetSubVolume());
             t.Run(200);
             for (int i = 0; i < 3; ++i) EXPECT_NEAR(0.4f, t.live_[i]->GetSubVolume(), 1e-6f);
             EXPECT_TRUE(t.Logged("[sd][driver] Change Volume By Attribute 0.400000 200[LABEL:1002]"));
         }},
        {"stop the first", 1, 8, 0,
         [](AttributeTest& t) {
             EXPECT_TRUE(t.Stopping(0));
             EXPECT_FALSE(t.Stopping(1));
             EXPECT_TRUE(t.Logged("[sd][driver] Stop By Attribute [LABEL:1000]"));
         }},
        {"stop the smallest user data", 1, 12, 0,
         [](AttributeTest& t) {
             // The user data are 30, 10 and 20, so sound 1 is the one to go.
             EXPECT_FALSE(t.Stopping(0));
             EXPECT_TRUE(t.Stopping(1));
             EXPECT_FALSE(t.Stopping(2));
             EXPECT_TRUE(t.Logged("[sd][driver] Stop By Attribute Low External ID Old [LABEL:1001]"));
         }},
        {"codes without an effect", 1, 9, 0,
         [](AttributeTest& t) {
             for (int i = 0; i < 3; ++i) EXPECT_FALSE(t.Stopping(i));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework calls SetUp once per test, not once per case. Priorities, volumes and
        // stopping states would carry over, so each case rebuilds the driver by hand; the
        // framework's own TearDown then matches the last SetUp.
        TearDown();
        SetUp();
        // Cases share log texts, for example the stop of label 1000, so an old line could satisfy
        // a later check.
        log_.Clear();
        Start3(Record(c.version, 0, c.code, c.parameter));
        ASSERT_NE(0, StartNew());
        c.check(*this);
    }
}

TEST_F(AttributeTest, TheQuietestSoundIsTheLastOnTiesAndNoTargetAppliesNothing) {
    Start3(Record(1, 0, 13, 0));
    // The volumes must be set before StartNew, since that call picks the target. Sounds 1 and 2
    // tie at 0.25 and the later one is stopped.
    live_[0]->SetVolume(0.5f, 0);
    live_[1]->SetVolume(0.25f, 0);
    live_[2]->SetVolume(0.25f, 0);
    ASSERT_NE(0, StartNew());
    EXPECT_FALSE(Stopping(0));
    EXPECT_FALSE(Stopping(1));
    EXPECT_TRUE(Stopping(2));

    // Code 13 above the volume limit, and code 5 with no live target: level 0.
    for (std::uint8_t code : {13, 5}) {
        SCOPED_TRACE(int(code));
        Attribute a = Record(1, 1, code, 0);  // condition on attribute id 99: nobody has it
        a[4] = 99;
        // Byte 2 is the new sound's priority and byte 3 its type. Type 2 is one for which a stop
        // sets the flag, so a stop made by mistake would show in stopped.
        const std::uint8_t header[16] = {1, 1, 50, 2};
        std::uint8_t stopped = 0;
        EXPECT_EQ(0, sounds_->ApplyAttribute(a.data(), header, 0, &stopped, nullptr));
        EXPECT_EQ(0, stopped);
    }
    live_[0]->SetVolume(1e8f, 0);
    live_[1]->SetVolume(1e8f, 0);
    // Both sounds in the range meet the condition, yet neither is quiet enough to become a target,
    // so the level is 0. The range leaves out sound 2, which is stopping already.
    Attribute ranged = Record(1, 2, 13, 0);  // label range 1000-1001 only
    Put32(&ranged[8], 1000);
    Put32(&ranged[12], 1001);
    const std::uint8_t header[16] = {1, 1, 50, 12};
    std::uint8_t stopped = 0;
    EXPECT_EQ(0, sounds_->ApplyAttribute(ranged.data(), header, 0, &stopped, nullptr));
    EXPECT_FALSE(Stopping(0));
    EXPECT_FALSE(Stopping(1));
}

TEST_F(AttributeTest, MainConditionsSelectTheirSoundsAndSkipStoppingAndLeftOutOnes) {
    // Only the id is set. With version 0 these records apply nothing when sounds 0 and 1 start,
    // but the sounds still report the id.
    Attribute seven{}, eight{};
    seven[2] = 7;
    eight[2] = 8;
    Start3(Record(1, 0, 2, 1), 1, 2, {seven, eight});
    EXPECT_EQ(7, live_[0]->GetAttributeId());
    EXPECT_EQ(8, live_[1]->GetAttributeId());
    EXPECT_EQ(0, live_[2]->GetAttributeId());  // the all-zero record of index 0

    struct Case {
        const char* name;
        std::uint8_t flags;
        std::uint16_t target;
        // Both ends belong to the range: 1001 to 1002 hits sounds 1 and 2. Read as signed, a high
        // end of 0xFFFFFFFF would be -1 and match nobody.
        std::uint32_t low, high;
        std::uint64_t user;
        int hits[3];
    } cases[] = {
        {"no condition", 0, 0, 0, 0, 0, {1, 1, 1}},
        {"attribute id", 1, 8, 0, 0, 0, {0, 1, 0}},
        {"label range", 2, 0, 1001, 1002, 0, {0, 1, 1}},
        {"label range, unsigned", 2, 0, 1001, 0xFFFFFFFFu, 0, {0, 1, 1}},
        {"user data", 0x10, 0, 0, 0, 20, {0, 0, 1}},
        {"user data 0 matches nobody", 0x10, 0, 0, 0, 0, {0, 0, 0}},
        {"id and range together", 3, 7, 1001, 1002, 0, {0, 0, 0}},
    };
    const std::uint8_t header[16] = {1, 1, 50, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case raises priorities on the same three sounds, so each is measured against a
        // fresh snapshot.
        const int before[3] = {live_[0]->GetPriority(), live_[1]->GetPriority(), live_[2]->GetPriority()};
        // Adding 1 to the priority works as a counter: the difference from the snapshot shows
        // whether a sound was hit, and that it was hit once.
        Attribute a = Record(1, c.flags, 2, 1);
        a[4] = std::uint8_t(c.target);
        Put32(&a[8], c.low);
        Put32(&a[12], c.high);
        const bool any = c.hits[0] || c.hits[1] || c.hits[2];
        // A record with condition flags gives level 1 even if no sound matches, as with user data
        // 0, so the return value alone doesn't show a hit. The sum of the hits is checked through
        // the priorities below.
        EXPECT_EQ(any || c.flags ? 1 : 0, sounds_->ApplyAttribute(a.data(), header, c.user, nullptr, nullptr));
        for (int i = 0; i < 3; ++i) EXPECT_EQ(before[i] + c.hits[i], live_[i]->GetPriority()) << i;
    }

    // The left-out sound and a stopping one are not touched, even after an earlier match.
    const Attribute all = Record(1, 0, 2, 1);
    EXPECT_EQ(1, sounds_->ApplyAttribute(all.data(), header, 0, nullptr, nullptr));  // every count 1
    live_[2]->Stop(0);
    const int before[3] = {live_[0]->GetPriority(), live_[1]->GetPriority(), live_[2]->GetPriority()};
    // The call before left a match count of 1 on every sound. If the skipped sounds kept acting on
    // that old count, sounds 0 and 2 would be raised here too.
    EXPECT_EQ(1, sounds_->ApplyAttribute(all.data(), header, 0, nullptr, live_[0]));
    EXPECT_EQ(before[0], live_[0]->GetPriority());
    EXPECT_EQ(before[1] + 1, live_[1]->GetPriority());
    EXPECT_EQ(before[2], live_[2]->GetPriority());

    // With no live sound and no condition nothing applies.
    StopAllAndUpdate();
    EXPECT_EQ(0, sounds_->ApplyAttribute(all.data(), header, 0, nullptr, nullptr));
}

// Code 8 stops the first sound that is not yet stopping, so the three rounds use up sounds 0, 1
// and 2 in turn. A fourth type in the list would need a fourth sound.
TEST_F(AttributeTest, AStopForARandomSoundSetsTheStoppedFlag) {
    Start3(Record(1, 0, 8, 0));
    const Attribute a = Record(1, 0, 8, 0);
    for (std::uint8_t type : {1, 2, 12}) {
        SCOPED_TRACE(int(type));
        const std::uint8_t header[16] = {1, 1, 50, type};
        std::uint8_t stopped = 0;
        EXPECT_EQ(1, sounds_->ApplyAttribute(a.data(), header, 0, &stopped, nullptr));
        // Each round stops a sound, but the flag is raised for types 2 and 12 and stays 0 for type
        // 1.
        EXPECT_EQ(type == 1 ? 0 : 1, stopped);
    }
}

TEST_F(AttributeTest, ExtraConditionsRaiseTheLevelAndAtMostFourAreRead) {
    // Four extra conditions that always hold, each with its own action: the last one applied
    // is extra 3 (level 5). A count of 9 must not read conditions past the record.
    Attribute a = Record(1, 0, 2, 1);
    a[7] = 9;
    for (int j = 0; j < 4; ++j) {
        // An extra is a condition of 12 bytes followed by an action block of 12 bytes, laid out
        // like the main one at byte 16: the others' code at offset 1 and their parameter at offset
        // 8.
        std::uint8_t* extra = &a[28 + 24 * j];
        extra[0] = 0x00;  // always true
        // Number of terms in the condition; with 0 it would never hold.
        extra[3] = 1;
        extra[12 + 1] = 2;  // the others' action: priority + (j + 1) x 10
        Put32(extra + 12 + 8, std::uint32_t(10 * (j + 1)));
    }
    Start3(a);
    const std::uint8_t header[16] = {1, 1, 50, 1};
    // The level is 1 for the main condition and j + 2 for extra j, so extra 3 gives 5. Its action
    // replaces the earlier ones instead of adding to them: sound 0 goes from 10 to 10 + 40 = 50,
    // not to 111.
    EXPECT_EQ(5, sounds_->ApplyAttribute(a.data(), header, 0, nullptr, nullptr));
    EXPECT_EQ(50, live_[0]->GetPriority());
    EXPECT_EQ(70, live_[2]->GetPriority());

    // Extra 0 matches only priorities more than 15 above the new sound's 50.
    Attribute b = Record(1, 0, 2, 1);
    b[7] = 1;
    std::uint8_t* extra = &b[28];
    extra[0] = 0x15;  // priority difference > operand
    extra[3] = 1;
    Put32(extra + 4, 15);
    extra[12 + 1] = 1;  // stop
    // The priorities are now 50, 60 and 70. The differences from 50 are 0, 10 and 20, and only 20
    // is greater than 15, so the stop of extra 0 reaches sound 2 alone.
    EXPECT_EQ(2, sounds_->ApplyAttribute(b.data(), header, 0, nullptr, nullptr));
    EXPECT_FALSE(Stopping(0));  // 50 - 50
    EXPECT_FALSE(Stopping(1));  // 60 - 50
    EXPECT_TRUE(Stopping(2));   // 70 - 50
}

TEST_F(AttributeTest, ExtraConditionTermsCompareEachMeasuredValue) {
    Start3(Record(1, 0, 0, 0));
    RootSound* s = live_[1];  // priority 20, user data 10
    s->SetVolume(0.5f, 0);
    s->SetPanOffset(0.25f, 0);
    // Play time is compared exactly below, so nothing after this line may let time run.
    Run(100);  // 100 ms of play time
    const std::uint64_t user = 10;
    // measured value: its code, the value as it is measured, and one below and above it.
    struct Value {
        std::uint8_t code;
        std::uint32_t equal, below, above;
    } values[] = {
        {1, 100, 99, 101},
        {2, Bits(0.5f), Bits(0.25f), Bits(0.75f)},
        {3, Bits(0.25f), Bits(0.0f), Bits(0.5f)},
        {4, 3, 2, 4},   // the main count passed in
        {5, 5, 4, 6},   // 20 - 15
    };
    // Expected per comparison for operands below, equal to and above the value.
    const bool expected[6][3] = {
        {true, true, false},    // >=
        {true, false, false},   // >
        {false, false, true},   // <
        {false, true, true},    // <=
        {false, true, false},   // ==
        {true, false, true},    // !=
    };
    // Builds a condition of up to two terms and tests it on sound 1: bytes 0 and 1 are the terms,
    // byte 2 the join, byte 3 the number of terms, and the operands follow at 4 and 8.
    auto match = [&](std::uint8_t t0, std::uint32_t op0, std::uint8_t count = 1, std::uint8_t t1 = 0,
                     std::uint8_t join = 0, std::uint32_t op1 = 0, std::uint64_t given = 10) {
        std::uint8_t c[12] = {t0, t1, join, count};
        Put32(c + 4, op0);
        Put32(c + 8, op1);
        // A match raises this count and a count of 0 blocks any match, so it is put back to 1
        // before each call.
        s->matchCount = 1;
        return s->MatchExtraCondition(c, 3, 15, given);
    };
    for (const Value& v : values)
        for (int test = 0; test < 6; ++test) {
            SCOPED_TRACE(::testing::Message() << "value " << int(v.code) << " test " << test);
            // The low four bits name the measured value and the high four the comparison, with the
            // measured value on the left. Code 0x12 asks whether the volume is greater than the
            // operand: 0.5 > 0.25 holds, 0.5 > 0.5 doesn't.
            const std::uint8_t code = std::uint8_t(v.code | test << 4);
            EXPECT_EQ(expected[test][0], match(code, v.below));
            EXPECT_EQ(expected[test][1], match(code, v.equal));
            EXPECT_EQ(expected[test][2], match(code, v.above));
        }
    // Value 6 compares the user data's low words (the operand is not used).
    EXPECT_TRUE(match(0x46, 999));
    EXPECT_FALSE(match(0x46, 999, 1, 0, 0, 0, 11));
    // Comparison 2 is "less than", with the sound's own user data on the left: 10 < 11.
    EXPECT_TRUE(match(0x26, 0, 1, 0, 0, 0, 11));
    EXPECT_FALSE(match(0x46, 999, 1, 0, 0, 0, 0));  // no user data given
    // Always, never: code 0, codes 7-15, comparisons 0x60 and above.
    EXPECT_TRUE(match(0x00, 0));
    EXPECT_FALSE(match(0x07, 0));
    EXPECT_FALSE(match(0x0F, 0));
    EXPECT_FALSE(match(0x61, 0));
    // Joins: and, or, any other value takes the second term.
    EXPECT_FALSE(match(0x00, 0, 2, 0x07, 0));
    EXPECT_TRUE(match(0x07, 0, 2, 0x00, 1));
    // True then false gives false, which "or" would not; the next check has false then true and
    // gives true, which "and" would not. Together they leave the second term as the result.
    EXPECT_FALSE(match(0x00, 0, 2, 0x07, 2));
    EXPECT_TRUE(match(0x07, 0, 2, 0x00, 9));
    // No terms, or no main match: false and the count stays.
    EXPECT_FALSE(match(0x00, 0, 0));
    // A count of 0 means the main condition did not match this sound, and then even a term that is
    // always true fails.
    s->matchCount = 0;
    std::uint8_t c[12] = {0, 0, 0, 1};
    EXPECT_FALSE(s->MatchExtraCondition(c, 3, 15, user));
    EXPECT_EQ(0, s->matchCount);
    s->matchCount = 2;
    EXPECT_TRUE(s->MatchExtraCondition(c, 3, 15, user));
    EXPECT_EQ(3, s->matchCount);
}

TEST_F(AttributeTest, OwnActionsChangeTheNewSound) {
    struct Case {
        const char* name;
        std::uint8_t code;
        std::uint32_t parameter;
        std::function<void(AttributeTest&, RootSound*)> check;
    } cases[] = {
        {"fade in on start", 1, 300,
         [](AttributeTest& t, RootSound* s) {
             // The fade is only prepared when the sound is created. Play sets the volume to 0 and
             // starts the rise: 150 of 300 ms gives about 0.5, and 350 ms is past the end.
             EXPECT_FLOAT_EQ(1.0f, s->GetVolume());
             s->Play();
             EXPECT_FLOAT_EQ(0.0f, s->GetVolume());
             t.Run(150);
             EXPECT_NEAR(0.5f, s->GetVolume(), 0.05f);
             t.Run(200);
             EXPECT_FLOAT_EQ(1.0f, s->GetVolume());
         }},
        {"priority", 2, 300, [](AttributeTest&, RootSound* s) { EXPECT_EQ(255, s->GetPriority()); }},
        {"pan offset and positions ignored", 3, Bits(-0.5f),
         [](AttributeTest&, RootSound* s) {
             EXPECT_FLOAT_EQ(-0.5f, s->GetPanOffset());
             s->SetPanOffset(0.5f, 0);  // ignored from now on
             EXPECT_FLOAT_EQ(-0.5f, s->GetPanOffset());
         }},
        {"pan offset", 5, Bits(0.75f), [](AttributeTest&, RootSound* s) { EXPECT_FLOAT_EQ(0.75f, s->GetPanOffset()); }},
        {"sub volume", 10, Bits(0.3f), [](AttributeTest&, RootSound* s) { EXPECT_FLOAT_EQ(0.3f, s->GetSubVolume()); }},
        {"bus volume", 12, 40u | 2u << 7 | 100u << 14,
         [](AttributeTest& t, RootSound*) {
             // The parameter holds the percentage from bit 0, the bus id from bit 7 and the fade
             // in milliseconds from bit 14, so this one means 0.4 on bus 2 over 100 ms.
             Driver::Bus* bus = Driver::SoundEnvironment::GetBus(2);
             ASSERT_NE(nullptr, bus);
             // The target changes at once, while the current value needs the 100 ms of the fade.
             EXPECT_NEAR(0.4f, bus->VolumeValue().GetTarget(), 1e-6f);
             t.Run(100);
             EXPECT_NEAR(0.4f, bus->VolumeValue().GetCurrent(), 1e-6f);
         }},
        {"bus volume of a missing bus", 12, 40u | 9u << 7, [](AttributeTest&, RootSound* s) { EXPECT_NE(nullptr, s); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // The code for the others is 0, so whatever changes comes from the new sound's own action.
        Start3(Record(1, 0, 0, 0, c.code, c.parameter));
        const std::int32_t id = StartNew();
        ASSERT_NE(0, id);
        c.check(*this, sounds_->FindSound(id));
    }
}

TEST_F(AttributeTest, OwnActionSevenRefusesTheNewSound) {
    Start3(Record(1, 0, 2, 1, 7, 0));
    EXPECT_EQ(0, StartNew());
    EXPECT_EQ(3, sounds_->GetSoundCount());
    // Refusing the new sound doesn't undo or skip what its record does to the others: 10 + 1 = 11.
    EXPECT_EQ(11, live_[0]->GetPriority());  // the others' action still ran
    // A record of version 0 or attribute id 0 is not applied at all.
    TearDown();
    SetUp();
    // Same actions as above with version 0: the start is not refused and the priority of sound 0
    // stays 10.
    Attribute off = Record(0, 0, 2, 1, 7, 0);
    Start3(off);
    EXPECT_NE(0, StartNew());
    EXPECT_EQ(10, live_[0]->GetPriority());
}

TEST_F(AttributeTest, RangeModesNameTheSoundItselfOrItsBank) {
    // Flag 4: only other sounds of the new sound's own label (1003); flag 8: the whole bank.
    Start3(Record(1, 4, 2, 1));
    const std::int32_t first = StartNew();
    ASSERT_NE(0, first);
    // No sound with label 1003 was playing at the first start, so nothing is raised. The second
    // start finds the first one and takes it from 40 to 41.
    EXPECT_EQ(10, live_[0]->GetPriority());
    ASSERT_NE(0, StartNew());
    EXPECT_EQ(41, sounds_->FindSound(first)->GetPriority());
    TearDown();
    SetUp();
    Start3(Record(1, 8, 2, 1));
    ASSERT_NE(0, StartNew());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(10 * (i + 1) + 1, live_[i]->GetPriority());
}

}  // namespace
