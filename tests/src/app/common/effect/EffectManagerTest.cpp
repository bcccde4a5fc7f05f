// The game's effect manager switches the bridges' effect auto-release on.
#include <gtest/gtest.h>

#include <Kiva/Engine/KivaVfx/Kax/EffectCreator.h>
#include <app/common/effect/EffectManager.h>

namespace {

namespace Kax = Varn::Kiva::Engine::KivaVfx::Kax;

TEST(EffectManagerTest, ConstructionTurnsTheAutoReleaseSwitchOn) {
    Kax::SetEffectAutoRelease(false);
    EXPECT_FALSE(Kax::IsEffectAutoRelease()) << "off until the game's manager exists";
    {
        vireo::effect::EffectManager manager;
        EXPECT_TRUE(Kax::IsEffectAutoRelease());
    }
    EXPECT_TRUE(Kax::IsEffectAutoRelease()) << "the switch is the process's, not the manager's";
    Kax::SetEffectAutoRelease(false);
}

}  // namespace
