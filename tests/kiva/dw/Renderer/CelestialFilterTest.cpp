// The celestial-sphere filter's device side on the stand-in device: its programs and sky
// textures, the table upload by frame parity, the fog pass's stored state, constants, states
// and far triangle, and the draw manager's celestial pass through the manager's forwards.
#include <gtest/gtest.h>
#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/DrawManager.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Dw/Renderer/ScreenFilterManager.h>
#include <Kiva/Engine/Dw/Renderer/ScreenFilterPass.h>
#include <Kiva/Engine/Dw/Renderer/ScreenFilters.h>
#include <plat/gpu/Gpu.h>
#include <plat/gpu/Testing.h>

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

namespace {

namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace Math = ::Varn::Kiva::Engine::Math;
namespace probe = ::plat::gpu::testing;
using Sky = R::CelestialSphereFilter;

// Fixture with a colour and a depth target and a camera whose numbers are easy to follow through
// the fog constants. The helpers read results back from two places: the sky textures' memory, and
// the probe's journal of device calls.
class CelestialPass : public ::testing::Test {
protected:
    void SetUp() override {
        probe::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        colour = RI::CreateTexture2D(1280, 720, 1, RI::kUsageRenderTarget, RI::kFormatA8R8G8B8);
        depth = RI::CreateTexture2D(1280, 720, 1, RI::kUsageRenderTarget, RI::kFormatR32F);
        view.setIdentity();
        // Translation lives in row 3. The view moves the world by -5 in y, so its inverse, which
        // gives the camera, holds +5.
        view.row[3] = {0, -5, 0, 1};  // the camera 5 above the origin
        projection = Math::Matrix44{};
        // The scales 1.25 and 2 have short reciprocals, 0.8 and 0.5, which the constant test
        // expects to find in the vertex program.
        projection.row[0] = {1.25f, 0, 0, 0};
        projection.row[1] = {0, 2.0f, 0, 0};
        projection.row[2] = {0, 0, -1.002f, -1.0f};
        projection.row[3] = {0, 0, -0.2002f, 0};
    }
    void TearDown() override {
        RI::DestroyTexture(colour);
        RI::DestroyTexture(depth);
        RI::Finalize();
        probe::reset();
    }
    // Reads the top level back as 32-bit words. The texture has a single row, so the row pitch
    // plays no part. If the lock fails, an empty vector comes back, which cannot equal a full
    // table.
    static std::vector<std::uint32_t> TextureWords(RI::Texture* t) {
        ::plat::gpu::LockedRect rect{};
        std::vector<std::uint32_t> words(R::kSkyTableSize);
        if (t->texture->LockRect(0, &rect, nullptr, 0) != ::plat::gpu::Result::Ok) return {};
        std::memcpy(words.data(), rect.bits, words.size() * 4);
        t->texture->UnlockRect(0);
        return words;
    }
    // Rebuilds the register contents from the uploads of one shader stage. One call may fill
    // several registers: eight floats sent at index 4 become registers 4 and 5. When a register is
    // written twice, the later value stays.
    static std::map<std::uint32_t, std::vector<float>> Registers(probe::Op op) {
        std::map<std::uint32_t, std::vector<float>> out;
        for (const probe::Entry& e : probe::journal())
            if (e.op == op)
                for (std::size_t i = 0; i + 4 <= e.floats.size(); i += 4)
                    out[e.index + std::uint32_t(i / 4)] = std::vector<float>(e.floats.begin() + i, e.floats.begin() + i + 4);
        return out;
    }
    static int Count(const std::vector<probe::Entry>& journal, probe::Op op) {
        int n = 0;
        for (const probe::Entry& e : journal) n += e.op == op;
        return n;
    }
    // Turns the fog on with values whose effect can be traced. The light direction (0, 3, 4) has
    // length 5 and so normalises to (0, 0.6, 0.8); its w of 7 must not survive. Intensity 2
    // doubles the scatter colours and the ray scale halves the ray colour.
    void EnableFog(Sky& s) {
        s.enabled = 1;
        s.fogIntensity = 2.0f;
        s.fogRayScale = 0.5f;
        s.fogRayColor = {1, 0.8f, 0.6f, 1};
        s.fogLightDirection = {0, 3, 4, 7};
        s.fogInScatterColor = {0.1f, 0.2f, 0.3f, 0.4f};
        s.fogOutScatterColor = {0.5f, 0.25f, 0.125f, 1};
        s.fogLightFactor = 0.75f;
        s.fogDepthFactor = 0.02f;
        s.fogHeightFactor = 0.3f;
        s.fogHeightDatum = -1.0f;
    }
    RI::Texture* colour = nullptr;
    RI::Texture* depth = nullptr;
    Math::Matrix44 view, projection;
};

TEST_F(CelestialPass, ProgramsHandlesStagesAndTwoSkyTextures) {
    Sky s;
    ASSERT_NE(s.vertexShader, nullptr);
    ASSERT_NE(s.pixelShader, nullptr);
    // Handles count from 1, and 0 stands for a constant that was not found, so a name that the
    // program no longer has fails here with that name in the message.
    for (int h = 0; h < Sky::kHandleCount; ++h) EXPECT_NE(s.handles[h], 0u) << Sky::kHandleNames[h];
    EXPECT_EQ(s.colorSampler, 0);
    EXPECT_EQ(s.depthSampler, 1);
    for (RI::Texture* t : s.skyTextures) {
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->width, 256u);
        EXPECT_EQ(t->height, 1u);
        EXPECT_EQ(t->format, 18u);
    }
    // They must be two separate textures: one is used on even frames and the other on odd ones, so
    // a table can be written without touching the one from the frame before.
    EXPECT_NE(s.skyTextures[0], s.skyTextures[1]);
}

