// The effect shader manager on the stand-in device: built-in layouts, materials and textures,
// parameter helpers, the radial-blur pass with its state save and restore, and the dummy
// screen item.
#include <Kiva/Engine/Vfx/Kax/Draw/DummyScreenItem.h>
#include <Kiva/Engine/Vfx/Kax/Resource/Shader/RadialBlurShader.h>
#include <Kiva/Engine/Vfx/Kax/Resource/Shader/ShaderManager.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Material/VfxMaterialResource.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Shader/VfxShader.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Texture/VfxTexture.h>

#include <cstring>
#include <memory>

#include "LogCapture.h"
#include "VfxModelFixture.h"

namespace {

using namespace vfxtest;
namespace Sh = ::Varn::Kiva::Engine::Vfx::Kax::Resource::Shader;
namespace Draw = ::Varn::Kiva::Engine::Vfx::Kax::Draw;

// Runs a real ShaderManager on a recording device and judges it by what it leaves behind: journal
// entries, parameter table values, buffer contents and cached render states. The fixture gives
// each test a fresh manager and two 64 x 32 render targets. Drawing tests set fields on the blur
// pass, call DrawRadialBlur and count the journal's entries. A pass that draws clears its own
// enabled flag, so that flag has to be set before each draw that is expected.
class ShaderManagerTest : public VfxModelDevice {
protected:
    void SetUp() override {
        VfxModelDevice::SetUp();
        Mat::DestroyMaterialParameterTable();  // the manager makes its own
        manager_ = std::make_unique<Sh::ShaderManager>(nullptr);
        target_ = RI::CreateTexture(64, 32, 1, RI::kUsageRenderTarget, RI::kFormatA8R8G8B8, RI::kPoolDefault);
        source_ = RI::CreateTexture(64, 32, 1, RI::kUsageRenderTarget, RI::kFormatA8R8G8B8, RI::kPoolDefault);
        // Cleared last, so that nothing recorded by the set-up above enters a test's counts.
        probe::clearJournal();
    }
    void TearDown() override {
        RI::DestroyTexture(target_);
        RI::DestroyTexture(source_);
        // The reverse of SetUp: the manager goes first and a table is made again after it, so the
        // manager's own table and the base fixture's do not overlap.
        manager_.reset();
        Mat::CreateMaterialParameterTable();  // the fixture's teardown destroys one
        VfxModelDevice::TearDown();
    }
    Sh::RadialBlurShader& Blur() { return manager_->GetRadialBlur(); }
    std::size_t Count(probe::Op op) { return Entries(op).size(); }
    // Both kinds are added because a plain draw can reach the device as an indexed one.
    std::size_t DrawCount() { return Count(probe::Op::Draw) + Count(probe::Op::DrawIndexed); }

    std::unique_ptr<Sh::ShaderManager> manager_;
    RI::Texture* target_ = nullptr;
    RI::Texture* source_ = nullptr;
};

TEST_F(ShaderManagerTest, LayoutsHaveTheirStridesOffsetsAndDeclarations) {
    const std::uint32_t strides[3] = {16, 36, 28};
    const std::uint32_t counts[3] = {2, 3, 4};
    for (std::uint32_t i = 0; i < 3; ++i) {
        const Sh::VertexLayout& l = manager_->GetLayout(i);
        EXPECT_EQ(l.stride, strides[i]) << i;
        EXPECT_EQ(l.elementCount, counts[i]) << i;
        EXPECT_NE(l.declaration, nullptr) << i;
        // An element takes 8 bytes, so byte 8 * count is the first one after the last element, and
        // 255 there ends the list. Layout 1 has three elements, so its end stands at byte 24.
        EXPECT_EQ(l.elements[8 * counts[i]], 255) << i;
    }
    const Sh::VertexLayout& two = manager_->GetLayout(2);
    const std::uint8_t offsets[4] = {0, 12, 16, 24};
    const std::uint8_t usages[4] = {0, 3, 8, 2};
    for (int e = 0; e < 4; ++e) {
        // Byte 1 of an element is its offset and byte 4 its usage: for element 2 these are bytes
        // 17 and 20, holding 16 and 8. The last element starts at 24 and the stride of 28 leaves
        // it 4 bytes.
        EXPECT_EQ(two.elements[8 * e + 1], offsets[e]);
        EXPECT_EQ(two.elements[8 * e + 4], usages[e]);
    }
    EXPECT_EQ(I().vertexDeclaration->GetElementCount(two.declaration), 4u);
}

TEST_F(ShaderManagerTest, BuiltInMaterialsTexturesAndTheParameterTable) {
    for (std::uint32_t i = 0; i < 2; ++i) {
        VRM::VfxMaterialResource* m = manager_->GetMaterial(i);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->GetParameterCount(), 27);
        ASSERT_NE(m->GetShader(), nullptr);
        // The compiled programs declare both samplers.
        EXPECT_NE(m->GetShader()->FindPixelSampler("_sampler_00"), 255);
        EXPECT_NE(m->GetShader()->FindPixelSampler("_sampler_01"), 255);
        EXPECT_EQ(m->GetShader()->GetVertexHeader()[28], i == 0 ? 1 : 9);
        EXPECT_EQ(m->GetShader()->GetPixelHeader()[0], 0x90);
    }
    EXPECT_NE(manager_->GetTexture(95), nullptr);
    // Index 95 is the last texture. The first index past it must give null instead of reading
    // beyond the table.
    EXPECT_EQ(manager_->GetTexture(96), nullptr);
    // SetUp destroyed the earlier parameter table, so the cached slots have to match the one the
    // manager built. Stale slots would send later writes to the wrong parameters.
    EXPECT_EQ(Mat::FindParameterIndex("controlColor"), Mat::GetCachedParameterSlots().controlColor);
    EXPECT_EQ(Sh::GetPostPass(Sh::ShaderManager::kRadialBlurPostPass), &Blur());
}

