// DDS and TGA loading: images made by ImageMagick and images written here from the format
// description, read back through the stand-in device.
#include <gtest/gtest.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/TextureLoad.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <plat/gpu/Gpu.h>
#include <plat/gpu/Testing.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace RI = Varn::Kiva::Engine::Dw::RenderInterface;
namespace Engine = Varn::Kiva::Engine;
namespace gpu = plat::gpu;
namespace probe = plat::gpu::testing;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened gives an empty vector rather than an error, which Magick below
// treats as a failure.
Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs ImageMagick; arguments end where the output path goes ("DDS:", "TGA:", "RGBA:").
Bytes Magick(const std::string& arguments, const std::string& input = "") {
    // mkdtemp replaces the X characters in place, so the template has to be a writable array and
    // not a string literal.
    char folder[] = "/tmp/rstates_load_XXXXXX";
    if (!mkdtemp(folder)) {
        ADD_FAILURE() << "no scratch folder";
        return {};
    }
    const std::string out = std::string(folder) + "/out";
    // The output path is glued directly to the format prefix that ends the arguments, giving for
    // example "DDS:/tmp/.../out". The command passes through the shell, which is why colours with
    // parentheses are quoted in the callers' arguments.
    const int status = std::system(("/usr/bin/convert " + input + " " + arguments + out).c_str());
    Bytes bytes = status == 0 ? ReadAll(out) : Bytes{};
    std::remove(out.c_str());
    // rmdir removes only an empty folder, so the output file has to go first.
    rmdir(folder);
    // This failure does not stop the test. The caller gets an empty vector and has to check it
    // before indexing into it.
    if (status != 0 || bytes.empty()) ADD_FAILURE() << "ImageMagick failed: " << arguments;
    return bytes;
}

// Decodes an image file held in memory to 8-bit RGBA through ImageMagick.
Bytes MagickDecode(const Bytes& image, const char* format) {
    char folder[] = "/tmp/rstates_decode_XXXXXX";
    if (!mkdtemp(folder)) return {};
    const std::string in = std::string(folder) + "/in";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before ImageMagick opens it.
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    // The input file has no extension, so the format prefix tells ImageMagick how to read it. The
    // result is four bytes a texel, row after row, without a header.
    Bytes out = Magick("-depth 8 RGBA:", std::string(format) + ":" + in);
    std::remove(in.c_str());
    rmdir(folder);
    return out;
}

// Writes the value with its lowest byte first: Put(b, 4, 124) stores 7C 00 00 00 at offsets 4 to
// 7. The four bytes must already exist, since the vector is not grown.
void Put(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}

// A DDS header written from the format description, then the given data.
Bytes Dds(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t pixelFlags,
          std::uint32_t fourCC, std::uint32_t bits, std::uint32_t caps2, std::size_t dataBytes) {
    // The header takes 128 bytes, the four-byte magic and 124 more. The texel data keeps the
    // filler 0x5A, while the header is cleared so that fields not set below read as zero.
    Bytes b(128 + dataBytes, 0x5A);
    std::memset(b.data(), 0, 128);
    std::memcpy(b.data(), "DDS ", 4);
    Put(b, 4, 124);
    Put(b, 12, height);
    Put(b, 16, width);
    Put(b, 28, levels);
    Put(b, 76, 32);
    Put(b, 80, pixelFlags);
    Put(b, 84, fourCC);
    Put(b, 88, bits);
    // The colour masks are written for block-compressed images too, where the four-character code
    // describes the format instead.
    Put(b, 92, 0xFF0000);
    Put(b, 96, 0xFF00);
    Put(b, 100, 0xFF);
    Put(b, 112, caps2);
    return b;
}

