// Render-interface resources on both stand-in devices: buffers with their pools, copies and
// lock flags, declarations with the stream-15 fill-in and signature, shaders with their
// constant tables, and objects whose device object could not be made.
#include <gtest/gtest.h>
#include <Kiva/Engine/Common/Math/NameHash.h>
#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/PixelFormat.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <plat/gpu/Gpu.h>
#include <plat/gpu/Testing.h>
#include <plat/os/Process.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <thread>
#include <string>
#include <vector>

namespace RI = Varn::Kiva::Engine::Dw::RenderInterface;
namespace gpu = plat::gpu;
namespace probe = plat::gpu::testing;

namespace {

// Creates buffers, shaders, declarations and textures through the render interface on a test
// device, then checks the returned objects, the device objects behind them and the journal of
// device calls. The fixture builds a fresh device for each test and records how many device
// resources are live, and many tests compare with that number at the end to show that nothing is
// left over. Tests on Resources run with and without the extended device, those on Plain without
// it. Most objects are held by an OwnedPtr, while textures are raw pointers that need
// DestroyTexture. Bytes is the in-memory data source they share.
class Bytes : public RI::DataSource {
public:
    explicit Bytes(std::vector<std::uint8_t> b) : bytes_(std::move(b)) {}
    const void* GetData() const override { return bytes_.data(); }
    std::uint32_t GetSize() const override { return std::uint32_t(bytes_.size()); }

private:
    std::vector<std::uint8_t> bytes_;
};

// The parameter says whether the extended device is available; GetParam() is therefore true in the
// "Ex" runs.
class Resources : public ::testing::TestWithParam<bool> {
protected:
    // The probe is reset and the device kind chosen before the device is created. The baseline is
    // read last, so the device's own resources are part of it and a test sees only what it adds.
    void SetUp() override {
        probe::reset();
        probe::setExDeviceAvailable(GetParam());
        RI::Initialize();
        RI::CreateDevice(0, 0);
        baseline = probe::liveResources();
    }
    void TearDown() override {
        RI::Finalize();
        probe::reset();
    }
    std::uint32_t baseline = 0;
};

// Usage 0 makes two device buffers, one for each frame parity; kBufferSingle makes one and puts it
// in both slots. The live count therefore grows by 2 or by 1.
TEST_P(Resources, BuffersTakeTheirRowAndOneOrTwoDeviceBuffers) {
    const bool ex = GetParam();
    for (std::uint32_t usage : {0u, RI::kBufferSingle}) {
        SCOPED_TRACE(usage);
        const bool single = usage == RI::kBufferSingle;
        // Declared ahead of the buffer, and so destroyed after it, because the buffer keeps a
        // pointer to its source.
        Bytes source({1, 2, 3, 4, 5, 6, 7, 8});
        RI::OwnedPtr<RI::VertexBuffer> vb;
        RI::VertexBuffer* made = RI::CreateVertexBuffer(vb, usage, source);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made, vb.get());
        EXPECT_EQ(vb->desc.size, 8u);
        EXPECT_EQ(vb->desc.second, 2u);
        EXPECT_EQ(vb->source, &source);
        ASSERT_NE(vb->buffers[0], nullptr);
        EXPECT_EQ(vb->buffers[0] == vb->buffers[1], single);
        EXPECT_EQ(probe::liveResources(), baseline + (single ? 1 : 2));
        // With a single buffer both turns of this loop look at the same object.
        for (const gpu::Buffer* b : vb->buffers) {
            EXPECT_EQ(std::memcmp(b->Data(), "\1\2\3\4\5\6\7\x08", 8), 0);
            EXPECT_EQ(b->GetPool(), ex ? gpu::Pool::Default : gpu::Pool::Managed);
            // Only the extended device with two copies gets dynamic buffers, filled under a
            // no-overwrite lock. A single buffer there is in the default pool without the dynamic
            // flag, and the plain device uses the managed pool for both usages.
            const bool dynamic = ex && !single;
            EXPECT_EQ(b->GetUsage(), gpu::kUsageWriteOnly | (dynamic ? gpu::kUsageDynamic : 0u));
            EXPECT_EQ(b->GetLastLockFlags(), dynamic ? gpu::kLockNoOverwrite : 0u);
        }
        // The binding reads the copy of the frame parity.
        EXPECT_EQ(vb->Current(), vb->buffers[RI::GetFrameParity()]);
        RI::Present();
        EXPECT_EQ(vb->Current(), vb->buffers[RI::GetFrameParity()]);
        const std::uint8_t nine[2] = {9, 9};
        // Writes bytes 6 and 7 of an 8-byte buffer. The check below reads slot 1 whatever the
        // parity is, so the write has to reach both copies.
        EXPECT_TRUE(vb->Write(6, 2, nine));
        EXPECT_FALSE(vb->Write(0, 2, nullptr));
        EXPECT_EQ(vb->buffers[1]->Data()[7], 9);
        vb.reset();
        EXPECT_EQ(probe::liveResources(), baseline);  // a single buffer is released once

        RI::OwnedPtr<RI::IndexBuffer> ib;
        // The last argument is the index format: 1 gives 32-bit indices.
        ASSERT_NE(RI::CreateIndexBuffer(ib, 64, usage, 0, 1), nullptr);
        EXPECT_TRUE(ib->buffers[0]->IsIndex32());
        EXPECT_EQ(ib->desc.format, 1u);
        ib.reset();
        EXPECT_EQ(probe::liveResources(), baseline);
    }
}

