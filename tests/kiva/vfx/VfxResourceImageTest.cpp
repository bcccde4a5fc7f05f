// In-place views of model, animation and instance images: the little-endian image is left as
// it is, a big-endian one becomes the little-endian image, parts are found from the records,
// and a damaged image is refused untouched.
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/VfxResourceFormat/VfxResourceImage.h>
#include <gtest/gtest.h>
#include <writers/VfxResourceWriter.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "VfxModelSample.h"

namespace {

namespace F = Varn::Kiva::Engine::Vfx::VfxResourceFormat;
using Bytes = std::vector<std::uint8_t>;

// Reads in the host's order, so the result is the stored value on a little-endian machine. The
// copy avoids any demand on the alignment of p.
std::uint32_t Le32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
std::uint16_t Le16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// The second key list has no keys, so the swap also meets a record whose count is 0.
fixtures::VfxAnimationDescription SampleAnimation() {
    fixtures::VfxAnimationDescription d;
    d.names = {"turn", "fade"};
    d.keyLists = {{7, {{0.0f, 1.0f}, {0.5f, -1.0f}}}, {8, {}}};
    d.tracks = {{9, {1, 2, 3, 4, 5, 6}, {0.25f, 0.5f, 0.75f}, {1, 2, 3, 4}, {10, 20, 30}}};
    return d;
}

// Fills names, a transform, arrays and shorts. The five integer arrays and the float array have
// three entries each, because one count in the record governs them all.
fixtures::VfxInstanceDescription SampleInstance() {
    fixtures::VfxInstanceDescription d;
    d.names[0] = {"inst"};
    d.names[3] = {"a", "bb"};
    fixtures::VfxInstanceDescription::Transform t;
    for (int i = 0; i < 21; ++i) t.floats[i] = float(i) - 3.5f;
    t.value = 0x1234;
    d.transforms = {t};
    fixtures::VfxInstanceDescription::Arrays a;
    a.value = 0x0102;
    a.bytes = {5, 6};
    // The middle value has four different bytes, so a missing or doubled swap changes it visibly.
    for (auto& integers : a.integers) integers = {1, 0x01020304, 3};
    a.floats = {1.5f, 2.5f, -3.5f};
    // These are the kind 8 records: a full one at position 0 and an empty one at position 1, which
    // the array test below compares.
    d.arrays[0] = {a, {}};
    d.shorts[2] = {{0x0A0B, {7, 8}, {1, 2, 3}}};
    return d;
}

TEST(VfxResourceImage, LittleEndianModelImageIsLeftAsItIs) {
    const Bytes image = fixtures::WriteVfxModel(vfxtest::SampleModel(), 4, 0, false);
    Bytes fixed = image;
    F::ModelImage view;
    ASSERT_TRUE(view.Fix(fixed.data(), std::uint32_t(fixed.size())));
    EXPECT_EQ(fixed, image);
    ASSERT_TRUE(view.Fix(fixed.data(), std::uint32_t(fixed.size())));
    EXPECT_EQ(fixed, image) << "a second Fix of the same view";
}

TEST(VfxResourceImage, BigEndianImagesBecomeTheLittleEndianImageExceptTheCodeByte) {
    struct Case {
        const char* name;
        Bytes little, big;
        F::ImageView* view;
    };
    // The views are declared before the cases, which keep pointers to them. Each view is used
    // twice on the same buffer.
    F::ModelImage model;
    F::AnimationImage animation;
    F::InstanceImage instance;
    Case cases[] = {
        {"model", fixtures::WriteVfxModel(vfxtest::SampleModel(), 4, 0, false),
         fixtures::WriteVfxModel(vfxtest::SampleModel(), 4, 0, true), &model},
        {"animation", fixtures::WriteVfxAnimation(SampleAnimation(), 4, false),
         fixtures::WriteVfxAnimation(SampleAnimation(), 4, true), &animation},
        {"instance", fixtures::WriteVfxInstance(SampleInstance(), 4, false),
         fixtures::WriteVfxInstance(SampleInstance(), 4, true), &instance},
    };
    for (Case& c : cases) {
        ASSERT_EQ(c.big[0], 0) << c.name;
        ASSERT_TRUE(c.view->Fix(c.big.data(), std::uint32_t(c.big.size()))) << c.name;
        EXPECT_EQ(c.big[0], 0) << c.name;
        // Fix leaves the order code at 0 although the rest is now little-endian. It is set to 1
        // for the comparison and then put back, so that the second Fix gets the image just as the
        // first one left it.
        c.big[0] = 1;
        EXPECT_EQ(c.big, c.little) << c.name;
        c.big[0] = 0;
        const Bytes once = c.big;
        // The code byte still says big-endian, so it cannot by itself tell a swapped image from an
        // unswapped one; swapping again would ruin the data.
        ASSERT_TRUE(c.view->Fix(c.big.data(), std::uint32_t(c.big.size())));
        EXPECT_EQ(c.big, once) << c.name << ": fixed twice, swapped once";
    }
}

TEST(VfxResourceImage, ModelPartsAreFoundFromTheRecords) {
    fixtures::VfxWrittenLayout layout;
    Bytes image = fixtures::WriteVfxModel(vfxtest::SampleModel(), 4, 0, true, &layout);
    F::ModelImage view;
    ASSERT_TRUE(view.Fix(image.data(), std::uint32_t(image.size())));
    const std::uint8_t* vb = view.GetRecord(11, 0);
    ASSERT_EQ(vb, image.data() + layout.records[11][0]);
    const std::uint32_t E = 3;
    EXPECT_EQ(view.GetVertexDescriptors(0), vb + 28);
    EXPECT_EQ(view.GetVertexOffsets(0), vb + 28 + 8 * E);
    // With three elements the descriptors start at 28, the 16-bit offsets at 52 and the padding at
    // 58; the pad count in byte 15 leads from there to the data.
    EXPECT_EQ(view.GetVertexData(0), vb + 28 + 10 * E + vb[15]);
    EXPECT_EQ((view.GetVertexData(0) - image.data()) % 16, 0);
    EXPECT_EQ(Bytes(view.GetVertexData(0), view.GetVertexData(0) + 60),
              vfxtest::SampleModel().vertexBuffers[0].data);
    const std::uint8_t* ib = view.GetRecord(12, 0);
    // The index data follows 12 head bytes and the pad count stored in byte 11.
    EXPECT_EQ(view.GetIndices(0), ib + 12 + ib[11]);
    EXPECT_EQ(Le16(view.GetIndices(0) + 2), 1);
    const std::uint8_t* m = view.GetRecord(10, 0);
    EXPECT_EQ(view.GetMaterialDescriptors(0), m + 36);
    EXPECT_EQ(view.GetMaterialValues(0), m + 36 + 16);
    float value;
    std::memcpy(&value, view.GetMaterialValues(0) + 12, 4);
    EXPECT_EQ(value, -2.0f);
    // Two descriptors of 8 bytes and four floats follow the 36 head bytes, so the indices start at
    // 68. Entry 5, ten bytes on, comes after the four pair values and the first parameter's name.
    EXPECT_EQ(view.GetMaterialIndices(0), m + 36 + 16 + 16);
    EXPECT_EQ(Le16(view.GetMaterialIndices(0) + 10), 1) << "the second parameter's name";
    EXPECT_EQ(Le32(view.GetRecord(9, 0)), 0x11223344u);
}

TEST(VfxResourceImage, RecordsOutsideTheirCountAreNull) {
    fixtures::VfxModelDescription d = vfxtest::SampleModel();
    // Without sprite buffers the type still exists but counts 0, so even position 0 has no record.
    d.spriteBuffers.clear();
    Bytes image = fixtures::WriteVfxModel(d, 4, 0, false);
    F::ModelImage view;
    EXPECT_EQ(view.GetRecord(16, 0), nullptr) << "before Fix";
    ASSERT_TRUE(view.Fix(image.data(), std::uint32_t(image.size())));
    EXPECT_EQ(view.GetCount(13), 0u);
    EXPECT_EQ(view.GetRecord(13, 0), nullptr);
    EXPECT_NE(view.GetRecord(16, 1), nullptr);
    EXPECT_EQ(view.GetRecord(16, 2), nullptr) << "position equal to the count";
    // Types run from 0 to 17, so 18 is answered with null as well.
    EXPECT_EQ(view.GetRecord(18, 0), nullptr);
}

TEST(VfxResourceImage, InstanceArraysFollowTheirCount) {
    fixtures::VfxWrittenLayout layout;
    Bytes image = fixtures::WriteVfxInstance(SampleInstance(), 4, true, &layout);
    F::InstanceImage view;
    ASSERT_TRUE(view.Fix(image.data(), std::uint32_t(image.size())));
    const std::uint8_t* full = view.GetRecord(8, 0);
    const std::uint8_t* empty = view.GetRecord(8, 1);
    ASSERT_NE(empty, nullptr);
    for (std::uint32_t j = 0; j < 6; ++j) {
        // With a count of 0 the six arrays all start right after the 32 head bytes: the pointers
        // are not null but have no entries behind them.
        EXPECT_EQ(view.GetArray(8, 1, j), empty + 32) << "n = 0, array " << j;
        // Each array takes 3 entries x 4 bytes, so array 5, the floats, starts at 32 + 60 = 92.
        EXPECT_EQ(view.GetArray(8, 0, j), full + 32 + 12 * j);
    }
    EXPECT_EQ(Le32(view.GetArray(8, 0, 4) + 4), 0x01020304u);
    float f;
    std::memcpy(&f, view.GetArray(8, 0, 5) + 8, 4);
    EXPECT_EQ(f, -3.5f);
    EXPECT_EQ(view.GetArray(8, 0, 6), nullptr);
    // Kind 7 holds no such arrays, so the answer is null even for a record that exists.
    EXPECT_EQ(view.GetArray(7, 0, 0), nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(view.GetRecord(3, 1)), "bb");
}

TEST(VfxResourceImage, NativeHeaderCopy) {
    const Bytes big = fixtures::WriteVfxModel({}, 4, 0, true);
    F::FileInfo info;
    ASSERT_TRUE(F::readNativeFileInfo(&info, big.data(), std::uint32_t(big.size())));
    EXPECT_EQ(info.byteOrder, 0);
    EXPECT_EQ(info.kind, F::kKindModel);
    EXPECT_EQ(info.version, 4u);
    // One byte less than the 16-byte header is refused.
    EXPECT_FALSE(F::readNativeFileInfo(&info, big.data(), 15));
}

// Damaged images: Fix answers false and leaves every byte as it was.
struct Damage {
    const char* name;
    void (*apply)(Bytes& image, const fixtures::VfxWrittenLayout& layout);
};

// The damage cases below work on a big-endian image, so patched words are written high byte first.
void PutBe32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (24 - 8 * i));
}

