// Relocatable images built by the writer: the three table forms resolve every listed field
// through the checked view, the image is never written, and damaged tables are refused.
#include <Kiva/Engine/KivaVfx/Resource/ChunkRelocation.h>

#include <writers/RelocationTableWriter.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace R = Varn::Kiva::Engine::KivaVfx::Resource;
using fixtures::RelocationTableWriter;

// An image with a 16-byte record (text pointer at 4, link to the array at 12), an array of
// three 8-byte elements (pointer at 0, the middle one 0) and roots {record, 0}.
struct Sample {
    RelocationTableWriter w;
    std::uint32_t record = 0, text = 0, array = 0, target = 0;
    RelocationTableWriter::Tables tables;

    // The record is allocated first so that it lies lowest, which FirstGroup depends on. Finish
    // comes last because it writes the tables from the pointers and roots registered before it.
    explicit Sample(std::uint8_t form) {
        record = w.Alloc(16);
        text = w.Text("alpha");
        target = w.Alloc(4);
        w.U32(target, 0xC0FFEE);
        array = w.Alloc(24);
        w.Pointer(record, 16, 4, text);
        w.Pointer(record, 16, 12, array);
        // The middle element is listed as a pointer field but holds 0, so it covers a null link
        // inside an array.
        for (std::uint32_t i = 0; i < 3; ++i) w.Pointer(array + 8 * i, 8, 0, i == 1 ? 0 : target);
        w.Root(record);
        w.Root(0);
        tables = w.Finish(form);
    }
    std::vector<std::uint8_t>& Image() { return w.Image(); }
    std::uint32_t Size() const { return w.Size(); }
};

class RelocatorForms : public ::testing::TestWithParam<int> {};

TEST_P(RelocatorForms, EveryListedFieldResolvesToWhatTheWriterMeant) {
    Sample s{std::uint8_t(GetParam())};
    // The mark inside the image must not replace the check, and it must not be cleared either; the
    // comparison with the copy taken next covers both.
    s.Image()[13] |= R::kChunkRelocatedFlag;  // as a file might bring it
    const std::vector<std::uint8_t> before = s.Image();
    bool checked = false;
    R::ChunkRefusal why;
    ASSERT_TRUE(R::Relocator::RelocateOnce(s.Image().data(), s.Size(), &checked, &why)) << why.text;
    EXPECT_TRUE(checked);
    EXPECT_EQ(s.Image(), before) << "nothing is written into the image";
    const R::ChunkView view(s.Image().data(), s.Size());
    EXPECT_EQ(R::Relocator::RootOffset(view, 0), std::int64_t(s.record));
    EXPECT_EQ(R::Relocator::RootOffset(view, 1), 0) << "a root entry of 0 is the image start";
    // There are two roots, so index 2 is out of range. It gives -1 because 0 is a valid offset.
    EXPECT_EQ(R::Relocator::RootOffset(view, 2), -1);
    EXPECT_STREQ(view.Text(view.Pointer(s.record + 4)), "alpha");
    EXPECT_EQ(view.Pointer(s.record + 12), s.array);
    EXPECT_EQ(view.Pointer(s.array), s.target);
    EXPECT_EQ(view.Pointer(s.array + 8), 0u);
    EXPECT_EQ(view.At(view.Pointer(s.array + 8), 4), nullptr) << "a zero field reads null";

    // The block moves: the view takes the new base and every field follows it.
    std::vector<std::uint8_t> moved(s.Size() + 64);
    std::memcpy(moved.data() + 64, s.Image().data(), s.Size());
    const R::ChunkView after(moved.data() + 64, s.Size());
    EXPECT_EQ(after.At(after.Pointer(s.array + 16), 4), moved.data() + 64 + s.target);
    EXPECT_STREQ(after.Text(after.Pointer(s.record + 4)), "alpha");
}

// Form 3 runs beside the three table forms and has to resolve in the same way.
INSTANTIATE_TEST_SUITE_P(Forms, RelocatorForms, ::testing::Values(0, 1, 2, 3));

TEST(Relocator, RelocateOnceChecksOncePerOwner) {
    Sample s(0);
    bool checked = false;
    ASSERT_TRUE(R::Relocator::RelocateOnce(s.Image().data(), s.Size(), &checked, nullptr));
    // Damage after the check: the owner's mark says it was checked, so nothing runs again.
    s.w.U32(16, 0xFFFFFF00u);
    EXPECT_TRUE(R::Relocator::RelocateOnce(s.Image().data(), s.Size(), &checked, nullptr));
    bool fresh = false;
    // A new owner mark forces the check and proves that the damage is real. The failure leaves the
    // mark unset, so a later call would check again.
    EXPECT_FALSE(R::Relocator::RelocateOnce(s.Image().data(), s.Size(), &fresh, nullptr));
    EXPECT_FALSE(fresh);
}