TEST_F(CelestialPass, TheTableGoesToTheTextureOfTheFrameAndOnlyWhileEnabled) {
    Sky s;
    s.RebuildSkyDistributionTable(0.5f);  // disabled: the table stays zero
    s.enabled = 1;
    s.RebuildSkyDistributionTable(0.5f);
    // Copied out of the filter, to be compared with the texture contents below.
    const std::vector<std::uint32_t> table(s.skyDistributionTable, s.skyDistributionTable + R::kSkyTableSize);
    // Without a nonzero entry the later checks could not tell an uploaded table from an untouched
    // texture.
    ASSERT_NE(table[128], 0u);

    const std::uint32_t first = RI::GetFrameParity();
    EXPECT_EQ(s.GetSkyDistributionTexture(), s.skyTextures[first]);
    s.enabled = 0;
    // The table is already filled at this point, so zeros in the texture prove that the upload
    // itself was skipped while disabled.
    s.UploadSkyDistributionTable();
    EXPECT_EQ(TextureWords(s.skyTextures[first]), std::vector<std::uint32_t>(R::kSkyTableSize, 0u));
    s.enabled = 1;
    s.UploadSkyDistributionTable();
    EXPECT_EQ(TextureWords(s.skyTextures[first]), table);
    // The texture of the other parity stays untouched by the upload.
    EXPECT_EQ(TextureWords(s.skyTextures[first ^ 1]), std::vector<std::uint32_t>(R::kSkyTableSize, 0u));

    // Presenting moves on to the next frame and flips the parity, which selects the other texture.
    RI::Present();
    ASSERT_EQ(RI::GetFrameParity(), first ^ 1);
    s.enabled = 0;  // the texture of the frame, enabled or not
    EXPECT_EQ(s.GetSkyDistributionTexture(), s.skyTextures[first ^ 1]);
}

TEST_F(CelestialPass, DisabledOrWithoutFogNothingIsDrawn) {
    Sky s;
    EnableFog(s);
    s.enabled = 0;
    // Cleared after the setup, so even a single device call made by DrawFog would be seen.
    probe::clearJournal();
    s.DrawFog({}, {}, colour, depth, view, projection);
    EXPECT_TRUE(probe::journal().empty());
    EXPECT_EQ(s.hazeViewProjection.row[3].y, 0.0f);  // still the identity
    EXPECT_EQ(s.hazeViewProjection.row[0].x, 1.0f);

    // No fog, haze on: the haze view-projection is stored, nothing drawn, no camera state.
    s.enabled = 1;
    s.fogIntensity = 0.0f;
    s.hazeScale = 1.0f;
    s.DrawFog({}, {}, colour, depth, view, projection);
    EXPECT_TRUE(probe::journal().empty());
    Math::Matrix44 expected;
    // The product is written to the first argument. The comparison below is exact, which holds
    // only while the filter multiplies the same two matrices in the same order.
    projection.multiply(expected, view);
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) EXPECT_EQ(s.hazeViewProjection.row[r][k], expected.row[r][k]);
    // Still 0, not the 5 that this view would give: the camera is stored only when the fog is
    // really drawn.
    EXPECT_EQ(s.cameraPosition.y, 0.0f);
}

