// Layout tools over screen environments and trigger boxes: the screen-environment parameter
// record read from writer-built records (version gates, defaults, the CF and CE ranges, the
// colour table), and the area point tests over placed trigger boxes with real bodies.
#include <Kiva/Engine/Lay/Calyra/Layout/ScreenEnvBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/TriggerBoxBaseObject.h>
#include <Kiva/Engine/Lay/Default/Misc/ScreenEnv/LayToolScreenEnvironment.h>
#include <gtest/gtest.h>

#include <memory>

#include "BoxPlacementSupport.h"

namespace {

using namespace boxtest;
namespace M = Varn::Kiva::Engine::Lay::Default::Misc;
using Record = M::ScreenEnvironmentParameters;

class ScreenEnvReadTest : public BoxFixture {
protected:
    // A record of the version with an enabled block D (both layouts), SD, G, B, the view
    // 0x5369 and the parameter blocks CS (sub-version 4 stores values 0 to 52), FC and PM,
    // each enabled.
    std::uint32_t Full(std::uint8_t version, std::vector<float> cs = std::vector<float>(53, 0.5f),
                       std::uint8_t csSubVersion = 4) {
        const std::uint32_t record = writer.ScreenEnv("Env", version, 2);
        const std::uint32_t d = writer.ScreenEnvBlock(record, 40, 212);
        writer.U8(d + 108, 1);
        writer.U8(d + 207, 1);
        writer.F32(d + 156, 450.0f);  // pair E, late layout
        writer.F32(d + 160, 601.0f);
        writer.F32(d + 140, 1.5f);
        const std::uint32_t g = writer.ScreenEnvBlock(record, 52, 120);
        writer.U8(g + 117, 1);
        writer.U8(g + 116, 3);
        writer.F32(g + 76, 7.6f);
        writer.F32(g + 96, 9.6f);
        writer.F32(g + 112, 11.2f);
        const std::uint32_t b = writer.ScreenEnvBlock(record, 32, 72);
        writer.U8(b + 41, 1);
        const std::uint32_t view = writer.ScreenEnvView(record, 80, L::kScreenEnvTagView5369, 2);
        writer.U8(view + 23, 1);
        writer.ScreenEnvParams(record, 100, L::kScreenEnvTagSD, 0, 1, {0.25f, -1.0f, 0.5f});
        writer.ScreenEnvParams(record, 92, L::kScreenEnvTagCS, csSubVersion, 0x03, cs);
        writer.ScreenEnvParams(record, 96, L::kScreenEnvTagFC, 0, 1, {0.5f, 12.0f});
        writer.ScreenEnvParams(record, 112, L::kScreenEnvTagPM, 0, 1, {70.0f, 0.7f});
        return record;
    }
    L::ScreenEnvBaseObject* Env(std::uint32_t record) {
        auto* env = static_cast<L::ScreenEnvBaseObject*>(Base(L::kScreenEnvBaseType, record));
        env->Setup(L::LayoutSetupContext());
        return env;
    }
    std::unique_ptr<Record> Read(L::IScreenEnvBaseObject* env) {
        auto r = std::make_unique<Record>();
        std::memset(static_cast<void*>(r.get()), 0xAB, sizeof *r);
        M::ReadScreenEnvironment(r.get(), env);
        return r;
    }
};

TEST_F(ScreenEnvReadTest, Version14FillsOnlyDShadowDirectionGAndTheTable) {
    auto r = Read(Env(Full(14)));
    EXPECT_EQ(1, r->d.present);
    EXPECT_EQ(1, r->sd.present);
    EXPECT_EQ(1, r->g.present);
    EXPECT_EQ(1, r->lut.present);
    EXPECT_EQ(0, r->pm.present);
    EXPECT_EQ(0, r->cs.present);
    EXPECT_EQ(0, r->b.present);
    EXPECT_EQ(0, r->fc.present);
    EXPECT_EQ(0.0f, r->cs.head[0]) << "a group left out is reset, not left as it was";
    EXPECT_EQ(0, r->x1.present + r->x2.present + r->x3.present + r->x4.present + r->x5.present);
    // D: the range is at least 600.
    EXPECT_EQ(600.0f, r->d.range[0]);
    EXPECT_EQ(601.0f, r->d.range[1]);
    EXPECT_EQ(1.5f, r->d.split[0]);
    EXPECT_EQ(0.99f, r->d.fade);
    EXPECT_EQ(800, r->d.size[1]);
    EXPECT_EQ(20, r->d.integers[2]);
    EXPECT_EQ(0.25f, r->sd.vector[0]);
    EXPECT_EQ(-1.0f, r->sd.vector[1]);
    EXPECT_EQ(1.0f, r->sd.vector[3]);
    EXPECT_EQ(3, r->g.mode);
    EXPECT_EQ(7.6f, r->g.values[0]);
    EXPECT_EQ(9.6f, r->g.vectors[2][1]);  // vector 92, second float
    EXPECT_EQ(1.0f, r->g.vectors[1][3]);
    EXPECT_EQ(11.2f, r->g.last);
    // The view's table word is never set, so the default table is copied.
    EXPECT_EQ(1.0f, r->lut.weight);
    EXPECT_EQ(0x11223300u, r->lut.table[1 * 256 + 2 * 16 + 3]);
    EXPECT_EQ(0xFFFFFF00u, r->lut.table[4095]);
    EXPECT_EQ(0u, r->lut.table[0]);
}

TEST_F(ScreenEnvReadTest, LaterVersionsFillTheColourGlareAndRendererGroups) {
    auto r = Read(Env(Full(18)));
    EXPECT_EQ(1, r->pm.present);
    EXPECT_EQ(70.0f, r->pm.values[0]);
    EXPECT_EQ(0.7f, r->pm.values[1]);
    EXPECT_EQ(1, r->b.present);
    EXPECT_EQ(0.8f, r->b.first);
    EXPECT_EQ(0.05f, r->b.values[3]);
    EXPECT_EQ(1, r->fc.present);
    EXPECT_EQ(0.5f, r->fc.values[0]);
    EXPECT_EQ(12.0f, r->fc.values[1]);
    EXPECT_EQ(1, r->fc.integer);
    ASSERT_EQ(1, r->cs.present);
    EXPECT_EQ(1, r->cs.flag1);
    EXPECT_EQ(0.0f, r->cs.flag2);
    EXPECT_EQ(0.0f, r->cs.weightA);
    EXPECT_EQ(1.0f, r->cs.values[9]) << "value 56 is never stored";
    // A CS block without value 53 gives 2000 for 53 and for 54.
    EXPECT_EQ(0.5f, r->cs.rangeC[3]);
    EXPECT_EQ(2000.0f, r->cs.rangeC[4]);
    EXPECT_EQ(2000.0f, r->cs.rangeC[5]);
    EXPECT_EQ(1.0f, r->cs.constantA);
    // Group G needs bit 1 of the record's flag word.
    writer = laytest::LybWriter();
    built = {};
    const std::uint32_t record = Full(18);
    writer.U32(record + 16, 0);
    EXPECT_EQ(0, Read(Env(record))->g.present);
}

TEST_F(ScreenEnvReadTest, CFAndCEReplaceTheirRangesOnlyWhenEnabled) {
    std::vector<float> cs(55);
    for (std::size_t i = 0; i < cs.size(); ++i) cs[i] = 100.0f + float(i);
    // CF present but its flag clear: the CS values stay and weight A is 0.
    std::uint32_t record = Full(17, cs, 7);
    writer.ScreenEnvParams(record, 104, L::kScreenEnvTagCF, 0, 0x00, std::vector<float>(17, 7.0f));
    writer.ScreenEnvParams(record, 108, L::kScreenEnvTagCE, 0, 0x01, {1, 2, 3, 4, 250});
    auto r = Read(Env(record));
    ASSERT_EQ(1, r->cs.present);
    EXPECT_EQ(0.0f, r->cs.weightA);
    EXPECT_EQ(131.0f, r->cs.rangeA[0]);
    EXPECT_EQ(147.0f, r->cs.tail[3]);
    // CE enabled at sub-version 0: value 5 is not stored, so CS 54 takes the value read for 4.
    EXPECT_EQ(1.0f, r->cs.weightB);
    EXPECT_EQ(1.0f, r->cs.rangeC[0]);
    EXPECT_EQ(4.0f, r->cs.rangeC[3]);
    EXPECT_EQ(250.0f, r->cs.rangeC[4]);
    EXPECT_EQ(250.0f, r->cs.rangeC[5]);

    writer = laytest::LybWriter();
    built = {};
    record = Full(17, cs, 7);
    std::vector<float> cf(17);
    for (std::size_t i = 0; i < cf.size(); ++i) cf[i] = float(i);
    writer.ScreenEnvParams(record, 104, L::kScreenEnvTagCF, 0, 0x01, cf);
    writer.ScreenEnvParams(record, 108, L::kScreenEnvTagCE, 1, 0x00, {1, 2, 3, 4, 5, 6});
    r = Read(Env(record));
    EXPECT_EQ(1.0f, r->cs.weightA);
    EXPECT_EQ(0.0f, r->cs.rangeA[0]);
    EXPECT_EQ(9.0f, r->cs.rangeA[9]);
    EXPECT_EQ(1.0f, r->cs.constantA) << "the constants stay";
    EXPECT_EQ(12.0f, r->cs.rangeB[2]);
    EXPECT_EQ(16.0f, r->cs.tail[3]);
    EXPECT_EQ(124.0f, r->cs.tail[4]) << "past the CF range: CS value 24";
    EXPECT_EQ(0.0f, r->cs.weightB) << "CE present, flag clear";
    EXPECT_EQ(153.0f, r->cs.rangeC[4]);
}

TEST_F(ScreenEnvReadTest, AbsentOrOldRecordsLeaveTheRecordReset) {
    auto r = Read(nullptr);
    EXPECT_EQ(0, r->d.present);
    EXPECT_EQ(0u, r->lut.table[100]);
    const std::uint32_t record = Full(6);
    r = Read(Env(record));
    EXPECT_EQ(0, r->d.present) << "D needs version 7";
    EXPECT_EQ(0, r->lut.present) << "no tagged blocks before version 13";
    EXPECT_EQ(1, r->g.present);
}

class AreaBoxTest : public BoxFixture {
protected:
    // A trigger box of the record's shape kind placed with a body; its inverse world matrix.
    PlacedBox* Area(std::uint8_t kind, Vector scale, Vector at, Matrix44* worldToLocal = nullptr) {
        auto* base = Base(8, BoxRecord(L::kClassTriggerBox, {{17, kind}}));
        PlacedBox* instance = Place(base, scale, at);
        EXPECT_TRUE(instance->InitializeTypeSpec());
        EXPECT_NE(nullptr, BodyOf(instance));
        if (worldToLocal)
            static_cast<L::ITriggerBoxInstanceObjectProperty*>(instance->GetProperty())->GetInverseWorldMatrix(worldToLocal);
        return instance;
    }
    static constexpr M::AreaRectangle kWide{-10, -10, 10, 10};
};

TEST_F(AreaBoxTest, ThePointMustLieStrictlyInsideTheRectangleAndTheUnitBox) {
    Matrix44 toLocal;
    PlacedBox* box = Area(0, Vector(1, 1, 1, 0), Vector(0, 0, 0, 1), &toLocal);
    // The body's centre sits half a box above the instance origin.
    EXPECT_TRUE(M::IsPointInAreaBox(box, Vector(0.4f, 0.5f, 0.4f, 1), kWide, toLocal));
    EXPECT_FALSE(M::IsPointInAreaBox(box, Vector(0.4f, 0.5f, 0.4f, 1), M::AreaRectangle{-1, -1, 0.4f, 1}, toLocal))
        << "on the rectangle's edge";
    EXPECT_FALSE(M::IsPointInAreaBox(box, Vector(0.4f, 0.5f, 0.4f, 1), M::AreaRectangle{0.4f, -1, 1, 1}, toLocal));
    EXPECT_FALSE(M::IsPointInAreaBox(box, Vector(0.5f, 0.5f, 0.0f, 1), kWide, toLocal)) << "on the box's face";
    EXPECT_FALSE(M::IsPointInAreaBox(box, Vector(0.0f, 1.2f, 0.0f, 1), kWide, toLocal));
    EXPECT_FALSE(M::IsPointInAreaBox(nullptr, Vector(0, 0.5f, 0, 1), kWide, toLocal));
}

TEST_F(AreaBoxTest, RoundBodiesCutTheirCorners) {
    struct Case {
        std::uint8_t kind;
        Vector local;
        bool inside;
    };
    const Case cases[] = {
        {0, Vector(0.4f, 0, 0.4f, 1), true},        // box
        {2, Vector(0.4f, 0, 0.4f, 1), false},       // cylinder: 0.32 > 0.25
        {2, Vector(0.3f, 0.45f, 0.3f, 1), true},    // its height is not rounded
        {1, Vector(0.3f, 0.3f, 0.3f, 1), false},    // sphere: 0.27 > 0.25
        {1, Vector(0.25f, 0.25f, 0.25f, 1), true},
        {3, Vector(0.4f, 0.4f, 0.0f, 1), true},     // plate: a box
    };
    // Every record is written before the chunk is built.
    std::vector<std::uint32_t> records;
    for (const Case& c : cases) records.push_back(BoxRecord(L::kClassTriggerBox, {{17, c.kind}}));
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(int(c.kind));
        Matrix44 toLocal, toWorld;
        PlacedBox* box = Place(Base(8, records[i]));
        ASSERT_TRUE(box->InitializeTypeSpec());
        static_cast<L::ITriggerBoxInstanceObjectProperty*>(box->GetProperty())->GetInverseWorldMatrix(&toLocal);
        toLocal.inverseAffine(toWorld);
        Vector world;
        toWorld.transformPoint(world, c.local);
        EXPECT_EQ(c.inside, M::IsPointInAreaBox(box, world, kWide, toLocal));
    }
}