TEST(Relocator, GroupsWithZeroOrNegativeCountsListNothing) {
    for (std::uint8_t form : {0, 1, 2})
        for (std::uint32_t count : {0u, 0xFFFFFFFFu, 0x80000000u}) {
            Sample s(form);
            // Point every element or run far outside: with no elements nothing is read.
            for (std::uint32_t g = 0; g < s.tables.groupCount; ++g) {
                const std::uint32_t at = s.tables.groupTable + 16 * g;
                // In form 2 the count sits 8 bytes into the 16-byte group entry. In the others it
                // comes first, followed by the position of the elements.
                if (form == 2) s.w.U32(at + 8, count);
                else s.w.U32(at, count), s.w.U32(at + 4, 0xFFFFFFF0u);
            }
            R::ChunkRefusal why;
            EXPECT_TRUE(R::Relocator::Relocate(s.Image().data(), s.Size(), &why))
                << "form " << int(form) << " count " << count << ": " << why.text;
        }
}

// One way to damage an image. The function edits a freshly built Sample of the given form, and the
// reason is a part of the refusal text, not all of it.
struct Defect {
    const char* name;
    std::uint8_t form;
    std::function<void(Sample&)> damage;
    const char* reason;
};

// The group of the record (the first group in forms 0 and 1: the record lies lowest).
std::uint32_t FirstGroup(const Sample& s) { return s.tables.groupTable; }

// Each entry breaks one rule and leaves the rest intact, so the reason shows which check refused
// it. The values sit close to the edge where possible: a field at offset 14 would end at 18 in a
// 16-byte record, and a root table placed 4 bytes before the end has room for one of its two
// entries.
const Defect kDefects[] = {
    {"image shorter than its header", 0, [](Sample& s) { s.Image().resize(20); }, "header past the end"},
    {"group table past the end", 0, [](Sample& s) { s.w.U32(16, s.Size() - 8); }, "group table past the end"},
    {"field list past the end", 1, [](Sample& s) { s.w.U32(FirstGroup(s) + 12, s.Size() - 2); },
     "member list past the end"},
    {"run table past the end", 2, [](Sample& s) { s.w.U32(FirstGroup(s), s.Size() - 4); },
     "run table past the end"},
    {"a run past the end", 0, [](Sample& s) { s.w.U32(FirstGroup(s), 100000); }, "objects past the end"},
    {"stride 0 with several elements", 0,
     [](Sample& s) {
         // The record's group has a single element, so the count is raised as well to give the
         // stride something to separate.
         s.w.U32(FirstGroup(s), 3);
         s.w.U16(FirstGroup(s) + 8, 0);
     },
     "stride 0"},
    {"a field offset past the stride", 0, [](Sample& s) { s.w.U16(s.w.Image()[FirstGroup(s) + 12] | s.w.Image()[FirstGroup(s) + 13] << 8, 14); },
     "past its object's stride"},
    {"a field value past the image", 0, [](Sample& s) { s.w.U32(s.record + 4, s.Size()); }, "points past the end"},
    {"root table past the end", 0, [](Sample& s) { s.w.U32(20, s.Size() - 4); }, "root table past the end"},
    {"a root entry past the image", 0, [](Sample& s) { s.w.U32(s.tables.rootTable + 4, s.Size() + 16); },
     "root entry 1 past the end"},
    {"root count beyond the table", 0, [](Sample& s) { s.w.U16(10, 0xFFFF); }, "root table past the end"},
};

class DamagedImages : public ::testing::TestWithParam<Defect> {};

TEST_P(DamagedImages, AreRefusedWithTheirReasonAndLeftAsTheyCame) {
    const Defect& d = GetParam();
    Sample s(d.form);
    d.damage(s);
    // Copied after the damage, so the comparison shows whether the refusal itself changed
    // anything.
    const std::vector<std::uint8_t> before = s.Image();
    bool checked = false;
    R::ChunkRefusal why;
    // The size comes from the vector as it is now, because the first defect shortens it.
    EXPECT_FALSE(R::Relocator::RelocateOnce(s.Image().data(), std::uint32_t(s.Image().size()), &checked, &why));
    EXPECT_FALSE(checked);
    EXPECT_NE(std::string(why.text).find(d.reason), std::string::npos) << why.text;
    EXPECT_EQ(s.Image(), before);
}

INSTANTIATE_TEST_SUITE_P(Defects, DamagedImages, ::testing::ValuesIn(kDefects),
                         [](const ::testing::TestParamInfo<Defect>& info) {
                             std::string name;
                             // Test names may hold only letters, digits and underscores, so
                             // "stride 0" becomes "stride_0". Two defects must not end up with the
                             // same name. The cast is needed because isalnum is undefined for
                             // negative char values.
                             for (const char* c = info.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

}  // namespace
