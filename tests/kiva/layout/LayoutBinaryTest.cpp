// The layout binary reader and the chunk check, over images built by LybWriter.
#include <Kiva/Engine/KivaVfx/Resource/ChunkRelocation.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBinary.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "../memory/LogCapture.h"
#include <writers/LybWriter.h>

namespace {

namespace L = Varn::Kiva::Engine::Lay::Calyra::Layout;
namespace R = Varn::Kiva::Engine::KivaVfx::Resource;
using laytest::LybWriter;

// The order in the chain matters: the class CRC read back for this record is compared with the CRC
// of element 0, so the record's own class has to come first and its base after it.
const std::vector<std::string> kTriggerChain{"BaseObjects/TriggerBox/TriggerBoxBaseObject", "BaseObjects/BaseObject"};
const std::vector<std::string> kInstanceChain{"RefObjects/InstanceObject"};

// Two base objects, three instances (one with a null base-object pointer) in a shared folder.
struct Sample {
    LybWriter w;
    // Offsets inside the chunk, as the writer hands them out. They serve both to patch fields here
    // and as the values the reader must give back; 0 is kept for null.
    std::uint32_t trigger, other, inst[3], folder;
    Sample() {
        trigger = w.Record(kTriggerChain, "Trigger01", 40);
        other = w.Record({"BaseObjects/Light/LightBaseObject", "BaseObjects/BaseObject"}, "Light01", 40);
        for (int i = 0; i < 3; ++i) {
            inst[i] = w.Record(kInstanceChain, ("Inst" + std::to_string(i)).c_str(), 76);
            w.U32(inst[i] + 28, i == 0 ? 2u : 0u);
            // The x positions become 1.5, 2.5 and 3.5, so reading the wrong instance gives a
            // different number.
            w.F32(inst[i] + 32, 1.5f + float(i));
            w.F32(inst[i] + 64, 2.0f);
            // The arguments are the object, its size, the offset of the pointer member and the
            // target. Instance 2 gets no pointer, so its word at 44 stays zero.
            if (i != 2) w.Pointer(inst[i], 76, 44, i == 0 ? trigger : other);
        }
        folder = w.Record({"RefObjects/SharedFolder/SharedFolderObject"}, "Folder", 32);
        // Instance 0 is left out of the folder, so child 0 has to be instance 1. A reader that
        // mixed up child indices and record indices would fail on that.
        w.Children(folder, 32, {inst[1], inst[2]});
    }
};

// The parameter is the form number given to Build. The same expectations run for forms 0, 1 and 2,
// because the form changes how pointer members are listed and not what the records say.
class ChunkForms : public ::testing::TestWithParam<int> {};

TEST_P(ChunkForms, EveryListedMemberResolvesToTheRecordTheWriterMeant) {
    Sample s;
    auto b = s.w.Build(std::uint8_t(GetParam()));
    // Copied before the chunk is opened, so the comparison below covers the whole image, flag byte
    // included.
    const std::vector<std::uint8_t> before = b.image;
    L::ChunkView chunk = L::OpenLayoutChunk(b.image.data(), std::uint32_t(b.image.size()), "sample");
    ASSERT_FALSE(chunk.IsEmpty());
    EXPECT_EQ(b.image, before) << "checking writes nothing, not even the flag";

    L::LayoutHeaderObject header;
    ASSERT_TRUE(L::ReadHeaderObject(chunk, &header));
    // Two base objects, three instances and one folder make 6 records, so the valid indices are 0
    // to 5 and index 6 below is the first that must give 0.
    ASSERT_EQ(header.recordCount, 6u);
    EXPECT_STREQ(header.package, "pkg");
    EXPECT_STREQ(header.projectVersion, "1.0");
    EXPECT_EQ(L::GetRecord(chunk, header, 0), s.trigger);
    EXPECT_EQ(L::GetRecord(chunk, header, 6), 0u);
    EXPECT_STREQ(L::GetRecordName(chunk, s.trigger), "Trigger01");
    EXPECT_TRUE(L::RecordIsOfClass(chunk, s.trigger, L::kClassBaseObject));
    EXPECT_FALSE(L::RecordIsOfClass(chunk, s.trigger, L::kClassInstance));
    EXPECT_EQ(L::GetRecordClassCrc(chunk, s.trigger), LybWriter::Crc32(kTriggerChain[0].c_str()));

    L::LayoutInstanceRecord r;
    ASSERT_TRUE(L::ReadInstanceRecord(chunk, s.inst[0], &r));
    EXPECT_EQ(r.baseObject, s.trigger);
    EXPECT_TRUE(r.flags & L::kInstanceCreateOnBuild);
    EXPECT_FLOAT_EQ(r.position[0], 1.5f);
    EXPECT_FLOAT_EQ(r.scale[0], 2.0f);
    // The same r is read into again. It still holds the trigger from instance 0, so a null here
    // shows that the reader writes the field even when the member is zero.
    ASSERT_TRUE(L::ReadInstanceRecord(chunk, s.inst[2], &r));
    EXPECT_EQ(r.baseObject, 0u) << "a zero member reads as null";

    ASSERT_EQ(L::GetFolderChildCount(chunk, s.folder), 2u);
    EXPECT_EQ(L::GetFolderChild(chunk, s.folder, 0), s.inst[1]);
    EXPECT_EQ(L::GetFolderChild(chunk, s.folder, 1), s.inst[2]);
    EXPECT_EQ(L::GetFolderChild(chunk, s.folder, 2), 0u);
}

INSTANTIATE_TEST_SUITE_P(Forms, ChunkForms, ::testing::Values(0, 1, 2));

// The file header: each damaged field gives its status and no chunk.
TEST(LayoutBinary, ADamagedFileHeaderIsRefusedByItsStatus) {
    const struct {
        const char* name;
        // One byte at this image offset is replaced by value. Rows that put 'V' at 0 change
        // nothing, which leaves the intact image or, with keep set, an image damaged by its length
        // alone: 48 + 23 = 71 bytes, where the chunk starts at 48.
        std::size_t at;
        std::uint8_t value;
        std::size_t keep;  // bytes kept, 0 for all
        L::LayoutHeaderStatus status;
    } cases[] = {
        {"intact", 0, 'V', 0, L::LayoutHeaderStatus::kOk},
        {"VRKT damaged", 0, 'Z', 0, L::LayoutHeaderStatus::kBadMagic},
        {"VRKT's last byte", 3, 'Z', 0, L::LayoutHeaderStatus::kBadMagic},
        {"lyb damaged", 5, 'Z', 0, L::LayoutHeaderStatus::kBadMagic},
        {"lyb without its end", 7, 'x', 0, L::LayoutHeaderStatus::kBadMagic},
        {"another version", 8, 6, 0, L::LayoutHeaderStatus::kBadVersion},
        {"cut inside the chunk header", 0, 'V', 48 + 23, L::LayoutHeaderStatus::kTooShort},
    };
    // The image is built anew for each row, so damage from one row can't reach the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        laytest::LybWriter w;
        w.Record({"RefObjects/InstanceObject"}, "I", 76);
        std::vector<std::uint8_t> image = w.Build(0).image;
        image[c.at] = c.value;
        // The cut comes after the byte is written, so c.at is an index into the full image.
        if (c.keep) image.resize(c.keep);
        EXPECT_EQ(c.status, L::CheckLayoutHeader(image.data(), std::uint32_t(image.size())));
        const bool opened = !L::OpenLayoutChunk(image.data(), std::uint32_t(image.size()), "header").IsEmpty();
        // Checks both directions: the intact image must open, and any other status must go with an
        // empty chunk.
        EXPECT_EQ(c.status == L::LayoutHeaderStatus::kOk, opened);
    }
}

