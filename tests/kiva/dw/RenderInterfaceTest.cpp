/*
 * Runs the render interface against the test GPU and checks what reaches textures and the draw
 * journal. Each test initializes the interface and creates a device before it asks for textures,
 * then reads pixels back through a surface level that it must release. The device and the probe's
 * settings are reached through free functions, so the fixture resets them around each test to keep
 * one test's state out of the next. Refused input is expected to give a null texture or false,
 * which leaves the caller nothing to destroy.
 */
#include <gtest/gtest.h>
#include <Kiva/Engine/Dw/RenderInterface/PictureHandle.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/Util/Utility.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <plat/gpu/Gpu.h>
#include <plat/gpu/Testing.h>
#include <plat/os/Clock.h>

#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace RI = Varn::Kiva::Engine::Dw::RenderInterface;
namespace probe = plat::gpu::testing;

namespace {

class RenderInterface : public ::testing::Test {
protected:
    void SetUp() override { probe::reset(); }
    // Runs even when an ASSERT ended the test early. The plane test has already called Finalize
    // itself by then, so Finalize must accept a second call.
    void TearDown() override {
        RI::Finalize();
        probe::reset();
    }
};

TEST_F(RenderInterface, DdsOfKindTwoNeedsItsWholeHeaderAndPixels) {
    RI::Initialize();
    RI::CreateDevice(0, 0);
    // 136 bytes: the 4-byte magic and 124-byte header of a DDS file, then two pixels of 4 bytes.
    std::vector<std::uint8_t> file(128 + 2 * 1 * 4, 0);
    // Writes the low byte first whatever the host's byte order, so 0x20534444 lands as the bytes
    // 44 44 53 20, "DDS ".
    auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) file[at + i] = std::uint8_t(v >> (8 * i));
    };
    put(0, 0x20534444);
    put(4, 124);
    put(12, 1);  // height
    put(16, 2);  // width
    put(80, 0x41);  // RGB with alpha
    put(88, 32);
    // These three masks select red, green and blue. Through the first, the pixel 0xFFFF0000 has
    // red 0xFF, which reads back as 1.0.
    put(92, 0xFF0000);
    put(96, 0xFF00);
    put(100, 0xFF);
    put(128, 0xFFFF0000);  // red
    RI::Texture* t = RI::CreateTextureOfKind(2, file.data(), std::uint32_t(file.size()));
    ASSERT_NE(t, nullptr);
    plat::gpu::Surface* level = t->texture->GetSurfaceLevel(0);
    EXPECT_EQ(level->ReadPixel(0, 0).r, 1.0f);
    level->Release();
    RI::DestroyTexture(t);
    // 135 bytes cut into the last pixel; the 100 below end inside the header.
    EXPECT_EQ(RI::CreateTextureOfKind(2, file.data(), std::uint32_t(file.size() - 1)), nullptr);
    EXPECT_EQ(RI::CreateTextureOfKind(2, file.data(), 100), nullptr);
    // The size passed is the full one again, so only the bit count can cause the refusal.
    put(88, 12);  // no such bit count
    EXPECT_EQ(RI::CreateTextureOfKind(2, file.data(), std::uint32_t(file.size())), nullptr);
}

TEST_F(RenderInterface, PlanesReachOneChannelTexturesInEveryPool) {
    struct Case {
        bool ex;
        std::uint32_t pool;
        plat::gpu::Pool expected;
    } cases[] = {{false, RI::kPoolDefault, plat::gpu::Pool::Managed},
                 {true, RI::kPoolDefault, plat::gpu::Pool::Default},
                 {true, RI::kPoolSystem, plat::gpu::Pool::SystemMem}};
    // A plane taller and narrower than the texture: rows 0-3 and columns 0-2 arrive.
    std::vector<std::uint8_t> pixels(5 * 6);
    // Each byte holds its own index, so a value read back names its source: row r, column c holds
    // 5 * r + c.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = std::uint8_t(i);
    RI::Plane plane;
    plane.data = pixels.data();
    plane.width = 3;
    plane.height = 6;
    // Two more than the width, so each row ends in two padding bytes. An upload that stepped by
    // width would put 3 * 3 + 2 = 11 in row 3, column 2, instead of 17.
    plane.pitch = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ex ? "Ex device" : "plain device");
        // Set before the device is created, so that this pass gets the kind its case names;
        // Finalize at the end of the pass lets the next one start over.
        probe::setExDeviceAvailable(c.ex);
        RI::Initialize();
        RI::CreateDevice(0, 0);
        // The fifth argument is the format; 5 comes back as L8, one byte a pixel.
        RI::Texture* t = RI::CreateTexture(4, 4, 1, 0, 5, c.pool);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->texture->GetLevelDesc(0).pool, c.expected);
        EXPECT_EQ(t->texture->GetLevelDesc(0).format, plat::gpu::Format::L8);
        ASSERT_TRUE(RI::UploadTexturePlane(t, plane));
        plat::gpu::Surface* level = t->texture->GetSurfaceLevel(0);
        EXPECT_EQ(level->Row(0)[0], 0);
        EXPECT_EQ(level->Row(3)[2], 17);  // row 3 of the plane, column 2
        // The source has 18 at this place, in its padding, so a copy of whole pitches would show
        // here.
        EXPECT_EQ(level->Row(3)[3], 0);   // beyond the plane's width: untouched
        level->Release();
        RI::Texture* colour = RI::CreateTexture(4, 4, 1, 0, RI::kFormatA8R8G8B8, c.pool);
        EXPECT_FALSE(RI::UploadTexturePlane(colour, plane));  // not a one-channel texture
        EXPECT_FALSE(RI::UploadTexturePlane(nullptr, plane));
        EXPECT_FALSE(RI::UploadTexturePlane(t, RI::Plane{}));
        RI::DestroyTexture(colour);
        RI::DestroyTexture(t);
        RI::Finalize();
    }
    EXPECT_EQ(RI::CreateTexture(4, 4, 1, 0, 5, RI::kPoolDefault), nullptr);  // no device
}

