// The sound layout manager: settings, pages, the candidate lists (order, limit, AB groups),
// the frame (reconciliation with the keep flag, AB handover without restart, measurement),
// data iteration, statistics and the tool link in both directions, damaged records included.
#include <Kiva/Engine/Sd/Layout/LayoutManager.h>
#include <Kiva/Engine/Sd/Layout/ListenerManager.h>
#include <Kiva/Engine/Sd/Layout/LineExtController.h>
#include <Kiva/Engine/Sd/Layout/PointSound.h>
#include <Kiva/Engine/Sd/Layout/PolygonObstruction.h>
#include <Kiva/Engine/Sd/Layout/PolygonSound.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <plat/window/DrawTesting.h>
#include <plat/window/Testing.h>

#include "../support/SoundFixture.h"
#include "LayoutTestSupport.h"

namespace {

using namespace soundtest;
namespace Layout = Varn::Kiva::Engine::Sd::Layout;
using Layout::LayoutManager;
using Layout::PointSound;
using Layout::PointSoundRecord;
using Layout::Vector;

bool Logged(const memtest::LogCapture& log, const std::string& text) {
    // A line is a pair with the text in its second part. Finding the text anywhere in the line is
    // enough, so prefixes do not matter.
    for (const auto& l : log.Lines())
        if (l.second.find(text) != std::string::npos) return true;
    return false;
}

// The sender is a plain function without a context argument, so what it gets is collected here. A
// test that uses it clears the list first.
std::vector<std::vector<std::uint8_t>> gSent;
std::int32_t Record(const std::uint8_t* data, std::int32_t length) {
    gSent.emplace_back(data, data + length);
    // The return value comes back through the manager's send calls, which is why they are expected
    // to answer 16.
    return length;
}

// With the default bank 0 an object does not offer itself as a candidate, so tests can fill the
// lists by hand. Tests that want a real sound pass a bank.
PointSoundRecord Point(std::uint32_t bank = 0, std::uint16_t sound = 0, std::uint16_t ab = 0) {
    PointSoundRecord r;
    PointSound::FillDefaults(r);
    r.header.bankId = bank;
    r.header.localId = sound;
    r.header.abGroupNo = ab;
    return r;
}

// A tool message: the 16-byte head in the machine's order, then the body.
std::vector<std::uint8_t> Message(std::uint16_t kind, std::int32_t page, std::int32_t object,
                                  const void* body = nullptr, std::size_t bodySize = 0) {
    // Bytes 0 and 2 hold the kind and the size, 4 the page, 8 the object; 12 to 15 stay zero. The
    // size covers head and body and has 16 bits, so both together must stay below 65536.
    std::vector<std::uint8_t> m(16 + bodySize);
    const std::uint16_t size = std::uint16_t(m.size());
    std::memcpy(&m[0], &kind, 2);
    std::memcpy(&m[2], &size, 2);
    std::memcpy(&m[4], &page, 4);
    std::memcpy(&m[8], &object, 4);
    // Skipped for an empty body: the vector then ends at 16, so m[16] would be out of range, and
    // body is null.
    if (bodySize) std::memcpy(&m[16], body, bodySize);
    return m;
}

// Messages follow one another without padding; a reader finds the next one by the size in the
// head.
void Append(std::vector<std::uint8_t>& stream, const std::vector<std::uint8_t>& m) {
    stream.insert(stream.end(), m.begin(), m.end());
}

TEST(LayoutManagerSettingsTest, MutesVolumeSetsAndAbFactors) {
    LayoutManager m(4, 8, 2);
    m.SetMute(true, 5);
    EXPECT_TRUE(m.IsMute(5));
    // 37 is 5 + 32, so a mask shifted in 32 bits would report group 5's mute here too. Group 40
    // checks the upper half for the same reason.
    EXPECT_FALSE(m.IsMute(37));
    m.SetMute(true, 40);
    EXPECT_TRUE(m.IsMute(40));
    EXPECT_FALSE(m.IsMute(41));
    EXPECT_FALSE(m.IsMute(39));
    EXPECT_FALSE(m.IsMute(64));
    EXPECT_FALSE(m.IsMute(-1));
    // Out of range, so it must change nothing: the mask below holds bits 5 and 40 and no more.
    m.SetMute(true, 64);
    EXPECT_EQ((1ull << 5) | (1ull << 40), m.GetTuning().groupMuteMask);
    EXPECT_TRUE(m.SetVolumeSet(3));
    // Sets 0 to 3 are the valid range at its upper end; the refused 4 leaves the 3 in place.
    EXPECT_FALSE(m.SetVolumeSet(4));
    EXPECT_EQ(3, m.GetVolumeSet());
    // These are the values of a bare manager. The sound system sets some of them differently, as
    // the wiring test checks.
    EXPECT_EQ(1, m.GetPanMode());
    EXPECT_EQ(1, m.GetObstructionMode());
    EXPECT_EQ(1, m.GetListenerPanMode());
    EXPECT_EQ(1.0f, m.GetAbGroupFactor(3));
    // With one group at 0 the pair does not count, and group 3 keeps the factor 1 in spite of the
    // 0.5 given for it.
    m.SetAbGroups(3, 0, 0.5f, 0.25f);
    EXPECT_EQ(1.0f, m.GetAbGroupFactor(3));  // both groups must be set
    m.SetAbGroups(3, 4, 0.5f, 0.25f);
    EXPECT_EQ(0.5f, m.GetAbGroupFactor(3));
    EXPECT_EQ(0.25f, m.GetAbGroupFactor(4));
    EXPECT_EQ(1.0f, m.GetAbGroupFactor(5));
    // Without a mapper an id maps to itself.
    EXPECT_EQ(7, m.MapBankId(7));
    m.SetBankIdMapper([](std::int32_t id) { return id * 2; });
    EXPECT_EQ(14, m.MapBankId(7));
}

TEST(LayoutManagerPagesTest, CreateDeleteDataAndStatistics) {
    memtest::LogCapture log;
    LayoutManager m(3, 4, 2);
    EXPECT_EQ(0, m.CreatePage(0));
    EXPECT_EQ(7, m.CreatePage(7));
    // Creating a page that exists is not a failure: it answers the same id and leaves a message in
    // the log.
    EXPECT_EQ(7, m.CreatePage(7));
    EXPECT_TRUE(Logged(log, "既に存在するSondPageの新規確保が要求されました。異常な指示です。 (PageID[7])"));
    EXPECT_EQ(8, m.CreatePage(8));
    // A full array answers 0, which is also the answer for creating page 0, so the log and
    // FindPage are needed to tell them apart.
    EXPECT_EQ(0, m.CreatePage(9));
    EXPECT_TRUE(Logged(log, "配置ページの配列数が足りないのでSoundPageが生成出来ません ([3])"));
    EXPECT_EQ(nullptr, m.FindPage(9));

    PointSoundRecord r = Point();
    for (std::int32_t page : {0, 7, 8}) ASSERT_EQ(1, m.FindPage(page)->RegisterObject(&r, 1, true, 0, 0, 1));
    ASSERT_EQ(2, m.FindPage(8)->RegisterObject(&r, 2, true, 0, 0, 1));
    std::int32_t stats[12];
    ASSERT_TRUE(m.GetStatistics(stats));
    // The constructor's limits 3, 4 and 2 stand at entries 2, 5 and 8, the same places the wiring
    // test reads for the sound system's manager.
    const std::int32_t expected[12] = {3, 3, 3, 2, 2, 4, 0, 0, 2, 0, 0, 0};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(expected[i], stats[i]) << i;
    EXPECT_FALSE(m.GetStatistics(nullptr));

    m.BeginDataIteration();
    std::uint8_t buffer[128];
    int records = 0;
    std::int32_t n;
    while ((n = m.GetNextData(buffer, 128)) > 0) ++records;
    // The loop ends on 0 as well as on -1, so this makes sure that it reached the end and was not
    // stopped by a buffer that is too small.
    EXPECT_EQ(-1, n);
    EXPECT_EQ(3, records);  // pages 7 and 8, never page 0
    m.BeginDataIteration();
    // A record needs 128 bytes; half of that answers 0, which is distinct from the -1 at the end
    // of the data.
    EXPECT_EQ(0, m.GetNextData(buffer, 64));
    EXPECT_EQ(128, m.GetNextData(buffer, 128));

    // Page 0 is exempt from this call, while DeletePage removes the page it is given.
    m.DeletePageIfSet(0);
    EXPECT_NE(nullptr, m.FindPage(0));
    m.DeletePage(7);
    EXPECT_EQ(2, m.GetPageCount());
    EXPECT_NE(nullptr, m.FindPage(8));
    // Deleting page 7 freed a place in the full array, so the number that was refused before is
    // now accepted.
    EXPECT_EQ(9, m.CreatePage(9));
}

TEST(LayoutManagerLinkTest, SettingsOutAndIn) {
    gSent.clear();
    LayoutManager m(2, 2, 0);
    m.SetLinkSender(&Record);
    // A sender alone is not enough; until the link is active nothing goes out and the answer is 0.
    EXPECT_EQ(0, m.SendSettings());  // not active
    m.SetLinkActive(true);
    m.SetObstructionMode(3);
    m.SetTrackMovement(true);
    m.SetPanMode(2);
    m.SetRearVolumeAttenuation(0.5f);
    EXPECT_EQ(16, m.SendSettings());
    // A single message was recorded, so the setters above do not send anything themselves.
    ASSERT_EQ(1u, gSent.size());
    // Kind 7 and size 16 go out with the high byte first. Then come one byte each for listener pan
    // mode, obstruction mode, movement tracking and pan mode: 1 is the default, 3, 1 and 2 were
    // set above.
    const std::vector<std::uint8_t> head = {0, 7, 0, 16, 1, 3, 1, 2};
    EXPECT_EQ(head, std::vector<std::uint8_t>(gSent[0].begin(), gSent[0].begin() + 8));
    EXPECT_EQ(0.5f, sdlayouttest::BeF32(&gSent[0][8]));
    // The rear filter was not set, so this is its default; it follows the rear volume in the
    // message.
    EXPECT_FLOAT_EQ(0.18f, sdlayouttest::BeF32(&gSent[0][12]));
    m.SetLinkLittleEndian(true);
    EXPECT_EQ(16, m.SendRequest());
    // The same kind of head with the low byte first: 9, 0 for the kind and 16, 0 for the size.
    const std::vector<std::uint8_t> request = {9, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(request, gSent[1]);
    m.SetLinkFlag(true);
    EXPECT_TRUE(m.GetLinkFlag());

    std::vector<std::uint8_t> in = Message(7, 0, 0);
    // In a settings message these four bytes hold the modes instead of a page number. Each value
    // differs from the one the manager has now, so a byte that is ignored or swapped shows.
    in[4] = 0, in[5] = 2, in[6] = 0, in[7] = 1;
    const float rear[2] = {0.25f, 0.75f};
    // Incoming floats are taken in the machine's own order, unlike the outgoing ones above, which
    // were sent high byte first.
    std::memcpy(&in[8], rear, 8);
    ASSERT_TRUE(m.ReceiveMessages(in.data(), std::int32_t(in.size())));
    EXPECT_EQ(0, m.GetListenerPanMode());
    EXPECT_EQ(2, m.GetObstructionMode());
    EXPECT_FALSE(m.IsTrackMovement());
    EXPECT_EQ(1, m.GetPanMode());
    EXPECT_EQ(0.25f, m.GetRearVolumeAttenuation());
    EXPECT_EQ(0.75f, m.GetRearFilterAttenuation());
}

TEST(LayoutManagerLinkTest, PagesAndObjectsFromTheTool) {
    LayoutManager m(4, 2, 0);
    const PointSoundRecord r = Point();
    std::vector<std::uint8_t> stream;
    // Kind 1 creates a page, 3 places an object with its record as the body, 4 removes an object
    // and 2 deletes a page. All six are applied in order from a single buffer.
    Append(stream, Message(1, 1, 0));
    Append(stream, Message(1, 2, 0));
    Append(stream, Message(3, 2, 5, &r, sizeof r));
    Append(stream, Message(3, 2, 6, &r, sizeof r));
    Append(stream, Message(4, 2, 5));
    Append(stream, Message(2, 1, 0));
    ASSERT_TRUE(m.ReceiveMessages(stream.data(), std::int32_t(stream.size())));
    EXPECT_EQ(nullptr, m.FindPage(1));
    ASSERT_NE(nullptr, m.FindPage(2));
    // Object 5 was placed and then removed, object 6 stays, so the removal was for one id and not
    // for the whole page.
    EXPECT_FALSE(m.FindPage(2)->HasObject(5));
    EXPECT_TRUE(m.FindPage(2)->HasObject(6));

    // A kind 3 for a missing page fails the call; what came before stays.
    stream.clear();
    Append(stream, Message(1, 1, 0));
    Append(stream, Message(3, 3, 1, &r, sizeof r));
    // Stands behind the failing message, so page 4 must not appear: the walk ends at the first
    // failure, without undoing page 1.
    Append(stream, Message(1, 4, 0));
    EXPECT_FALSE(m.ReceiveMessages(stream.data(), std::int32_t(stream.size())));
    EXPECT_NE(nullptr, m.FindPage(1));
    EXPECT_EQ(nullptr, m.FindPage(4));
    // Kind 9 clears page 1 although its head names page 0.
    const std::vector<std::uint8_t> nine = Message(9, 0, 0);
    EXPECT_TRUE(m.ReceiveMessages(nine.data(), 16));
    EXPECT_EQ(nullptr, m.FindPage(1));
    EXPECT_FALSE(m.ReceiveMessages(Message(4, 1, 1).data(), 16));  // no page 1 now
}

TEST(LayoutManagerLinkTest, TheToolPlacesEveryKindAtItsOwnRecordSize) {
    Layout::PolygonSoundRecord polygon;
    Layout::PolygonSound::FillDefaults(polygon);
    Layout::PolygonObstructionRecord wall;
    Layout::PolygonObstruction::FillDefaults(wall);
    Layout::LineExtControllerRecord line;
    Layout::LineExtController::FillDefaults(line);
    struct Case {
        const void* record;
        std::size_t size;
    };
    // The three records have sizes of their own, so a check against the point sound's 128 bytes
    // alone would not do for them.
    const Case cases[] = {{&polygon, Layout::PolygonSound::kRecordSize},
                          {&wall, Layout::PolygonObstruction::kRecordSize},
                          {&line, Layout::LineExtController::kRecordSize}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " bytes");
        // A new manager for each record, so page 1 and object 7 are free every time.
        LayoutManager m(4, 2, 2);
        std::vector<std::uint8_t> stream;
        Append(stream, Message(1, 1, 0));
        Append(stream, Message(3, 1, 7, c.record, c.size));
        EXPECT_TRUE(m.ReceiveMessages(stream.data(), std::int32_t(stream.size())));
    }
}

TEST(LayoutManagerLinkTest, DamagedRecordsEndTheWalkInsideTheBuffer) {
    LayoutManager m(4, 2, 0);
    const PointSoundRecord r = Point();
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    std::vector<std::uint8_t> zero = Message(1, 1, 0);
    // A size of 0 would never move the walk forward, so it has to end the call instead of looping.
    zero[2] = zero[3] = 0;
    cases.push_back({"size 0", zero});
    std::vector<std::uint8_t> past = Message(1, 1, 0);
    // One byte more than the 16 the message has, the smallest step past the end.
    past[2] = 17;
    cases.push_back({"size past the end", past});
    std::vector<std::uint8_t> eight = Message(1, 1, 0);
    // Smaller than the 16-byte head; going on by 8 would read the next head from the middle of
    // this one.
    eight[2] = 8;
    cases.push_back({"size below a head", eight});
    const std::vector<std::uint8_t> whole = Message(1, 1, 0);
    // Ten bytes cannot hold a head, so its fields must not be read at all.
    cases.push_back({"a short buffer", std::vector<std::uint8_t>(whole.begin(), whole.begin() + 10)});
    PointSoundRecord shortRecord = r;
    // Here record and message agree on 64 bytes; what is wrong is that a point sound needs 128.
    shortRecord.header.size = 64;
    cases.push_back({"a kind-3 record shorter than its kind", Message(3, 2, 1, &shortRecord, 64)});
    // The message size is consistent, 16 + 100, but the body ends 28 bytes before the record does.
    cases.push_back({"a kind-3 record cut short", Message(3, 2, 1, &r, 100)});
    PointSoundRecord longRecord = r;
    // The opposite case: the record claims 200 bytes while the message brings 128, so trusting the
    // record's own size would read past the buffer.
    longRecord.header.size = 200;
    cases.push_back({"a kind-3 record longer than the message", Message(3, 2, 1, &longRecord, sizeof r)});
    cases.push_back({"a kind-3 message without its record", Message(3, 2, 1)});
    for (Case& c : cases) {
        // From the second round on the page already exists, and creating it again simply answers
        // 2.
        ASSERT_EQ(2, m.CreatePage(2));
        // Heap copies of the exact length, so a read past the end is a sanitizer error.
        std::vector<std::uint8_t> stream = Message(1, 9, 0);
        Append(stream, c.bytes);
        std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[stream.size()]);
        std::memcpy(exact.get(), stream.data(), stream.size());
        EXPECT_FALSE(m.ReceiveMessages(exact.get(), std::int32_t(stream.size()))) << c.name;
        EXPECT_NE(nullptr, m.FindPage(9)) << c.name;  // the record before stays applied
        // The damaged record must not leave an object behind on the page it names.
        EXPECT_EQ(0, m.FindPage(2)->GetSoundCount()) << c.name;
        // Removed again so that finding page 9 in the next round proves that round's first message
        // was applied.
        m.DeletePage(9);
    }
    // Kind 12 needs a listener manager, so a message that is sound in itself still fails here.
    EXPECT_FALSE(m.ReceiveMessages(Message(12, 0, 0).data(), 16));  // no listener manager
    // An empty buffer holds nothing that could fail, so it counts as success, even with a null
    // pointer.
    EXPECT_TRUE(m.ReceiveMessages(nullptr, 0));
}

