// The debug font texture from the bitmap the font tool wrote at build time.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <app/common/GameMain/startup/AppGame.h>
#include <app/common/GameMain/startup/DebugFontTextureDDS.h>
#include <plat/gpu/Gpu.h>
#include <plat/gpu/Testing.h>

#include "../../io/IoFixture.h"

namespace {

namespace RI = Varn::Kiva::Engine::Dw::RenderInterface;
using RI::Util::DebugText::DebugFontTextureDDS;

// The file controller of the base fixture is set up first and torn down last, so the device lives
// entirely within its lifetime. The graphics state is reset before the render interface starts and
// again after it is finalized, which keeps one test's resources out of the next.
class DebugFontTextureTest : public vireo::io::test::ControllerFixture {
protected:
    void SetUp() override {
        ControllerFixture::SetUp();
        plat::gpu::testing::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
    }
    void TearDown() override {
        RI::Finalize();
        plat::gpu::testing::reset();
        ControllerFixture::TearDown();
    }
    // A failed ASSERT in here returns from this helper only; the calling test carries on and then
    // fails at its own texture check.
    void putFont() {
        std::ifstream in(DEBUG_FONT_DDS, std::ios::binary);
        const std::vector<std::uint8_t> dds((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_EQ(dds.size(), 131072u);
        ASSERT_TRUE(plat::fs::createFolders(dataPath("sys/debug").c_str()));
        writeData(DebugFontTextureDDS::kPath, dds);
    }
};

TEST_F(DebugFontTextureTest, BuildsTheTextureFromEitherDebugFolder) {
    putFont();
    for (std::uint32_t state : {0u, DebugFontTextureDDS::kUsbStateFlag}) {
        // The font object ends with each pass, so the second state value builds its texture anew
        // from the same file.
        DebugFontTextureDDS font(DebugFontTextureDDS::kRequiredApplicationFlag, state);
        ASSERT_NE(nullptr, font.texture()) << state;
        EXPECT_EQ(1024u, font.texture()->width);
        EXPECT_EQ(1024u, font.texture()->height);
        EXPECT_EQ(RI::kPoolDefault, font.texture()->pool);
        // Cell 'A' (column 65, row 0) holds ink, the space cell none.
        plat::gpu::Surface* level = font.texture()->texture->GetSurfaceLevel(0);
        // The font texture is block-compressed, so its pixels are not read directly. The top 12
        // rows, one row of character cells, are decoded into this plain texture, with the source
        // pitch taken as the distance between rows 0 and 1.
        RI::Texture* plain = RI::CreateTexture2D(1024, 12, 1, 0, RI::kFormatA8R8G8B8);
        plat::gpu::Surface* decoded = plain->texture->GetSurfaceLevel(0);
        ASSERT_EQ(plat::gpu::loadSurfaceFromMemory(decoded, level->Row(0), plat::gpu::Format::DXT1,
                                                   std::uint32_t(level->Row(1) - level->Row(0)), 1024, 12),
                  plat::gpu::Result::Ok);
        // Counts the pixels of one 12 by 12 cell whose alpha is above one half, at most 144. The
        // character code is the column: 'A' is 65 and covers x 780 to 791, the space is 32 and
        // covers 384 to 395.
        auto inkIn = [&](std::uint32_t cell) {
            std::uint32_t ink = 0;
            for (std::uint32_t y = 0; y < 12; ++y)
                for (std::uint32_t x = 0; x < 12; ++x) ink += decoded->ReadPixel(cell * 12 + x, y).a > 0.5f;
            return ink;
        };
        EXPECT_GT(inkIn('A'), 8u);
        EXPECT_EQ(inkIn(' '), 0u);
        decoded->Release();
        level->Release();
        RI::DestroyTexture(plain);
    }
}

TEST_F(DebugFontTextureTest, AMissingOrDamagedFileLeavesNoTexture) {
    // No file has been written yet at this point. Both 0x3 and 0x2 contain bit 0x2, which the 0x1
    // of the death test lacks, so these two objects get as far as the file and end with a null
    // texture instead of stopping the program.
    DebugFontTextureDDS missing(0x3, 0);
    EXPECT_EQ(nullptr, missing.texture());
    ASSERT_TRUE(plat::fs::createFolders(dataPath("sys/debug").c_str()));
    writeData(DebugFontTextureDDS::kPath, std::vector<std::uint8_t>(131071, 0x44));  // one byte short
    DebugFontTextureDDS damaged(0x2, 0);
    EXPECT_EQ(nullptr, damaged.texture());
}

using DebugFontTextureDeathTest = DebugFontTextureTest;

TEST_F(DebugFontTextureDeathTest, MadeBeforeTheApplicationAllowsItStops) {
    // In this style the child process runs the test binary again up to the death statement,
    // instead of continuing from a fork of a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(DebugFontTextureDDS font(0x1, 0x40), "before the application allowed it");
    // The game's maker with no game behind it: the text manager's font stops the program.
    EXPECT_DEATH(
        {
            RI::Util::DebugText::SetFontTextureMaker(&vireo::AppGame::MakeDebugFont);
            RI::Util::DebugText::DebugTextManager text(4096);
        },
        "before the application allowed it");
}

}  // namespace
