// The debug font texture from an uncompressed DDS that ImageMagick wrote at build time.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <app/common/GameMain/DebugFontTextureDDS.h>
#include <plat/gpu/Gpu.h>
#include <plat/gpu/Testing.h>

#include "../io/IoFixture.h"

namespace {

namespace RI = Varn::Kiva::Engine::Dw::RenderInterface;
using RI::Util::DebugText::DebugFontTextureDDS;

// Loads the debug font texture from a DDS file in a test data folder and checks its size, one
// pixel and the failure cases. Each test runs with a fresh render device, and putFont supplies the
// file where a test needs it.
class DebugFontTextureTest : public vireo::io::test::ControllerFixture {
protected:
    void SetUp() override {
        ControllerFixture::SetUp();
        plat::gpu::testing::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
    }
    void TearDown() override {
        // Teardown runs in the reverse order of SetUp, so the renderer is finalized before the GPU
        // state is reset.
        RI::Finalize();
        plat::gpu::testing::reset();
        ControllerFixture::TearDown();
    }
    void putFont() {
        std::ifstream in(DEBUG_FONT_DDS, std::ios::binary);
        const std::vector<std::uint8_t> dds((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A DDS file starts with 128 bytes of magic and header, so anything longer carries pixel
        // data.
        ASSERT_GT(dds.size(), 128u);
        ASSERT_TRUE(plat::fs::createFolders(dataPath("sys/debug").c_str()));
        writeData(DebugFontTextureDDS::kPath, dds);
    }
};

TEST_F(DebugFontTextureTest, BuildsTheTextureFromEitherDebugFolder) {
    putFont();
    for (std::uint32_t state : {0u, DebugFontTextureDDS::kUsbStateFlag}) {
        DebugFontTextureDDS font(DebugFontTextureDDS::kRequiredApplicationFlag, state);
        ASSERT_NE(nullptr, font.texture()) << state;
        EXPECT_EQ(8u, font.texture()->width);
        EXPECT_EQ(4u, font.texture()->height);
        plat::gpu::Surface* level = font.texture()->texture->GetSurfaceLevel(0);
        EXPECT_EQ(1.0f, level->ReadPixel(3, 2).r);
        EXPECT_EQ(0.0f, level->ReadPixel(3, 2).g);
        // GetSurfaceLevel hands out a reference that the caller has to release.
        level->Release();
    }
}

TEST_F(DebugFontTextureTest, AMissingOrDamagedFileLeavesNoTexture) {
    // This must come before the write below, while no file exists yet.
    DebugFontTextureDDS missing(0x3, 0);
    EXPECT_EQ(nullptr, missing.texture());
    ASSERT_TRUE(plat::fs::createFolders(dataPath("sys/debug").c_str()));
    // 64 bytes are too few even for the 128-byte header.
    writeData(DebugFontTextureDDS::kPath, std::vector<std::uint8_t>(64, 0x44));
    DebugFontTextureDDS damaged(0x2, 0);
    EXPECT_EQ(nullptr, damaged.texture());
}

using DebugFontTextureDeathTest = DebugFontTextureTest;

TEST_F(DebugFontTextureDeathTest, MadeBeforeTheApplicationAllowsItStops) {
    // In this style the child process runs the test again from its start, fixture included.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The flags 0x3 and 0x2 are accepted in the test above; 0x1 lacks the bit 0x2.
    EXPECT_DEATH(DebugFontTextureDDS font(0x1, 0x40), "before the application allowed it");
}

}  // namespace
