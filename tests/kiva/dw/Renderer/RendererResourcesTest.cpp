// The renderer's built-in resources on the device stand-in: shader constants, texel contents
// of every texture, the factories registered, and nothing left behind at destruction.
#include <Kiva/Engine/Common/ThreadRandom.h>
#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/Renderer/Material.h>
#include <Kiva/Engine/Dw/Renderer/MaterialPackNode.h>
#include <Kiva/Engine/Dw/Renderer/MeshSubStreamNode.h>
#include <Kiva/Engine/Dw/Renderer/ModelResourceNode.h>
#include <Kiva/Engine/Dw/Renderer/RendererResources.h>
#include <Kiva/Engine/Dw/Renderer/TextureResourceNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <gtest/gtest.h>
#include <plat/gpu/Gpu.h>
#include <plat/gpu/Testing.h>

#include <cstdint>
#include <cstring>

namespace {

namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace Res = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;
namespace Mem = ::Varn::Kiva::Engine::Memory;

// Texel (x, y) of level 0 of a plain texture, or of a cube face, as its memory bytes.
std::uint32_t Texel(RI::Texture* texture, std::uint32_t x, std::uint32_t y, std::int32_t face = -1) {
    // The default face of -1 picks the plain texture, and a face from 0 up picks the cube, so
    // callers must pass a face exactly when the texture is a cube.
    plat::gpu::Surface* level =
        face < 0 ? texture->texture->GetSurfaceLevel(0) : texture->cube->GetCubeMapSurface(std::uint32_t(face), 0);
    // This value comes back when there is no surface. It equals none of the texels expected below,
    // so a missing level fails the comparison instead of passing as black.
    std::uint32_t texel = 0xDEADBEEFu;
    if (!level) return texel;
    // A texel is four bytes, so (15, 15) is read at byte 60 of row 15. The copy keeps the bytes as
    // they lie in memory.
    std::memcpy(&texel, static_cast<const std::uint8_t*>(level->Row(y)) + 4 * x, 4);
    level->Release();
    return texel;
}

class RendererResources : public ::testing::Test {
protected:
    // The order matters: the device must exist before the resources, and both the count and the
    // seed must be taken before they are built.
    void SetUp() override {
        plat::gpu::testing::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        // A set left by an earlier test goes first, so the factories found later were registered
        // after this point.
        Res::DestroyResourceFactorySet();
        // Counted after the device is made and before the resources are, so whatever the device
        // itself holds belongs to the baseline.
        live_ = plat::gpu::testing::liveResources();
        // The rotation texture is filled from this generator. Another draw between the seed and
        // that fill would change the texels the test expects.
        Varn::Kiva::Engine::Common::SeedThreadRandom();
        resources_ = new (Mem::MakeTag("Test")) R::RendererResources();
    }
    void TearDown() override {
        // The destruction test has already deleted the object and nulled the pointer, in which
        // case this does nothing.
        delete resources_;
        // The factories outlive the resources, so the set needs its own destruction. The device
        // goes last, after everything that was built on it.
        Res::DestroyResourceFactorySet();
        Varn::Kiva::Engine::Common::SeedThreadRandom();
        RI::Finalize();
        plat::gpu::testing::reset();
    }
    std::uint32_t live_ = 0;
    R::RendererResources* resources_ = nullptr;
};

TEST_F(RendererResources, ShadersCarryTheirConstants) {
    EXPECT_EQ(resources_, R::GetRendererResources());
    ASSERT_NE(nullptr, resources_->fadeVertexShader);
    ASSERT_NE(nullptr, resources_->fillVertexShader);
    ASSERT_NE(nullptr, resources_->screenVertexShader);
    // Register 0 is a valid answer, hence "at least 0". A name the shader does not have gives -1,
    // as the last check shows.
    EXPECT_GE(RI::ConstantRegister(resources_->fadePixelShader, "s_alpha"), 0);
    EXPECT_GE(RI::ConstantRegister(resources_->fillPixelShader, "s_color"), 0);
    EXPECT_GE(RI::ConstantRegister(resources_->screenPixelShader, "s_color"), 0);
    EXPECT_EQ(-1, RI::ConstantRegister(resources_->fillPixelShader, "s_alpha"));
}

TEST_F(RendererResources, TexturesHoldTheirTexels) {
    // Indexed like defaultTextures: opaque white, opaque black, opaque mid grey, all zero, and the
    // same grey again. The list must keep kDefaultTextureCount entries, or the loop reads past its
    // end.
    const std::uint32_t defaults[] = {0xFFFFFFFFu, 0xFF000000u, 0xFF808080u, 0x00000000u, 0xFF808080u};
    for (int i = 0; i < R::RendererResources::kDefaultTextureCount; ++i) {
        ASSERT_NE(nullptr, resources_->defaultTextures[i]);
        RI::Texture* t = resources_->defaultTextures[i]->GetTexture();
        ASSERT_NE(nullptr, t) << i;
        EXPECT_EQ(1u, t->width);
        EXPECT_EQ(defaults[i], Texel(t, 0, 0)) << i;
    }
    // The black texture is entry 1, with full alpha, and not the all-zero entry 3.
    EXPECT_EQ(resources_->defaultTextures[1]->GetTexture(), resources_->GetBlackTexture());

    ASSERT_NE(nullptr, resources_->ditherTexture);
    EXPECT_EQ(0x48484848u, Texel(resources_->ditherTexture, 1, 2));
    EXPECT_EQ(0xF8F8F8F8u, Texel(resources_->ditherTexture, 0, 0));
    EXPECT_EQ(0xA8A8A8A8u, Texel(resources_->ditherTexture, 3, 3));

    ASSERT_NE(nullptr, resources_->noiseTexture);
    EXPECT_EQ(256u, resources_->noiseTexture->width);
    // The top byte follows the dither pattern with a period of 4: (5, 6) reduces to (1, 2), which
    // holds 0x48, and (255, 255) to (3, 3), which holds 0xA8. The lower 24 bits are not checked.
    EXPECT_EQ(0x48u, Texel(resources_->noiseTexture, 5, 6) >> 24);
    EXPECT_EQ(0xA8u, Texel(resources_->noiseTexture, 255, 255) >> 24);

    // The shared generator at its published start values.
    ASSERT_NE(nullptr, resources_->rotationTexture);
    EXPECT_EQ(64u, resources_->rotationTexture->width);
    EXPECT_EQ(0x0000D11Eu, Texel(resources_->rotationTexture, 0, 0));
    EXPECT_EQ(0x0000E3CEu, Texel(resources_->rotationTexture, 1, 0));

    ASSERT_NE(nullptr, resources_->blackCube);
    // Checked before the loop because Texel goes straight through this pointer when given a face.
    ASSERT_NE(nullptr, resources_->blackCube->cube);
    // First and last texel of a 16 by 16 face. Alpha is zero too, unlike the default black
    // texture.
    for (int face = 0; face < 6; ++face) {
        EXPECT_EQ(0u, Texel(resources_->blackCube, 0, 0, face)) << face;
        EXPECT_EQ(0u, Texel(resources_->blackCube, 15, 15, face)) << face;
    }
}

TEST_F(RendererResources, FactoriesAreRegistered) {
    Res::ResourceFactorySet* set = Res::GetResourceFactorySet();
    ASSERT_NE(nullptr, set);
    // GetFactory takes the address of the type, so each constant is copied to a variable first.
    const std::uint32_t dds = R::kTypeDds, txb = R::kTypeTxb, mpm = R::kTypeMaterialPack, msst = R::kTypeMeshSubStream;
    // dynamic_cast gives null both for a missing factory and for one of another class, so one
    // check covers both.
    EXPECT_NE(nullptr, dynamic_cast<R::TextureResourceNodeFactory*>(set->GetFactory(&dds)));
    EXPECT_NE(nullptr, dynamic_cast<R::TextureResourceNodeDDXFactory*>(set->GetFactory(&txb)));
    EXPECT_NE(nullptr, dynamic_cast<R::MaterialPackNodeFactory*>(set->GetFactory(&mpm)));
    EXPECT_NE(nullptr, dynamic_cast<R::MeshSubStreamNodeFactory*>(set->GetFactory(&msst)));
    const std::uint32_t wrb = R::kTypeModel;
    EXPECT_NE(nullptr, dynamic_cast<R::ModelResourceNodeFactory*>(set->GetFactory(&wrb)));
    // "sdw" entries become material nodes exactly like "sdrb", through a second factory.
    const std::uint32_t sdrb = R::kTypeMaterial, sdw = R::kTypeMaterialAlt;
    EXPECT_NE(nullptr, dynamic_cast<R::MaterialResourceNodeFactory*>(set->GetFactory(&sdrb)));
    EXPECT_NE(nullptr, dynamic_cast<R::MaterialResourceNodeFactory*>(set->GetFactory(&sdw)));
    EXPECT_NE(set->GetFactory(&sdrb), set->GetFactory(&sdw));
}

TEST_F(RendererResources, DestructionLeavesNothingBehind) {
    // Without this the equality below would also hold for resources that never created anything on
    // the device.
    EXPECT_GT(plat::gpu::testing::liveResources(), live_);
    delete resources_;
    // Keeps TearDown from deleting the object a second time.
    resources_ = nullptr;
    EXPECT_EQ(live_, plat::gpu::testing::liveResources());
    EXPECT_EQ(nullptr, R::GetRendererResources());
    // The factories stay with the set.
    const std::uint32_t txb = R::kTypeTxb;
    EXPECT_NE(nullptr, Res::GetResourceFactorySet()->GetFactory(&txb));
}

}  // namespace