TEST_P(Resources, ABufferOrShaderWithoutItsDeviceObjectIsReturnedEmptyAndSaidOnce) {
    // Buffer a asks for two device buffers and b for one, so four failures cover them all. The
    // result is true only if both wrapper objects still exist, their slots are null and their
    // writes are refused.
    auto makeTwo = [] {
        RI::OwnedPtr<RI::VertexBuffer> a, b;
        probe::failCreates(4);
        RI::CreateVertexBuffer(a, 16, 0, 0);
        RI::CreateVertexBuffer(b, 16, RI::kBufferSingle, 0);
        const std::uint8_t data[4] = {};
        const bool wrote = (a && a->Write(0, 4, data)) || (b && b->Write(0, 4, data));
        return a && b && !a->buffers[0] && !b->buffers[1] && !a->Current() && !wrote;
    };
    // The report is made once per run: a fresh process counts how often it appears.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In the threadsafe style the child process runs this test again from its start up to this
    // statement. It then makes six failing requests and exits with the number of reports it saw,
    // so exit code 1 means one report.
    EXPECT_EXIT(
        {
            plat::os::testing::DebugOutputCapture capture;
            makeTwo();
            makeTwo();
            const std::string text = capture.Text();
            int said = 0;
            for (std::size_t at = text.find("device buffer could not be created"); at != std::string::npos;
                 at = text.find("device buffer could not be created", at + 1))
                ++said;
            std::_Exit(said);
        },
        ::testing::ExitedWithCode(1), "");
    // Stays below the death test: the child repeats whatever comes before it, and a call there
    // would use up the one report before the capture begins.
    EXPECT_TRUE(makeTwo());

    probe::failCreates(1);
    const std::vector<std::uint8_t> code = gpu::writeShaderBlob(true, {}, {});
    RI::OwnedPtr<RI::PixelShader> shader;
    // As with buffers, the shader object comes back even when the device refuses, with a null
    // device shader and no constants.
    ASSERT_NE(RI::CreatePixelShader(shader, code.data(), std::uint32_t(code.size())), nullptr);
    EXPECT_EQ(shader->shader, nullptr);
    EXPECT_EQ(shader->constants.count, 0u);
}

