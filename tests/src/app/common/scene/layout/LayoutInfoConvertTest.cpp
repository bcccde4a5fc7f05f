// The game's layout records: which words each kind converts (and that every other byte stays),
// the point list with its extent check, both link-folder forms, the once-only marks, the
// name readers, and damaged records refused with a report.
#include <app/common/scene/layout/LayoutInfoConvert.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ScreenMessages.h>
#include <writers/GameLayoutRecordWriter.h>

#include "GenpEncoder.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace vireo::scene::Layout::test {
namespace {

using laytest::GameRecordWriter;

// Every record of a test lives in one block; the marks of the block are forgotten after it.
class LayoutInfoConvertTest : public ::testing::Test {
protected:
    // Messages left over from an earlier test would be counted by listedReports, so the list is
    // emptied before a test as well as after it.
    void SetUp() override {
        ::vireo::initDebugLog();
        ::vireo::testing::clearScreenMessages();
    }
    void TearDown() override {
        // Marks are looked up by record address and live outside the blocks, so they are dropped
        // while blocks_ still owns its buffers. Otherwise a later block allocated at the same
        // address could be taken for a record that was already converted or refused.
        for (auto& b : blocks_) forgetRecordRange(b.data(), b.data() + b.size());
        // A count above zero at this point means that a converter marked an address lying in none
        // of the test's blocks, such as a null pointer.
        EXPECT_EQ(markedRecordCount(), 0u);
        ::vireo::testing::clearScreenMessages();
    }
    // The bytes are copied, so the caller's vector remains the stored form to compare with. The
    // returned record points into the inner vector's own buffer. When blocks_ grows, the inner
    // vectors are moved and keep their buffers, so records handed out earlier stay valid.
    GameRecord place(const std::vector<std::uint8_t>& bytes) {
        blocks_.push_back(bytes);
        return GameRecord{blocks_.back().data(), blocks_.back().size()};
    }
    std::vector<std::vector<std::uint8_t>> blocks_;
};

std::size_t listedReports() {
    std::size_t n = 0;
    ::vireo::ScreenMessage m;
    for (std::int32_t row = 0; row < ::vireo::screenMessageRowCount(); ++row) n += ::vireo::getScreenMessage(row, &m) ? 1 : 0;
    return n;
}

// Reads the four bytes in the host's own order, the way converted fields are read. The copy avoids
// reading a byte buffer through an integer pointer, which would need alignment.
std::uint32_t nativeWord(const GameRecord& r, std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, r.data + at, 4);
    return v;
}

// A record full of distinct bytes: each 32-bit field k holds 0x01020304 + k * 0x04040404 in
// stored order, so any field converted or left shows.
std::vector<std::uint8_t> pattern(std::size_t size) {
    std::vector<std::uint8_t> b(size);
    // Seven is odd, so the sequence passes through all 256 byte values before it repeats, and the
    // sizes used here (128 and 160) hold no byte twice. The first eight bytes are 01 08 0F 16 1D
    // 24 2B 32, which makes the big-endian word at 0 equal to 0x01080F16 and the one at 4 equal to
    // 0x1D242B32.
    for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return b;
}

// Builds the big-endian value from the untouched copy by shifts, so the expected number does not
// depend on the host's byte order.
std::uint32_t swapped(const std::vector<std::uint8_t>& stored, std::size_t at) {
    return std::uint32_t(stored[at]) << 24 | std::uint32_t(stored[at + 1]) << 16 | std::uint32_t(stored[at + 2]) << 8 |
           stored[at + 3];
}

// Converted words read as their stored big-endian value; every other byte is as stored.
void expectOnly(const GameRecord& r, const std::vector<std::uint8_t>& stored, const std::set<std::size_t>& words,
                const std::string& label) {
    for (std::size_t at : words) EXPECT_EQ(nativeWord(r, at), swapped(stored, at)) << label << " word " << at;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        // Rounds a byte index down to its word, so bytes 52 to 55 all look up 52. The listed
        // offsets must therefore be multiples of four, otherwise the bytes of a converted word
        // would be compared as if they had been left alone.
        const std::size_t word = i & ~std::size_t(3);
        if (words.count(word)) continue;
        EXPECT_EQ(r.data[i], stored[i]) << label << " byte " << i;
    }
}

