// Speaker layouts and the pan: the built-in layouts, ComputePan's cases on layout 2, the pan
// by position and by world position, the angle helpers, and the speaker-layout record out and
// in (damaged records clamped or refused).
#include <Kiva/Engine/Sd/Layout/ListenerManager.h>
#include <Kiva/Engine/Sd/Layout/ToolLink.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../../memory/LogCapture.h"
#include "LayoutTestSupport.h"

namespace Layout = Varn::Kiva::Engine::Sd::Layout;
using Layout::ListenerManager;
using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;
using namespace sdlayouttest;

namespace {

constexpr float kPi = 3.14159265f;
// The square root of one half: the gain of each of two speakers that share a sound equally at
// constant power.
constexpr float kHalf = 0.70710678f;
// A sound straight to the right sits at 0 degrees, between the speakers at 315 and 30. It is 45
// degrees into a gap of 75, and 45 / 75 of a quarter turn is 54 degrees: cos 54 goes to the front
// right speaker and sin 54 to the back right.
const float kCos54 = std::cos(54.0f * kPi / 180.0f);
const float kSin54 = std::sin(54.0f * kPi / 180.0f);

// The 16-byte settings record ComputePan reads: two floats at bytes 0 and 4 and the flags at byte
// 12, the rest zero. Bytes refreshes the record and returns a pointer into this object, so the
// object has to outlive the pan call.
struct Settings {
    float minimumSpread = 0.0f;
    float centre = 0.0f;
    std::uint8_t flags = 0;
    std::uint8_t record[16] = {};
    const void* Bytes() {
        std::memcpy(record, &minimumSpread, 4);
        std::memcpy(record + 4, &centre, 4);
        record[12] = flags;
        return record;
    }
};

// Outputs run front left, front right, centre, low frequency, back left, back right, then the two
// sides. Taking an array of eight by reference lets callers write the expected gains as a braced
// list.
void ExpectGains(const float (&expected)[8], const float* gains) {
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(expected[i], gains[i], 1e-4f) << "output " << i;
}

class SpeakerLayoutTest : public ::testing::Test {
protected:
    // Layout 2 has speakers 0 to 3 at 225, 315, 150 and 30 degrees. In this frame 270 degrees is
    // ahead, 0 right, 90 behind and 180 left.
    void SetUp() override { manager_.SelectSpeakerLayout(2); }
    memtest::LogCapture log_;
    ListenerManager manager_{4};
};

TEST_F(SpeakerLayoutTest, ComputePanCasesOnLayoutTwo) {
    // With flag 16, c moves the sound from the front pair over the sides to the back. Up to A it
    // blends front and sides: at A/2 each pair gets 0.7071 of the 0.7071 share, hence 0.5 on all
    // four speakers. Past A the sides play alone, and at c = 1 they share with the backs.
    const float a = 1.0f / 6.0f;  // side-mix angle A
    // Here a is the direction in quarter turns clockwise from ahead, and b is the spread: 0 keeps
    // the direction, 0.5 feeds the speakers evenly, and 1 comes out on the opposite side. Four
    // speakers at 0.5 carry the same power as one at 1.
    struct Case {
        const char* name;
        float a, b, c;
        float minimumSpread, centre;
        std::uint8_t flags;
        float expected[8];
    } cases[] = {
        {"straight ahead", 0, 0, 0, 0, 0, 0, {kHalf, kHalf, 0, 0.3f, 0, 0, 0, 0}},
        {"to the right", 1, 0, 0, 0, 0, 0, {0, kCos54, 0, 0.3f, 0, kSin54, 0, 0}},
        {"behind (b past the middle turns the angle)", 0, 1, 0, 0, 0, 0, {0, 0, 0, 0.3f, kHalf, kHalf, 0, 0}},
        {"b = 0.5 spreads evenly", 0.3f, 0.5f, 0, 0, 0, 0, {0.5f, 0.5f, 0, 0.3f, 0.5f, 0.5f, 0, 0}},
        {"minimum spread 1", 0, 0, 0, 1, 0, 0, {0.5f, 0.5f, 0, 0.3f, 0.5f, 0.5f, 0, 0}},
        {"low frequency only", 0, 0, 0, 0, 1, 8 | 1, {0, 0, 0, 1, 0, 0, 0, 0}},
        {"centre", 0, 0, 0, 0, 1, 1, {0, 0, 1, 0, 0, 0, 0, 0}},
        {"all speakers", 0, 0, 0, 0, 0, 1 | 2, {0.707f, 0.707f, 0, 0.3f, 0.707f, 0.707f, 0.707f, 0.707f}},
        {"front pair", 0, 0, 0, 0, 0, 2, {0.707f, 0.707f, 0, 0.3f, 0, 0, 0, 0}},
        {"front leak", 0, 0, 0, 0, 0, 4, {kHalf, kHalf, 0, 0.3f, 0.08f * kHalf, 0.08f * kHalf, 0, 0}},
        {"side, c = A/2", 0, 0, a / 2, 0, 0, 16, {0.5f, 0.5f, 0, 0.3f, 0, 0, 0.5f, 0.5f}},
        {"side, c = 0", 0, 0, 0, 0, 0, 16, {kHalf, kHalf, 0, 0.3f, 0, 0, 0, 0}},
        {"side, A < c <= B", 0, 0, 0.5f, 0, 0, 16, {0, 0, 0, 0.3f, 0, 0, kHalf, kHalf}},
        {"side, c = 1", 0, 0, 1, 0, 0, 16, {0, 0, 0, 0.3f, 0.5f, 0.5f, 0.5f, 0.5f}},
        {"side spreads over six speakers", 0, 0.5f, 0, 0, 0, 16, {0.5f, 0.5f, 0, 0.3f, 0.5f, 0.5f, 0.5f, 0.5f}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh settings for each case, so no flag or spread carries over from the case before.
        Settings s;
        s.minimumSpread = c.minimumSpread, s.centre = c.centre, s.flags = c.flags;
        float gains[8];
        manager_.ComputePan(c.a, c.b, c.c, s.Bytes(), gains);
        ExpectGains(c.expected, gains);
    }
}

TEST_F(SpeakerLayoutTest, PansByPositionAndByWorldPosition) {
    float gains[8];
    // Starts at -1 so that the count must come from the call. It counts the layout's speakers
    // without the low-frequency output, which still gets its 0.3.
    std::int32_t count = -1;
    manager_.PanByPosition(0.0f, gains, count);
    EXPECT_EQ(4, count);
    ExpectGains({kHalf, kHalf, 0, 0.3f, 0, 0, 0, 0}, gains);
    // Positions are quarter turns clockwise from ahead, which is 270 degrees: 270 + 3.5 * 90 =
    // 585, or 225 after one full turn.
    manager_.PanByPosition(3.5f, gains, count);  // exactly the front-left speaker at 225 degrees
    ExpectGains({1, 0, 0, 0.3f, 0, 0, 0, 0}, gains);
    // Layout 0 (stereo, no low frequency): to the left is all left.
    manager_.SelectSpeakerLayout(0);
    // 270 + 3 * 90 = 540, or 180 degrees after one full turn, which is exactly where this layout's
    // speaker 0 stands.
    manager_.PanByPosition(3.0f, gains, count);
    EXPECT_EQ(2, count);
    ExpectGains({1, 0, 0, 0, 0, 0, 0, 0}, gains);
    manager_.SelectSpeakerLayout(2);

    EXPECT_FALSE(manager_.PanWorldPosition(Vector(0, 0, -10, 1), gains, count));  // no listener yet
    Matrix44 view;
    view.setIdentity();
    // A view matrix moves the world, so a listener at x = 5 is a translation of -5. The source at
    // (5, 0, -10) becomes (0, 0, -10), straight ahead, and (15, 0, 0) becomes (10, 0, 0), to the
    // right.
    view.row[3] = Vector(-5, 0, 0, 1);  // the listener stands at x = 5
    manager_.SetMatrix(1, view);
    ASSERT_TRUE(manager_.Update(16));
    ASSERT_TRUE(manager_.PanWorldPosition(Vector(5, 0, -10, 1), gains, count));
    ExpectGains({kHalf, kHalf, 0, 0.3f, 0, 0, 0, 0}, gains);
    ASSERT_TRUE(manager_.PanWorldPosition(Vector(15, 0, 0, 1), gains, count));
    ExpectGains({0, kCos54, 0, 0.3f, 0, kSin54, 0, 0}, gains);
}

TEST_F(SpeakerLayoutTest, LayoutsAnglesAndDirections) {
    float angles[6];
    // Angles are read in speaker order, whereas the directions further down come sorted by angle.
    manager_.GetSpeakerAngles(4, angles);
    EXPECT_FLOAT_EQ(0.0f, angles[4]);  // layout 4's fifth speaker, to the right
    EXPECT_NEAR(225.0f * kPi / 180.0f, angles[0], 1e-5f);
    manager_.GetCurrentSpeakerAngles(angles);
    EXPECT_NEAR(150.0f * kPi / 180.0f, angles[2], 1e-5f);
    // Both values are passed by reference and come back limited: 9 speakers become 6 and the flag
    // 3 becomes 1. Layout 3 is changed here, so the current layout 2 still answers 4 and 1.
    std::int32_t count = 9, flag = 3;
    manager_.SetSpeakerLayoutInfo(3, count, flag);
    EXPECT_EQ(6, count);
    EXPECT_EQ(1, flag);
    manager_.GetSpeakerLayoutInfo(3, count, flag);
    EXPECT_EQ(6, count);
    manager_.GetCurrentSpeakerLayoutInfo(count, flag);
    EXPECT_EQ(4, count);
    EXPECT_EQ(1, flag);
    Vector directions[6];
    manager_.GetCurrentSpeakerDirections(directions);  // sorted: 30, 150, 225, 315 degrees
    EXPECT_NEAR(std::cos(30.0f * kPi / 180.0f), directions[0].x, 1e-5f);
    EXPECT_NEAR(std::sin(315.0f * kPi / 180.0f), directions[3].z, 1e-5f);

    // New angles in speaker order are sorted; a reset brings back the built-in table.
    const float swapped[6] = {-kPi / 4, 5 * kPi / 4, 0.5f, 2.5f, 0, 0};  // front right first
    manager_.SetSpeakerAngles(2, swapped);
    float gains[8];
    std::int32_t n;
    manager_.PanByPosition(3.5f, gains, n);  // 225 degrees is now speaker 1
    EXPECT_NEAR(1.0f, gains[1], 1e-4f);
    manager_.ResetCurrentSpeakerLayout();
    manager_.PanByPosition(3.5f, gains, n);
    EXPECT_NEAR(1.0f, gains[0], 1e-4f);
    // Six gains are kept for a layout even when, as here, it has four speakers: the sixth one is
    // read back.
    const float g[6] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
    manager_.SetSpeakerGains(2, g);
    float back[6];
    manager_.GetCurrentSpeakerGains(back);
    EXPECT_FLOAT_EQ(0.6f, back[5]);

    float a, b;
    manager_.SetListenerAngles(30.0f, 45.0f);
    manager_.GetListenerAngles(a, b);
    EXPECT_FLOAT_EQ(30.0f, a);
    EXPECT_FLOAT_EQ(45.0f, b);

    // A layout index outside 0-4 sets nothing, answers zeros and says so.
    log_.Clear();
    manager_.SelectSpeakerLayout(5);
    EXPECT_EQ(2, manager_.GetSpeakerLayout());
    manager_.GetSpeakerLayoutInfo(-1, count, flag);
    EXPECT_EQ(0, count);
    EXPECT_EQ(0, flag);
    manager_.GetSpeakerGains(7, back);
    EXPECT_EQ(0.0f, back[0]);
    EXPECT_EQ(3u, log_.Lines().size());
    EXPECT_NE(std::string::npos, log_.Text().find("SelectSpeakerLayout: no speaker layout 5"));
}

TEST_F(SpeakerLayoutTest, TheAngleHelpersAtTheQuarterTurns) {
    // The tables follow simple turns. Both mirrors are 3pi/2 - x; ShiftAngle is x - pi/2, while
    // ShiftAngleSigned is x + pi/2, so the two shifts turn opposite ways. The signed helpers wrap
    // into -pi to pi, and at pi/2 the mirror answers +pi where the shift answers -pi.
    const float x[4] = {0, kPi / 2, kPi, 3 * kPi / 2};
    const float mirrorSigned[4] = {-kPi / 2, kPi, kPi / 2, 0};
    const float shiftSigned[4] = {kPi / 2, -kPi, -kPi / 2, 0};
    const float mirror[4] = {3 * kPi / 2, kPi, kPi / 2, 0};
    const float shift[4] = {3 * kPi / 2, 0, kPi / 2, kPi};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(mirrorSigned[i], manager_.MirrorAngleSigned(x[i]), 1e-5f);
        EXPECT_NEAR(shiftSigned[i], manager_.ShiftAngleSigned(x[i]), 1e-5f);
        EXPECT_NEAR(mirror[i], manager_.MirrorAngle(x[i]), 1e-5f);
        EXPECT_NEAR(shift[i], manager_.ShiftAngle(x[i]), 1e-5f);
    }
    Vector v;
    // The vector has length 10 and lies in the horizontal plane, with ahead along negative z.
    manager_.PanPositionToVector(1.0f, v);  // a quarter turn clockwise: to the right
    EXPECT_NEAR(10.0f, v.x, 1e-5f);
    EXPECT_NEAR(0.0f, v.z, 1e-5f);
    EXPECT_EQ(1.0f, v.w);
    manager_.PanPositionToVector(0.0f, v);
    EXPECT_NEAR(-10.0f, v.z, 1e-5f);
}

TEST_F(SpeakerLayoutTest, ALayoutWithoutSpeakersPansToSilence) {
    std::int32_t count = 0, flag = 1;
    manager_.SetSpeakerLayoutInfo(2, count, flag);
    Settings s;
    float gains[8];
    // A spread of 0 looks for the speakers around a direction and 0.5 shares the sound among all
    // of them; with none, either way must end in zeros. ExpectGains also fails on a NaN, which a
    // division by the speaker count would leave.
    for (float b : {0.0f, 0.5f}) {
        for (std::uint8_t flags : {0, 4, 16}) {
            s.flags = flags;
            manager_.ComputePan(0.0f, b, 0.0f, s.Bytes(), gains);
            ExpectGains({0, 0, 0, 0.3f, 0, 0, 0, 0}, gains);
        }
    }
    std::int32_t n = -1;
    manager_.PanByPosition(1.0f, gains, n);
    EXPECT_EQ(0, n);
    ExpectGains({0, 0, 0, 0.3f, 0, 0, 0, 0}, gains);
}

TEST_F(SpeakerLayoutTest, TheSpeakerLayoutRecordOutAndIn) {
    // The record's layout: a 16-byte head with the kind, the size, a carried byte, the current
    // layout and five count and flag pairs; 30 angles from byte 16; 30 gains from 136; 30 speaker
    // index bytes from 256; and zeros from 286 to the end. Each layout has room for six speakers.
    std::uint8_t record[304];
    ASSERT_EQ(304u, manager_.WriteSpeakerLayouts(record, false));
    EXPECT_EQ(0, record[0]);
    EXPECT_EQ(8, record[1]);
    EXPECT_EQ(304, record[2] << 8 | record[3]);
    EXPECT_EQ(0, record[4]);
    EXPECT_EQ(2, record[5]);
    const std::uint8_t counts[10] = {2, 0, 4, 0, 4, 1, 6, 1, 5, 1};
    EXPECT_EQ(0, std::memcmp(counts, record + 6, 10));
    // Layout 0 sorted: 0 (speaker 1), then pi (speaker 0).
    EXPECT_FLOAT_EQ(0.0f, BeF32(record + 16));
    EXPECT_NEAR(kPi, BeF32(record + 20), 1e-6f);
    // Since the angles are stored sorted, the index bytes name the speaker that each angle belongs
    // to.
    EXPECT_EQ(1, record[256]);
    EXPECT_EQ(0, record[257]);
    // Layout 2 sorted: 30 (3), 150 (2), 225 (0), 315 (1).
    EXPECT_NEAR(30.0f * kPi / 180.0f, BeF32(record + 16 + 48), 1e-6f);
    const std::uint8_t layout2[4] = {3, 2, 0, 1};
    EXPECT_EQ(0, std::memcmp(layout2, record + 256 + 12, 4));
    EXPECT_FLOAT_EQ(1.0f, BeF32(record + 136));
    for (int i = 286; i < 304; ++i) EXPECT_EQ(0, record[i]);

    LinkDouble link;
    manager_.SendSpeakerLayouts();  // no link
    manager_.SetToolLink(&link);
    link.active = false;
    manager_.SendSpeakerLayouts();
    EXPECT_TRUE(link.sent.empty());
    link.active = true;
    manager_.SendSpeakerLayouts();
    ASSERT_EQ(1u, link.sent.size());
    EXPECT_EQ(0, std::memcmp(record, link.sent[0].data(), 304));
    // The link is local to this test and the manager outlives it, so the pointer is taken back.
    manager_.SetToolLink(nullptr);

    // Received: layout 3 rotated a quarter turn, layout 1 current, the carried byte set.
    std::uint8_t in[304];
    ListenerManager other(2);
    other.SelectSpeakerLayout(1);
    // Deliberately not in ascending order: the angles come back in speaker order only if the index
    // bytes undo the sorting on receipt.
    const float turned[6] = {0, kPi / 2, kPi, 3 * kPi / 2, 0.2f, 0.4f};
    other.SetSpeakerAngles(3, turned);
    other.WriteSpeakerLayouts(in, true);
    in[4] = 0x5A;
    ASSERT_TRUE(manager_.ReceiveMessage(in, 304, true));
    EXPECT_EQ(1, manager_.GetSpeakerLayout());
    float angles[6];
    manager_.GetSpeakerAngles(3, angles);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(turned[i], angles[i], 1e-6f);
    manager_.WriteSpeakerLayouts(record, true);
    EXPECT_EQ(0x5A, record[4]);
    // Writing out what was received gives the same 304 bytes, the carried byte included.
    EXPECT_EQ(0, std::memcmp(in, record, 304));
}

TEST_F(SpeakerLayoutTest, DamagedSpeakerRecordsAreClampedOrRefused) {
    std::uint8_t good[304];
    manager_.WriteSpeakerLayouts(good, false);
    // One byte of a good record is changed at a time. Counts and flags that are too large are
    // limited and the record is taken; an index that names no speaker, or a current layout past 4,
    // refuses the record. With four speakers the highest valid index is 3, so 4 fails as well.
    struct Case {
        const char* name;
        std::size_t at;
        std::uint8_t value;
        bool taken;
    } cases[] = {
        {"count 9 on layout 3 (index bytes 0-5): clamped to 6", 6 + 2 * 3, 9, true},
        {"low-frequency flag 3: clamped to 1", 6 + 1, 3, true},
        {"index byte 7", 256 + 6 * 2, 7, false},
        {"index byte equal to the count", 256 + 6 * 2 + 1, 4, false},
        {"current layout 5", 5, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListenerManager m(2);
        m.SelectSpeakerLayout(2);
        std::uint8_t in[304];
        std::memcpy(in, good, 304);
        in[c.at] = c.value;
        EXPECT_EQ(c.taken, m.ReceiveMessage(in, 304, false));
        std::int32_t count, flag;
        m.GetSpeakerLayoutInfo(3, count, flag);
        // Holds in every case: 9 is limited to 6, and a refused record leaves the built-in 6.
        EXPECT_EQ(6, count);
        m.GetSpeakerLayoutInfo(0, count, flag);
        // Layout 0 has flag 0 by default, so a 1 appears just for the case that writes byte 7.
        EXPECT_EQ(c.taken && c.at == 7 ? 1 : 0, flag);
        // A pan afterwards stays within the eight gains.
        Settings s;
        float gains[8];
        m.ComputePan(0.0f, 0.0f, 0.0f, s.Bytes(), gains);
        EXPECT_NEAR(kHalf, gains[0], 1e-4f);
    }
    // A received layout of no speakers pans to silence.
    std::uint8_t in[304];
    std::memcpy(in, good, 304);
    // Byte 10 is the count of layout 2. Zero is a valid count, so the record is taken.
    in[6 + 2 * 2] = 0;
    ASSERT_TRUE(manager_.ReceiveMessage(in, 304, false));
    Settings s;
    float gains[8];
    manager_.ComputePan(1.0f, 0.0f, 0.0f, s.Bytes(), gains);
    ExpectGains({0, 0, 0, 0.3f, 0, 0, 0, 0}, gains);
}

}  // namespace