INSTANTIATE_TEST_SUITE_P(RenderInterface, Resources, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Ex" : "Plain"; });

// For tests that need one device only: this class is instantiated with false alone, so they run
// once.
class Plain : public Resources {};
INSTANTIATE_TEST_SUITE_P(RenderInterface, Plain, ::testing::Values(false));

// An element lists stream, offset, type, component count and semantic. A closing stream of 255
// asks for the missing semantics to be filled in, while 16 or 20 just ends the list.
TEST_P(Plain, DeclarationsFillMissingSemanticsFromStreamFifteen) {
    const RI::VertexElement filled[] = {{0, 0, 1, 3, 0, {}}, {255, 0, 0, 0, 0, {}}};
    const RI::VertexElement ended[] = {{0, 0, 1, 3, 0, {}}, {16, 0, 0, 0, 0, {}}};
    RI::OwnedPtr<RI::VertexDeclaration> a, b;
    ASSERT_NE(RI::CreateVertexDeclaration(a, filled), nullptr);
    ASSERT_NE(RI::CreateVertexDeclaration(b, ended), nullptr);
    // One element was given and fifteen are filled in, which makes 16; the last of them is texture
    // coordinate 7.
    EXPECT_EQ(a->deviceCount, 16u);
    ASSERT_EQ(a->declaration->GetElementCount(), 16u);
    for (std::uint32_t i = 1; i < 16; ++i) {
        EXPECT_EQ(a->declaration->GetElements()[i].stream, 15u);
        EXPECT_EQ(a->declaration->GetElements()[i].type, gpu::decl::kUByte4);
    }
    EXPECT_EQ(a->declaration->GetElements()[0].type, gpu::decl::kFloat3);
    EXPECT_EQ(a->declaration->GetElements()[15].usage, gpu::decl::kTexCoord);
    EXPECT_EQ(a->declaration->GetElements()[15].usageIndex, 7u);
    EXPECT_EQ(b->deviceCount, 1u);
    EXPECT_EQ(b->semanticMask, 1u);
    // A signature byte is stream << 5 | (count & 3) << 3 | type. Stream 0 with 3 components of
    // type 1 gives 0 | 24 | 1 = 0x19, and a count of 4 leaves 0 in its two bits, as in the bytes
    // checked further down.
    EXPECT_EQ(b->signature[0], 0x19u);
    for (int i = 1; i < 16; ++i) EXPECT_EQ(b->signature[i], 0u);

    // Semantics 16 and 17 land on signature bytes 0 and 1; colour 1 is COLOR index 1.
    const RI::VertexElement more[] = {{1, 4, 0, 4, 16, {}}, {2, 8, 3, 4, 4, {}}, {20, 0, 0, 0, 0, {}}};
    RI::OwnedPtr<RI::VertexDeclaration> c;
    ASSERT_NE(RI::CreateVertexDeclaration(c, more), nullptr);
    EXPECT_EQ(c->signature[0], std::uint8_t(1 << 5 | 0 << 3 | 0));
    EXPECT_EQ(c->signature[4], std::uint8_t(2 << 5 | 0 << 3 | 3));
    EXPECT_EQ(c->declaration->GetElements()[1].usage, gpu::decl::kColorUsage);
    EXPECT_EQ(c->declaration->GetElements()[1].usageIndex, 1u);

    // A declaration differs from buffers and shaders here: if the device refuses, the call returns
    // null and the owner stays empty.
    probe::failCreates(1);
    RI::OwnedPtr<RI::VertexDeclaration> refused(nullptr);
    EXPECT_EQ(RI::CreateVertexDeclaration(refused, ended), nullptr);
    EXPECT_EQ(refused, nullptr);
}

// The value-initialised struct leaves the fields not set here at zero, and snprintf cuts a name
// that is too long so that it stays terminated.
gpu::ShaderConstant Constant(const char* name, std::uint32_t index, std::uint32_t count, std::uint32_t elements) {
    gpu::ShaderConstant c{};
    std::snprintf(c.name, sizeof c.name, "%s", name);
    c.registerSet = 2;
    c.registerIndex = index;
    c.registerCount = count;
    c.elements = elements;
    return c;
}

// An array becomes one entry per element: "s_weights" at register 10 with 3 elements gives [0],
// [1] and [2] at 10, 11 and 12. A leading "$" is dropped from the stored name, and a constant with
// no registers gets no entry. That leaves 3 + 1 = 4 entries.
TEST_P(Plain, ShaderConstantTablesHoldArraysElementByElement) {
    const std::vector<std::uint8_t> code = gpu::writeShaderBlob(
        true, {Constant("s_weights", 10, 3, 3), Constant("$s_color", 2, 1, 1), Constant("s_unused", 7, 0, 1)}, {1, 2});
    RI::OwnedPtr<RI::PixelShader> shader;
    ASSERT_NE(RI::CreatePixelShader(shader, code.data(), std::uint32_t(code.size())), nullptr);
    ASSERT_NE(shader->shader, nullptr);
    const RI::ShaderConstantTable& t = shader->constants;
    ASSERT_EQ(t.count, 4u);
    // Strictly rising hashes are what the binary search in find relies on, and they also show that
    // no hash appears twice.
    for (std::uint32_t i = 1; i < t.count; ++i) EXPECT_LT(t.entries[i - 1].hash, t.entries[i].hash);
    const struct {
        const char* name;
        std::uint32_t reg;
    } present[] = {{"s_weights[0]", 10}, {"s_weights[1]", 11}, {"s_weights[2]", 12}, {"s_color", 2}};
    for (const auto& p : present) {
        // find returns the slot plus one, so that 0 can mean "not found"; hence the handle - 1
        // below.
        const std::uint32_t handle = RI::FnvNameIndex::find(t, p.name);
        ASSERT_GT(handle, 0u) << p.name;
        EXPECT_EQ(t.entries[handle - 1].registerIndex, p.reg) << p.name;
    }
    for (const char* absent : {"s_weights", "s_unused", "$s_color", ""}) EXPECT_EQ(RI::FnvNameIndex::find(t, absent), 0u);

    probe::clearJournal();
    const float four[4] = {1, 2, 3, 4};
    // Handle 0 must set nothing. Of these two calls only the second reaches the device, so the
    // journal holds a single entry, for register 11.
    RI::setShaderConstantByHandle(shader.get(), 0, four);
    RI::setShaderConstantByHandle(shader.get(), RI::FnvNameIndex::find(t, "s_weights[1]"), four);
    const auto journal = probe::journal();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].op, probe::Op::SetPixelShaderConstant);
    EXPECT_EQ(journal[0].index, 11u);
    EXPECT_EQ(journal[0].floats, std::vector<float>({1, 2, 3, 4}));

    // The vertex shader is created through the data source overload and must build the same table
    // from the same bytes.
    Bytes source(code);
    RI::OwnedPtr<RI::VertexShader> vertex;
    ASSERT_NE(RI::CreateVertexShader(vertex, source), nullptr);
    EXPECT_EQ(vertex->constants.count, 4u);
    // Both are released by hand because the live count is compared while their owners are still in
    // scope.
    shader.reset();
    vertex.reset();
    EXPECT_EQ(probe::liveResources(), baseline);
}

