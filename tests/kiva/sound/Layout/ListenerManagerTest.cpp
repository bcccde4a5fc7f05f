// The listener manager: creation and replacement of listeners, the choice of the current one
// with its cached matrices, jump flag and environment, line listeners and their ends (cycles
// refused), the state records on a tool-link double, and the listener controller.
#include <Kiva/Engine/Sd/Layout/Listener.h>
#include <Kiva/Engine/Sd/Layout/ListenerController.h>
#include <Kiva/Engine/Sd/Layout/ListenerManager.h>
#include <Kiva/Engine/Sd/Layout/ToolLink.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "../../memory/LogCapture.h"
#include "LayoutTestSupport.h"

namespace Layout = Varn::Kiva::Engine::Sd::Layout;
using Layout::IListener;
using Layout::ListenerManager;
using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;
using namespace sdlayouttest;

namespace {

// Only the top byte needs the cast: shifted by 24 as an int it could reach the sign bit.
std::uint32_t Be32(const std::uint8_t* p) { return std::uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }
void PutBe32(std::uint8_t* p, std::uint32_t v) { p[0] = v >> 24, p[1] = v >> 16, p[2] = v >> 8, p[3] = v; }
// The float's bits are moved unchanged into an integer first, so floats and integers share one
// byte order.
void PutBeF32(std::uint8_t* p, float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    PutBe32(p, v);
}

// A received kind-5 record, big-endian; line listeners get the 48-byte line body at 64.
std::vector<std::uint8_t> StateRecord(std::int32_t id, std::uint8_t kind, std::uint32_t priority, std::int32_t end0 = 0,
                                      std::int32_t end1 = 0) {
    // 112 is the 64-byte state record plus the 48-byte line body. The field at byte 2 says 64 for
    // both kinds, so a line's full length is known only from its kind.
    std::vector<std::uint8_t> r(kind == 3 ? 112 : 64, 0);
    r[1] = 5;
    r[3] = 64;
    PutBe32(&r[4], std::uint32_t(id));
    r[16] = kind;
    r[17] = 1;
    PutBe32(&r[20], priority);
    if (kind == 3) {
        // The two ends are listener ids, and 0 stands for no listener. The same body offsets are
        // checked again in the records the manager sends.
        PutBe32(&r[64 + 32], std::uint32_t(end0));
        PutBe32(&r[64 + 36], std::uint32_t(end1));
        PutBeF32(&r[64 + 40], 0.5f);
        r[64 + 44] = 1;
    }
    return r;
}

class ListenerManagerTest : public ::testing::Test {
protected:
    // Captured lines keep their newline, so it is added to the expected text. The level must match
    // as well as the words.
    bool Logged(int level, const std::string& text) const {
        for (const auto& l : log_.Lines())
            if (l.first == level && l.second == text + "\n") return true;
        return false;
    }
    Vector Current() {
        // Starts away from the origin, so a call that leaves p untouched cannot pass for a
        // listener standing at 0.
        Vector p(-1, -1, -1, -1);
        EXPECT_TRUE(manager_.GetListenerPosition(p));
        return p;
    }
    memtest::LogCapture log_;
    // Room for four, one of them taken by listener 1 from the start. Tests that need more build
    // their own manager.
    ListenerManager manager_{4};
};

TEST_F(ListenerManagerTest, StartsWithAnActivePointListenerAtTheOrigin) {
    std::int32_t count, peak, capacity;
    // The peak is the highest count reached so far; unlike the count, it does not fall when
    // listeners go.
    manager_.GetListenerCounts(count, peak, capacity);
    EXPECT_EQ(1, count);
    EXPECT_EQ(1, peak);
    EXPECT_EQ(4, capacity);
    IListener* first = manager_.FindListener(1);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(Layout::kListenerPoint, first->GetKind());
    EXPECT_TRUE(manager_.IsActive(1));
    EXPECT_EQ(0u, manager_.GetPriority(1));
    EXPECT_EQ(nullptr, manager_.FindListener(0));
    EXPECT_EQ(0, manager_.GetSpeakerLayout());
    float a, b;
    manager_.GetListenerAngles(a, b);
    EXPECT_FLOAT_EQ(15.0f, a);
    EXPECT_FLOAT_EQ(60.0f, b);
    EXPECT_EQ(1, manager_.GetEnvironmentCurve().highCut.GetMode());
    EXPECT_NEAR(0.777222f, manager_.GetEnvironmentCurve().EvaluateHighCut(0.2f), 1e-5f);
    EXPECT_FLOAT_EQ(1.0f, manager_.GetEnvironmentValue());
    // Nothing is current before the first update.
    Vector v;
    EXPECT_FALSE(manager_.GetListenerPosition(v));
    EXPECT_TRUE(manager_.IsListenerJump());
    EXPECT_TRUE(manager_.Update(16));
    EXPECT_EQ(0.0f, Current().x);
    // An id of -1 asks for an automatic one; 1 is taken, so 2 follows.
    EXPECT_EQ(2, manager_.CreateListener(2, -1));  // the next automatic id
}

// Each listener stands at its own x, so the current position tells which one was chosen. Changes
// of priority or activity count from the next Update.
TEST_F(ListenerManagerTest, TheActiveListenerOfHighestPriorityIsCurrentTheLaterOnTies) {
    const std::int32_t a = manager_.CreateListener(2, -1);
    const std::int32_t b = manager_.CreateListener(2, 10);
    ASSERT_EQ(10, b);
    manager_.SetMatrix(1, ViewAt(1, 0, 0));
    manager_.SetMatrix(a, ViewAt(2, 0, 0));
    manager_.SetMatrix(b, ViewAt(3, 0, 0));
    manager_.SetPriority(a, 5);
    manager_.SetPriority(b, 5);
    ASSERT_TRUE(manager_.Update(16));
    EXPECT_FLOAT_EQ(3.0f, Current().x);  // equal priority: the later one
    manager_.SetActive(b, false);
    ASSERT_TRUE(manager_.Update(16));
    EXPECT_FLOAT_EQ(2.0f, Current().x);
    // Read as a signed number this would be -1 and lose to 5; unsigned it is the highest priority
    // there is.
    manager_.SetPriority(1, 0xFFFFFFFFu);  // priorities compare unsigned
    ASSERT_TRUE(manager_.Update(16));
    EXPECT_FLOAT_EQ(1.0f, Current().x);
    Matrix44 view;
    ASSERT_TRUE(manager_.GetListenerMatrix(view));
    // The matrix is a view matrix, so a listener at x = 1 has -1 in its translation row.
    EXPECT_FLOAT_EQ(-1.0f, view.row[3].x);
    Vector world;
    // The listener's own origin maps back to its place in the world.
    manager_.ListenerToWorld(world, Vector(0, 0, 0, 1));
    EXPECT_FLOAT_EQ(1.0f, world.x);
    Vector pos;
    // Asking by id works for any listener, here one that is not current.
    EXPECT_TRUE(manager_.GetPosition(a, pos));
    EXPECT_FLOAT_EQ(2.0f, pos.x);
    EXPECT_FLOAT_EQ(1.0f, pos.w);
    EXPECT_FALSE(manager_.GetPosition(99, pos));

    // b was switched off above, so no active listener is left after this and every query about the
    // current one fails.
    for (std::int32_t id : {1, a}) manager_.SetActive(id, false);
    EXPECT_FALSE(manager_.Update(16));
    EXPECT_FALSE(manager_.GetListenerPosition(pos));
    EXPECT_FALSE(manager_.GetListenerMatrix(view));
    EXPECT_FALSE(manager_.GetSecondVector(pos));
    manager_.ListenerToWorld(world, Vector(7, 8, 9, 1));  // unchanged without a listener
    EXPECT_EQ(7.0f, world.x);
}

TEST_F(ListenerManagerTest, CreatingAnExistingIdKeepsOrReplacesIt) {
    ASSERT_EQ(5, manager_.CreateListener(2, 5));
    ASSERT_EQ(6, manager_.CreateListener(2, 6));
    // Kept to compare identities: the same pointer after the next call means that nothing was
    // rebuilt. Once the kind changes, the manager no longer holds this object.
    IListener* five = manager_.FindListener(5);
    EXPECT_EQ(5, manager_.CreateListener(2, 5));
    EXPECT_EQ(five, manager_.FindListener(5));  // same kind: kept
    // Another kind replaces it at the end of the array, so it now wins a tie with 6.
    manager_.SetMatrix(5, ViewAt(5, 0, 0));
    manager_.SetMatrix(6, ViewAt(6, 0, 0));
    EXPECT_EQ(5, manager_.CreateListener(1, 5));
    EXPECT_EQ(Layout::kListenerPlain, manager_.FindListener(5)->GetKind());
    manager_.SetActive(1, false);
    ASSERT_TRUE(manager_.Update(16));
    EXPECT_FLOAT_EQ(0.0f, Current().x);  // the new listener has the identity matrix
    // With 5 switched off, 6 wins the remaining tie and still has the matrix set before the
    // replacement.
    manager_.SetActive(5, false);
    ASSERT_TRUE(manager_.Update(16));
    EXPECT_FLOAT_EQ(6.0f, Current().x);

    std::int32_t count, peak, capacity;
    manager_.GetListenerCounts(count, peak, capacity);
    EXPECT_EQ(3, count);
    // An unknown kind still returns an id above 0 although nothing is created, so the id alone
    // does not prove that a listener exists.
    const std::int32_t id = manager_.CreateListener(7, -1);
    EXPECT_GT(id, 0);
    EXPECT_EQ(nullptr, manager_.FindListener(id));
    manager_.GetListenerCounts(count, peak, capacity);
    EXPECT_EQ(3, count);

    // The fourth listener, after 1, 6 and 5, fills the array.
    EXPECT_EQ(8, manager_.CreateListener(3, 8));
    log_.Clear();
    // A full array returns 0, the id that never finds a listener, and logs the capacity.
    EXPECT_EQ(0, manager_.CreateListener(2, 9));
    EXPECT_TRUE(Logged(1, "(サウンドドライバ層) リスナの配列数が足りないのでListenerが生成出来ません ([4])"));
    // Update logs its own message while the array is full, even though no creation was refused in
    // this call.
    manager_.Update(16);
    EXPECT_TRUE(Logged(1, "(サウンドドライバ層) リスナーの配列数がMAXに到達です([4])"));
    manager_.GetListenerCounts(count, peak, capacity);
    EXPECT_EQ(4, peak);
    manager_.DestroyListener(6);
    // An id without a listener is ignored.
    manager_.DestroyListener(0);
    EXPECT_EQ(nullptr, manager_.FindListener(6));
    manager_.DestroyAllListeners();
    manager_.GetListenerCounts(count, peak, capacity);
    EXPECT_EQ(0, count);
    EXPECT_EQ(4, peak);
    EXPECT_FALSE(manager_.Update(16));
}

// The flag describes one update: it is raised when the current listener changes or was placed with
// SetMatrix, and the next quiet update clears it. MoveMatrix changes the position just as much but
// counts as continuous movement.
TEST_F(ListenerManagerTest, SetMatrixRaisesTheJumpFlagAndMoveMatrixDoesNot) {
    EXPECT_TRUE(manager_.Update(16));
    EXPECT_TRUE(manager_.IsListenerJump());  // a new current listener
    EXPECT_TRUE(manager_.Update(16));
    EXPECT_FALSE(manager_.IsListenerJump());
    ASSERT_TRUE(manager_.MoveMatrix(1, ViewAt(4, 0, 0)));
    EXPECT_TRUE(manager_.Update(16));
    EXPECT_FALSE(manager_.IsListenerJump());
    EXPECT_FLOAT_EQ(4.0f, Current().x);
    ASSERT_TRUE(manager_.SetMatrix(1, ViewAt(5, 0, 0)));
    EXPECT_TRUE(manager_.Update(16));
    EXPECT_TRUE(manager_.IsListenerJump());
    EXPECT_TRUE(manager_.Update(16));
    EXPECT_FALSE(manager_.IsListenerJump());
    // Losing the listener is a jump; no listener in two updates is none.
    manager_.SetActive(1, false);
    EXPECT_FALSE(manager_.Update(16));
    EXPECT_TRUE(manager_.IsListenerJump());
    EXPECT_FALSE(manager_.Update(16));
    EXPECT_FALSE(manager_.IsListenerJump());
}

TEST_F(ListenerManagerTest, NanTranslationsAndRetiredCallsAreRefusedWithTheirMessages) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Matrix44 bad = ViewAt(1, 2, 3);
    // A single bad component is enough to have the whole matrix refused.
    bad.row[3].y = nan;
    EXPECT_FALSE(manager_.SetMatrix(1, bad));
    EXPECT_TRUE(Logged(1, "(サウンドアプリ層）リスナのSetMatrixで座標にNaNが入ってる異常発生。絶対直して！"));
    EXPECT_FALSE(manager_.MoveMatrix(1, bad));
    EXPECT_TRUE(Logged(1, "(サウンドアプリ層）リスナのMoveMatrixで座標にNaNが入ってる異常発生。絶対直して！"));
    manager_.Update(16);
    // The update ran after both refusals, so this shows that neither matrix was stored.
    EXPECT_EQ(0.0f, Current().x);  // unchanged
    // An unknown id gives false or 0 and creates no listener.
    EXPECT_FALSE(manager_.SetMatrix(42, ViewAt(1, 1, 1)));
    EXPECT_FALSE(manager_.IsActive(42));
    EXPECT_EQ(0u, manager_.GetPriority(42));