TEST(LayoutBinary, FormOneEntryTakesTheLowHalfAsTheMemberOffset) {
    LybWriter w;
    const std::uint32_t target = w.Record(kInstanceChain, "T", 76);
    // The object is 0x24 bytes long and its pointer sits at 0x20, so the member's four bytes end
    // exactly at the object's end.
    const std::uint32_t holder = w.Alloc(0x24);
    w.Pointer(holder, 0x24, 0x20, target);
    auto b = w.Build(1);
    // The writer tags every form-1 entry 0x0001xxxx; the holder's entry is 0x00010020.
    bool found = false;
    // The word at chunk offset 8 packs two counts: the number of groups in the low half and, at
    // offset 10, the number of root entries.
    const std::uint16_t groups = std::uint16_t(b.Read32(8) & 0xFFFF);
    for (std::uint32_t g = 0; g < groups; ++g)
        if (b.Read32(b.groupTable + 16 * g + 4) == holder) {
            // A group entry is 16 bytes, with the first object at +4 and the offset of the member
            // list at +12, hence the two nested reads.
            EXPECT_EQ(b.Read32(b.Read32(b.groupTable + 16 * g + 12)), 0x00010020u);
            found = true;
        }
    ASSERT_TRUE(found);
    L::ChunkView chunk = L::OpenLayoutChunk(b.image.data(), std::uint32_t(b.image.size()), "f1");
    ASSERT_FALSE(chunk.IsEmpty());
    // Only the low half of 0x00010020 may be used: 0x20 leads to the member, while the whole word
    // would mean an offset of 65568, far outside this object.
    EXPECT_EQ(chunk.Pointer(holder + 0x20), target);
}

