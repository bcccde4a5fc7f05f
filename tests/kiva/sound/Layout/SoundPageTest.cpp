// Sound pages: registration (ids, replacement, forced copies, the node and object pools, the
// refusals and their messages), the per-object operations and their answers for a missing
// id, the update passes with the enable and mute masks, removal by id, group, bus and bank,
// pausing, the bank's layout block, the tool link's messages, data and statistics.
#include <Kiva/Engine/Sd/Layout/ListenerManager.h>
#include <Kiva/Engine/Sd/Layout/PointSound.h>
#include <Kiva/Engine/Sd/Layout/SoundPage.h>

#include <cstring>
#include <memory>
#include <vector>

#include "../support/SoundFixture.h"
#include "LayoutTestSupport.h"

namespace {

using namespace soundtest;
namespace Layout = Varn::Kiva::Engine::Sd::Layout;
using Layout::PointSound;
using Layout::PointSoundRecord;
using Layout::SoundPage;
using Layout::Vector;

// Exact comparison, w included. It suits values that are stored and read back without arithmetic
// in between.
bool Same(const Vector& a, const Vector& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

// A default point-sound record that a page accepts. Tests change single fields afterwards, so
// whatever a test does not set is a default.
PointSoundRecord Point(std::uint8_t group = 0) {
    PointSoundRecord r;
    PointSound::FillDefaults(r);
    r.header.groupNo = group;
    return r;
}

class SoundPageTest : public ::testing::Test {
protected:
    // Looks for the text anywhere in a captured line whose first value is 1, so callers can pass
    // just the part of a message they care about.
    bool Logged(const std::string& text) const {
        for (const auto& l : log_.Lines())
            if (l.first == 1 && l.second.find(text) != std::string::npos) return true;
        return false;
    }
    memtest::LogCapture log_;
    Layout::LayoutTuning tuning_;
};

TEST_F(SoundPageTest, IdsReplacementAndForcedCopies) {
    // Made before the page: the objects read these records in place up to their destruction.
    alignas(16) PointSoundRecord records[3] = {Point(), Point(), Point()};
    SoundPage page(&tuning_, 3, 4, 2);
    // An id of -1 lets the page choose, and it hands out 0, 1, 2 in turn. The third argument
    // forces a copy of the record; with false, an aligned record is read where it lies.
    EXPECT_EQ(0, page.RegisterObject(&records[0], -1, false, 0, 0, 1));
    EXPECT_EQ(1, page.RegisterObject(&records[1], -1, false, 0, 0, 1));
    EXPECT_EQ(2, page.RegisterObject(&records[2], -1, false, 0, 0, 1));
    EXPECT_EQ(3, page.GetSoundCount());
    // In place: the object reads the caller's record.
    EXPECT_EQ(&records[1].header, &page.FindObject(1)->Header());

    // Object 0 still reads records[0] in place, so this write reaches it too. The copy made for id
    // 1 below takes the 4.0 along.
    records[0].maxRange = 4.0f;
    // Registering under an id in use replaces that object: the count stays at 3, the header now
    // lies at another address, and the range read back is the new record's 4.0.
    EXPECT_EQ(1, page.RegisterObject(&records[0], 1, true, 0, 0, 1));
    EXPECT_EQ(3, page.GetSoundCount());
    EXPECT_NE(&records[0].header, &page.FindObject(1)->Header());
    float maxRange = 0.0f, minRange, interior, doppler;
    static_cast<PointSound*>(page.FindObject(1))->GetRange(maxRange, minRange, interior, doppler);
    EXPECT_EQ(4.0f, maxRange);

    // Eight spare bytes leave room for a record that starts 4 bytes past a 16-byte boundary. The
    // page copies such a record although no copy was forced, and marks the object as owner of its
    // record.
    alignas(16) std::uint8_t raw[sizeof(PointSoundRecord) + 8];
    const PointSoundRecord p = Point();
    std::memcpy(raw + 4, &p, sizeof p);
    EXPECT_EQ(9, page.RegisterObject(raw + 4, 9, false, 0, 0, 1));
    EXPECT_TRUE(page.FindObject(9)->GetStateFlags() & Layout::kStateOwnsRecord);
    EXPECT_NE(static_cast<const void*>(raw + 4), &page.FindObject(9)->Header());
}

// Each refusal must hand back any node it took. The free count is therefore 0 with the page full,
// 1 after one removal, and still 1 once the bad records below have been turned away.
TEST_F(SoundPageTest, RefusalsLogAndLoseNoNode) {
    SoundPage page(&tuning_, 1, 2, 1);  // three nodes
    PointSoundRecord r = Point();
    // Forced copies let one record serve for three objects and be altered later without touching
    // them. The ids begin at 1 because a refusal answers 0, which elsewhere in these tests is also
    // a usable id.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(i + 1, page.RegisterObject(&r, i + 1, true, 0, 0, 1));
    EXPECT_EQ(0, page.GetFreeNodeCount());
    EXPECT_EQ(0, page.RegisterObject(&r, 4, true, 0, 0, 1));
    EXPECT_TRUE(Logged("(サウンドドライバ層) 配置音の配列数が足りないのでSoundObjectが生成出来ません"));
    // A free node is needed from here on; otherwise the full-page refusal could hide the checks on
    // type and size.
    page.RemoveObject(3, 0);
    EXPECT_EQ(1, page.GetFreeNodeCount());

    // The two bad types are told apart in the log: type 0 reports the object id, while type 15
    // reports the type itself.
    r.header.type = 0;
    EXPECT_EQ(0, page.RegisterObject(&r, 7, true, 0, 0, 1));
    EXPECT_TRUE(Logged("Type=NULLでSoundObjectの登録要求が行われました。異常な指示です。 (ObjectID[7])"));
    r.header.type = 15;
    EXPECT_EQ(0, page.RegisterObject(&r, 7, true, 0, 0, 1));
    EXPECT_TRUE(Logged("不正なTypeでSoundObjectの登録要求が行われました。異常な指示です。 (ObjectType[15])"));
    // CreateEmptyObject takes the type first, then the id, and answers null for the same two
    // types.
    EXPECT_EQ(nullptr, page.CreateEmptyObject(15, 7));
    EXPECT_EQ(nullptr, page.CreateEmptyObject(0, 7));
    // A record shorter than its kind would be read past its end.
    r.header.type = 3;
    r.header.size = 64;
    EXPECT_EQ(0, page.RegisterObject(&r, 7, true, 0, 0, 1));
    EXPECT_TRUE(Logged("(ObjectSize[64])"));
    EXPECT_EQ(1, page.GetFreeNodeCount());
    EXPECT_EQ(2, page.GetSoundCount());
    // A null record is refused with 0 even though a node is free.
    EXPECT_EQ(0, page.RegisterObject(nullptr, 7, true, 0, 0, 1));
}

// Lookups on an id that is not registered give fixed answers and touch no object: 6 from the two
// calls that start or seek, 8 as the status, -1 as the play position, and zero or false from the
// other getters.
TEST_F(SoundPageTest, MissingIdsAnswerTheirDefaults) {
    SoundPage page(&tuning_, 1, 2, 0);
    EXPECT_EQ(nullptr, page.FindObject(5));
    EXPECT_FALSE(page.HasObject(5));
    EXPECT_FALSE(page.IsObjectEnabled(5));
    EXPECT_EQ(6, page.PlayObject(5, 0, 1.0f, 0.0f));
    EXPECT_EQ(6, page.SetSeekPass(5, 10));
    // Filled with nines so that the check proves GetObjectPos writes its output for a missing id
    // too: the origin with w = 1.
    Vector v(9.0f, 9.0f, 9.0f, 9.0f);
    page.GetObjectPos(5, v);
    EXPECT_TRUE(Same(Vector(0.0f, 0.0f, 0.0f, 1.0f), v));
    EXPECT_FALSE(page.IsObjectPlaying(5));
    EXPECT_EQ(-1, page.GetObjectPlayPosition(5));
    EXPECT_FALSE(page.ObjectHasKeepFlag(5));
    EXPECT_EQ(0, page.GetObjectBus(5));
    EXPECT_EQ(0.0f, page.GetObjectSoundLength(5));
    EXPECT_EQ(0u, page.GetObjectBank(5));
    EXPECT_EQ(0, page.GetObjectPriority(5));
    EXPECT_EQ(8, page.GetObjectStatus(5));
    EXPECT_EQ(0, page.GetObjectSoundCategory(5));
    page.SetObjectPos(5, v);  // nothing to do, nothing breaks
    page.RemoveObject(5, 0);

    // The same calls on a registered object: PlayObject now answers 0 instead of 6, and the
    // position set is the position read.
    PointSoundRecord r = Point();
    ASSERT_EQ(5, page.RegisterObject(&r, 5, true, 0, 0, 1));
    EXPECT_EQ(0, page.PlayObject(5, 0, 1.0f, 0.0f));
    page.SetObjectPos(5, Vector(1.0f, 2.0f, 3.0f, 1.0f));
    page.GetObjectPos(5, v);
    EXPECT_TRUE(Same(Vector(1.0f, 2.0f, 3.0f, 1.0f), v));
    page.PauseObject(5, 0);
    // Status 20 stands for a paused object here and in the bank tests; resuming brings the status
    // back to 4.
    EXPECT_EQ(20, page.GetObjectStatus(5));
    page.ResumeObject(5, 0);
    EXPECT_EQ(4, page.GetObjectStatus(5));  // no sound yet and not failed counts as playing
    page.SetObjectEnable(5, false);
    EXPECT_FALSE(page.IsObjectEnabled(5));
    page.SetObjectEveryFrame(5, true);
    EXPECT_TRUE(page.FindObject(5)->GetStateFlags() & Layout::kStateEveryFrame);
}

// Three objects differ in group alone, so their volumes show which mask stopped whom: group 3 is
// disabled, group 40 is enabled by hand, and group 4 is enabled but muted.
TEST_F(SoundPageTest, EnableMaskAndMutesChooseWhoUpdates) {
    Layout::ListenerManager listeners(4);
    ASSERT_TRUE(listeners.SetMatrix(1, sdlayouttest::ViewAt(0, 0, 0)));
    ASSERT_TRUE(listeners.Update(16));
    tuning_.listeners = &listeners;
    tuning_.obstructionMode = 2;
    SoundPage page(&tuning_, 1, 4, 0);
    // Groups 0 to 31 start enabled and 32 to 63 disabled, so the object in group 40 needs
    // SetEnable before it can update.
    EXPECT_EQ(0xFFFFFFFFull, page.GetEnableMask());
    std::vector<PointSoundRecord> records = {Point(3), Point(40), Point(4)};
    for (PointSoundRecord& r : records) {
        r.position = Vector(5.0f, 0.0f, 0.0f, 1.0f);
        // At the chosen distance of 5 the audible object ends at 0.75, halfway between full volume
        // and this 0.5.
        r.rangeVolume = 0.5f;
    }
    for (int i = 0; i < 3; ++i) ASSERT_EQ(i, page.RegisterObject(&records[i], i, true, 0, 0, 1));
    // Starts from -1 so that a GetVolume that wrote nothing could not pass for silence.
    auto volume = [&](int id) {
        float v = -1.0f;
        page.FindObject(id)->GetVolume(v);
        return v;
    };
    page.SetEnable(false, 3);
    page.SetEnable(true, 40);
    // Group 3 is bit value 8 and is cleared, while bit 40 is added: 0xFFFFFFFF becomes
    // 0x100FFFFFFF7. The constants must be 64-bit, as a shift by 40 does not fit in 32 bits.
    EXPECT_EQ((0xFFFFFFFFull & ~8ull) | (1ull << 40), page.GetEnableMask());
    tuning_.groupMuteMask = 1ull << 4;
    EXPECT_TRUE(page.Update(16, 0));  // pass 0: no obstructions or controllers yet
    // Pass 0 alone leaves even the enabled object at volume 0; its range volume arrives with pass
    // 1.
    EXPECT_EQ(0.0f, volume(1));
    EXPECT_TRUE(page.Update(16, 1));
    EXPECT_EQ(0.0f, volume(0));  // group 3 off
    EXPECT_FLOAT_EQ(0.75f, volume(1));
    EXPECT_EQ(0.0f, volume(2));  // group 4 muted
    // Groups end at 63, the last bit of the mask. Group -1 addresses the page itself: after it
    // Update answers false and IsEnabled is false.
    page.SetEnable(true, 64);  // no such group
    page.SetEnable(false, -1);
    EXPECT_FALSE(page.Update(16, 1));
    EXPECT_FALSE(page.IsEnabled());
}

// Ids 0 to 3 are in groups 1, 2, 1, 3, and each maximum range equals its id, so data read back can
// be traced to its object.
TEST_F(SoundPageTest, RemovalByGroupDataAndStatistics) {
    SoundPage page(&tuning_, 1, 6, 0);
    std::vector<PointSoundRecord> records = {Point(1), Point(2), Point(1), Point(3)};
    for (int i = 0; i < 4; ++i) {
        records[i].maxRange = float(i);
        ASSERT_EQ(i, page.RegisterObject(&records[i], i, true, 0, 0, 1));
    }
    std::int32_t sounds, peak, obstructions, peakObstructions;
    page.GetStatistics(sounds, peak, obstructions, peakObstructions);
    EXPECT_EQ(4, sounds);
    EXPECT_EQ(4, peak);
    EXPECT_EQ(0, obstructions);
    std::uint8_t buffer[128];
    // The call answers the number of bytes copied. The maximum range is the float at byte 48 of
    // the record, which for id 2 holds 2.0.
    EXPECT_EQ(128, page.GetObjectData(2, buffer, 128));
    float maxRange;
    std::memcpy(&maxRange, buffer + 48, 4);
    EXPECT_EQ(2.0f, maxRange);
    // Two failures with different answers: 0 when the buffer is a byte too small for the 128-byte
    // record, -1 when the id does not exist.
    EXPECT_EQ(0, page.GetObjectData(2, buffer, 127));
    EXPECT_EQ(-1, page.GetObjectData(4, buffer, 128));
    EXPECT_EQ(-1, page.GetObjectData(-1, buffer, 128));

    // Takes ids 0 and 2 and leaves 1 and 3. The sound count drops to 2 while the peak keeps its 4.
    page.RemoveGroup(1, 0);
    EXPECT_FALSE(page.HasObject(0));
    EXPECT_FALSE(page.HasObject(2));
    EXPECT_TRUE(page.HasObject(1));
    page.GetStatistics(sounds, peak, obstructions, peakObstructions);
    EXPECT_EQ(2, sounds);
    EXPECT_EQ(4, peak);
    const std::uint32_t ticks = 300000;
    // Group -1 means every group. The objects are gone and all six nodes free as soon as the call
    // returns, with a tick count passed here and a null pointer in the other removals.
    page.RemoveGroup(-1, &ticks);
    EXPECT_EQ(0, page.GetSoundCount());
    EXPECT_EQ(6, page.GetFreeNodeCount());
}

TEST_F(SoundPageTest, KindOneMessageAtCreationWhenTheLinkIsActive) {
    sdlayouttest::LinkDouble link;
    tuning_.link = &link;
    { SoundPage page(&tuning_, 0x01020304, 1, 0); }
    // Counted after the page has been destroyed, so the single message comes from its creation and
    // destruction sends nothing.
    ASSERT_EQ(1u, link.sent.size());
    // Sixteen bytes: kind 1 and size 16 as 16-bit values, the page number as a 32-bit value, then
    // zeros. The link's byte order decides how each value is laid out; compare the little-endian
    // bytes below for page 5.
    const std::vector<std::uint8_t> big = {0, 1, 0, 16, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(big, link.sent[0]);
    link.little = true;
    { SoundPage page(&tuning_, 5, 1, 0); }
    ASSERT_EQ(2u, link.sent.size());
    const std::vector<std::uint8_t> little = {1, 0, 16, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(little, link.sent[1]);
    link.active = false;
    { SoundPage page(&tuning_, 6, 1, 0); }
    EXPECT_EQ(2u, link.sent.size());
}

TEST_F(SoundPageTest, ToolMessagesRegisterTheirRecord) {
    SoundPage page(&tuning_, 1, 2, 0);
    // A 16-byte head followed by the 128-byte record. The head holds the kind at byte 0, the whole
    // size of 144 at byte 2 and the object id at byte 8, in the host's byte order; its other bytes
    // stay zero from the vector.
    std::vector<std::uint8_t> message(16 + 128);
    const std::uint16_t kind = 3, size = 144;
    const std::int32_t id = 12;
    std::memcpy(&message[0], &kind, 2);
    std::memcpy(&message[2], &size, 2);
    std::memcpy(&message[8], &id, 4);
    const PointSoundRecord r = Point();
    std::memcpy(&message[16], &r, 128);
    EXPECT_TRUE(page.RegisterFromTool(message.data(), std::uint32_t(message.size())));
    EXPECT_TRUE(page.HasObject(12));
    // A record that claims more than the message holds, and another kind.
    EXPECT_FALSE(page.RegisterFromTool(message.data(), 100));
    const std::uint16_t four = 4;
    std::memcpy(&message[0], &four, 2);
    EXPECT_FALSE(page.RegisterFromTool(message.data(), std::uint32_t(message.size())));
}

// Bus, keep flag and layout block come from a sound in a bank, so these tests run on the fixture
// and load one with AddSpec.
class SoundPageBankTest : public SoundFixture {};

TEST_F(SoundPageBankTest, BankBlocksKeepFlagsBusesAndPageZeroPool) {
    qzbtest::BankSpec spec;
    // Both sounds share the track and the audio; the third argument is the bus, 1 for sound 0 and
    // 2 for sound 1.
    spec.sounds = {Sound(1, {0}, 1), Sound(1, {0}, 2)};
    spec.sounds[1].extraFlags = 1;  // keep
    spec.tracks = {tracktest::Assemble("Wait ms=100000\nEnd")};
    spec.audio = {qzbtest::PcmAudio(Tone(480, 1000.0), 1, 48000)};
    spec.params.resize(2);
    PointSoundRecord block = Point();
    block.maxRange = 33.0f;
    block.interiorFac = 0.6f;
    block.header.groupNo = 7;
    // The block belongs to sound 1. Sound 0 keeps the zeros from resize, which makes its type 0.
    std::memcpy(spec.params[1].data(), &block, 128);
    const std::uint32_t bank = AddSpec(spec);

    Layout::LayoutTuning tuning;
    SoundPage page(&tuning, 0, 3, 1);
    // The object's record is the bank's block completed by the call: the bank and the sound number
    // are filled in, and the object starts disabled. Id -1 again takes the first free id, 0.
    const std::int32_t id = page.RegisterFromBank(bank, 1, -1, 5, 6, 7);
    ASSERT_EQ(0, id);
    const auto& made = static_cast<const PointSound&>(*page.FindObject(id)).Record();
    EXPECT_EQ(33.0f, made.maxRange);
    EXPECT_NEAR(0.6f, made.interiorFac, 1e-6f);
    EXPECT_EQ(7, made.header.groupNo);
    EXPECT_EQ(1, made.header.localId);
    EXPECT_EQ(bank, made.header.bankId);
    EXPECT_TRUE(made.header.flags & Layout::kStartDisabled);
    EXPECT_FALSE(page.IsObjectEnabled(id));
    EXPECT_EQ(2, page.GetObjectBus(id));
    EXPECT_TRUE(page.ObjectHasKeepFlag(id));

    // No block for sound 0 (its record is zeros): refused as type 0.
    EXPECT_EQ(0, page.RegisterFromBank(bank, 0, 4, 0, 0, 1));
    // A record that names its bank and sound picks up that sound's bus and keep flag, just as one
    // built from the bank's block does.
    PointSoundRecord r = Point();
    r.header.bankId = bank;
    r.header.localId = 0;
    ASSERT_EQ(1, page.RegisterObject(&r, 1, true, 0, 0, 1));
    EXPECT_EQ(1, page.GetObjectBus(1));
    EXPECT_FALSE(page.ObjectHasKeepFlag(1));
    EXPECT_FALSE(page.IsBankUnused(bank));
    EXPECT_TRUE(page.IsBankUnused(bank + 1));

    // Page 0's point sounds live in its object pool: a fourth does not fit (three blocks).
    ASSERT_EQ(2, page.RegisterObject(&r, 2, true, 0, 0, 1));
    // The earlier tests show nodes for the sum of the last two constructor arguments, here 3 + 1 =
    // 4. A node is therefore left for this object, and the missing memory block is what refuses
    // it.
    EXPECT_EQ(0, page.RegisterObject(&r, 3, true, 0, 0, 1));
    EXPECT_TRUE(Logged("SoundのMallocメモリが足りないのでSoundObjectが生成出来ません (ObjectID[3])", 1));
    // Objects 1 and 2 play sound 0 on bus 1 and pause; object 0 plays sound 1 on bus 2 and does
    // not.
    page.SetPauseOfBus(1, true, 0);
    EXPECT_EQ(20, page.GetObjectStatus(1));
    EXPECT_NE(20, page.GetObjectStatus(0));
    // Resuming by bank also undoes a pause that was made by bus.
    page.SetPauseOfBank(bank, false, 0);
    EXPECT_NE(20, page.GetObjectStatus(1));
    page.RemoveObjectsOfBus(2, 0);
    EXPECT_FALSE(page.HasObject(0));
    EXPECT_TRUE(page.HasObject(1));
    page.RemoveObjectsOfBank(bank, 0);
    EXPECT_EQ(0, page.GetSoundCount());
    EXPECT_EQ(3, page.RegisterObject(&r, 3, true, 0, 0, 1));  // blocks came back
}

TEST_F(SoundPageBankTest, FinishedObjectsLeaveUnlessKept) {
    qzbtest::BankSpec spec;
    spec.sounds = {Sound(1, {0}, 1), Sound(1, {0}, 1)};
    spec.sounds[1].extraFlags = 1;  // keep
    spec.tracks = {tracktest::Assemble("Wait ms=100000\nEnd")};
    spec.audio = {qzbtest::PcmAudio(Tone(480, 1000.0), 1, 48000)};
    const std::uint32_t bank = AddSpec(spec);
    Layout::ListenerManager listeners(4);
    // With the listener 100 units away neither object is in range, which is enough for one pass-1
    // update to end them. The one whose sound has the keep flag must survive it.
    ASSERT_TRUE(listeners.SetMatrix(1, sdlayouttest::ViewAt(100, 0, 0)));  // out of range of both
    ASSERT_TRUE(listeners.Update(16));
    Layout::LayoutTuning tuning;
    tuning.listeners = &listeners;
    SoundPage page(&tuning, 2, 4, 0);
    PointSoundRecord r = Point();
    r.header.bankId = bank;
    r.header.localId = 0;
    ASSERT_EQ(1, page.RegisterObject(&r, 1, true, 0, 0, 1));
    // Object 1 has its own forced copy, so turning the shared record to sound 1 affects the next
    // registration and nothing before it.
    r.header.localId = 1;
    ASSERT_EQ(2, page.RegisterObject(&r, 2, true, 0, 0, 1));
    EXPECT_TRUE(page.Update(16, 1));
    EXPECT_FALSE(page.HasObject(1));
    EXPECT_TRUE(page.HasObject(2));
}

}  // namespace