TEST_F(ShaderManagerTest, TextureTransformsAndParameterMatrices) {
    const Mat::CachedParameterSlots& c = Mat::GetCachedParameterSlots();
    Mat::DataTableMap* table = Mat::GetMaterialParameterTable();
    for (int n = 0; n < 4; ++n) {
        // Values that differ from the defaults go in first, otherwise a reset that did nothing
        // would pass.
        table->GetValue(c.uvofs[n])[0] = 5;
        table->GetValue(c.textureMatrix[n])[3] = 7;
    }
    // The argument is how many transforms to reset, counted from the first. Zero touches none, so
    // the 5 written above survives.
    Sh::ShaderManager::ResetTextureTransforms(0);
    EXPECT_EQ(table->GetValue(c.uvofs[0])[0], 5.0f);
    Sh::ShaderManager::ResetTextureTransforms(4);
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(table->GetValue(c.uvofs[n])[0], 0.0f);
        EXPECT_EQ(table->GetValue(c.uvofs[n])[2], 1.0f);
        EXPECT_EQ(table->GetValue(c.textureMatrix[n])[3], 0.0f);
        EXPECT_EQ(table->GetValue(c.textureMatrix[n])[5], 1.0f);
    }
    VMath::Matrix44 m;
    m.setIdentity();
    m[3] = VMath::Vector(1, 2, 3, 1);
    Sh::ShaderManager::SetParameterMatrix(c.depthOffSetWVPMatrix, m);
    // The matrix is stored row by row without a transpose: float 13 is row 3, column 1 (3 * 4 +
    // 1), the 2 of the row (1, 2, 3, 1).
    EXPECT_EQ(table->GetValue(c.depthOffSetWVPMatrix)[13], 2.0f);
    // Only the 16 records exist; each goes back to its default.
    VRM::GetSamplerSettings(15)->addressU = 3;
    Sh::ShaderManager::ResetSamplerSettings();
    EXPECT_EQ(VRM::GetSamplerSettings(15)->addressU, 0);
}

TEST_F(ShaderManagerTest, RadialBlurInitialiseMakesItsPartsAndTheParameterTexture) {
    for (std::uint32_t q = 0; q < Sh::RadialBlurShader::kQualities; ++q) {
        VRM::VfxMaterialResource* m = Blur().GetMaterial(q);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->GetParameterCount(), 25);
        EXPECT_GE(Blur().GetBlurSamplerRegister(q), 0);
        EXPECT_GE(Blur().GetParameterSamplerRegister(q), 0);
        // The header byte tells the programs of the qualities apart, 16 for quality 0 and 19 for
        // quality 3, so one program loaded for all of them would fail here.
        EXPECT_EQ(m->GetShader()->GetVertexHeader()[24], 16 + q);
    }
    EXPECT_NE(Blur().GetFillBuffer(), nullptr);
    // 4608 bytes are 128 vertices of 36 bytes, and the 512 index bytes below are 256 indices of 2
    // bytes. These sizes are the limits that the mesh draws are held to.
    EXPECT_EQ(I().vertexBuffer->GetSize(Blur().GetMeshVertexBuffer()), 4608u);
    EXPECT_EQ(I().indexBuffer->GetSize(Blur().GetMeshIndexBuffer()), 512u);
    // 144 bytes are four vertices of nine floats. Vertex n starts at float 9 * n, so vertex 2
    // starts at float 18 and the last float, 35, is the v of vertex 3.
    auto* fill = static_cast<const float*>(I().vertexBuffer->Lock(Blur().GetFillBuffer(), 0, 144));
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill[9 * 2 + 0], 1.0f);  // vertex 2 at (1, -1, 0)
    EXPECT_EQ(fill[9 * 2 + 1], -1.0f);
    EXPECT_EQ(fill[9 * 3 + 8], 1.0f);  // vertex 3 at v = 1
    I().vertexBuffer->Unlock(Blur().GetFillBuffer());
    // The parameter texture: 4 x 4 texels of red 255 and 128 elsewhere.
    auto* texture = static_cast<RI::Texture*>(Blur().GetParameterTexture()->GetDeviceTexture());
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width, 4u);
    EXPECT_EQ(texture->format, RI::kFormatA8R8G8B8);
    EXPECT_TRUE(Blur().GetParameterTexture()->IsOwned());
    // Loaded from A8B8G8R8 words 0x808080FF: in A8R8G8B8 memory order blue, green, red, alpha.
    ASSERT_NE(texture->texture, nullptr);
    ::plat::gpu::LockedRect locked{};
    ASSERT_EQ(texture->texture->LockRect(0, &locked, nullptr, 0), ::plat::gpu::Result::Ok);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // Rows are stepped by the locked pitch, which may be larger than the 16 bytes that
            // four texels need.
            const auto* p = static_cast<const std::uint8_t*>(locked.bits) + y * locked.pitch + 4 * x;
            EXPECT_EQ(p[0], 128);  // blue
            EXPECT_EQ(p[1], 128);  // green
            EXPECT_EQ(p[2], 255);  // red
            EXPECT_EQ(p[3], 128);  // alpha
        }
    texture->texture->UnlockRect(0);
}