TEST_P(Plain, ConstantsAreSortedAtLoadWhateverTheOrderOfTheCode) {
    // Written in descending hash order: the loader sorts, so every name is found by its hash.
    std::vector<const char*> names = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta"};
    std::sort(names.begin(), names.end(), [](const char* a, const char* b) {
        return Varn::Kiva::Engine::Common::Math::NameHash(a) > Varn::Kiva::Engine::Common::Math::NameHash(b);
    });
    std::vector<gpu::ShaderConstant> constants;
    for (std::size_t i = 0; i < names.size(); ++i) constants.push_back(Constant(names[i], std::uint32_t(i), 1, 1));
    const std::vector<std::uint8_t> code = gpu::writeShaderBlob(true, constants, {1, 2});
    RI::OwnedPtr<RI::PixelShader> shader;
    ASSERT_NE(RI::CreatePixelShader(shader, code.data(), std::uint32_t(code.size())), nullptr);
    const RI::ShaderConstantTable& t = shader->constants;
    ASSERT_EQ(t.count, names.size());
    for (std::uint32_t i = 1; i < t.count; ++i) EXPECT_LT(t.entries[i - 1].hash, t.entries[i].hash);
    // Sorting moves the entries, so each name is tied to its constant by the register index, which
    // was set to the position in names. Looking up by name and by ready-made hash must give the
    // same slot.
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::uint32_t byName = RI::FnvNameIndex::find(t, names[i]);
        ASSERT_GT(byName, 0u) << names[i];
        EXPECT_EQ(byName, RI::FnvNameIndex::find(t, Varn::Kiva::Engine::Common::Math::NameHash(names[i])));
        EXPECT_EQ(t.entries[byName - 1].registerIndex, i) << names[i];
    }
}

}  // namespace

namespace {

// A table that was never sorted may hide names from the binary search, but no answer ever
// lies outside it; an empty or null table finds nothing.
TEST(ShaderConstantLookup, AnUnsortedTableNeverYieldsASlotOutsideIt) {
    // Hashes are deliberately out of order. The loop tries every value from 0 to 100, so it meets
    // the stored hashes, the gaps between them and values beyond both ends.
    RI::ShaderConstantEntry entries[6] = {{90, 0}, {10, 1}, {70, 2}, {30, 3}, {50, 4}, {20, 5}};
    const RI::ShaderConstantTable table{entries, 6};
    for (std::uint32_t h = 0; h <= 100; ++h) {
        const std::uint32_t slot = RI::FnvNameIndex::find(table, h);
        EXPECT_LE(slot, table.count) << h;
        if (slot != 0) {
            EXPECT_EQ(entries[slot - 1].hash, h) << "a slot always names its own hash";
        }
    }
    EXPECT_EQ(0u, RI::FnvNameIndex::find(RI::ShaderConstantTable{}, 10u));
    // A count of 4 with a null entry pointer: find has to look at the pointer and not trust the
    // count alone.
    EXPECT_EQ(0u, RI::FnvNameIndex::find(RI::ShaderConstantTable{nullptr, 4}, 10u));
}

}  // namespace

