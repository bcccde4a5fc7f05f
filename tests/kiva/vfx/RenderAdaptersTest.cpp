// The bridge's render-object adapters on the stand-in device: shader constants by handle,
// buffer locks and index counts, texture descriptions and image loads, the shader patch.
#include "RenderDeviceFixture.h"

#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/Dw/RenderInterface/ShaderCompiler.h>

namespace {

using namespace vfxtest;

// The two constants sit in explicit registers, c5 and c2, so the tests can tell a handle from the
// register it leads to. Both feed the returned colour, because an HLSL compiler may drop an unused
// constant and FindConstant would then have nothing to find.
constexpr const char* kPixelSource =
    "float4 vOther : register(c2);\n"
    "float4 vColor : register(c5);\n"
    "float4 main() : COLOR {\n"
    "    return vColor + vOther;\n"
    "}\n";

// Compiles one pixel shader on a fresh device for each test, then drives the engine's objects
// through the adapter interfaces that I() hands out. Results are compared with the engine object's
// own fields, with the bytes of the device buffer or surface, or with the calls the device wrote
// to its journal. Tests that read the journal rely on it being empty at the start and clear it
// again between steps.
class RenderAdapters : public RenderDevice {
protected:
    // The base must run first, since the shader is created on the device it sets up. The journal
    // is cleared last so that nothing done while creating the shader counts as a call of the test.
    // A shader that fails to compile ends the test here instead of passing null to the adapters.
    void SetUp() override {
        RenderDevice::SetUp();
        RI::CreatePixelShader(pixel_, kPixelSource, "main", nullptr, 6);
        ASSERT_NE(pixel_, nullptr);
        probe::clearJournal();
    }
    // The shader is released while the render interface is still up; the base then finalizes it.
    void TearDown() override {
        pixel_.reset();
        RenderDevice::TearDown();
    }
    // Fetched anew on each call instead of being kept, because Start destroys and recreates the
    // singletons behind I().
    VRI::IPixelShader* Shader() { return I().pixelShader; }
    std::uint32_t Handle(const char* name) { return Shader()->FindConstant(pixel_.get(), name); }
    RI::OwnedPtr<RI::PixelShader> pixel_;
};

TEST_F(RenderAdapters, FindConstantAnswersTheHandleOfTheRegisterAndZeroWhenAbsent) {
    const std::uint32_t color = Handle("vColor"), other = Handle("vOther");
    ASSERT_NE(color, 0u);
    ASSERT_NE(other, 0u);
    // A handle is not the register number: only GetConstantRegister turns it into one, here 5 for
    // vColor and 2 for vOther.
    EXPECT_EQ(Shader()->GetConstantRegister(pixel_.get(), color), 5);
    EXPECT_EQ(Shader()->GetConstantRegister(pixel_.get(), other), 2);
    EXPECT_EQ(Handle("vMissing"), 0u);
    // Handle 0 and a handle that was never given out both answer -1, which cannot be mistaken for
    // register c0.
    EXPECT_EQ(Shader()->GetConstantRegister(pixel_.get(), 0), -1);
    EXPECT_EQ(Shader()->GetConstantRegister(pixel_.get(), 99), -1);
}

TEST_F(RenderAdapters, ConstantSettersWriteWholeRegistersAndNothingForHandleZero) {
    const std::uint32_t color = Handle("vColor");
    // Sixteen different values fill the four registers of a matrix and show exactly which floats a
    // setter copied.
    const float data[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // Each row wraps one setter in a lambda without captures, which converts to a plain function
    // pointer, so setters with different parameters fit one table. SetFloats rounds up to whole
    // registers: 5 floats need two, so 8 are written and the last three are 0, not the 6, 7 and 8
    // that follow in the data.
    const struct {
        const char* what;
        std::uint32_t handle;
        void (*call)(VRI::IPixelShader*, void*, std::uint32_t, const float*);
        std::vector<float> written;  // empty: no device call
    } cases[] = {
        {"SetFloats 5", color, [](VRI::IPixelShader* s, void* t, std::uint32_t h, const float* d) { s->SetFloats(t, h, d, 5); },
         {1, 2, 3, 4, 5, 0, 0, 0}},
        {"SetFloats handle 0", 0, [](VRI::IPixelShader* s, void* t, std::uint32_t h, const float* d) { s->SetFloats(t, h, d, 5); }, {}},
        {"SetVector", color, [](VRI::IPixelShader* s, void* t, std::uint32_t h, const float* d) { s->SetVector(t, h, d); },
         {1, 2, 3, 4}},
        {"SetVector handle 0", 0, [](VRI::IPixelShader* s, void* t, std::uint32_t h, const float* d) { s->SetVector(t, h, d); }, {}},
        {"SetVectors 2", color, [](VRI::IPixelShader* s, void* t, std::uint32_t h, const float* d) { s->SetVectors(t, h, d, 2); },
         {1, 2, 3, 4, 5, 6, 7, 8}},
        {"SetVectors handle 0", 0, [](VRI::IPixelShader* s, void* t, std::uint32_t h, const float* d) { s->SetVectors(t, h, d, 2); }, {}},
        {"SetMatrix", color, [](VRI::IPixelShader* s, void* t, std::uint32_t h, const float* d) { s->SetMatrix(t, h, d); },
         std::vector<float>(data, data + 16)},
        {"SetMatrix handle 0", 0, [](VRI::IPixelShader* s, void* t, std::uint32_t h, const float* d) { s->SetMatrix(t, h, d); }, {}},
    };
    for (const auto& c : cases) {
        probe::clearJournal();
        c.call(Shader(), pixel_.get(), c.handle, data);
        const auto sets = Entries(probe::Op::SetPixelShaderConstant);
        // The handle-zero rows stop here, after checking that the device saw no constant call;
        // there is no first entry to look at.
        if (c.written.empty()) {
            EXPECT_TRUE(sets.empty()) << c.what;
            continue;
        }
        // Even several registers go out as one device call starting at c5; a matrix is one call of
        // 16 floats, not four calls of 4.
        ASSERT_EQ(sets.size(), 1u) << c.what;
        EXPECT_EQ(sets[0].index, 5u) << c.what;
        EXPECT_EQ(sets[0].floats, c.written) << c.what;
    }
}

TEST_F(RenderAdapters, LockTakesTheRestAndNoOverwriteOnlyForDoubleBuffersInTheEngineMode) {
    // The no-overwrite flag needs both conditions: the Ex device and a buffer that is not single.
    // Taking away either one, as the second and third rows do, leaves the flags at 0.
    const struct {
        bool ex;
        std::uint32_t usage;
        std::uint32_t flags;
    } cases[] = {{true, 0, plat::gpu::kLockNoOverwrite}, {true, RI::kBufferSingle, 0}, {false, 0, 0}};
    for (const auto& c : cases) {
        // Restarting the device replaces the singletons, so the buffer and the adapter pointer
        // below have to be obtained after this call, in every round.
        Start(c.ex);
        RI::OwnedPtr<RI::VertexBuffer> buffer;
        RI::CreateVertexBuffer(buffer, 256, c.usage, 0);
        VRI::IVertexBuffer* adapter = I().vertexBuffer;
        // Size 0 asks for everything from the offset to the end: 256 - 64 = 192 bytes.
        auto* bytes = static_cast<std::uint8_t*>(adapter->Lock(buffer.get(), 64, 0));
        ASSERT_NE(bytes, nullptr);
        plat::gpu::Buffer* device = buffer->Current();
        EXPECT_EQ(bytes, device->Data() + 64);
        EXPECT_EQ(device->GetLastLockFlags(), c.flags) << c.ex << " " << c.usage;
        // Writes up to the last byte of the buffer, index 255. Byte 63, just before the locked
        // range, must keep its zero.
        std::memset(bytes, 0xAB, 192);  // the whole rest is ours
        adapter->Unlock(buffer.get());
        EXPECT_EQ(device->Data()[255], 0xAB);
        EXPECT_EQ(device->Data()[63], 0x00);
        // Offset 257 lies past the 256 bytes, so the answer is null and no Unlock follows.
        EXPECT_EQ(adapter->Lock(buffer.get(), 257, 0), nullptr);
        EXPECT_EQ(adapter->GetNativeBuffer(buffer.get()), device);
        EXPECT_EQ(adapter->GetSize(buffer.get()), 256u);
    }
}

TEST_F(RenderAdapters, IndexBuffersCountTheirIndicesByFormat) {
    // The count is the byte size divided by the index size: 4096 / 4 = 1024 for format 1 and 4096
    // / 2 = 2048 for format 0.
    const struct {
        std::uint32_t format, bytes, count;
    } cases[] = {{1, 4, 1024}, {0, 2, 2048}};
    for (const auto& c : cases) {
        RI::OwnedPtr<RI::IndexBuffer> buffer;
        RI::CreateIndexBuffer(buffer, 4096, 0, 0, c.format);
        VRI::IIndexBuffer* adapter = I().indexBuffer;
        // Starts at a value that is neither format, so a getter that wrote nothing would be
        // noticed.
        std::uint32_t format = 99;
        adapter->GetFormat(buffer.get(), &format);
        EXPECT_EQ(format, c.format);
        EXPECT_EQ(adapter->GetBytesPerIndex(buffer.get()), c.bytes);
        EXPECT_EQ(adapter->GetIndexCount(buffer.get()), c.count);
        VRI::IndexBufferDesc desc{};
        adapter->GetDesc(buffer.get(), &desc);
        EXPECT_EQ(desc.size, 4096u);
        EXPECT_EQ(desc.format, c.format);
        const std::uint8_t bytes[4] = {1, 2, 3, 4};
        // Four bytes at offset 8 fill 8 to 11, so the last one, 4, must be found at byte 11 of the
        // device buffer.
        EXPECT_TRUE(adapter->Write(buffer.get(), 8, 4, bytes));
        EXPECT_EQ(buffer->Current()->Data()[11], 4);
    }
}

TEST_F(RenderAdapters, TextureDescriptionComesFromTheEngineTexture) {
    // Width, height and level count all differ, so a getter that answers the wrong field cannot
    // pass.
    RI::Texture* texture = RI::CreateTexture(8, 4, 2, 0, RI::kFormatA8R8G8B8, RI::kPoolDefault);
    ASSERT_NE(texture, nullptr);
    VRI::ITexture* adapter = I().texture;
    EXPECT_EQ(adapter->GetNativeTexture(texture), texture->texture);
    EXPECT_FALSE(adapter->IsNull(texture));
    EXPECT_EQ(adapter->GetWidth(texture), 8u);
    EXPECT_EQ(adapter->GetHeight(texture), 4u);
    EXPECT_EQ(adapter->GetLevelCount(texture), 2u);
    // Kind starts at 9 because the expected answer for this plain texture is 0; a zero start would
    // hide a getter that writes nothing.
    std::uint32_t format = 0, kind = 9;
    adapter->GetFormat(texture, &format);
    adapter->GetKind(texture, &kind);
    EXPECT_EQ(format, RI::kFormatA8R8G8B8);
    EXPECT_EQ(kind, 0u);
    VRI::TextureDesc desc{};
    adapter->GetDesc(texture, &desc);
    EXPECT_EQ(desc.width, 8u);
    EXPECT_EQ(desc.depth, 1u);
    // The adapter destroys the engine texture itself, so there is no DestroyTexture here. The null
    // call after it has to be accepted as well.
    adapter->Destroy(texture);
    adapter->Destroy(nullptr);
}

// A GTEX header of a cube (six faces of two levels of 4 x 4 and 2 x 2 A8R8G8B8) whose levels
// lie apart; every byte of face f, level l is 16 f + l + 1.
std::vector<std::uint8_t> CubeImage(std::vector<std::uint8_t>* data, std::uint32_t skippedFace) {
    // 24 bytes of header and one 8-byte entry for each of the 6 x 2 levels, 120 bytes in all. The
    // pixels are kept apart in data.
    std::vector<std::uint8_t> h(24 + 6 * 2 * 8, 0);
    std::memcpy(h.data(), "GTEX", 4);
    h[4] = 2;
    h[6] = RI::kFormatA8R8G8B8;
    h[7] = 2;
    h[8] = 2;
    h[9] = 1;  // cube
    h[11] = 4, h[13] = 4, h[15] = 1;
    h[19] = 24;  // level table right after the header
    data->clear();
    for (std::uint32_t f = 0; f < 6; ++f)
        for (std::uint32_t l = 0; l < 2; ++l) {
            // At 4 bytes a pixel, 4 x 4 takes 64 bytes and 2 x 2 takes 16.
            const std::uint32_t bytes = l == 0 ? 64 : 16;
            std::uint32_t offset = std::uint32_t(data->size());
            // The data ends at 6 x 80 = 480 bytes, far below 0x10000. The pixels are still
            // appended below, so the offsets of the later faces do not shift.
            if (f == skippedFace && l == 1) offset = 0x10000;  // outside the data: skipped
            // Entries run face by face, level by level: face 3, level 1 is entry 7 and starts at
            // 24 + 56 = 80. The offset is stored high byte first; the size fits in the last byte
            // of its field.
            std::uint8_t* e = h.data() + 24 + 8 * (f * 2 + l);
            e[0] = std::uint8_t(offset >> 24), e[1] = std::uint8_t(offset >> 16), e[2] = std::uint8_t(offset >> 8),
            e[3] = std::uint8_t(offset);
            e[7] = std::uint8_t(bytes);
            // The fill value is never 0 and differs for each level, so an unfilled or swapped
            // surface shows up.
            data->insert(data->end(), bytes, std::uint8_t(16 * f + l + 1));
        }
    return h;
}

TEST_F(RenderAdapters, LoadImageFillsEveryFaceAndLevelInsideTheData) {
    RI::Texture* cube = RI::CreateCubeTexture(4, 4, 2, 0, RI::kFormatA8R8G8B8, RI::kPoolDefault);
    ASSERT_NE(cube, nullptr);
    ASSERT_NE(cube->cube, nullptr);
    std::vector<std::uint8_t> data;
    const std::vector<std::uint8_t> image = CubeImage(&data, 3);
    // One level that points outside the data does not fail the load: it is left out and the answer
    // is still true.
    EXPECT_TRUE(I().cubeTexture->LoadImage(cube, image.data(), data.data(), std::uint32_t(data.size())));
    for (std::uint32_t f = 0; f < 6; ++f)
        for (std::uint32_t l = 0; l < 2; ++l) {
            plat::gpu::Surface* s = cube->cube->GetCubeMapSurface(f, l);
            ASSERT_NE(s, nullptr);
            // The skipped level keeps its zeros while its neighbours are filled: face 3, level 0
            // holds 49 and face 4, level 0 holds 65.
            const std::uint8_t expected = (f == 3 && l == 1) ? 0 : std::uint8_t(16 * f + l + 1);
            EXPECT_EQ(s->Row(0)[0], expected) << f << " " << l;
            // GetCubeMapSurface adds a reference, which has to be given back for each surface
            // before the cube is destroyed.
            s->Release();
        }
    // A wrong signature, in contrast, is refused with false.
    const std::uint8_t notAnImage[24] = {'D', 'D', 'S', ' '};
    EXPECT_FALSE(I().cubeTexture->LoadImage(cube, notAnImage, data.data(), std::uint32_t(data.size())));
    RI::DestroyTexture(cube);
}

TEST_F(RenderAdapters, ShaderPatchAppliesThePatchOrTheEnginesOwnShader) {
    Varn::Kiva::Engine::Vfx::Renderer::IShaderPatch* patch = I().shaderPatch;
    ASSERT_NE(patch, nullptr);
    EXPECT_TRUE(patch->SetPatch(pixel_.get()));
    EXPECT_EQ(patch->GetPatch(), pixel_.get());
    // Apply does two things that are checked apart: it binds the native shader on the device and
    // makes the patch the engine's current pixel shader.
    EXPECT_TRUE(patch->Apply());
    auto sets = Entries(probe::Op::SetPixelShader);
    ASSERT_FALSE(sets.empty());
    EXPECT_EQ(sets.back().object, pixel_->shader);
    EXPECT_EQ(RI::GetCurrentPixelShader(), pixel_.get());
    const float v[4] = {1, 2, 3, 4};
    // Empties the journal for the constant checks and also drops the first Apply, so a shader bind
    // found further down can only come from the second one.
    probe::clearJournal();
    patch->SetConstant(0, v);
    EXPECT_TRUE(Entries(probe::Op::SetPixelShaderConstant).empty());
    patch->SetConstant(Handle("vColor"), v);
    ASSERT_EQ(Entries(probe::Op::SetPixelShaderConstant).size(), 1u);
    EXPECT_EQ(Entries(probe::Op::SetPixelShaderConstant)[0].index, 5u);
    // Without a patch Apply still binds a shader, but not the former patch, and the engine's
    // current pixel shader goes back to null.
    patch->SetPatch(nullptr);
    patch->Apply();
    sets = Entries(probe::Op::SetPixelShader);
    ASSERT_FALSE(sets.empty());
    EXPECT_NE(sets.back().object, pixel_->shader);
    EXPECT_EQ(RI::GetCurrentPixelShader(), nullptr);
    EXPECT_EQ(I().boundPixelShader->GetNativeShader(pixel_.get()), pixel_->shader);
}

TEST_F(RenderAdapters, DeclarationAdapterReadsTheEngineDeclaration) {
    // The end marker closes the list and is not counted, so three entries give a count of 2.
    const RI::VertexElement elements[] = {{0, 0, 1, 3, 0, {}}, {0, 12, 3, 4, 2, {}}, {RI::kElementEnd, 0, 0, 0, 0, {}}};
    RI::OwnedPtr<RI::VertexDeclaration> declaration;
    ASSERT_NE(RI::CreateVertexDeclaration(declaration, elements), nullptr);
    VRI::IVertexDeclaration* adapter = I().vertexDeclaration;
    EXPECT_EQ(adapter->GetNativeDeclaration(declaration.get()), declaration->declaration);
    EXPECT_EQ(adapter->GetElementCount(declaration.get()), 2u);
    EXPECT_FALSE(adapter->IsNull(declaration.get()));
    // GetElements answers the declaration's own array, not a copy, so the pointer is good only as
    // long as the declaration lives.
    EXPECT_EQ(adapter->GetElements(declaration.get()), declaration->elements);
}

}  // namespace