TEST_F(ShaderManagerTest, RadialBlurDrawsOnlyWhileEnabledWithStrength) {
    Blur().enabled = 1;
    Blur().secondFlag = 1;
    Blur().colour[3] = 0.0f;
    manager_->DrawRadialBlur(target_, source_);
    // The pass is also called directly, to show that it tests the strength itself and does not
    // rely on the manager. Neither call may use up the request: both flags stay 1.
    Blur().Draw(*manager_, target_, source_);
    EXPECT_EQ(DrawCount(), 0u);
    EXPECT_EQ(Blur().enabled, 1);
    EXPECT_EQ(Blur().secondFlag, 1);
    EXPECT_FALSE(Sh::ShaderManager::IsRadialBlurActive());
    EXPECT_TRUE(probe::journal().empty());  // no render state changed either
    Blur().colour[3] = 1.0f;
    EXPECT_TRUE(Sh::ShaderManager::IsRadialBlurActive());
    manager_->DrawRadialBlur(target_, source_);
    EXPECT_EQ(DrawCount(), 1u);
    // A pass that really draws clears both flags, so one request gives one draw and the repeated
    // call below adds nothing.
    EXPECT_EQ(Blur().enabled, 0);
    EXPECT_EQ(Blur().secondFlag, 0);
    manager_->DrawRadialBlur(target_, source_);
    EXPECT_EQ(DrawCount(), 1u);
}

TEST_F(ShaderManagerTest, RadialBlurCopiesTargetsDrawsTheFanAndRestoresStates) {
    Core()->SetCullMode(2);
    Core()->SetDepthEnable(true);
    Core()->SetDepthWrite(true);
    Core()->SetAlphaTestEnable(true);
    // The state setters above may reach the device too, so the journal is emptied after them and
    // holds the pass alone.
    probe::clearJournal();
    Blur().enabled = 1;
    Blur().quality = 3;
    manager_->DrawRadialBlur(target_, source_);
    const auto journal = probe::journal();
    std::vector<probe::Op> order;
    // The other entries are left out, so state changes between these four kinds do not matter, but
    // their order and number do: the copy has to come before the scene begins.
    for (const probe::Entry& e : journal)
        if (e.op == probe::Op::StretchRect || e.op == probe::Op::BeginScene ||
            e.op == probe::Op::DrawIndexed || e.op == probe::Op::EndScene)
            order.push_back(e.op);
    // The engine draws plain primitives through its sequential index buffer.
    EXPECT_EQ(order, (std::vector<probe::Op>{probe::Op::StretchRect, probe::Op::BeginScene,
                                             probe::Op::DrawIndexed, probe::Op::EndScene}));
    const auto draws = Entries(probe::Op::DrawIndexed);
    ASSERT_EQ(draws.size(), 1u);
    // The recorded value is the primitive count: a fan of n vertices has n - 2 triangles, here 4 -
    // 2 = 2.
    EXPECT_EQ(draws[0].value, 2u);  // a fan of four vertices
    bool fillStream = false;
    for (const probe::Entry& e : Entries(probe::Op::SetStreamSource))
        fillStream |= e.index == 0 && e.stride == 36;
    EXPECT_TRUE(fillStream);
    auto* layout = static_cast<RI::VertexDeclaration*>(manager_->GetLayout(1).declaration);
    bool declared = false;
    for (const probe::Entry& e : Entries(probe::Op::SetVertexDeclaration))
        declared |= e.object == layout->declaration;
    EXPECT_TRUE(declared);
    EXPECT_EQ(Count(probe::Op::SetRenderTarget) > 0, true);
    // Quality 3: the pixel shader of material 3.
    const auto pixel = Entries(probe::Op::SetPixelShader);
    ASSERT_FALSE(pixel.empty());
    bool quality = false;
    auto* shader = static_cast<RI::PixelShader*>(Blur().GetMaterial(3)->GetShader()->GetPixelShader());
    // One match among the bound shaders is enough, because the pass may bind others before or
    // after this one.
    for (const probe::Entry& e : pixel) quality |= e.object == shader->shader;
    EXPECT_TRUE(quality);
    // Every saved state is back.
    EXPECT_EQ(Core()->GetCullMode(), 2u);
    EXPECT_TRUE(Core()->GetDepthEnable());
    EXPECT_TRUE(Core()->GetDepthWrite());
    EXPECT_TRUE(Core()->GetAlphaTestEnable());
}

