// The many-generate motion controls: each copies its parameter block's motion settings into
// its output block with the motion kind and the per-particle record size, and the rows the
// table gives them.
#include <app/common/effect/KaxControl/Controls/Common/ManyGenerate.h>
#include <app/common/effect/KaxControl/Controls/ManyGenerateMotion/ManyGenerateMotion.h>
#include <app/common/effect/KaxControl/Controls/ManyGenerateUnit/ManyGenerateUnit.h>

#include "PrinterHistory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace vireo::effect::KaxControl::Controls;
namespace MM = vireo::effect::KaxControl::Controls::ManyGenerateMotion;

// Byte k of a block holds k + 1, so every copied byte says where it came from.
std::vector<std::uint8_t> Numbered(std::size_t n) {
    std::vector<std::uint8_t> b(n);
    for (std::size_t k = 0; k < n; ++k) b[k] = std::uint8_t(k + 1);
    return b;
}

// The output byte that sits at work byte at (32 onward), as the Part numbers them.
std::uint8_t At(const MM::MotionWork& w, std::uint32_t at) { return w.output.parameters[at - 32]; }

MM::MotionWork Fresh() {
    MM::MotionWork w;
    std::memset(&w, 0xEE, sizeof w);
    return w;
}

TEST(ManyGenerateMotionEmission, BoundKindsGiveTheRecordSizeOrRefuse) {
    struct Case {
        std::uint8_t bound;
        bool built;
        std::uint16_t size;
        bool reported;
    };
    const char* const refusal = "ManyGenerateMotionEmission not support bound";
    for (const Case& c : {Case{0, true, 48, false}, Case{1, true, 60, false}, Case{2, false, 0, true},
                          Case{3, false, 0, false}, Case{255, false, 0, false}}) {
        std::vector<std::uint8_t> block = Numbered(MM::kEmissionParameterSize);
        block[MM::kEmissionBoundKindAt] = c.bound;
        MM::MotionWork w = Fresh();
        const std::int32_t before = effect_test::countLines(kReportNotice, refusal);
        EXPECT_EQ(MM::constructEmission(w, block.data(), std::uint32_t(block.size())), c.built) << int(c.bound);
        EXPECT_EQ(effect_test::countLines(kReportNotice, refusal), before + (c.reported ? 1 : 0)) << int(c.bound);
        EXPECT_EQ(w.output.kind, MM::kKindEmission);
        if (!c.built) continue;
        EXPECT_EQ(w.output.size, c.size);
        EXPECT_EQ(std::memcmp(w.output.parameters, block.data(), block.size()), 0) << "the whole block, at work 32";
        EXPECT_EQ(w.output.pointer, 0u);
    }
}

TEST(ManyGenerateMotionSphereRotation, CopiesItsFieldsToTheirPlaces) {
    const std::vector<std::uint8_t> block = Numbered(MM::kSphereParameterSize);
    MM::MotionWork w = Fresh();
    ASSERT_TRUE(MM::constructSphere(w, block.data(), std::uint32_t(block.size())));
    EXPECT_EQ(w.output.kind, MM::kKindSphereRotation);
    EXPECT_EQ(w.output.size, 56);
    // {block offset, work byte, bytes}: the float at 0, 8 bytes at 8 (bytes 12 and 13 with them),
    // the float at 16 and the 8 bytes at 24.
    struct Field {
        std::uint32_t from, to, n;
    };
    for (const Field& f : {Field{0, 32, 4}, Field{8, 40, 8}, Field{12, 44, 1}, Field{13, 45, 1}, Field{16, 48, 4},
                           Field{24, 56, 8}})
        for (std::uint32_t k = 0; k < f.n; ++k) EXPECT_EQ(At(w, f.to + k), block[f.from + k]) << f.to + k;
    EXPECT_EQ(At(w, 36), 0) << "bytes not copied are cleared";
    EXPECT_EQ(At(w, 52), 0);
}