TEST_F(CelestialPass, TheFogPassStoresItsStateAndSendsItsConstants) {
    Sky s;
    EnableFog(s);
    // Arbitrary but distinct values; both vectors must arrive unchanged in the pixel constants.
    const R::Float4 a{{0, 1, 0.983f, 0.17f}}, b{{-5.78f, 5.88f, 0, 1}};
    // Inside the scene the caller began over its target.
    RI::SetColorTarget(0, colour->levelSurface);
    RI::BeginScene();
    probe::clearJournal();
    s.DrawFog(a, b, colour, depth, view, projection);
    // Copied before EndScene, so the later check for zero EndScene entries speaks of DrawFog and
    // not of this test's own call.
    const std::vector<probe::Entry> journal = probe::journal();
    RI::EndScene();

    // The camera from the view's inverse, the light normalised, the ray colour scaled.
    EXPECT_NEAR(s.cameraPosition.y, 5.0f, 1e-6f);
    // 3 / 5 = 0.6 and 4 / 5 = 0.8, with w cleared.
    EXPECT_NEAR(s.storedFogLightDirection.y, 0.6f, 1e-6f);
    EXPECT_NEAR(s.storedFogLightDirection.z, 0.8f, 1e-6f);
    EXPECT_EQ(s.storedFogLightDirection.w, 0.0f);
    EXPECT_FLOAT_EQ(s.storedFogRayColor.y, 0.4f);

    const auto pixel = Registers(probe::Op::SetPixelShaderConstant);
    const auto vertex = Registers(probe::Op::SetVertexShaderConstant);
    // Finds what was sent for a handle: handle - 1 indexes the program's constant table, whose
    // entry gives the register to look up. Only the projection reciprocal belongs to the vertex
    // program. A register that was never written gives an empty vector, which the size check in
    // the next helper reports.
    const auto sent = [&](int h) {
        const auto& regs = h == Sky::kProjectionReciprocal ? vertex : pixel;
        const std::uint32_t reg = h == Sky::kProjectionReciprocal
                                      ? s.vertexShader->constants.entries[s.handles[h] - 1].registerIndex
                                      : s.pixelShader->constants.entries[s.handles[h] - 1].registerIndex;
        const auto at = regs.find(reg);
        return at == regs.end() ? std::vector<float>{} : at->second;
    };
    const auto near = [](const std::vector<float>& got, std::vector<float> want, const char* what) {
        ASSERT_EQ(got.size(), 4u) << what;
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k], 1e-6f) << what << " " << k;
    };
    // 1 / 1.25 = 0.8 and 1 / 2 = 0.5 from the projection's diagonal.
    near(sent(Sky::kProjectionReciprocal), {0.8f, 0.5f, -1.0f, 1.0f}, "s_projectionReciprocal");
    near(sent(Sky::kLatitudeParameter), {0, 1, 0.983f, 0.17f}, "A");
    near(sent(Sky::kLatitudeParameterInverse), {-5.78f, 5.88f, 0, 1}, "B");
    const std::vector<float> light = sent(Sky::kViewSpaceViewLightDirection);  // the program reads x, y, z
    ASSERT_EQ(light.size(), 4u);
    // The fourth value is replaced by 0 on both sides, because the program does not read it and it
    // may hold anything.
    near({light[0], light[1], light[2], 0.0f}, {0, 0.6f, 0.8f, 0}, "view light");
    // The fourth of the consecutive handles that start at column 0. It carries the camera position
    // with w = 1.
    near(sent(Sky::kViewWorldMatrixColumn0 + 3), {0, 5, 0, 1}, "camera row");
    // The ray colour (1, 0.8, 0.6, 1) times the ray scale 0.5. The intensity of 2 does not enter
    // here, unlike in the two scatter colours below, where 0.1 becomes 0.2 and the alpha 0.4
    // becomes 0.8.
    near(sent(Sky::kFogRay), {0.5f, 0.4f, 0.3f, 0.5f}, "s_fogRay");
    near(sent(Sky::kFogInScatter), {0.2f, 0.4f, 0.6f, 0.8f}, "s_fogInScatter");
    near(sent(Sky::kFogOutScatter), {1, 0.5f, 0.25f, 2}, "s_fogOutScatter");
    // Scalars are repeated across all four components.
    near(sent(Sky::kFogLightFactor), {0.75f, 0.75f, 0.75f, 0.75f}, "s_fogLightFactor");
    near(sent(Sky::kFogHeightDatum), {-1, -1, -1, -1}, "s_fogHeightDatum");
    const std::vector<float> screen = sent(Sky::kScreenReciprocal);
    ASSERT_EQ(screen.size(), 4u);
    // One texel, not half: 1 / 1280 = 0.00078125 and 1 / 720 = 0.0013889.
    EXPECT_FLOAT_EQ(screen[0], 0.00078125f);
    EXPECT_NEAR(screen[1], 0.0013889f, 1e-7f);

    // Over the bound target: no target of its own, no scene begun or ended; one triangle at z 1.
    EXPECT_EQ(Count(journal, probe::Op::SetRenderTarget), 0);
    EXPECT_EQ(Count(journal, probe::Op::BeginScene), 0);
    EXPECT_EQ(Count(journal, probe::Op::EndScene), 0);
    int draws = 0;
    std::map<std::uint32_t, std::map<std::uint32_t, std::uint32_t>> states;
    std::map<std::uint32_t, const void*> bound;
    for (const probe::Entry& e : journal) {
        if (e.op == probe::Op::SetSamplerState) states[e.index][e.type] = e.value;
        if (e.op == probe::Op::SetTexture) bound[e.index] = e.object;
        if (e.op != probe::Op::DrawUser) continue;
        ++draws;
        // Three vertices of 20 bytes. Each begins with x, y, z, so z lies 8 bytes into its vertex;
        // it is copied out because the journal keeps raw bytes.
        ASSERT_EQ(e.vertices.size(), 60u);
        for (int v = 0; v < 3; ++v) {
            float z;
            std::memcpy(&z, e.vertices.data() + v * 20 + 8, 4);
            EXPECT_EQ(z, 1.0f);
        }
    }
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(bound[0], colour->texture);
    EXPECT_EQ(bound[1], depth->texture);
    for (std::uint32_t stage : {0u, 1u}) {
        // In Direct3D 9 terms: U and V clamp, W wrap, and point filtering for all three filters,
        // on the colour and the depth stage alike. Linear filtering would mix depths across an
        // edge into a distance that belongs to neither surface.
        const std::uint32_t types[] = {1, 2, 3, 5, 6, 7}, values[] = {3, 3, 1, 1, 1, 1};
        for (int k = 0; k < 6; ++k) EXPECT_EQ(states[stage][types[k]], values[k]) << stage << " " << types[k];
    }
}