namespace {

// A step of 7 repeats only after 256 bytes, so in the short buffers used here every byte is
// different and a row or slice copied to the wrong place is noticed.
std::vector<std::uint8_t> Pattern(std::size_t bytes) {
    std::vector<std::uint8_t> v(bytes);
    for (std::size_t i = 0; i < bytes; ++i) v[i] = std::uint8_t(i * 7 + 1);
    return v;
}

TEST_P(Plain, LevelUploadsTakeTheConversionPathOrCopyRowByRow) {
    // 3 x 3 is not a power of two: through the converting load.
    RI::Texture* odd = RI::CreateTexture(3, 3, 1, 0, RI::kFormatA8R8G8B8, RI::kPoolDefault);
    const std::vector<std::uint8_t> nine = Pattern(3 * 3 * 4);
    probe::clearJournal();
    // The arguments after the texture are the face or slice, the level, and the format of the
    // source data. The single LoadSurface entry in the journal shows that the converting load was
    // used.
    ASSERT_TRUE(RI::UpdateLevel(odd, 0, 0, RI::kFormatA8R8G8B8, nine.data()));
    ASSERT_EQ(probe::journal().size(), 1u);
    EXPECT_EQ(probe::journal()[0].op, probe::Op::LoadSurface);
    gpu::Surface* level = odd->texture->GetSurfaceLevel(0);
    // The source rows are tightly packed: 3 texels of 4 bytes make 12, so row 2 starts at byte 24.
    EXPECT_EQ(std::memcmp(level->Row(2), nine.data() + 2 * 12, 12), 0);
    level->Release();

    // A power-of-two texture whose locked rows are wider than the data's: row by row.
    probe::setPitchPadding(8);
    RI::Texture* padded = RI::CreateTexture(4, 4, 2, 0, RI::kFormatA8R8G8B8, RI::kPoolDefault);
    probe::setPitchPadding(0);
    const std::vector<std::uint8_t> sixteen = Pattern(4 * 4 * 4);
    probe::clearJournal();
    ASSERT_TRUE(RI::UpdateLevel(padded, 0, 0, RI::kFormatA8R8G8B8, sixteen.data()));
    ASSERT_TRUE(RI::UpdateLevel(padded, 0, 1, RI::kFormatA8R8G8B8, sixteen.data()));
    // An empty journal shows that neither level went through the converting load.
    EXPECT_TRUE(probe::journal().empty());
    level = padded->texture->GetSurfaceLevel(0);
    for (std::uint32_t y = 0; y < 4; ++y) EXPECT_EQ(std::memcmp(level->Row(y), sixteen.data() + y * 16, 16), 0) << y;
    level->Release();
    level = padded->texture->GetSurfaceLevel(1);
    // The source for level 1 is packed as 2 texels of 4 bytes per row, so its row 1 begins at byte
    // 8.
    EXPECT_EQ(std::memcmp(level->Row(1), sixteen.data() + 8, 8), 0);  // level 1 is 2 x 2
    level->Release();
    // The texture has levels 0 and 1, so level 2 is refused.
    EXPECT_FALSE(RI::UpdateLevel(padded, 0, 2, RI::kFormatA8R8G8B8, sixteen.data()));
    EXPECT_FALSE(RI::UpdateLevel(padded, 0, 0, 6, sixteen.data()));  // "G8B8" has no device format

    // Another format converts: one L8 texel per pixel becomes grey.
    const std::vector<std::uint8_t> grey(16, 0x80);
    // Format 5 has one byte per texel, so 16 bytes cover the 4 x 4 level. The value 0x80 is spread
    // over the three colour channels and alpha becomes 0xFF.
    ASSERT_TRUE(RI::UpdateLevel(padded, 0, 0, 5, grey.data()));
    level = padded->texture->GetSurfaceLevel(0);
    EXPECT_EQ(std::memcmp(level->Row(3), "\x80\x80\x80\xFF", 4), 0);
    level->Release();

    // A 1 x 1 DXT1 texture is made as one whole 4 x 4 block.
    RI::Texture* block = RI::CreateTexture(1, 1, 1, 0, 24, RI::kPoolDefault);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->texture->GetLevelDesc(0).width, 4u);
    EXPECT_EQ(block->texture->GetLevelDesc(0).height, 4u);
    RI::DestroyTexture(odd);
    RI::DestroyTexture(padded);
    RI::DestroyTexture(block);
}