TEST_F(RenderInterface, ImagesInMemoryAreChosenByTheirFirstBytes) {
    RI::Initialize();
    RI::CreateDevice(0, 0);
    // A 2 x 1 PNG written here with zlib's stored blocks would be long to build by hand;
    // ImageMagick makes the real thing.
    char folder[] = "/tmp/vireo_ri_XXXXXX";
    // mkdtemp fills in the X's in place, so folder has to be a writable array.
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/two.png";
    // The PNG32: prefix asks for 8-bit RGBA; without it convert may pick a palette for an image of
    // two colours.
    const int status = std::system(("convert -size 1x1 xc:red xc:blue +append PNG32:" + path).c_str());
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file goes first because only an empty directory can be removed, and both go before the
    // asserts so that a failed conversion leaves nothing behind.
    std::remove(path.c_str());
    std::remove(folder);
    ASSERT_EQ(status, 0) << "ImageMagick's convert failed";
    ASSERT_FALSE(png.empty()) << "ImageMagick's convert wrote nothing";

    RI::Texture* t = RI::CreateTextureFromMemory(png.data(), std::uint32_t(png.size()), 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, 2u);
    EXPECT_EQ(t->format, RI::kFormatA8R8G8B8);
    plat::gpu::Surface* level = t->texture->GetSurfaceLevel(0);
    EXPECT_EQ(level->ReadPixel(1, 0).b, 1.0f);
    level->Release();

    // Drawn over a 1920 x 1080 screen laid out for 720 lines: 1.5 times its size, centred
    // (pixel positions; the preview's vertex shader meets the pixel centres).
    RI::SetWindowSize(1920, 1080);
    RI::Present();
    // Not passed to the picture, but created before it and deleted after it, so it exists for the
    // whole draw.
    auto* utility = new (Varn::Kiva::Engine::Memory::MakeTag("Test")) RI::Util::Utility();
    auto* picture = new (Varn::Kiva::Engine::Memory::MakeTag("Test"))
        Varn::Kiva::Engine::Memory::Alternative::PictureHandle(t);
    // Drops what was recorded so far, so that the count below covers the picture's draw alone.
    probe::clearJournal();
    picture->draw();
    int draws = 0;
    for (const probe::Entry& e : probe::journal()) {
        if (e.op != probe::Op::DrawUser) continue;
        ++draws;
        float first[2], last[2];
        std::memcpy(first, e.vertices.data(), 8);
        // The fourth vertex is the corner opposite the first. The scale is 1080 / 720 = 1.5, so
        // the 2 x 1 image covers 3 x 1.5 pixels: x from 958.5 to 961.5, y from (1080 - 1.5) / 2 =
        // 539.25 to 540.75.
        std::memcpy(last, e.vertices.data() + 3 * e.stride, 8);
        EXPECT_EQ(first[0], 958.5f);  // (1920 - 3) / 2
        EXPECT_EQ(first[1], 539.25f);
        EXPECT_EQ(last[0], 961.5f);
        EXPECT_EQ(last[1], 540.75f);
    }
    EXPECT_EQ(draws, 1);
    EXPECT_FALSE(RI::InScene());
    delete picture;  // with its texture
    delete utility;

    const char gtex[8] = {'G', 'T', 'E', 'X', 0, 0, 0, 0};
    EXPECT_EQ(RI::CreateTextureFromMemory(gtex, sizeof gtex, 0), nullptr);  // shorter than its header
    // Byte 2 is the N of the PNG signature. The rest of the file is intact, so the refusal comes
    // from the first bytes.
    png[2] = 'X';
    EXPECT_EQ(RI::CreateTextureFromMemory(png.data(), std::uint32_t(png.size()), 0), nullptr);
    EXPECT_EQ(RI::CreateTextureFromMemory(png.data(), 3, 0), nullptr);
}

}  // namespace
