// A context's resource and shader manager: made with the context over the render device (the
// bridge's own in the bridge's context), the one post pass published is the live manager's,
// released before the render interface goes, and absent without a device.
#include "RenderDeviceFixture.h"

#include <Kiva/Engine/KivaVfx/Kax/KivaContext.h>
#include <Kiva/Engine/KivaVfx/Kax/KivaManager.h>
#include <Kiva/Engine/KivaVfx/Kax/KivaResourceManager.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Manager.h>
#include <Kiva/Engine/Vfx/Kax/Resource/Manager.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Material/DataTableMap.h>

#include <gtest/gtest.h>

namespace {

namespace Kax = ::Varn::Kiva::Engine::Vfx::Kax;
namespace KK = ::Varn::Kiva::Engine::KivaVfx::Kax;
namespace Sh = ::Varn::Kiva::Engine::Vfx::Kax::Resource::Shader;
namespace Mat = ::Varn::Kiva::Engine::Vfx::VfxResourceModel::Material;

using ContextManagers = vfxtest::RenderDevice;

TEST_F(ContextManagers, TheBridgesContextHoldsTheBridgesManagerAndItsPassIsTheOnePublished) {
    {
        KK::KivaManager manager(nullptr);
        manager.CreateDefaultContext();
        Kax::Context* context = manager.GetDefaultContext();
        ASSERT_NE(context, nullptr);
        Kax::Resource::Manager* shaders = context->GetResourceManager();
        ASSERT_NE(dynamic_cast<KK::Resource::KivaResourceManager*>(shaders), nullptr);
        EXPECT_EQ(shaders->GetContext(), context);
        for (std::uint32_t i = 0; i < Sh::ShaderManager::kLayouts; ++i)
            EXPECT_NE(shaders->GetLayout(i).declaration, nullptr) << i;
        // The base's manager went before the bridge's was made: the pass is the live one's.
        EXPECT_EQ(Sh::GetPostPass(Sh::ShaderManager::kRadialBlurPostPass), &shaders->GetRadialBlur());
        ASSERT_NE(Mat::GetMaterialParameterTable(), nullptr);
        // Terminate releases it while the render interface it used is still there.
        manager.Terminate();
        EXPECT_EQ(context->GetResourceManager(), nullptr);
        EXPECT_EQ(Sh::GetPostPass(Sh::ShaderManager::kRadialBlurPostPass), nullptr);
        EXPECT_EQ(Mat::GetMaterialParameterTable(), nullptr) << "the table it made went with it";
    }
    EXPECT_EQ(Sh::GetPostPass(Sh::ShaderManager::kRadialBlurPostPass), nullptr);
}

TEST_F(ContextManagers, AnEffectsContextMakesItsOwnManagerAndLeavesATableItFoundToItsMaker) {
    Mat::CreateMaterialParameterTable();
    Mat::DataTableMap* table = Mat::GetMaterialParameterTable();
    {
        Kax::Manager manager(nullptr);
        manager.CreateDefaultContext();
        Kax::Resource::Manager* shaders = manager.GetDefaultContext()->GetResourceManager();
        ASSERT_NE(shaders, nullptr);
        EXPECT_EQ(dynamic_cast<KK::Resource::KivaResourceManager*>(shaders), nullptr);
        EXPECT_EQ(Sh::GetPostPass(Sh::ShaderManager::kRadialBlurPostPass), &shaders->GetRadialBlur());
    }
    EXPECT_EQ(Sh::GetPostPass(Sh::ShaderManager::kRadialBlurPostPass), nullptr);
    EXPECT_EQ(Mat::GetMaterialParameterTable(), table);
    Mat::DestroyMaterialParameterTable();
}

TEST(ContextWithoutDevice, HasNoResourceManager) {
    ASSERT_EQ(::Varn::Kiva::Engine::Vfx::RenderInterface::GetCore(), nullptr);
    EXPECT_FALSE(Kax::Context::CanMakeResourceManager());
    {
        Kax::Manager manager(nullptr);
        manager.CreateDefaultContext();
        EXPECT_EQ(manager.GetDefaultContext()->GetResourceManager(), nullptr);
    }
    KK::KivaManager bridge(nullptr);
    bridge.CreateDefaultContext();
    EXPECT_EQ(bridge.GetDefaultContext()->GetResourceManager(), nullptr);
}

}  // namespace