TEST_P(Plain, WholeLevelCopiesAndReadBack) {
    RI::Texture* a = RI::CreateTexture(4, 2, 1, 0, RI::kFormatA8R8G8B8, RI::kPoolDefault);
    RI::Texture* b = RI::CreateTexture(4, 2, 1, 0, RI::kFormatA8R8G8B8, RI::kPoolDefault);
    const std::vector<std::uint8_t> bytes = Pattern(4 * 2 * 4);
    // The bytes go into a and from there into b, so checking b covers both overloads. Row 1 starts
    // at byte 16, after 4 texels of 4 bytes.
    RI::CopyTextureLevel(bytes.data(), a->texture);
    RI::CopyTextureLevel(a->texture, b->texture);
    gpu::Surface* level = b->texture->GetSurfaceLevel(0);
    EXPECT_EQ(std::memcmp(level->Row(1), bytes.data() + 16, 16), 0);
    level->Release();

    RI::Texture* target = RI::CreateTexture2D(4, 2, 1, RI::kUsageRenderTarget, RI::kFormatA8R8G8B8);
    RI::GetDevice()->ColorFill(target->level0, nullptr, {0.2f, 0.4f, 0.6f, 1.0f});
    std::vector<std::uint8_t> read(4 * 2 * 4);
    target->levelSurface->ReadPixels(read.data());
    // Texels are stored blue first: 0.6, 0.4 and 0.2 of 255 are 0x99, 0x66 and 0x33. Offset 28 is
    // the last of the 8 texels.
    EXPECT_EQ(std::memcmp(read.data() + 28, "\x99\x66\x33\xFF", 4), 0);
    // The new size takes effect at Present, which makes the back buffer 2 x 2 and lets its
    // contents fit the 16 bytes allocated below.
    RI::SetWindowSize(2, 2);
    RI::Present();
    RI::GetDevice()->ColorFill(RI::GetBackBufferSurface()->surface, nullptr, {1, 0, 0, 1});
    std::vector<std::uint8_t> back(2 * 2 * 4);
    RI::ReadBackBuffer(back.data());
    EXPECT_EQ(std::memcmp(back.data() + 12, "\x00\x00\xFF\xFF", 4), 0);

    // The same format but 4 x 4 against 4 x 2: a copy between different sizes ends the process
    // with a message.
    RI::Texture* other = RI::CreateTexture(4, 4, 1, 0, RI::kFormatA8R8G8B8, RI::kPoolDefault);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(RI::CopyTextureLevel(a->texture, other->texture), "different size or format");
    for (RI::Texture* t : {a, b, target, other}) RI::DestroyTexture(t);
}

}  // namespace

namespace {

TEST_P(Resources, LoaderThreadsCreateFillAndDestroyWhileTheMainThreadDraws) {
    probe::setComposition(true);  // presents do not wait for the blank
    // Shared by all loader threads through a reference, so the threads must be joined before it
    // goes out of scope.
    std::atomic<int> made{0};
    std::vector<std::thread> loaders;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value, because the loop variable changes while the
        // thread runs.
        loaders.emplace_back([&made, t] {
            const std::vector<std::uint8_t> texels(16 * 16 * 4, std::uint8_t(t));
            for (int i = 0; i < 25; ++i) {
                Bytes source(std::vector<std::uint8_t>(64, std::uint8_t(i)));
                RI::OwnedPtr<RI::VertexBuffer> vb;
                RI::CreateVertexBuffer(vb, 0, source);
                RI::Texture* texture = RI::CreateTexture(16, 16, 1, 0, RI::kFormatA8R8G8B8, RI::kPoolDefault);
                // The threads only count successes, and the main thread checks the total of 4 * 25
                // = 100 after the join.
                if (vb && vb->buffers[0] && texture && RI::UpdateLevel(texture, 0, 0, RI::kFormatA8R8G8B8, texels.data()))
                    made.fetch_add(1);
                RI::DestroyTexture(texture);
            }
        });
    }
    const float black[4] = {0, 0, 0, 1};
    for (int frame = 0; frame < 30; ++frame) {
        // Window size changes reset the device (and remake the fence query) meanwhile.
        RI::SetWindowSize(16 + frame % 3 * 8, 16);
        RI::BeginFrame();
        RI::SetBackBufferAsTarget();
        RI::BeginScene();
        RI::Clear(1, black, 1.0f, 0);
        RI::EndScene();
        RI::IssueFence();
        RI::Present();
    }
    // The total and the live count mean something only once every loader has finished and
    // destroyed its objects.
    for (std::thread& t : loaders) t.join();
    EXPECT_EQ(made.load(), 4 * 25);
    EXPECT_EQ(probe::liveResources(), baseline);
}

}  // namespace

