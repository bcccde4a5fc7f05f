// The environment-info controller in the layout memory.
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutEnvironmentInfoController.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "LayoutTestSupport.h"

namespace {

namespace Lay = Varn::Kiva::Engine::Lay::Calyra;
namespace L = Lay::Layout;
namespace M = Varn::Kiva::Engine::Math;

class EnvironmentInfoTest : public laytest::LayMemoryFixture {};

TEST_F(EnvironmentInfoTest, StartsWithAZeroLastRowAndUnitWVectorsAlignedFor16Bytes) {
    auto* c = new (Lay::LayTag("Kiva.Lay.Layout.EnvInfo")) L::LayoutEnvironmentInfoController;
    ASSERT_NE(c, nullptr);
    M::Matrix44* m = c->GetMatrix(0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(m) % 16, 0u);
    const float expected[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0}};
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) EXPECT_EQ((*m)[r][k], expected[r][k]) << r << "," << k;
    for (int i = 0; i < 2; ++i) {
        M::Vector* v = c->GetVector(i);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(v) % 16, 0u);
        EXPECT_EQ(v->x, 0.0f);
        EXPECT_EQ(v->w, 1.0f);
    }
    c->SetVector(1, M::Vector(1, 2, 3, 4));
    EXPECT_EQ(c->GetVector(1)->z, 3.0f);
    EXPECT_EQ(c->GetVector(0)->z, 0.0f);
    delete c;
}

TEST_F(EnvironmentInfoTest, IndicesPastTheSlotsAreRefusedWithAReport) {
    L::LayoutEnvironmentInfoController c;
    memtest::LogCapture log;
    EXPECT_EQ(c.GetVector(2), nullptr);
    EXPECT_EQ(c.GetVector(-1), nullptr);
    EXPECT_EQ(c.GetMatrix(1), nullptr);
    c.SetVector(2, M::Vector(9, 9, 9, 9));
    M::Matrix44 junk;
    c.SetMatrix(1, junk);
    ASSERT_EQ(log.Lines().size(), 5u);
    for (const auto& line : log.Lines()) EXPECT_EQ(line.first, 2);
    EXPECT_EQ(c.GetVector(1)->x, 0.0f) << "a refused Set writes nothing";
}

}  // namespace