    // The retired calls return false and change nothing, even for a listener that exists. They log
    // at level 2, while the NaN errors use level 1.
    EXPECT_FALSE(manager_.SetPosition(1, 2));
    EXPECT_TRUE(Logged(2, "(サウンドListenerSetPosition）この関数は廃止されました。SetMatrixを使用して下さい。"));
    EXPECT_FALSE(manager_.MovePosition(1, 2));
    EXPECT_TRUE(Logged(2, "(サウンドListenerMovePosition）この関数は廃止されました。SetMatrixを使用して下さい。"));
    EXPECT_FALSE(manager_.SetDirection(1, 2));
    EXPECT_TRUE(Logged(2, "(サウンドListenerSetDirection）この関数は廃止されました。SetMatrixを使用して下さい。"));
}

// Both values advance by the milliseconds given to Update, so the steps below add up to fixed fade
// and ramp times.
TEST_F(ListenerManagerTest, TheEnvironmentValueFadesAndTheParamRamps) {
    manager_.Update(100);
    manager_.SetEnvironmentFlag(1, 3);
    manager_.Update(100);  // the fade starts here
    // The fade takes 300 ms: after 200 ms the value is still above 0.06, and the third step lands
    // on 0.05.
    for (int i = 0; i < 2; ++i) {
        manager_.Update(100);
        EXPECT_GT(manager_.GetEnvironmentValue(), 0.06f);
    }
    manager_.Update(100);
    EXPECT_FLOAT_EQ(0.05f, manager_.GetEnvironmentValue());
    manager_.SetEnvironmentFlag(1, 0);
    // As on the way down, the first update only starts the fade; the 200 and 100 ms after it
    // complete the way back to 1.
    manager_.Update(100);
    manager_.Update(200);
    EXPECT_LT(manager_.GetEnvironmentValue(), 0.99f);
    manager_.Update(100);
    EXPECT_FLOAT_EQ(1.0f, manager_.GetEnvironmentValue());

    manager_.FindListener(1)->SetEnvironmentParam(1.0f);
    // The whole range takes 1100 ms, so 550 ms gives 0.5. Another 1100 ms would give 1.5 and is
    // stopped at the target.
    manager_.Update(550);
    EXPECT_NEAR(0.5f, manager_.GetEnvironmentParam(), 1e-6f);
    manager_.Update(1100);
    EXPECT_FLOAT_EQ(1.0f, manager_.GetEnvironmentParam());  // not past the target
    // The first argument is subtracted and the second is a lower limit: 1.0 - 0.3 = 0.7, while 1.0
    // - 0.9 = 0.1 is raised to 0.25.
    manager_.SetEnvironmentAdjust(0.3f, 0.0f);
    EXPECT_FLOAT_EQ(0.7f, manager_.GetEnvironmentParam());
    manager_.SetEnvironmentAdjust(0.9f, 0.25f);
    EXPECT_FLOAT_EQ(0.25f, manager_.GetEnvironmentParam());
    manager_.ClearEnvironmentAdjust();
    manager_.FindListener(1)->SetEnvironmentParam(0.0f);
    // The adjustment never touched the ramp itself, which goes on from 1.0: 110 / 1100 = 0.1
    // leaves 0.9.
    manager_.Update(110);
    EXPECT_NEAR(0.9f, manager_.GetEnvironmentParam(), 1e-6f);
}