TEST_F(CelestialPass, AZeroLightDirectionOrASingularViewStaysFinite) {
    Sky s;
    EnableFog(s);
    // Dividing by a length of 0 would give NaN, so the stored direction must fall back to zero in
    // all four components.
    s.fogLightDirection = {0, 0, 0, 0};
    RI::SetColorTarget(0, colour->levelSurface);
    RI::BeginScene();
    s.DrawFog({}, {}, colour, depth, view, projection);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(s.storedFogLightDirection[k], 0.0f);
    // A view without an inverse has no camera: nothing is stored or drawn.
    probe::clearJournal();
    // A marker value: if the call stored any camera position, even zero, the 9 would be gone.
    s.cameraPosition = {9, 9, 9, 9};
    Math::Matrix44 singular;
    for (auto& row : singular.row) row = {0, 0, 0, 0};
    s.DrawFog({}, {}, colour, depth, singular, projection);
    RI::EndScene();
    EXPECT_EQ(s.cameraPosition.x, 9.0f);
    for (const probe::Entry& e : probe::journal()) EXPECT_NE(e.op, probe::Op::DrawUser);
}

TEST_F(CelestialPass, TheCelestialForwardsReachTheFilter) {
    R::ScreenFilterManager m;
    // A reference to the manager's own filter, so every later call on the manager can be checked
    // directly on its fields.
    const R::CelestialSphereFilter& s = m.Celestial();
    EXPECT_EQ(m.GetSkyDistributionTexture(), s.skyTextures[RI::GetFrameParity() & 1]);
    R::FilterVector add, mul;
    // The neutral pair leaves a colour as it is: colour * 1 + 0.
    m.ComputeFogForPoint({1, 2, 3, 1}, add, mul);  // disabled: the neutral pair
    EXPECT_EQ(add.x, 0.0f);
    EXPECT_EQ(mul.x, 1.0f);
    m.SetCelestialSphereEnabled(true);
    m.RebuildSkyDistributionTable(0.5f);
    EXPECT_NE(s.skyDistributionTable[128], 0u);
    m.UploadSkyDistributionTable();
    // The table and the texture agree only if rebuild, upload and lookup all reached the same
    // filter within the same frame.
    EXPECT_EQ(TextureWords(m.GetSkyDistributionTexture())[128], s.skyDistributionTable[128]);
    R::DrawContext context;
    EXPECT_EQ(m.ComputeSkyLight(context).x, 0.0f);  // no sky tables loaded
}