namespace {

TEST_P(Plain, EveryResourceKindWaitsForTheFenceBeforeItsDeviceObjectGoes) {
    // Makes a query take a while to complete, so a destroy that did not wait for the fence would
    // show in the journal.
    probe::setQueryLatency(2);
    const RI::VertexElement ended[] = {{0, 0, 1, 3, 0, {}}, {16, 0, 0, 0, 0, {}}};
    const std::vector<std::uint8_t> code = gpu::writeShaderBlob(false, {}, {});
    // make returns the address of the device object, not of the wrapper, because that is what a
    // Destroy entry in the journal records.
    struct Kind {
        const char* name;
        std::function<const void*()> make;  // the device object
        std::function<void()> destroy;
    };
    // The owners live outside the table, since its functions capture them by reference and destroy
    // has to release what make created.
    RI::OwnedPtr<RI::VertexBuffer> vb;
    RI::OwnedPtr<RI::IndexBuffer> ib;
    RI::OwnedPtr<RI::VertexDeclaration> decl;
    RI::OwnedPtr<RI::VertexShader> vs;
    RI::OwnedPtr<RI::PixelShader> ps;
    RI::Texture* texture = nullptr;
    RI::OwnedPtr<RI::Surface> surface;
    const Kind kinds[] = {
        {"vertex buffer", [&] { return (const void*)RI::CreateVertexBuffer(vb, 16, RI::kBufferSingle, 0)->buffers[0]; },
         [&] { vb.reset(); }},
        {"index buffer", [&] { return (const void*)RI::CreateIndexBuffer(ib, 16, RI::kBufferSingle, 0, 0)->buffers[0]; },
         [&] { ib.reset(); }},
        {"declaration", [&] { return (const void*)RI::CreateVertexDeclaration(decl, ended)->declaration; },
         [&] { decl.reset(); }},
        {"vertex shader",
         [&] { return (const void*)RI::CreateVertexShader(vs, code.data(), std::uint32_t(code.size()))->shader; },
         [&] { vs.reset(); }},
        {"pixel shader",
         [&] { return (const void*)RI::CreatePixelShader(ps, code.data(), std::uint32_t(code.size()))->shader; },
         [&] { ps.reset(); }},
        {"texture",
         [&] { return (const void*)(texture = RI::CreateTexture(4, 4, 1, 0, RI::kFormatA8R8G8B8, 0))->texture; },
         [&] { RI::DestroyTexture(texture); }},
        {"surface",
         [&] { return (const void*)RI::CreateRenderTargetSurface(surface, 4, 4, RI::kFormatA8R8G8B8, 0)->surface; },
         [&] { surface.reset(); }},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        const void* object = k.make();
        ASSERT_NE(object, nullptr);
        // The fence is issued after the object is made, so it is still open when destroy runs.
        // Clearing the journal afterwards leaves only the entries of the destroy itself.
        RI::IssueFence();
        probe::clearJournal();
        k.destroy();
        const auto journal = probe::journal();
        // -1 means not seen. The first completed query is compared with the destruction of this
        // very object, so other objects going away do not count.
        int done = -1, destroyed = -1;
        for (int i = 0; i < int(journal.size()); ++i) {
            if (journal[i].op == probe::Op::QueryDone && done < 0) done = i;
            if (journal[i].op == probe::Op::Destroy && journal[i].object == object) destroyed = i;
        }
        ASSERT_GE(done, 0);
        ASSERT_GE(destroyed, 0);
        EXPECT_LT(done, destroyed);
    }
    probe::setQueryLatency(0);
}

}  // namespace

