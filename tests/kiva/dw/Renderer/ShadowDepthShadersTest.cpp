// The shadow-map and depth families: member selection by the draw paths' rules, the values the
// drivers upload (journal of the stand-in device) and the families' life with the draw manager.
#include <gtest/gtest.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/Dw/Renderer/DrawManager.h>
#include <Kiva/Engine/Dw/Renderer/ShadowDepthShaders.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <plat/gpu/Testing.h>

#include <map>
#include <string>
#include <vector>

namespace {

namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace Mem = ::Varn::Kiva::Engine::Memory;
namespace probe = ::plat::gpu::testing;

// The indices are sums of letter bits, and the two families give the same letter different bits: D
// counts 2 in the shadow map but 1 in depth, C 4 against 2, T 8 against 4. An index of one family
// therefore means a different member in the other.
TEST(ShadowDepthSelect, TheDrawPathsPickTheirMembers) {
    // Shadow map: 1 + 2D + 4C + 8T.
    EXPECT_EQ(15, R::ShadowMapShader::SelectIndex(true, 0x2, 0.5f));
    // The name shows the letters from the highest bit down, F T C D Z, with an underscore for a
    // bit that is 0. Here 8 + 4 + 2 + 1 = 15: T from the first argument, C from flag 0x2, D from
    // the alpha of 0.5, and Z.
    EXPECT_STREQ("ShadowMap__TCDZ_ShaderDriver", R::ShadowMapShader::ClassName(15));
    EXPECT_EQ(1, R::ShadowMapShader::SelectIndex(false, 0, 1.0f));
    EXPECT_STREQ("ShadowMap_____Z_ShaderDriver", R::ShadowMapShader::ClassName(1));
    // Flag 0x4 or flag 0x2000 sets D on its own at full alpha: 1 + 2 = 3.
    EXPECT_EQ(3, R::ShadowMapShader::SelectIndex(false, 0x4, 1.0f));
    EXPECT_EQ(3, R::ShadowMapShader::SelectIndex(false, 0x2000, 1.0f));
    EXPECT_EQ(5, R::ShadowMapShader::SelectIndex(false, 0x2, 1.0f));
    EXPECT_STREQ("ShadowMap_______ShaderDriver", R::ShadowMapShader::ClassName(0));
    EXPECT_STREQ("ShadowMap_FTCDZ_ShaderDriver", R::ShadowMapShader::ClassName(31));
    // Depth: D + 2C + 4T + 8F; a propagated mesh is faded and dithered.
    EXPECT_EQ(9, R::DepthShader::SelectIndex(false, 0, 1.0f, true));
    EXPECT_STREQ("Depth_F__D_ShaderDriver", R::DepthShader::ClassName(9));
    EXPECT_EQ(0, R::DepthShader::SelectIndex(false, 0, 1.0f, false));
    EXPECT_EQ(1, R::DepthShader::SelectIndex(false, 0, 0.5f, false));
    // 0x6 holds both 0x2 and 0x4, so C (2) and D (1) join T (4).
    EXPECT_EQ(7, R::DepthShader::SelectIndex(true, 0x6, 1.0f, false));
    EXPECT_STREQ("Depth______ShaderDriver", R::DepthShader::ClassName(0));
    EXPECT_STREQ("Depth_FTCD_ShaderDriver", R::DepthShader::ClassName(15));
}

TEST(ShadowDepthValues, ComputedAsTheDriversUploadThem) {
    float v[4];
    const struct {
        float end, ratio, x, y;
    } fades[] = {{80, 0.8f, -0.0625f, 5.0f}, {80, 1.0f, -1000.0f, 80001.0f}};
    for (const auto& f : fades) {
        // With start = end x ratio and range = end - start, the expected pairs fit x = -1 / range
        // and y = 1 + start / range: 64 and 16 give -0.0625 and 5. Ratio 1 leaves a range of 0,
        // where the values are those of a range of 0.001 and stay finite.
        R::ShadowDepthValues::FadeFactor(f.end, f.ratio, v);
        EXPECT_NEAR(f.x, v[0], 1e-3f);
        // Floats near 80001 lie about 0.008 apart, hence the wider tolerance.
        EXPECT_NEAR(f.y, v[1], 1e-2f);
        EXPECT_EQ(0.0f, v[2]);
        EXPECT_EQ(0.0f, v[3]);
    }
    // The fade of view depth 64 is 1 and of 80 is 0.
    R::ShadowDepthValues::FadeFactor(80, 0.8f, v);
    EXPECT_NEAR(1.0f, 64 * v[0] + v[1], 1e-5f);
    EXPECT_NEAR(0.0f, 80 * v[0] + v[1], 1e-5f);
    const struct {
        float bias, z;
    } biases[] = {{10, 0.0002f}, {-1, 0.0f}, {0, 0.0f}};
    for (const auto& b : biases) {
        // A negative bias gives 0, not a negative offset, and the value fills all four components.
        R::ShadowDepthValues::ZBias(b.bias, v);
        for (float f : v) EXPECT_FLOAT_EQ(b.z, f) << b.bias;
    }
    R::ShadowDepthValues::DitherSize(true, v);
    EXPECT_EQ(1.0f / 256, v[0]);
    R::ShadowDepthValues::DitherSize(false, v);
    EXPECT_EQ(0.25f, v[3]);
    for (int channel : {0, 1, 2, 3, 4, -1}) {
        // v still holds the previous row, so ChannelMask has to write the zeros too: after channel
        // 0, channel 1 must set v[0] back to 0.
        R::ShadowDepthValues::ChannelMask(channel, v);
        const int row = channel >= 0 && channel <= 3 ? channel : 3;  // outside: the alpha row
        for (int i = 0; i < 4; ++i) EXPECT_EQ(i == row ? 1.0f : 0.0f, v[i]) << channel;
    }
}

class ShadowDepthFamilies : public ::testing::Test {
protected:
    void SetUp() override {
        probe::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        // The shader families live as long as this manager, so it is made after the device and
        // deleted before Finalize.
        manager_ = new (Mem::MakeTag("Test")) R::DrawManager();
    }
    void TearDown() override {
        delete manager_;
        RI::Finalize();
        probe::reset();
    }
    // Register -> four floats uploaded by one Apply of the member's driver.
    static std::map<std::uint32_t, std::vector<float>> Uploads(R::PixelShader* shader) {
        // Emptied first, so that the map holds nothing from SetUp or from an earlier shader.
        probe::clearJournal();
        shader->ApplyDrivers();
        std::map<std::uint32_t, std::vector<float>> out;
        for (const probe::Entry& e : probe::journal())
            if (e.op == probe::Op::SetPixelShaderConstant) out[e.index] = e.floats;
        return out;
    }
    static std::int32_t Register(R::PixelShader* shader, const char* name) {
        // find returns a position counted from 1, with 0 for an unknown name, which becomes -1
        // here. Cast to unsigned for a lookup in the upload map, -1 is a key that no upload has,
        // and at() throws.
        const std::uint32_t at = RI::FnvNameIndex::find(shader->shader->constants, name);
        return at ? std::int32_t(shader->shader->constants.entries[at - 1].registerIndex) : -1;
    }
    R::DrawManager* manager_ = nullptr;
};

TEST_F(ShadowDepthFamilies, MadeWithTheDrawManagerEachMemberWithItsDriver) {
    R::ShadowMapShader* shadow = R::GetShadowMapShader();
    R::DepthShader* depth = R::GetDepthShader();
    ASSERT_NE(nullptr, shadow);
    ASSERT_NE(nullptr, depth);
    for (R::PixelShader* s : shadow->shaders) {
        ASSERT_NE(nullptr, s);
        EXPECT_EQ(1u, s->driverCount);
        EXPECT_EQ(0, s->inArena);
    }
    for (R::PixelShader* s : depth->shaders) EXPECT_EQ(1u, s->driverCount);
    EXPECT_EQ(-1, shadow->memberZeroMark);
    delete manager_;
    // Cleared so that TearDown cannot delete the same manager twice if the test ends before the
    // next one is made.
    manager_ = nullptr;
    EXPECT_EQ(nullptr, R::GetShadowMapShader());
    EXPECT_EQ(nullptr, R::GetDepthShader());
    manager_ = new (Mem::MakeTag("Test")) R::DrawManager();
}

TEST_F(ShadowDepthFamilies, ApplyUploadsOnlyTheMembersOwnConstants) {
    R::DrawContext& c = manager_->Context();
    c.materialAlpha = 0.75f;
    c.alphaTestReference = 0.5f;
    c.alphaChannel = 3;
    c.shadowDepthValue = 10.0f;
    c.largeDither = 1;
    c.currentTag = nullptr;  // not a mesh draw: colorScale (1, 1, 1, 1)
    R::ShadowMapShader* shadow = R::GetShadowMapShader();
    // Member 0 has no constants at all.
    EXPECT_TRUE(Uploads(shadow->shaders[0]).empty());

    R::PixelShader* full = shadow->shaders[15];  // T C D Z
    const auto up = Uploads(full);
    // One upload for each of colorScale, channelMask, clipAlpha, zBias and ditherSize. The T
    // member has no alphaValue; member 7, without T, has it.
    EXPECT_EQ(5u, up.size());
    const auto at = [&](const char* name) { return up.at(std::uint32_t(Register(full, name))); };
    EXPECT_EQ((std::vector<float>{1, 1, 1, 1}), at("colorScale"));
    EXPECT_EQ((std::vector<float>{0, 0, 0, 1}), at("channelMask"));
    EXPECT_EQ((std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f}), at("clipAlpha"));
    EXPECT_FLOAT_EQ(0.0002f, at("zBias")[0]);
    EXPECT_EQ(1.0f / 256, at("ditherSize")[0]);
    EXPECT_EQ(-1, Register(full, "alphaValue"));

    R::PixelShader* plain = shadow->shaders[7];  // C D Z without T: the material alpha
    EXPECT_EQ((std::vector<float>{0.75f, 0.75f, 0.75f, 0.75f}),
              Uploads(plain).at(std::uint32_t(Register(plain, "alphaValue"))));

    // Depth F D: the fade.
    R::PixelShader* faded = R::GetDepthShader()->shaders[9];
    const auto depthUp = Uploads(faded);
    const std::vector<float>& fade = depthUp.at(std::uint32_t(Register(faded, "fadeFactor")));
    // The test sets no fade distances, so this pair comes from the context's initial state. It
    // equals FadeFactor for end 80 and ratio 0.8.
    EXPECT_NEAR(-0.0625f, fade[0], 1e-6f);
    EXPECT_NEAR(5.0f, fade[1], 1e-5f);
    EXPECT_EQ(-1, Register(faded, "zBias"));
}

}  // namespace