TEST(LayoutManagerDebugTest, PagesDrawAndLinesAreSeenFromAbove) {
    namespace pw = plat::window;
    namespace rig = plat::window::testing;
    // The drawing journal is shared by the whole process, so it is emptied before the test and
    // again at its end.
    rig::reset();
    ASSERT_TRUE(pw::registerClass("Test.LayoutDebug", &pw::defWindowProc));
    const pw::Window window = pw::createWindow("Test.LayoutDebug", "", pw::style::kPopup, 0, 0, 200, 100, 0);
    const pw::DrawContext dc = pw::getDrawContext(window);
    Layout::ListenerManager listeners(4);
    ASSERT_TRUE(listeners.SetMatrix(1, sdlayouttest::ViewAt(10, 0, 0)));
    ASSERT_TRUE(listeners.Update(16));
    LayoutManager m(4, 4, 0);
    m.SetListenerManager(&listeners);
    ASSERT_EQ(1, m.CreatePage(1));
    ASSERT_EQ(2, m.CreatePage(2));
    PointSoundRecord r = Point();
    ASSERT_EQ(1, m.FindPage(1)->RegisterObject(&r, 1, true, 0, 0, 1));
    ASSERT_EQ(1, m.FindPage(2)->RegisterObject(&r, 1, true, 0, 0, 1));
    m.FindPage(2)->SetEnable(false, -1);  // a disabled page draws nothing
    // Both pages hold the same object, so if the disabled page drew as well there would be more
    // than the three entries.
    m.DrawDebug(window, dc);
    EXPECT_EQ(3u, rig::drawJournal().size());  // two circles and a label

    // Drops the entries of DrawDebug, so that the journal holds the one line drawn next.
    rig::clearDrawing();
    const pw::DrawContext view = pw::getDrawContext(window);
    m.SetDebugView(window, view, 2.0f);
    m.DrawDebugLine(Vector(10.0f, 0.0f, 0.0f, 1.0f), Vector(13.0f, 5.0f, -4.0f, 1.0f));
    const auto j = rig::drawJournal();
    ASSERT_EQ(1u, j.size());
    // The listener at x 10 is the middle of the 200 x 100 window, (100, 50), and the scale is 2.
    // The end is 3 to the right and -4 in z, giving 100 + 6 and 50 - 8; its height of 5 does not
    // count.
    EXPECT_EQ((pw::Rect{100, 50, 106, 42}), j[0].box);
    rig::reset();
}