// Single-byte patches count on big-endian order: 0x7F in byte 2 of the vertex record turns 3
// vertices into 0x7F03 = 32,515, or 650,300 bytes at stride 20. Offset-table entries start at 160,
// so 160 and 164 are the first two.
const Damage kDamages[] = {
    {"header only", [](Bytes& b, const fixtures::VfxWrittenLayout&) { b.resize(16); }},
    {"table of contents past the end",
     [](Bytes& b, const fixtures::VfxWrittenLayout&) { PutBe32(b, 16, 0x10000000); }},
    {"counts larger than the offset table",
     [](Bytes& b, const fixtures::VfxWrittenLayout&) {
         // The first indexes follow the 18 counts, and the one for type 17 is the last word before
         // the offset table, at 156.
         PutBe32(b, 16 + 4 * 18 + 4 * 17, 1000);  // first index of the declarations
     }},
    {"offset-table entry past the image",
     [](Bytes& b, const fixtures::VfxWrittenLayout&) { PutBe32(b, 160, 0x00FFFFF0); }},
    {"offset-table entry inside the table",
     [](Bytes& b, const fixtures::VfxWrittenLayout&) { PutBe32(b, 160, 20); }},
    {"two entries naming one record",
     [](Bytes& b, const fixtures::VfxWrittenLayout& l) { PutBe32(b, 164, l.records[0][0]); }},
    {"name without a zero byte",
     [](Bytes& b, const fixtures::VfxWrittenLayout&) {
         // The first name's entry names the image's last four bytes, none of them zero.
         for (std::size_t i = b.size() - 4; i < b.size(); ++i) b[i] = 'z';
         PutBe32(b, 160, std::uint32_t(b.size() - 4));
     }},
    {"vertex element past its stride",
     [](Bytes& b, const fixtures::VfxWrittenLayout& l) { b[l.records[11][0] + 28 + 24 + 5] = 19; }},
    {"vertex data past the image",
     [](Bytes& b, const fixtures::VfxWrittenLayout& l) { b[l.records[11][0] + 2] = 0x7F; }},
    {"material index-array offset past its record",
     [](Bytes& b, const fixtures::VfxWrittenLayout& l) {
         b[l.records[10][0] + 18] = 0x7F, b[l.records[10][0] + 19] = 0xF0;
     }},
    {"material index-array offset into its values",
     [](Bytes& b, const fixtures::VfxWrittenLayout& l) {
         // The right offset is 36 + 16 + 16 = 68; at 40 the indices would overlap the parameter
         // data in front of them.
         b[l.records[10][0] + 18] = 0, b[l.records[10][0] + 19] = 40;
     }},
    {"index count past the image",
     [](Bytes& b, const fixtures::VfxWrittenLayout& l) { PutBe32(b, l.records[12][0], 0x40000000); }},
    {"node child count past the image",
     [](Bytes& b, const fixtures::VfxWrittenLayout& l) { PutBe32(b, l.records[16][0] + 4, 0xFFFFFFFF); }},
};

class VfxResourceImageDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(VfxResourceImageDamage, FixRefusesAndChangesNothing) {
    fixtures::VfxWrittenLayout layout;
    Bytes image = fixtures::WriteVfxModel(vfxtest::SampleModel(), 4, 0, true, &layout);
    GetParam().apply(image, layout);
    // Copied after the damage, so the comparison shows that Fix checks the whole image before it
    // swaps anything: a refusal half way through would leave some words reversed.
    const Bytes before = image;
    F::ModelImage view;
    EXPECT_FALSE(view.Fix(image.data(), std::uint32_t(image.size()))) << GetParam().name;
    EXPECT_EQ(image, before);
    EXPECT_FALSE(view.IsFixed());
    EXPECT_EQ(view.GetRecord(0, 0), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, VfxResourceImageDamage, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& info) {
                             std::string n;
                             for (const char* p = info.param.name; *p; ++p)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

TEST(VfxResourceImage, DamagedAnimationAndInstanceImagesAreRefused) {
    Bytes animation = fixtures::WriteVfxAnimation(SampleAnimation(), 4, true);
    PutBe32(animation, 16 + 4, 0x1000);  // kind 1 counts more than the table holds
    const Bytes a0 = animation;
    F::AnimationImage a;
    EXPECT_FALSE(a.Fix(animation.data(), std::uint32_t(animation.size())));
    EXPECT_EQ(animation, a0);
    fixtures::VfxWrittenLayout layout;
    Bytes instance = fixtures::WriteVfxInstance(SampleInstance(), 4, true, &layout);
    // The record's count becomes 16,777,216; six arrays of four-byte entries would then need
    // 402,653,184 bytes.
    PutBe32(instance, layout.records[8][0], 0x01000000);  // kind-8 arrays past the image
    const Bytes i0 = instance;
    F::InstanceImage i;
    EXPECT_FALSE(i.Fix(instance.data(), std::uint32_t(instance.size())));
    EXPECT_EQ(instance, i0);
}

}  // namespace