TEST(LayoutBinary, ChunkArrivingMarkedIsStillCheckedAndLeftAsItCame) {
    Sample s;
    auto b = s.w.Build(0);
    // The damage and the mark are set together. Code that took the flag as proof of an earlier
    // check would accept the chunk without looking at the table.
    b.U32(16, 0xFFFFFF00u);  // group table far outside
    b.image[48 + 13] |= 1;
    // Taken after the damage and the mark, so the last comparison proves that a refusal neither
    // clears the flag nor changes anything else.
    const std::vector<std::uint8_t> before = b.image;
    bool checked = false;
    EXPECT_FALSE(R::Relocator::RelocateOnce(b.Chunk(), b.ChunkLength(), &checked, nullptr));
    EXPECT_FALSE(checked);
    EXPECT_TRUE(L::OpenLayoutChunk(b.image.data(), std::uint32_t(b.image.size()), "marked").IsEmpty());
    EXPECT_EQ(b.image, before);
}

TEST(LayoutBinary, AbsentTextsReadAsNullAndSettingsAndDivideMapFieldsRead) {
    LybWriter w;
    const std::uint32_t settings = w.Record({L::kClassSettings}, "Settings_BG", 136);
    w.F32(settings + 32, 10.0f);
    w.U32(settings + 60, 77);
    w.U32(settings + 112, 4);
    // Holds two pairs of 32-bit words, key then value: (1, 100) and (2, 200). The settings record
    // points to it from +128 and gives the number of pairs at +132.
    const std::uint32_t table = w.Alloc(16);
    w.U32(table, 1), w.U32(table + 4, 100), w.U32(table + 8, 2), w.U32(table + 12, 200);
    w.Pointer(settings, 136, 128, table);
    w.U32(settings + 132, 2);
    const std::uint32_t block = w.Record({L::kClassDivideMapFolder, L::kClassSharedFolder}, "Block", 60);
    // A coordinate is the low 16 bits read as signed: 0xFFFE becomes -2, and the 0xABCD above it
    // must not leak in. The third one, 0x7FFF, is the largest value that fits.
    w.U32(block + 48, 0xABCDFFFEu);  // -2 in the low half
    w.U32(block + 52, 3);
    w.U32(block + 56, 0x00007FFFu);
    LybWriter::Texts texts;
    // With a null group the writer has no text to point to, and the reader must answer with a null
    // pointer and not with an empty string.
    texts.group = nullptr;
    auto b = w.Build(2, false, texts);
    L::ChunkView chunk = L::OpenLayoutChunk(b.image.data(), std::uint32_t(b.image.size()), "s");
    L::LayoutHeaderObject header;
    ASSERT_TRUE(L::ReadHeaderObject(chunk, &header));
    EXPECT_EQ(header.group, nullptr);
    EXPECT_STREQ(header.project, "project");

    L::LayoutSettingsRecord st;
    ASSERT_TRUE(L::ReadSettingsRecord(chunk, settings, &st));
    EXPECT_FLOAT_EQ(st.offset[0], 10.0f);
    EXPECT_EQ(st.environmentValue, 77u);
    EXPECT_EQ(st.blockCount[0], 4u);
    std::uint32_t key = 0, value = 0;
    ASSERT_TRUE(L::GetSettingsEntry(chunk, st, 1, &key, &value));
    EXPECT_EQ(key, 2u);
    EXPECT_EQ(value, 200u);
    // The table has two entries, so index 2 is the first one refused.
    EXPECT_FALSE(L::GetSettingsEntry(chunk, st, 2, &key, &value));

    std::int16_t c[3];
    ASSERT_TRUE(L::ReadDivideMapCoordinate(chunk, block, c));
    EXPECT_EQ(c[0], -2);
    EXPECT_EQ(c[1], 3);
    EXPECT_EQ(c[2], 0x7FFF);
    // The shared folder class is second in this record's chain, so the class check has to look
    // past the first name.
    EXPECT_TRUE(L::RecordIsOfClass(chunk, block, L::kClassSharedFolder));
}