class LayoutFrameTest : public SoundFixture {
protected:
    void SetUp() override {
        // The base comes first, as it provides the driver that is used for the bank and handed to
        // the manager below.
        SoundFixture::SetUp();
        qzbtest::BankSpec spec;
        // Two sounds that differ in the keep flag: local id 0 is without it, 1 has it.
        spec.sounds = {Sound(1, {0}, 1), Sound(1, {0}, 1)};
        spec.sounds[1].extraFlags = 1;  // keep
        // The track waits 100 seconds, so a sound does not end by itself during the few frames of
        // a test.
        spec.tracks = {tracktest::Assemble("Wait ms=100000\nEnd")};
        spec.audio = {qzbtest::PcmAudio(Tone(4800, 16000.0), 1, 48000)};
        bank_ = AddSpec(spec);
        ASSERT_TRUE(listeners_.SetMatrix(1, sdlayouttest::ViewAt(0, 0, 0)));
        ASSERT_TRUE(listeners_.Update(16));
        manager_.SetListenerManager(&listeners_);
        manager_.SetSoundDriver(driver_);
        manager_.SetObstructionMode(2);
        ASSERT_EQ(1, manager_.CreatePage(1));
        page_ = manager_.FindPage(1);
    }
    // The order matters: the listener is brought up to date first, PreUpdate collects the
    // candidates as heard from it, PostUpdate starts and stops sounds by those lists, and then the
    // driver runs.
    void Frame() {
        listeners_.Update(16);
        manager_.PreUpdate(16);
        manager_.PostUpdate();
        Run(16, 16);
    }
    std::uint32_t bank_ = 0;
    Layout::ListenerManager listeners_{4};
    LayoutManager manager_{4, 8, 0};
    // Owned by the manager; valid as long as page 1 is not deleted.
    Layout::SoundPage* page_ = nullptr;
};