namespace {

// Both kinds go to the default pool on the extended device and to the managed pool on the plain
// one, even though their last creation arguments differ.
TEST_P(Resources, CubeAndVolumeTexturesTakeTheirPoolAndUploadEveryFaceAndSlice) {
    const gpu::Pool expected = GetParam() ? gpu::Pool::Default : gpu::Pool::Managed;
    RI::Texture* cube = RI::CreateCubeTexture(4, 0, 1, 0, RI::kFormatA8R8G8B8, 1);
    ASSERT_NE(cube, nullptr);
    ASSERT_NE(cube->cube, nullptr);
    EXPECT_EQ(cube->cube->GetLevelDesc(0).pool, expected);
    const std::vector<std::uint8_t> texels = Pattern(4 * 4 * 4);
    ASSERT_TRUE(RI::UpdateLevel(cube, 3, 0, RI::kFormatA8R8G8B8, texels.data()));
    gpu::Surface* face = cube->cube->GetCubeMapSurface(3, 0);
    EXPECT_EQ(std::memcmp(face->Row(3), texels.data() + 48, 16), 0);
    face->Release();
    // A cube has faces 0 to 5, so face 6 is refused.
    EXPECT_FALSE(RI::UpdateLevel(cube, 6, 0, RI::kFormatA8R8G8B8, texels.data()));

    RI::Texture* volume = RI::CreateVolumeTexture(2, 2, 4, 1, 0, RI::kFormatA8R8G8B8, 0);
    ASSERT_NE(volume, nullptr);
    ASSERT_NE(volume->volume, nullptr);
    EXPECT_EQ(volume->volume->GetLevelDesc(0).pool, expected);
    const std::vector<std::uint8_t> slices = Pattern(2 * 2 * 4 * 4);
    // One call uploads all four slices. A slice is 2 x 2 texels of 4 bytes, 16 in all, so slice 3
    // starts at byte 48 of the source; in the locked box it is found through slicePitch, which
    // need not be 16.
    ASSERT_TRUE(RI::UpdateLevel(volume, 0, 0, RI::kFormatA8R8G8B8, slices.data()));
    gpu::LockedBox box{};
    ASSERT_EQ(volume->volume->LockBox(0, &box, 0), gpu::Result::Ok);
    EXPECT_EQ(std::memcmp(static_cast<const std::uint8_t*>(box.bits) + 3 * box.slicePitch, slices.data() + 48, 16), 0);
    volume->volume->UnlockBox(0);
    // Another format goes through the converting load, slice by slice.
    const std::vector<std::uint8_t> grey(2 * 2 * 4, 0x40);
    ASSERT_TRUE(RI::UpdateLevel(volume, 0, 0, 5, grey.data()));
    ASSERT_EQ(volume->volume->LockBox(0, &box, 0), gpu::Result::Ok);
    // The extra 4 bytes step to the second texel of the last slice, so the check does not rest on
    // the first texel alone.
    EXPECT_EQ(std::memcmp(static_cast<const std::uint8_t*>(box.bits) + 3 * box.slicePitch + 4, "\x40\x40\x40\xFF", 4), 0);
    volume->volume->UnlockBox(0);

    // Neither kind is remade at a reset.
    RI::SetWindowSize(16, 16);
    RI::Present();
    EXPECT_NE(cube->cube, nullptr);
    EXPECT_NE(volume->volume, nullptr);
    // Bound to a stage, each reaches the device as what it is (the programs' 3-D and cube
    // samplers read them), not as the default texture.
    probe::clearJournal();
    RI::renderSetTexture(1, volume);
    RI::renderSetTexture(2, cube);
    std::vector<probe::Entry> bindings;
    for (const probe::Entry& e : probe::journal())
        if (e.op == probe::Op::SetTexture) bindings.push_back(e);
    ASSERT_EQ(bindings.size(), 2u);
    EXPECT_EQ(bindings[0].index, 1u);
    // In these entries type 1 is a volume texture and type 2 a cube texture.
    EXPECT_EQ(bindings[0].type, 1u);
    EXPECT_EQ(bindings[0].object, volume->volume);
    EXPECT_EQ(bindings[1].index, 2u);
    EXPECT_EQ(bindings[1].type, 2u);
    EXPECT_EQ(bindings[1].object, cube->cube);
    // Both stages are cleared before the textures are destroyed, so no stage still refers to them.
    RI::renderSetTexture(1, nullptr);
    RI::renderSetTexture(2, nullptr);
    RI::DestroyTexture(cube);
    RI::DestroyTexture(volume);
    EXPECT_EQ(probe::liveResources(), baseline);
}

}  // namespace

namespace {

// Several engine rows can share one device format, so mapping back is not an exact inverse: it
// gives the lowest matching row, and row 0 for an unknown format.
TEST(PixelFormats, DeviceFormatsMapBackToTheFirstRow) {
    const struct {
        gpu::Format device;
        std::int32_t index;
    } cases[] = {{gpu::Format::L8, 5},         {gpu::Format::A8L8, 27}, {gpu::Format::D16, 12},
                 {gpu::Format::A8R8G8B8, 4},   {gpu::Format::DXT5, 26}, {gpu::Format::A16B16G16R16, 34},
                 {gpu::Format::Unknown, 0}};
    for (const auto& c : cases) EXPECT_EQ(RI::EngineFormatOf(c.device), c.index) << int(c.device);
    // Row 34 is the last one. An index of 35 gives a null row and an unknown device format, with
    // no read beyond the table.
    EXPECT_EQ(RI::GetPixelFormat(35), nullptr);
    EXPECT_EQ(RI::DeviceFormatOf(35), gpu::Format::Unknown);
    EXPECT_STREQ(RI::GetPixelFormat(14)->name, "D24X8");
    EXPECT_TRUE(RI::GetPixelFormat(14)->isFloat);
    EXPECT_EQ(RI::GetPixelFormat(15)->stencil, 8);
    EXPECT_TRUE(RI::GetPixelFormat(24)->compressed);
}

// Each of these rows is refused for plain textures and for render targets alike. The live count at
// the end shows that no partly made object remains after a refusal.
TEST_P(Plain, AFormatTheDeviceLacksGivesNullAndLeavesNothingBehind) {
    for (std::uint32_t format : {6u, 17u, 20u, 23u, 28u, 30u, 31u, 32u, 33u}) {
        EXPECT_EQ(RI::CreateTexture(4, 4, 1, 0, format, 0), nullptr) << format;
        EXPECT_EQ(RI::CreateTexture2D(4, 4, 1, RI::kUsageRenderTarget, format), nullptr) << format;
    }
    EXPECT_EQ(probe::liveResources(), baseline);
}

}  // namespace