// Gives each test a fresh device, collects the engine's log lines and frees the textures a test
// hands to Keep, even when an assertion ends that test early.
class TextureLoad : public ::testing::Test {
protected:
    void SetUp() override {
        probe::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        savedLog = Engine::engineLogCallback;
        logged.clear();
        // The callback is a plain function pointer, so the lambda cannot capture anything and has
        // to reach its list through a static member. It is installed after the device exists, so
        // messages from start-up are not recorded.
        Engine::engineLogCallback = [](const char* text, int level) {
            logged.push_back({text, level});
            return 0;
        };
    }
    // Textures are destroyed while the render interface is still running; Finalize comes after
    // them. The log callback goes back first because it is global and would otherwise outlast this
    // test.
    void TearDown() override {
        Engine::engineLogCallback = savedLog;
        for (RI::Texture* t : made) RI::DestroyTexture(t);
        RI::Finalize();
        probe::reset();
    }
    // Passes its argument through, so it can wrap a load call directly. Null is not recorded,
    // which lets a test wrap a load that may fail and assert on the result afterwards.
    RI::Texture* Keep(RI::Texture* t) {
        if (t) made.push_back(t);
        return t;
    }
    // Rounds to the nearest byte instead of cutting off: 0.5 gives 127.5 and so 128.
    static std::uint32_t Byte(float channel) { return std::uint32_t(std::lround(channel * 255.0f)); }

    struct Line {
        std::string text;
        int level;
    };
    // Being static, the list outlives each test, so SetUp empties it.
    static inline std::vector<Line> logged;
    Engine::EngineLogFunction savedLog = nullptr;
    std::vector<RI::Texture*> made;
};

TEST_F(TextureLoad, DdsFromImageMagick) {
    struct Case {
        const char* arguments;
        std::uint32_t format, levels, width, height;
        bool compareTexels;
    };
    // The level count includes the top level: 256 x 256 with eight mipmaps has nine, from 256 down
    // to 1. For 64 x 32 the longer side decides, 64, 32, 16, 8, 4, 2, 1, which makes seven. The
    // images three texels wide have rows whose length is not a power of two.
    const Case cases[] = {
        {"-size 256x256 gradient:red-blue -define dds:compression=dxt1 -define dds:mipmaps=8 DDS:", 24, 9, 256, 256,
         true},
        {"-size 64x32 gradient:'rgba(255,0,0,0.2)'-'rgba(0,255,0,1)' -define dds:compression=dxt5 DDS:", 26, 7, 64,
         32, true},
        {"-size 4x2 gradient:'rgba(255,0,0,0.2)'-'rgba(0,0,255,1)' -define dds:compression=none "
         "-define dds:mipmaps=0 DDS:",
         4, 1, 4, 2, true},
        {"-size 3x1 xc:'rgb(10,20,30)' -alpha off -define dds:compression=none -define dds:mipmaps=0 DDS:", 3, 1, 3,
         1, true},
        {"-size 3x2 gradient:'rgb(200,20,30)'-'rgb(0,90,250)' -alpha off -define dds:compression=none "
         "-define dds:mipmaps=0 DDS:",
         3, 1, 3, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Bytes file = Magick(c.arguments);
        ASSERT_FALSE(file.empty());
        RI::Texture* t = Keep(RI::CreateTextureFromMemory(file.data(), std::uint32_t(file.size()), 0));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->format, c.format);
        EXPECT_EQ(t->texture->GetLevelCount(), c.levels);
        EXPECT_EQ(t->width, c.width);
        EXPECT_EQ(t->height, c.height);
        const gpu::SurfaceDesc last = t->texture->GetLevelDesc(c.levels - 1);
        if (c.levels == 9) {
            EXPECT_EQ(last.width, 1u);
            EXPECT_EQ(last.height, 1u);
        }
        if (!c.compareTexels) continue;
        // The reference is ImageMagick's decode of this same file, not the gradient it was asked
        // to draw, so losses from block compression appear on both sides and cancel out.
        const Bytes expected = MagickDecode(file, "DDS");
        // The size is asserted because the loop below indexes this buffer by width and height
        // without further checks.
        ASSERT_EQ(expected.size(), std::size_t(c.width) * c.height * 4);
        gpu::Surface* level = t->texture->GetSurfaceLevel(0);
        RI::Texture* decoded = nullptr;
        if (gpu::formatInfo(level->GetDesc().format).compressed) {
            // Block formats are read through the device's own decode into plain colour.
            decoded = Keep(RI::CreateTexture2D(c.width, c.height, 1, 0, RI::kFormatA8R8G8B8));
            ASSERT_NE(decoded, nullptr);
            gpu::Surface* plain = decoded->texture->GetSurfaceLevel(0);
            const gpu::Format f = level->GetDesc().format;
            ASSERT_EQ(gpu::loadSurfaceFromMemory(plain, level->Row(0), f, gpu::rowPitch(f, c.width), c.width,
                                                 c.height),
                      gpu::Result::Ok);
            // From here on level stands for the plain copy. Releasing the compressed surface now
            // leaves one surface held on either path, which the single Release after the loop
            // gives back.
            level->Release();
            level = plain;
        }
        int worst = 0;
        std::vector<std::uint32_t> worstAt;
        for (std::uint32_t y = 0; y < c.height; ++y)
            for (std::uint32_t x = 0; x < c.width; ++x) {
                const gpu::Color got = level->ReadPixel(x, y);
                // Texels lie row by row, four bytes each: in an image 3 wide, x 1 and y 1 start at
                // (1 * 3 + 1) * 4 = 16.
                const std::uint8_t* want = &expected[(std::size_t(y) * c.width + x) * 4];
                // Format 3 carries no alpha, so its fourth channel is taken as 255, which is what
                // the decoded reference holds for an opaque image.
                const std::uint32_t channels[4] = {Byte(got.r), Byte(got.g), Byte(got.b),
                                                   c.format == 3 ? 255u : Byte(got.a)};
                for (int i = 0; i < 4; ++i) {
                    // Both sides are made signed before subtracting, since an unsigned difference
                    // would wrap to a huge value whenever the reference is larger.
                    const int off = std::abs(int(channels[i]) - int(want[i]));
                    if (off > worst) {
                        worst = off;
                        worstAt = {x, y, std::uint32_t(i), channels[i], want[i]};
                    }
                }
            }
        level->Release();
        // A difference of one allows for rounding in the two decoders. worstAt is empty when every
        // texel matches, but the message is evaluated only on failure, when worst is at least 2
        // and the list has been filled.
        EXPECT_LE(worst, 1) << "x " << worstAt[0] << " y " << worstAt[1] << " channel " << worstAt[2] << ": "
                            << worstAt[3] << " for " << worstAt[4];
    }
}