TEST_F(LayoutFrameTest, CandidatesKeepTheirOrderAndLimit) {
    PointSoundRecord r = Point();
    for (int i = 1; i <= 3; ++i) ASSERT_EQ(i, page_->RegisterObject(&r, i, true, 0, 0, 1));
    manager_.PreUpdate(0);  // fresh lists (the objects have no bank: none offers itself)
    // The arguments are the object, the bus, the priority and the volume.
    EXPECT_TRUE(manager_.RegisterCandidate(page_->FindObject(1), 1, 1, 0.5f));
    EXPECT_TRUE(manager_.RegisterCandidate(page_->FindObject(2), 1, 1, 0.9f));
    EXPECT_TRUE(manager_.RegisterCandidate(page_->FindObject(3), 1, 2, 0.1f));
    std::int32_t limit = 0;
    // Priority decides before volume: object 3 leads with priority 2 although its volume is just
    // 0.1. Objects 1 and 2 share priority 1, so the louder 2 takes the second place and 1 falls
    // off the list of two.
    const Layout::LayoutCandidate* list = manager_.GetCandidates(1, limit);
    ASSERT_EQ(2, limit);
    EXPECT_EQ(3, list[0].objectId);
    EXPECT_EQ(2, list[1].objectId);
    // The list is full and priority 0 ranks below both entries, so even full volume does not help.
    EXPECT_FALSE(manager_.RegisterCandidate(page_->FindObject(1), 1, 0, 1.0f));
    // 32 and 5 are both refused; the high priority shows that the bus is the reason and not the
    // rank.
    EXPECT_FALSE(manager_.RegisterCandidate(page_->FindObject(1), 32, 9, 1.0f));
    EXPECT_FALSE(manager_.RegisterCandidate(page_->FindObject(1), 5, 9, 1.0f));  // no such bus
}