TEST_F(AreaBoxTest, OnlyTriggerBoxesHaveAreas) {
    const std::uint32_t record = writer.ScreenEnv("Env", 13);
    PlacedBox* volume = Place(Base(L::kScreenEnvBaseType, record));
    Matrix44 identity;
    identity.setIdentity();
    EXPECT_FALSE(M::IsPointInAreaBox(volume, Vector(0.1f, 0.1f, 0.1f, 1), kWide, identity));
    EXPECT_FALSE(M::IsPointInAreaBoxFast(volume, Vector(0.1f, 0.1f, 0.1f, 1)));
}

TEST_F(AreaBoxTest, TheFastFormsSquareComesFromTheLargestScaleComponent) {
    PlacedBox* box = Area(0, Vector(1, 1, 3, 0), Vector(10, 0, 10, 1));
    // Local (0.4, 0, 0.4): z lies 1.2 from the centre, outside a square of the x scale.
    EXPECT_TRUE(M::IsPointInAreaBoxFast(box, Vector(10.4f, 0.5f, 11.2f, 1)));
    EXPECT_FALSE(M::IsPointInAreaBoxFast(box, Vector(10.4f, 0.5f, 13.0f, 1))) << "on the square's edge";
    EXPECT_FALSE(M::IsPointInAreaBoxFast(box, Vector(10.6f, 0.5f, 10.0f, 1))) << "inside the square, outside the box";
    EXPECT_FALSE(M::IsPointInAreaBoxFast(nullptr, Vector(10, 0.5f, 10, 1)));
}

}  // namespace