TEST_F(TextureLoad, DdsReaderLaysOutLevelsAndRefusesWhatItCannotRead) {
    // 24-bit 3 x 1: 9 bytes re-laid on a 12-byte row.
    const Bytes rgb = Dds(3, 1, 1, 0x40, 0, 24, 0, 9);
    const RI::DDSInformation info(rgb.data(), std::uint32_t(rgb.size()));
    ASSERT_TRUE(info.valid);
    EXPECT_EQ(info.faces[0][0].pitch, 12u);
    EXPECT_EQ(info.faces[0][0].copy.size(), 12u);
    // length counts the bytes taken from the file, while pitch and copy describe the row the
    // reader builds from them.
    EXPECT_EQ(info.faces[0][0].length, 9u);

    // A cube: six faces of one level each from memory, nothing from a file.
    const Bytes cube = Dds(4, 4, 1, 0x41, 0, 32, 0x200, 6 * 64);
    RI::Texture* t = Keep(RI::CreateTextureFromMemory(cube.data(), std::uint32_t(cube.size()), 0));
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->cube, nullptr);
    EXPECT_EQ(t->cube->GetLevelCount(), 1u);
    char path[] = "/tmp/rstates_cube_XXXXXX.dds";
    // The 4 is the length of the ".dds" suffix, which has to stay after the random part because
    // the file loader goes by the extension.
    const int fd = mkstemps(path, 4);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, cube.data(), cube.size()), ssize_t(cube.size()));
    close(fd);
    // These are the bytes that loaded from memory just above, so the refusal comes from the file
    // path and not from the data.
    EXPECT_EQ(RI::CreateTextureFromFile_(path, RI::kPoolManaged), nullptr);
    std::remove(path);

    // More than 13 levels: the first 13 are kept and nothing is written past them.
    const Bytes deep = Dds(1 << 14, 1, 15, 0x40, 0, 8, 0, (1 << 15) + 16);
    const RI::DDSInformation many(deep.data(), std::uint32_t(deep.size()));
    EXPECT_TRUE(many.valid);
    EXPECT_EQ(many.levelCount[0], 13u);

    struct Refused {
        const char* what;
        Bytes bytes;
    };
    Bytes badMagic = Dds(4, 4, 1, 0x41, 0, 32, 0, 64);
    // One byte differs from a header that is otherwise well formed, so only the magic can be the
    // cause of the refusal.
    badMagic[0] = 'X';
    // The entries are built so that one thing is wrong in each. The last-level case needs 32 + 8 +
    // 8 + 8 bytes for its four levels and has 48, so three levels fit and the fourth has nothing.
    // The cube case has all of its 6 * 32 bytes, which leaves only its shape to refuse.
    const Refused refused[] = {
        {"ATI2", Dds(4, 4, 1, 0x4, 0x32495441, 0, 0, 16)},
        {"bad magic", badMagic},
        {"12-bit", Dds(4, 4, 1, 0x40, 0, 12, 0, 64)},
        {"truncated top level", Dds(4, 4, 1, 0x41, 0, 32, 0, 63)},
        {"truncated last level", Dds(8, 8, 4, 0x4, 0x31545844, 0, 0, 8 * 4 + 8 + 8)},
        {"header only", Bytes(rgb.begin(), rgb.begin() + 100)},
        {"cube of faces that are not square", Dds(4, 2, 1, 0x41, 0, 32, 0x200, 6 * 32)},
    };
    for (const Refused& r : refused) {
        // An exact-size copy, so a read past the end is caught by AddressSanitizer.
        std::vector<std::uint8_t> exact(r.bytes);
        EXPECT_EQ(RI::CreateTextureFromMemory(exact.data(), std::uint32_t(exact.size()), 0), nullptr) << r.what;
    }
}