TEST_F(LayoutFrameTest, AbGroupRule) {
    PointSoundRecord r = Point(0, 0, 4);
    for (int i = 1; i <= 4; ++i) ASSERT_EQ(i, page_->RegisterObject(&r, i, true, 0, 0, 1));
    manager_.PreUpdate(0);
    std::int32_t limit = 0;
    // Fetched once, before anything is registered; the entries read later through this pointer
    // show the changes made since.
    const Layout::LayoutCandidate* list = manager_.GetCandidates(1, limit);
    EXPECT_TRUE(manager_.RegisterCandidate(page_->FindObject(1), 1, 1, 0.5f));
    // Members of one AB group share a single entry. To take it over, a newcomer may be worse in
    // neither value: (2, 0.4) fails against (1, 0.5) on volume, and (0, 0.9) on priority.
    EXPECT_FALSE(manager_.RegisterCandidate(page_->FindObject(2), 1, 2, 0.4f));  // louder priority, quieter
    EXPECT_FALSE(manager_.RegisterCandidate(page_->FindObject(2), 1, 0, 0.9f));
    EXPECT_TRUE(manager_.RegisterCandidate(page_->FindObject(3), 1, 1, 0.5f));  // equal replaces
    EXPECT_EQ(3, list[0].objectId);
    // -1 marks an unused entry, so the replaced object was not moved down to second place.
    EXPECT_EQ(-1, list[1].objectId);
    EXPECT_TRUE(manager_.RegisterCandidate(page_->FindObject(4), 1, 1, 0.6f));
    EXPECT_EQ(4, list[0].objectId);
    EXPECT_EQ(-1, list[1].objectId);
}