TEST_F(ListenerManagerTest, ALineListenerSitsBetweenItsEnds) {
    // A manager of its own, because five listeners do not fit the fixture's four.
    ListenerManager manager(8);
    const std::int32_t a = manager.CreateListener(2, -1);
    const std::int32_t b = manager.CreateListener(2, -1);
    const std::int32_t line = manager.CreateListener(3, -1);
    manager.SetMatrix(a, ViewAt(2, 0, 4));
    manager.SetMatrix(b, ViewAt(6, 2, 0));
    // The cast holds because kind 3 creates a LineListener; FindListener returns only the base
    // interface.
    auto* l = static_cast<Layout::LineListener*>(manager.FindListener(line));
    ASSERT_TRUE(l->SetEndListener(a, 0));
    ASSERT_TRUE(l->SetEndListener(b, 1));
    // A line has ends 0 and 1. A refused call leaves the ends set so far as they are.
    EXPECT_FALSE(l->SetEndListener(b, 2));
    EXPECT_FALSE(l->SetEndListener(77, 0));  // no such listener
    EXPECT_FALSE(l->SetEndListener(line, 0));  // itself
    l->SetEndOffset(0, Vector(1, 0, 0, 0));
    l->SetEndOffset(1, Vector(0, 0, 3, 0));
    ASSERT_TRUE(l->SetRatio(0.5f));
    // With the offsets the ends are (2 + 1, 0, 4) and (6, 2, 0 + 3). Halfway between (3, 0, 4) and
    // (6, 2, 3) lies (4.5, 1, 3.5).
    ASSERT_TRUE(l->UpdatePosition());
    const Vector& p = l->GetPositionVector();
    EXPECT_FLOAT_EQ(4.5f, p.x);
    EXPECT_FLOAT_EQ(1.0f, p.y);
    EXPECT_FLOAT_EQ(3.5f, p.z);
    EXPECT_EQ(a, l->GetEndListener(0));
    EXPECT_EQ(0, l->GetEndListener(2));
    EXPECT_TRUE(l->RefersTo(b));
    EXPECT_FALSE(l->RefersTo(1));
    // A second line on the first refers through it; the first may not then end on it.
    const std::int32_t outer = manager.CreateListener(3, -1);
    auto* o = static_cast<Layout::LineListener*>(manager.FindListener(outer));
    ASSERT_TRUE(o->SetEndListener(line, 0));
    // RefersTo follows ends through other lines: outer names line, and line names a.
    EXPECT_TRUE(o->RefersTo(a));
    // Accepting this would make the two lines depend on each other, and neither position could
    // then be worked out.
    EXPECT_FALSE(l->SetEndListener(outer, 0));
    // Point listeners have no ends.
    IListener* point = manager.FindListener(a);
    float r;
    EXPECT_FALSE(point->SetEndListener(b, 0));
    EXPECT_FALSE(point->SetRatio(1.0f));
    EXPECT_FALSE(point->GetRatio(r));
    manager.SetActive(line, false);
    EXPECT_FALSE(l->UpdatePosition());
}