// Global because the pass callback is a plain function without a context argument. It outlives
// each case, so it has to be cleared before every run.
std::vector<std::size_t> gCallbacks;  // the journal length at each pass callback
void RecordCallback() { gCallbacks.push_back(probe::journal().size()); }

TEST_F(CelestialPass, TheDrawManagersCelestialPassRunsInOrder) {
    // The draw manager is never handed this object, yet its settings decide what DrawCelestial
    // does, so it has to exist before the pass runs and outlive it.
    R::ScreenFilterManager filters;
    auto* drawManager = new (::Varn::Kiva::Engine::Memory::MakeTag("Test")) R::DrawManager();
    R::DrawContext& context = drawManager->Context();
    context.celestialPassCallback = RecordCallback;
    context.fogColorTexture = colour;
    context.fogDepthTexture = depth;
    context.timeOfDay = 0.5f;
    context.SetView(view);
    context.SetProjection(projection);
    filters.SetCelestialSphereEnabled(true);
    filters.SetFogIntensity(1.0f);
    const auto draws = [] {
        int n = 0;
        for (const probe::Entry& e : probe::journal()) n += e.op == probe::Op::DrawUser;
        return n;
    };
    // The flag belongs to the draw context and enabled to the sky filter; the pass needs both. The
    // last three fields are the expected callbacks, draws, and whether the context receives the
    // sky texture.
    struct Case {
        const char* what;
        bool flag, enabled;
        float fog;
        int callbacks, draws;
        bool table;
    };
    const Case cases[] = {
        {"outside the main scene", false, true, 1.0f, 0, 0, false},
        {"sky disabled", true, false, 1.0f, 0, 0, false},
        {"no fog: the sky table only", true, true, 0.0f, 0, 0, true},
        {"fog: callback, then the pass, then the table", true, true, 1.0f, 1, 1, true},
    };
    for (const Case& c : cases) {
        gCallbacks.clear();
        context.celestialFlag = c.flag ? 1 : 0;
        // Reset so that a texture left by an earlier case cannot satisfy the check. The cases
        // share one context and one filter.
        context.skyDistributionTexture = nullptr;
        filters.SetCelestialSphereEnabled(c.enabled);
        filters.SetFogIntensity(c.fog);
        RI::SetColorTarget(0, colour->levelSurface);
        RI::BeginScene();
        // Cleared after BeginScene, so a callback that runs first sees a journal of length 0. Any
        // state set or draw made before it would give a larger number.
        probe::clearJournal();
        drawManager->DrawCelestial();
        RI::EndScene();
        EXPECT_EQ(int(gCallbacks.size()), c.callbacks) << c.what;
        if (!gCallbacks.empty()) {
            EXPECT_EQ(gCallbacks[0], 0u) << c.what;  // before anything else
        }
        EXPECT_EQ(draws(), c.draws) << c.what;
        // Compares against the texture of the current frame; when the pass is skipped, the null
        // set above must still be there.
        EXPECT_EQ(context.skyDistributionTexture, c.table ? filters.GetSkyDistributionTexture() : nullptr) << c.what;
        if (c.table) {
            EXPECT_NE(filters.Celestial().skyDistributionTable[128], 0u) << c.what;
            // Handing over the texture is not enough: its contents must already match the table,
            // so rebuild and upload have both happened within the pass.
            EXPECT_EQ(TextureWords(filters.GetSkyDistributionTexture())[128], filters.Celestial().skyDistributionTable[128])
                << c.what;
        }
    }
    EXPECT_NEAR(filters.Celestial().cameraPosition.y, 5.0f, 1e-6f);  // the pass used the context's view
    delete drawManager;
}

}  // namespace