TEST_F(LayoutFrameTest, LosersStopOrLeaveByTheirKeepFlag) {
    // Both play from the same bank; the first uses the sound without the keep flag, the second the
    // one with it.
    PointSoundRecord plain = Point(bank_, 0), kept = Point(bank_, 1);
    ASSERT_EQ(1, page_->RegisterObject(&plain, 1, true, 0, 0, 1));
    ASSERT_EQ(2, page_->RegisterObject(&kept, 2, true, 0, 0, 1));
    Frame();
    // The bus has room for two, so the first frame starts both. Without that the later check for
    // an empty controller would prove nothing.
    ASSERT_FALSE(page_->FindObject(1)->GetController().IsEmpty());
    ASSERT_FALSE(page_->FindObject(2)->GetController().IsEmpty());
    // Two louder candidates of a higher priority push both off the list.
    PointSoundRecord loud = Point(bank_, 1);
    ASSERT_EQ(3, page_->RegisterObject(&loud, 3, true, 0, 0, 1));
    ASSERT_EQ(4, page_->RegisterObject(&loud, 4, true, 0, 0, 1));
    // The frame is done in its separate steps here, so that the list can be looked at before
    // PostUpdate acts on it.
    listeners_.Update(16);
    manager_.PreUpdate(16);
    std::int32_t limit = 0;
    Layout::LayoutCandidate* list = const_cast<Layout::LayoutCandidate*>(manager_.GetCandidates(1, limit));
    // The page offered 1..4 at equal volume: later ones go first, so 4 and 3 hold the list.
    EXPECT_EQ(4, list[0].objectId);
    EXPECT_EQ(3, list[1].objectId);
    manager_.PostUpdate();
    // Without the flag the object leaves its page along with its sound; with it the object stays,
    // holding no sound, and can be offered again.
    EXPECT_FALSE(page_->HasObject(1));
    ASSERT_TRUE(page_->HasObject(2));
    EXPECT_TRUE(page_->FindObject(2)->GetController().IsEmpty());
}

