// The many-generate form controls: each copies its parameter block's form settings into its
// output block with the form kind, builds the form transform from its values, and the rows the
// table gives them.
#include <app/common/effect/KaxControl/Controls/ManyGenerateForm/ManyGenerateForm.h>

#include "PrinterHistory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace vireo::effect::KaxControl::Controls;
namespace MF = vireo::effect::KaxControl::Controls::ManyGenerateForm;

// Byte k of a block holds k + 1, so every copied byte says where it came from.
std::vector<std::uint8_t> Numbered(std::size_t n) {
    // Numbering from 1 keeps 0 free to mean "not copied". Values stay distinct up to 255 bytes,
    // far more than the blocks here need.
    std::vector<std::uint8_t> b(n);
    for (std::size_t k = 0; k < n; ++k) b[k] = std::uint8_t(k + 1);
    return b;
}

// Takes an offset within the whole work, where the parameters begin at byte 48; a smaller offset
// would index in front of the array.
std::uint8_t At(const MF::FormWork& w, std::uint32_t at) { return w.output.parameters[at - 48]; }

// The 0xEE fill makes any output byte that construct leaves unwritten stand out, because the tests
// expect either a block byte or 0.
MF::FormWork Fresh() {
    MF::FormWork w;
    std::memset(&w, 0xEE, sizeof w);
    // The fill would leave wild pointers here, and null is how a work without linked values looks.
    w.values[0] = w.values[1] = nullptr;
    return w;
}

// One run of n bytes, from an offset in the parameter block to an offset in the work.
struct Field {
    std::uint32_t from, to, n;
};

// Checks both directions: each listed run arrived, and every other byte from 48 up to end is 0.
// For the sphere the runs cover 48 to 67, so 68 to 95 must be cleared. Runs may overlap as long as
// they agree.
void ExpectFields(const MF::FormWork& w, const std::vector<std::uint8_t>& block, std::initializer_list<Field> fields,
                  std::uint32_t end) {
    std::vector<bool> copied(end - 48, false);
    for (const Field& f : fields)
        for (std::uint32_t k = 0; k < f.n; ++k) {
            EXPECT_EQ(At(w, f.to + k), block[f.from + k]) << "work byte " << f.to + k;
            copied[f.to + k - 48] = true;
        }
    for (std::uint32_t at = 48; at < end; ++at) {
        if (copied[at - 48]) continue;
        EXPECT_EQ(At(w, at), 0) << "work byte " << at << " is not the block's";
    }
}

TEST(ManyGenerateForm, EachFormCopiesItsFieldsToTheirPlaces) {
    {
        std::vector<std::uint8_t> block = Numbered(MF::kSphereParameterSize);
        // With all the other bits set, a construct that copied the whole byte would give 0xFE
        // where 0 is expected.
        block[29] = 0xFE;  // only bit 0 is the flag
        MF::FormWork w = Fresh();
        ASSERT_TRUE(MF::constructSphere(w, block.data(), std::uint32_t(block.size())));
        EXPECT_EQ(w.output.kind, kFormSphere);
        EXPECT_EQ(w.output.option, block[28]);
        EXPECT_EQ(w.output.flags, 0);
        ExpectFields(w, block, {{0, 48, 12}, {12, 60, 8}}, 96);
        block[29] = 0x01;
        ASSERT_TRUE(MF::constructSphere(w, block.data(), std::uint32_t(block.size())));
        EXPECT_EQ(w.output.flags, 1);
    }
    {
        const std::vector<std::uint8_t> block = Numbered(MF::kCylinderParameterSize);
        MF::FormWork w = Fresh();
        ASSERT_TRUE(MF::constructCylinder(w, block.data(), std::uint32_t(block.size())));
        EXPECT_EQ(w.output.kind, kFormCylinder);
        EXPECT_EQ(w.output.option, block[20]);
        ExpectFields(w, block, {{0, 48, 20}}, 96);
    }
    {
        const std::vector<std::uint8_t> block = Numbered(MF::kBoxParameterSize);
        MF::FormWork w = Fresh();
        ASSERT_TRUE(MF::constructBox(w, block.data(), std::uint32_t(block.size())));
        EXPECT_EQ(w.output.kind, kFormBox);
        EXPECT_EQ(w.output.option, block[44]);
        // Block bytes 4 to 7 and 20 to 23 are in no run, so work bytes 52 to 55 and 68 to 71 must
        // be 0, and so must 92 to 95 behind the last run.
        ExpectFields(w, block,
                     {{0, 48, 4}, {8, 56, 8}, {16, 64, 4}, {24, 72, 8}, {12, 60, 4}, {28, 76, 4}, {32, 80, 12}}, 96);
    }
}