// SetEndListener refuses a cycle at the call, but a received record carries its ends as plain ids,
// so the same rule has to hold on this path too.
TEST_F(ListenerManagerTest, ReceivedEndsThatWouldFormACycleAreRefused) {
    ListenerManager manager(8);
    ASSERT_TRUE(manager.ReceiveMessage(StateRecord(20, 3, 1).data(), 112, false));
    // 21 ends on 20, which was received first and has no ends yet.
    ASSERT_TRUE(manager.ReceiveMessage(StateRecord(21, 3, 1, 20).data(), 112, false));
    ASSERT_EQ(20, manager.FindListener(21)->GetEndListener(0));
    // 20 naming 21 (which names 20) and 22 naming itself: both ends come back as 0.
    ASSERT_TRUE(manager.ReceiveMessage(StateRecord(20, 3, 1, 21, 1).data(), 112, false));
    EXPECT_EQ(0, manager.FindListener(20)->GetEndListener(0));
    // Only the offending end is dropped; the record is accepted and its other end, listener 1, is
    // kept.
    EXPECT_EQ(1, manager.FindListener(20)->GetEndListener(1));
    manager.CreateListener(3, 22);
    ASSERT_TRUE(manager.ReceiveMessage(StateRecord(22, 3, 9, 22, 22).data(), 112, false));
    EXPECT_EQ(0, manager.FindListener(22)->GetEndListener(0));
    EXPECT_EQ(0, manager.FindListener(22)->GetEndListener(1));
    // The time limit covers the two calls that walk the ends, which must finish quickly once the
    // cycles are gone.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(manager.Update(16));
    // The way is 21 to 20 to 1.
    EXPECT_TRUE(manager.FindListener(21)->RefersTo(1));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST_F(ListenerManagerTest, StateRecordsGoToTheLinkInItsByteOrder) {
    manager_.SetPriority(1, 3);  // no link: nothing to send to
    LinkDouble link;
    manager_.SetToolLink(&link);
    // A received point record with both vectors set, sent back after a priority change.
    std::vector<std::uint8_t> in = StateRecord(7, 2, 1);
    // Eight floats from 1.5 to 8.5 fill bytes 32 to 63; the last one is checked at byte 60.
    for (int i = 0; i < 8; ++i) PutBeF32(&in[32 + 4 * i], 1.5f + float(i));
    ASSERT_TRUE(manager_.ReceiveMessage(in.data(), 64, false));
    ASSERT_TRUE(manager_.SetPriority(7, 0x01020304u));
    // One record only: receiving a state does not send it back, while the change of priority does.
    ASSERT_EQ(1u, link.sent.size());
    // Everything but the priority must come back as it was received, byte for byte.
    std::vector<std::uint8_t> expected = in;
    PutBe32(&expected[20], 0x01020304u);
    EXPECT_EQ(expected, link.sent[0]);
    EXPECT_EQ(0x01020304u, Be32(&link.sent[0][20]));
    EXPECT_EQ(7u, Be32(&link.sent[0][4]));
    EXPECT_FLOAT_EQ(8.5f, BeF32(&link.sent[0][60]));

    link.little = true;
    manager_.MoveMatrix(7, ViewAt(1, 1, 1));
    ASSERT_EQ(2u, link.sent.size());
    const std::vector<std::uint8_t>& le = link.sent[1];
    // In a little-endian link the low byte leads, so the 16-bit fields show their value at bytes 0
    // and 2 and the priority starts with 0x04.
    EXPECT_EQ(5, le[0]);
    EXPECT_EQ(64, le[2]);
    EXPECT_EQ(7, le[4]);
    EXPECT_EQ(0x04, le[20]);
    float f;
    std::memcpy(&f, &le[32], 4);
    EXPECT_FLOAT_EQ(1.5f, f);

    // A line listener sends its line body from byte 16.
    link.little = false;
    ASSERT_TRUE(manager_.ReceiveMessage(StateRecord(8, 3, 2, 7).data(), 112, false));
    auto* line = static_cast<Layout::LineListener*>(manager_.FindListener(8));
    line->SetEndOffset(1, Vector(0, 0, 2.5f, 0));
    manager_.SetMatrix(8, ViewAt(0, 0, 0));
    // SetEndOffset sends nothing by itself; the new offset travels with the record that SetMatrix
    // sends.
    ASSERT_EQ(3u, link.sent.size());
    const std::vector<std::uint8_t>& body = link.sent[2];
    // 16 bytes of header and the 48-byte body make 64, whereas a received line record carries the
    // body after its first 64 bytes.
    ASSERT_EQ(64u, body.size());
    // The z of the second offset: 16 bytes for the first vector, then 8 to z.
    EXPECT_FLOAT_EQ(2.5f, BeF32(&body[16 + 24]));
    EXPECT_EQ(7u, Be32(&body[16 + 32]));
    EXPECT_EQ(0u, Be32(&body[16 + 36]));
    EXPECT_FLOAT_EQ(0.5f, BeF32(&body[16 + 40]));
    EXPECT_EQ(1, body[16 + 44]);

    // Point and line listeners send only while the link is active; a plain one always.
    link.active = false;
    manager_.SetPriority(7, 1);
    EXPECT_EQ(3u, link.sent.size());
    manager_.CreateListener(1, 9);
    // Creating the listener sent nothing, so the fourth record comes from this call alone.
    manager_.FindListener(9)->NotifyLink();
    EXPECT_EQ(4u, link.sent.size());
    // link is a local and goes away before manager_, which must not keep a pointer to it.
    manager_.SetToolLink(nullptr);
}

// Every length tried is one that some kind could pass or that misses by little, so the limit has
// to be chosen after reading the record's type and, for states, the listener's kind.
TEST_F(ListenerManagerTest, ReceivedRecordsShorterThanTheirKindNeedsAreRefused) {
    std::int32_t count, peak, capacity;
    const std::vector<std::uint8_t> point = StateRecord(30, 2, 1);
    const std::vector<std::uint8_t> line = StateRecord(31, 3, 1);
    std::vector<std::uint8_t> destroy(8, 0), speakers(304, 0), other(64, 0);
    destroy[1] = 6;
    PutBe32(&destroy[4], 30);
    speakers[1] = 8;
    other[1] = 9;
    EXPECT_FALSE(manager_.ReceiveMessage(point.data(), 63, false));
    // 64 bytes are enough for a point but not for a line, which needs 112.
    EXPECT_FALSE(manager_.ReceiveMessage(line.data(), 64, false));
    EXPECT_FALSE(manager_.ReceiveMessage(line.data(), 111, false));
    EXPECT_FALSE(manager_.ReceiveMessage(speakers.data(), 303, false));
    EXPECT_FALSE(manager_.ReceiveMessage(other.data(), 64, false));
    EXPECT_FALSE(manager_.ReceiveMessage(point.data(), 3, false));
    manager_.GetListenerCounts(count, peak, capacity);
    // None of the refused records left a listener behind.
    EXPECT_EQ(1, count);
    ASSERT_TRUE(manager_.ReceiveMessage(point.data(), 64, false));
    EXPECT_EQ(1u, manager_.GetPriority(30));
    // A destroy record needs its first 8 bytes, as the id fills bytes 4 to 7.
    EXPECT_FALSE(manager_.ReceiveMessage(destroy.data(), 7, false));
    EXPECT_NE(nullptr, manager_.FindListener(30));
    EXPECT_TRUE(manager_.ReceiveMessage(destroy.data(), 8, false));
    EXPECT_EQ(nullptr, manager_.FindListener(30));
}

TEST_F(ListenerManagerTest, TheControllerReachesItsListener) {
    // A controller that was never bound to a listener answers false to its calls.
    Layout::ListenerController c;
    Vector p;
    EXPECT_FALSE(c.GetPosition(p));  // empty
    EXPECT_FALSE(c.SetMatrix(ViewAt(1, 1, 1)));
    const std::int32_t id = manager_.CreateListener(2, -1);
    manager_.GetListenerController(c, id);
    EXPECT_EQ(id, c.GetId());
    // Above the 0 of listener 1, so the update further down makes this listener current.
    EXPECT_TRUE(c.SetPriority(10));
    EXPECT_EQ(10u, manager_.GetPriority(id));
    EXPECT_TRUE(c.SetMatrix(ViewAt(3, 0, 0)));
    // The controller reads the listener itself, so no Update is needed first, unlike Current
    // below.
    ASSERT_TRUE(c.GetPosition(p));
    EXPECT_FLOAT_EQ(3.0f, p.x);
    EXPECT_TRUE(c.MoveMatrix(ViewAt(4, 0, 0)));
    ASSERT_TRUE(manager_.Update(16));
    EXPECT_FLOAT_EQ(4.0f, Current().x);
    c.SetActive(false);
    EXPECT_FALSE(manager_.IsActive(id));
    Matrix44 m;
    // There is no panning matrix until one is set, and then it can be read without an update.
    EXPECT_FALSE(manager_.GetPanningMatrix(m));
    c.SetPanningMatrix(ViewAt(0, 9, 0));
    ASSERT_TRUE(manager_.GetPanningMatrix(m));
    EXPECT_FLOAT_EQ(-9.0f, m.row[3].y);
    manager_.DestroyListener(id);
    // The controller outlives its listener, and its calls then fail instead of reaching the
    // destroyed object.
    EXPECT_FALSE(c.SetPriority(1));
    EXPECT_FALSE(c.GetPosition(p));
}

}  // namespace