TEST_F(LayoutFrameTest, AbHandoverKeepsTheDriverSound) {
    PointSoundRecord a = Point(bank_, 1, 6), b = Point(bank_, 1, 6);
    a.position = Vector(2.0f, 0.0f, 0.0f, 1.0f);
    b.position = Vector(8.0f, 0.0f, 0.0f, 1.0f);
    a.rangeVolume = b.rangeVolume = 0.5f;  // the nearer is the louder
    // Same sound and same AB group 6, so just one of the two can hold the entry at a time.
    ASSERT_EQ(1, page_->RegisterObject(&a, 1, true, 0, 0, 1));
    ASSERT_EQ(2, page_->RegisterObject(&b, 2, true, 0, 0, 1));
    Frame();
    // The driver's number for the running sound, kept to recognise that very sound after the
    // handover.
    const std::int32_t id = page_->FindObject(1)->GetController().GetId();
    ASSERT_NE(0, id);
    EXPECT_TRUE(page_->FindObject(2)->GetController().IsEmpty());
    // The distances are swapped, from 2 and 8 to 9 and 1, which makes object 2 the louder one.
    page_->SetObjectPos(1, Vector(9.0f, 0.0f, 0.0f, 1.0f));
    page_->SetObjectPos(2, Vector(1.0f, 0.0f, 0.0f, 1.0f));
    // Set for both, as the single frame below has to work with the new positions of both objects.
    page_->SetObjectEveryFrame(1, true);
    page_->SetObjectEveryFrame(2, true);
    Frame();
    // An equal id means that the running sound was passed on; a restart would have given object 2
    // a new one. The count of 1 rules out a second sound beside it.
    EXPECT_EQ(id, page_->FindObject(2)->GetController().GetId());
    EXPECT_TRUE(page_->FindObject(1)->GetController().IsEmpty());
    EXPECT_EQ(1, sounds_->GetSoundCount());
}