TEST_F(TextureLoad, TgaFiles) {
    const std::string image = "-size 3x2 gradient:'rgba(255,0,0,0.5)'-'rgba(0,0,255,1)' -depth 8 ";
    const Bytes plain = Magick(image + "TGA:");
    const Bytes named = Magick(image + "-set comment 'made for the loader test' TGA:");
    const Bytes rle = Magick(image + "-compress RLE TGA:");
    const Bytes rgb = Magick("-size 3x2 gradient:red-blue -alpha off -depth 8 TGA:");
    ASSERT_FALSE(plain.empty() || named.empty() || rle.empty() || rgb.empty());
    // These checks confirm that ImageMagick really wrote the variants asked for. Without them a
    // change in its defaults could let the test pass while covering something else.
    ASSERT_EQ(plain[16], 32);
    ASSERT_GT(named[0], 0);  // an identifier field
    ASSERT_EQ(rle[2], 10);   // run-length true colour

    auto load = [](const Bytes& b) { return RI::LoadTga(b.data(), std::uint32_t(b.size()), RI::kPoolManaged); };
    RI::Texture* a = Keep(load(plain));
    RI::Texture* b = Keep(load(named));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->width, 3u);
    EXPECT_EQ(a->height, 2u);
    // Rows as stored (not flipped), and the identifier skipped.
    gpu::Surface* sa = a->texture->GetSurfaceLevel(0);
    gpu::Surface* sb = b->texture->GetSurfaceLevel(0);
    for (std::uint32_t y = 0; y < 2; ++y) {
        // The TGA header is 18 bytes and a row is 3 texels of 4 bytes, so row 1 starts at 18 + 12
        // = 30. Only 12 bytes are compared, as the surface row may be padded.
        EXPECT_EQ(std::memcmp(sa->Row(y), &plain[18 + y * 12], 12), 0) << y;
        EXPECT_EQ(std::memcmp(sb->Row(y), sa->Row(y), 12), 0) << y;
    }
    sa->Release();
    sb->Release();

    EXPECT_EQ(load(rle), nullptr);
    EXPECT_EQ(load(rgb), nullptr);
    // Five bytes are more than one whole texel. The loader has to refuse such a file instead of
    // returning a partly filled texture.
    Bytes truncated(plain.begin(), plain.end() - 5);
    EXPECT_EQ(load(truncated), nullptr);
}