TEST(ChunkView, TextsMustEndInsideAndArraysMustFit) {
    // Six bytes, since a brace list adds no terminator: "ab" starts at 1 and ends at 3, and the
    // text at 4 runs into the end of the view.
    const char bytes[] = {0, 'a', 'b', 0, 'c', 'd'};
    R::ChunkView view(bytes, sizeof bytes);
    EXPECT_STREQ(view.Text(1), "ab");
    EXPECT_EQ(view.Text(4), nullptr) << "no terminator before the end";
    // Offset 0 stands for null, even though a terminator lies there.
    EXPECT_EQ(view.Text(0), nullptr);
    EXPECT_EQ(view.Text(6), nullptr);
    // Starting at 2, two elements of two bytes end at 6, which is exactly the length; three would
    // end at 8.
    EXPECT_NE(view.Array(2, 2, 2), nullptr);
    EXPECT_EQ(view.Array(2, 3, 2), nullptr);
    // In 32 bits 0x80000001 * 2 comes out as 2, which would seem to fit at offset 2.
    EXPECT_EQ(view.Array(2, 0x80000001u, 2), nullptr) << "count times size must not wrap";
    std::uint32_t word = 0;
    EXPECT_TRUE(view.U32(2, &word));
    // The four bytes from 2 end at 6 and fit; from 3 they would end at 7.
    EXPECT_FALSE(view.U32(3, &word));
    EXPECT_EQ(view.Pointer(2), 0u) << "a word pointing outside reads as null";
}

// Hand-made defects: each is refused with a report naming it and leaves the chunk unmarked.
struct Defect {
    const char* name;
    std::uint8_t form;
    std::function<void(LybWriter::Built&, const Sample&)> damage;
    // The text the report must contain. Null marks a defect that opening accepts and that
    // ReadHeaderObject has to refuse.
    const char* reason;
};

// Finds the group entry whose first object is the given one, by the word at +4. The loop has no
// bound of its own, so the object must start a group; the table uses it for forms 0 and 1.
std::uint32_t FirstGroupOf(const LybWriter::Built& b, std::uint32_t object) {
    for (std::uint32_t g = 0;; ++g)
        if (b.Read32(b.groupTable + 16 * g + 4) == object) return b.groupTable + 16 * g;
}

class DamagedChunks : public ::testing::TestWithParam<Defect> {};