TEST(ManyGenerateForm, AMissingOrShortBlockRefusesConstruction) {
    // One byte short of a box block.
    const std::vector<std::uint8_t> block = Numbered(47);
    const std::int32_t before = effect_test::countLines(kReportNotice, "resource error!");
    MF::FormWork w = Fresh();
    EXPECT_FALSE(MF::constructSphere(w, block.data(), MF::kSphereParameterSize - 1));
    EXPECT_FALSE(MF::constructCylinder(w, nullptr, 0));
    EXPECT_FALSE(MF::constructBox(w, block.data(), 47));
    // A bare work has no control data behind it, so no block.
    EXPECT_FALSE(MF::boxConstructSlot(&w));
    // Each of the four refusals reports exactly once, whether the block is null, too short or
    // cannot be found.
    EXPECT_EQ(effect_test::countLines(kReportNotice, "resource error!"), before + 4);
}

// Construct already builds a transform, here without values, and calc builds it again from
// whatever the value pointers refer to at that time.
TEST(ManyGenerateForm, TheTransformFollowsTheValuesEveryFrame) {
    MF::FormWork w = Fresh();
    const std::vector<std::uint8_t> block = Numbered(MF::kCylinderParameterSize);
    ASSERT_TRUE(MF::constructCylinder(w, block.data(), std::uint32_t(block.size())));
    // No values: scale 1, position at the origin.
    EXPECT_EQ(w.output.scale[0], 1.0f);
    EXPECT_EQ(w.output.scale[2], 1.0f);
    EXPECT_EQ(w.output.scale[3], 0.0f);
    EXPECT_EQ(w.output.position[1], 0.0f);
    // The scale's w is 7 so that copying all four components would show; the output must keep 0
    // there.
    const Vector position(1, 2, 3, 1), scale(4, 5, 6, 7);
    // The work holds only the addresses, so both vectors must live until calcSlot has run.
    w.values[0] = &position;
    w.values[1] = &scale;
    ASSERT_TRUE(MF::calcSlot(&w, 5000));
    EXPECT_EQ(w.output.position[0], 1.0f);
    EXPECT_EQ(w.output.position[2], 3.0f);
    EXPECT_EQ(w.output.scale[1], 5.0f);
    EXPECT_EQ(w.output.scale[3], 0.0f) << "the scale's w is not the value's";
    // Calc rewrites the transform alone and must leave alone what construct took from the block.
    EXPECT_EQ(w.output.kind, kFormCylinder) << "the settings stay";
}

// Pins the table rows by name. The version number of a form row equals the size of its parameter
// block, so changing a block's layout means changing its row too.
TEST(ManyGenerateForm, RowsOfTheFormControls) {
    struct Case {
        const char* name;
        std::uint16_t parameterSize;
    };
    for (const Case& c : {Case{"ManyGenerateFormSphere", 30}, Case{"ManyGenerateFormCylinder", 21},
                          Case{"ManyGenerateFormBox", 48}}) {
        const ControlModule* m = findGameModule(c.name);
        ASSERT_NE(m, nullptr) << c.name;
        EXPECT_EQ(m->version.bytes[0], 3) << c.name;
        EXPECT_EQ(m->version.version, c.parameterSize) << c.name;
        EXPECT_EQ(m->flags, 0x13u) << c.name;
        EXPECT_EQ(m->parameterCount, 2u) << c.name;
        EXPECT_NE(m->handlers.construct, nullptr) << c.name;
        EXPECT_NE(m->handlers.calc, nullptr) << c.name;
        EXPECT_EQ(m->workSize, sizeof(MF::FormWork)) << c.name;
    }
    // The character form has only the defaults it inherits through the abstract form.
    const ControlModule* chara = findGameModule("ManyGenerateFormChara");
    ASSERT_NE(chara, nullptr);
    // With no construct handler of its own, this form never fills an output from a block.
    EXPECT_EQ(chara->handlers.construct, nullptr);
    const ControlModule* form = findGameModule("ManyGenerateForm");
    ASSERT_NE(form, nullptr);
    EXPECT_STREQ(chara->baseName, form->name);
    ASSERT_NE(form->defaultStaticWork, nullptr);
    // The default output has to be usable as it stands: a scale of 1 on three axes with w 0, the
    // same as a constructed form without values.
    const auto* out = static_cast<const MF::FormOutput*>(form->defaultStaticWork);
    EXPECT_EQ(out->scale[0], 1.0f);
    EXPECT_EQ(out->scale[1], 1.0f);
    EXPECT_EQ(out->scale[2], 1.0f);
    EXPECT_EQ(out->scale[3], 0.0f);
    EXPECT_EQ(out->kind, 0);
}

}  // namespace