TEST_F(LayoutInfoConvertTest, EachBaseObjectKindConvertsExactlyItsListedWords) {
    struct Case {
        BaseObjectFamily family;
        // A kind of -1 marks a family whose case writes no kind: word 0 then keeps the pattern's
        // value, and the kind is not read back.
        std::int32_t kind;
        // Byte offsets of the words that must change. Listing 0 alone, as for marker kind 5 and
        // trigger kind 24, demands that nothing but the kind word is touched.
        std::set<std::size_t> words;
    };
    using F = BaseObjectFamily;
    const Case cases[] = {
        {F::BgChip, -1, {0}},
        {F::ScreenEnv, -1, {0, 4}},
        {F::PositionMarker, 0, {0, 52}},
        {F::PositionMarker, 1, {0, 20, 104, 124}},
        {F::PositionMarker, 3, {0, 20, 104, 124}},
        {F::PositionMarker, 2, {0, 20}},
        {F::PositionMarker, 6, {0, 4}},
        {F::PositionMarker, 7, {0, 4}},
        {F::PositionMarker, 9, {0, 4}},
        {F::PositionMarker, 5, {0}},
        {F::TriggerBox, 4, {0, 4, 8}},
        {F::TriggerBox, 18, {0, 4, 8}},
        {F::TriggerBox, 5, {0, 36, 40}},
        {F::TriggerBox, 7, {0, 36}},
        {F::TriggerBox, 10, {0, 84}},
        {F::TriggerBox, 11, {0, 68}},
        {F::TriggerBox, 22, {0, 68}},
        {F::TriggerBox, 19, {0, 4}},
        {F::TriggerBox, 20, {0, 36, 40}},
        {F::TriggerBox, 24, {0}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> stored = pattern(128);
        if (c.kind >= 0) {
            // The kind replaces the first word of the pattern, and the result goes back into
            // stored, because expectOnly needs the exact bytes that were placed and not the
            // pattern before the kind was written.
            GameRecordWriter w(128);
            w.bytes = stored;
            w.be32(0, static_cast<std::uint32_t>(c.kind));
            stored = w.bytes;
        }
        const GameRecord r = place(stored);
        const std::string label = std::to_string(static_cast<int>(c.family)) + "/" + std::to_string(c.kind);
        ASSERT_TRUE(convertBaseObjectParam(r, c.family)) << label;
        expectOnly(r, stored, c.words, label);
        if (c.kind >= 0) {
            // The kind query runs on the converted record, so it has to read word 0 in native
            // order by then and must not swap it again.
            EXPECT_EQ(baseObjectParamKind(r), c.kind) << label;
        }
    }
}

TEST_F(LayoutInfoConvertTest, EachFolderKindConvertsExactlyItsListedWords) {
    struct Case {
        std::uint32_t kind, sub;
        std::set<std::size_t> words;
    };
    const Case cases[] = {
        {4, 1, {16, 20, 24, 28, 64, 68}}, {4, 2, {16, 20}}, {4, 3, {16, 20}}, {4, 4, {16, 20}},
        {4, 7, {16, 20}},                 {4, 8, {16, 20}}, {4, 5, {16}},     {3, 1, {16}},
        {4, 11, {16, 40, 44, 72, 76}},
    };
    for (const Case& c : cases) {
        GameRecordWriter w(160);
        w.bytes = pattern(160);
        // The kind and sub-kind share the one word at 16, and the pattern fills everything else. A
        // word that is converted for the wrong sub-kind therefore shows up as a changed byte.
        w.be32(16, laytest::FolderKindWord(c.kind, c.sub));
        const GameRecord r = place(w.bytes);
        const std::string label = std::to_string(c.kind) + "/" + std::to_string(c.sub);
        ASSERT_TRUE(convertFolderInfo(r)) << label;
        expectOnly(r, w.bytes, c.words, label);
        EXPECT_EQ(folderKindCode(r), makeFolderKindCode(std::int32_t(c.kind), std::int32_t(c.sub))) << label;
    }
}

TEST_F(LayoutInfoConvertTest, AKindWordOfAllOnesConvertsOnlyItself) {
    GameRecordWriter w(160);
    w.bytes = pattern(160);
    // All ones reads the same in either byte order, so word 16 cannot reveal a conversion. The
    // weight of the test is on the other 156 bytes, which must stay as stored for a kind that
    // matches no listed form.
    w.be32(16, 0xFFFFFFFFu);
    const GameRecord r = place(w.bytes);
    ASSERT_TRUE(convertFolderInfo(r));
    expectOnly(r, w.bytes, {16}, "none");
}

TEST_F(LayoutInfoConvertTest, ThePointListConvertsTheCountEveryEntryAndTheClosingRecord) {
    const std::uint32_t closing[4] = {0xA1, 0xA2, 0xA3, 0xA4};
    for (std::size_t n : {0u, 1u, 3u}) {
        std::vector<std::vector<std::uint32_t>> points;
        // Four numbers unique to each entry: entry 0 is 1, 2, 3, 4 and entry 2 is 21, 22, 23, 24.
        // An entry read from the wrong place cannot give the expected last value.
        for (std::uint32_t i = 0; i < n; ++i) points.push_back({i * 10 + 1, i * 10 + 2, i * 10 + 3, i * 10 + 4});
        const GameRecord r = place(laytest::PointFolderInfo("pts", points, closing).bytes);
        ASSERT_TRUE(convertFolderInfo(r)) << n;
        EXPECT_EQ(folderPointCount(r), std::int32_t(n));
        for (std::uint32_t i = 0; i < n; ++i) {
            std::uint32_t p[4];
            ASSERT_TRUE(folderPoint(r, std::int32_t(i), p));
            EXPECT_EQ(p[3], i * 10 + 4);
        }
        std::uint32_t last[4];
        // Index n is where the closing record lies. Those sixteen bytes are inside the record, so
        // the refusal has to come from the count and not from the record's size.
        EXPECT_FALSE(folderPoint(r, std::int32_t(n), last));
        // The closing record follows the last entry directly, so three points put it at 92 + 48 =
        // 140.
        const std::size_t close = kPointListFirstOffset + n * 16;  // 92 for an empty list
        for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(nativeWord(r, close + 4 * i), closing[i]) << n;
    }
}

TEST_F(LayoutInfoConvertTest, ASecondSetUpConvertsNothing) {
    const std::uint32_t closing[4] = {1, 2, 3, 4};
    const GameRecord folder = place(laytest::PointFolderInfo("pts", {{5, 6, 7, 8}}, closing).bytes);
    const GameRecord param = place(laytest::ParamRecord(5, {{36, 0x11223344}, {40, 9}}, 48).bytes);
    ASSERT_TRUE(convertFolderInfo(folder));
    ASSERT_TRUE(convertBaseObjectParam(param, BaseObjectFamily::TriggerBox));
    // The snapshots are taken after the first conversion. On a little-endian host a second swap
    // would put the stored order back, and 0x11223344 at offset 36 would read as 0x44332211.
    const std::vector<std::uint8_t> once(folder.data, folder.data + folder.size);
    const std::vector<std::uint8_t> onceParam(param.data, param.data + param.size);
    EXPECT_TRUE(convertFolderInfo(folder));
    EXPECT_TRUE(convertBaseObjectParam(param, BaseObjectFamily::TriggerBox));
    EXPECT_EQ(std::vector<std::uint8_t>(folder.data, folder.data + folder.size), once);
    EXPECT_EQ(std::vector<std::uint8_t>(param.data, param.data + param.size), onceParam);
    EXPECT_EQ(nativeWord(param, 36), 0x11223344u);
    EXPECT_EQ(recordState(folder.data), RecordState::Converted);
}

// The order of the entries is the contract with the link form. As the rebuild test shows, the
// route goes to 24, -7 to 44, n56 to 56 and 2.5 to 72; the tail supplies the four names from 80
// on, 42 to the word at 48 and n144 to 144. Leaving out the tail makes a block that ends early but
// is still readable.
std::vector<std::uint8_t> linkBlock(const std::string& route, bool withTail = true) {
    GenpEncoder e;
    e.header().text(route).i32(-7).text("skipped").integer(3).text("n56").f32(2.5f);
    if (withTail) e.integer(0).text("la").text("lb").text("lc").text("ld").i32(42).text("n144").text("ignored");
    // The end byte: the zero padding after it would read as small integers.
    e.end();
    return e.bytes;
}

TEST_F(LayoutInfoConvertTest, TheTaggedLinkFormIsRebuiltWhateverTheBlockHolds) {
    const GameRecord r = place(laytest::TaggedLinkFolderInfo("f_link", linkBlock("r_route")).bytes);
    ASSERT_TRUE(convertFolderInfo(r));
    EXPECT_EQ(r.data[23], 3);
    // No entry of the block carries this 255, so the rebuild itself has to supply it, just as it
    // does byte 23.
    EXPECT_EQ(nativeWord(r, 40), 255u);
    EXPECT_EQ(folderKindCode(r), makeFolderKindCode(4, 11));
    EXPECT_STREQ(readRecordName(r, 0).chars, "f_link");
    EXPECT_STREQ(readRecordName(r, 24).chars, "r_route");
    EXPECT_EQ(static_cast<std::int32_t>(nativeWord(r, 44)), -7);
    EXPECT_STREQ(readRecordName(r, 56).chars, "n56");
    float scale;
    std::memcpy(&scale, r.data + 72, 4);
    EXPECT_FLOAT_EQ(scale, 2.5f);
    const char* links[] = {"la", "lb", "lc", "ld"};
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(readRecordName(r, 80 + 16 * std::size_t(i)).chars, links[i]);
    EXPECT_EQ(nativeWord(r, 48), 42u);
    EXPECT_STREQ(readRecordName(r, 144).chars, "n144");
    // The tagged block lay in the same bytes as the rebuilt fields, so what is left beyond the
    // fixed form's 160 bytes has to be cleared.
    for (std::size_t i = 160; i < r.size; ++i) EXPECT_EQ(r.data[i], 0) << i;

    // A block that stops early leaves the later fields zero, byte 23 and the word at 40 set.
    const GameRecord shortBlock = place(laytest::TaggedLinkFolderInfo("f_two", linkBlock("r", false)).bytes);
    // Calls the link preparation directly, without the dispatch by folder kind that
    // convertFolderInfo performs in the first half of the test.
    ASSERT_TRUE(prepareLinkFolderInfo(shortBlock));
    EXPECT_EQ(shortBlock.data[23], 3);
    EXPECT_EQ(nativeWord(shortBlock, 40), 255u);
    EXPECT_EQ(nativeWord(shortBlock, 48), 0u);
    EXPECT_STREQ(readRecordName(shortBlock, 80).chars, "");
}

TEST_F(LayoutInfoConvertTest, ALongNameEntryIsCutToFifteenCharacters) {
    const std::string forty(40, 'q');
    const GameRecord r = place(laytest::TaggedLinkFolderInfo("f", linkBlock(forty)).bytes);
    ASSERT_TRUE(prepareLinkFolderInfo(r));
    EXPECT_EQ(std::string(readRecordName(r, 24).chars), std::string(15, 'q'));
    // The field spans bytes 24 to 39. Fifteen characters end at 38 and byte 39 must be the
    // terminator, so a long name cannot run into the word at 40.
    for (std::size_t i = 24 + 15; i < 40; ++i) EXPECT_EQ(r.data[i], 0) << i;
}

TEST_F(LayoutInfoConvertTest, NameReadersStopAtFifteenCharactersAndAnswerEmptyOutsideTheRecord) {
    GameRecordWriter w(32);
    w.name(0, "abcdefghijklmnopqrst").name(16, "short");
    const GameRecord r = place(w.bytes);
    EXPECT_STREQ(readRecordName(r, 0).chars, "abcdefghijklmno");
    EXPECT_STREQ(readRecordName(r, 16).chars, "short");
    // A sixteen-byte name at 20 would end at 36 in a record of 32. Byte 20 holds the t of "short",
    // so the empty answer comes from the extent check and not from a zero byte.
    EXPECT_STREQ(readRecordName(r, 20).chars, "");  // past the record's end
    EXPECT_STREQ(readRecordName(GameRecord{}, 0).chars, "");
}

// Damaged records: each is refused with a report and left as stored.
TEST_F(LayoutInfoConvertTest, DamagedRecordsAreRefusedWithAReportAndLeftAsStored) {
    const std::uint32_t closing[4] = {1, 2, 3, 4};
    GenpEncoder numberName;
    numberName.header().integer(5);
    GenpEncoder emptyName;
    emptyName.header().text("");
    GenpEncoder floatAsInt;
    floatAsInt.header().text("r").f32(1.0f);
    GenpEncoder broken;
    broken.header().byte(0x95);  // an unassigned tag

    GameRecordWriter shortPoint = laytest::FolderInfo("p", 4, 12, 200);
    // The word at 88 is the point count. A count of 1000 needs 92 + 16000 bytes of entries plus
    // the closing sixteen, far more than the 200 there are.
    shortPoint.be32(88, 1000);
    struct Case {
        const char* label;
        std::vector<std::uint8_t> bytes;
        bool param;  // a trigger-box parameter record rather than a folder info
    };
    // Each case breaks one thing and leaves the rest readable. In the second, one stored point and
    // the closing record end at 124, while a count of 2 asks for 140.
    const Case cases[] = {
        {"point count past the record", shortPoint.bytes, false},
        {"count one past", laytest::PointFolderInfo("p", {{1, 2, 3, 4}}, closing, 2).bytes, false},
        {"name entry is a number", laytest::TaggedLinkFolderInfo("f", numberName.bytes).bytes, false},
        {"empty name entry", laytest::TaggedLinkFolderInfo("f", emptyName.bytes).bytes, false},
        {"integer entry is a float", laytest::TaggedLinkFolderInfo("f", floatAsInt.bytes).bytes, false},
        {"unreadable block", laytest::TaggedLinkFolderInfo("f", broken.bytes).bytes, false},
        {"tagged record shorter than 160", laytest::TaggedLinkFolderInfo("f", linkBlock("r", false), 60).bytes, false},
        {"fixed link record shorter than 160", laytest::FolderInfo("f", 4, 11, 100).bytes, false},
        {"folder 4/1 shorter than its words", laytest::FolderInfo("f", 4, 1, 40).bytes, false},
        {"trigger kind 10 shorter than 88", laytest::ParamRecord(10, {}, 60).bytes, true},
    };
    for (const Case& c : cases) {
        ::vireo::testing::clearScreenMessages();
        const GameRecord r = place(c.bytes);
        const bool ok = c.param ? convertBaseObjectParam(r, BaseObjectFamily::TriggerBox) : convertFolderInfo(r);
        EXPECT_FALSE(ok) << c.label;
        // The record must match byte for byte, so the checks have to be finished before the first
        // word is written. A half-converted record could be neither used nor converted later.
        EXPECT_EQ(std::vector<std::uint8_t>(r.data, r.data + r.size), c.bytes) << c.label;
        // Refused is a mark of its own, apart from unmarked. It lets the second call below answer
        // false without reporting again, and it makes the readers give their empty answers even
        // where the name at 0 is intact.
        EXPECT_EQ(recordState(r.data), RecordState::Refused) << c.label;
        EXPECT_EQ(folderPointCount(r), 0) << c.label;
        EXPECT_STREQ(readRecordName(r, 0).chars, "") << c.label;
        EXPECT_EQ(listedReports(), 1u) << c.label;
        // Refused once, refused again: no second report.
        EXPECT_FALSE(c.param ? convertBaseObjectParam(r, BaseObjectFamily::TriggerBox) : convertFolderInfo(r));
        EXPECT_EQ(listedReports(), 1u) << c.label;
    }
}

// An empty record has no address to mark and no kind to read, so the converters answer false, the
// kind queries answer -1 and the mark table stays empty.
TEST_F(LayoutInfoConvertTest, MissingRecordsAreTheCallersCase) {
    EXPECT_FALSE(convertFolderInfo(GameRecord{}));
    EXPECT_FALSE(convertBaseObjectParam(GameRecord{}, BaseObjectFamily::BgChip));
    EXPECT_EQ(baseObjectParamKind(GameRecord{}), -1);
    EXPECT_EQ(folderKindCode(GameRecord{}), -1);
    EXPECT_EQ(markedRecordCount(), 0u);
}

}  // namespace
}  // namespace vireo::scene::Layout::test
