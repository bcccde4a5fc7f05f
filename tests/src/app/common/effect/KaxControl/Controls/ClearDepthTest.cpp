// The depth clear: drawn, it clears the depth (and only the depth) to 1 through the render
// core of the stand-in device; without a core it does nothing.
#include <app/common/effect/KaxControl/Controls/ClearDepth/ClearDepth.h>
#include <app/common/effect/KaxControl/Controls/ControlTable.h>

#include <RenderDeviceFixture.h>

#include <gtest/gtest.h>

namespace {

namespace CD = vireo::effect::KaxControl::Controls::ClearDepth;
namespace G = vireo::effect::KaxControl::Controls;
namespace probe = vfxtest::probe;

// The stand-in device in a scene with a depth target bound (without one a depth clear records
// nothing).
class ClearDepthControl : public vfxtest::RenderDevice {
protected:
    void SetUp() override {
        RenderDevice::SetUp();
        depth_ = vfxtest::RI::CreateTexture2D(4, 4, 1, vfxtest::RI::kUsageDepthStencil, vfxtest::RI::kFormatD24S8);
        ASSERT_NE(depth_, nullptr);
        vfxtest::RI::SetDepthTarget(depth_->levelSurface);
        vfxtest::RI::BeginScene();
        probe::clearJournal();
    }
    void TearDown() override {
        vfxtest::RI::EndScene();
        vfxtest::RI::SetDepthTarget(nullptr);
        vfxtest::RI::DestroyTexture(depth_);
        RenderDevice::TearDown();
    }
    vfxtest::RI::Texture* depth_ = nullptr;
};

TEST_F(ClearDepthControl, DrawingClearsOnlyTheDepthToOne) {
    ASSERT_NE(Core(), nullptr);
    CD::ClearDepthWork work{};
    CD::drawSlot(&work, nullptr);
    const auto clears = Entries(probe::Op::Clear);
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0].type, 2u) << "depth only";
    ASSERT_FALSE(clears[0].floats.empty());
    EXPECT_EQ(clears[0].floats[0], 1.0f);
    EXPECT_EQ(clears[0].value, 0u) << "stencil";
    EXPECT_EQ(clears[0].color.a, 0.0f);
}

TEST_F(ClearDepthControl, WithoutACoreNothingIsCleared) {
    ::Varn::Kiva::Engine::KivaVfx::RenderInterface::DestroySingletons();
    ASSERT_EQ(Core(), nullptr);
    probe::clearJournal();
    CD::ClearDepthWork work{};
    CD::drawSlot(&work, nullptr);
    EXPECT_TRUE(Entries(probe::Op::Clear).empty());
}

TEST(ClearDepthRow, TheRowDrawsAndHasNoBlock) {
    const G::ControlModule* row = G::findGameModule("ClearDepth");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->handlers.draw, &CD::drawSlot);
    EXPECT_EQ(row->version.version, 0u);
}

}  // namespace