TEST_F(TextureLoad, PngImagesKeepTheirColoursAndSayWhetherTheyHaveAlpha) {
    struct Case {
        const char* arguments;
        std::uint32_t format;
        std::uint32_t texels[2];  // A8R8G8B8 in memory order
    };
    // Alpha 0.4 is 102, or 0x66, and 10, 20, 30 are 0x0A, 0x14, 0x1E, which gives 0x660A141E. The
    // opaque image must report format 3 and still hold 0xFF in the alpha byte.
    const Case cases[] = {
        {"-size 1x1 xc:'rgba(10,20,30,0.4)' xc:'rgba(200,100,50,1)' +append PNG32:", RI::kFormatA8R8G8B8,
         {0x660A141Eu, 0xFFC86432u}},
        {"-size 1x1 xc:'rgb(10,20,30)' xc:'rgb(200,100,50)' +append -alpha off PNG24:", 3,
         {0xFF0A141Eu, 0xFFC86432u}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Bytes png = Magick(c.arguments);
        RI::Texture* t = Keep(RI::CreateTextureFromMemory(png.data(), std::uint32_t(png.size()), 0));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->format, c.format);
        gpu::Surface* level = t->texture->GetSurfaceLevel(0);
        std::uint32_t texels[2];
        std::memcpy(texels, level->Row(0), 8);
        level->Release();
        EXPECT_EQ(texels[0], c.texels[0]);
        EXPECT_EQ(texels[1], c.texels[1]);
    }
}

// Hands out its own storage, so the object must live, and its bytes stay unchanged, for as long as
// a loader uses the pointer.
struct Source final : RI::DataSource {
    Bytes bytes;
    const void* GetData() const override { return bytes.data(); }
    std::uint32_t GetSize() const override { return std::uint32_t(bytes.size()); }
};

// A GTEX container of a 2-D A8R8G8B8 texture of 4 x 4 with three levels; the levels (64, 16
// and 4 bytes) are embedded or held apart.
Bytes Gtex(bool embedded, const std::uint32_t offsets[3]) {
    Bytes b(24 + 3 * 8, 0);
    const std::uint8_t head[] = {'G', 'T', 'E', 'X', 2, 0, 4, 3, 2, 0, 0, 4, 0, 4, 0, 1, 0, 0, 0, 24};
    std::memcpy(b.data(), head, sizeof head);
    const std::uint32_t sizes[3] = {64, 16, 4};
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 4; ++i) {
            // Numbers in this container have their highest byte first, the reverse of the DDS
            // helper: offset 80 is stored as 00 00 00 50.
            b[24 + 8 * j + i] = std::uint8_t(offsets[j] >> (24 - 8 * i));
            b[28 + 8 * j + i] = std::uint8_t(sizes[j] >> (24 - 8 * i));
        }
    }
    if (embedded) {
        // Sets the low byte of a four-byte number at offset 20. It stays zero when the levels are
        // held apart.
        b[23] = 48;  // embedded data right after the table
        b.resize(48 + 84);
        // Each data byte holds its own distance from the start of the data, 0 to 83, so a level
        // read from the wrong place shows at once.
        for (std::size_t i = 48; i < b.size(); ++i) b[i] = std::uint8_t(i - 48);
    }
    return b;
}