TEST(ManyGenerateMotionCylinderRotation, CopiesItsFieldsAndReadsNothingPastItsBlock) {
    // The 29-byte block sits in front of bytes that are not its own.
    std::vector<std::uint8_t> memory(32, 0xFF);
    const std::vector<std::uint8_t> block = Numbered(MM::kCylinderParameterSize);
    std::memcpy(memory.data(), block.data(), block.size());
    MM::MotionWork w = Fresh();
    ASSERT_TRUE(MM::constructCylinder(w, memory.data(), MM::kCylinderParameterSize));
    EXPECT_EQ(w.output.kind, MM::kKindCylinderRotation);
    EXPECT_EQ(w.output.size, 48);
    for (std::uint32_t k = 0; k < 4; ++k) EXPECT_EQ(At(w, 32 + k), block[k]);
    for (std::uint32_t k = 0; k < 24; ++k) EXPECT_EQ(At(w, 40 + k), k < 21 ? block[8 + k] : 0) << 40 + k;
    // The word at 28: its first byte is the block's last, the other three are not the block's.
    EXPECT_EQ(At(w, 60), block[28]);
    EXPECT_EQ(At(w, 61), 0);
    EXPECT_EQ(At(w, 63), 0);
}

TEST(ManyGenerateMotion, AMissingOrShortBlockRefusesConstruction) {
    const std::vector<std::uint8_t> block = Numbered(16);
    const std::int32_t before = effect_test::countLines(kReportNotice, "resource error!");
    MM::MotionWork w = Fresh();
    EXPECT_FALSE(MM::constructEmission(w, block.data(), 16));
    EXPECT_FALSE(MM::constructSphere(w, nullptr, 0));
    EXPECT_FALSE(MM::constructCylinder(w, block.data(), 16));
    // A bare work has no control data behind it, so no block.
    EXPECT_FALSE(MM::emissionConstructSlot(&w));
    EXPECT_EQ(effect_test::countLines(kReportNotice, "resource error!"), before + 4);
}

TEST(ManyGenerateMotion, RowsOfTheMotionControls) {
    struct Case {
        const char* name;
        std::uint16_t parameterSize;
        std::uint32_t eventMask;
    };
    for (const Case& c : {Case{"ManyGenerateMotionEmission", 88, 0x2}, Case{"ManyGenerateMotionSphereRotation", 32, 0},
                          Case{"ManyGenerateMotionCylinderRotation", 29, 0}}) {
        const ControlModule* m = findGameModule(c.name);
        ASSERT_NE(m, nullptr) << c.name;
        EXPECT_EQ(m->version.bytes[0], 3) << c.name;
        EXPECT_EQ(m->version.version, c.parameterSize) << c.name;
        EXPECT_EQ(m->flags, 0x1u) << c.name;
        EXPECT_EQ(m->eventMask, c.eventMask) << c.name;
        EXPECT_NE(m->handlers.construct, nullptr) << c.name;
        EXPECT_EQ(m->staticLinkCount, 0u) << c.name;
        EXPECT_EQ(m->workSize, sizeof(MM::MotionWork)) << c.name;
    }
}

// What a link to an interface no unit has reads: no motion record, and no particles.
TEST(ManyGenerateMotion, AbstractRowsGiveTheirDefaultOutputs) {
    const ControlModule* motion = findGameModule("ManyGenerateMotion");
    ASSERT_NE(motion, nullptr);
    ASSERT_NE(motion->defaultStaticWork, nullptr);
    EXPECT_EQ(motionDataSize(motion->defaultStaticWork), 0);
    const auto* bytes = static_cast<const std::uint8_t*>(motion->defaultStaticWork);
    for (std::size_t k = 0; k < sizeof(MM::MotionOutput); ++k) EXPECT_EQ(bytes[k], 0) << k;
    const ControlModule* unit = findGameModule("ManyGenerateUnit");
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(unit->defaultStaticWork, nullptr);
    const auto* out = static_cast<const ManyGenerateUnit::UnitOutput*>(unit->defaultStaticWork);
    EXPECT_EQ(out->count, 0);
    EXPECT_EQ(out->kind, ManyGenerateUnit::kKindTime);
    EXPECT_EQ(out->pending, 0);
    // The members inherit them through their base.
    EXPECT_STREQ(findGameModule("ManyGenerateUnitTime")->baseName, unit->name);
}

}  // namespace