TEST_F(LayoutFrameTest, MeasureStartsNothing) {
    PointSoundRecord r = Point(bank_, 0);
    r.position = Vector(15.0f, 0.0f, 0.0f, 1.0f);  // half way down to MinRange: 0.5
    ASSERT_EQ(1, page_->RegisterObject(&r, 1, true, 0, 0, 1));
    float loudest = -1.0f, lowest = -1.0f;
    // Both results start at -1, outside the range of volumes, so 0.5 and 0 must have been written
    // by the call.
    manager_.MeasureAt(Vector(0.0f, 0.0f, 0.0f, 1.0f), loudest, lowest);
    EXPECT_FLOAT_EQ(0.5f, loudest);
    EXPECT_EQ(0.0f, lowest);  // a candidate without a sound counts 0
    // The object was counted as a candidate, yet no sound was made for it and the phase has not
    // moved; PostUpdate then moves it on by one.
    EXPECT_TRUE(page_->FindObject(1)->GetController().IsEmpty());
    EXPECT_EQ(0, sounds_->GetSoundCount());
    EXPECT_EQ(0, manager_.GetPhase());
    manager_.PostUpdate();
    EXPECT_EQ(1, manager_.GetPhase());
}

class LayoutWiringTest : public SoundFixture {};

TEST_F(LayoutWiringTest, TheSoundSystemMakesWiresAndRunsTheManager) {
    LayoutManager* m = SoundSystem::GetLayoutManager();
    ASSERT_NE(nullptr, m);
    // The manager must share the driver and the listener manager with the sound system, and the
    // listener manager links back to it, so all three have to be wired before the first frame.
    EXPECT_EQ(driver_, m->GetSoundDriver());
    EXPECT_EQ(SoundSystem::GetListenerManager(), m->GetListenerManager());
    EXPECT_EQ(m, SoundSystem::GetListenerManager()->GetToolLink());
    // A bare manager has pan mode 1 and listener pan mode 1, so the 2 here and the 0 below show
    // that the sound system applied its own settings.
    EXPECT_EQ(2, m->GetPanMode());
    EXPECT_TRUE(m->IsTrackMovement());
    EXPECT_EQ(0, m->GetListenerPanMode());  // LISTENER_PAN_MODE's default
    std::int32_t stats[12];
    ASSERT_TRUE(m->GetStatistics(stats));
    EXPECT_EQ(8, stats[2]);
    EXPECT_EQ(128, stats[5]);
    EXPECT_EQ(16, stats[8]);

    const std::uint32_t bank = AddBank({Sound(1, {0}, 1)}, {"Wait ms=100000\nEnd"});
    ASSERT_TRUE(SoundSystem::IsBankRemovable(bank));
    ASSERT_EQ(3, m->CreatePage(3));
    PointSoundRecord r = Point(bank, 0);
    ASSERT_EQ(1, m->FindPage(3)->RegisterObject(&r, 1, true, 0, 0, 1));
    // The object has not played yet, so the driver alone would let the bank go. The sound system
    // also asks the layout manager, where an object on a page still refers to the bank.
    EXPECT_FALSE(SoundSystem::IsBankRemovable(bank));
    EXPECT_TRUE(driver_->IsBankRemovable(bank));
    EXPECT_FALSE(SoundSystem::RemoveBank(bank, false));
    SoundSystem::PauseAllSounds(true, 0);
    // The pause of the whole system reaches objects on layout pages, even one without a running
    // sound.
    EXPECT_TRUE(m->FindPage(3)->FindObject(1)->IsPaused());
    SoundSystem::PauseAllSounds(false, 0);
    const std::int32_t phase = m->GetPhase();
    SoundSystem::UpdateVSYNC(16);
    // The phase runs from 0 to 5 and then starts over, hence the remainder; one vertical sync
    // moves it by one step.
    EXPECT_EQ((phase + 1) % 6, m->GetPhase());
    // The default listener stands at the sound: the frame made its driver sound.
    ASSERT_FALSE(m->FindPage(3)->FindObject(1)->GetController().IsEmpty());
    // Now the driver refuses as well, because the sound made in this frame plays from the bank.
    EXPECT_FALSE(driver_->IsBankRemovable(bank));
    SoundSystem::StopAllSoundsMs(0);
    // Stopping everything also takes the objects off their pages, which ends the layout manager's
    // hold on the bank.
    EXPECT_EQ(0, m->FindPage(3)->GetSoundCount());
    // The driver still needs some running time to let go of the stopped sound; after that neither
    // side holds the bank and it can be removed.
    Run(20);
    EXPECT_TRUE(SoundSystem::IsBankRemovable(bank));
    EXPECT_TRUE(SoundSystem::RemoveBank(bank, false));
}

}  // namespace