TEST_F(TextureLoad, GtexContainers) {
    // Data for one level goes through a generated container.
    RI::Texture* t = Keep(RI::CreateTexture(2, 2, 1, 0, RI::kFormatA8R8G8B8, RI::kPoolManaged));
    const Bytes texels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    ASSERT_TRUE(RI::UploadTextureData(t, texels.data(), std::uint32_t(texels.size())));
    gpu::Surface* s = t->texture->GetSurfaceLevel(0);
    EXPECT_EQ(std::memcmp(s->Row(1), &texels[8], 8), 0);
    s->Release();

    // Embedded levels and levels held apart load alike.
    const std::uint32_t offsets[3] = {0, 64, 80};
    const Bytes withData = Gtex(true, offsets);
    Source source;
    // The source holds only the data, without the 48 bytes before it. The same offsets work for
    // both containers because they count from the start of the data.
    source.bytes.assign(withData.begin() + 48, withData.end());
    const Bytes apart = Gtex(false, offsets);
    RI::Texture* a = Keep(RI::CreateTextureFromMemory(withData.data(), std::uint32_t(withData.size()), 0));
    RI::Texture* b = Keep(RI::LoadGtex(apart.data(), std::uint32_t(apart.size()), &source, RI::kPoolManaged));
    ASSERT_TRUE(a && b);
    for (std::uint32_t level = 0; level < 3; ++level) {
        gpu::Surface* sa = a->texture->GetSurfaceLevel(level);
        gpu::Surface* sb = b->texture->GetSurfaceLevel(level);
        const std::uint32_t w = 4 >> level;
        // The first byte of a level equals its offset, 0, 64 or 80, which proves that each level
        // came from its own place and not merely that both textures agree.
        EXPECT_EQ(sa->Row(0)[0], std::uint8_t(offsets[level])) << level;
        EXPECT_EQ(std::memcmp(sa->Row(0), sb->Row(0), w * 4), 0) << level;
        sa->Release();
        sb->Release();
    }

    // A level of the source whose offset is not below its size is skipped.
    const std::uint32_t past[3] = {0, 64, 84};
    const Bytes skipping = Gtex(false, past);
    RI::Texture* c = Keep(RI::LoadGtex(skipping.data(), std::uint32_t(skipping.size()), &source, RI::kPoolManaged));
    ASSERT_NE(c, nullptr);
    gpu::Surface* last = c->texture->GetSurfaceLevel(2);
    EXPECT_EQ(last->Row(0)[0], 0);
    last->Release();

    // No source for levels held apart, a cut level table or cut embedded data: nothing.
    EXPECT_EQ(RI::LoadGtex(apart.data(), std::uint32_t(apart.size()), nullptr, RI::kPoolManaged), nullptr);
    // One byte less leaves 47, so the entry of the last level is incomplete.
    const Bytes cutTable(apart.begin(), apart.end() - 1);
    EXPECT_EQ(RI::LoadGtex(cutTable.data(), std::uint32_t(cutTable.size()), &source, RI::kPoolManaged), nullptr);
    const Bytes cutData(withData.begin(), withData.end() - 1);
    EXPECT_EQ(RI::CreateTextureFromMemory(cutData.data(), std::uint32_t(cutData.size()), 0), nullptr);
}

TEST_F(TextureLoad, FilesByExtension) {
    char folder[] = "/tmp/rstates_files_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const Bytes tga = Magick("-size 2x2 xc:'rgba(1,2,3,0.5)' -depth 8 TGA:");
    // The upper-case extension checks that the loader is chosen without regard to case.
    const std::string upper = std::string(folder) + "/IMAGE.TGA";
    std::ofstream(upper, std::ios::binary).write(reinterpret_cast<const char*>(tga.data()), std::streamsize(tga.size()));
    RI::Texture* t = Keep(RI::CreateTextureFromFile_(upper.c_str(), RI::kPoolManaged));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->format, RI::kFormatA8R8G8B8);
    std::remove(upper.c_str());

    logged.clear();
    const std::string missing = std::string(folder) + "/missing.DDS";
    EXPECT_EQ(RI::CreateTextureFromFile_(missing.c_str(), RI::kPoolManaged), nullptr);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].level, 4);
    EXPECT_NE(logged[0].text.find("CreateTextureFromFile_]"), std::string::npos);
    EXPECT_NE(logged[0].text.find("( '" + missing + "' )"), std::string::npos);
    EXPECT_EQ(logged[0].text.back(), '\n');

    // A missing PNG also gives null but logs nothing, unlike the missing DDS above, which logs one
    // line at level 4.
    logged.clear();
    EXPECT_EQ(RI::CreateTextureFromFile_((std::string(folder) + "/missing.png").c_str(), RI::kPoolManaged), nullptr);
    EXPECT_TRUE(logged.empty());
    rmdir(folder);
}

}  // namespace