TEST_F(ShaderManagerTest, OwnSourceLeavesTargetsAndScenesAlone) {
    Blur().enabled = 1;
    Blur().useOwnSource = 1;
    Blur().ownSource = source_;
    // With its own source the pass begins no scene, so the caller must already be inside one. It
    // is begun before the journal is cleared, so that its entry is not counted below.
    ASSERT_TRUE(Core()->BeginScene());
    probe::clearJournal();
    manager_->DrawRadialBlur(target_, source_);
    Core()->EndScene();
    EXPECT_EQ(Count(probe::Op::StretchRect), 0u);
    EXPECT_EQ(Count(probe::Op::SetRenderTarget), 0u);
    EXPECT_EQ(Count(probe::Op::BeginScene), 0u);
    EXPECT_EQ(DrawCount(), 1u);
}

TEST_F(ShaderManagerTest, MeshDrawsStayInsideTheCommonBuffers) {
    struct Case {
        std::uint32_t indices, maxVertex;
        std::size_t draws;
    };
    // Both sides of the limits: 0, 2 and 300 indices are refused and 256 accepted; highest vertex
    // 128 is refused and 127 accepted. A refused mesh draws nothing and logs why.
    const Case cases[] = {{0, 3, 0}, {2, 3, 0}, {300, 3, 0}, {6, 128, 0}, {6, 5, 1}, {256, 127, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.indices);
        LogCapture log;
        // Set again for each case, because a pass that has drawn clears it.
        Blur().enabled = 1;
        Blur().drawMesh = 1;
        Blur().meshIndexCount = c.indices;
        Blur().meshMaxVertex = c.maxVertex;
        probe::clearJournal();
        manager_->DrawRadialBlur(target_, source_);
        EXPECT_EQ(Count(probe::Op::DrawIndexed), c.draws);
        EXPECT_EQ(log.Contains("outside the common buffers"), c.draws == 0);
        if (c.draws) {
            // Two primitives fewer than indices, as in a triangle strip: 6 indices give 4 and 256
            // give 254.
            EXPECT_EQ(Entries(probe::Op::DrawIndexed)[0].value, c.indices - 2);
        }
    }
}

TEST(DummyScreenItem, AnswersItsOwnCameraAndIgnoresTheEngine) {
    Draw::ScreenManager screens(nullptr);
    Draw::ScreenItem* dummy = screens.GetDummyScreenItem();
    ASSERT_NE(dummy, nullptr);
    EXPECT_EQ(dummy->GetScreenId(), -1);
    ::Varn::Kiva::Engine::Vfx::IVfxObject::ICamera* own = dummy->GetCamera(0);
    ASSERT_NE(own, nullptr);
    // The index makes no difference: every getter asked here answers the same camera.
    EXPECT_EQ(dummy->GetCamera(1), own);
    EXPECT_EQ(dummy->GetOtherCamera(1), own);
    EXPECT_EQ(dummy->GetCameraOfBuffer(0), own);
    VCam::DrawCamera& record = VCam::CurrentDrawCamera();
    // Starts from a clean mark, so that a single write by ApplyToRenderer would show. Selecting
    // the dummy, further down, is what puts its camera in the record.
    record.dirty = 0;
    dummy->ApplyToRenderer(0);
    EXPECT_EQ(record.dirty, 0u);
    EXPECT_TRUE(screens.SelectDummy(true));
    EXPECT_EQ(record.camera, own);
    // The record outlives this test but the camera goes with the screens object, so the pointer
    // must not stay behind.
    record.camera = nullptr;
}

}  // namespace