TEST_P(DamagedChunks, AreRefusedWithAReportAndLeftUnmarked) {
    const Defect& d = GetParam();
    Sample s;
    auto b = s.w.Build(d.form);
    d.damage(b, s);
    // Capture starts after the image is built and damaged, so the single line expected below can
    // only come from opening the chunk.
    memtest::LogCapture log;
    L::ChunkView chunk = L::OpenLayoutChunk(b.image.data(), std::uint32_t(b.image.size()), "broken.lyb");
    L::LayoutHeaderObject header;
    const bool headerRead = !chunk.IsEmpty() && L::ReadHeaderObject(chunk, &header);
    if (d.reason) {
        EXPECT_TRUE(chunk.IsEmpty());
        // Bit 0 of chunk byte 13 is the mark; a refused chunk must not carry it.
        EXPECT_EQ(b.image[48 + 13] & 1, 0);
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].first, 2);
        EXPECT_NE(log.Text().find("broken.lyb"), std::string::npos);
        EXPECT_NE(log.Text().find(d.reason), std::string::npos) << log.Text();
    } else {
        EXPECT_FALSE(chunk.IsEmpty());
        EXPECT_FALSE(headerRead);
    }
}

// Most values sit just over a limit. A group table 8 bytes before the end can't hold one 16-byte
// entry, and a member value equal to the chunk length is the first offset outside.
const Defect kDefects[] = {
    {"GroupTablePastEnd", 0, [](auto& b, auto&) { b.U32(16, b.ChunkLength() - 8); }, "group table past the end"},
    {"MemberListPastEnd", 0, [](auto& b, auto& s) { b.U32(FirstGroupOf(b, s.trigger) + 12, b.ChunkLength() - 1); },
     "member list past the end"},
    {"ObjectRunPastEnd", 0, [](auto& b, auto& s) { b.U32(FirstGroupOf(b, s.trigger), 100000); },
     "objects past the end"},
    {"StrideZeroManyObjects", 1,
     [](auto& b, auto& s) {
         const std::uint32_t g = FirstGroupOf(b, s.trigger);
         // Three objects with stride 0 would all lie at the same place, so a zero stride can't be
         // accepted for a run of several.
         b.U32(g, 3);
         b.U16(g + 8, 0);
     },
     "stride 0"},
    {"MemberPastStride", 0,
     [](auto& b, auto& s) {
         const std::uint32_t g = FirstGroupOf(b, s.trigger);
         b.U16(b.Read32(g + 12), 38);  // 38 + 4 > stride 40
     },
     "past its object's stride"},
    {"MemberValuePastChunk", 0, [](auto& b, auto& s) { b.U32(s.inst[0] + 44, b.ChunkLength()); },
     "points past the end"},
    {"FormTwoRunPastEnd", 2,
     [](auto& b, auto&) {
         // In form 2 the first word of a group leads to its table of runs, and the number of runs
         // is at +8. The damage goes into the second word of the first run.
         const std::uint32_t runs = b.Read32(b.groupTable);
         b.U32(runs + 4, 0x10000000u);
     },
     "objects past the end"},
    {"FormTwoRunTablePastEnd", 2, [](auto& b, auto&) { b.U32(b.groupTable + 8, 0x40000000u); },
     "run table past the end"},
    {"RootTablePastEnd", 0, [](auto& b, auto&) { b.U16(10, 0xFFFF); }, "root table past the end"},
    {"RootEntryPastEnd", 0, [](auto& b, auto&) { b.U32(b.rootTable, 0xFFFFFFF0u); }, "root entry 0 past the end"},
    // Record arrays are not relocation structures: the view refuses them when read.
    {"RecordArrayCountPastEnd", 0, [](auto& b, auto&) { b.U32(b.headerObject + 4, 0x40000000u); }, nullptr},
};

// The defect's name becomes part of the test name, so it has to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Defects, DamagedChunks, ::testing::ValuesIn(kDefects),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
